/*
 * Reads and writes the three signed 16-bit numbers in front of the items of a collection. Failures
 * are reported through the stream, and the header returned with them is empty, so a loop over its
 * count does nothing. Callers have to look at the stream's state to tell that from an empty
 * collection.
 */
#include "platform/streams/collection_header.h"

#include <string>

namespace streams {

CollectionHeader ReadCollectionHeader(Stream& stream, std::size_t min_item_size) {
  const std::uint64_t start = stream.Position();
  CollectionHeader header;
  const int count = stream.ReadI16();
  header.capacity.limit = stream.ReadI16();
  header.capacity.delta = stream.ReadI16();
  if (!stream.ok()) return {};
  const std::string where = " in the collection at offset " + std::to_string(start);
  if (count < 0 || count > kMaxCollectionSize) {
    stream.SetError(Status::BadLength("count " + std::to_string(count) + where));
    return {};
  }
  // The product is taken in 64 bits. A count of 100 at 2 bytes an item needs 200 bytes left in the
  // stream.
  if (static_cast<std::uint64_t>(count) * min_item_size > stream.Remaining()) {
    stream.SetError(Status::BadLength("count " + std::to_string(count) + where +
                                      " needs at least " + std::to_string(count * min_item_size) +
                                      " bytes, " + std::to_string(stream.Remaining()) + " left"));
    return {};
  }
  header.count = count;
  header.capacity.limit = std::max(header.capacity.limit, count);
  return header;
}

// An oversized count is refused before the first write, so no partial head is stored.
void WriteCollectionHeader(Stream& stream, std::size_t count, const CollectionCapacity& capacity) {
  if (count > static_cast<std::size_t>(kMaxCollectionSize)) {
    stream.SetError(Status::LimitExceeded("a collection of " + std::to_string(count) +
                                          " items is over the limit of " +
                                          std::to_string(kMaxCollectionSize)));
    return;
  }
  const int stored_count = static_cast<int>(count);
  stream.WriteI16(static_cast<std::int16_t>(stored_count));
  stream.WriteI16(static_cast<std::int16_t>(std::max(capacity.limit, stored_count)));
  stream.WriteI16(static_cast<std::int16_t>(capacity.delta));
}

}  // namespace streams
