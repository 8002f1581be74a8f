// tulmeso: the builder of topics, articles and cards, on the database of the current directory.
// vantaro starts it by its bare name with command 4013 and reloads its menu afterwards.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "builder/builder_app.h"
#include "platform/os/command_line.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/screen/terminal_screen.h"

namespace {

constexpr std::string_view kHelp =
    "usage: tulmeso [--help | --version]\n"
    "\n"
    "Builds the reference database of the current directory full-screen in this terminal: the\n"
    "topic tree of NameCol.col and FileCol.col (and the topic items of Morvalen.mnu), new\n"
    "articles with their texts, link names and cards, and the cards of an article in every\n"
    "topic. vantaro starts it with \"Редактор тем и статей...\" (command 4013). Its menu and\n"
    "dialogs come from Morvalen.stl, the tables are opened with the settings of morvalen.env.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Exit codes:\n"
    "  0    a normal end (Alt-X)\n"
    "  1    the tables could not be opened (the reason on standard error)\n"
    "  2    bad usage (a message on standard error)\n"
    "  70   a stream type was registered twice\n"
    "  71   standard input or output is not a terminal\n"
    "  106  a number line of morvalen.env is malformed\n";

constexpr int kExitRegistration = 70;
constexpr int kExitNoTerminal = 71;

}  // namespace

int main(int argc, char** argv) {
  const os::ProgramInfo program{"tulmeso", kHelp};
  if (const std::optional<int> answered = os::ReadCommandLineWithoutOperands(
          program, os::Arguments(argc, argv), std::cout, std::cerr)) {
    return *answered;
  }
  // A file that reaches the size limit must fail its write (and be reported), not end the program.
  std::signal(SIGXFSZ, SIG_IGN);

  const streams::Status registered =
      builder::RegisterBuilderTypes(streams::TypeRegistry::Default());
  if (!registered.ok()) {
    std::fprintf(stderr, "tulmeso: stream types: %s\n", registered.ToString().c_str());
    return kExitRegistration;
  }
  std::string error;
  std::unique_ptr<ui::TerminalScreen> screen = ui::TerminalScreen::Open(&error);
  if (screen == nullptr) {
    std::fprintf(stderr, "tulmeso: %s\n", error.c_str());
    return kExitNoTerminal;
  }
  int exit_code = 0;
  std::string message;
  {
    builder::BuilderApp app(*screen);
    if (app.Start()) app.Run();
    exit_code = app.exit_code();
    message = app.exit_message();
  }
  // The terminal goes back to its old state before anything is reported.
  screen.reset();
  if (!message.empty()) std::fprintf(stderr, "tulmeso: %s\n", message.c_str());
  return exit_code;
}
