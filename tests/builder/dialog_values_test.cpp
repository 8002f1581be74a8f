// What the builder offers and reads back in its dialogs: names from titles, picked topics, dates,
// the lines of a text typed elsewhere.
#include "builder/dialog_values.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "builder/link_names.h"
#include "platform/streams/cp866.h"
#include "tests/tables/test_support.h"

namespace builder {
namespace {

using namespace streams::literals;

// The title is converted to code page 866 first, as the builder holds its texts in it. Letters may
// become several Latin ones ("щ" gives "shch") or none (the hard sign in "съезд" gives "sezd").
// Runs of other characters shrink to one hyphen, and none is left at either end.
TEST(LinkNames, ATitleBecomesSmallLatinWordsJoinedByHyphens) {
  struct Case {
    std::string title;  // UTF-8
    std::string name;
  } cases[] = {
      {"Статья о редакторе", "statya-o-redaktore"},
      {"Щука и ЁЖ, съезд!", "shchuka-i-ezh-sezd"},
      {"F1 - справка", "f1-spravka"},
      {"  --Mixed Case 42--  ", "mixed-case-42"},
      {"№ ♥ ☺", ""},
      {"Очень длинный заголовок статьи про редактор тем", "ochen-dlinnyy-zagolovok-stati-pro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string name = NameFromTitle(streams::Utf8ToCp866(c.title));
    // A title without any letter or digit gives an empty name, so a caller needs a replacement for
    // that case.
    EXPECT_EQ(name, c.name);
    // The limit cuts between words: the last case stops at 33 characters, because "-redaktor"
    // would bring it to 42.
    EXPECT_LE(name.size(), kOfferedNameMax);
  }
}

// LinkNameProblem returns a message, and an empty one means the name can be used. Blanks inside a
// name are allowed, and 255 bytes is the longest name while 256 is refused. The characters "{",
// "|" and "}" are refused because they delimit a link in the text.
TEST(LinkNames, ANameIsUsableWithoutBlanksAtItsEndsControlsOrMarkupCharacters) {
  for (const std::string& bad :
       {std::string(), std::string(" a"), std::string("a "), std::string("a{b"), std::string("a|b"),
        std::string("a}b"), std::string("a\tb"), std::string(256, 'x')}) {
    SCOPED_TRACE(bad);
    EXPECT_NE(LinkNameProblem(bad), "");
  }
  for (const std::string& good :
       {std::string("a b"), std::string("ссылка"_cp), std::string(255, 'x')}) {
    EXPECT_EQ(LinkNameProblem(good), "");
  }
}

// Numbering starts at 2 and goes up until the caller's function reports a free name: "cards" and
// "cards-2" are taken, so "cards-3" is offered. A title that gives no name falls back to the
// second argument, which is numbered in the same way.
TEST(LinkNames, AnOfferedNameTakenAlreadyGetsTheNextFreeNumber) {
  std::set<std::string> taken = {"cards", "cards-2", "article-7"};
  const auto is_taken = [&](const std::string& name) { return taken.count(name) != 0; };
  EXPECT_EQ(OfferedLinkName(std::string("Cards"), "article-7", is_taken), "cards-3");
  EXPECT_EQ(OfferedLinkName(std::string("Новое"_cp), "article-7", is_taken), "novoe");
  EXPECT_EQ(OfferedLinkName("!!!", "article-7", is_taken), "article-7-2");
}

class PickedTopicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(topics_.Add(0, "About", ""), "");
    ASSERT_EQ(topics_.Add(3, std::string("Ссылки"_cp), ""), "");
    ASSERT_EQ(topics_.Add(12, "Search", ""), "");
  }
  TopicTable topics_;
};

TEST_F(PickedTopicsTest, ItemsNameTopicsByTheirLineTheirNumberOrTheirName) {
  struct Case {
    std::string line;  // UTF-8
    std::vector<std::int16_t> topics;
    // One unknown item refuses the whole line, even when another item is valid, as in "Nowhere;0".
    bool refused;
  } cases[] = {
      {"3 Ссылки;12 Search;", {3, 12}, false},
      {"12 whatever it was called;", {12}, false},  // the number counts
      {"0;ссылки; SEARCH ;;", {0, 3, 12}, false},
      {"3 Ссылки;3 Ссылки;", {3}, false},  // picked twice, kept once
      {"", {}, false},
      {"5", {}, true},
      {"Nowhere;0", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const PickedTopics picked = ParsePickedTopics(streams::Utf8ToCp866(c.line), topics_);
    EXPECT_EQ(!picked.problem.empty(), c.refused);
    // The topics are compared just for accepted lines; for a refused one the message alone counts.
    if (!c.refused) {
      EXPECT_EQ(picked.topics, c.topics);
    }
  }
}

// The topics form a flat chain through the next pointers. The number at the start of a node's text
// is what leads back to the topic, so it must stand apart from the name: "12 Search" gives 12,
// "12x" gives nothing.
TEST_F(PickedTopicsTest, TheTreeShowsEachTopicAsItsNumberAndName) {
  std::unique_ptr<ui::OutlineNode> root = TopicNodes(topics_);
  std::vector<std::string> lines;
  for (const ui::OutlineNode* node = root.get(); node != nullptr; node = node->next.get()) {
    lines.push_back(streams::Cp866ToUtf8(node->text));
    EXPECT_EQ(node->child, nullptr);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"0 About", "3 Ссылки", "12 Search"}));
  EXPECT_EQ(TopicLine(topics_, 12), 2);
  EXPECT_EQ(TopicOfNodeText("12 Search"), 12);
  EXPECT_EQ(TopicOfNodeText("12x"), std::nullopt);
  EXPECT_EQ(TopicOfNodeText("Search"), std::nullopt);
  // An empty table gives a null root and not an empty node, so callers must be ready for null.
  EXPECT_EQ(TopicNodes(TopicTable()), nullptr);
}

// Points, slashes and hyphens separate the parts, and blanks around the date are ignored. Years
// run from 1 to 9999. February 29 is accepted for 2024 and refused for 2023.
TEST(Dates, AreTypedDayMonthYearAndMustBeOnTheCalendar) {
  struct Case {
    const char* text;
    std::optional<model::CardDate> date;
  } cases[] = {
      {"05.03.2024", model::CardDate{5, 3, 2024}},
      {" 5/3/2024 ", model::CardDate{5, 3, 2024}},
      {"29-2-2024", model::CardDate{29, 2, 2024}},
      {"29.02.2023", std::nullopt},
      {"31.04.2024", std::nullopt},
      {"1.13.2024", std::nullopt},
      {"0.1.2024", std::nullopt},
      {"1.1.0", std::nullopt},
      {"1.1.10000", std::nullopt},
      {"1.1", std::nullopt},
      {"1.1.2024x", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDate(c.text), c.date);
  }
  // Writing pads day and month to two digits, so a date typed as 5/3/2024 comes back as
  // 05.03.2024.
  EXPECT_EQ(DateText(model::CardDate{5, 3, 2024}), "05.03.2024");
}

// CR LF and a lone LF both end a line, and the end of the last line does not start another one.
TEST(StoredLines, EmptyLinesBecomeOneBlankAndAnEmptyTextOneBlankLine) {
  int replaced = 0;
  int cut = 0;
  EXPECT_EQ(StoredLinesOf("one\r\n\r\ntwo\n", &replaced, &cut),
            (std::vector<std::string>{"one", " ", "two"}));
  EXPECT_EQ(StoredLinesOf("", &replaced, &cut), (std::vector<std::string>{" "}));
  const std::vector<std::string> long_line =
      StoredLinesOf(std::string(300, 'x') + "\n€\n", &replaced, &cut);
  // A line holds at most 255 bytes. The counter below grows by one for the shortened line, not by
  // the 45 characters lost.
  EXPECT_EQ(long_line[0].size(), 255u);
  // The euro sign has no place in code page 866, so a question mark stands in for it and is
  // counted as replaced.
  EXPECT_EQ(long_line[1], "?");
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(cut, 1);
}

}  // namespace
}  // namespace builder
