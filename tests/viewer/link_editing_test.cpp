/*
 * Checks the functions that write link markup into stored text lines and take it out again. The
 * first tests work on plain lines: tables of accepted and refused edits and round trips over
 * sample texts, with a parse before and after as the measure of what a reader sees. The fixture
 * tests open an article on a fake source and check what is saved, under which title, and which
 * result comes back when the text is locked, changed or cannot be saved. A random test closes the
 * file. Columns start at 1 and count displayed characters; line and link numbers start at 0.
 */
#include "viewer/link_editing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/streams/cp866.h"
#include "tests/viewer/fake_text_source.h"
#include "tests/viewer/span_printing.h"
#include "viewer/link_markup.h"

namespace viewer {
namespace {

using namespace streams::literals;
using Lines = std::vector<std::string>;

// The key stays 0: an edit is given line, columns and target, and the parse or the index works out
// the key from line and start column.
LinkSpan Span(std::int32_t line, std::int32_t start, std::int32_t end, std::string target) {
  return LinkSpan{line, start, end, std::move(target), 0};
}

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

struct Shown {
  Lines display;
  std::vector<LinkSpan> links;
};

// Takes the lines by value because the parse rewrites them in place into displayed lines, so the
// caller keeps its stored text. The index starts empty, so position n in the returned list is link
// number n of this text. The list is copied out before the index goes out of scope.
Shown Show(Lines stored) {
  LinkIndex index;
  ParseLinkMarkup(stored, index);
  return {stored, index.links()};
}

// The span is given in displayed columns, while both line lists hold stored text with its markup.
// An edit therefore has to map one onto the other.
struct AddCase {
  const char* name;
  Lines stored;
  LinkSpan span;
  Lines expected;
};

TEST(AddLinkMarkup, WritesTheMarkupAroundTheDisplayedSpan) {
  const AddCase cases[] = {
      {"after a link", {"{b|x}a"}, Span(0, 2, 2, "T"), {"{b|x}{a|T}"}},
      {"before a link", {"a{b|x}"}, Span(0, 1, 1, "T"), {"{a|T}{b|x}"}},
      {"over two lines",
       {"0123456789", "abcdef"},
       Span(0, 5, 10 + 3, "T"),
       {"0123{456789", "abc|T}def"}},
      {"between links", {"x {a|A} mid {b|B}"}, Span(0, 5, 7, "T"), {"x {a|A} {mid|T} {b|B}"}},
      {"after the tail of a link from the line before",
       {"{a", "b|x} c"},
       Span(1, 3, 3, "T"),
       {"{a", "b|x} {c|T}"}},
      {"to the end of the text", {"ab", "cd"}, Span(1, 1, 2, "T"), {"ab", "{cd|T}"}},
      {"past an empty line", {"ab", "", "cd"}, Span(0, 2, 2 + 0 + 1, "T"), {"a{b", "", "c|T}d"}},
      {"with an ordinary { before that still opens nothing",
       {"a{b}c d"},
       Span(0, 7, 7, "T"),
       {"a{b}c {d|T}"}},
      {"in code page 866",
       {std::string("См. статью"_cp)},
       Span(0, 5, 10, std::string("СТАТЬЯ"_cp)),
       {std::string("См. {статью|СТАТЬЯ}"_cp)}},
      {"making a line exactly 255 long",
       {Repeat('a', 251)},
       Span(0, 1, 1, "T"),
       {"{a|T}" + Repeat('a', 250)}},
  };
  for (const AddCase& c : cases) {
    SCOPED_TRACE(c.name);
    Lines stored = c.stored;
    // Fatal on failure, as the comparisons below mean nothing for an edit that was refused. The
    // edit works on a copy, so the case keeps its input for the parse further down.
    ASSERT_EQ(AddLinkMarkup(stored, c.span), LinkEditResult::kOk);
    EXPECT_EQ(stored, c.expected);
    // What is shown stays; the new link is there among the old ones.
    const Shown before = Show(c.stored);
    const Shown after = Show(stored);
    EXPECT_EQ(after.display, before.display);
    // Counts the links without looking at where they are; the exact stored lines compared above
    // already fix the position.
    EXPECT_EQ(after.links.size(), before.links.size() + 1);
  }
}

// No expected lines here: a refusal must leave the stored lines equal to the input.
struct RefusedAdd {
  const char* name;
  Lines stored;
  LinkSpan span;
  LinkEditResult result;
};

TEST(AddLinkMarkup, RefusesWhatWouldLoseOrChangeTextAndLeavesTheLinesAlone) {
  const RefusedAdd cases[] = {
      {"a line longer than 255",
       {Repeat('a', 252)},
       Span(0, 1, 1, "T"),
       LinkEditResult::kLineTooLong},
      {"a first line longer than 255 by its brace",
       {Repeat('a', 255), "bc"},
       Span(0, 255, 255 + 1, "T"),
       LinkEditResult::kLineTooLong},
      {"a long target", {"abc"}, Span(0, 1, 1, Repeat('t', 253)), LinkEditResult::kLineTooLong},
      {"an end after the end of the text",
       {"abc"},
       Span(0, 2, 10, "T"),
       LinkEditResult::kSpanOutsideText},
      {"a line after the last", {"abc"}, Span(1, 1, 1, "T"), LinkEditResult::kSpanOutsideText},
      {"a negative line", {"abc"}, Span(-1, 1, 1, "T"), LinkEditResult::kSpanOutsideText},
      {"column 0", {"abc"}, Span(0, 0, 1, "T"), LinkEditResult::kSpanOutsideText},
      {"a start after the line's end",
       {"abc", "d"},
       Span(0, 4, 4, "T"),
       LinkEditResult::kSpanOutsideText},
      {"an end before the start", {"abc"}, Span(0, 3, 2, "T"), LinkEditResult::kSpanOutsideText},
      {"inside a link", {"{abc|x}"}, Span(0, 2, 2, "T"), LinkEditResult::kWouldChangeText},
      {"after an ordinary { that the new bar would turn into a link",
       {"x{y z"},
       Span(0, 5, 5, "T"),
       LinkEditResult::kWouldChangeText},
      {"a } in the target", {"abc"}, Span(0, 1, 1, "a}b"), LinkEditResult::kWouldChangeText},
      {"a | in the marked text", {"a|b c"}, Span(0, 1, 3, "T"), LinkEditResult::kWouldChangeText},
  };
  for (const RefusedAdd& c : cases) {
    SCOPED_TRACE(c.name);
    Lines stored = c.stored;
    EXPECT_EQ(AddLinkMarkup(stored, c.span), c.result);
    // Compared even for the long lines and long targets, so a half-written edit, such as an
    // opening brace without its closing half, would show up here.
    EXPECT_EQ(stored, c.stored);
    // Every refusal in the table needs a text to show the user.
    EXPECT_FALSE(LinkEditMessage(c.result).empty());
  }
}

// The number n counts links as the parse finds them, from 0 at the top of the text; braces that
// open no link take no number.
struct RemoveCase {
  const char* name;
  Lines stored;
  int n;
  LinkEditResult result;
  Lines expected;  // the stored lines afterwards
};

TEST(RemoveLinkMarkup, RemovesTheMarkupOfLinkNAndKeepsItsText) {
  const RemoveCase cases[] = {
      {"the second of two", {"{a|x} and {b|y}"}, 1, LinkEditResult::kOk, {"{a|x} and b"}},
      {"the first of two", {"{a|x} and {b|y}"}, 0, LinkEditResult::kOk, {"a and {b|y}"}},
      {"one over two lines",
       {"see {the", "thing|T} now"},
       0,
       LinkEditResult::kOk,
       {"see the", "thing now"}},
      {"one whose } stands on a later line: that } is text and stays",
       {"{a|x", "y}"},
       0,
       LinkEditResult::kOk,
       {"ax", "y}"}},
      {"an ordinary { is no link and is not counted",
       {"a{b}c {d|x}"},
       0,
       LinkEditResult::kOk,
       {"a{b}c d"}},
      {"a number past the last link", {"{a|x}"}, 1, LinkEditResult::kNoSuchLink, {"{a|x}"}},
      {"a negative number", {"{a|x}"}, -1, LinkEditResult::kNoSuchLink, {"{a|x}"}},
      {"no links at all", {"a { b"}, 0, LinkEditResult::kNoSuchLink, {"a { b"}},
      // Shown: 'a{b c|y}'. Without the markup, its "{" would open a link.
      {"one whose visible { would open a link",
       {"{a{b|x} c|y}"},
       0,
       LinkEditResult::kWouldChangeText,
       {"{a{b|x} c|y}"}},
      // Link 0 ends at the "}" of link 1; without it, link 0 would be lost.
      {"one whose } ends the link before",
       {"{a|", "{b|y}"},
       1,
       LinkEditResult::kWouldChangeText,
       {"{a|", "{b|y}"}},
      {"the link before such a one", {"{a|", "{b|y}"}, 0, LinkEditResult::kOk, {"a", "{b|y}"}},
  };
  for (const RemoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Lines stored = c.stored;
    EXPECT_EQ(RemoveLinkMarkup(stored, c.n), c.result);
    // For the refused rows the expected lines equal the input, so this also proves that nothing
    // was changed.
    EXPECT_EQ(stored, c.expected);
  }
}

TEST(RemoveAllLinkMarkup, KeepsAllVisibleText) {
  // The number n is not used in this table, as all links go at once. In the second row "x{y}z"
  // keeps its brace pair, and "{e|" with "f}" below loses just the "{" and the "|".
  const RemoveCase cases[] = {
      {"two links", {"{a|x} and {b|y}"}, 0, LinkEditResult::kOk, {"a and b"}},
      {"links over lines and an ordinary {",
       {"x{y}z {see", "the|T} {c|d}", "{e|", "f}"},
       0,
       LinkEditResult::kOk,
       {"x{y}z see", "the c", "e", "f}"}},
      {"no links", {"plain", "text {"}, 0, LinkEditResult::kOk, {"plain", "text {"}},
      {"a visible { that would open a link",
       {"{a{b|x} c|y}"},
       0,
       LinkEditResult::kWouldChangeText,
       {"{a{b|x} c|y}"}},
  };
  for (const RemoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Lines stored = c.stored;
    EXPECT_EQ(RemoveAllLinkMarkup(stored), c.result);
    EXPECT_EQ(stored, c.expected);
  }
}

// Texts for the round trips below. Each link here has its "}" on the same line as its bar and
// shares no brace with a neighbour, so any one of them can be removed without a refusal and
// written back character for character. A new sample has to keep to that. The list is built on the
// first call and shared afterwards.
const std::vector<Lines>& SampleTexts() {
  static const std::vector<Lines> texts = {
      {"A {short|ART2} link, {another|B} and {a third|C}."},
      {"{a|x}{b|y}{c|z}"},
      {"x{y}z {see", "the|T} and {c|d}", "{e|f} end"},
      {"Intro {over", "two|L1} lines", "", std::string("{Ссылка|RU} {last|L3}"_cp)},
  };
  return texts;
}

// Link numbers of the view and brace numbers of the stored text must agree: removing link n
// of a stored text leaves exactly the other links, where they were.
TEST(LinkEditing, RemovingLinkNLeavesTheOtherLinksAsTheParseShowedThem) {
  for (const Lines& stored : SampleTexts()) {
    const Shown before = Show(stored);
    // The bound comes from the parse of the untouched text, and each pass edits a new copy, so the
    // numbers do not shift from one pass to the next.
    for (int n = 0; n < static_cast<int>(before.links.size()); ++n) {
      SCOPED_TRACE(stored[0] + " without link " + std::to_string(n));
      Lines edited = stored;
      ASSERT_EQ(RemoveLinkMarkup(edited, n), LinkEditResult::kOk);
      const Shown after = Show(edited);
      std::vector<LinkSpan> expected = before.links;
      // Taking out entry n is the whole difference allowed. The displayed text stays the same, so
      // the other links must keep their columns, keys and targets. For "{a|x}{b|y}{c|z}" without
      // link 1, the links left are still at columns 1 and 3.
      expected.erase(expected.begin() + n);
      EXPECT_EQ(after.display, before.display);
      EXPECT_EQ(after.links, expected);
    }
  }
}

TEST(LinkEditing, AddingBackARemovedLinkRestoresTheStoredText) {
  for (const Lines& stored : SampleTexts()) {
    const Shown before = Show(stored);
    for (int n = 0; n < static_cast<int>(before.links.size()); ++n) {
      SCOPED_TRACE(stored[0] + " with link " + std::to_string(n) + " again");
      Lines edited = stored;
      ASSERT_EQ(RemoveLinkMarkup(edited, n), LinkEditResult::kOk);
      // The span was read before the removal but still fits, because removing markup moves no
      // displayed column. Between two neighbours the place must be exact: in "{a|x}b{c|z}" the new
      // markup has to go after the first "}" and before the next "{".
      ASSERT_EQ(AddLinkMarkup(edited, before.links[n]), LinkEditResult::kOk);
      EXPECT_EQ(edited, stored);
    }
  }
}

// Holds one article in a fake source that records saves and can be told to lock a text or fail a
// save. The test framework builds a new fixture for each test, so such settings do not carry over.
class StoredLinkEditing : public ::testing::Test {
 protected:
  static constexpr ArticleNo kArticle = 7;

  StoredLinkEditing() {
    // Shown as "a and b": the linked "a" is column 1, "and" is columns 3 to 5, and the free "b" is
    // column 7. The spans in the tests below rely on these columns.
    source_.texts[kArticle] = {"{a|x} and b"};
    source_.titles[kArticle] = "Seven";
  }

  // Reads the article as it is in the source at this moment. Changes made to the source afterwards
  // stand for another user's work. The edits go back through the same source, so the text must not
  // be used after the fixture is gone.
  ArticleText Open() { return ArticleText::Open(source_, "texts.res", kArticle); }

  FakeTextSource source_;
};

// As the article view does it: the stored text first, then the view's own index.
TEST_F(StoredLinkEditing, SavesTheRewrittenLinesUnderTheTextsTitle) {
  ArticleText text = Open();
  ASSERT_EQ(AddLinkMarkup(text, Span(0, 7, 7, "T")), LinkEditResult::kOk);
  text.link_index().AddLink(Span(0, 7, 7, "T"));
  ASSERT_EQ(source_.saves.size(), 1u);
  EXPECT_EQ(source_.saves[0].lines, Lines{"{a|x} and {b|T}"});
  EXPECT_EQ(source_.saves[0].article_number, kArticle);
  EXPECT_EQ(source_.saves[0].title, "Seven");
  EXPECT_EQ(text.lines(), Lines{"a and b"});  // the view's lines are not touched

  // The title is changed between two edits, so the next save shows that it takes the title the
  // open text has now and not the one it was opened with.
  text.set_title("Renamed");
  // By now both the stored text and the view's index have "a" as link 0 and "b" as link 1. They
  // must agree, because the number comes from the view but is looked up in the stored text.
  ASSERT_EQ(RemoveLinkMarkup(text, 0), LinkEditResult::kOk);
  text.link_index().DeleteLink(0);
  ASSERT_EQ(source_.saves.size(), 2u);
  EXPECT_EQ(source_.saves[1].lines, Lines{"a and {b|T}"});
  EXPECT_EQ(source_.saves[1].title, "Renamed");

  ASSERT_EQ(RemoveAllLinkMarkup(text), LinkEditResult::kOk);
  // The fake source takes a successful save over into its texts, so this reads what the third save
  // wrote.
  EXPECT_EQ(source_.texts[kArticle], Lines{"a and b"});
}

TEST_F(StoredLinkEditing, DoesNothingWhenAnotherUserHasLockedTheText) {
  ArticleText text = Open();
  // Locked after opening, so the text has already been read and the lock is first met by the
  // edits.
  source_.locked.insert(kArticle);
  EXPECT_EQ(AddLinkMarkup(text, Span(0, 7, 7, "T")), LinkEditResult::kTextLocked);
  EXPECT_EQ(RemoveLinkMarkup(text, 0), LinkEditResult::kTextLocked);
  EXPECT_EQ(RemoveAllLinkMarkup(text), LinkEditResult::kTextLocked);
  EXPECT_TRUE(source_.saves.empty());
  EXPECT_EQ(source_.texts[kArticle], Lines{"{a|x} and b"});
}

TEST_F(StoredLinkEditing, RefusesWhenTheStoredTextNoLongerShowsWhatTheViewShows) {
  ArticleText text = Open();
  source_.texts[kArticle] = {"new {words|x} and b"};  // written by another station meanwhile
  // The view still shows "a and b" while the source now shows "new words and b". Column 7 would
  // point into other words there, so the edit has to compare the two before it writes.
  EXPECT_EQ(AddLinkMarkup(text, Span(0, 7, 7, "T")), LinkEditResult::kTextChanged);
  EXPECT_EQ(RemoveLinkMarkup(text, 0), LinkEditResult::kTextChanged);
  EXPECT_EQ(RemoveAllLinkMarkup(text), LinkEditResult::kTextChanged);
  EXPECT_TRUE(source_.saves.empty());

  // The same text with other links: link 0 there is not the view's link 0.
  source_.texts[kArticle] = {"a and {b|y}"};
  // This text is displayed as "a and b" too, so comparing lines would find no difference. The
  // links tell them apart: link 0 is at column 1 in the view and at column 7 in the source. Going
  // by the number alone would remove the wrong link.
  EXPECT_EQ(RemoveLinkMarkup(text, 0), LinkEditResult::kTextChanged);
  EXPECT_TRUE(source_.saves.empty());
}

TEST_F(StoredLinkEditing, AddsWhetherOrNotTheViewHasIndexedTheNewLinkAlready) {
  ArticleText text = Open();
  const LinkSpan first = Span(0, 3, 5, "T");
  ASSERT_EQ(AddLinkMarkup(text, first), LinkEditResult::kOk);
  text.link_index().AddLink(first);

  const LinkSpan second = Span(0, 7, 7, "U");
  // This time the view's index is ahead: it holds three links while the stored text has two. The
  // check for a changed text must accept this one extra link, as it accepts the index without it
  // in the first half of the test.
  text.link_index().AddLink(second);
  ASSERT_EQ(AddLinkMarkup(text, second), LinkEditResult::kOk);
  EXPECT_EQ(source_.texts[kArticle], Lines{"{a|x} {and|T} {b|U}"});
}

TEST_F(StoredLinkEditing, SavesNothingWhenTheRewriteIsRefused) {
  ArticleText text = Open();
  // Column 1 is the "a" that already is a link, and a link inside a link cannot be stored.
  EXPECT_EQ(AddLinkMarkup(text, Span(0, 1, 1, "T")), LinkEditResult::kWouldChangeText);
  EXPECT_EQ(RemoveLinkMarkup(text, 1), LinkEditResult::kNoSuchLink);
  EXPECT_TRUE(source_.saves.empty());
}

TEST_F(StoredLinkEditing, ReportsAFailedSave) {
  ArticleText text = Open();
  source_.fail_saves = true;
  EXPECT_EQ(RemoveLinkMarkup(text, 0), LinkEditResult::kSaveFailed);
  // The result alone is not enough: after a failed save the source must still hold the old lines
  // with their markup.
  EXPECT_EQ(source_.texts[kArticle], Lines{"{a|x} and b"});
}

TEST_F(StoredLinkEditing, RemovingAllLinksOfATextWithoutLinksStillSavesIt) {
  source_.texts[kArticle] = {"plain"};
  ArticleText text = Open();
  ASSERT_EQ(RemoveAllLinkMarkup(text), LinkEditResult::kOk);
  // The rewritten lines equal the old ones here, and they are still written once.
  ASSERT_EQ(source_.saves.size(), 1u);
  EXPECT_EQ(source_.saves[0].lines, Lines{"plain"});
}

}  // namespace
}  // namespace viewer

namespace viewer {
namespace {

// Small texts of markup characters in every order: whatever they hold, the parse reads within
// bounds, and an edit either keeps what is shown, with the links expected, or changes nothing.
TEST(LinkEditing, NoTextOfMarkupCharactersMakesAnEditLoseOrChangeText) {
  // A fixed seed gives the same texts on each run, so a failing round can be repeated.
  std::mt19937 random(866);
  const char alphabet[] = "ab{|} ";
  // Gives 0 to n - 1. The argument must be above 0, as the remainder of a division by 0 is
  // undefined.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 3000; ++round) {
    // Between 0 and 5 lines, so the text without lines is covered too.
    Lines stored(static_cast<std::size_t>(pick(6)));
    for (std::string& line : stored) {
      // The length is drawn once, when the loop starts, and is 0 to 11. The index stays below 6
      // and so never reaches the zero that ends the alphabet string.
      for (int i = pick(12); i > 0; --i) line += alphabet[pick(6)];
    }
    const Shown shown = Show(stored);
    // Fatal because a line number drawn from the stored text is used further down to index the
    // displayed lines.
    ASSERT_EQ(shown.display.size(), stored.size());

    for (int n = 0; n < static_cast<int>(shown.links.size()); ++n) {
      Lines edited = stored;
      const LinkEditResult result = RemoveLinkMarkup(edited, n);
      if (result == LinkEditResult::kOk) {
        std::vector<LinkSpan> expected = shown.links;
        expected.erase(expected.begin() + n);
        const Shown after = Show(edited);
        EXPECT_EQ(after.display, shown.display);
        EXPECT_EQ(after.links, expected);
      } else {
        // The one refusal possible here: n comes from the parse, so the link exists, and removing
        // markup cannot make a line longer.
        EXPECT_EQ(result, LinkEditResult::kWouldChangeText);
        EXPECT_EQ(edited, stored);
      }
    }

    Lines all = stored;
    if (RemoveAllLinkMarkup(all) == LinkEditResult::kOk) {
      // An accepted removal must leave exactly what was displayed, with no brace that now opens a
      // link. A text such as "{a{b|x} c|y}" has to take the other branch.
      EXPECT_EQ(all, shown.display);
      EXPECT_TRUE(FindLinks(all).empty());
    } else {
      EXPECT_EQ(all, stored);
    }

    // Without lines there is none to choose, and drawing from 0 values is not allowed.
    if (stored.empty()) continue;
    // Mostly spans within the displayed text, now and then one that is not.
    const int line = pick(static_cast<int>(stored.size()));
    const int length = static_cast<int>(shown.display[static_cast<std::size_t>(line)].size());
    // One time in eight the start is 0 to 2, which can be column 0 or lie past a short line.
    // Otherwise it is 1 up to the line's length, and 1 on an empty line, where no character
    // stands.
    const int start = pick(8) == 0 ? pick(3) : 1 + pick(std::max(length, 1));
    // The end is up to three columns further on, so it may cross into later lines or pass the end
    // of the text. One target in four holds a "}", which would end the markup too early.
    const LinkSpan span = Span(line, start, start + pick(4), pick(4) == 0 ? "x}" : "T");
    Lines added = stored;
    if (AddLinkMarkup(added, span) == LinkEditResult::kOk) {
      const Shown after = Show(added);
      EXPECT_EQ(after.display, shown.display);
      EXPECT_EQ(after.links.size(), shown.links.size() + 1);
      LinkSpan expected = span;
      // The parse fills in the key and the span passed in has 0, so it is set here before the two
      // are compared.
      expected.key = SpanKey(span.line, span.start_column);
      // Searched for, since the new link may come before, between or after the old ones.
      EXPECT_NE(std::find(after.links.begin(), after.links.end(), expected), after.links.end());
    } else {
      EXPECT_EQ(added, stored);
    }
  }
}

}  // namespace
}  // namespace viewer
