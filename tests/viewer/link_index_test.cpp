/*
 * Checks the index that holds a text's links and search hits. Both lists are kept sorted by a key
 * made from line and start column, which the index sets when an entry is added; entries are then
 * read and deleted by their position. The tests add entries out of order and ask for positions
 * that do not exist, which must change nothing.
 */
#include "viewer/link_index.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/viewer/span_printing.h"

namespace viewer {
namespace {

LinkSpan Link(std::int32_t line, std::int32_t start, std::int32_t end, std::string target) {
  return LinkSpan{line, start, end, std::move(target), 0};
}

TEST(LinkIndex, KeysOrderByLineThenColumn) {
  EXPECT_EQ(SpanKey(0, 3), 1003);
  EXPECT_EQ(SpanKey(4, 255), 5255);
  // A line index that would overflow the 32-bit key saturates instead of wrapping round.
  EXPECT_EQ(SpanKey(std::numeric_limits<std::int32_t>::max(), 1),
            std::numeric_limits<std::int32_t>::max());
}

TEST(LinkIndex, AddLinkSetsTheKeyAndKeepsKeyOrder) {
  LinkIndex index;
  index.AddLink(Link(2, 5, 9, "C"));
  index.AddLink(Link(0, 40, 45, "B"));
  index.AddLink(Link(0, 3, 7, "A"));
  ASSERT_EQ(index.link_count(), 3);
  EXPECT_EQ(index.links()[0].target, "A");
  EXPECT_EQ(index.links()[0].key, 1003);
  EXPECT_EQ(index.links()[1].target, "B");
  EXPECT_EQ(index.links()[2].target, "C");
  EXPECT_EQ(index.links()[2].key, 3005);
}

TEST(LinkIndex, PlacesALinkOfAnEqualKeyAfterTheExistingOnes) {
  LinkIndex index;
  index.AddLink(Link(1, 4, 6, "first"));
  index.AddLink(Link(3, 1, 1, "later"));
  // Same key as "first", 2004, because the end column is not part of it. "third" ends furthest
  // left of the three and still comes last.
  index.AddLink(Link(1, 4, 9, "second"));
  index.AddLink(Link(1, 4, 5, "third"));
  ASSERT_EQ(index.link_count(), 4);
  EXPECT_EQ(index.links()[0].target, "first");
  EXPECT_EQ(index.links()[1].target, "second");
  EXPECT_EQ(index.links()[2].target, "third");
  EXPECT_EQ(index.links()[3].target, "later");
}

TEST(LinkIndex, DeleteLinkClosesTheGapAndIgnoresNumbersThatAreNoLinks) {
  LinkIndex index;
  index.AddLink(Link(0, 1, 2, "A"));
  index.AddLink(Link(0, 5, 6, "B"));
  index.AddLink(Link(0, 9, 9, "C"));
  // With three links the numbers run from 0 to 2, so 3 is the first one past the end.
  index.DeleteLink(3);
  index.DeleteLink(-1);
  EXPECT_EQ(index.link_count(), 3);
  index.DeleteLink(1);
  ASSERT_EQ(index.link_count(), 2);
  EXPECT_EQ(index.links()[0].target, "A");
  EXPECT_EQ(index.links()[1].target, "C");
  index.ClearLinks();
  EXPECT_EQ(index.link_count(), 0);
}

TEST(LinkIndex, GetLinkOutOfRangeLeavesTheCallersRecordUntouched) {
  LinkIndex index;
  index.AddLink(Link(0, 3, 7, "ART2"));
  const LinkSpan before = Link(9, 9, 9, "keep");
  // Position 1 is just past the single link, 2 lies further out and -1 is below the range.
  for (int n : {1, 2, -1}) {
    LinkSpan record = before;
    EXPECT_FALSE(index.GetLink(n, &record)) << n;
    EXPECT_EQ(record, before) << n;
  }
  LinkSpan record = before;
  ASSERT_TRUE(index.GetLink(0, &record));
  EXPECT_EQ(record, (LinkSpan{0, 3, 7, "ART2", 1003}));
}

TEST(LinkIndex, HitsKeepTheirOwnOrderedListBesideTheLinks) {
  LinkIndex index;
  index.AddLink(Link(0, 1, 1, "A"));
  index.AddHit(FoundSpan{3, 2, 4, 0});
  index.AddHit(FoundSpan{0, 8, 9, 0});
  // Starts where the first hit does, key 4002, and is told apart by its end column 5.
  index.AddHit(FoundSpan{3, 2, 5, 0});
  ASSERT_EQ(index.hit_count(), 3);
  FoundSpan hit{};
  ASSERT_TRUE(index.GetHit(0, &hit));
  EXPECT_EQ(hit, (FoundSpan{0, 8, 9, 1008}));
  ASSERT_TRUE(index.GetHit(2, &hit));
  EXPECT_EQ(hit, (FoundSpan{3, 2, 5, 4002}));  // the later of two equal keys
  const FoundSpan before{7, 7, 7, 7};
  hit = before;
  EXPECT_FALSE(index.GetHit(3, &hit));
  EXPECT_EQ(hit, before);

  index.ClearHits();
  EXPECT_EQ(index.hit_count(), 0);
  // Clearing the hits leaves the link that was added at the start.
  EXPECT_EQ(index.link_count(), 1);
}

}  // namespace
}  // namespace viewer
