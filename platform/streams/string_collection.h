// The string collection (type 51): texts of up to 255 bytes, sorted by unsigned bytes.
//
// Stored as the collection head (count, limit, delta), the texts as pstrings in collection
// order, then the duplicates byte. The order is by unsigned byte values, a prefix before the
// longer text (CompareBytes). Loading keeps the stored order as it is: files such as the topic
// lists are read by index, and their entry n must stay entry n. Clusters store their item texts
// in this form without the type id; LoadFields/StoreFields serve them.
//
// StrCollection (type 69) is the same collection as written by builders that keep C strings:
// each text has a 16-bit length instead of a length byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/streams/sorted_collection.h"
#include "platform/streams/streamable.h"

namespace streams {

// Three-way comparison of byte strings as unsigned bytes; a prefix sorts first.
int CompareBytes(std::string_view a, std::string_view b);

class StringCollection : public Streamable, public SortedCollection<std::string> {
 public:
  static constexpr std::uint16_t kTypeId = 51;

  explicit StringCollection(int limit = 0, int delta = 8, bool duplicates = false);

  // Reads the fields (after the type id). nullptr when the stream fails.
  static std::unique_ptr<StringCollection> Load(Stream& stream);

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(Stream& stream) const override { StoreFields(stream); }

  // Replaces the content with the fields read from `stream`; on failure the collection is left
  // empty and the stream tells why.
  void LoadFields(Stream& stream);
  // Writes the fields without a type id. A text over 255 bytes fails the stream (BadLength).
  void StoreFields(Stream& stream) const;

 protected:
  virtual std::string ReadItem(Stream& stream) const;
  virtual void WriteItem(Stream& stream, std::string_view text) const;
  virtual std::size_t MinItemSize() const { return 1; }
};

class StrCollection : public StringCollection {
 public:
  static constexpr std::uint16_t kTypeId = 69;

  using StringCollection::StringCollection;

  static std::unique_ptr<StrCollection> Load(Stream& stream);

  std::uint16_t TypeId() const override { return kTypeId; }

 protected:
  std::string ReadItem(Stream& stream) const override;
  void WriteItem(Stream& stream, std::string_view text) const override;
  std::size_t MinItemSize() const override { return 2; }
};

}  // namespace streams
