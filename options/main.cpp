// vantset: edits the table engine's settings file "morvalen.env" in the current directory.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "options/options_app.h"
#include "platform/os/command_line.h"
#include "platform/ui/screen/terminal_screen.h"

namespace {

constexpr std::string_view kHelp =
    "usage: vantset [--help | --version]\n"
    "\n"
    "Shows the table engine's settings of morvalen.env in the current directory in one dialog\n"
    "(menu \"Опции\") and writes them back on OK; Cancel or Esc leaves the file as it was.\n"
    "Runs full-screen in this terminal.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Exit codes:\n"
    "  0    a normal end (Alt-X)\n"
    "  2    bad usage (a message on standard error)\n"
    "  71   standard input or output is not a terminal\n"
    "  106  a number line of morvalen.env is malformed\n"
    "  N    any other errno value: morvalen.env could not be written (13 when access is\n"
    "       denied, 28 when the disk is full)\n";

constexpr int kExitNoTerminal = 71;

}  // namespace

int main(int argc, char** argv) {
  const os::ProgramInfo program{"vantset", kHelp};
  // A value here means the command line has been answered already and is the exit code. This runs
  // before the screen opens, so the help text and usage errors reach the ordinary terminal.
  if (const std::optional<int> answered = os::ReadCommandLineWithoutOperands(
          program, os::Arguments(argc, argv), std::cout, std::cerr)) {
    return *answered;
  }

  std::string error;
  std::unique_ptr<ui::TerminalScreen> screen = ui::TerminalScreen::Open(&error);
  if (screen == nullptr) {
    // No full-screen mode is active on this path, so the reason can go straight to standard error.
    std::fprintf(stderr, "vantset: %s\n", error.c_str());
    return kExitNoTerminal;
  }
  int exit_code = 0;
  {
    // The application works on *screen by reference, so this block ends its life before
    // screen.reset() destroys the terminal object. The exit code is copied out inside the block
    // because it goes with the application.
    options::OptionsApp app(*screen);
    app.Run();
    exit_code = app.exit_code();
  }
  // The terminal goes back to its old state before the program reports anything.
  screen.reset();
  return exit_code;
}
