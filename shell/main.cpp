// vantaro: the hypertext reference database, on the files of the current directory.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "model/topic_files.h"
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

constexpr std::string_view kUsage =
    "usage: vantaro [--help | --version]\n"
    "\n"
    "Runs the reference database of the current directory full-screen in this terminal.\n"
    "It reads Back.bin, Morvalen.stl, Morvalen.mnu, morvalen.env and the tables of morvalen.db\n"
    "there; drive C: of its paths is $VANTARO_DRIVE_C (default ~/.config/vantaro).\n";
constexpr std::string_view kVersion = "vantaro 1.0\n";

}  // namespace

int main(int argc, char** argv) {
  // Other arguments are ignored, as the program has none of its own.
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

  streams::Status registered = shell::RegisterProgramTypes(streams::TypeRegistry::Default());
  if (!registered.ok()) {
    std::fprintf(stderr, "vantaro: stream types: %s\n", registered.ToString().c_str());
    return shell::kExitRegistration;
  }

  // The picture is read before the screen is taken over, so a missing one ends the program on a
  // terminal left as it was.
  auto picture = std::make_unique<shell::PictureBuffer>();
  const std::string picture_path = os::ResolveIgnoringCase(std::string(shell::kPictureFileName));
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
  int exit_code = 0;
  std::string message;
  {
    shell::ShellApplication app(*screen, *picture);
    app.hooks().search_key = [&app](std::uint16_t key) { return shell::HandleSearchKey(app, key); };
    app.hooks().show_topic_list = [&app](int topic) {
      shell::ShowTopicListAndOpen(app,
                                  static_cast<std::uint16_t>(model::kTopicCommandFirst + topic), 0);
    };
    shell::InstallArticleWindows(app);
    app.hooks().open_mover = [&app] { shell::OpenMoverWindow(app); };
    if (app.Start()) app.Run();
    exit_code = app.exit_code();
    message = app.exit_message();
  }
  // The terminal goes back to its old state before anything is reported.
  screen.reset();
  if (!message.empty()) std::fprintf(stderr, "vantaro: %s\n", message.c_str());
  return exit_code;
}
