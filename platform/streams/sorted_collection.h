// A collection kept in the order of a comparison, with or without equal items.
//
// SortedCollection<T> holds its items by value (T may be a std::unique_ptr), ordered by a
// three-way comparison (negative, 0, positive). Without duplicates, inserting an item equal to
// one held does nothing; with duplicates, the placement policy says whether the new item goes in
// front of the equal ones (kBeforeEqual, the card list's rule) or behind them (kAfterEqual).
// Items loaded from a stream keep their stored order (AppendLoaded); Search assumes that order is
// sorted, as every writer of these files keeps it. The cap kMaxCollectionSize is enforced: an
// insert into a full collection is refused with LimitExceeded and the item stays with the caller.
// The stored form belongs to the subclass (StringCollection, the card list, ...), which writes
// the collection head, its items and then the duplicates byte.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/streams/collection_header.h"
#include "platform/streams/status.h"

namespace streams {

enum class EqualPlacement { kAfterEqual, kBeforeEqual };

template <typename T>
class SortedCollection {
 public:
  using Compare = std::function<int(const T&, const T&)>;

  struct SearchResult {
    std::size_t index = 0;  // the first item not less than the key (size() when none)
    bool found = false;     // the item at index equals the key
  };

  struct [[nodiscard]] InsertResult {
    Status status;          // LimitExceeded when full; ok otherwise
    bool inserted = false;  // false also when an equal item exists and duplicates are off
    std::size_t index = 0;  // where the item went, or the equal item that kept it out
  };

  explicit SortedCollection(Compare compare, bool duplicates = false,
                            EqualPlacement placement = EqualPlacement::kAfterEqual)
      : compare_(std::move(compare)), duplicates_(duplicates), placement_(placement) {}
  virtual ~SortedCollection() = default;

  // Binary search for the first item not less than `key`.
  SearchResult Search(const T& key) const {
    return SearchBy(key, [this](const T& item, const T& k) { return compare_(item, k); });
  }

  // Search by a key of another type: compare(item, key) is negative when item sorts before key.
  template <typename Key, typename KeyCompare>
  SearchResult SearchBy(const Key& key, KeyCompare compare) const {
    std::size_t low = 0;
    std::size_t high = items_.size();
    while (low < high) {
      const std::size_t mid = low + (high - low) / 2;
      if (compare(items_[mid], key) < 0) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    const bool found = low < items_.size() && compare(items_[low], key) == 0;
    return {low, found};
  }

  // Inserts `item` at its place; moves from `item` only when it was inserted.
  InsertResult Insert(T&& item) {
    SearchResult place = Search(item);
    if (place.found && !duplicates_) return {Status::Ok(), false, place.index};
    if (items_.size() >= static_cast<std::size_t>(kMaxCollectionSize)) {
      return {Status::LimitExceeded("the collection already holds " +
                                    std::to_string(kMaxCollectionSize) + " items"),
              false, place.index};
    }
    std::size_t index = place.index;
    if (placement_ == EqualPlacement::kAfterEqual) {
      while (index < items_.size() && compare_(items_[index], item) == 0) ++index;
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    capacity_.Fit(static_cast<int>(items_.size()));
    return {Status::Ok(), true, index};
  }

  // Appends an item read from a stream, in stored order. The loader has already checked the
  // count against kMaxCollectionSize.
  void AppendLoaded(T&& item) { items_.push_back(std::move(item)); }

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // REQUIRES: index < size().
  const T& At(std::size_t index) const { return items_[index]; }
  const std::vector<T>& items() const { return items_; }
  // Takes the item at `index` out. REQUIRES: index < size().
  T Remove(std::size_t index) {
    T item = std::move(items_[index]);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    return item;
  }
  void Clear() { items_.clear(); }

  bool duplicates() const { return duplicates_; }
  void set_duplicates(bool duplicates) { duplicates_ = duplicates; }
  EqualPlacement placement() const { return placement_; }
  void set_placement(EqualPlacement placement) { placement_ = placement; }

  const CollectionCapacity& capacity() const { return capacity_; }
  void set_capacity(const CollectionCapacity& capacity) { capacity_ = capacity; }
  int limit() const { return capacity_.limit; }
  int delta() const { return capacity_.delta; }

 protected:
  void Reserve(std::size_t count) { items_.reserve(count); }

 private:
  Compare compare_;
  bool duplicates_;
  EqualPlacement placement_;
  CollectionCapacity capacity_;
  std::vector<T> items_;
};

}  // namespace streams
