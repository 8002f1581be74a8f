/*
 * Covers numbered string lists from building to loading. StringListMaker collects texts by number
 * and writes a block of length-prefixed strings followed by an index; StringList loads that record
 * and looks texts up through the index. An index record holds a first number, a count of
 * consecutive numbers and an offset into the block. Fixture files fix the byte format, and
 * hand-made damaged records check that loading fails cleanly with a status and no list.
 */
#include "platform/streams/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/streams/collection_types.h"
#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/string_list_maker.h"
#include "tests/platform/streams/test_util.h"

namespace streams {
namespace {

using namespace streams::literals;
using testing::Hex;
using testing::ReadFixture;

// Registers the collection types in a local registry, which has to outlive the read because the
// stream looks the type id up in it. The status goes out through a parameter, since the stream
// holding it is gone on return.
std::unique_ptr<StringList> LoadList(const std::string& bytes, Status* status) {
  TypeRegistry registry;
  EXPECT_TRUE(RegisterCollectionTypes(registry).ok());
  MemoryStream in(Borrowed{bytes});
  in.set_registry(registry);
  auto list = in.ReadObjectAs<StringList>();
  *status = in.status();
  return list;
}

std::string Write(const Streamable& object) {
  MemoryStream out;
  out.WriteObject(object);
  EXPECT_TRUE(out.ok()) << out.status().ToString();
  return out.TakeData();
}

// Numbers inside the gap, on either side of the list and below zero all give an empty string
// rather than an error.
TEST(StringList, FixtureWithAGapReadsByNumber) {
  Status status;
  auto list = LoadList(ReadFixture("str-list-maker.obj"), &status);
  ASSERT_NE(list, nullptr) << status.ToString();
  struct Case {
    int number;
    const char* text;
  };
  const Case cases[] = {{1, "one"}, {2, "two"}, {10, "ten"}, {0, ""},
                        {3, ""},    {9, ""},    {11, ""},    {-1, ""}};
  for (const Case& c : cases) EXPECT_EQ(list->Get(c.number), c.text) << c.number;
}

TEST(StringList, MakerWritesTheFixturesByteForByte) {
  StringListMaker gap;
  ASSERT_TRUE(gap.Put(1, "one").ok());
  ASSERT_TRUE(gap.Put(2, "two").ok());
  ASSERT_TRUE(gap.Put(10, "ten").ok());
  EXPECT_EQ(Write(gap), ReadFixture("str-list-maker.obj"));

  // Twenty consecutive numbers split into records of 16 and 4.
  StringListMaker twenty;
  for (int i = 1; i <= 20; ++i) ASSERT_TRUE(twenty.Put(i, "k" + std::to_string(i)).ok());
  EXPECT_EQ(Write(twenty), ReadFixture("str-list-maker20.obj"));
  // Texts "k1" to "k9" take 3 bytes with their length byte and "k10" to "k16" take 4, so the
  // second record starts at 9 * 3 + 7 * 4 = 55.
  EXPECT_EQ(twenty.Build().index(), (std::vector<StringListRecord>{{1, 16, 0}, {17, 4, 55}}));
}

TEST(StringList, LoadedListStoresBackAndListsEveryEntry) {
  const std::string bytes = ReadFixture("str-list-maker20.obj");
  Status status;
  auto list = LoadList(bytes, &status);
  ASSERT_NE(list, nullptr) << status.ToString();
  EXPECT_EQ(Write(*list), bytes);
  const auto entries = list->Entries();
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(entries[16], (std::pair<int, std::string>{17, "k17"}));
  EXPECT_EQ(list->Get(20), "k20");
}

TEST(StringList, KeepsCyrillicBytesAsTheyAre) {
  StringListMaker maker;
  ASSERT_TRUE(maker.Put(101, "Подождите..."_cp).ok());
  MemoryStream out;
  out.WriteObject(maker);
  // Load reads the fields alone, so the two bytes of the type id that WriteObject put in front are
  // skipped here.
  out.Seek(2);
  auto list = StringList::Load(out);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Get(101), "Подождите..."_cp);
}

TEST(StringListMaker, RefusesWhatItCannotStore) {
  StringListMaker maker;
  ASSERT_TRUE(maker.Put(5, "five").ok());
  EXPECT_EQ(maker.Put(5, "again").code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(maker.Put(-1, "x").code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(maker.Put(65536, "x").code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(maker.Put(6, std::string(256, 'x')).code(), StatusCode::kBadLength);
  // The refused calls must leave no trace: the first text for 5 survives and the index still has
  // one record.
  EXPECT_EQ(maker.Build().Get(5), "five");
  EXPECT_EQ(maker.Build().index().size(), 1u);
}

TEST(StringListMaker, RefusesABlockOver65535Bytes) {
  StringListMaker maker;
  Status status;
  int number = 0;
  while ((status = maker.Put(number, std::string(255, 'x'))).ok()) ++number;
  EXPECT_EQ(status.code(), StatusCode::kLimitExceeded);
  // A text of 255 characters takes 256 bytes with its length. 255 of them fill 65280 bytes, and
  // one more would make 65536. The counter moves on success alone, so it ends as the number of
  // texts stored.
  EXPECT_EQ(number, 65535 / 256);
}

TEST(StringListMaker, NumbersOutOfOrderStartNewRecords) {
  StringListMaker maker;
  ASSERT_TRUE(maker.Put(7, "seven").ok());
  ASSERT_TRUE(maker.Put(3, "three").ok());
  ASSERT_TRUE(maker.Put(4, "four").ok());
  const StringList list = maker.Build();
  // "seven" and its length byte take 6 bytes, so the second record starts at offset 6. It covers 3
  // and 4, which follow each other.
  EXPECT_EQ(list.index(), (std::vector<StringListRecord>{{7, 1, 0}, {3, 2, 6}}));
  EXPECT_EQ(list.Get(4), "four");
  EXPECT_EQ(list.Get(7), "seven");
}

struct DamagedCase {
  const char* name;
  std::string bytes;
  StatusCode code;
};

TEST(StringList, DamagedBytesGiveAnErrorAndNoList) {
  // After type id 34 00 come the block size, the block, the record count and then 6 bytes per
  // record. In the offset case the record points at 9 in a block of 4 bytes; in the last case one
  // record is announced but 4 of its 6 bytes are there.
  const DamagedCase cases[] = {
      {"block longer than the data", Hex("34 00 FF 00 03 6F 6E 65"), StatusCode::kTruncated},
      {"index count larger than the data", Hex("34 00 01 00 00 FF FF 00 00 01 00 00 00"),
       StatusCode::kBadLength},
      {"offset past the block", Hex("34 00 04 00 03 6F 6E 65 01 00 01 00 01 00 09 00"),
       StatusCode::kCorrupt},
      {"count running past the block", Hex("34 00 04 00 03 6F 6E 65 01 00 01 00 02 00 00 00"),
       StatusCode::kCorrupt},
      {"text length past the block", Hex("34 00 04 00 07 6F 6E 65 01 00 01 00 01 00 00 00"),
       StatusCode::kCorrupt},
      {"truncated index record", Hex("34 00 04 00 03 6F 6E 65 01 00 01 00 01 00"),
       StatusCode::kBadLength},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Status status;
    EXPECT_EQ(LoadList(c.bytes, &status), nullptr);
    EXPECT_EQ(status.code(), c.code) << status.ToString();
  }
}

TEST(StringList, GetStaysInsideABlockBuiltWithDamagedOffsets) {
  // Building a list directly accepts these offsets, so the lookup has to check them. Number 2
  // starts at the length byte 09 with nothing behind it, number 3 lies further on, and offset 400
  // is far outside the 5 bytes.
  const StringList list(Hex("03 6F 6E 65 09"), {{1, 3, 0}, {9, 1, 400}});
  EXPECT_EQ(list.Get(1), "one");
  EXPECT_EQ(list.Get(2), "");
  EXPECT_EQ(list.Get(3), "");
  EXPECT_EQ(list.Get(9), "");
  EXPECT_EQ(list.Entries().size(), 1u);
}

}  // namespace
}  // namespace streams
