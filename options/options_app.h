// The application of vantset: a menu bar with one item, a status line, and command 201, which
// runs the options dialog over "morvalen.env".
#pragma once

#include <filesystem>

#include "platform/ui/program.h"

namespace options {

class OptionsApp : public ui::Program {
 public:
  // settings_file: the settings file to edit ("morvalen.env" in the current directory, found
  // under any letter case, by default).
  explicit OptionsApp(ui::BackEnd& screen, std::filesystem::path settings_file = {});

  void HandleEvent(ui::Event& event) override;

  // Reads the file, runs the dialog until it ends with Cancel or with OK and valid numbers,
  // and writes the file after OK. A malformed number line or a failed write ends the program
  // with the matching exit code.
  void RunOptionsDialog();

  // 0 after a normal run; the error's code when the settings file stopped the program.
  int exit_code() const { return exit_code_; }

 private:
  std::filesystem::path settings_file_;
  int exit_code_ = 0;
};

}  // namespace options
