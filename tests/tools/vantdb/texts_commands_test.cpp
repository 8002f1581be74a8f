// `vantdb texts put/get/check` and `vantdb links rebuild` on a real database: texts stored and
// printed back, names and references recorded, refused inputs that store nothing, the texts path
// of morvalen.env, and damaged rows found by the check.
#include "tools/vantdb/texts_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tables/test_support.h"
#include "tests/tools/vantdb/tool_support.h"

namespace vantdb {
namespace {

using testing::Outcome;
using testing::RunTool;
using testing::Sql;
using testing::SqlRows;
using testing::TempDir;

// Each test gets its own temporary directory with a database freshly made by the tool's own
// "create", so no state passes between tests. A test drives the tool through RunTool as a user
// would. It then looks past the tool's messages with direct SQL on the database and raw reads of
// the store file, which is also how the damaged states are made.
class TextsCommands : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so a failed "create" is reported once and
  // not as a string of follow-up errors.
  void SetUp() override { ASSERT_EQ(RunTool({"create", dir_.path()}).code, 0); }

  // Binary mode keeps "\r\n" and invalid bytes exactly as given. The stream is a temporary, so it
  // is flushed and closed at the end of its statement, before the tool can open the path. An
  // existing file is truncated, which lets a test rewrite morvalen.env midway.
  std::string File(const std::string& name, const std::string& bytes) const {
    const std::string path = dir_.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Every call reuses in.txt, so the input file holds only the latest text. Options go after the
  // directory, at the end of the command line.
  Outcome Put(const std::string& number, const std::string& text,
              const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {"texts", "put", number, File("in.txt", text), dir_.path()};
    args.insert(args.end(), options.begin(), options.end());
    return RunTool(args);
  }
  // Stores each (number, text) as it comes.
  void PutAll(const std::vector<std::pair<std::string, std::string>>& texts) {
    // ASSERT_EQ needs a function returning void, and it leaves only this helper: after a failed
    // put the remaining texts are not stored, but the calling test runs on with the failure
    // recorded.
    for (const auto& [number, text] : texts) ASSERT_EQ(Put(number, text).code, 0) << number;
  }
  Outcome Get(const std::string& number) { return RunTool({"texts", "get", number, dir_.path()}); }
  std::string Rows(const char* sql) const { return SqlRows(dir_.Db(), sql); }
  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A row reads target|referring article|title of the referring article, so "1|3|Three" means that
  // article 3, titled Three, links to article 1. The ORDER BY makes the result independent of the
  // order in which rows were inserted.
  std::string References() const {
    return Rows("SELECT TargetNo, ArticleNo, Title FROM infto ORDER BY TargetNo, ArticleNo");
  }

  TempDir dir_;
};

TEST_F(TextsCommands, PutThenGetGivesTheTextBackWithItsMarkup) {
  // The second link runs across a line end, and the mix of "\r\n", Cyrillic, box-drawing
  // characters, an empty line and leading spaces covers what a conversion could lose. The pieces
  // make five lines: two for the first sentence, one for the characters, one empty, and the
  // indented one without a line end.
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
  // Line ends come back as "\n" whatever the input used, and the last line gains one it did not
  // have. Braces and link targets are printed as stored.
  EXPECT_EQ(got.out,
            "Статья о {поиске|search} и о {links over\nthe line end|links}.\n"
            "Latin and кириллица: ёЁ №5 ·√¤ ░▒▓ │┤╡\n\n    indented last line\n");
  EXPECT_EQ(Rows("SELECT ArticleNo, Title FROM texts"), "12|Поиск статей\n");
  EXPECT_EQ(Rows("SELECT FileName, ArticleNo FROM filename"), "search|12\n");
  EXPECT_EQ(Rows("SELECT ArticleNo, FileName FROM numfile"), "12|search\n");
  // An empty file is an article of one blank line.
  ASSERT_EQ(Put("13", "").code, 0);
  // The lone line comes back as a single space, unlike the empty line inside article 12 above,
  // which is printed with nothing on it.
  EXPECT_EQ(Get("13").out, " \n");
}

TEST_F(TextsCommands, PutKeepsTheTitleWhenNoneIsGivenAndReplacesATextThatGrew) {
  ASSERT_EQ(Put("5", "short", {"--title", "Kept"}).code, 0);
  // The text grows from 5 characters to two lines of 200, each still under the limit of 255, so
  // the new text cannot fit in the bytes of the old one. Without --title the put must leave the
  // Title column alone.
  ASSERT_EQ(Put("5", std::string(200, 'x') + "\n" + std::string(200, 'y')).code, 0);
  EXPECT_EQ(Rows("SELECT Title FROM texts WHERE ArticleNo = 5"), "Kept\n");
  EXPECT_EQ(Get("5").out, std::string(200, 'x') + "\n" + std::string(200, 'y') + "\n");
}

TEST_F(TextsCommands, PutReplacesOnlyTheReferencesOfItsOwnArticle) {
  ASSERT_EQ(Put("1", "one", {"--name", "one"}).code, 0);
  ASSERT_EQ(Put("2", "two", {"--name", "two"}).code, 0);
  // Article 3 names "one" twice, yet the rows expected below hold only one 1|3 pair: a reference
  // is recorded once per target and article.
  ASSERT_EQ(Put("3", "{to one|one} and {to two|two} and {again|one}", {"--title", "Three"}).code,
            0);
  ASSERT_EQ(Put("4", "{back to one|one}", {"--title", "Four"}).code, 0);
  EXPECT_EQ(References(), "1|3|Three\n1|4|Four\n2|3|Three\n");
  // Article 3 now names only article 2, and a target "filename" lacks, which is told.
  const Outcome put = Put("3", "{to two|two}, {nowhere|nobody}", {"--title", "Three"});
  // A link to an unknown name is a notice and no refusal: the exit code stays 0, the text is
  // stored, and only that reference is left out. The row 1|3 must go because the new text no
  // longer names "one", while article 4's row for the same target must survive.
  ASSERT_EQ(put.code, 0) << put.err;
  EXPECT_NE(put.err.find("\"nobody\", which is not in filename"), std::string::npos) << put.err;
  EXPECT_EQ(References(), "1|4|Four\n2|3|Three\n");
}

TEST_F(TextsCommands, RefusedInputsStoreNothing) {
  // This article owns the name that a later case tries to take. It is also the baseline: after all
  // the refusals, its rows must be the only ones in texts and filename.
  ASSERT_EQ(Put("9", "a name of its own", {"--name", "taken"}).code, 0);
  struct Case {
    std::vector<std::string> args;  // after "texts"
    std::string text;               // the input file
    std::string message;
    int code;  // 2 for a bad command line, 1 for a refused input
  };
  const std::string long_line(256, 'a');
  // The numbers cover zero, a negative that must not be read as an option, trailing letters and a
  // value too large for 32 bits. "\xC3" followed by a space is a broken UTF-8 sequence, whereas
  // the euro sign is valid UTF-8 with no place in code page 866. The same euro sign gives code 1
  // in the text and code 2 in --title, because the title is part of the command line.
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
    // The first two entries of a case go before the file and directory and the rest after them, so
    // each case needs at least two. A closing "--title" thus really is the last argument and has
    // no value to take.
    std::vector<std::string> args = {"texts", c.args[0], c.args[1], File("in.txt", c.text),
                                     dir_.path()};
    args.insert(args.end(), c.args.begin() + 2, c.args.end());
    const Outcome outcome = RunTool(args);
    EXPECT_EQ(outcome.code, c.code) << c.args[1] << " " << c.text;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
  // Checked once after the loop: a row for article 7 left by any one of the refused puts would
  // show up here.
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
  // The failure is told on the error stream only, so output redirected to a file never holds a
  // message in place of a text.
  EXPECT_EQ(got.out, "");
}

TEST_F(TextsCommands, TheTextsPathOfMorvalenEnvHoldsTheStoreFile) {
  std::filesystem::create_directory(dir_.path() + "/store");
  // The texts path is the eighth line, after six zeros and an empty line. Being relative, "store"
  // is taken from the database directory, as the two existence checks show.
  File("morvalen.env", "0\n0\n0\n0\n0\n0\n\nstore\n");
  ASSERT_EQ(Put("3", "in the texts path").code, 0);
  EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/store/texts.res"));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/texts.res"));
  EXPECT_EQ(Get("3").out, "in the texts path\n");
  // A drive that is not mapped: a message and nothing done.
  File("morvalen.env", "0\n0\n0\n0\n0\n0\n\nQ:\\texts\n");
  // Clears a mapping that the developer's environment might hold. Otherwise Q: could resolve and
  // the put might succeed.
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
  // Neither article 77 nor 88 has a text, so a rebuild that only added missing rows would leave
  // this one behind.
  ASSERT_EQ(Sql(dir_.Db(), "INSERT INTO infto VALUES (77, 88, 'stale')"), 0);
  const Outcome rebuilt = RunTool({"links", "rebuild", dir_.path()});
  ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
  // The three are 1 to 2, which the first put could not resolve, 2 to 1, and 2 to itself.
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

  // Three short texts make a file far smaller than 100000 bytes, so this offset lies beyond its
  // end.
  ASSERT_EQ(Sql(dir_.Db(), "UPDATE texts SET Offset = 100000 WHERE ArticleNo = 1"), 0);
  // The record of article 2 gets a type id nobody registered.
  const std::string offset = Rows("SELECT Offset FROM texts WHERE ArticleNo = 2");
  {
    // Opening for both reading and writing keeps the contents; with out alone the file would be
    // truncated and every record lost. The inner block closes the stream, so the two bytes are on
    // disk before the check runs.
    std::fstream file(dir_.path() + "/texts.res", std::ios::in | std::ios::out | std::ios::binary);
    // The query result ends in a newline, at which std::stoi simply stops.
    file.seekp(std::stoi(offset));
    file.write("\xEE\xEE", 2);
  }
  const Outcome damaged = RunTool({"texts", "check", dir_.path()});
  EXPECT_EQ(damaged.code, 1);
  EXPECT_NE(damaged.err.find("article 1: points outside"), std::string::npos) << damaged.err;
  EXPECT_NE(damaged.err.find("article 2: holds a damaged record"), std::string::npos)
      << damaged.err;
  // The undamaged article must not be named at all, which shows that damage in two records does
  // not spoil the reading of a third.
  EXPECT_EQ(damaged.err.find("article 3"), std::string::npos) << damaged.err;
  EXPECT_NE(damaged.err.find("2 of 3 texts damaged"), std::string::npos) << damaged.err;
  // The damaged text is not printed as if it were one, nor are references made up for it.
  EXPECT_EQ(Get("2").code, 1);
  const Outcome rebuilt = RunTool({"links", "rebuild", dir_.path()});
  EXPECT_EQ(rebuilt.code, 1);
  EXPECT_NE(rebuilt.err.find("2 texts could not be read"), std::string::npos) << rebuilt.err;
}

TEST_F(TextsCommands, LinksRebuildKeepsTheReferencesOfAnUnreadableTextAndAFailureChangesNothing) {
  ASSERT_EQ(Put("1", "{to two|two}", {"--title", "One", "--name", "one"}).code, 0);
  ASSERT_EQ(Put("2", "{to one|one}", {"--title", "Two", "--name", "two"}).code, 0);
  ASSERT_EQ(Put("3", "{to one|one}", {"--title", "Three", "--name", "three"}).code, 0);
  // Needed because article 1 was stored before "two" had a name, so its reference is missing until
  // this first rebuild.
  ASSERT_EQ(RunTool({"links", "rebuild", dir_.path()}).code, 0);
  const std::string all = "1|2|Two\n1|3|Three\n2|1|One\n";
  ASSERT_EQ(References(), all);

  // Article 2's row points outside the file: its reference stays, the others are rebuilt.
  ASSERT_EQ(Sql(dir_.Db(),
                "UPDATE texts SET Offset = 100000 WHERE ArticleNo = 2; "
                "DELETE FROM infto WHERE ArticleNo = 3"),
            0);
  const Outcome unreadable = RunTool({"links", "rebuild", dir_.path()});
  EXPECT_EQ(unreadable.code, 1);
  EXPECT_NE(unreadable.err.find("1 text could not be read; their references are kept"),
            std::string::npos)
      << unreadable.err;
  EXPECT_EQ(References(), all);

  // A write refused half-way (a trigger of another program's) undoes the whole rebuild.
  ASSERT_EQ(Sql(dir_.Db(),
                "DELETE FROM infto WHERE ArticleNo = 3; "
                "INSERT INTO infto VALUES (9, 8, 'stale'); "
                "CREATE TRIGGER refuse BEFORE INSERT ON infto WHEN NEW.ArticleNo = 3 "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            0);
  const std::string before = References();
  const Outcome failed = RunTool({"links", "rebuild", dir_.path()});
  EXPECT_EQ(failed.code, 1);
  EXPECT_NE(failed.err.find("nothing was changed"), std::string::npos) << failed.err;
  EXPECT_EQ(References(), before);
}

TEST_F(TextsCommands, RowsThatShareBytesAreNamedByTheCheckAndSavingEitherChangesNoByte) {
  PutAll({{"16", "sixteen"}, {"17", "seventeen"}, {"18", "eighteen"}});
  // Row 17 takes over the offset, size and room of row 16, so both rows describe exactly the same
  // bytes. The bytes of "seventeen" stay in the file, but no row leads to them.
  ASSERT_EQ(Sql(dir_.Db(),
                "UPDATE texts SET (Offset, Size, Room) = "
                "(SELECT Offset, Size, Room FROM texts WHERE ArticleNo = 16) "
                "WHERE ArticleNo = 17"),
            0);
  const Outcome check = RunTool({"texts", "check", dir_.path()});
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.err.find("article 17: its record shares bytes 0 to 16 of " + dir_.path() +
                           "/texts.res with the record of article 16"),
            std::string::npos)
      << check.err;
  // The message names article 17, but both sharers count as damaged; only article 18 is sound.
  EXPECT_NE(check.err.find("2 of 3 texts damaged"), std::string::npos) << check.err;

  const std::string store = dir_.path() + "/texts.res";
  const std::string bytes = ReadBytes(store);
  // Tried from both sides, because a write through either row would change the text of the other.
  // The refusal must name the other article each time and leave the store file byte for byte as it
  // was.
  for (const auto& [article, other] : {std::pair{"16", "17"}, std::pair{"17", "16"}}) {
    const Outcome put = Put(article, "a new text");
    EXPECT_EQ(put.code, 1);
    EXPECT_NE(put.err.find(std::string("Текст статьи ") + article +
                           " не записан: его место в файле текстов занято и статьёй " + other),
              std::string::npos)
        << put.err;
    EXPECT_EQ(ReadBytes(store), bytes);
  }
  EXPECT_EQ(Get("16").out, "sixteen\n");
  EXPECT_EQ(Get("17").out, "sixteen\n");
}

TEST_F(TextsCommands, CheckRepairCopiesEveryReadableTextIntoAFreshStoreAndKeepsTheOldFile) {
  PutAll({{"1", "one"}, {"2", "two"}, {"3", "three"}, {"4", "four"}, {"5", "five"}});
  // 1's room reaches into 2, 3 shares 2's record, 4 points outside the file; 5 is sound.
  ASSERT_EQ(Sql(dir_.Db(),
                "UPDATE texts SET Room = 200 WHERE ArticleNo = 1; "
                "UPDATE texts SET (Offset, Size) = "
                "(SELECT Offset, Size FROM texts WHERE ArticleNo = 2) "
                "WHERE ArticleNo = 3; "
                "UPDATE texts SET Offset = 100000 WHERE ArticleNo = 4"),
            0);
  const std::string store = dir_.path() + "/texts.res";
  const std::string old_bytes = ReadBytes(store);
  const Outcome check = RunTool({"texts", "check", dir_.path()});
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.err.find("article 2: it begins in the room of article 1"), std::string::npos)
      << check.err;

  const Outcome repair = RunTool({"texts", "check", dir_.path(), "--repair"});
  // The repair is carried out and still returns 1, because one text was lost. Its row is dropped
  // from the table, as the article list checked further down shows.
  EXPECT_EQ(repair.code, 1) << "article 4 could not be read";
  EXPECT_NE(repair.out.find("article 3: shared its bytes; it has a copy of its own now"),
            std::string::npos)
      << repair.out;
  EXPECT_NE(repair.err.find("article 4: could not be read (offset 100000"), std::string::npos)
      << repair.err;
  EXPECT_NE(repair.out.find("4 texts copied into a fresh store; the old file is kept as " + store +
                            ".old"),
            std::string::npos)
      << repair.out;
  // The old file must stay byte for byte the same, since it is the only place where texts that no
  // row reaches any more, such as "three", can still be found.
  EXPECT_EQ(ReadBytes(store + ".old"), old_bytes);

  const Outcome clean = RunTool({"texts", "check", dir_.path()});
  EXPECT_EQ(clean.code, 0) << clean.err;
  EXPECT_NE(clean.out.find("4 texts, ok"), std::string::npos) << clean.out;
  EXPECT_EQ(Rows("SELECT ArticleNo FROM texts"), "1\n2\n3\n5\n");
  // std::pair deduces const char* for both members whatever the length of the literals, so the
  // list has one element type. Article 3 reads "two": the repair copies what its row pointed to
  // and does not bring back "three".
  for (const auto& [article, text] : {std::pair{"1", "one\n"}, std::pair{"2", "two\n"},
                                      std::pair{"3", "two\n"}, std::pair{"5", "five\n"}}) {
    EXPECT_EQ(Get(article).out, text) << article;
  }
  // A second repair of a sound store has nothing to do; a later one keeps the file anew.
  const Outcome again = RunTool({"texts", "check", dir_.path(), "--repair"});
  EXPECT_EQ(again.code, 0);
  EXPECT_NE(again.out.find("4 texts, ok"), std::string::npos) << again.out;
  // "texts.res.old" is already taken by the first repair, so a needless second copy would appear
  // under this name.
  EXPECT_FALSE(std::filesystem::exists(store + ".old2"));
}

// On a server the repair writes the store, its kept copy and the rows in one transaction.
TEST(TextsCommandsOnAServer, CheckRepairKeepsTheOldStoreInTheDatabaseAndMendsTheRows) {
  tables::testing::TestDatabase server(tables::testing::EngineKind::kServer);
  // Without a configured server the test is skipped and not failed. This has to come before
  // Create, which needs the server.
  if (!server.configured()) GTEST_SKIP() << server.why();
  std::string detail;
  ASSERT_EQ(server.Create(&detail), tables::code::kOk) << detail;
  const std::string& dir = server.dir();  // its morvalen.pg names the server
  for (const auto& [number, text] :
       {std::pair{"1", "one"}, std::pair{"2", "two"}, std::pair{"3", "three"}}) {
    const std::string file = dir + "/in.txt";
    std::ofstream(file) << text;
    ASSERT_EQ(RunTool({"texts", "put", number, file, dir}).code, 0) << number;
  }
  // 2 shares 1's record, 3 points outside the store.
  ASSERT_EQ(server.Sql("UPDATE texts SET (\"offset\", size) = (SELECT \"offset\", size FROM "
                       "texts WHERE articleno = 1) WHERE articleno = 2;"
                       "UPDATE texts SET \"offset\" = 100000 WHERE articleno = 3"),
            "");
  // Read before the repair, to be compared with the size of the kept copy afterwards.
  const std::string size_before = server.SqlValue("SELECT size FROM engine_store_files");
  // The database is named by its connection string here and by its directory in the later calls,
  // so both ways of reaching a server are used.
  const Outcome repair = RunTool({"texts", "check", "--database", server.conninfo(), "--repair"});
  EXPECT_EQ(repair.code, 1) << "article 3 could not be read";
  EXPECT_NE(repair.out.find("article 2: shared its bytes"), std::string::npos) << repair.out;
  EXPECT_NE(repair.out.find("the old file is kept as texts.res.old in the database"),
            std::string::npos)
      << repair.out;
  // A connection string can carry a password, so the messages must speak of "the database" without
  // quoting it.
  EXPECT_EQ(repair.out.find(server.conninfo()), std::string::npos);
  EXPECT_EQ(server.SqlValue("SELECT size FROM engine_store_files WHERE name = 'texts.res.old'"),
            size_before);
  EXPECT_EQ(server.SqlValue("SELECT string_agg(articleno::text, ',' ORDER BY articleno) "
                            "FROM texts"),
            "1,2");
  const Outcome clean = RunTool({"texts", "check", dir});
  EXPECT_EQ(clean.code, 0) << clean.err;
  EXPECT_EQ(RunTool({"texts", "get", "2", dir}).out, "one\n");
  // A later repair keeps the store under the next name.
  ASSERT_EQ(server.Sql("UPDATE texts SET \"offset\" = 100000 WHERE articleno = 2"), "");
  EXPECT_EQ(RunTool({"texts", "check", dir, "--repair"}).code, 1);
  EXPECT_EQ(server.SqlValue("SELECT count(*) FROM engine_store_files WHERE name = "
                            "'texts.res.old2'"),
            "1");
}

TEST_F(TextsCommands, ExportWritesTheStoreFilesByteForByteAndNeverOverAFile) {
  // The store under the texts path, private additions beside the database.
  std::filesystem::create_directory(dir_.path() + "/store");
  File("morvalen.env", "0\n0\n0\n0\n0\n0\n\nstore\n");
  // Article 1 is stored twice, the second time with a text too long for its first place. The
  // export must copy the store as it stands, yet report 2 rows and not 3 puts.
  PutAll({{"1", "first"},
          {"2", "second"},
          {"1", "first, and longer than its room: " + std::string(80, 'x')}});
  // The length is given because the bytes include zeros, at which a plain string literal would
  // end. The letter n is no hexadecimal digit, so it closes the last escape and stands as the
  // tenth byte.
  const std::string notes = std::string("\x10\x27\x01\x00\x08\x00\x08\x00\x01n", 10);
  File("private.res", notes);
  ASSERT_EQ(Sql(dir_.Db(), "INSERT INTO privtexts VALUES (1, 0, 10, 10, 'n')"), SQLITE_OK);

  // A separate directory, so that it holds nothing but exported files and can be counted exactly
  // at the end.
  TempDir out;
  const std::string texts = out.path() + "/texts.res";
  const std::string privates = out.path() + "/private.res";
  const Outcome exported = RunTool({"texts", "export", dir_.path(), texts, "--private", privates});
  ASSERT_EQ(exported.code, 0) << exported.err;
  EXPECT_EQ(ReadBytes(texts), ReadBytes(dir_.path() + "/store/texts.res"));
  EXPECT_EQ(ReadBytes(privates), notes);
  EXPECT_NE(exported.out.find("2 rows of texts point into it"), std::string::npos) << exported.out;
  // The mask keeps only the read, write and execute bits, and these must be exactly 0644: a
  // scratch file's narrower permissions must not carry over to the result.
  EXPECT_EQ(std::filesystem::status(texts).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644));

  // A file of that name stays as it is, and no scratch file is left beside it.
  std::ofstream(texts) << "mine";
  const Outcome refused = RunTool({"texts", "export", dir_.path(), texts});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("exists"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadBytes(texts), "mine");
  // Just texts.res and private.res; a scratch file left by the refused export would make it three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(TextsCommands, BadCommandLinesAreToldHowToCallThem) {
  // Besides missing and surplus arguments, the list has an option that belongs to another command
  // ("get" with --private) and a directory given together with --database. Names such as "a" lead
  // to no database, so code 2 instead of 1 shows that the command line is refused before anything
  // is opened.
  const std::vector<std::vector<std::string>> cases = {{"texts"},
                                                       {"texts", "remove", "1"},
                                                       {"texts", "get"},
                                                       {"links"},
                                                       {"links", "drop"},
                                                       {"texts", "put", "1"},
                                                       {"texts", "check", "a", "b"},
                                                       {"texts", "check", "--fix"},
                                                       {"texts", "export"},
                                                       {"texts", "export", "a", "b", "c"},
                                                       {"texts", "get", "1", "--private", "f"},
                                                       {"texts", "check", "a", "--database", "x"}};
  for (const auto& args : cases) {
    const Outcome outcome = RunTool(args);
    EXPECT_EQ(outcome.code, 2) << args.size();
    EXPECT_NE(outcome.err.find("; see vantdb --help\n"), std::string::npos) << outcome.err;
  }
}

}  // namespace
}  // namespace vantdb
