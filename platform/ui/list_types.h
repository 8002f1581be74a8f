// Registration of the list views' stream types under their classic ids: list viewer 5, list
// box 16, outline 91.
#pragma once

#include "platform/streams/status.h"
#include "platform/streams/type_registry.h"

namespace ui {

// Fails (registering the rest) when one of the ids is taken already.
[[nodiscard]] streams::Status RegisterListTypes(streams::TypeRegistry& registry);

}  // namespace ui
