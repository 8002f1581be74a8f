/*
 * Checks that CreateDatabase lays down the full schema without harming an existing database, and
 * that CheckDatabase tells a sound database from a missing, altered or damaged one. The tests work
 * in temporary directories, change the made file behind the library's back with plain SQL or raw
 * bytes, and then compare the result code with the lines of the SchemaReport.
 */
#include "tables/create_database.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tables {
namespace {

using testing::TempDir;

TEST(CreateDatabase, MakesExactlyTheSixTablesAndTheEnginesBookkeeping) {
  TempDir dir;
  testing::MustCreate(dir.path());
  const std::string db = dir.File("morvalen.db");
  // The inner SELECT sorts the names so that the joined string has one fixed order to compare
  // with.
  EXPECT_EQ(testing::SqlValue(db,
                              "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master"
                              " WHERE type = 'table' ORDER BY name)"),
            "carts engine_changes filename infto numfile privtexts texts");
  // Three triggers for each of the six data tables make 18; engine_changes is the bookkeeping they
  // serve.
  EXPECT_EQ(testing::SqlValue(db, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"),
            "18");
  EXPECT_EQ(testing::SqlValue(db, "PRAGMA journal_mode"), "delete");
  SchemaReport report;
  EXPECT_EQ(CheckDatabase(dir.path(), &report), code::kOk);
  EXPECT_TRUE(report.problems.empty());
  EXPECT_TRUE(report.notes.empty());
}

TEST(CreateDatabase, RefusesToTouchAnExistingDatabase) {
  TempDir dir;
  testing::MustCreate(dir.path());
  ASSERT_EQ(testing::Sql(dir.File("morvalen.db"), "INSERT INTO texts (ArticleNo) VALUES (1)"),
            SQLITE_OK);
  // Taken after the INSERT, so the row is part of what a refused creation has to leave as it was.
  const std::string before = testing::ReadFileBytes(dir.File("morvalen.db"));
  std::string detail;
  EXPECT_EQ(CreateDatabase(dir.path(), &detail), code::kDatabaseExists);
  EXPECT_NE(detail.find("exists"), std::string::npos);
  EXPECT_EQ(testing::ReadFileBytes(dir.File("morvalen.db")), before);
}

TEST(CreateDatabase, NeedsAnExistingDirectory) {
  TempDir dir;
  std::string detail;
  EXPECT_EQ(CreateDatabase(dir.File("none"), &detail), code::kDirectoryNotFound);
}

TEST(CheckDatabase, ReportsMissingAndAlteredTables) {
  struct Case {
    const char* what;
    const char* sql;
    ResultCode expected;
    const char* mentions;  // in the first problem, or in the first note when no problem
  };
  // SQLite cannot change a column's type with ALTER TABLE, so the retyped case drops filename and
  // makes it anew with the same key. A missing carts fails the check, while a missing privtexts
  // leaves the result at kOk.
  const Case cases[] = {
      {"dropped carts", "DROP TABLE carts", code::kTableNotFound, "carts is missing"},
      {"extra column", "ALTER TABLE texts ADD COLUMN Extra TEXT", code::kTableStructureMismatch,
       "texts"},
      {"renamed column", "ALTER TABLE numfile RENAME COLUMN FileName TO Name",
       code::kTableStructureMismatch, "NAME"},
      {"retyped column",
       "DROP TABLE filename; CREATE TABLE filename (FileName TEXT NOT NULL PRIMARY KEY,"
       " ArticleNo TEXT) WITHOUT ROWID",
       code::kTableStructureMismatch, "type"},
      {"no privtexts", "DROP TABLE privtexts", code::kOk, "privtexts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    testing::MustCreate(dir.path());
    ASSERT_EQ(testing::Sql(dir.File("morvalen.db"), c.sql), SQLITE_OK);
    SchemaReport report;
    EXPECT_EQ(CheckDatabase(dir.path(), &report), c.expected);
    const std::vector<std::string>& lines =
        report.problems.empty() ? report.notes : report.problems;
    // Ends the test before lines[0] could index an empty vector.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(c.mentions), std::string::npos) << lines[0];
  }
}

TEST(CheckDatabase, ReportsAMissingOrDamagedFile) {
  TempDir dir;
  SchemaReport report;
  EXPECT_EQ(CheckDatabase(dir.path(), &report), code::kDatabaseNotFound);
  testing::WriteFileBytes(dir.File("morvalen.db"), std::string(3000, 'q'));
  // Without a fresh report, lines from the first call could count towards the single problem
  // expected below.
  report = SchemaReport{};
  EXPECT_EQ(CheckDatabase(dir.path(), &report), code::kDatabaseDamaged);
  ASSERT_EQ(report.problems.size(), 1u);
}

}  // namespace
}  // namespace tables
