// The stream types of the card and text layer, in the groups the program registers them in at
// start-up (the shell's registration calls them in its fixed order; a duplicate id stops it).
//
// Each function registers its group in one go and returns the first failure (DuplicateType when
// an id is taken). Types that are not built yet join their group's function when they are. The
// topic outline group (7100-7103) has its own function beside its types (topic_outline.h).
#pragma once

#include "platform/streams/status.h"
#include "platform/streams/type_registry.h"

namespace store {

// The card list and its dialog: CardMark 658, CardList 659, then the card list dialog 2301, its
// views 2303-2306 and the card count view 657 (RegisterCardListViewTypes, card_list_types.h).
[[nodiscard]] streams::Status RegisterCardListTypes(streams::TypeRegistry& registry);

// The small shared views and collections: LayoutButton 2101, PlainInputLine 2102,
// LinesCollection 10000, FieldDescription 2113.
[[nodiscard]] streams::Status RegisterSmallTypes(streams::TypeRegistry& registry);

}  // namespace store
