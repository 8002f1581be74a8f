/*
 * Reads and writes a sorted set of numbers, leaving order and search to the sorted collection
 * base, which gets its comparison from here. Load and Store must keep the same sequence of head,
 * numbers and duplicates byte.
 */
#include "model/number_collection.h"

namespace model {

namespace {

// Gives -1, 0 or 1 without subtracting the numbers, which could overflow: for -2147483648 and 1 it
// is 0 - 1 = -1.
int CompareNumbers(const std::int32_t& a, const std::int32_t& b) { return (a > b) - (a < b); }

}  // namespace

NumberCollection::NumberCollection(int limit, int delta, bool duplicates)
    : SortedCollection(CompareNumbers, duplicates) {
  set_capacity({limit, delta});
}

std::unique_ptr<NumberCollection> NumberCollection::Load(streams::Stream& stream) {
  const streams::CollectionHeader header = streams::ReadCollectionHeader(stream, 4);
  if (!stream.ok()) return nullptr;
  auto numbers = std::make_unique<NumberCollection>(header.capacity.limit, header.capacity.delta);
  numbers->Reserve(static_cast<std::size_t>(header.count));
  for (int i = 0; i < header.count && stream.ok(); ++i) numbers->AppendLoaded(stream.ReadI32());
  // The flag is stored after the numbers, so it can be set only once they are all in.
  numbers->set_duplicates(stream.ReadU8() != 0);
  if (!stream.ok()) return nullptr;
  return numbers;
}

void NumberCollection::Store(streams::Stream& stream) const {
  streams::WriteCollectionHeader(stream, size(), capacity());
  for (std::int32_t number : items()) stream.WriteI32(number);
  stream.WriteU8(duplicates() ? 1 : 0);
}

}  // namespace model
