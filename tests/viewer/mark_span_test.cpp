// The marked span as plain functions: the link check, the end of a right-button drag, the bytes
// a copy gives, and the text search.
#include "viewer/mark_span.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/streams/cp866.h"
#include "viewer/text_search.h"

namespace viewer {
namespace {

using namespace streams::literals;

// The target and the key keep their defaults, since these tests look at positions.
LinkSpan Span(std::int32_t line, std::int32_t start, std::int32_t end) {
  LinkSpan s;
  s.line = line;
  s.start_column = start;
  s.end_column = end;
  return s;
}

TEST(MarkLinkCheck, PassesOnlyMarksClearOfEveryLink) {
  // Displayed: "0123456789" / "abcdefghij"; links on columns 3-4 of line 0 and 5-6 of line 1.
  const std::vector<std::string> lines = {"0123456789", "abcdefghij"};
  const std::vector<LinkSpan> links = {Span(0, 3, 4), Span(1, 5, 6)};
  struct Case {
    const char* what;
    LinkSpan mark;
    bool passes;
  };
  const Case cases[] = {
      {"before the first link", Span(0, 1, 2), true},
      {"touching the first link's start", Span(0, 1, 3), false},
      {"inside a link", Span(0, 4, 4), false},
      {"covering a link", Span(0, 2, 5), false},
      {"between the links, over the line end", Span(0, 5, 14), true},
      {"running into the second link", Span(0, 9, 15), false},
      {"after the last link", Span(1, 7, 10), true},
      {"on the last character of a line", Span(0, 10, 10), true},
      {"on no line of the text", Span(2, 1, 2), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MarkPassesLinkCheck(lines, links, c.mark), c.passes) << c.what;
  }
}

TEST(MarkLinkCheck, TextWithoutLinksPassesAnyMarkAndTextWithoutLinesFails) {
  EXPECT_TRUE(MarkPassesLinkCheck({}, {}, Span(5, 1, 2)));
  EXPECT_FALSE(MarkPassesLinkCheck({}, {Span(0, 1, 1)}, Span(0, 1, 1)));
}

TEST(MarkLinkCheck, StaysExactBeyondSixteenBitOffsets) {
  // 200 lines of 200 characters: offsets pass 32,767 from line 164 on and 65,535 from line 328.
  const std::vector<std::string> lines(400, std::string(200, 'x'));
  // Offsets that wrapped round to 16 bits would get each of these wrong.
  // A mark over offset 32,767 that covers a link just after it.
  EXPECT_FALSE(MarkPassesLinkCheck(lines, {Span(163, 170, 175)}, Span(163, 160, 180)));
  // A mark 65,536 characters after a link, where 16 bits would put it on the link.
  EXPECT_TRUE(MarkPassesLinkCheck(lines, {Span(0, 10, 20)}, Span(327, 150, 160)));
  EXPECT_FALSE(MarkPassesLinkCheck(lines, {Span(170, 10, 20)}, Span(170, 15, 25)));
}

TEST(DraggedMark, EndsWhereTheMouseIsOnTheSameAndLaterLines) {
  const std::vector<std::string> lines = {std::string(30, 'a'), std::string(12, 'b'), "cc"};
  struct Case {
    const char* what;
    LinkSpan mark;
    std::int64_t row, column;
    std::int32_t start, end;
  };
  // A mark's end counts on over the lines before it, so row 1, column 3 becomes 30 + 3 = 33. A
  // column past the end of the line is cut to its length, giving 30 + 12 = 42 in the next row. A
  // column left of the text counts as 1, and as that is left of the start, the two change places.
  // Rows above the mark or below the text give end 0 and keep the start.
  const Case cases[] = {
      {"right of the start", Span(0, 5, 0), 0, 9, 5, 9},
      {"left of the start: the ends change places", Span(0, 20, 0), 0, 9, 9, 20},
      {"beyond the line's end", Span(0, 5, 0), 0, 70, 5, 30},
      {"a later line, inside it", Span(0, 5, 0), 1, 3, 5, 33},
      {"a later line, past its end", Span(0, 5, 0), 1, 40, 5, 42},
      {"two lines on", Span(0, 5, 0), 2, 1, 5, 43},
      {"above the mark", Span(1, 5, 0), 0, 3, 5, 0},
      {"below the text", Span(0, 5, 0), 3, 3, 5, 0},
      {"left of the first column", Span(0, 4, 0), 0, -2, 1, 4},
  };
  for (const Case& c : cases) {
    const LinkSpan got = DraggedMark(lines, c.mark, c.row, c.column);
    // The mark stays on its line even when the drag ends on a later one; just the end column
    // grows.
    EXPECT_EQ(got.line, c.mark.line) << c.what;
    EXPECT_EQ(got.start_column, c.start) << c.what;
    EXPECT_EQ(got.end_column, c.end) << c.what;
  }
}

TEST(MarkedText, GivesEachPieceWithCrLfButTheFinalLineFeed) {
  const std::vector<std::string> lines = {"0123456789", "abcdefghij", "XYZ"};
  struct Case {
    const char* what;
    LinkSpan mark;
    std::string bytes;
  };
  // End 22 over three lines takes columns 9 and 10 of the first line, all ten of the second and
  // two of the third. Each piece is followed by a carriage return and a line feed, and the last
  // line feed is dropped. An end left of the start gives an empty piece, which still has its
  // carriage return, while a mark on no line gives nothing at all.
  const Case cases[] = {
      {"columns 5 to 9 of one line", Span(0, 5, 9), "45678\r"},
      {"column 5 to column 3 of the next line", Span(0, 5, 13), "456789\r\nabc\r"},
      {"over three lines", Span(0, 9, 22), "89\r\nabcdefghij\r\nXY\r"},
      {"the whole of a line", Span(1, 1, 10), "abcdefghij\r"},
      {"past the last line", Span(2, 2, 40), "YZ\r"},
      {"an end left of the start", Span(0, 5, 3), "\r"},
      {"on no line", Span(3, 1, 3), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MarkedText(lines, c.mark), c.bytes) << c.what;
}

TEST(TextSearch, FoldsLikeTheCardSearchesAndNeverOverlaps) {
  // p (Latin), р (Cyrillic small), Р (Cyrillic capital), P (Latin capital).
  const std::vector<std::string> lines = {std::string("p р Р P"_cp), "aaaaa", "", "xAx"};
  // One Latin letter finds Latin and Cyrillic forms in either case: they stand at columns 1, 3, 5
  // and 7 with blanks between them. The keys are 0, as the search does not set them.
  const std::vector<FoundSpan> ps = FindText(lines, "p");
  ASSERT_EQ(ps.size(), 4u);
  EXPECT_EQ(ps[0], (FoundSpan{0, 1, 1, 0}));
  EXPECT_EQ(ps[1], (FoundSpan{0, 3, 3, 0}));
  EXPECT_EQ(ps[2], (FoundSpan{0, 5, 5, 0}));
  EXPECT_EQ(ps[3], (FoundSpan{0, 7, 7, 0}));

  // After a hit the search goes on behind it. "aaaaa" gives columns 1-2 and 3-4, and the fifth
  // letter has no partner left.
  const std::vector<FoundSpan> as = FindText(lines, "aa");
  ASSERT_EQ(as.size(), 2u);
  EXPECT_EQ(as[0], (FoundSpan{1, 1, 2, 0}));
  EXPECT_EQ(as[1], (FoundSpan{1, 3, 4, 0}));

  EXPECT_EQ(FindText(lines, "a").size(), 6u);  // five in "aaaaa", one "A"
  EXPECT_TRUE(FindText(lines, "").empty());
  EXPECT_TRUE(FindText(lines, "aaaaaa").empty());
}

TEST(TextSearch, WordStartsAreFoundWhereAWordBeginsWithOneOfTheWords) {
  const std::vector<std::string> lines = {std::string("Таблица таблиц, подтаблица"_cp),
                                          std::string("ТАБЛО и printing"_cp), "",
                                          std::string("(табл)"_cp)};
  const std::vector<std::string> words = {std::string("ТАБЛ"_cp), std::string("\x90RI")};
  EXPECT_EQ(FindWordStarts(lines, words),
            (std::vector<FoundSpan>{
                {0, 1, 4, 0}, {0, 9, 12, 0}, {1, 1, 4, 0}, {1, 9, 11, 0}, {3, 2, 5, 0}}));
  EXPECT_TRUE(FindWordStarts(lines, {}).empty());
}

}  // namespace
}  // namespace viewer
