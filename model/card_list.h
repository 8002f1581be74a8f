// The cards of a topic or of a search, sorted by title (stream type 659).
//
// Cards are ordered by Title, compared as unsigned bytes of code page 866, a prefix first. With
// duplicates on (topic lists) a card goes in front of the cards with an equal title; with them
// off (search results) a card whose title is held already is not inserted.
//
// Stream record, after the type id:
//
//   min attribute        1
//   marks                object record: a plain collection (50) of CardMark (658) records
//   string list A        object record: string collection (51)
//   string list B        object record: string collection (51)
//   cards                count 2, limit 2, delta 2, each card as an object record (12001)
//   duplicates           1
//
// The list's settings file holds the first four items alone. The two string lists are kept and
// stored with the list; nothing reads or fills them. The cursor and the file name are not
// stored. A list owns its cards, marks and string lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/card_record.h"
#include "platform/streams/collection.h"
#include "platform/streams/sorted_collection.h"
#include "platform/streams/status.h"
#include "platform/streams/stream.h"
#include "platform/streams/streamable.h"
#include "platform/streams/string_collection.h"
#include "platform/streams/type_registry.h"

namespace tables {
class Cursor;
}

namespace model {

class CardList : public streams::Streamable {
 public:
  static constexpr std::uint16_t kTypeId = 659;
  static constexpr std::size_t kFileNameMax = 255;

  using Cards = streams::SortedCollection<std::unique_ptr<model::CardRecord>>;
  using InsertResult = Cards::InsertResult;

  // An empty list with room for `limit` cards growing by `delta` (a topic list 8 and 8, a search
  // result 1 and 1), duplicates on, made from `cursor` (not owned; may be null). Reads min
  // attribute, marks and string lists from the settings file `file_name` (cut to 255; found
  // under another letter case too) when it names one that can be opened; otherwise they start
  // as 0 and empty collections. A damaged settings file also gives those defaults, and
  // settings_status() tells what was wrong with it; the list is usable either way.
  CardList(int limit, int delta, tables::Cursor* cursor = nullptr, std::string_view file_name = {},
           const streams::TypeRegistry& registry = streams::TypeRegistry::Default());

  // Reads the fields of a stored list (after the type id); nullptr when the stream fails, also
  // when the marks are not card marks or a card record is absent. Cards keep their stored order.
  static std::unique_ptr<CardList> Load(streams::Stream& stream);

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

  // --- cards ---

  std::size_t size() const { return cards_.size(); }
  bool empty() const { return cards_.empty(); }
  // REQUIRES: index < size().
  const model::CardRecord& At(std::size_t index) const { return *cards_.At(index); }
  // A new card of the caller's own with card `index`'s image and attribute; nullptr when index
  // is not below size().
  std::unique_ptr<model::CardRecord> CloneAt(std::size_t index) const;

  // The two one-character mark columns of a card.
  enum class MarkColumn : std::uint8_t { kFirst, kSecond };
  // Sets card `index`'s MarkFirst or MarkSecond to the one character `mark`. Marks are no part of
  // the title, so the order of the list stays as it is. False, changing nothing, when index is
  // not below size().
  bool SetMark(std::size_t index, MarkColumn column, std::uint8_t mark);

  // Inserts `card` in title order. Takes the card only when it was inserted: when its title is
  // held already and duplicates are off, or when the list is full (status LimitExceeded, the
  // caller warns), `card` stays with the caller.
  InsertResult Insert(std::unique_ptr<model::CardRecord>& card);
  // Takes card `index` out. REQUIRES: index < size().
  std::unique_ptr<model::CardRecord> Remove(std::size_t index) { return cards_.Remove(index); }
  // The first card whose title is not less than `title`; found when it is equal.
  Cards::SearchResult SearchTitle(std::string_view title) const;

  bool duplicates() const { return cards_.duplicates(); }
  void set_duplicates(bool duplicates) { cards_.set_duplicates(duplicates); }
  int limit() const { return cards_.limit(); }
  int delta() const { return cards_.delta(); }

  // --- marks and attributes ---

  // Sets the attribute byte of every card to that of the card mark with its ArticleNo; when
  // several marks carry one number, the last of them counts. Cards without a mark keep theirs.
  void ApplyMarks();
  // Removes every card whose attribute byte is below min_attribute(), then saves the settings
  // file and returns the result of that.
  streams::Status Prune();

  std::uint8_t min_attribute() const { return min_attribute_; }
  void set_min_attribute(std::uint8_t value) { min_attribute_ = value; }
  // A plain collection whose items are CardMarks (or absent).
  streams::Collection& marks() { return *marks_; }
  const streams::Collection& marks() const { return *marks_; }
  streams::StringCollection& string_list_a() { return *string_list_a_; }
  streams::StringCollection& string_list_b() { return *string_list_b_; }

  // --- the settings file ---

  // Writes min attribute, marks and string lists to the settings file (nothing, and Ok, when the
  // file name is empty). The contents are put together before the file is touched, so a list
  // that cannot be stored (BadLength) leaves the old file as it was.
  streams::Status SaveSettings() const;
  // Ok unless the settings file existed and could not be read, or was damaged.
  const streams::Status& settings_status() const { return settings_status_; }

  tables::Cursor* cursor() const { return cursor_; }
  const std::string& file_name() const { return file_name_; }

 private:
  // Reads the four settings items from `stream`; false (the members untouched) when it fails.
  bool LoadSettings(streams::Stream& stream);
  void StoreSettings(streams::Stream& stream) const;

  Cards cards_;
  std::uint8_t min_attribute_ = 0;
  std::unique_ptr<streams::Collection> marks_;
  std::unique_ptr<streams::StringCollection> string_list_a_;
  std::unique_ptr<streams::StringCollection> string_list_b_;
  tables::Cursor* cursor_ = nullptr;  // not owned: the program's "carts" cursor
  std::string file_name_;
  streams::Status settings_status_;
};

// Enters CardList (659) into `registry`; DuplicateType when it is there already. Loading a list
// also needs the plain and string collections (50, 51), CardMark (658) and CardRecord (12001).
streams::Status RegisterCardList(streams::TypeRegistry& registry);

}  // namespace model
