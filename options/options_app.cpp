/*
 * Runs the full-screen program whose one menu command reads the settings file, edits it in a modal
 * dialog and writes it back. VantsetParts hands the base class factories for the menu bar and
 * status line, and HandleEvent turns kCmOptions into a call of RunOptionsDialog. A malformed
 * number or a failed write is stored in exit_code_ and ends the program, so the caller asks for
 * exit_code() after Run() returns.
 */
#include "options/options_app.h"

#include <cstdio>
#include <memory>
#include <string>

#include "common/engine_settings_file.h"
#include "options/options_dialog.h"
#include "platform/streams/cp866.h"
#include "platform/ui/commands.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/menu.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/message_box.h"
#include "platform/ui/status_line.h"

namespace options {

using namespace streams::literals;

namespace {

ui::Program::Parts VantsetParts() {
  ui::Program::Parts parts;
  parts.menu_bar = [](ui::Rect r) -> std::unique_ptr<ui::View> {
    r.b.y = r.a.y + 1;
    std::vector<ui::MenuItem> items;
    items.push_back(ui::MenuItem::Command(std::string("~О~пции"_cp), kCmOptions));
    return std::make_unique<ui::MenuBar>(r, std::make_unique<ui::Menu>(std::move(items)));
  };
  parts.status_line = [](ui::Rect r) -> std::unique_ptr<ui::StatusLineBase> {
    r.a.y = r.b.y - 1;
    ui::StatusDef def;
    // The range spans all 16-bit help contexts, so this single definition serves whichever view is
    // current.
    def.min = 0;
    def.max = 0xFFFF;
    def.items = {
        {"~Alt-X~Exit", ui::kKeyAltX, ui::kCmQuit},
        {"~F1~Help", ui::kKeyF1, ui::kCmHelp},
        {"~F10~Menu", ui::kKeyF10, ui::kCmMenu},
    };
    return std::make_unique<ui::StatusLine>(r, std::vector<ui::StatusDef>{std::move(def)});
  };
  return parts;
}

}  // namespace

OptionsApp::OptionsApp(ui::BackEnd& screen, std::filesystem::path settings_file)
    : Program(screen, VantsetParts()),
      settings_file_(settings_file.empty() ? std::filesystem::path(".") : settings_file) {}

void OptionsApp::HandleEvent(ui::Event& event) {
  Program::HandleEvent(event);
  if (event.what == ui::kEvCommand && event.message.command == kCmOptions) {
    ClearEvent(event);
    RunOptionsDialog();
  }
}

void OptionsApp::RunOptionsDialog() {
  OptionsControls controls;
  std::unique_ptr<ui::Dialog> dialog = MakeOptionsDialog(&controls);
  // Freshly allocated: zeros and empty paths, which is what a missing file shows.
  auto settings = std::make_unique<common::EngineSettings>();
  std::string texts_path;
  common::WrittenNumbers as_written;
  common::SettingsStatus read =
      common::ReadEngineSettings(settings_file_, *settings, texts_path, &as_written);
  // Stops before the dialog opens, so a file with a malformed number is not overwritten. Other
  // read results, a missing file among them, go on to the dialog.
  if (read.IsMalformedNumber()) {
    std::fprintf(stderr, "vantset: %s\n", read.ToString().c_str());
    exit_code_ = read.ExitCode();
    EndModal(ui::kCmQuit);
    return;
  }
  FillOptionsDialog(controls, *settings, texts_path);
  if (const std::string unshown = UnshownValuesMessage(as_written, *settings, texts_path);
      !unshown.empty()) {
    ui::MessageBox(unshown, ui::kMfWarning | ui::kMfOKButton);
  }
  // The unique_ptr still owns the dialog after it closes, so the pointers in controls stay good
  // for ReadOptionsDialog below.
  if (ExecuteDialog(dialog.get()) != ui::kCmOK) return;
  // Writes over the settings just read, since KeepUnlessEdited needs the stored paths to restore
  // what a field cut off.
  ReadOptionsDialog(controls, *settings, texts_path);
  common::SettingsStatus written =
      common::WriteEngineSettings(settings_file_, *settings, texts_path);
  if (!written.ok()) {
    std::fprintf(stderr, "vantset: %s\n", written.ToString().c_str());
    exit_code_ = written.ExitCode();
    EndModal(ui::kCmQuit);
  }
}

}  // namespace options
