// The plain collection (type 50): an ordered list of owned objects, absent items allowed.
//
// Stored as the collection head (count, limit, delta), then each item as an object record (type
// id 0 for an absent item). Items are read through the stream's registry, so a collection can
// hold any registered type, collections included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/streams/collection_header.h"
#include "platform/streams/status.h"
#include "platform/streams/streamable.h"

namespace streams {

class Collection : public Streamable {
 public:
  static constexpr std::uint16_t kTypeId = 50;

  explicit Collection(int limit = 0, int delta = 8) : capacity_{limit, delta} {}

  // Reads the fields of a collection (after its type id). nullptr when the stream fails.
  static std::unique_ptr<Collection> Load(Stream& stream);

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(Stream& stream) const override;

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // REQUIRES: index < size(). May be nullptr (an absent item).
  Streamable* At(std::size_t index) const { return items_[index].get(); }

  // Appends `item` (nullptr allowed). LimitExceeded, and `item` left with the caller, when the
  // collection holds kMaxCollectionSize items already.
  Status Insert(std::unique_ptr<Streamable>& item) { return InsertAt(items_.size(), item); }
  Status Insert(std::unique_ptr<Streamable>&& item) { return Insert(item); }
  // Inserts before position `index` (at most size(), else InvalidArgument).
  Status InsertAt(std::size_t index, std::unique_ptr<Streamable>& item);
  // Takes the item at `index` out of the collection. REQUIRES: index < size().
  std::unique_ptr<Streamable> Remove(std::size_t index);
  void Clear() { items_.clear(); }

  int limit() const { return capacity_.limit; }
  int delta() const { return capacity_.delta; }
  void set_delta(int delta) { capacity_.delta = delta; }

 private:
  std::vector<std::unique_ptr<Streamable>> items_;
  CollectionCapacity capacity_;
};

}  // namespace streams
