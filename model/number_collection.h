// A sorted collection of signed 32-bit numbers (article numbers), without duplicates by default.
//
// Items compare as signed 32-bit numbers. Stored form, as every sorted collection's: count 2,
// limit 2, delta 2, each number as 4 bytes (signed, little-endian), then the duplicates byte. The
// type is not registered: it is never read as an object record, only by a holder that knows it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/streams/sorted_collection.h"
#include "platform/streams/status.h"
#include "platform/streams/stream.h"

namespace model {

class NumberCollection : public streams::SortedCollection<std::int32_t> {
 public:
  explicit NumberCollection(int limit = 0, int delta = 8, bool duplicates = false);

  // Inserts `number` at its place (nothing when an equal one is held and duplicates are off).
  InsertResult Insert(std::int32_t number) {
    return SortedCollection::Insert(std::int32_t{number});
  }
  bool Contains(std::int32_t number) const { return Search(number).found; }

  // Reads the stored form; nullptr when the stream fails. Numbers keep their stored order.
  static std::unique_ptr<NumberCollection> Load(streams::Stream& stream);
  void Store(streams::Stream& stream) const;
};

}  // namespace model
