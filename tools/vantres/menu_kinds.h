// The script kinds of menus and status lines: "menubar" (40, and the program's 741), "menubox"
// (41), "popupmenu" (43) and "statusline" (42, and the program's 697). Each builds the framework's
// menu view or status line over the items the script lists and lets it store itself.
#pragma once

#include "platform/streams/status.h"
#include "tools/vantres/script_compiler.h"

namespace vantres {

streams::Status AddMenuKinds(ScriptKinds& kinds);

}  // namespace vantres
