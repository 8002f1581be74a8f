// Registration of the card list dialog and its views under their stream type numbers.
#pragma once

#include "platform/streams/status.h"
#include "platform/streams/type_registry.h"

namespace browse {

// Enters CardListDialog 2301, CardTitleList 2303, CardSearchLine 2304, CardMarkList First 2305
// and Second 2306 and CardCountView 657. Stops at the first id that is taken (DuplicateType).
// Loading a stored dialog also needs the framework's core, control and list types.
[[nodiscard]] streams::Status RegisterCardListViewTypes(streams::TypeRegistry& registry);

// The card list and its dialog in one group: CardMark 658, CardList 659, then the view types
// above.
[[nodiscard]] streams::Status RegisterCardListTypes(streams::TypeRegistry& registry);

}  // namespace browse
