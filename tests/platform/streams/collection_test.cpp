/*
 * Checks how collections are stored in and loaded from the binary stream format, and how they
 * behave in memory. The fixture's registry maps type ids to classes, and its two helpers turn
 * bytes into an object and an object back into bytes, so a test can compare both directions. An
 * object starts with a 16-bit little-endian type id, followed by count, limit and delta, then the
 * items; string collections end with a duplicates byte. The last tests use Collection directly,
 * without a registry.
 */
#include "platform/streams/collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/streams/collection_types.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/string_collection.h"
#include "tests/platform/streams/test_util.h"

namespace streams {
namespace {

using testing::Hex;
using testing::ReadFixture;

class CollectionTest : public ::testing::Test {
 protected:
  // Reading needs the registry filled first: an id that is not in it ends in kUnknownType.
  void SetUp() override { ASSERT_TRUE(RegisterCollectionTypes(registry_).ok()); }

  // Reads the single object of `bytes`; the stream must end right after it.
  std::unique_ptr<Streamable> ReadAll(const std::string& bytes, Status* status) {
    MemoryStream in(Borrowed{bytes});
    in.set_registry(registry_);
    auto object = in.ReadObject();
    *status = in.status();
    // Leftover bytes mean that the loader stopped short of the object's end, which a check of the
    // items alone could miss.
    EXPECT_EQ(in.Remaining(), 0u) << "bytes left after the object";
    return object;
  }

  std::string Write(const Streamable& object) {
    MemoryStream out;
    out.set_registry(registry_);
    out.WriteObject(object);
    EXPECT_TRUE(out.ok()) << out.status().ToString();
    // TakeData hands over the stream's bytes, so it comes last, after the status check.
    return out.TakeData();
  }

  TypeRegistry registry_;
};

// Expected content of one fixture file; type_id tells the two string collection types apart, 51
// and 69.
struct StringFixture {
  const char* file;
  std::uint16_t type_id;
  std::vector<std::string> items;
  int limit;
  int delta;
};

// Comparing the bytes written back also covers what the getters don't show, such as the length
// prefixes of the texts.
TEST_F(CollectionTest, StringCollectionFixturesReadAndWriteBackByteForByte) {
  const StringFixture cases[] = {
      {"string-collection.obj", 51, {"a", "b"}, 4, 2},
      {"str-collection.obj", 69, {"zz"}, 4, 2},
      {"strcol.col", 51, {"", "a:\\", "b:\\work\\", "c:\\dos\\"}, 10, 6},
      {"emptycol.col", 51, {}, 3, 7},
  };
  for (const StringFixture& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = ReadFixture(c.file);
    ASSERT_FALSE(bytes.empty());
    Status status;
    auto object = ReadAll(bytes, &status);
    ASSERT_TRUE(status.ok()) << status.ToString();
    // The cast must succeed for type 69 as well, so that type has to load as StringCollection or a
    // class derived from it.
    auto* strings = dynamic_cast<StringCollection*>(object.get());
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->TypeId(), c.type_id);
    EXPECT_EQ(strings->items(), c.items);
    EXPECT_EQ(strings->limit(), c.limit);
    EXPECT_EQ(strings->delta(), c.delta);
    EXPECT_FALSE(strings->duplicates());
    EXPECT_EQ(Write(*strings), bytes);
  }
}

TEST_F(CollectionTest, EmptyPlainCollectionFixtureRoundTrips) {
  const std::string bytes = ReadFixture("collection.obj");
  Status status;
  auto collection = ReadAll(bytes, &status);
  auto* plain = dynamic_cast<Collection*>(collection.get());
  ASSERT_NE(plain, nullptr) << status.ToString();
  EXPECT_EQ(plain->size(), 0u);
  EXPECT_EQ(plain->limit(), 5);
  EXPECT_EQ(plain->delta(), 3);
  EXPECT_EQ(Write(*plain), bytes);
}

// A null item is a real entry: it counts towards the size of 4, keeps its index and has to be
// written back for the bytes to match.
TEST_F(CollectionTest, NestedCollectionFileKeepsItsItemsAndAbsentOnes) {
  const std::string bytes = ReadFixture("coll.col");
  Status status;
  auto object = ReadAll(bytes, &status);
  auto* coll = dynamic_cast<Collection*>(object.get());
  ASSERT_NE(coll, nullptr) << status.ToString();
  ASSERT_EQ(coll->size(), 4u);
  EXPECT_EQ(coll->limit(), 8);
  EXPECT_EQ(coll->delta(), 4);

  auto* first = dynamic_cast<StringCollection*>(coll->At(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->items(), (std::vector<std::string>{"x", "yz"}));
  EXPECT_EQ(coll->At(1), nullptr);
  auto* third = dynamic_cast<StrCollection*>(coll->At(2));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->items(), (std::vector<std::string>{"pchar"}));
  EXPECT_EQ(third->delta(), 1);
  auto* fourth = dynamic_cast<Collection*>(coll->At(3));
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(fourth->limit(), 0);
  EXPECT_EQ(fourth->delta(), 1);

  EXPECT_EQ(Write(*coll), bytes);
}

// The bytes split into type 0x33 = 51, count 1, limit 1, delta 8, then length 3 with "a:\", and 00
// for no duplicates.
TEST_F(CollectionTest, TopicFileExampleIsOneEntryOfThreeCharacters) {
  Status status;
  auto object = ReadAll(Hex("33 00 01 00 01 00 08 00 03 61 3A 5C 00"), &status);
  auto* strings = dynamic_cast<StringCollection*>(object.get());
  ASSERT_NE(strings, nullptr) << status.ToString();
  EXPECT_EQ(strings->items(), std::vector<std::string>{"a:\\"});
  EXPECT_EQ(strings->limit(), 1);
  EXPECT_EQ(strings->delta(), 8);
}

// Loading must not sort the items or reject them: the stored order is "z", "a", and sorting would
// change the bytes on the next write.
TEST_F(CollectionTest, LoadKeepsTheStoredOrderEvenWhenItIsNotSorted) {
  Status status;
  auto object = ReadAll(Hex("33 00 02 00 02 00 01 00 01 7A 01 61 00"), &status);
  auto* strings = dynamic_cast<StringCollection*>(object.get());
  ASSERT_NE(strings, nullptr) << status.ToString();
  EXPECT_EQ(strings->items(), (std::vector<std::string>{"z", "a"}));
}

// Covers both ways to a limit below the count. Inserting into a collection with limit 0 and delta
// 0 has to raise the limit to 1, since growing by a delta of 0 would leave it at 0.
TEST_F(CollectionTest, StoredLimitIsAtLeastTheCount) {
  StringCollection strings(/*limit=*/0, /*delta=*/0);
  std::string a = "a";
  ASSERT_TRUE(strings.Insert(std::move(a)).inserted);
  // A damaged limit below the count is raised on load as well.
  EXPECT_EQ(Write(strings), Hex("33 00 01 00 01 00 00 00 01 61 00"));
  Status status;
  // Here the stored count is 1 and the stored limit 0; the loader corrects the limit and does not
  // fail.
  auto loaded = ReadAll(Hex("33 00 01 00 00 00 00 00 01 61 00"), &status);
  ASSERT_NE(loaded, nullptr) << status.ToString();
  EXPECT_EQ(dynamic_cast<StringCollection&>(*loaded).limit(), 1);
}

struct DamagedCase {
  const char* name;
  std::string bytes;
  StatusCode code;
};

// A count that is negative, over the cap or impossible for the bytes left gives kBadLength, before
// items are read. Bytes that run out inside the head or an item give kTruncated. For example, 10
// 27 claims 10000 strings with only 3 bytes remaining, while a text length of 09 with 2 bytes
// behind it is truncated.
TEST_F(CollectionTest, DamagedBytesGiveAnErrorAndNoObject) {
  const DamagedCase cases[] = {
      {"negative count", Hex("33 00 FF FF 04 00 02 00 00"), StatusCode::kBadLength},
      {"count over the classic cap", Hex("32 00 FD 3F FD 3F 01 00"), StatusCode::kBadLength},
      {"count larger than the data", Hex("33 00 10 27 10 27 01 00 01 61 00"),
       StatusCode::kBadLength},
      {"plain collection claiming more records than bytes", Hex("32 00 05 00 05 00 01 00 00 00"),
       StatusCode::kBadLength},
      {"text longer than the rest", Hex("33 00 01 00 01 00 01 00 09 61 00"),
       StatusCode::kTruncated},
      {"missing duplicates byte", Hex("33 00 01 00 01 00 01 00 01 61"), StatusCode::kTruncated},
      {"truncated head", Hex("33 00 01 00 01"), StatusCode::kTruncated},
      {"unknown item type", Hex("32 00 01 00 01 00 01 00 99 09"), StatusCode::kUnknownType},
      {"long text past the end", Hex("45 00 01 00 01 00 01 00 FF 00 61 00"),
       StatusCode::kTruncated},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream in(Borrowed{c.bytes});
    in.set_registry(registry_);
    // No partly filled collection may come back, even when the damage lies in a later item or in
    // the closing byte.
    EXPECT_EQ(in.ReadObject(), nullptr);
    EXPECT_EQ(in.status().code(), c.code) << in.status().ToString();
  }
}

TEST_F(CollectionTest, EveryTruncationOfANestedFileFailsCleanly) {
  const std::string bytes = ReadFixture("coll.col");
  // The loop starts at 0, so an empty stream has to fail as well, and stops before the full
  // length, which loads. Cuts fall inside nested collections too, whose errors must reach the
  // outer one.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    SCOPED_TRACE(size);
    const std::string cut = bytes.substr(0, size);
    MemoryStream in(Borrowed{cut});
    in.set_registry(registry_);
    auto object = in.ReadObject();
    EXPECT_EQ(object, nullptr);
    EXPECT_FALSE(in.ok());
  }
}

TEST(Collection, InsertIsRefusedAtTheClassicCapAndTheItemStaysWithTheCaller) {
  Collection collection;
  // Null items count towards the cap, which makes filling the collection cheap.
  for (int i = 0; i < kMaxCollectionSize; ++i) ASSERT_TRUE(collection.Insert(nullptr).ok());
  std::unique_ptr<Streamable> item = std::make_unique<Collection>();
  // The item is passed without std::move, and ownership passes only on success. After a refusal
  // the caller's pointer still holds the object.
  const Status status = collection.Insert(item);
  EXPECT_EQ(status.code(), StatusCode::kLimitExceeded);
  EXPECT_NE(item, nullptr);
  EXPECT_EQ(collection.size(), static_cast<std::size_t>(kMaxCollectionSize));
}

TEST(Collection, LimitGrowsByDelta) {
  Collection collection(/*limit=*/2, /*delta=*/3);
  // The first two inserts fit the limit of 2; the third raises it by the delta to 5.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(collection.Insert(nullptr).ok());
  EXPECT_EQ(collection.limit(), 5);
  MemoryStream out;
  collection.Store(out);
  // Store writes the body without a type id: count 3, limit 5, delta 3, then 00 00 for each of the
  // three null items.
  EXPECT_EQ(out.data(), Hex("03 00 05 00 03 00 00 00 00 00 00 00"));
}

TEST(Collection, InsertAtPutsTheItemBeforeTheIndex) {
  Collection collection;
  auto outer = std::make_unique<Collection>(1, 1);
  // The raw pointer identifies the object after ownership has moved into the collection.
  Streamable* marker = outer.get();
  ASSERT_TRUE(collection.Insert(nullptr).ok());
  ASSERT_TRUE(collection.Insert(nullptr).ok());
  // InsertAt needs a pointer to the base type it can take over, so the derived pointer is moved
  // into one first.
  std::unique_ptr<Streamable> item = std::move(outer);
  ASSERT_TRUE(collection.InsertAt(1, item).ok());
  EXPECT_EQ(collection.At(1), marker);
  std::unique_ptr<Streamable> late;
  // The collection has 3 items at this point, so index 9 lies past the end and is refused.
  EXPECT_EQ(collection.InsertAt(9, late).code(), StatusCode::kInvalidArgument);
  // Remove gives ownership back and closes the gap, leaving the two null items.
  EXPECT_EQ(collection.Remove(1).get(), marker);
  EXPECT_EQ(collection.size(), 2u);
}

}  // namespace
}  // namespace streams
