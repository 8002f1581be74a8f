// `vantdb copy`: a whole database into an empty one, every value and every store byte carried
// over, counted on both sides; refusals of a target that is not empty, and a failure that leaves
// the target as it was.
#include "tools/vantdb/copy_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/tables/test_support.h"
#include "tests/tools/vantdb/tool_support.h"

namespace vantdb {
namespace {

using testing::Outcome;
using testing::RunTool;
using testing::Sql;
using testing::SqlRows;
using testing::TempDir;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every row of the six tables, in key order, as SQLite holds them.
std::string Dump(const TempDir& dir) {
  std::string dump;
  for (const char* sql :
       {"SELECT * FROM carts ORDER BY 1, 2", "SELECT * FROM texts ORDER BY 1",
        "SELECT * FROM infto ORDER BY 1, 2", "SELECT * FROM filename ORDER BY 1",
        "SELECT * FROM numfile ORDER BY 1", "SELECT * FROM privtexts ORDER BY 1"}) {
    dump += std::string(sql) + "\n" + SqlRows(dir.Db(), sql);
  }
  return dump;
}

class CopyCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunTool({"create", from_.path()}).code, 0);
    ASSERT_EQ(RunTool({"create", to_.path()}).code, 0);
  }

  // A source with every kind of value: blanks, Cyrillic, a withdrawn card, dates, marks, texts
  // in texts.res and a private addition in private.res.
  void FillSource() {
    const std::string text = from_.path() + "/in.txt";
    std::ofstream(text) << "Second text\n";
    ASSERT_EQ(
        RunTool({"texts", "put", "2", text, from_.path(), "--name", "second", "--title", "2nd"})
            .code,
        0);
    std::ofstream(text) << "Текст со {ссылкой|second}.\n";
    ASSERT_EQ(RunTool({"texts", "put", "1", text, from_.path(), "--title", "Первая"}).code, 0);
    ASSERT_EQ(Sql(from_.Db(),
                  "INSERT INTO carts VALUES (1, 1, 'Первая', 'инфо', NULL, 'A', NULL, "
                  "'1999-11-15'), (1, -2, 'Снята', NULL, 'x', NULL, 'Z', NULL), (300, 2, "
                  "'Second', NULL, NULL, NULL, NULL, '2024-02-29');"
                  "INSERT INTO privtexts VALUES (1, 0, 10, 74, 'заметка')"),
              SQLITE_OK);
    std::ofstream(from_.path() + "/private.res", std::ios::binary)
        << std::string("\x10\x27\x01\x00\x08\x00\x08\x00\x01n", 10) + std::string(64, ' ');
  }

  Outcome Copy() { return RunTool({"copy", from_.path(), to_.path()}); }

  TempDir from_;
  TempDir to_;
};

TEST_F(CopyCommand, EveryRowAndEveryStoreByteArriveAndBothSidesAreCounted) {
  ASSERT_NO_FATAL_FAILURE(FillSource());
  const Outcome copied = Copy();
  ASSERT_EQ(copied.code, 0) << copied.err;
  EXPECT_EQ(Dump(to_), Dump(from_));
  EXPECT_EQ(ReadBytes(to_.path() + "/texts.res"), ReadBytes(from_.path() + "/texts.res"));
  EXPECT_EQ(ReadBytes(to_.path() + "/private.res"), ReadBytes(from_.path() + "/private.res"));
  for (const char* line : {"carts: 3 rows in the source, 3 in the copy\n",
                           "infto: 1 row in the source, 1 in the copy\n",
                           "privtexts: 1 row in the source, 1 in the copy\n",
                           "copied: the copy holds what the source holds\n"}) {
    EXPECT_NE(copied.out.find(line), std::string::npos) << line << copied.out;
  }
  // The copy is a sound database whose indexes were made from what it holds.
  EXPECT_EQ(RunTool({"texts", "check", to_.path()}).code, 0);
  const Outcome indexes = RunTool({"index", "check", to_.path()});
  EXPECT_EQ(indexes.code, 0) << indexes.err;
  EXPECT_EQ(RunTool({"texts", "get", "1", to_.path()}).out, "Текст со {ссылкой|second}.\n");
}

TEST_F(CopyCommand, ATargetThatIsNotEmptyIsRefusedAndLeftAsItWas) {
  ASSERT_NO_FATAL_FAILURE(FillSource());
  struct Case {
    const char* what;
    const char* sql;   // a row the target holds already, or nothing
    const char* file;  // a store file that holds bytes already, or nothing
    const char* said;
  };
  const Case cases[] = {
      {"a card", "INSERT INTO carts (Topic, ArticleNo) VALUES (5, 5)", nullptr,
       "carts holds 1 row"},
      {"a name", "INSERT INTO numfile VALUES (7, 'seven')", nullptr, "numfile holds 1 row"},
      {"bytes of texts.res", nullptr, "texts.res", "texts.res: holds 3 bytes"},
      {"bytes of private.res", nullptr, "private.res", "private.res: holds 3 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir target;
    ASSERT_EQ(RunTool({"create", target.path()}).code, 0);
    if (c.sql != nullptr) {
      ASSERT_EQ(Sql(target.Db(), c.sql), SQLITE_OK);
    }
    if (c.file != nullptr) std::ofstream(target.path() + "/" + c.file) << "old";
    const std::string before = Dump(target);
    const Outcome refused = RunTool({"copy", from_.path(), target.path()});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find(c.said), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("not empty"), std::string::npos) << refused.err;
    EXPECT_EQ(Dump(target), before);
    if (c.file != nullptr) {
      EXPECT_EQ(ReadBytes(target.path() + "/" + c.file), "old");
    }
  }
}

TEST_F(CopyCommand, ARowThatCannotBeCopiedLeavesTheTargetEmpty) {
  ASSERT_NO_FATAL_FAILURE(FillSource());
  // The last table holds a value no field can take: everything before it is undone, the store
  // files written for the copy are removed again.
  ASSERT_EQ(Sql(from_.Db(), "INSERT INTO privtexts VALUES (9, 'not a number', 1, 1, 't')"),
            SQLITE_OK);
  const std::string before = Dump(to_);
  const Outcome failed = Copy();
  EXPECT_EQ(failed.code, 1);
  EXPECT_NE(failed.err.find("row 2 of privtexts in the source"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("nothing was copied"), std::string::npos) << failed.err;
  EXPECT_EQ(Dump(to_), before);
  EXPECT_FALSE(std::filesystem::exists(to_.path() + "/texts.res"));
  EXPECT_FALSE(std::filesystem::exists(to_.path() + "/private.res"));
  // The target is still empty, so a copy of the mended source goes in.
  ASSERT_EQ(Sql(from_.Db(), "DELETE FROM privtexts WHERE ArticleNo = 9"), SQLITE_OK);
  EXPECT_EQ(Copy().code, 0);
}

// A database on the tests' server, made as vantdb create makes one.
class CopyToAServer : public CopyCommand {
 protected:
  void SetUp() override {
    CopyCommand::SetUp();
    if (HasFatalFailure()) return;
    if (!server_.configured()) GTEST_SKIP() << server_.why();
    ASSERT_TRUE(server_.available()) << server_.why();
    std::string detail;
    ASSERT_EQ(server_.Create(&detail), tables::code::kOk) << detail;
  }
  tables::testing::TestDatabase server_{tables::testing::EngineKind::kServer};
};

TEST_F(CopyToAServer, ThereAndBackGivesTheSameTablesAndAStoreThatChecksClean) {
  ASSERT_NO_FATAL_FAILURE(FillSource());
  const Outcome there = RunTool({"copy", from_.path(), "--to-database", server_.conninfo()});
  ASSERT_EQ(there.code, 0) << there.err;
  EXPECT_NE(there.out.find("carts: 3 rows in the source, 3 in the copy"), std::string::npos)
      << there.out;
  EXPECT_NE(
      there.out.find("texts.res: " + std::to_string(ReadBytes(from_.path() + "/texts.res").size()) +
                     " bytes in the source"),
      std::string::npos)
      << there.out;
  EXPECT_EQ(there.out.find(server_.conninfo()), std::string::npos) << "named by where()";
  // On the server, the texts read from the store the database keeps.
  EXPECT_EQ(RunTool({"texts", "get", "1", "--database", server_.conninfo()}).out,
            "Текст со {ссылкой|second}.\n");
  const Outcome checked = RunTool({"texts", "check", "--database", server_.conninfo()});
  EXPECT_EQ(checked.code, 0) << checked.err;

  // Back, into a directory: the same rows and the same bytes.
  const Outcome back = RunTool({"copy", "--from-database", server_.conninfo(), to_.path()});
  ASSERT_EQ(back.code, 0) << back.err;
  EXPECT_EQ(Dump(to_), Dump(from_));
  EXPECT_EQ(ReadBytes(to_.path() + "/texts.res"), ReadBytes(from_.path() + "/texts.res"));
  EXPECT_EQ(ReadBytes(to_.path() + "/private.res"), ReadBytes(from_.path() + "/private.res"));
  EXPECT_EQ(RunTool({"texts", "check", to_.path()}).code, 0);
  EXPECT_EQ(RunTool({"index", "check", to_.path()}).code, 0);

  // And a classic texts.res straight from the server.
  const std::string exported = to_.path() + "/exported.res";
  ASSERT_EQ(RunTool({"texts", "export", "--database", server_.conninfo(), exported}).code, 0);
  EXPECT_EQ(ReadBytes(exported), ReadBytes(from_.path() + "/texts.res"));
}

TEST_F(CopyToAServer, ATargetThatHoldsRowsIsRefusedAndAFailedCopyLeavesItEmpty) {
  ASSERT_NO_FATAL_FAILURE(FillSource());
  // The directory names the server through its morvalen.pg, as the stations' directories do.
  TempDir station;
  std::ofstream(station.path() + "/morvalen.pg") << server_.conninfo() << "\n";
  ASSERT_EQ(server_.Sql("INSERT INTO numfile VALUES (7, 'seven')"), "");
  const Outcome refused = RunTool({"copy", from_.path(), station.path()});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("numfile holds 1 row"), std::string::npos) << refused.err;
  EXPECT_EQ(server_.SqlValue("SELECT count(*) FROM carts"), "0");

  ASSERT_EQ(server_.Sql("DELETE FROM numfile"), "");
  ASSERT_EQ(Sql(from_.Db(), "INSERT INTO privtexts VALUES (9, 'not a number', 1, 1, 't')"),
            SQLITE_OK);
  const Outcome failed = RunTool({"copy", from_.path(), station.path()});
  EXPECT_EQ(failed.code, 1);
  EXPECT_NE(failed.err.find("nothing was copied"), std::string::npos) << failed.err;
  for (const char* table : {"carts", "texts", "infto", "filename", "numfile", "privtexts"}) {
    EXPECT_EQ(server_.SqlValue(std::string("SELECT count(*) FROM ") + table), "0") << table;
  }
  EXPECT_EQ(server_.SqlValue("SELECT count(*) FROM engine_store_files"), "0")
      << "the store files went with the transaction";
}

// A password on the command line would show in every list of processes: refused, never echoed.
TEST_F(CopyCommand, AConnectionStringWithAPasswordIsRefusedAndNeverShown) {
  const std::string secret = "host=/nowhere dbname=x password=hush";
  const std::vector<std::string> commands[] = {
      {"copy", from_.path(), "--to-database", secret},
      {"copy", "--from-database", secret, to_.path()},
      {"texts", "export", "--database", secret, to_.path() + "/out.res"},
      {"texts", "check", "--database", secret},
  };
  for (const auto& args : commands) {
    const Outcome refused = RunTool(args);
    EXPECT_EQ(refused.code, 1) << args[1];
    EXPECT_NE(refused.err.find("gives a password"), std::string::npos) << refused.err;
    EXPECT_EQ((refused.out + refused.err).find("hush"), std::string::npos) << refused.err;
  }
  EXPECT_FALSE(std::filesystem::exists(to_.path() + "/out.res"));
  EXPECT_EQ(Dump(to_), Dump(from_)) << "both still empty";
}

TEST_F(CopyCommand, BadCommandLinesAreToldHowToCallIt) {
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  const Case cases[] = {
      {{"copy", from_.path()}, "copy takes FROM and TO"},
      {{"copy", from_.path(), from_.path()}, "the same directory"},
      {{"copy", "--to-database", "service=x"}, "one directory besides"},
      {{"copy", "a", "--from-database", "service=x", "--to-database", "service=y"},
       "no directory besides"},
      {{"create", from_.path(), "--to-database", "service=x"}, "belongs to copy only"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunTool(c.args);
    EXPECT_EQ(outcome.code, 2) << c.args.size();
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("see vantdb --help"), std::string::npos) << outcome.err;
  }
  // A directory without a database is named, and nothing is made there.
  TempDir bare;
  const Outcome missing = RunTool({"copy", from_.path(), bare.path()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_FALSE(std::filesystem::exists(bare.Db()));
}

}  // namespace
}  // namespace vantdb
