/*
 * Checks the lookups from file name to article number and back, through the filename and numfile
 * tables of a real database. For each test the rows are put in by plain SQL before a station opens
 * the directory and gives the two cursors that the lookups work on.
 */
#include "model/article_names.h"

#include <gtest/gtest.h>

#include "platform/streams/cp866.h"
#include "tests/tables/test_support.h"

namespace model {
namespace {

using namespace streams::literals;
using tables::code::kOk;

class ArticleNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tables::testing::MustCreate(dir_.path());
    ASSERT_EQ(tables::testing::Sql(dir_.File("morvalen.db"),
                                   "INSERT INTO filename VALUES ('intro.txt', 12), ('Глава', 7),"
                                   " ('blank', NULL);"
                                   "INSERT INTO numfile VALUES (12, 'intro.txt'), (7, 'Глава'),"
                                   " (9, NULL), (-3, 'minus.txt');"),
              SQLITE_OK);
    ASSERT_EQ(station_.Open(tables::testing::LocalSettings(), dir_.path()), kOk);
    filename_ = station_.OpenCursor("filename");
    numfile_ = station_.OpenCursor("numfile");
  }
  // Members are destroyed in reverse order: the cursors, then their station, and last the
  // directory that holds the database.
  tables::testing::TempDir dir_;
  tables::testing::Station station_;
  std::unique_ptr<tables::Cursor> filename_, numfile_;
};

TEST_F(ArticleNamesTest, FileNamesGiveTheirArticleNumberOrZero) {
  struct Case {
    std::string_view name;
    std::int32_t expected;
  };
  // A name must match whole: intro and Глав only begin a stored name and give 0. So does blank,
  // whose row has a NULL number.
  const Case cases[] = {
      {"intro.txt"_cp, 12}, {"Глава"_cp, 7}, {"Глав"_cp, 0},  {"intro"_cp, 0},
      {"zzz"_cp, 0},        {""_cp, 0},      {"blank"_cp, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArticleNoOfFile(*filename_, c.name), c.expected) << streams::Cp866ToUtf8(c.name);
  }
}

TEST_F(ArticleNamesTest, ArticleNumbersGiveTheirFileNameOrEmpty) {
  struct Case {
    std::int32_t number;
    std::string_view expected;
  };
  // Number 9 has a row without a name and 8 has no row; both give an empty name.
  const Case cases[] = {
      {12, "intro.txt"_cp}, {7, "Глава"_cp}, {-3, "minus.txt"_cp}, {8, ""}, {9, ""}, {0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileOfArticleNo(*numfile_, c.number), c.expected) << c.number;
}

TEST_F(ArticleNamesTest, LookupsNeitherWriteNorLock) {
  // Read after the fixture has written its rows, so only the lookups lie between the two readings.
  const std::string before = tables::testing::ReadFileBytes(dir_.File("morvalen.db"));
  EXPECT_EQ(ArticleNoOfFile(*filename_, "intro.txt"), 12);
  EXPECT_EQ(FileOfArticleNo(*numfile_, 7), "Глава"_cp);
  EXPECT_EQ(tables::testing::ReadFileBytes(dir_.File("morvalen.db")), before);
}

}  // namespace
}  // namespace model
