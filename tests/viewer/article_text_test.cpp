/*
 * Checks how an article's text is opened from a source, with a fake source in place of the
 * database. Stored lines go in with their {text|target} markup and come out as plain lines plus an
 * index of links. Two special cases are kept apart: a text that does not exist opens as a blank
 * article, while a locked one stays unloaded and is reported through the callback.
 */
#include "viewer/article_text.h"

#include <gtest/gtest.h>

#include "tests/viewer/fake_text_source.h"
#include "tests/viewer/span_printing.h"

namespace viewer {
namespace {

TEST(ArticleText, OpensTheStoredLinesWithoutMarkupAndWithTheirLinks) {
  FakeTextSource source;
  source.texts[12] = {"A {short|ART2} link.", "{two|B}"};
  source.titles[12] = "Twelve";
  ArticleText text = ArticleText::Open(source, "texts.res", 12);

  EXPECT_TRUE(text.loaded());
  EXPECT_EQ(text.lines(), (std::vector<std::string>{"A short link.", "two"}));
  EXPECT_EQ(text.title(), "Twelve");
  EXPECT_EQ(text.container_name(), "texts.res");
  EXPECT_EQ(text.article_number(), 12);
  EXPECT_EQ(&text.source(), &source);
  ASSERT_EQ(text.link_index().link_count(), 2);
  // Columns count from 1 in the displayed line and include both ends: in "A short link." the link
  // covers 3 to 7.
  EXPECT_EQ(text.link_index().links()[0], (LinkSpan{0, 3, 7, "ART2", 1003}));
  EXPECT_EQ(text.link_index().links()[1], (LinkSpan{1, 1, 3, "B", 2001}));
}

// A missing text is no error: it counts as loaded, and nothing is reported.
TEST(ArticleText, AnArticleWithoutStoredTextOpensAsOneBlankLine) {
  FakeTextSource source;
  int reports = 0;
  ArticleText text = ArticleText::Open(source, "texts.res", 99, [&](int) { ++reports; });
  EXPECT_TRUE(text.loaded());
  EXPECT_EQ(text.lines(), std::vector<std::string>{" "});
  EXPECT_EQ(text.title(), "");
  EXPECT_EQ(text.link_index().link_count(), 0);
  EXPECT_EQ(reports, 0);
}

TEST(ArticleText, ALockedTextIsNotLoadedAndReportsMessage206) {
  FakeTextSource source;
  source.texts[5] = {"{a|b}"};
  source.titles[5] = "Five";
  source.locked.insert(5);
  std::vector<int> reported;
  ArticleText text =
      ArticleText::Open(source, "texts.res", 5, [&](int number) { reported.push_back(number); });

  EXPECT_FALSE(text.loaded());
  EXPECT_EQ(reported, std::vector<int>{kLockedTextMessage});
  EXPECT_EQ(kLockedTextMessage, 206);
  EXPECT_TRUE(text.lines().empty());
  EXPECT_EQ(text.link_index().link_count(), 0);
  EXPECT_EQ(text.title(), "");
  EXPECT_TRUE(source.title_lookups.empty());  // no title is read for a text not loaded
  EXPECT_EQ(text.article_number(), 5);        // a later reopening still knows what to load
}

// The callback is optional; without one, loaded() is what tells the caller of the failure.
TEST(ArticleText, ALockedTextWithoutReporterOpensQuietly) {
  FakeTextSource source;
  source.locked.insert(5);
  EXPECT_FALSE(ArticleText::Open(source, "texts.res", 5).loaded());
}

}  // namespace
}  // namespace viewer
