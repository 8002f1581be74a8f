/*
 * Loads and stores sorted lists of byte strings. LoadFields and StoreFields fix the sequence of
 * head, texts and duplicates byte, and call the virtual ReadItem, WriteItem and MinItemSize, so a
 * derived type changes only how one text is encoded. Each Load fills a fresh collection through
 * LoadFields and hands it out only while the stream is still ok.
 */
#include "platform/streams/string_collection.h"

#include <algorithm>
#include <cstring>

#include "platform/streams/collection_header.h"
#include "platform/streams/stream.h"

namespace streams {

// Plain char may be signed, so without the casts bytes from 0x80 up could sort before ASCII. "ab"
// against "abc" agrees over the 2 common bytes, then the sizes decide: -1.
int CompareBytes(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

StringCollection::StringCollection(int limit, int delta, bool duplicates)
    : SortedCollection<std::string>(
          [](const std::string& a, const std::string& b) { return CompareBytes(a, b); },
          duplicates) {
  set_capacity({limit, delta});
}

std::unique_ptr<StringCollection> StringCollection::Load(Stream& stream) {
  auto collection = std::make_unique<StringCollection>();
  collection->LoadFields(stream);
  if (!stream.ok()) return nullptr;
  return collection;
}

void StringCollection::LoadFields(Stream& stream) {
  Clear();
  const CollectionHeader header = ReadCollectionHeader(stream, MinItemSize());
  set_capacity(header.capacity);
  Reserve(static_cast<std::size_t>(header.count));
  // The ok() test ends the loop at the first failed read; otherwise a damaged count would go on
  // appending empty texts.
  for (int i = 0; i < header.count && stream.ok(); ++i) AppendLoaded(ReadItem(stream));
  const std::uint8_t duplicates = stream.ReadU8();
  // The status is sticky, so this one test covers the head, the texts and the duplicates byte.
  if (!stream.ok()) {
    Clear();
    return;
  }
  set_duplicates(duplicates != 0);
}

void StringCollection::StoreFields(Stream& stream) const {
  WriteCollectionHeader(stream, size(), capacity());
  for (const std::string& text : items()) {
    if (!stream.ok()) return;
    WriteItem(stream, text);
  }
  stream.WriteU8(duplicates() ? 1 : 0);
}

std::string StringCollection::ReadItem(Stream& stream) const { return stream.ReadPString(); }

void StringCollection::WriteItem(Stream& stream, std::string_view text) const {
  stream.WritePString(text);
}

std::unique_ptr<StrCollection> StrCollection::Load(Stream& stream) {
  auto collection = std::make_unique<StrCollection>();
  collection->LoadFields(stream);
  if (!stream.ok()) return nullptr;
  return collection;
}

std::string StrCollection::ReadItem(Stream& stream) const { return stream.ReadLongString(); }

void StrCollection::WriteItem(Stream& stream, std::string_view text) const {
  stream.WriteLongString(text);
}

}  // namespace streams
