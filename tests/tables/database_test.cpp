/*
 * Tests opening a database and sharing it: what is refused at opening, how damage and altered
 * tables are reported, who may hold the database at the same time, and how transactions and
 * hand-over behave. A Station bundles an engine with the database it opens; releasing its database
 * gives up the claim on the files, so scopes and resets decide who holds what at a given moment.
 * Refusals come in two stages, since Open looks at the directory and the file, while the structure
 * of a table is checked when a cursor on it is opened. Several tests compare file bytes to show
 * that a refusal or a plain opening writes nothing.
 */
#include "tables/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "process_support.h"
#include "tables/pg_schema.h"
#include "test_support.h"

namespace tables {
namespace {

using testing::ChildProcess;
using testing::Station;
using testing::TempDir;

class DatabaseTest : public testing::OnEachEngine {};

TEST(Database, MissingDirectoryOrFileIsReportedAndNothingIsCreated) {
  TempDir dir;
  Station s;
  EXPECT_EQ(s.Open(testing::LocalSettings(), dir.File("nowhere")), code::kDirectoryNotFound);
  std::string detail;
  std::unique_ptr<Database> db;
  ASSERT_EQ(s.database, nullptr);
  // Uses the engine that the failed Open above left behind, now with a directory that exists but
  // is empty. Neither the database nor the lock file may appear in it.
  EXPECT_EQ(Database::Open(*s.engine, dir.path(), &db, &detail), code::kDatabaseNotFound);
  EXPECT_NE(detail.find("morvalen.db"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.File("morvalen.db")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("morvalen.lck")));
}

TEST(Database, DamagedFilesAreRefusedAndLeftUntouched) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  TempDir good;
  testing::MustCreate(good.path());
  const std::string valid = testing::ReadFileBytes(good.File("morvalen.db"));
  std::string bad_header = valid;
  // The replacement has 16 characters, the length of the SQLite signature at the start of the
  // file, so nothing after it shifts.
  bad_header.replace(0, 16, "NOT A DATABASE!!");
  std::string bad_schema = valid;
  // Starts at byte 100, behind the SQLite file header, so the header stays valid and only the page
  // holding the schema is ruined.
  for (std::size_t i = 100; i < std::min<std::size_t>(bad_schema.size(), 4096); ++i) {
    bad_schema[i] = '\x5A';
  }
  const Case cases[] = {
      {"text", std::string(5000, 'x')},
      {"bad header", bad_header},
      {"bad schema page", bad_schema},
      {"truncated", valid.substr(0, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    testing::WriteFileBytes(dir.File("morvalen.db"), c.bytes);
    Station s;
    const ResultCode rc = s.Open(testing::LocalSettings(), dir.path());
    std::unique_ptr<Cursor> cursor;
    // Either stage may find the damage, but one of them has to.
    if (rc == code::kOk) {
      // Damage the header check could not see must show when a table is opened.
      EXPECT_NE(s.database->OpenCursor("carts", &cursor), code::kOk);
    } else {
      EXPECT_EQ(rc, code::kDatabaseDamaged);
    }
    // Closed before the comparison, so that anything written on closing would show as well.
    s.database.reset();
    EXPECT_EQ(testing::ReadFileBytes(dir.File("morvalen.db")), c.bytes);
  }
}

// Damages a filled database at one place after another and walks it as a program would. Which
// codes come back is left open; the walk has to end and must not give more rows than were stored.
TEST(Database, DamageAnywhereInTheFileGivesErrorCodesNotCrashes) {
  TempDir good;
  testing::MustCreate(good.path());
  std::string sql = "BEGIN;";
  for (int i = 0; i < 300; ++i) {
    // i / 50 spreads the 300 cards over topics 0 to 5, and the article number i keeps the keys
    // unique.
    sql += "INSERT INTO carts VALUES (" + std::to_string(i / 50) + ", " + std::to_string(i) +
           ", 'Заголовок " + std::to_string(i) + "', 'a', 'b', NULL, '*', '2000-01-02');";
  }
  ASSERT_EQ(testing::Sql(good.File("morvalen.db"), sql + "COMMIT;"), SQLITE_OK);
  const std::string valid = testing::ReadFileBytes(good.File("morvalen.db"));
  for (std::size_t at = 0; at < valid.size(); at += 700) {
    SCOPED_TRACE(at);
    TempDir dir;
    std::string damaged = valid;
    // XOR with a mask that is not zero changes each of the 40 bytes, whatever it held before.
    for (std::size_t i = at; i < std::min(damaged.size(), at + 40); ++i) damaged[i] ^= '\xA5';
    testing::WriteFileBytes(dir.File("morvalen.db"), damaged);
    Station s;
    // Being refused at opening is a valid outcome, so the loop moves on to the next place.
    if (s.Open(testing::LocalSettings(), dir.path()) != code::kOk) continue;
    std::unique_ptr<Cursor> carts;
    if (s.database->OpenCursor("carts", &carts) != code::kOk) continue;
    std::int32_t count = 0;
    (void)carts->RecordCount(&count);
    (void)carts->GoToBegin();
    int rows = 0;
    ResultCode rc;
    // The bound of 1000 keeps a damaged file from holding the loop forever if its pages lead back
    // to rows already seen.
    while ((rc = carts->Next()) == code::kOk && rows < 1000) {
      ++rows;
      if (carts->ReadCurrent() != code::kOk) continue;
      std::string text;
      bool blank;
      (void)carts->record().GetText(3, &text, &blank);
    }
    EXPECT_LE(rows, 300);
  }
}

// A database whose tables the test makes itself.
class UnmadeDatabaseTest : public testing::OnEachEngine {
 protected:
  // Set in the constructor because GoogleTest calls SetUp only after the fixture is built.
  UnmadeDatabaseTest() { make_tables_ = false; }
};

// Opening the database succeeds although no table fits; OpenCursor then reports what is wrong with
// the one asked for. Here carts is absent, texts has too few columns, and infto names ArticleNo
// before TargetNo in its primary key. In the server's SQL offset is quoted because it is a
// reserved word there.
TEST_P(UnmadeDatabaseTest, MissingTableIsNotFoundAndAlteredTableDoesNotMatch) {
  const std::string db_path = db_->File("morvalen.db");
  ASSERT_EQ(
      db_->Sql(on_server()
                   ? "CREATE TABLE texts (articleno bigint NOT NULL PRIMARY KEY,"
                     " \"offset\" bigint, size bigint, title text);"
                     "CREATE TABLE infto (targetno bigint NOT NULL, articleno bigint NOT NULL,"
                     " title text, PRIMARY KEY (articleno, targetno));"
                   : "CREATE TABLE texts (ArticleNo INTEGER NOT NULL PRIMARY KEY, Offset INTEGER,"
                     " Size INTEGER, Title TEXT);"
                     "CREATE TABLE infto (TargetNo INTEGER NOT NULL, ArticleNo INTEGER NOT NULL,"
                     " Title TEXT, PRIMARY KEY (ArticleNo, TargetNo)) WITHOUT ROWID;"),
      "");
  const std::string before = testing::ReadFileBytes(db_path);
  Station s;
  ASSERT_EQ(s.Open(testing::LocalSettings(), db_->dir()), code::kOk);
  struct Case {
    const char* table;
    ResultCode expected;
    const char* detail_mentions;
  };
  const Case cases[] = {
      {"carts", code::kTableNotFound, "missing"},
      {"texts", code::kTableStructureMismatch, "columns"},
      {"infto", code::kTableStructureMismatch, "primary key"},
      {"nosuch", code::kUnknownTable, "nosuch"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Cursor> cursor;
    std::string detail;
    EXPECT_EQ(s.database->OpenCursor(c.table, &cursor, &detail), c.expected) << c.table;
    EXPECT_NE(detail.find(c.detail_mentions), std::string::npos) << detail;
  }
  s.database.reset();
  if (on_server()) {
    // to_regclass gives NULL for a relation that does not exist, so "t" means the bookkeeping
    // table was not made.
    EXPECT_EQ(db_->SqlValue("SELECT to_regclass('engine_changes') IS NULL"), "t")
        << "nothing written to a refused database";
  } else {
    EXPECT_EQ(testing::ReadFileBytes(db_path), before) << "nothing written to a refused database";
  }
}

TEST(Database, ReadOnlyDirectoryOrFileIsRefused) {
  TempDir dir;
  testing::MustCreate(dir.path());
  Station s;
  chmod(dir.File("morvalen.db").c_str(), 0444);
  EXPECT_EQ(s.Open(testing::LocalSettings(), dir.path()), code::kDatabaseReadOnly);
  chmod(dir.File("morvalen.db").c_str(), 0644);
  // The file is writable again here, so this refusal is due to the directory alone. SQLite needs
  // to create its journal next to the database.
  chmod(dir.path().c_str(), 0555);
  EXPECT_EQ(s.Open(testing::LocalSettings(), dir.path()), code::kDirectoryReadOnly);
  // Restored for the last opening, and so that the temporary directory can be emptied.
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(s.Open(testing::LocalSettings(), dir.path()), code::kOk);
}

TEST_P(DatabaseTest, LocalEngineRefusesASecondStartFromAnotherProcess) {
  Station first;
  ASSERT_EQ(first.Open(testing::LocalSettings(), db_->dir()), code::kOk);
  // The child reports through its exit status, 0 for the expected code, since a failed expectation
  // inside it would not reach this process.
  ChildProcess child([&](ChildProcess&) {
    Station second;
    return second.Open(testing::LocalSettings(), db_->dir()) == code::kDatabaseInUse ? 0 : 1;
  });
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(ErrorReportText(code::kDatabaseInUse), "Database is in use by another user");

  // Only the database is released; the engine object lives on, and that is enough to let the next
  // process in.
  first.database.reset();
  ChildProcess after([&](ChildProcess&) {
    Station second;
    return second.Open(testing::LocalSettings(), db_->dir()) == code::kOk ? 0 : 1;
  });
  EXPECT_EQ(after.Wait(), 0);
}

// The code tells who is in the way: a network engine that meets a local one gets a code of its
// own, while a local engine that meets a network one gets the general kDatabaseInUse. The inner
// scope closes the local station before the second half begins.
TEST_P(DatabaseTest, LocalAndNetworkEnginesExcludeEachOther) {
  {
    Station local;
    ASSERT_EQ(local.Open(testing::LocalSettings(), db_->dir()), code::kOk);
    Station net;
    EXPECT_EQ(net.Open(testing::NetworkSettings(db_->dir(), "n"), db_->dir()),
              code::kDatabaseInUseByLocalEngine);
  }
  Station net;
  ASSERT_EQ(net.Open(testing::NetworkSettings(db_->dir(), "nina"), db_->dir()), code::kOk);
  Station local;
  EXPECT_EQ(local.Open(testing::LocalSettings(), db_->dir()), code::kDatabaseInUse);
  EXPECT_EQ(local.database, nullptr);
}

TEST(Database, NetworkEngineRefusesAWriteAheadLogDatabase) {
  TempDir dir;
  testing::MustCreate(dir.path());
  // The journal mode is stored in the file, so it still holds after this connection closes.
  // Write-ahead logging relies on shared memory and does not work across machines.
  ASSERT_EQ(testing::Sql(dir.File("morvalen.db"), "PRAGMA journal_mode = WAL"), SQLITE_OK);
  Station net;
  EXPECT_EQ(net.Open(testing::NetworkSettings(dir.path(), "n"), dir.path()), code::kWriteAheadLog);
}

TEST_P(DatabaseTest, EngineLimitsOnOpenTablesAreKept) {
  common::EngineSettings settings;
  settings.max_tables = 2;
  Station s;
  ASSERT_EQ(s.Open(settings, db_->dir()), code::kOk);
  std::unique_ptr<Cursor> a, b, c;
  ASSERT_EQ(s.database->OpenCursor("carts", &a), code::kOk);
  ASSERT_EQ(s.database->OpenCursor("texts", &b), code::kOk);
  EXPECT_EQ(s.database->OpenCursor("infto", &c), code::kTooManyTables);
  // Closing a cursor frees its place, so the same request that was just refused now succeeds.
  a.reset();
  EXPECT_EQ(s.database->OpenCursor("infto", &c), code::kOk);
}

// The made database already has its triggers and engine_changes, so opening it and five of its
// tables must leave the file the same byte for byte.
TEST(Database, OpeningDoesNotWriteWhenTheBookkeepingExists) {
  TempDir dir;
  testing::MustCreate(dir.path());
  const std::string before = testing::ReadFileBytes(dir.File("morvalen.db"));
  Station s;
  ASSERT_EQ(s.Open(testing::LocalSettings(), dir.path()), code::kOk);
  for (const char* t : {"carts", "texts", "infto", "filename", "numfile"}) {
    ASSERT_NE(s.OpenCursor(t), nullptr);
  }
  EXPECT_EQ(testing::ReadFileBytes(dir.File("morvalen.db")), before);
}

TEST_P(UnmadeDatabaseTest, BookkeepingIsAddedToADatabaseMadeWithoutIt) {
  std::string sql;
  // Makes the tables from their layouts alone, without the triggers and the engine_changes table.
  for (const TableLayout& layout : AllLayouts()) {
    sql += (on_server() ? pg::CreateTableSql(layout) : std::string(layout.create_sql)) + ";";
  }
  ASSERT_EQ(db_->Sql(sql), "");
  Station s;
  ASSERT_EQ(s.Open(testing::LocalSettings(), db_->dir()), code::kOk);
  std::unique_ptr<Cursor> carts = s.OpenCursor("carts");
  ASSERT_NE(carts, nullptr);
  // The server is expected to have four triggers on carts and the SQLite file three. The
  // backslashes make the underscores literal, as LIKE would otherwise match any character there.
  EXPECT_EQ(
      db_->SqlValue(on_server()
                        ? "SELECT count(*) FROM pg_trigger WHERE tgname LIKE 'engine\\_carts\\_%'"
                        : "SELECT count(*) FROM sqlite_master WHERE name LIKE 'engine_carts_%'"),
      on_server() ? "4" : "3");
  // Written past the cursor, so HasChanged can only learn of it if the added triggers work.
  ASSERT_EQ(db_->Sql("INSERT INTO carts (Topic, ArticleNo) VALUES (1, 1)"), "");
  bool changed = false;
  ASSERT_EQ(carts->HasChanged(&changed), code::kOk);
  EXPECT_TRUE(changed);
}

TEST_P(DatabaseTest, RunInTransactionKeepsEveryWriteOrNone) {
  Station s;
  ASSERT_EQ(s.Open(testing::LocalSettings(), db_->dir()), code::kOk);
  std::unique_ptr<Cursor> carts = s.OpenCursor("carts");

  // All kept: another program sees both cards.
  EXPECT_EQ(s.database->RunInTransaction([&] {
    ResultCode rc = testing::AddCard(*carts, 1, 1, "one");
    if (rc == code::kOk) rc = testing::AddCard(*carts, 1, 2, "two");
    return rc;
  }),
            code::kOk);
  EXPECT_EQ(db_->SqlValue("SELECT count(*) FROM carts"), "2");

  // A failed write undoes the writes before it, and so does a failure the work reports itself.
  EXPECT_EQ(s.database->RunInTransaction([&] {
    // Card 3 is stored without trouble before card 1 hits the existing key, so the undo has
    // something to take back.
    ResultCode rc = testing::AddCard(*carts, 1, 3, "three");
    if (rc == code::kOk) rc = testing::AddCard(*carts, 1, 1, "one again");
    return rc;
  }),
            code::kKeyViolation);
  EXPECT_EQ(s.database->RunInTransaction([&] {
    const ResultCode rc = testing::AddCard(*carts, 1, 4, "four");
    // The write itself succeeded; the returned code alone makes the transaction roll back.
    return rc == code::kOk ? code::kInterrupted : rc;
  }),
            code::kInterrupted);
  EXPECT_EQ(db_->SqlValue("SELECT count(*) FROM carts WHERE ArticleNo IN (1, 2)"), "2");
  std::int32_t count = 0;
  EXPECT_EQ(carts->RecordCount(&count), code::kOk);
  // The total of 2 rules out cards 3 and 4, which the query above does not look for.
  EXPECT_EQ(count, 2);

  // Not nested; writes after it stand alone again.
  EXPECT_EQ(s.database->RunInTransaction(
                [&] { return s.database->RunInTransaction([] { return code::kOk; }); }),
            code::kMisuse);
  EXPECT_EQ(testing::AddCard(*carts, 2, 1, "alone"), code::kOk);
  EXPECT_EQ(db_->SqlValue("SELECT count(*) FROM carts"), "3");
}

// A local engine excludes other programs, so it has to let go of the database before a child can
// use it. HandOver releases it and TakeBack claims it again; if another program still holds it,
// TakeBack fails, names the holder and leaves the state handed over, so it can be tried again
// later.
TEST_P(DatabaseTest, ALocalEngineHandsTheDatabaseToAChildAndTakesItBack) {
  common::EngineSettings parent_settings = testing::LocalSettings();
  parent_settings.user_name = "parent";
  common::EngineSettings child_settings = testing::LocalSettings();
  child_settings.user_name = "child";
  Station parent;
  ASSERT_EQ(parent.Open(parent_settings, db_->dir()), code::kOk);
  std::unique_ptr<Cursor> carts = parent.OpenCursor("carts");
  {
    Station child;
    EXPECT_EQ(child.Open(child_settings, db_->dir()), code::kDatabaseInUse);
  }

  // Handed over, the child opens the database and writes; taken back, the parent reads what it
  // wrote and excludes the next program again.
  ASSERT_EQ(parent.database->HandOver(), code::kOk);
  EXPECT_TRUE(parent.database->handed_over());
  {
    Station child;
    ASSERT_EQ(child.Open(child_settings, db_->dir()), code::kOk);
    std::unique_ptr<Cursor> child_carts = child.OpenCursor("carts");
    ASSERT_EQ(testing::AddCard(*child_carts, 1, 7, "from the child"), code::kOk);
  }
  ASSERT_EQ(parent.database->TakeBack(), code::kOk);
  EXPECT_FALSE(parent.database->handed_over());
  carts->record().Clear();
  ASSERT_EQ(carts->record().PutInt16(1, 1), code::kOk);
  // The cursor was opened before the hand-over and works on after it. The only card with topic 1
  // is the one the child wrote.
  EXPECT_EQ(carts->Search(0, 1), code::kOk);
  {
    Station child;
    EXPECT_EQ(child.Open(child_settings, db_->dir()), code::kDatabaseInUse);
  }

  // A program that keeps the database stops the parent from taking it back, and is named.
  ASSERT_EQ(parent.database->HandOver(), code::kOk);
  Station keeper;
  ASSERT_EQ(keeper.Open(child_settings, db_->dir()), code::kOk);
  std::string detail;
  EXPECT_EQ(parent.database->TakeBack(&detail), code::kDatabaseInUse);
  EXPECT_NE(detail.find("child"), std::string::npos) << detail;
  EXPECT_EQ(parent.database->lock_holder(), "child");
  EXPECT_TRUE(parent.database->handed_over());
  // The keeper has to close before the second attempt can succeed.
  keeper.database.reset();
  keeper.engine.reset();
  EXPECT_EQ(parent.database->TakeBack(), code::kOk);
}

// A network engine shares the database anyway, so HandOver succeeds without giving anything up:
// handed_over() stays false and the table lock still keeps the child out. TakeBack then also
// returns kOk, so a caller can use the same pair of calls with either engine.
TEST_P(DatabaseTest, ANetworkEngineKeepsItsLocksWhenHandingOver) {
  Station parent;
  ASSERT_EQ(parent.Open(testing::NetworkSettings(db_->dir(), "parent"), db_->dir()), code::kOk);
  std::unique_ptr<Cursor> carts = parent.OpenCursor("carts");
  ASSERT_EQ(carts->LockTable(1), code::kOk);
  ASSERT_EQ(parent.database->HandOver(), code::kOk);
  EXPECT_FALSE(parent.database->handed_over());
  Station child;
  ASSERT_EQ(child.Open(testing::NetworkSettings(db_->dir(), "child"), db_->dir()), code::kOk);
  std::unique_ptr<Cursor> child_carts = child.OpenCursor("carts");
  EXPECT_EQ(child_carts->LockTable(1), code::kTableLocked);
  EXPECT_EQ(child.database->lock_holder(), "parent");
  EXPECT_EQ(parent.database->TakeBack(), code::kOk);
}

// Each parameterized suite needs its own instantiation, the one with ready tables and the one
// without.
VANTARO_ON_EACH_ENGINE(DatabaseTest);
VANTARO_ON_EACH_ENGINE(UnmadeDatabaseTest);

}  // namespace
}  // namespace tables
