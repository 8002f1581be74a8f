/*
 * Checks the stored bytes of marks, line lists and number lists, and that reading them back gives
 * equal contents. Stored() writes an object with its type id through a MemoryStream, and Read()
 * rebuilds it through the fixture's registry, which SetUp must fill first. The NumberCollection
 * tests need no registry, because they call Store and Load directly and no type id is written.
 * Bytes that are cut short or damaged must give both a null object and a failed stream status.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "model/card_mark.h"
#include "model/lines_collection.h"
#include "model/number_collection.h"
#include "platform/streams/memory_stream.h"
#include "tests/model/store_types.h"

namespace model {
namespace {

class StoredObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterStoreTestTypes(registry_); }

  // The stream lives only inside this call, so its status is copied out for the caller to check.
  // The registry has to be set before the read, because the type id at the front of `bytes`
  // selects the loader.
  template <typename T>
  std::unique_ptr<T> Read(std::string_view bytes, streams::Status* status) {
    streams::MemoryStream in(streams::Borrowed{bytes});
    in.set_registry(registry_);
    auto object = in.ReadObjectAs<T>();
    *status = in.status();
    return object;
  }

  static std::string Stored(const streams::Streamable& object) {
    streams::MemoryStream out;
    out.WriteObject(object);
    EXPECT_TRUE(out.ok()) << out.status().ToString();
    return std::string(out.data());
  }

  // Every proper prefix of `bytes` (past the type id) must fail to load.
  template <typename T>
  void ExpectEveryTruncationFails(const std::string& bytes) {
    // For the 7 bytes of a CardMark this tries lengths 2 to 6; the full length is left out because
    // it must load.
    for (std::size_t length = 2; length < bytes.size(); ++length) {
      SCOPED_TRACE(length);
      streams::Status status;
      EXPECT_FALSE(Read<T>(std::string_view(bytes).substr(0, length), &status));
      EXPECT_FALSE(status.ok());
    }
  }

  streams::TypeRegistry registry_;
};

TEST_F(StoredObjectsTest, CardMarkIsItsNumberThenItsByte) {
  const std::string bytes = Stored(CardMark(-2, 0xAB));
  // Type id 0x0292 with its low byte first, then -2 as four bytes (FE FF FF FF), then the
  // attribute byte.
  EXPECT_EQ(bytes, std::string("\x92\x02\xFE\xFF\xFF\xFF\xAB", 7));
  streams::Status status;
  const auto mark = Read<CardMark>(bytes, &status);
  ASSERT_TRUE(mark) << status.ToString();
  EXPECT_EQ(mark->article_no(), -2);
  EXPECT_EQ(mark->attribute(), 0xAB);
  ExpectEveryTruncationFails<CardMark>(bytes);
}

TEST_F(StoredObjectsTest, LinesCollectionStoresLengthPrefixedLinesWithoutADuplicatesByte) {
  LinesCollection lines(0, 4);
  ASSERT_TRUE(lines.Insert("ab").ok());
  ASSERT_TRUE(lines.Insert("").ok());
  ASSERT_TRUE(lines.Insert(std::string(255, 'z')).ok());
  const std::string bytes = Stored(lines);
  // Type id 10000 (10 27), count 3, limit 4 and delta 4 take 8 bytes; then come 02 "ab", 00 for
  // the empty line, and FF for the 255-byte line. The literal is split after \x02 because a hex
  // escape would otherwise swallow the letters "ab".
  EXPECT_EQ(bytes.substr(0, 13), std::string("\x10\x27\x03\x00\x04\x00\x04\x00\x02"
                                             "ab\x00\xFF",
                                             13));
  EXPECT_EQ(bytes.size(), 13u + 255u);

  streams::Status status;
  const auto read = Read<LinesCollection>(bytes, &status);
  ASSERT_TRUE(read) << status.ToString();
  EXPECT_EQ(read->lines(), lines.lines());
  EXPECT_EQ(read->limit(), 4);
  EXPECT_EQ(read->delta(), 4);
  EXPECT_EQ(Stored(*read), bytes);
  ExpectEveryTruncationFails<LinesCollection>(bytes);
}

// One byte holds a line's length, so 255 is the longest line and 256 is refused. With one line
// stored, index 1 is already out of range for Replace and index 2 for InsertAt; a refused call
// leaves the lines unchanged.
TEST_F(StoredObjectsTest, LinesCollectionRefusesWhatCannotBeStored) {
  LinesCollection lines;
  ASSERT_TRUE(lines.Insert("keep").ok());
  EXPECT_EQ(lines.Insert(std::string(256, 'x')).code(), streams::StatusCode::kBadLength);
  EXPECT_EQ(lines.Replace(0, std::string(256, 'x')).code(), streams::StatusCode::kBadLength);
  EXPECT_EQ(lines.Replace(1, "x").code(), streams::StatusCode::kInvalidArgument);
  EXPECT_EQ(lines.InsertAt(2, "x").code(), streams::StatusCode::kInvalidArgument);
  EXPECT_EQ(lines.lines(), (std::vector<std::string>{"keep"}));
  ASSERT_TRUE(lines.InsertAt(0, "first").ok());
  ASSERT_TRUE(lines.Replace(1, "second").ok());
  EXPECT_EQ(lines.Remove(0), "first");
  EXPECT_EQ(lines.lines(), (std::vector<std::string>{"second"}));
}

TEST_F(StoredObjectsTest, LinesCollectionWithADamagedCountOrLengthIsAnError) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"a count beyond the data", std::string("\x10\x27\x05\x00\x05\x00\x01\x00\x01x", 10)},
      {"a negative count", std::string("\x10\x27\xFF\xFF\x05\x00\x01\x00", 8)},
      {"a line longer than the data", std::string("\x10\x27\x01\x00\x01\x00\x01\x00\x09x", 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    streams::Status status;
    EXPECT_FALSE(Read<LinesCollection>(c.bytes, &status));
    EXPECT_FALSE(status.ok());
  }
}

// Seven values go in and six remain, since the second 3 is dropped. INT_MIN and INT_MAX would
// expose a comparison that subtracts or treats the values as unsigned.
TEST(NumberCollection, SortsAsSignedNumbersWithoutDuplicates) {
  NumberCollection numbers;
  for (std::int32_t n : {70000, -5, 3, INT_MIN, 3, INT_MAX, 0}) numbers.Insert(n).status.ok();
  EXPECT_EQ(numbers.items(), (std::vector<std::int32_t>{INT_MIN, -5, 0, 3, 70000, INT_MAX}));
  EXPECT_TRUE(numbers.Contains(-5));
  EXPECT_FALSE(numbers.Contains(4));
}

TEST(NumberCollection, StoresFourBytesEachAndReadsBack) {
  NumberCollection numbers(0, 8);
  ASSERT_TRUE(numbers.Insert(-1).inserted);
  ASSERT_TRUE(numbers.Insert(0x01020304).inserted);
  streams::MemoryStream out;
  numbers.Store(out);
  const std::string bytes(out.data());
  // Count 2, limit 8 and delta 8, two bytes each, then -1 and 0x01020304 with the low byte first,
  // then the duplicates byte: 6 + 8 + 1 = 15.
  EXPECT_EQ(bytes, std::string("\x02\x00\x08\x00\x08\x00\xFF\xFF\xFF\xFF\x04\x03\x02\x01\x00", 15));

  streams::MemoryStream in(streams::Borrowed{bytes});
  const auto read = NumberCollection::Load(in);
  ASSERT_TRUE(read) << in.status().ToString();
  EXPECT_EQ(read->items(), numbers.items());
  EXPECT_EQ(read->limit(), 8);
  EXPECT_FALSE(read->duplicates());
  // Starts at 0 because there is no type id to keep whole. Length 14 lacks only the duplicates
  // byte and must still fail.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    streams::MemoryStream cut(streams::Borrowed{std::string_view(bytes).substr(0, length)});
    EXPECT_FALSE(NumberCollection::Load(cut));
    EXPECT_FALSE(cut.ok());
  }
}

}  // namespace
}  // namespace model
