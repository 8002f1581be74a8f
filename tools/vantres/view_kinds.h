// The script kinds of the program's view resources: menu bars, menu boxes, pop-up menus, status
// lines, dialogs and windows with their subviews, and every subview kind on its own.
//
// Each kind builds the framework's own objects (stored_views.h) and lets them store themselves,
// so a compiled resource has the bytes and the defaults of the same view built in code; a script
// overrides a stored field only where it says so. The script format of each kind is documented
// with examples in the README of this folder.
#pragma once

#include "platform/streams/status.h"
#include "tools/vantres/script_compiler.h"

namespace vantres {

// Adds "menubar", "menubox", "popupmenu", "statusline", "dialog", "window" and the subview
// kinds ("button", "inputline", "listbox", ..., "view") to `kinds`.
streams::Status AddViewKinds(ScriptKinds& kinds);

}  // namespace vantres
