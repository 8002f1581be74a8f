// The stream registration of vantaro, in the fixed order of start-up: the framework's views,
// menus and dialogs; then the program menu bar 741, the status line with hints 697 and the
// string list 52; then the card list group of the card and text layer, the card layer's types,
// the small views of the card and text layer and its topic outline group; then the remaining
// framework types (collections, lists).
//
// The ids are those the objects of "Morvalen.stl" and "Morvalen.mnu" stand under. An id
// registered twice is a start-up failure: the program prints the status and ends.
#pragma once

#include "platform/streams/status.h"
#include "platform/streams/type_registry.h"

namespace shell {

[[nodiscard]] streams::Status RegisterProgramTypes(streams::TypeRegistry& registry);

}  // namespace shell
