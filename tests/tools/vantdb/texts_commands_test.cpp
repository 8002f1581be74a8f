// `vantdb texts put/get/check` and `vantdb links rebuild` on a real database: texts stored and
// printed back, names and references recorded, refused inputs that store nothing, the texts path
// of morvalen.env, and damaged rows found by the check.
#include "tools/vantdb/texts_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/vantdb/tool_support.h"

namespace vantdb {
namespace {

using testing::Outcome;
using testing::RunTool;
using testing::Sql;
using testing::SqlRows;
using testing::TempDir;

class TextsCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RunTool({"create", dir_.path()}).code, 0); }

  std::string File(const std::string& name, const std::string& bytes) const {
    const std::string path = dir_.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  Outcome Put(const std::string& number, const std::string& text,
              const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {"texts", "put", number, File("in.txt", text), dir_.path()};
    args.insert(args.end(), options.begin(), options.end());
    return RunTool(args);
  }
  Outcome Get(const std::string& number) { return RunTool({"texts", "get", number, dir_.path()}); }
  std::string Rows(const char* sql) const { return SqlRows(dir_.Db(), sql); }
  std::string References() const {
    return Rows("SELECT TargetNo, ArticleNo, Title FROM infto ORDER BY TargetNo, ArticleNo");
  }

  TempDir dir_;
};

TEST_F(TextsCommands, PutThenGetGivesTheTextBackWithItsMarkup) {
  const std::string text =
      "Статья о {поиске|search} и о {links over\r\nthe line end|links}.\r\n"
      "Latin and кириллица: ёЁ №5 ·√¤ ░▒▓ │┤╡\r\n"
      "\r\n"
      "    indented last line";
  const Outcome put = Put("12", text, {"--title", "Поиск статей", "--name", "search"});
  ASSERT_EQ(put.code, 0) << put.err;
  EXPECT_NE(put.out.find("stored article 12: 5 lines"), std::string::npos) << put.out;
  const Outcome got = Get("12");
  ASSERT_EQ(got.code, 0) << got.err;
  EXPECT_EQ(got.out,
            "Статья о {поиске|search} и о {links over\nthe line end|links}.\n"
            "Latin and кириллица: ёЁ №5 ·√¤ ░▒▓ │┤╡\n\n    indented last line\n");
  EXPECT_EQ(Rows("SELECT ArticleNo, Title FROM texts"), "12|Поиск статей\n");
  EXPECT_EQ(Rows("SELECT FileName, ArticleNo FROM filename"), "search|12\n");
  EXPECT_EQ(Rows("SELECT ArticleNo, FileName FROM numfile"), "12|search\n");
  // An empty file is an article of one blank line.
  ASSERT_EQ(Put("13", "").code, 0);
  EXPECT_EQ(Get("13").out, " \n");
}

TEST_F(TextsCommands, PutKeepsTheTitleWhenNoneIsGivenAndReplacesATextThatGrew) {
  ASSERT_EQ(Put("5", "short", {"--title", "Kept"}).code, 0);
  ASSERT_EQ(Put("5", std::string(200, 'x') + "\n" + std::string(200, 'y')).code, 0);
  EXPECT_EQ(Rows("SELECT Title FROM texts WHERE ArticleNo = 5"), "Kept\n");
  EXPECT_EQ(Get("5").out, std::string(200, 'x') + "\n" + std::string(200, 'y') + "\n");
}

TEST_F(TextsCommands, PutReplacesOnlyTheReferencesOfItsOwnArticle) {
  ASSERT_EQ(Put("1", "one", {"--name", "one"}).code, 0);
  ASSERT_EQ(Put("2", "two", {"--name", "two"}).code, 0);
  ASSERT_EQ(Put("3", "{to one|one} and {to two|two} and {again|one}", {"--title", "Three"}).code,
            0);
  ASSERT_EQ(Put("4", "{back to one|one}", {"--title", "Four"}).code, 0);
  EXPECT_EQ(References(), "1|3|Three\n1|4|Four\n2|3|Three\n");
  // Article 3 now names only article 2, and a target "filename" lacks, which is told.
  const Outcome put = Put("3", "{to two|two}, {nowhere|nobody}", {"--title", "Three"});
  ASSERT_EQ(put.code, 0) << put.err;
  EXPECT_NE(put.err.find("\"nobody\", which is not in filename"), std::string::npos) << put.err;
  EXPECT_EQ(References(), "1|4|Four\n2|3|Three\n");
}

TEST_F(TextsCommands, RefusedInputsStoreNothing) {
  ASSERT_EQ(Put("9", "a name of its own", {"--name", "taken"}).code, 0);
  struct Case {
    std::vector<std::string> args;  // after "texts"
    std::string text;               // the input file
    std::string message;
    int code;  // 2 for a bad command line, 1 for a refused input
  };
  const std::string long_line(256, 'a');
  const std::vector<Case> cases = {
      {{"put", "0"}, "x", "is not an article number", 2},
      {{"put", "-3"}, "x", "is not an article number", 2},
      {{"put", "12x"}, "x", "is not an article number", 2},
      {{"put", "99999999999"}, "x", "is not an article number", 2},
      {{"put", "7"}, "ok\n" + long_line + "\n", "in.txt:2: 256 characters, more than 255", 1},
      {{"put", "7"}, "euro € sign", "in.txt:1: holds a character that code page 866 lacks", 1},
      {{"put", "7"}, "bad \xC3 byte", "in.txt:1: holds a character", 1},
      {{"put", "7", "--name", "taken"}, "x", "the name \"taken\" belongs to article 9", 1},
      {{"put", "7", "--title"}, "x", "--title needs a value", 2},
      {{"put", "7", "--colour", "red"}, "x", "unknown option --colour", 2},
      {{"put", "7", "--title", "€"}, "x", "the title holds a character that code page 866", 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"texts", c.args[0], c.args[1], File("in.txt", c.text),
                                     dir_.path()};
    args.insert(args.end(), c.args.begin() + 2, c.args.end());
    const Outcome outcome = RunTool(args);
    EXPECT_EQ(outcome.code, c.code) << c.args[1] << " " << c.text;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
  EXPECT_EQ(Rows("SELECT ArticleNo FROM texts"), "9\n");
  EXPECT_EQ(Rows("SELECT FileName, ArticleNo FROM filename"), "taken|9\n");
  const Outcome missing = RunTool({"texts", "put", "7", dir_.path() + "/none.txt", dir_.path()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("none.txt: cannot be opened"), std::string::npos);
}

TEST_F(TextsCommands, GetOfAnArticleWithoutATextFails) {
  const Outcome got = Get("44");
  EXPECT_EQ(got.code, 1);
  EXPECT_NE(got.err.find("article 44 has no stored text"), std::string::npos) << got.err;
  EXPECT_EQ(got.out, "");
}

TEST_F(TextsCommands, TheTextsPathOfMorvalenEnvHoldsTheStoreFile) {
  std::filesystem::create_directory(dir_.path() + "/store");
  File("morvalen.env", "0\n0\n0\n0\n0\n0\n\nstore\n");
  ASSERT_EQ(Put("3", "in the texts path").code, 0);
  EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/store/texts.res"));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/texts.res"));
  EXPECT_EQ(Get("3").out, "in the texts path\n");
  // A drive that is not mapped: a message and nothing done.
  File("morvalen.env", "0\n0\n0\n0\n0\n0\n\nQ:\\texts\n");
  unsetenv("VANTARO_DRIVE_Q");
  const Outcome unmapped = Put("4", "x");
  EXPECT_EQ(unmapped.code, 1);
  EXPECT_NE(unmapped.err.find("VANTARO_DRIVE_Q"), std::string::npos) << unmapped.err;
}

TEST_F(TextsCommands, LinksRebuildRecomputesEveryReference) {
  ASSERT_EQ(Put("1", "{to two|two}", {"--title", "One", "--name", "one"}).code, 0);
  ASSERT_EQ(Put("2", "{to one|one} {self|two}", {"--title", "Two", "--name", "two"}).code, 0);
  // Article 1 was stored before "two" had a name: its link was not resolved then.
  EXPECT_EQ(References(), "1|2|Two\n2|2|Two\n");
  ASSERT_EQ(Sql(dir_.Db(), "INSERT INTO infto VALUES (77, 88, 'stale')"), 0);
  const Outcome rebuilt = RunTool({"links", "rebuild", dir_.path()});
  ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
  EXPECT_EQ(rebuilt.out, "infto: 3 references from 2 texts\n");
  EXPECT_EQ(References(), "1|2|Two\n2|1|One\n2|2|Two\n");
}

TEST_F(TextsCommands, CheckFindsRowsOutsideTheFileAndDamagedRecords) {
  ASSERT_EQ(Put("1", "first").code, 0);
  ASSERT_EQ(Put("2", "second").code, 0);
  ASSERT_EQ(Put("3", "third").code, 0);
  const Outcome healthy = RunTool({"texts", "check", dir_.path()});
  EXPECT_EQ(healthy.code, 0) << healthy.err;
  EXPECT_NE(healthy.out.find("3 texts, ok"), std::string::npos) << healthy.out;

  ASSERT_EQ(Sql(dir_.Db(), "UPDATE texts SET Offset = 100000 WHERE ArticleNo = 1"), 0);
  // The record of article 2 gets a type id nobody registered.
  const std::string offset = Rows("SELECT Offset FROM texts WHERE ArticleNo = 2");
  {
    std::fstream file(dir_.path() + "/texts.res", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::stoi(offset));
    file.write("\xEE\xEE", 2);
  }
  const Outcome damaged = RunTool({"texts", "check", dir_.path()});
  EXPECT_EQ(damaged.code, 1);
  EXPECT_NE(damaged.err.find("article 1: points outside"), std::string::npos) << damaged.err;
  EXPECT_NE(damaged.err.find("article 2: holds a damaged record"), std::string::npos)
      << damaged.err;
  EXPECT_EQ(damaged.err.find("article 3"), std::string::npos) << damaged.err;
  EXPECT_NE(damaged.err.find("2 of 3 texts damaged"), std::string::npos) << damaged.err;
  // The damaged text is not printed as if it were one, nor are references made up for it.
  EXPECT_EQ(Get("2").code, 1);
  const Outcome rebuilt = RunTool({"links", "rebuild", dir_.path()});
  EXPECT_EQ(rebuilt.code, 1);
  EXPECT_NE(rebuilt.err.find("2 texts could not be read"), std::string::npos) << rebuilt.err;
}

TEST_F(TextsCommands, BadCommandLinesAreToldHowToCallThem) {
  const std::vector<std::vector<std::string>> cases = {{"texts"},
                                                       {"texts", "remove", "1"},
                                                       {"texts", "get"},
                                                       {"links"},
                                                       {"links", "drop"},
                                                       {"texts", "put", "1"},
                                                       {"texts", "check", "a", "b"}};
  for (const auto& args : cases) {
    const Outcome outcome = RunTool(args);
    EXPECT_EQ(outcome.code, 2) << args.size();
    EXPECT_NE(outcome.err.find("; see vantdb --help\n"), std::string::npos) << outcome.err;
  }
}

}  // namespace
}  // namespace vantdb
