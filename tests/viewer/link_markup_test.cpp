/*
 * Checks the parse that turns stored lines with "{visible|target}" markup into displayed lines and
 * a list of links. A table pairs stored texts with the expected lines and spans, including braces
 * that open no link and stay as text. Further tests cover how far the search for a bar or closing
 * brace goes, how columns run on over several lines, and where FindLinks places the markup within
 * the stored lines.
 */
#include "viewer/link_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/streams/cp866.h"
#include "tests/viewer/span_printing.h"

namespace viewer {
namespace {

using namespace streams::literals;
using Lines = std::vector<std::string>;

// Sets the key as the index does when a link is added, so whole spans can be compared.
LinkSpan Link(std::int32_t line, std::int32_t start, std::int32_t end, std::string target) {
  return LinkSpan{line, start, end, std::move(target), SpanKey(line, start)};
}

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// Puts each line in quotes, so that empty lines and trailing blanks can be seen in a failure
// message.
std::string Show(const Lines& lines) {
  std::string out;
  for (const std::string& line : lines) out += "'" + line + "' ";
  return out;
}

struct ParseCase {
  const char* name;
  Lines stored;
  Lines display;
  std::vector<LinkSpan> links;
};

// An end column counts on from the link's first line. In the three-line row 19 letters come before
// the link, so it starts at 20; "visible" ends at 26, the middle line adds 40 and "xxxxx" adds 5,
// which gives 71. A link without visible text ends one column before its start, as in "x{|T}y"
// with start 2 and end 1. Where the "}" is on a later line than the bar, the target is empty and
// the text after the bar stays visible.
const std::vector<ParseCase>& ParseCases() {
  static const std::vector<ParseCase> cases = {
      {"one link in a line", {"A {short|ART2} link."}, {"A short link."}, {Link(0, 3, 7, "ART2")}},
      {"visible text over three lines",
       {Repeat('a', 19) + "{visible", Repeat('b', 40), "xxxxx|T} rest"},
       {Repeat('a', 19) + "visible", Repeat('b', 40), "xxxxx rest"},
       {Link(0, 20, 26 + 40 + 5, "T")}},
      {"two links side by side", {"{a|x}{b|y}"}, {"ab"}, {Link(0, 1, 1, "x"), Link(0, 2, 2, "y")}},
      {"a brace whose } comes before its | stays, the next link is found",
       {"a{b}c {d|x} e"},
       {"a{b}c d e"},
       {Link(0, 7, 7, "x")}},
      {"a brace with a bar but no } stays", {"a{b|c", "d"}, {"a{b|c", "d"}, {}},
      {"a brace with neither stays", {"x { y", "z"}, {"x { y", "z"}, {}},
      {"a } on a later line than the | leaves an empty target",
       {"{a|x", "y}"},
       {"ax", "y}"},
       {Link(0, 1, 1, "")}},
      {"an inner { before the bar is visible text", {"{a{b|x}"}, {"a{b"}, {Link(0, 1, 3, "x")}},
      {"a { inside the target goes with the target", {"{a|x{y}z"}, {"az"}, {Link(0, 1, 1, "x{y")}},
      {"the scan goes on after the markup on the bar line",
       {"{a", "b|x} {c|y}", "{d|z}"},
       {"a", "b c", "d"},
       {Link(0, 1, 2, "x"), Link(1, 3, 3, "y"), Link(2, 1, 1, "z")}},
      {"braces in the visible text of a long link stay text",
       {"{first", "a {b{c", "last|T}"},
       {"first", "a {b{c", "last"},
       {Link(0, 1, 5 + 6 + 4, "T")}},
      {"a link with empty visible text", {"x{|T}y"}, {"xy"}, {Link(0, 2, 1, "T")}},
      {"empty lines count nothing", {"{a", "", "|T}"}, {"a", "", ""}, {Link(0, 1, 1, "T")}},
      {"columns count code page 866 bytes",
       {std::string("См. {Статью|ART} ниже"_cp)},
       {std::string("См. Статью ниже"_cp)},
       {Link(0, 5, 10, "ART")}},
      {"no lines", {}, {}, {}},
  };
  return cases;
}

TEST(ParseLinkMarkup, TurnsStoredLinesIntoDisplayedLinesAndLinks) {
  for (const ParseCase& c : ParseCases()) {
    SCOPED_TRACE(c.name);
    Lines lines = c.stored;
    LinkIndex index;
    ParseLinkMarkup(lines, index);
    EXPECT_EQ(lines, c.display) << Show(lines);
    EXPECT_EQ(index.links(), c.links);
  }
}

TEST(ParseLinkMarkup, KeepsLinksAlreadyInTheIndex) {
  LinkIndex index;
  // Its key is 6001 and that of the parsed link 1001, so the new link takes position 0 and the old
  // one moves to 1.
  index.AddLink(Link(5, 1, 2, "old"));
  Lines lines = {"{a|x}"};
  ParseLinkMarkup(lines, index);
  ASSERT_EQ(index.link_count(), 2);
  EXPECT_EQ(index.links()[0].target, "x");
  EXPECT_EQ(index.links()[1].target, "old");
}

// Lines of 250 characters without markup, `total` characters in all.
Lines Filler(std::size_t total) {
  Lines lines;
  // Stops at 250 or less, so the last line is never empty unless the total is 0: 600 gives lines
  // of 250, 250 and 100.
  for (; total > 250; total -= 250) lines.push_back(Repeat('f', 250));
  lines.push_back(Repeat('f', total));
  return lines;
}

Lines Join(Lines a, const Lines& b, const Lines& c) {
  a.insert(a.end(), b.begin(), b.end());
  a.insert(a.end(), c.begin(), c.end());
  return a;
}

// The search gives up before a line once the lines passed hold kSearchLimit characters or more,
// counted with the brace's line as it stands when the brace is met.
TEST(ParseLinkMarkup, ForwardSearchesGiveUpAtTheLimit) {
  struct Case {
    const char* name;
    Lines first;       // the brace's line
    std::size_t fill;  // characters between it and the line with the wanted character
    Lines last;
    bool link;
  };
  const std::size_t limit = kSearchLimit;
  // With "{a" the brace's line counts 2 characters. A filler of limit - 3 makes limit - 1 before
  // the last line, which is still searched; one more reaches the limit and the last line is not
  // looked at. "{a|t" counts 4 in the same way. In the last two rows the first link shrinks to "a"
  // before the second brace is met, so that line counts 3.
  const Case cases[] = {
      {"bar just within", {"{a"}, limit - 1 - 2, {"|T}"}, true},
      {"bar at the limit", {"{a"}, limit - 2, {"|T}"}, false},
      {"closing brace just within", {"{a|t"}, limit - 1 - 4, {"z}"}, true},
      {"closing brace at the limit", {"{a|t"}, limit - 4, {"z}"}, false},
      // Stored, the line holds 106 characters; when its second brace is met, only "a{b".
      {"the count starts from the line as reduced so far",
       {"{a|" + Repeat('T', 100) + "}{b"},
       limit - 1 - 3,
       {"|U}"},
       true},
      {"the count starts from the reduced line, at the limit",
       {"{a|" + Repeat('T', 100) + "}{b"},
       limit - 3,
       {"|U}"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines = Join(c.first, Filler(c.fill), c.last);
    const Lines stored = lines;
    LinkIndex index;
    ParseLinkMarkup(lines, index);
    const bool far_link =
        index.link_count() > 0 && index.links().back().line == 0 &&
        (index.links().back().end_column > 300 || index.links().back().target.empty());
    EXPECT_EQ(far_link, c.link);
    EXPECT_EQ(lines.size(), stored.size());
    if (!c.link) {
      // Without a link the bar and the brace on the last line are ordinary text and must still be
      // there.
      EXPECT_EQ(lines.back(), stored.back());
    }
  }
}

TEST(ParseLinkMarkup, AFarLinkEndsAtTheRunningColumnBeforeItsBar) {
  Lines lines = Join({"{a"}, Filler(600), {"xy|T}"});
  LinkIndex index;
  ParseLinkMarkup(lines, index);
  ASSERT_EQ(index.link_count(), 1);
  // One character from "{a", 600 of filler and the two of "xy" make end column 603.
  EXPECT_EQ(index.links()[0], Link(0, 1, 1 + 600 + 2, "T"));
  EXPECT_EQ(lines.front(), "a");
  EXPECT_EQ(lines.back(), "xy");
}

TEST(FindLinks, GivesWhereEachLinksMarkupLies) {
  const Lines stored = {"{a|x} {b", "c|y", "d}"};
  const std::vector<MarkedLink> links = FindLinks(stored);
  ASSERT_EQ(links.size(), 2u);
  // The numbers are the line and offset of "{", the line and offset of "|", and the offset just
  // past the markup on the bar line. Offsets start at 0 and count stored characters: in "{a|x}"
  // the bar is at 2 and the text goes on at 5. The span beside it counts displayed columns from 1.
  EXPECT_EQ(links[0].markup, (LinkMarkup{0, 0, 0, 2, 5}));
  // The "}" is not on the bar line: only the bar goes there.
  EXPECT_EQ(links[1].markup, (LinkMarkup{0, 6, 1, 1, 2}));
  EXPECT_EQ(links[1].span, Link(0, 3, 4, ""));  // on "a b", up to "c" of the next line
}

}  // namespace
}  // namespace viewer
