// The text source over the real article text store: where the store file lies, texts saved and
// opened again with their titles and links, and a store without its index table.
#include "viewer/store_text_source.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "model/text_store.h"
#include "platform/streams/cp866.h"
#include "tests/tables/test_support.h"
#include "viewer/article_text.h"

namespace viewer {
namespace {

using namespace streams::literals;

TEST(StoreFilePath, LiesInTheDirectoryOrUnderTheTextsPath) {
  // P is mapped and Q is explicitly unmapped, whatever environment the tests start in. Both
  // settings stay in force for the rest of the process.
  setenv("VANTARO_DRIVE_P", "/mnt/p", 1);
  unsetenv("VANTARO_DRIVE_Q");
  struct Case {
    std::string directory;
    std::string texts_path;  // code page 866
    bool ok;
    std::string path;
  };
  // An empty directory means the current one. A relative texts path is joined to the directory,
  // while an absolute or drive path replaces it. Backslashes become slashes, and a trailing one
  // does not produce a double slash.
  const std::vector<Case> cases = {
      {"/d", "", true, "/d/texts.res"},
      {"", "", true, "./texts.res"},
      {"/d", "store", true, "/d/store/texts.res"},
      {"/d", "sub\\dir\\", true, "/d/sub/dir/texts.res"},
      {"/d", "/srv/texts", true, "/srv/texts/texts.res"},
      {"/d", "P:\\texts", true, "/mnt/p/texts/texts.res"},
      {"/d", "Q:\\texts", false, ""},
  };
  for (const Case& c : cases) {
    const os::MappedPath mapped = StoreFilePath(c.directory, c.texts_path, kTextsContainer);
    EXPECT_EQ(mapped.ok, c.ok) << c.directory << " " << c.texts_path;
    if (c.ok) {
      EXPECT_EQ(mapped.path, c.path) << c.directory << " " << c.texts_path;
    } else {
      // The message must name the variable that is not set, so that the user can tell which drive
      // lacks a mapping.
      EXPECT_NE(mapped.error.find("VANTARO_DRIVE_Q"), std::string::npos) << mapped.error;
    }
  }
}

class StoreTextSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(tables::testing::MustCreate(dir_.path()));
    ASSERT_EQ(station_.Open(tables::testing::LocalSettings(), dir_.path()), tables::code::kOk);
    texts_ = station_.OpenCursor("texts");
    reporter_.notice = [this](std::string_view text) { notices_.emplace_back(text); };
    // Warnings go through the same function as notices, so notices_ holds both kinds in the order
    // they were reported.
    reporter_.warning = reporter_.notice;
  }

  tables::testing::TempDir dir_;
  tables::testing::Station station_;
  std::unique_ptr<tables::Cursor> texts_;
  model::Reporter reporter_;
  std::vector<std::string> notices_;
};

TEST_F(StoreTextSourceTest, SavedTextsOpenWithTheirTitleAndLinks) {
  StoreTextSource source(texts_.get(), dir_.File("texts.res"), reporter_);
  // A link is written as {shown text|target}. LoadText gives the line back with this markup, while
  // ArticleText strips it to the shown text and puts "next" into its link index.
  const std::vector<std::string> stored = {std::string("Статья со {ссылкой|next}."_cp), "end"};
  ASSERT_TRUE(source.SaveText(stored, 42, std::string("Заголовок"_cp)).ok());
  EXPECT_EQ(source.LoadText(42), stored);
  EXPECT_EQ(source.Title(42), std::string("Заголовок"_cp));

  ArticleText text = ArticleText::Open(source, std::string(kTextsContainer), 42);
  ASSERT_TRUE(text.loaded());
  EXPECT_EQ(text.title(), std::string("Заголовок"_cp));
  EXPECT_EQ(text.lines()[0], std::string("Статья со ссылкой."_cp));
  ASSERT_EQ(text.link_index().link_count(), 1);
  EXPECT_EQ(text.link_index().links()[0].target, "next");

  // An article with no row: one blank line, no title.
  EXPECT_EQ(source.LoadText(7), std::vector<std::string>{" "});
  EXPECT_EQ(source.Title(7), "");
  // Reading an article that has no row is an ordinary case and must not be reported.
  EXPECT_TRUE(notices_.empty());
}

TEST_F(StoreTextSourceTest, AStoreWithoutItsIndexShowsABlankLineAndStoresNothing) {
  // A null cursor stands for the missing index table.
  StoreTextSource source(nullptr, dir_.File("private.res"), reporter_);
  EXPECT_EQ(source.LoadText(3), std::vector<std::string>{" "});
  EXPECT_EQ(source.Title(3), "");
  EXPECT_FALSE(source.SaveText({"note"}, 3, "t").ok());
  // Three calls leave two notices, so not every call on such a store reports.
  ASSERT_EQ(notices_.size(), 2u);
  EXPECT_EQ(notices_[0], std::string(model::text_store_messages::kNoIndex));
}

}  // namespace
}  // namespace viewer
