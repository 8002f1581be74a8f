/*
 * Collects numbered texts into a block and the index that describes it. Put refuses bad input
 * before it touches any member, so block, index and number list stay in step; Store goes through
 * Build and so shares the list's own writer.
 */
#include "platform/streams/string_list_maker.h"

#include <algorithm>
#include <string>

#include "platform/streams/stream.h"

namespace streams {

Status StringListMaker::Put(int number, std::string_view text) {
  if (number < 0 || number > 0xFFFF) {
    return Status::InvalidArgument("string number " + std::to_string(number) +
                                   " is outside 0..65535");
  }
  if (text.size() > Stream::kMaxPStringLength) {
    return Status::BadLength("string " + std::to_string(number) + " has " +
                             std::to_string(text.size()) + " bytes, more than 255");
  }
  // The 1 is the length byte. This limit also keeps each text's offset within 16 bits.
  if (block_.size() + 1 + text.size() > 0xFFFF) {
    return Status::LimitExceeded("string " + std::to_string(number) +
                                 " does not fit: a string list holds at most 65535 bytes");
  }
  const auto key = static_cast<std::uint16_t>(number);
  auto place = std::lower_bound(numbers_.begin(), numbers_.end(), key);
  if (place != numbers_.end() && *place == key) {
    return Status::InvalidArgument("string number " + std::to_string(number) + " is put twice");
  }
  numbers_.insert(place, key);

  // Texts put as 100 to 115 fill one record; 116 then opens a new one although it follows.
  const bool follows = !index_.empty() && index_.back().count < kMaxRecordCount &&
                       index_.back().key + index_.back().count == number;
  if (follows) {
    ++index_.back().count;
  } else {
    // The offset is the block size before this text is appended, so the index must be updated
    // first.
    index_.push_back({key, 1, static_cast<std::uint16_t>(block_.size())});
  }
  block_.push_back(static_cast<char>(text.size()));
  block_.append(text);
  return Status::Ok();
}

void StringListMaker::Store(Stream& stream) const { Build().Store(stream); }

}  // namespace streams
