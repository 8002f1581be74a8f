// `vantres dump` for the stored views: the framework's views, groups, windows, dialogs, controls,
// menus, status lines and validators, and the program's own view types (program_types.h) by
// the layout of their base.
//
// Each field shows under the name the script uses for it (bounds, growmode, helpctx, ...), masks
// and key codes in hexadecimal, texts quoted as in a script; menu items and status items are one
// line each in script syntax. A group's subviews show in stream order as [1], [2], ... (front of
// the Z-order first), and every reference to a subview shows that index: "link: [2]", or "none".
#pragma once

#include "platform/streams/status.h"
#include "tools/vantres/dump.h"

namespace vantres {

// Adds the view types to `table`. Fails with DuplicateType when one of the ids has a function.
streams::Status AddViewDumps(DumpTable& table);

}  // namespace vantres
