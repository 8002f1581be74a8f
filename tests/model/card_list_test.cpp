/*
 * Checks a list that keeps cards sorted by title, together with the marks, string lists and
 * minimum attribute that travel with it. Small helpers build cards and insert them, one turns a
 * list into its stored bytes, and the fixture reads such bytes back through a type registry. The
 * same leading parts are also kept in a settings file, which a list given a file name reads when
 * it is created. A change of the stored layout therefore shows in the stream tests and the
 * settings tests alike.
 */
#include "model/card_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/card_mark.h"
#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "tests/common/scratch_dir.h"
#include "tests/model/store_types.h"

namespace model {
namespace {

using namespace streams::literals;
using model::CardRecord;
using test_support::ReadFileBytes;
using test_support::ScratchDir;
using test_support::WriteFileBytes;

// The topic is 1 for each card made here, so the cards of a test differ only in title, number and
// attribute.
std::unique_ptr<CardRecord> Card(std::string_view title, std::int32_t number,
                                 std::uint8_t attribute = 0) {
  auto card = CardRecord::Create(1, number);
  card->SetTitle(title);
  card->SetAttribute(attribute);
  return card;
}

// A refused card fails the test here, so tests that expect a refusal call Insert themselves. A
// failed ASSERT leaves only this helper, and the calling test runs on.
void Add(CardList& list, std::string_view title, std::int32_t number, std::uint8_t attribute = 0) {
  auto card = Card(title, number, attribute);
  const auto result = list.Insert(card);
  ASSERT_TRUE(result.status.ok()) << result.status.ToString();
  ASSERT_TRUE(result.inserted) << title;
}

void AddMark(CardList& list, std::int32_t number, std::uint8_t attribute) {
  ASSERT_TRUE(list.marks().Insert(std::make_unique<CardMark>(number, attribute)).ok());
}

std::vector<std::int32_t> Numbers(const CardList& list) {
  std::vector<std::int32_t> numbers;
  for (std::size_t i = 0; i < list.size(); ++i) numbers.push_back(list.At(i).ArticleNo());
  return numbers;
}

std::string Stored(const CardList& list) {
  streams::MemoryStream out;
  out.WriteObject(list);
  EXPECT_TRUE(out.ok()) << out.status().ToString();
  return std::string(out.data());
}

class CardListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    RegisterStoreTestTypes(registry_);
  }

  // Gives null when the bytes do not load, with the reason in status. The stream only borrows the
  // bytes, which must stay alive during the call.
  std::unique_ptr<CardList> Read(std::string_view bytes, streams::Status* status) {
    streams::MemoryStream in(streams::Borrowed{bytes});
    in.set_registry(registry_);
    auto list = in.ReadObjectAs<CardList>();
    *status = in.status();
    return list;
  }

  // A list with something in every stored part.
  std::unique_ptr<CardList> FullList() {
    // Card 20 goes in first but sorts last, as its title begins with a byte above ASCII. Card 10
    // has attribute 1, below the minimum of 3, and still stays: setting a minimum drops nothing
    // until Prune runs.
    auto list = std::make_unique<CardList>(8, 8);
    list->set_min_attribute(3);
    AddMark(*list, 20, 5);
    EXPECT_TRUE(list->marks().Insert(nullptr).ok());  // an absent item is stored as type id 0
    EXPECT_TRUE(list->string_list_a().Insert("alpha").status.ok());
    EXPECT_TRUE(list->string_list_b().Insert("beta").status.ok());
    Add(*list, "Вторая"_cp, 20, 5);
    Add(*list, "First", 10, 1);
    return list;
  }

  ScratchDir dir_;
  streams::TypeRegistry registry_;
};

TEST_F(CardListTest, SortsTitlesByUnsignedBytesWithPrefixesFirst) {
  CardList list(8, 8);
  // The bytes 9F and A0 would be negative as signed characters and sort before the letters;
  // compared unsigned they come last. A space is less than a letter, so "a b" stands before "ab".
  const std::string_view titles[] = {"b", "\xA0", "ab", "a", "", "\x9F", "A", "a b"};
  for (std::size_t i = 0; i < std::size(titles); ++i) {
    Add(list, titles[i], static_cast<std::int32_t>(i));
  }
  std::vector<std::string> order;
  for (std::size_t i = 0; i < list.size(); ++i) order.emplace_back(list.At(i).Title());
  EXPECT_EQ(order, (std::vector<std::string>{"", "A", "a", "a b", "ab", "b", "\x9F", "\xA0"}));
  // On a miss the index is the place where the title would go: "aa" falls between "a b" at 3 and
  // "ab" at 4, which gives 4, the same index as the hit on "ab".
  EXPECT_TRUE(list.SearchTitle("ab").found);
  EXPECT_EQ(list.SearchTitle("ab").index, 4u);
  EXPECT_FALSE(list.SearchTitle("aa").found);
  EXPECT_EQ(list.SearchTitle("aa").index, 4u);
}

TEST_F(CardListTest, WithDuplicatesPutsTheLaterCardInFrontOfEqualTitles) {
  CardList list(8, 8);
  Add(list, "same", 1);
  Add(list, "other", 2);
  Add(list, "same", 3);
  Add(list, "same", 4);
  // "other" sorts first. Card 3 goes in front of card 1, then card 4 in front of card 3, which
  // leaves 2, 4, 3, 1.
  EXPECT_EQ(Numbers(list), (std::vector<std::int32_t>{2, 4, 3, 1}));
}

TEST_F(CardListTest, WithoutDuplicatesKeepsTheFirstOfEqualTitles) {
  CardList list(1, 1);
  list.set_duplicates(false);
  Add(list, "same", 1);
  auto second = Card("same", 2);
  // Turning away a duplicate is no error: the status is ok and only the inserted flag tells that
  // the card was not taken. A caller must look at both.
  const auto result = list.Insert(second);
  EXPECT_TRUE(result.status.ok());
  EXPECT_FALSE(result.inserted);
  ASSERT_TRUE(second);  // still the caller's
  EXPECT_EQ(Numbers(list), (std::vector<std::int32_t>{1}));
}

TEST_F(CardListTest, RefusesTheCardBeyondTheCollectionLimit) {
  CardList list(8, 8);
  char title[16];
  for (int i = 0; i < streams::kMaxCollectionSize; ++i) {
    // The zero padding makes each title different and keeps title order equal to number order.
    std::snprintf(title, sizeof title, "%05d", i);
    auto card = Card(title, i);
    ASSERT_TRUE(list.Insert(card).inserted);
  }
  auto card = Card("zzz", -1);
  // Unlike a duplicate, a full list is reported as a failed status. The card stays with the caller
  // and the list keeps its size.
  const auto result = list.Insert(card);
  EXPECT_EQ(result.status.code(), streams::StatusCode::kLimitExceeded);
  EXPECT_FALSE(result.inserted);
  EXPECT_TRUE(card);
  EXPECT_EQ(list.size(), static_cast<std::size_t>(streams::kMaxCollectionSize));
}

TEST_F(CardListTest, StreamsItsPartsInTheStoredOrder) {
  CardList list(8, 8);
  list.set_min_attribute(2);
  // Four different bytes in the number make the byte order visible: it is stored as 04 03 02 01.
  AddMark(list, 0x01020304, 7);
  auto card = CardRecord::Create(5, 9);
  // Copied before Insert, since the card belongs to the list afterwards. The record is a 2-byte
  // type id, the 137-byte image and the attribute, 140 bytes in all.
  const std::string card_bytes =
      "\xE1\x2E" + std::string(reinterpret_cast<const char*>(card->image().data()), 137) + '\0';
  ASSERT_TRUE(list.Insert(card).inserted);

  std::string expected = std::string("\x93\x02", 2);               // type 659
  expected += '\x02';                                              // min attribute
  // The length is given because the bytes contain zeros, at which a string made from the bare
  // literal would end.
  expected += std::string("\x32\x00\x01\x00\x08\x00\x08\x00", 8);  // marks: 1 of limit 8, delta 8
  expected += std::string("\x92\x02\x04\x03\x02\x01\x07", 7);      // card mark 658
  const std::string empty_strings("\x33\x00\x00\x00\x00\x00\x08\x00\x00", 9);
  expected += empty_strings + empty_strings;               // string lists A and B
  // The cards are part of the list's own record, so their head has no type id, while the marks and
  // string lists are stored as objects with theirs.
  expected += std::string("\x01\x00\x08\x00\x08\x00", 6);  // cards: 1 of limit 8, delta 8
  expected += card_bytes;
  expected += '\x01';  // duplicates
  EXPECT_EQ(Stored(list), expected);
}

TEST_F(CardListTest, StoredListReadsBackWithTheSameBytes) {
  const auto list = FullList();
  const std::string bytes = Stored(*list);
  streams::Status status;
  const auto read = Read(bytes, &status);
  ASSERT_TRUE(read) << status.ToString();
  EXPECT_EQ(read->min_attribute(), 3);
  EXPECT_EQ(read->marks().size(), 2u);
  EXPECT_EQ(read->string_list_a().At(0), "alpha");
  EXPECT_EQ(read->string_list_b().At(0), "beta");
  EXPECT_EQ(Numbers(*read), (std::vector<std::int32_t>{10, 20}));
  EXPECT_TRUE(read->duplicates());
  EXPECT_EQ(Stored(*read), bytes);

  // A search result list (no duplicates, from 1 in steps of 1) keeps its own head.
  CardList search(1, 1);
  // The list starts with room for one card and grows by one, so the second card brings the limit
  // to 2. Limit and delta are stored, and the copy must come back with both.
  search.set_duplicates(false);
  Add(search, "x", 1);
  Add(search, "y", 2);
  const auto search_read = Read(Stored(search), &status);
  ASSERT_TRUE(search_read) << status.ToString();
  EXPECT_FALSE(search_read->duplicates());
  EXPECT_EQ(search_read->limit(), 2);
  EXPECT_EQ(search_read->delta(), 1);
  EXPECT_EQ(Stored(*search_read), Stored(search));
}

TEST_F(CardListTest, TruncatedListIsAnErrorAtEveryLength) {
  const std::string bytes = Stored(*FullList());
  // Length 2 leaves just the type id, and the last round lacks only the closing duplicates byte.
  for (std::size_t length = 2; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    streams::Status status;
    EXPECT_FALSE(Read(std::string_view(bytes).substr(0, length), &status));
    EXPECT_FALSE(status.ok());
  }
}

TEST_F(CardListTest, DamagedPartsAreErrors) {
  CardList list(8, 8);
  Add(list, "t", 1);
  const std::string good = Stored(list);
  // Offsets in `good`: 2 min attribute, 3 marks record (8 bytes), 11 and 20 string lists,
  // 29 cards head, 35 the card record.
  struct Case {
    const char* what;
    std::size_t offset;
    std::string bytes;
    streams::StatusCode code;
  };
  // The offsets add up from the empty parts: 2 for the type id, 1 for the minimum, 8 for the
  // marks, 9 for each string list and 6 for the cards head make 35. The count bytes 00 01 mean 256
  // cards where one follows, and FF FF is -1. Type id 0 is an absent item, which the marks may
  // hold but the cards may not. The title length 3D is 61, one more than fits.
  const Case cases[] = {
      {"marks of another type", 3, std::string("\x33\x00", 2), streams::StatusCode::kWrongType},
      {"an unregistered marks type", 3, "\x39\x30", streams::StatusCode::kUnknownType},
      {"a card count beyond the data", 29, std::string("\x00\x01", 2),
       streams::StatusCode::kBadLength},
      {"a negative card count", 29, "\xFF\xFF", streams::StatusCode::kBadLength},
      {"an absent card", 35, std::string("\x00\x00", 2), streams::StatusCode::kCorrupt},
      {"a card record of another type", 35, std::string("\x92\x02", 2),
       streams::StatusCode::kWrongType},
      {"a card title too long", 35 + 2 + 2, "\x3D", streams::StatusCode::kBadLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    // As many bytes go in as come out, so the damage shifts nothing behind it.
    bytes.replace(c.offset, c.bytes.size(), c.bytes);
    streams::Status status;
    EXPECT_FALSE(Read(bytes, &status));
    EXPECT_EQ(status.code(), c.code) << status.ToString();
  }
}

TEST_F(CardListTest, MarksCollectionHoldingAnotherTypeIsAnError) {
  CardList list(8, 8);
  // The marks collection itself takes any streamable object, so this list stores without
  // complaint; the item type is checked when the list is read.
  ASSERT_TRUE(list.marks().Insert(CardRecord::Create(1, 1)).ok());
  streams::Status status;
  EXPECT_FALSE(Read(Stored(list), &status));
  EXPECT_EQ(status.code(), streams::StatusCode::kWrongType);
}

TEST_F(CardListTest, ApplyMarksSetsAttributesByArticleNumberTheLastMarkWinning) {
  CardList list(8, 8);
  Add(list, "a", 1, 9);
  Add(list, "b", 2, 9);
  Add(list, "c", 3, 9);
  Add(list, "d", 2, 9);  // two cards of one article both take its mark
  AddMark(list, 2, 4);
  AddMark(list, 3, 1);
  AddMark(list, 3, 6);
  AddMark(list, 77, 1);  // no card
  list.ApplyMarks();
  std::vector<int> attributes;
  for (std::size_t i = 0; i < list.size(); ++i) attributes.push_back(list.At(i).Attribute());
  // Card 1 has no mark and keeps 9, both cards of article 2 take 4, and article 3 takes 6 from its
  // second mark. The mark for 77 finds no card and changes nothing.
  EXPECT_EQ(attributes, (std::vector<int>{9, 4, 6, 4}));
}

TEST_F(CardListTest, PruneDropsCardsBelowTheMinimumAndSavesTheSettings) {
  const auto file = dir_ / "topic.lst";
  CardList list(8, 8, nullptr, file.string(), registry_);
  ASSERT_TRUE(list.settings_status().ok());
  // Title, number and attribute all come from one value, so the cards sort by attribute and the
  // numbers left after Prune show which were kept.
  for (std::uint8_t attribute : {0, 3, 1, 2, 5}) {
    Add(list, std::string(1, static_cast<char>('a' + attribute)), attribute, attribute);
  }
  list.set_min_attribute(2);
  ASSERT_TRUE(list.Prune().ok());
  // A card whose attribute equals the minimum stays; 0 and 1 go.
  EXPECT_EQ(Numbers(list), (std::vector<std::int32_t>{2, 3, 5}));
  // A second list on the same file reads the minimum as it is created, which shows that Prune
  // wrote it.
  CardList again(8, 8, nullptr, file.string(), registry_);
  EXPECT_TRUE(again.settings_status().ok());
  EXPECT_EQ(again.min_attribute(), 2);
}

TEST_F(CardListTest, SettingsFileHoldsTheFirstFourItemsAndIsReadOnCreation) {
  const auto list = FullList();
  // Given the same settings as the full list but no cards, so that its file can be compared with
  // the front of that list's stored bytes.
  CardList saver(8, 8, nullptr, (dir_ / "marks.set").string(), registry_);
  saver.set_min_attribute(list->min_attribute());
  AddMark(saver, 20, 5);
  ASSERT_TRUE(saver.marks().Insert(nullptr).ok());
  ASSERT_TRUE(saver.string_list_a().Insert("alpha").status.ok());
  ASSERT_TRUE(saver.string_list_b().Insert("beta").status.ok());
  ASSERT_TRUE(saver.SaveSettings().ok());

  const std::string stored = Stored(*list);
  const std::string settings = ReadFileBytes(dir_ / "marks.set");
  // The stored list minus its type id, up to the cards.
  EXPECT_EQ(settings, stored.substr(2, settings.size()));
  // The comparison above would pass for any shorter prefix too, even an empty file. This sum fixes
  // the length: type id, settings, 6 bytes of cards head, two card records and the duplicates
  // byte.
  EXPECT_EQ(stored.size(), 2 + settings.size() + 6 + 2 * CardRecord::kStoredSize + 1);

  // Found under another letter case, and applied by ApplyMarks.
  std::filesystem::rename(dir_ / "marks.set", dir_ / "MARKS.SET");
  CardList reader(8, 8, nullptr, (dir_ / "marks.set").string(), registry_);
  ASSERT_TRUE(reader.settings_status().ok()) << reader.settings_status().ToString();
  EXPECT_EQ(reader.min_attribute(), 3);
  EXPECT_EQ(reader.string_list_a().At(0), "alpha");
  // Goes in with attribute 0, so the 5 can only come from the loaded marks. These also hold the
  // absent item, which ApplyMarks has to pass over.
  Add(reader, "x", 20);
  reader.ApplyMarks();
  EXPECT_EQ(reader.At(0).Attribute(), 5);
}

TEST_F(CardListTest, MissingOrDamagedSettingsFileGivesTheDefaults) {
  // A missing file is a normal start with ok status and defaults, whereas a file that is there but
  // cut short, even to no bytes, is an error.
  CardList missing(8, 8, nullptr, (dir_ / "none.set").string(), registry_);
  EXPECT_TRUE(missing.settings_status().ok());
  EXPECT_EQ(missing.min_attribute(), 0);
  EXPECT_EQ(missing.marks().size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "none.set"));  // reading creates nothing

  CardList saver(8, 8, nullptr, (dir_ / "full.set").string(), registry_);
  saver.set_min_attribute(4);
  AddMark(saver, 1, 1);
  ASSERT_TRUE(saver.SaveSettings().ok());
  const std::string good = ReadFileBytes(dir_ / "full.set");
  for (std::size_t length = 0; length < good.size(); ++length) {
    SCOPED_TRACE(length);
    WriteFileBytes(dir_ / "cut.set", good.substr(0, length));
    CardList damaged(8, 8, nullptr, (dir_ / "cut.set").string(), registry_);
    EXPECT_FALSE(damaged.settings_status().ok());
    // The minimum is the first byte of the file, so from length 1 on it could be read in full. It
    // must still be 0: a failed load keeps nothing of what it had read.
    EXPECT_EQ(damaged.min_attribute(), 0);
    EXPECT_EQ(damaged.marks().size(), 0u);
    EXPECT_EQ(damaged.string_list_a().size(), 0u);
  }
}

TEST_F(CardListTest, EmptyFileNameStoresNoSettings) {
  CardList list(8, 8);
  list.set_min_attribute(1);
  EXPECT_TRUE(list.SaveSettings().ok());
  // Prune saves the settings too, and without a file name that step succeeds and does nothing.
  EXPECT_TRUE(list.Prune().ok());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(CardListTest, CloneAtGivesAnIndependentCopy) {
  CardList list(8, 8);
  Add(list, "title", 42, 7);
  auto clone = list.CloneAt(0);
  ASSERT_TRUE(clone);
  // The attribute lies outside the image, so equal images do not prove it was copied; it is
  // checked by itself.
  EXPECT_EQ(clone->image(), list.At(0).image());
  EXPECT_EQ(clone->Attribute(), 7);
  clone->SetTitle("changed");
  EXPECT_EQ(list.At(0).Title(), "title");
  // Index 1 is one past the last card and gives null.
  EXPECT_FALSE(list.CloneAt(1));
}

}  // namespace
}  // namespace model
