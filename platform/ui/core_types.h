// Registration of the framework core's stream types under their classic ids: view 1, frame 2,
// group 6, window 7, dialog 10, background 30, desktop 31.
#pragma once

#include "platform/streams/status.h"
#include "platform/streams/type_registry.h"

namespace ui {

// Fails (registering the rest) when one of the ids is taken already.
[[nodiscard]] streams::Status RegisterCoreTypes(streams::TypeRegistry& registry);

}  // namespace ui
