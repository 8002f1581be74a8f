// The head that every stored collection begins with, and the capacity rules shared by them.
//
// Layout: count 2, limit 2, delta 2 (signed), then the items. Limit is the capacity the writer
// had, at least count when stored; delta is the growth step. A classic collection holds at most
// kMaxCollectionSize items, and readers elsewhere stop there, so inserts beyond it are refused
// rather than stored. Reading checks the count against the bytes left in the stream before any
// item is read, so a damaged count can neither allocate much nor loop long.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/streams/status.h"
#include "platform/streams/stream.h"

namespace streams {

inline constexpr int kMaxCollectionSize = 16380;

// Capacity and growth step as the classic collection kept them; only the stored bytes use them.
struct CollectionCapacity {
  int limit = 0;
  int delta = 0;

  // Raises the limit the way the classic collection grew: by delta until count fits (straight
  // to count when delta is not positive), never beyond kMaxCollectionSize.
  void Fit(int count) {
    if (limit >= count) return;
    if (delta > 0) {
      const int steps = (count - limit + delta - 1) / delta;
      limit = limit + steps * delta;
    } else {
      limit = count;
    }
    limit = std::max(count, std::min(limit, kMaxCollectionSize));
  }
};

struct CollectionHeader {
  int count = 0;
  CollectionCapacity capacity;
};

// Reads count, limit and delta. Fails with BadLength (and returns count 0) when count is
// negative, above kMaxCollectionSize, or more than the remaining bytes can hold at
// `min_item_size` bytes an item. A limit below count (damaged, or from a careless writer) is
// raised to count.
CollectionHeader ReadCollectionHeader(Stream& stream, std::size_t min_item_size);

// Writes count, max(limit, count) and delta. Fails with LimitExceeded for a count above
// kMaxCollectionSize.
void WriteCollectionHeader(Stream& stream, std::size_t count, const CollectionCapacity& capacity);

}  // namespace streams
