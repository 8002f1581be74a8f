/*
 * Moves an ordered list of owned, possibly absent objects between memory and a stream, and edits
 * it in place. Load and Store mirror each other: the head comes first, then one object record for
 * each item, so the count in the head is what ends the reading.
 */
#include "platform/streams/collection.h"

#include <string>

#include "platform/streams/stream.h"

namespace streams {

namespace {

// An object record is at least its type id.
constexpr std::size_t kMinRecordSize = 2;

}  // namespace

std::unique_ptr<Collection> Collection::Load(Stream& stream) {
  const CollectionHeader header = ReadCollectionHeader(stream, kMinRecordSize);
  if (!stream.ok()) return nullptr;
  auto collection = std::make_unique<Collection>(header.capacity.limit, header.capacity.delta);
  collection->items_.reserve(static_cast<std::size_t>(header.count));
  // The loop ends at the first failed record, and the partly filled list is then dropped.
  for (int i = 0; i < header.count && stream.ok(); ++i) {
    collection->items_.push_back(stream.ReadObject());
  }
  if (!stream.ok()) return nullptr;
  return collection;
}

void Collection::Store(Stream& stream) const {
  WriteCollectionHeader(stream, items_.size(), capacity_);
  for (const auto& item : items_) {
    if (!stream.ok()) return;
    stream.WriteObject(item.get());
  }
}

// Both checks come before the move, so a refused item stays with the caller.
Status Collection::InsertAt(std::size_t index, std::unique_ptr<Streamable>& item) {
  if (index > items_.size()) {
    return Status::InvalidArgument("insert at " + std::to_string(index) + " into a collection of " +
                                   std::to_string(items_.size()));
  }
  if (items_.size() >= static_cast<std::size_t>(kMaxCollectionSize)) {
    return Status::LimitExceeded("the collection already holds " +
                                 std::to_string(kMaxCollectionSize) + " items");
  }
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  // With limit 0 and delta 8, the first insert raises the limit to 8 and the ninth to 16.
  capacity_.Fit(static_cast<int>(items_.size()));
  return Status::Ok();
}

// Removal leaves the stored limit as it was.
std::unique_ptr<Streamable> Collection::Remove(std::size_t index) {
  std::unique_ptr<Streamable> item = std::move(items_[index]);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  return item;
}

}  // namespace streams
