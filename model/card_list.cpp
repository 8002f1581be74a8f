/*
 * Holds card records in title order together with the settings that filter them: a minimum
 * attribute, a collection of marks and two string lists. The settings have one layout, used both
 * in the list's own settings file and at the head of a whole list written to a stream, where the
 * cards follow. ApplyMarks copies attributes from the marks to the cards and Prune drops cards
 * below the minimum, so marks count in pruning only if they are applied first. Prune also saves
 * the settings file.
 */
#include "model/card_list.h"

#include <cerrno>
#include <unordered_map>

#include "model/card_mark.h"
#include "platform/os/paths.h"
#include "platform/streams/collection_header.h"
#include "platform/streams/file_stream.h"
#include "platform/streams/memory_stream.h"

namespace model {

namespace {

using CardPtr = std::unique_ptr<model::CardRecord>;

// Titles are ordered by byte value; SearchTitle must compare in the same way, or its search would
// not fit the order of the cards.
int CompareTitles(const CardPtr& a, const CardPtr& b) {
  return streams::CompareBytes(a->Title(), b->Title());
}

// Growth step of the collections a list makes for itself when it has no settings file.
constexpr int kEmptyCollectionDelta = 8;

// A stored card record is at least its type id.
constexpr std::size_t kMinCardRecordSize = 2;

}  // namespace

CardList::CardList(int limit, int delta, tables::Cursor* cursor, std::string_view file_name,
                   const streams::TypeRegistry& registry)
    : cards_(CompareTitles, /*duplicates=*/true, streams::EqualPlacement::kBeforeEqual),
      marks_(std::make_unique<streams::Collection>(0, kEmptyCollectionDelta)),
      string_list_a_(std::make_unique<streams::StringCollection>(0, kEmptyCollectionDelta)),
      string_list_b_(std::make_unique<streams::StringCollection>(0, kEmptyCollectionDelta)),
      cursor_(cursor),
      file_name_(file_name.substr(0, kFileNameMax)) {
  cards_.set_capacity({limit, delta});
  if (file_name_.empty()) return;
  streams::FileStream file(os::ResolveIgnoringCase(file_name_), streams::FileMode::kRead);
  // The list stays usable with its empty collections when the file cannot be read; the reason is
  // kept in settings_status_.
  if (!file.ok()) {
    // A list without a settings file yet is the usual case, not a fault.
    if (file.status().error_number() != ENOENT) settings_status_ = file.status();
    return;
  }
  file.set_registry(registry);
  if (!LoadSettings(file)) settings_status_ = file.status();
}

// Reads everything into locals and assigns the members only when the whole block was read without
// error, so a failure leaves the previous settings in force.
bool CardList::LoadSettings(streams::Stream& stream) {
  const std::uint8_t min_attribute = stream.ReadU8();
  auto marks = stream.ReadObjectAs<streams::Collection>();
  for (std::size_t i = 0; marks && i < marks->size(); ++i) {
    const streams::Streamable* item = marks->At(i);
    // An empty slot is accepted, since ApplyMarks skips it; an object of another type puts the
    // stream in error, and the check below then rejects the block.
    if (item != nullptr && dynamic_cast<const CardMark*>(item) == nullptr) {
      stream.SetError(streams::Status::WrongType("item " + std::to_string(i) +
                                                 " of the card marks is of type " +
                                                 std::to_string(item->TypeId())));
    }
  }
  auto list_a = stream.ReadObjectAs<streams::StringCollection>();
  auto list_b = stream.ReadObjectAs<streams::StringCollection>();
  if (!stream.ok()) return false;
  min_attribute_ = min_attribute;
  // An absent collection leaves the present one in place, so these pointers are never null and can
  // be used without a check.
  if (marks) marks_ = std::move(marks);
  if (list_a) string_list_a_ = std::move(list_a);
  if (list_b) string_list_b_ = std::move(list_b);
  return true;
}

// The order of the fields must stay the same as in LoadSettings, which reads them back by position
// alone.
void CardList::StoreSettings(streams::Stream& stream) const {
  stream.WriteU8(min_attribute_);
  stream.WriteObject(marks_.get());
  stream.WriteObject(string_list_a_.get());
  stream.WriteObject(string_list_b_.get());
}

std::unique_ptr<CardList> CardList::Load(streams::Stream& stream) {
  auto list = std::make_unique<CardList>(0, 0);
  if (!list->LoadSettings(stream)) return nullptr;
  const streams::CollectionHeader header =
      streams::ReadCollectionHeader(stream, kMinCardRecordSize);
  for (int i = 0; i < header.count && stream.ok(); ++i) {
    CardPtr card = stream.ReadObjectAs<model::CardRecord>();
    if (!card) {
      if (stream.ok()) {
        // A null object on a healthy stream is turned into an error, because the rest of the class
        // dereferences the cards without checking.
        stream.SetError(streams::Status::Corrupt("card " + std::to_string(i) + " is absent"));
      }
      break;
    }
    list->cards_.AppendLoaded(std::move(card));
  }
  // The flag follows the cards in the stream, so it can be read only after them; on a failed
  // stream its value is discarded by the next check.
  const bool duplicates = stream.ReadU8() != 0;
  if (!stream.ok()) return nullptr;
  list->cards_.set_capacity(header.capacity);
  list->cards_.set_duplicates(duplicates);
  return list;
}

// Mirrors Load: settings, header with count and capacity, the cards in list order, then one byte
// for the duplicates flag.
void CardList::Store(streams::Stream& stream) const {
  StoreSettings(stream);
  streams::WriteCollectionHeader(stream, cards_.size(), cards_.capacity());
  for (const CardPtr& card : cards_.items()) stream.WriteObject(card.get());
  stream.WriteU8(cards_.duplicates() ? 1 : 0);
}

// The caller owns the copy and may change it without touching the list; an index past the end
// gives null.
std::unique_ptr<model::CardRecord> CardList::CloneAt(std::size_t index) const {
  if (index >= cards_.size()) return nullptr;
  return cards_.At(index)->Clone();
}

bool CardList::SetMark(std::size_t index, MarkColumn column, std::uint8_t mark) {
  if (index >= cards_.size()) return false;
  model::CardRecord& card = *cards_.At(index);
  // The mark is one byte stored as a one-character text, so a mark of 0 gives a text of length 1,
  // not an empty one.
  const std::string text(1, static_cast<char>(mark));
  if (column == MarkColumn::kFirst) {
    card.SetMarkFirst(text);
  } else {
    card.SetMarkSecond(text);
  }
  return true;
}

CardList::InsertResult CardList::Insert(std::unique_ptr<model::CardRecord>& card) {
  return cards_.Insert(std::move(card));
}

CardList::Cards::SearchResult CardList::SearchTitle(std::string_view title) const {
  return cards_.SearchBy(title, [](const CardPtr& card, std::string_view key) {
    return streams::CompareBytes(card->Title(), key);
  });
}

void CardList::ApplyMarks() {
  // One pass over each side instead of marks x cards comparisons: both may hold 16380 items.
  std::unordered_map<std::int32_t, std::uint8_t> attributes;
  for (std::size_t i = 0; i < marks_->size(); ++i) {
    if (const auto* mark = dynamic_cast<const CardMark*>(marks_->At(i))) {
      // When several marks name the same article the last one wins: attributes 3 and then 5 for
      // article 7 leave 5. Cards without a mark keep the attribute they have.
      attributes[mark->article_no()] = mark->attribute();
    }
  }
  if (attributes.empty()) return;
  for (const CardPtr& card : cards_.items()) {
    const auto found = attributes.find(card->ArticleNo());
    if (found != attributes.end()) card->SetAttribute(found->second);
  }
}

streams::Status CardList::Prune() {
  // Goes from the back so that a removal does not shift cards still to be visited. With a minimum
  // of 3 and attributes 1, 3, 2, the last card goes, the middle one stays because it equals the
  // minimum, and the first goes.
  for (std::size_t i = cards_.size(); i > 0; --i) {
    if (cards_.At(i - 1)->Attribute() < min_attribute_) cards_.Remove(i - 1);
  }
  // The returned status is that of the save alone; the cards are already removed when it fails.
  return SaveSettings();
}

streams::Status CardList::SaveSettings() const {
  if (file_name_.empty()) return streams::Status::Ok();
  // The contents are built in memory first, so an object that cannot be written is found before
  // the file on disk is opened for writing.
  streams::MemoryStream contents;
  StoreSettings(contents);
  if (!contents.ok()) return contents.status();
  streams::FileStream file(os::ResolveIgnoringCase(file_name_), streams::FileMode::kCreate);
  file.WriteBytes(contents.data());
  return file.Close();
}

streams::Status RegisterCardList(streams::TypeRegistry& registry) {
  return registry.Register<CardList>(CardList::kTypeId, "card list");
}

}  // namespace model
