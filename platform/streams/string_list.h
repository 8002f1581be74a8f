// The string list (type 52): texts fetched by number, as the program's user-interface texts are.
//
// Layout, shared with StringListMaker:
//
//   block-size:2  block  index-count:2  index-count x { key:2 count:2 offset:2 }
//   block := the texts as pstrings, back to back
//
// An index record covers the numbers key .. key + count - 1, whose texts stand one after the
// other in the block from `offset`. Load checks that every record's texts lie inside the block,
// so a damaged offset is a load failure (Corrupt) rather than a wrong text later; Get is
// bounds-checked all the same. A number that no record covers gives an empty text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/streams/streamable.h"

namespace streams {

struct StringListRecord {
  std::uint16_t key = 0;
  std::uint16_t count = 0;
  std::uint16_t offset = 0;
  bool operator==(const StringListRecord&) const = default;
};

class StringList : public Streamable {
 public:
  static constexpr std::uint16_t kTypeId = 52;

  StringList() = default;
  StringList(std::string block, std::vector<StringListRecord> index)
      : block_(std::move(block)), index_(std::move(index)) {}

  // Reads the fields (after the type id). nullptr when the stream fails.
  static std::unique_ptr<StringList> Load(Stream& stream);

  std::uint16_t TypeId() const override { return kTypeId; }
  // Writes the block and the index as they are, so a loaded list stores back byte for byte.
  void Store(Stream& stream) const override;

  // The text of `number`, or "" when no record covers it.
  std::string Get(int number) const;

  // Every numbered text in index order (for listing tools).
  std::vector<std::pair<int, std::string>> Entries() const;

  const std::string& block() const { return block_; }
  const std::vector<StringListRecord>& index() const { return index_; }

 private:
  std::string block_;
  std::vector<StringListRecord> index_;
};

}  // namespace streams
