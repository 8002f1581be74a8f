// The stream types of the small shared views, registered in one group at start-up (the shell's
// registration calls the groups of every folder in its fixed order; a duplicate id stops it).
// Returns the first failure (DuplicateType when an id is taken).
#pragma once

#include "platform/streams/status.h"
#include "platform/streams/type_registry.h"

namespace widgets {

// The small shared views and collections: LayoutButton 2101, PlainInputLine 2102,
// LinesCollection 10000, FieldDescription 2113.
[[nodiscard]] streams::Status RegisterSmallTypes(streams::TypeRegistry& registry);

}  // namespace widgets
