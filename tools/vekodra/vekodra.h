// Vekodra, the menu builder: rebuilds the topic items of the menu bar in "Morvalen.mnu" from the
// topic names of "NameCol.col" and keeps everything else of the menu.
//
// A topic item is a command item whose command lies in 10000..20000. The new items, one per
// entry n of NameCol.col with the entry's text (hot key marks kept) and command 10000 + n, take
// the place of the topic items of the first menu (the bar or a submenu, searched depth first)
// that holds any; the old topic items of that menu go. When no menu holds one, a submenu
// "~Т~емы" with the items becomes the bar's first item. Empty entries get no item (an empty name
// would be a separator). The other resources of the file are copied unchanged.
//
// vantaro starts the builder with an empty command line in its own directory and reloads
// "Morvalen.mnu" afterwards; it does not look at the exit status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model/topic_files.h"
#include "platform/ui/menu.h"

namespace vekodra {

// Puts the topic items for `names` into `menu` (the rule above). Names past topic 10000 are
// left out, since their commands would leave the topic range.
void RebuildTopicItems(ui::Menu& menu, const std::vector<std::string>& names);

// Rebuilds "Morvalen.mnu" in `directory` from its "NameCol.col". A missing Morvalen.mnu is
// created with the topics submenu alone. The new file replaces the old one only once it is
// complete. Returns an empty string, or what went wrong (UTF-8, one line).
std::string RebuildMenuFile(const std::filesystem::path& directory);

// The command line: `vekodra [DIRECTORY]` (default: the current directory), and --help and
// --version, read as every program of the system reads its line. Returns the exit code (0 done,
// 1 failed, 2 bad usage); messages go to *out and *err.
int RunVekodra(int argc, const char* const* argv, std::string* out, std::string* err);

}  // namespace vekodra
