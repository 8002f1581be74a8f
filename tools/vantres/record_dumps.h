// `vantres dump` for the program's stored records that are no views: the card (12001), the card
// mark (658), the card list (659, the content of "search.col"), the lines collection (10000) and
// the field description (2113), in the layouts the program stores them in.
#pragma once

#include "platform/streams/status.h"
#include "tools/vantres/dump.h"

namespace vantres {

// Adds those types to `table`. Fails with DuplicateType when one of the ids has a function.
streams::Status AddRecordDumps(DumpTable& table);

}  // namespace vantres
