// The registry the store tests read through: every type a stored card list may hold.
#pragma once

#include <gtest/gtest.h>

#include "model/card_list.h"
#include "model/card_mark.h"
#include "model/card_record.h"
#include "model/lines_collection.h"
#include "platform/streams/collection_types.h"
#include "platform/streams/type_registry.h"

namespace model {

inline void RegisterStoreTestTypes(streams::TypeRegistry& registry) {
  ASSERT_TRUE(streams::RegisterCollectionTypes(registry).ok());
  ASSERT_TRUE(model::RegisterCardRecord(registry).ok());
  ASSERT_TRUE(RegisterCardMark(registry).ok());
  ASSERT_TRUE(RegisterCardList(registry).ok());
  ASSERT_TRUE(RegisterLinesCollection(registry).ok());
}

}  // namespace model
