// Builds a string list (type 52) text by text, for the resource compiler and tests.
//
// Put appends a numbered text to the block. The index gets a new record whenever the number does
// not follow the previous one or the current record already holds 16 texts, as the classic maker
// did, so the stored bytes match files made by the original builders. Store writes the layout
// of string_list.h; StringList::Load reads it back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams/status.h"
#include "platform/streams/string_list.h"

namespace streams {

class StringListMaker : public Streamable {
 public:
  static constexpr std::uint16_t kTypeId = StringList::kTypeId;
  static constexpr int kMaxRecordCount = 16;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(Stream& stream) const override;

  // Adds `text` under `number`. InvalidArgument for a number outside 0..65535 or one already
  // put; BadLength for a text over 255 bytes; LimitExceeded when the block would pass 65535
  // bytes. Nothing is added on failure.
  Status Put(int number, std::string_view text);

  // The list as a reader sees it.
  StringList Build() const { return StringList(block_, index_); }

 private:
  std::string block_;
  std::vector<StringListRecord> index_;
  std::vector<std::uint16_t> numbers_;  // sorted, to refuse a number put twice
};

}  // namespace streams
