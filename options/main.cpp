// vantset: edits the table engine's settings file "morvalen.env" in the current directory.
#include <cstdio>
#include <memory>
#include <string>

#include "options/options_app.h"
#include "platform/ui/screen/terminal_screen.h"

int main() {
  std::string error;
  std::unique_ptr<ui::TerminalScreen> screen = ui::TerminalScreen::Open(&error);
  if (screen == nullptr) {
    std::fprintf(stderr, "vantset: %s\n", error.c_str());
    return 1;
  }
  int exit_code = 0;
  {
    options::OptionsApp app(*screen);
    app.Run();
    exit_code = app.exit_code();
  }
  // The terminal goes back to its old state before the program reports anything.
  screen.reset();
  return exit_code;
}
