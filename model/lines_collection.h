// The lines of an article text as stored (stream type 10000).
//
// A plain collection whose items are texts of up to 255 bytes: count 2, limit 2, delta 2 (the
// collection head), then each line as a length byte and its bytes (an absent line is a 0 byte
// and reads as an empty one). Unlike the string collection there is no duplicates byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams/collection_header.h"
#include "platform/streams/status.h"
#include "platform/streams/stream.h"
#include "platform/streams/streamable.h"
#include "platform/streams/type_registry.h"

namespace model {

class LinesCollection : public streams::Streamable {
 public:
  static constexpr std::uint16_t kTypeId = 10000;
  static constexpr std::size_t kMaxLineLength = 255;

  explicit LinesCollection(int limit = 0, int delta = 8) : capacity_{limit, delta} {}

  // Reads the fields (after the type id); nullptr when the stream fails (a damaged count or
  // length, a short stream).
  static std::unique_ptr<LinesCollection> Load(streams::Stream& stream);

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

  std::size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  // REQUIRES: index < size().
  const std::string& At(std::size_t index) const { return lines_[index]; }
  const std::vector<std::string>& lines() const { return lines_; }

  // Appends a line. BadLength for a line over kMaxLineLength bytes and LimitExceeded when the
  // collection holds streams::kMaxCollectionSize lines; the collection is unchanged then.
  streams::Status Insert(std::string line) { return InsertAt(lines_.size(), std::move(line)); }
  // Inserts before position `index` (at most size(), else InvalidArgument); errors as Insert.
  streams::Status InsertAt(std::size_t index, std::string line);
  // Replaces line `index` (below size(), else InvalidArgument); BadLength as Insert.
  streams::Status Replace(std::size_t index, std::string line);
  // Takes line `index` out. REQUIRES: index < size().
  std::string Remove(std::size_t index);
  void Clear() { lines_.clear(); }

  int limit() const { return capacity_.limit; }
  int delta() const { return capacity_.delta; }

 private:
  std::vector<std::string> lines_;
  streams::CollectionCapacity capacity_;
};

// Enters LinesCollection (10000) into `registry`; DuplicateType when it is there already.
streams::Status RegisterLinesCollection(streams::TypeRegistry& registry);

}  // namespace model
