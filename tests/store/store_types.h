// The registry the store tests read through: every type a stored card list may hold.
#pragma once

#include <gtest/gtest.h>

#include "cards/card_record.h"
#include "platform/streams/collection_types.h"
#include "platform/streams/type_registry.h"
#include "store/card_list.h"
#include "store/card_mark.h"
#include "store/lines_collection.h"

namespace store {

inline void RegisterStoreTestTypes(streams::TypeRegistry& registry) {
  ASSERT_TRUE(streams::RegisterCollectionTypes(registry).ok());
  ASSERT_TRUE(cards::RegisterCardRecord(registry).ok());
  ASSERT_TRUE(RegisterCardMark(registry).ok());
  ASSERT_TRUE(RegisterCardList(registry).ok());
  ASSERT_TRUE(RegisterLinesCollection(registry).ok());
}

}  // namespace store
