/*
 * Runs the tool's commands inside the test process against fresh temporary directories and checks
 * the exit code together with what went to output and to error. A typical test creates a database
 * through the tool, changes it behind the tool's back over a separate SQLite or libpq connection,
 * then runs check and looks for the expected words. The codes held to throughout are 0 for
 * success, 1 for a command that fails or finds problems, and 2 for bad usage. The last test goes
 * through the built binary and a shell instead.
 */
#include "tools/vantdb/vantdb.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/common/pg_test_database.h"
#include "tests/tools/vantdb/tool_support.h"

namespace vantdb {
namespace {

using testing::Outcome;
using testing::RunTool;
using testing::Sql;
using testing::SqlRows;
using testing::TempDir;

TEST(Vantdb, CreateThenCheckSucceeds) {
  TempDir dir;
  Outcome created = RunTool({"create", dir.path()});
  EXPECT_EQ(created.code, 0) << created.err;
  EXPECT_NE(created.out.find("morvalen.db"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.Db()));
  Outcome checked = RunTool({"check", dir.path()});
  EXPECT_EQ(checked.code, 0) << checked.err;
  EXPECT_NE(checked.out.find(": ok"), std::string::npos);
}

TEST(Vantdb, CreateRefusesAnExistingDatabaseAndLeavesItAsItWas) {
  TempDir dir;
  ASSERT_EQ(RunTool({"create", dir.path()}).code, 0);
  ASSERT_EQ(Sql(dir.Db(), "INSERT INTO texts (ArticleNo, Title) VALUES (5, 'keep')"), SQLITE_OK);
  // Measured after the row is committed, so growth from the insert itself cannot pass for a change
  // made by the refused create.
  const auto size = std::filesystem::file_size(dir.Db());
  Outcome again = RunTool({"create", dir.path()});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
  EXPECT_EQ(std::filesystem::file_size(dir.Db()), size);
  EXPECT_EQ(RunTool({"check", dir.path()}).code, 0);
}

TEST(Vantdb, CheckReportsEveryMissingOrAlteredTable) {
  TempDir dir;
  ASSERT_EQ(RunTool({"create", dir.path()}).code, 0);
  // One fault of each sort: a dropped table must be reported as missing, a table with an extra
  // column by its name.
  ASSERT_EQ(Sql(dir.Db(), "DROP TABLE infto; ALTER TABLE carts ADD COLUMN Colour TEXT;"),
            SQLITE_OK);
  Outcome checked = RunTool({"check", dir.path()});
  EXPECT_EQ(checked.code, 1);
  EXPECT_NE(checked.err.find("infto is missing"), std::string::npos) << checked.err;
  EXPECT_NE(checked.err.find("table carts"), std::string::npos) << checked.err;
  // The total shows that check goes on after its first finding, and that one added column counts
  // as one problem.
  EXPECT_NE(checked.err.find("2 problems"), std::string::npos) << checked.err;
}

// Unlike infto above, whose loss gives code 1, the loss of privtexts is only a note on standard
// output and the code stays 0.
TEST(Vantdb, CheckNotesAMissingPrivateTableWithoutFailing) {
  TempDir dir;
  ASSERT_EQ(RunTool({"create", dir.path()}).code, 0);
  ASSERT_EQ(Sql(dir.Db(), "DROP TABLE privtexts"), SQLITE_OK);
  Outcome checked = RunTool({"check", dir.path()});
  EXPECT_EQ(checked.code, 0);
  EXPECT_NE(checked.out.find("note: table privtexts is missing"), std::string::npos);
}

// The SQL of another client on a server database; "" or the error.
std::string ServerSql(const std::string& conninfo, const char* sql) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  // libpq returns a connection object even when connecting fails, so the message is copied out of
  // it here and PQfinish runs on both paths.
  std::string error = PQstatus(conn) == CONNECTION_OK ? "" : PQerrorMessage(conn);
  if (error.empty()) {
    PGresult* r = PQexec(conn, sql);
    // PGRES_COMMAND_OK is the status of a statement that returns no rows, such as DROP TABLE. The
    // message belongs to the result and must be copied before PQclear.
    if (PQresultStatus(r) != PGRES_COMMAND_OK) error = PQresultErrorMessage(r);
    PQclear(r);
  }
  PQfinish(conn);
  return error;
}

TEST(Vantdb, CreateAndCheckADatabaseOnAServerAndPointADirectoryAtIt) {
  test_support::PgTestDatabase pg;
  VANTARO_REQUIRE_PG(pg);
  TempDir dir;
  Outcome created = RunTool({"create", "--database", pg.conninfo(), dir.path()});
  ASSERT_EQ(created.code, 0) << created.err;
  EXPECT_NE(created.out.find("created the tables on the server"), std::string::npos);
  // With --database the directory gets a morvalen.pg file in place of morvalen.db, and the check
  // below finds the server with nothing but the directory.
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/morvalen.pg"));
  EXPECT_FALSE(std::filesystem::exists(dir.Db()));
  // The directory now names the server, for check as for the stations.
  Outcome checked = RunTool({"check", dir.path()});
  EXPECT_EQ(checked.code, 0) << checked.err;
  EXPECT_NE(checked.out.find(": ok"), std::string::npos);
  EXPECT_EQ(RunTool({"check", "--database", pg.conninfo()}).code, 0);

  Outcome again = RunTool({"create", "--database", pg.conninfo()});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("already holds"), std::string::npos) << again.err;
  ASSERT_EQ(ServerSql(pg.conninfo(), "DROP TABLE infto"), "");
  Outcome damaged = RunTool({"check", "--database", pg.conninfo()});
  EXPECT_EQ(damaged.code, 1);
  EXPECT_NE(damaged.err.find("infto is missing"), std::string::npos) << damaged.err;

  // A password stays out of our files and messages.
  TempDir other;
  // libpq takes a host that starts with a slash as a socket directory, so this connection fails
  // without any network. The failed create must leave no morvalen.pg behind.
  Outcome secret = RunTool({"create", "--database", "host=/nowhere password=hush", other.path()});
  EXPECT_EQ(secret.code, 1);
  EXPECT_FALSE(std::filesystem::exists(other.path() + "/morvalen.pg"));
  EXPECT_EQ((secret.out + secret.err).find("hush"), std::string::npos) << secret.err;
}

TEST(Vantdb, BadUsageIsOneLineAndExitCodeTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"create", "a", "b"}, "create takes at most one directory"},
      {{"create", "--title", "x"}, "option --title belongs to texts put only"},
      {{"texts", "get", "1", "--repair"}, "option --repair belongs to check and texts check only"},
      {{"check", "--colour"}, "unknown option --colour"},
      {{"cards", "export", "--database", "x"},
       "option --database belongs to create, check and the texts and links commands only"},
      {{"copy", "a", "b", "--database", "x"},
       "option --database belongs to create, check and the texts and links commands only"},
  };
  for (const Case& c : cases) {
    Outcome o = RunTool(c.args);
    EXPECT_EQ(o.code, 2) << c.message;
    // The whole error text is compared, not searched, so a second line would fail the test. For
    // "frobnicate" it is "vantdb: unknown command 'frobnicate'; see vantdb --help" and a newline.
    EXPECT_EQ(o.err, std::string("vantdb: ") + c.message + "; see vantdb --help\n");
    EXPECT_EQ(o.out, "") << c.message;
  }
}

TEST(Vantdb, FailuresGiveAClearMessageAndExitCodeOne) {
  TempDir dir;
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // tool opens the file.
  std::ofstream(dir.path() + "/morvalen.db") << "this is no database, just some text";
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"create", dir.path() + "/none"}, "does not exist"},
      {{"check", dir.path() + "/none"}, "does not exist"},
      {{"check", dir.path()}, "not a usable database"},
  };
  for (const Case& c : cases) {
    Outcome o = RunTool(c.args);
    EXPECT_EQ(o.code, 1) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
}

// A database whose last write was killed half-way: its journal is hot. The writer spills pages
// into the file before it dies, so the file itself holds half a transaction.
void KillInsideAWrite(const std::string& db_path) {
  const pid_t child = fork();
  if (child == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(db_path.c_str(), &db);
    // A cache of one page cannot hold the changes, so SQLite must write pages to the file before
    // any commit, and it needs the journal on disk to undo them.
    sqlite3_exec(db, "PRAGMA cache_size = 1; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // The titles alone come to 3000 × 50 = 150,000 bytes, far more than the cache holds.
    for (int i = 0; i < 3000; ++i) {
      const std::string insert = "INSERT INTO carts (Topic, ArticleNo, Title) VALUES (1, " +
                                 std::to_string(i) + ", '" + std::string(50, 'x') + "')";
      sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr);
    }
    // SIGKILL cannot be caught, so neither a commit nor sqlite3_close runs; closing would roll
    // back and remove the journal. It also keeps the child from returning into the test runner.
    kill(getpid(), SIGKILL);
  }
  int status = 0;
  // Once the child is reaped its file locks are gone, so the parent can open the database.
  waitpid(child, &status, 0);
}

TEST(Vantdb, CheckOfAnInterruptedWriteSaysItNeedsTheRollbackAndChecksWhatTheRollbackLeaves) {
  TempDir dir;
  ASSERT_EQ(RunTool({"create", dir.path()}).code, 0);
  // Committed before the interrupted write, so the rollback must keep this row.
  ASSERT_EQ(Sql(dir.Db(), "INSERT INTO carts (Topic, ArticleNo, Title) VALUES (5, 1, 'kept')"),
            SQLITE_OK);
  KillInsideAWrite(dir.Db());
  const std::string journal = dir.Db() + "-journal";
  ASSERT_TRUE(std::filesystem::exists(journal));
  const auto journal_size = std::filesystem::file_size(journal);

  Outcome checked = RunTool({"check", dir.path()});
  EXPECT_EQ(checked.code, 0) << checked.err;
  EXPECT_NE(checked.out.find("needs recovery"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("vantdb check --repair"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find(": ok"), std::string::npos) << checked.out;
  // A check changes nothing.
  ASSERT_TRUE(std::filesystem::exists(journal));
  EXPECT_EQ(std::filesystem::file_size(journal), journal_size);

  Outcome repaired = RunTool({"check", "--repair", dir.path()});
  EXPECT_EQ(repaired.code, 0) << repaired.err;
  EXPECT_NE(repaired.out.find("rolled back"), std::string::npos) << repaired.out;
  // Looked at before SqlRows opens the database, since an ordinary SQLite read would roll back a
  // hot journal itself and hide a repair that did nothing.
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_EQ(SqlRows(dir.Db(), "SELECT Topic, ArticleNo, Title FROM carts"), "5|1|kept\n");
  Outcome again = RunTool({"check", dir.path()});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out.find("note:"), std::string::npos) << again.out;
}

TEST(Vantdb, CheckNamesTheRepairOfAWriteAheadLogAndTheRepairSwitchesItBack) {
  TempDir dir;
  ASSERT_EQ(RunTool({"create", dir.path()}).code, 0);
  // WAL mode is recorded in the database file, so it outlasts the connection that Sql closes.
  ASSERT_EQ(Sql(dir.Db(), "PRAGMA journal_mode = WAL"), SQLITE_OK);
  Outcome checked = RunTool({"check", dir.path()});
  EXPECT_EQ(checked.code, 1);
  EXPECT_NE(checked.err.find("write-ahead log"), std::string::npos) << checked.err;
  EXPECT_NE(checked.err.find("vantdb check --repair"), std::string::npos) << checked.err;
  Outcome repaired = RunTool({"check", dir.path(), "--repair"});
  EXPECT_EQ(repaired.code, 0) << repaired.err;
  EXPECT_EQ(SqlRows(dir.Db(), "PRAGMA journal_mode"), "delete\n");
}

TEST(Vantdb, CheckReportsDamageThatOnlySqlitesIntegrityCheckFinds) {
  TempDir dir;
  ASSERT_EQ(RunTool({"create", dir.path()}).code, 0);
  ASSERT_EQ(Sql(dir.Db(), "CREATE INDEX engine_test_titles ON carts (Title)"), SQLITE_OK);
  std::string inserts = "BEGIN;";
  for (int i = 0; i < 200; ++i) {
    // All 200 inserts share one transaction, which avoids a separate commit for each row.
    inserts += "INSERT INTO carts (Topic, ArticleNo, Title) VALUES (1, " + std::to_string(i) +
               ", 'title " + std::to_string(i) + "');";
  }
  ASSERT_EQ(Sql(dir.Db(), (inserts + "COMMIT;").c_str()), SQLITE_OK);
  // The index loses its entries behind SQLite's back: the tables read well, the file is unsound.
  ASSERT_EQ(Sql(dir.Db(),
                "PRAGMA writable_schema = ON; "
                "UPDATE sqlite_master SET sql = 'CREATE INDEX engine_test_titles ON carts "
                "(Info1)' WHERE name = 'engine_test_titles';"),
            SQLITE_OK);
  // The index still holds entries such as 'title 7', but its definition now names Info1, which the
  // inserts left unset, so the integrity check finds rows without matching entries.
  Outcome checked = RunTool({"check", dir.path()});
  EXPECT_EQ(checked.code, 1);
  EXPECT_NE(checked.err.find("integrity check:"), std::string::npos) << checked.err;
}

TEST(Vantdb, HelpDescribesTheCommands) {
  Outcome help = RunTool({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("create [DIR]"), std::string::npos);
  EXPECT_NE(help.out.find("check [DIR]"), std::string::npos);
  EXPECT_NE(help.out.find("cards export [DIR]"), std::string::npos);
  EXPECT_NE(help.out.find("cards import [--cut] FILE [DIR]"), std::string::npos);
  EXPECT_NE(help.out.find("Exit codes:"), std::string::npos);
  EXPECT_EQ(help.err, "");
}

TEST(Vantdb, TheBinaryCreatesInTheCurrentDirectoryAndExitsWithTheCode) {
  TempDir dir;
  // Each std::system call starts a new shell, so the cd is part of every command. No directory is
  // passed, which makes the tool use the current one.
  const std::string in_dir = "cd '" + dir.path() + "' && " + VANTDB_BINARY;
  int status = std::system((in_dir + " create >/dev/null").c_str());
  // std::system returns a wait status, from which WEXITSTATUS takes the exit code.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.Db()));
  status = std::system((in_dir + " create 2>/dev/null").c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  status = std::system((in_dir + " check >/dev/null").c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vantdb
