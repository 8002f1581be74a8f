// Registration of the stream layer's own types: the plain collection (50), the string collection
// (51), the string list (52) and the char-pointer string collection (69).
#pragma once

#include "platform/streams/status.h"
#include "platform/streams/type_registry.h"

namespace streams {

// Enters the types above into `registry`. Fails with DuplicateType when one of the ids is taken
// (the types registered before the clash stay registered).
Status RegisterCollectionTypes(TypeRegistry& registry);

}  // namespace streams
