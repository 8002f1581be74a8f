// What the stream layer's fuzz targets share: a registry of the layer's own types.
#pragma once

#include <cstdlib>

#include "platform/streams/collection_types.h"
#include "platform/streams/type_registry.h"

namespace streams::fuzz {

inline const TypeRegistry& CollectionRegistry() {
  static const TypeRegistry* registry = [] {
    auto* r = new TypeRegistry();
    if (!RegisterCollectionTypes(*r).ok()) std::abort();
    return r;
  }();
  return *registry;
}

// Stops the run with a crash libFuzzer records, for a broken invariant.
[[noreturn]] inline void Broken() {
  __builtin_trap();
}

}  // namespace streams::fuzz
