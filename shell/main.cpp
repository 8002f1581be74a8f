// vantaro: the hypertext reference database, on the files of the current directory.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/topic_files.h"
#include "platform/os/command_line.h"
#include "platform/os/paths.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/screen/terminal_screen.h"
#include "shell/article_search.h"
#include "shell/article_window.h"
#include "shell/desktop_picture.h"
#include "shell/exit_codes.h"
#include "shell/mover_hooks.h"
#include "shell/registrations.h"
#include "shell/shell_application.h"
#include "shell/topic_card_lists.h"

namespace {

constexpr std::string_view kHelp =
    "usage: vantaro [--help | --version]\n"
    "\n"
    "Runs the reference database of the current directory full-screen in this terminal.\n"
    "It reads Back.bin, Morvalen.stl, Morvalen.mnu, morvalen.env and the tables of morvalen.db\n"
    "there; drive C: of its paths is $VANTARO_DRIVE_C (default ~/.config/vantaro).\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Exit codes:\n"
    "  0    a normal end; also when the engine, the database or one of the tables\n"
    "       infto, filename, numfile could not be opened (the engine's message was shown)\n"
    "  1    the table carts could not be opened\n"
    "  2    bad usage (a message on standard error), or Back.bin does not exist\n"
    "  3    the table texts could not be opened\n"
    "  66   Morvalen.stl or its string list \"Strings\" cannot be used\n"
    "  70   a stream type was registered twice (a fault of the program)\n"
    "  71   standard input or output is not a terminal\n"
    "  106  a number line of morvalen.env is malformed\n"
    "  N    any other errno value: Back.bin could not be read (13 when access is denied)\n";

}  // namespace

int main(int argc, char** argv) {
  const os::ProgramInfo program{"vantaro", kHelp};
  // A value here means the command line has been dealt with in full (help, version or bad usage),
  // so the program ends before the screen or a database file is touched.
  if (const std::optional<int> answered = os::ReadCommandLineWithoutOperands(
          program, os::Arguments(argc, argv), std::cout, std::cerr)) {
    return *answered;
  }

  // A file that reaches the size limit must fail its write (and be reported), not end the program.
  std::signal(SIGXFSZ, SIG_IGN);

  // This has to come before the application is built: its menu bar and status line are read from
  // streams through this same default registry.
  streams::Status registered = shell::RegisterProgramTypes(streams::TypeRegistry::Default());
  if (!registered.ok()) {
    std::fprintf(stderr, "vantaro: stream types: %s\n", registered.ToString().c_str());
    return shell::kExitRegistration;
  }

  // The picture is read before the screen is taken over, so a missing one ends the program on a
  // terminal left as it was.
  auto picture = std::make_unique<shell::PictureBuffer>();
  const std::string picture_path = os::ResolveIgnoringCase(std::string(shell::kPictureFileName));
  // The error is an errno value and becomes the exit code as it is, for example 2 for a file that
  // does not exist.
  if (const int error = shell::ReadDesktopPicture(picture_path, picture.get()); error != 0) {
    std::fprintf(stderr, "vantaro: %s: %s\n", picture_path.c_str(), std::strerror(error));
    return error;
  }

  std::string error;
  std::unique_ptr<ui::TerminalScreen> screen = ui::TerminalScreen::Open(&error);
  if (screen == nullptr) {
    std::fprintf(stderr, "vantaro: %s\n", error.c_str());
    return shell::kExitNoTerminal;
  }
  // Both results are declared outside the block because they must survive the application, which
  // is destroyed at the block's end.
  int exit_code = 0;
  std::string message;
  {
    // The inner block fixes the order of destruction: the application refers to the screen and the
    // picture, so it must be gone before screen.reset() below. The hooks capture it by reference,
    // which holds because it stores them itself.
    shell::ShellApplication app(*screen, *picture);
    app.hooks().search_key = [&app](std::uint16_t key) { return shell::HandleSearchKey(app, key); };
    // The hook receives an index counted from 0, since HandleCommand subtracts kTopicCommandFirst;
    // adding it again restores the command number, so topic 0 stands for the first topic command.
    app.hooks().show_topic_list = [&app](int topic) {
      shell::ShowTopicListAndOpen(app,
                                  static_cast<std::uint16_t>(model::kTopicCommandFirst + topic), 0);
    };
    shell::InstallArticleWindows(app);
    app.hooks().open_mover = [&app] { shell::OpenMoverWindow(app); };
    // After a failed Start the event loop is skipped, but the code and message are still fetched
    // below.
    if (app.Start()) app.Run();
    exit_code = app.exit_code();
    message = app.exit_message();
  }
  // The terminal goes back to its old state before anything is reported.
  screen.reset();
  // The message is tested rather than the code, because an engine or database that did not open
  // ends with code 0 and a message.
  if (!message.empty()) std::fprintf(stderr, "vantaro: %s\n", message.c_str());
  return exit_code;
}
