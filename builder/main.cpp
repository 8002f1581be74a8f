// tulmeso: the builder of topics, articles and cards, on the database of the current directory.
// vantaro starts it by its bare name with command 4013 and reloads its menu afterwards.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "builder/builder_app.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/screen/terminal_screen.h"

namespace {

constexpr std::string_view kUsage =
    "usage: tulmeso [--help | --version]\n"
    "\n"
    "Edits the topics, articles and cards of the reference database of the current directory\n"
    "full-screen in this terminal: the topic tree of NameCol.col and FileCol.col (and the\n"
    "topic items of Morvalen.mnu), new articles with their texts, names and cards, and the\n"
    "cards of an article. Its menu and dialogs come from Morvalen.stl.\n";
constexpr std::string_view kVersion = "tulmeso 1.0\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
      return 0;
    }
    if (arg == "--version") {
      std::fwrite(kVersion.data(), 1, kVersion.size(), stdout);
      return 0;
    }
  }
  // A file that reaches the size limit must fail its write (and be reported), not end the program.
  std::signal(SIGXFSZ, SIG_IGN);

  const streams::Status registered =
      builder::RegisterBuilderTypes(streams::TypeRegistry::Default());
  if (!registered.ok()) {
    std::fprintf(stderr, "tulmeso: stream types: %s\n", registered.ToString().c_str());
    return 70;
  }
  std::string error;
  std::unique_ptr<ui::TerminalScreen> screen = ui::TerminalScreen::Open(&error);
  if (screen == nullptr) {
    std::fprintf(stderr, "tulmeso: %s\n", error.c_str());
    return 71;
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
