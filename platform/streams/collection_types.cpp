/*
 * Registers the four collection types one after another in the caller's registry.
 */
#include "platform/streams/collection_types.h"

#include "platform/streams/collection.h"
#include "platform/streams/string_collection.h"
#include "platform/streams/string_list.h"

namespace streams {

Status RegisterCollectionTypes(TypeRegistry& registry) {
  Status status = registry.Register<Collection>(Collection::kTypeId, "collection");
  // Each step runs only if the one before it succeeded, so the status returned is that of the
  // first failure and later types stay unregistered.
  if (status.ok()) {
    status = registry.Register<StringCollection>(StringCollection::kTypeId, "string collection");
  }
  if (status.ok()) status = registry.Register<StringList>(StringList::kTypeId, "string list");
  if (status.ok()) {
    status = registry.Register<StrCollection>(StrCollection::kTypeId, "str collection");
  }
  return status;
}

}  // namespace streams
