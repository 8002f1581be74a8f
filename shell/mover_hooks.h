// The Mover window (command 4002) on the application's desktop, with the program's services:
// the "carts" cursor, the topic files of the program's directory, its strings, the duplicate
// prompt, message boxes, the progress window, and a text viewer over a card's article.
//
//   app.hooks().open_mover = [&app] { shell::OpenMoverWindow(app); };
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mover/mover_window.h"
#include "platform/streams/type_registry.h"
#include "shell/shell_application.h"

namespace shell {

// Opens the window over the desktop less one cell on every side, or brings forward the one that
// is open already, and makes it the application's current Mover window until it is destroyed.
// REQUIRES: app.Start() succeeded. Topic files load through `registry`.
mover::MoverWindow* OpenMoverWindow(ShellApplication& app, const streams::TypeRegistry& registry =
                                                               streams::TypeRegistry::Default());

// What the text viewer of the Mover shows for a card: its article's lines from "texts.res" (in
// the texts path of "morvalen.env", or the program's directory), links shown by their visible
// text only. Nothing when the text is locked by another station (that has been shown).
std::optional<std::vector<std::string>> ArticleLinesForViewer(ShellApplication& app,
                                                              std::int32_t article);

// Where "texts.res" is: the texts path and a backslash before the name when the path is set.
std::string TextStorePath(ShellApplication& app);

}  // namespace shell
