// `vantdb index rebuild/check` and the commands that keep the indexes in step, on a real
// database: clean after create, imports, puts and writes of other clients; differences found.
#include "tools/vantdb/index_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/vantdb/tool_support.h"

namespace vantdb {
namespace {

using namespace testing;

// A database made by vantdb create, which makes its indexes.
class IndexCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RunTool({"create", dir_.path()}).code, 0); }

  std::string File(const std::string& name, const std::string& bytes) const {
    return WriteFile(dir_, name, bytes);
  }
  Outcome Check() { return RunTool({"index", "check", dir_.path()}); }
  void Import(const std::string& cards) {
    const Outcome imported = RunTool(
        {"cards", "import",
         File("cards.tsv",
              "Topic\tArticleNo\tTitle\tInfo1\tInfo2\tMarkFirst\tMarkSecond\tDate\n" + cards),
         dir_.path()});
    ASSERT_EQ(imported.code, 0) << imported.err;
  }
  void Put(const std::string& number, const std::string& text) {
    const Outcome put = RunTool({"texts", "put", number, File("in.txt", text), dir_.path()});
    ASSERT_EQ(put.code, 0) << put.err;
  }
  std::string Rows(const char* sql) const { return SqlRows(dir_.Db(), sql); }

  TempDir dir_;
};

TEST_F(IndexCommands, CreateMakesBothIndexesAndImportsAndPutsKeepThemInStep) {
  Outcome check = Check();
  EXPECT_EQ(check.code, 0) << check.err;
  EXPECT_EQ(check.out.substr(0, check.out.find('\n')), "title index: 0 cards, ok");
  Import("1\t1\tКарта мира\t\t\t\t\t\n1\t2\tКарта неба\t\t\t\t\t\n2\t-3\tСнята\t\t\t\t\t\n");
  Put("1", "Мир и {небо|sky}\n");
  // The commands took their changes in already: nothing is left in the logs.
  EXPECT_EQ(Rows("SELECT (SELECT count(*) FROM engine_title_log),"
                 " (SELECT count(*) FROM engine_text_log)"),
            "0|0\n");
  // Another client's writes wait in the logs; the check takes them in and finds all well.
  ASSERT_EQ(Sql(dir_.Db(),
                "UPDATE carts SET Title = 'Атлас' WHERE ArticleNo = 2;"
                "DELETE FROM texts WHERE ArticleNo = 1;"),
            SQLITE_OK);
  check = Check();
  EXPECT_EQ(check.code, 0) << check.err;
  EXPECT_NE(check.out.find("title index: 2 cards, ok (took in 1 logged changes first)"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find(": 0 articles, ok (took in 1 logged changes first)"), std::string::npos)
      << check.out;
}

TEST_F(IndexCommands, CheckFindsIndexesOutOfStepAndRebuildMakesThemWhole) {
  Import("1\t1\tКарта\t\t\t\t\t\n");
  Put("1", "слово\n");
  // Writes that bypass the logs, as a client that dropped the triggers would make.
  ASSERT_EQ(Sql(dir_.Db(),
                "DROP TRIGGER engine_carts_titles_update;"
                "DROP TRIGGER engine_texts_words_update;"
                "UPDATE carts SET Title = 'Атлас';"
                "UPDATE texts SET Title = 'x';"),
            SQLITE_OK);
  Outcome check = Check();
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.err.find("no title index"), std::string::npos) << check.err;
  EXPECT_NE(check.err.find("no word index"), std::string::npos) << check.err;

  const Outcome rebuilt = RunTool({"index", "rebuild", dir_.path()});
  EXPECT_EQ(rebuilt.code, 0) << rebuilt.err;
  EXPECT_NE(rebuilt.out.find("title index: 1 card\n"), std::string::npos) << rebuilt.out;
  EXPECT_NE(rebuilt.out.find("text index: 1 article of "), std::string::npos) << rebuilt.out;
  check = Check();
  EXPECT_EQ(check.code, 0) << check.err;

  // A title index whose rows differ from the cards: each difference is told.
  ASSERT_EQ(Sql(dir_.Db(),
                "DROP TRIGGER engine_carts_titles_update;"
                "UPDATE carts SET Title = 'Карта';"
                "CREATE TRIGGER engine_carts_titles_update AFTER UPDATE ON carts"
                " BEGIN SELECT 1; END;"),
            SQLITE_OK);
  check = Check();
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.err.find("the title index holds an old title of card (1, 1)"), std::string::npos)
      << check.err;
}

TEST_F(IndexCommands, ADatabaseWithoutIndexesFailsTheCheckAndRebuildAddsThem) {
  ASSERT_EQ(Sql(dir_.Db(), "DROP TABLE engine_titles; DROP TABLE engine_words;"), SQLITE_OK);
  // The schema check is content: the program works without them.
  EXPECT_EQ(RunTool({"check", dir_.path()}).code, 0);
  Outcome check = Check();
  EXPECT_EQ(check.code, 1);
  EXPECT_EQ(RunTool({"index", "rebuild", dir_.path()}).code, 0);
  check = Check();
  EXPECT_EQ(check.code, 0) << check.err;
  EXPECT_EQ(RunTool({"index", "again", dir_.path()}).code, 2);
}

}  // namespace
}  // namespace vantdb
