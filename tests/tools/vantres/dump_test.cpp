/*
 * Passes the bytes of stored objects to the dump and checks the status and text that come back
 * together. Classic fixtures are compared as whole texts, so order and indentation count as much
 * as the values. Other tests build records by hand or cut fixtures short, to settle which input
 * must fail and which still gives a readable dump. The last one brings its own table with a
 * function for a further type. The tests share no state.
 */
#include "tools/vantres/dump.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/streams/memory_stream.h"
#include "tests/tools/vantres/test_files.h"

namespace vantres {
namespace {

using testing::Dump;
using testing::DumpResult;
using testing::Fixture;

TEST(Dump, ShowsTheStoredFieldsOfTheClassicFixtures) {
  struct Case {
    std::string_view fixture;
    std::string_view expected;
  };
  const Case cases[] = {
      // Nested collections, an absent item, a collection of 16-bit-length strings.
      {"coll.col",
       "file: collection (type 50)\n"
       "  count 4, limit 8, delta 4\n"
       "  [0]: string collection (type 51)\n"
       "    count 2, limit 2, delta 2\n"
       "    [0] \"x\"\n"
       "    [1] \"yz\"\n"
       "    duplicates: 0\n"
       "  [1]: none (type 0)\n"
       "  [2]: collection of long strings (type 69)\n"
       "    count 1, limit 2, delta 1\n"
       "    [0] \"pchar\"\n"
       "    duplicates: 0\n"
       "  [3]: collection (type 50)\n"
       "    count 0, limit 0, delta 1\n"},
      // Items quoted as in a script, the empty one included.
      {"strcol.col",
       "file: string collection (type 51)\n"
       "  count 4, limit 10, delta 6\n"
       "  [0] \"\"\n"
       "  [1] \"a:\\\\\"\n"
       "  [2] \"b:\\\\work\\\\\"\n"
       "  [3] \"c:\\\\dos\\\\\"\n"
       "  duplicates: 0\n"},
      // Index records with the numbers they cover.
      {"str-list-maker.obj",
       "file: string list (type 52)\n"
       "  string block 12 bytes, 2 index records\n"
       "  record 0: numbers 1..2 from block offset 0\n"
       "    1: \"one\"\n"
       "    2: \"two\"\n"
       "  record 1: numbers 10..10 from block offset 8\n"
       "    10: \"ten\"\n"},
  };
  for (const Case& c : cases) {
    const DumpResult dump = Dump(Fixture(c.fixture));
    EXPECT_TRUE(dump.status.ok()) << c.fixture << ": " << dump.status.ToString();
    EXPECT_EQ(dump.text, c.expected) << c.fixture;
  }
}

// The record is an 8-byte collection header, the 2-byte id 900 and 7 more bytes. "ABC" needs a
// literal of its own: A, B and C are hex digits and would otherwise join the escape \x03 before
// them.
TEST(Dump, HexDumpsAnUnknownTypeAndStopsTheEnclosingCollection) {
  // A collection of three: an unknown type 900 with 3 bytes, then two items nobody can locate.
  const std::string bytes(
      "\x32\x00\x03\x00\x03\x00\x08\x00"
      "\x84\x03"
      "ABC"
      "\x00\x00\x00\x00",
      17);
  const DumpResult dump = Dump(bytes);
  EXPECT_TRUE(dump.status.ok()) << dump.status.ToString();
  // Nothing tells where the unknown object ends, so the rest is shown in hex and the two remaining
  // items are given up, yet the status stays good. The range starts at 8, where the id stands; the
  // hex starts at 0x0A, after the id, which leaves 17 - 10 = 7 bytes.
  EXPECT_EQ(dump.text,
            "file: collection (type 50)\n"
            "  count 3, limit 3, delta 8\n"
            "  [0]: type 900, unknown to vantres; bytes 8 to 17 of the record:\n"
            "    0000000A  41 42 43 00 00 00 00                             |ABC....|\n"
            "  (2 more items cannot be located after an object of unknown type)\n");
}

TEST(Dump, NeverReadsPastTheBytesOfADamagedObject) {
  const std::string_view fixtures[] = {
      "coll.col",           "strcol.col",           "emptycol.col",
      "str-list-maker.obj", "str-list-maker20.obj", "str-collection.obj",
      "collection.obj",     "string-collection.obj"};
  for (std::string_view name : fixtures) {
    const std::string whole = Fixture(name);
    ASSERT_FALSE(whole.empty()) << name;
    for (std::size_t size = 0; size < whole.size(); ++size) {
      // A copy of exactly `size` bytes, so the sanitizer sees any read beyond it.
      const std::string cut = whole.substr(0, size);
      // Length 0 and the loss of just the last byte have to fail too. The whole fixture, checked
      // after the loop, shows that the cut causes the failure.
      EXPECT_FALSE(Dump(cut).status.ok()) << name << " cut to " << size << " bytes";
    }
    EXPECT_TRUE(Dump(whole).status.ok()) << name;
  }
}

TEST(Dump, ReportsImpossibleLengthsAndOffsets) {
  struct Case {
    std::string_view what;
    std::string bytes;
  };
  // Lengths are given explicitly because a zero byte would end a plain C string. FF FF as a signed
  // 16-bit count is -1. Both string lists have a 2-byte block: one index record points to offset
  // 9, the other to a length byte of 5 with a single character after it. The last case announces 9
  // characters and holds 2.
  const Case cases[] = {
      {"negative count", std::string("\x33\x00\xFF\xFF\x00\x00\x00\x00\x00", 9)},
      {"string list offset beyond its block",
       std::string("\x34\x00\x02\x00\x01x\x01\x00\x01\x00\x01\x00\x09\x00", 14)},
      {"string list string past its block",
       std::string("\x34\x00\x02\x00\x05x\x01\x00\x01\x00\x01\x00\x00\x00", 14)},
      {"pstring past the end", std::string("\x33\x00\x01\x00\x01\x00\x00\x00\x09"
                                           "ab",
                                           11)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Dump(c.bytes).status.ok()) << c.what;
  }
}

TEST(Dump, RefusesNestingDeeperThanTheStreamAllows) {
  std::string bytes;
  // Each 8-byte header announces one item, which is the next header, so 1600 bytes ask for 200
  // levels. The refusal must arrive as a status, not as an exhausted stack.
  for (int i = 0; i < 200; ++i) bytes += std::string("\x32\x00\x01\x00\x01\x00\x01\x00", 8);
  const DumpResult dump = Dump(bytes);
  EXPECT_EQ(dump.status.code(), streams::StatusCode::kCorrupt);
}

TEST(DumpTable, TakesFunctionsOfOtherTypesButNoIdTwice) {
  DumpTable table;
  ASSERT_TRUE(AddBuiltInDumps(table).ok());
  EXPECT_EQ(AddBuiltInDumps(table).code(), streams::StatusCode::kDuplicateType);
  // Id 0 marks an absent object, so no function may claim it.
  EXPECT_FALSE(table.Add(0, "nothing", [](streams::Stream&, DumpContext&) {}).ok());
  ASSERT_TRUE(table
                  .Add(12, "button",
                       [](streams::Stream& in, DumpContext& dump) {
                         dump.Text("title", in.ReadPString());
                         dump.Field("command", in.ReadU16());
                       })
                  .ok());
  const std::string bytes("\x0C\x00\x04~O~K\x0A\x00", 9);
  const DumpResult dump = Dump(bytes, table);
  EXPECT_TRUE(dump.status.ok());
  EXPECT_EQ(dump.text, "file: button (type 12)\n  title: \"~O~K\"\n  command: 10\n");
}

}  // namespace
}  // namespace vantres
