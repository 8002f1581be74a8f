/*
 * Checks how a sorted collection orders, searches, limits and stores its items. A comparator
 * decides both the order and what counts as equal, the placement policy decides where an equal
 * item lands, and without duplicates an equal item is refused. The string tests rely on byte order
 * and compare the exact bytes that reach a MemoryStream, which is then rewound to load the items
 * back.
 */
#include "platform/streams/sorted_collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/streams/memory_stream.h"
#include "platform/streams/string_collection.h"
#include "tests/platform/streams/test_util.h"

namespace streams {
namespace {

using testing::Hex;

// Results must be exactly -1, 0 or 1, not just of the right sign. "\x80" against "z" is 128
// against 122 and gives 1; as signed chars it would be -128 and give -1.
TEST(CompareBytes, OrdersByUnsignedBytesWithAPrefixFirst) {
  struct Case {
    std::string a, b;
    int expected;
  };
  const Case cases[] = {
      {"", "", 0},      {"", "a", -1},       {"ab", "a", 1}, {"abc", "abd", -1},
      {"\x80", "z", 1}, {"\xFF", "\x7F", 1}, {"A", "a", -1}, {"same", "same", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareBytes(c.a, c.b), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
}

// Pairs compared by their first member only, so equal items can be told apart.
using Pair = std::pair<int, int>;
SortedCollection<Pair> PairsBy(bool duplicates, EqualPlacement placement) {
  return SortedCollection<Pair>(
      [](const Pair& a, const Pair& b) { return a.first < b.first ? -1 : a.first > b.first; },
      duplicates, placement);
}

std::vector<Pair> InsertAll(SortedCollection<Pair>& sorted, const std::vector<Pair>& pairs) {
  for (Pair p : pairs) (void)sorted.Insert(std::move(p));
  return sorted.items();
}

TEST(SortedCollection, PlacesEqualItemsByThePolicy) {
  // The second member numbers the pairs of key 2 by arrival, so the policy shows as 0, 1, 2 or 2,
  // 1, 0 in the result.
  const std::vector<Pair> input = {{2, 0}, {1, 0}, {2, 1}, {3, 0}, {2, 2}};
  auto after = PairsBy(true, EqualPlacement::kAfterEqual);
  EXPECT_EQ(InsertAll(after, input), (std::vector<Pair>{{1, 0}, {2, 0}, {2, 1}, {2, 2}, {3, 0}}));
  auto before = PairsBy(true, EqualPlacement::kBeforeEqual);
  EXPECT_EQ(InsertAll(before, input), (std::vector<Pair>{{1, 0}, {2, 2}, {2, 1}, {2, 0}, {3, 0}}));
  auto unique = PairsBy(false, EqualPlacement::kAfterEqual);
  EXPECT_EQ(InsertAll(unique, input), (std::vector<Pair>{{1, 0}, {2, 0}, {3, 0}}));
}

TEST(SortedCollection, InsertWithoutDuplicatesReportsTheEqualItemAndKeepsTheNewOne) {
  StringCollection strings;
  std::string first = "b";
  std::string second = "b";
  ASSERT_TRUE(strings.Insert(std::move(first)).inserted);
  // A refusal is not an error: the status stays ok and the index points at the equal item already
  // stored.
  auto result = strings.Insert(std::move(second));
  EXPECT_TRUE(result.status.ok());
  EXPECT_FALSE(result.inserted);
  EXPECT_EQ(result.index, 0u);
  EXPECT_EQ(second, "b") << "an item not inserted is not moved from";
}

TEST(SortedCollection, SearchFindsTheFirstItemNotLess) {
  auto sorted = PairsBy(true, EqualPlacement::kAfterEqual);
  InsertAll(sorted, {{1, 0}, {3, 0}, {3, 1}, {5, 0}});
  struct Case {
    int key;
    std::size_t index;
    bool found;
  };
  // A missing key gives the place where it would go: 2 belongs at index 1, and 6 at index 4, one
  // past the last item. For 3 the first of the two equal items wins.
  const Case cases[] = {{0, 0, false}, {1, 0, true}, {2, 1, false},
                        {3, 1, true},  {5, 3, true}, {6, 4, false}};
  for (const Case& c : cases) {
    auto result = sorted.Search({c.key, 0});
    EXPECT_EQ(result.index, c.index) << c.key;
    EXPECT_EQ(result.found, c.found) << c.key;
  }
  // The comparator takes the item first and the key second. It returns a plain difference, such as
  // 1 - 5 = -4, so the sign alone must matter.
  auto by_key = sorted.SearchBy(5, [](const Pair& p, int k) { return p.first - k; });
  EXPECT_TRUE(by_key.found);
  EXPECT_EQ(by_key.index, 3u);
}

TEST(SortedCollection, RefusesInsertAtTheClassicCap) {
  auto sorted = PairsBy(true, EqualPlacement::kAfterEqual);
  for (int i = 0; i < kMaxCollectionSize; ++i) ASSERT_TRUE(sorted.Insert({i, 0}).inserted);
  // The key -1 is new and duplicates are allowed, so the size is the one reason left to refuse it.
  auto result = sorted.Insert({-1, 0});
  EXPECT_EQ(result.status.code(), StatusCode::kLimitExceeded);
  EXPECT_FALSE(result.inserted);
  EXPECT_EQ(sorted.size(), static_cast<std::size_t>(kMaxCollectionSize));
}

TEST(StringCollection, StoresInByteOrderWithTheDuplicatesByte) {
  StringCollection strings(/*limit=*/4, /*delta=*/2, /*duplicates=*/true);
  for (std::string s : {"b", "\x80", "a", "b", "ab"}) (void)strings.Insert(std::move(s));
  MemoryStream out;
  out.WriteObject(strings);
  // Type id, count 5, limit 6 and delta 2 come first as 16-bit values, then the length-prefixed
  // strings, then the duplicates byte. The limit began at 4 and grew by the delta for the fifth
  // item.
  EXPECT_EQ(out.data(), Hex("33 00 05 00 06 00 02 00 01 61 02 61 62 01 62 01 62 01 80 01"));
}

TEST(StringCollection, FieldsWithoutTypeIdServeClusters) {
  StringCollection items(2, 2);
  for (std::string s : {"one", "two"}) (void)items.Insert(std::move(s));
  MemoryStream out;
  items.StoreFields(out);
  EXPECT_EQ(out.data(), Hex("02 00 02 00 02 00 03 6F 6E 65 03 74 77 6F 00"));
  out.Seek(0);
  StringCollection back;
  back.LoadFields(out);
  EXPECT_TRUE(out.ok());
  EXPECT_EQ(back.items(), items.items());
}

}  // namespace
}  // namespace streams
