/*
 * Serves numbered texts from one block of length-prefixed strings, found through index records.
 * Load reads block and index and proves every record against the block before it builds the list;
 * Get and Entries then walk the block from a record's offset. Load, Get and Entries share
 * FindText, so they agree on where a text begins and ends.
 */
#include "platform/streams/string_list.h"

#include <string>

#include "platform/streams/stream.h"

namespace streams {

namespace {

// The stored size of a record: key, count and offset, 2 bytes each.
constexpr std::size_t kRecordSize = 6;

// Walks to the text `skip` texts after `offset` in `block`. Returns false when a length byte or
// a text would pass the end of the block.
bool FindText(std::string_view block, std::size_t offset, int skip, std::string_view* text) {
  // Texts have no offsets of their own, so the walk hops from length byte to length byte. With the
  // block 2 'a' 'b' 1 'c', offset 0 and skip 1, the first length moves offset to 3, where length 1
  // gives "c".
  for (int i = 0;; ++i) {
    if (offset >= block.size()) return false;
    const std::size_t length = static_cast<unsigned char>(block[offset]);
    // The test above keeps offset below size(), so this subtraction cannot wrap.
    if (length > block.size() - offset - 1) return false;
    if (i == skip) {
      *text = block.substr(offset + 1, length);
      return true;
    }
    offset += 1 + length;
  }
}

}  // namespace

std::unique_ptr<StringList> StringList::Load(Stream& stream) {
  const std::uint16_t block_size = stream.ReadU16();
  std::string block = stream.ReadBytes(block_size);
  const std::uint64_t index_start = stream.Position();
  const std::uint16_t count = stream.ReadU16();
  if (!stream.ok()) return nullptr;
  // Checked before the vector is allocated, so a damaged count cannot claim more records than the
  // data holds.
  if (std::uint64_t{count} * kRecordSize > stream.Remaining()) {
    stream.SetError(Status::BadLength("string list index of " + std::to_string(count) +
                                      " records at offset " + std::to_string(index_start) + ", " +
                                      std::to_string(stream.Remaining()) + " bytes left"));
    return nullptr;
  }
  std::vector<StringListRecord> index(count);
  for (StringListRecord& record : index) {
    record.key = stream.ReadU16();
    record.count = stream.ReadU16();
    record.offset = stream.ReadU16();
  }
  if (!stream.ok()) return nullptr;
  for (const StringListRecord& record : index) {
    std::string_view last;
    // Reaching the last text means passing all earlier ones, so one walk checks the whole record.
    // A record with count 0 covers no number and is accepted whatever its offset.
    if (record.count > 0 && !FindText(block, record.offset, record.count - 1, &last)) {
      stream.SetError(
          Status::Corrupt("string list record for numbers " + std::to_string(record.key) + ".." +
                          std::to_string(record.key + record.count - 1) +
                          " points past its block of " + std::to_string(block.size()) + " bytes"));
      return nullptr;
    }
  }
  return std::make_unique<StringList>(std::move(block), std::move(index));
}

void StringList::Store(Stream& stream) const {
  // Both sizes are stored in 16 bits; testing them first means a refused list writes no bytes.
  if (block_.size() > 0xFFFF || index_.size() > 0xFFFF) {
    stream.SetError(Status::LimitExceeded("string list over 65535 bytes or records"));
    return;
  }
  stream.WriteU16(static_cast<std::uint16_t>(block_.size()));
  stream.WriteBytes(block_);
  stream.WriteU16(static_cast<std::uint16_t>(index_.size()));
  for (const StringListRecord& record : index_) {
    stream.WriteU16(record.key);
    stream.WriteU16(record.count);
    stream.WriteU16(record.offset);
  }
}

std::string StringList::Get(int number) const {
  for (const StringListRecord& record : index_) {
    // The sum is computed as int, so a record reaching past 65535 does not wrap. If records
    // overlap, the first in index order answers.
    if (number < record.key || number >= record.key + record.count) continue;
    std::string_view text;
    if (FindText(block_, record.offset, number - record.key, &text)) return std::string(text);
    return {};
  }
  return {};
}

std::vector<std::pair<int, std::string>> StringList::Entries() const {
  std::vector<std::pair<int, std::string>> entries;
  for (const StringListRecord& record : index_) {
    for (int i = 0; i < record.count; ++i) {
      std::string_view text;
      // Later texts of this record lie behind the unreadable one, so only this record is given up.
      if (!FindText(block_, record.offset, i, &text)) break;
      entries.emplace_back(record.key + i, std::string(text));
    }
  }
  return entries;
}

}  // namespace streams
