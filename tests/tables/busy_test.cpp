// Stations that meet a database another station is working on: they wait and get through, show
// their wait through the watcher, and fail only after the busy limit. Other stations are real
// processes, as on a network.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "process_support.h"
#include "test_support.h"

namespace tables {
namespace {

using testing::AddCard;
using testing::ChildProcess;
using testing::Station;

class BusyTest : public testing::OnEachEngine {
 protected:
  common::EngineSettings Settings(const std::string& user) const {
    return testing::NetworkSettings(db_->dir(), user);
  }

  // Another station that appends cards to topic 99 in a loop until it is killed.
  std::unique_ptr<ChildProcess> WriterInALoop() {
    auto child = std::make_unique<ChildProcess>([this](ChildProcess& self) {
      Station writer;
      if (writer.Open(Settings("writer"), db_->dir()) != code::kOk) return 1;
      std::unique_ptr<Cursor> carts = writer.OpenCursor("carts");
      if (carts == nullptr) return 2;
      for (int article = 1;; ++article) {
        if (AddCard(*carts, 99, article, "loop") != code::kOk) return 3;
        if (article == 20) self.Report("writing");
      }
    });
    EXPECT_EQ(child->Receive(), "writing");
    return child;
  }

  // Another station inside one transaction that holds SQLite's write lock (on a server, the
  // rows it wrote) until released.
  std::unique_ptr<ChildProcess> TransactionHeldOpen() {
    auto child = std::make_unique<ChildProcess>([this](ChildProcess& self) {
      Station holder;
      if (holder.Open(Settings("holder"), db_->dir()) != code::kOk) return 1;
      std::unique_ptr<Cursor> carts = holder.OpenCursor("carts");
      if (carts == nullptr) return 2;
      const ResultCode rc = holder.database->RunInTransaction([&] {
        // Card (8, 1) added and deleted again: its key stays the transaction's until its end,
        // so another station's write of it waits on a server too (where writes of other rows
        // go on meanwhile; a file has one writer at a time).
        ResultCode added = AddCard(*carts, 7, 1, "held");
        if (added == code::kOk) added = AddCard(*carts, 8, 1, "taken back");
        if (added == code::kOk) added = carts->DeleteCurrent();
        self.Report("holding");
        self.Receive();  // until released, or the test ends
        return added;
      });
      return rc == code::kOk ? 0 : 3;
    });
    EXPECT_EQ(child->Receive(), "holding");
    return child;
  }

  // Another SQLite client inside a read transaction until released: no commit can finish.
  std::unique_ptr<ChildProcess> ReaderHeldOpen() {
    auto child = std::make_unique<ChildProcess>([this](ChildProcess& self) {
      sqlite3* db = nullptr;
      if (sqlite3_open(db_->File("morvalen.db").c_str(), &db) != SQLITE_OK) return 1;
      if (sqlite3_exec(db, "BEGIN; SELECT count(*) FROM carts", nullptr, nullptr, nullptr) !=
          SQLITE_OK) {
        return 2;
      }
      self.Report("reading");
      self.Receive();
      const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(db);
      return rc == SQLITE_OK ? 0 : 3;
    });
    EXPECT_EQ(child->Receive(), "reading");
    return child;
  }
};

// What only a database file meets: other SQLite clients that hold its locks.
class FileBusyTest : public BusyTest {};

TEST_P(BusyTest, NewStationsOpenReadAndWriteWhileAnotherStationWritesInALoop) {
  std::unique_ptr<ChildProcess> writer = WriterInALoop();
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE(n);
    Station s;
    std::string detail;
    ASSERT_EQ(Engine::Open(Settings("new" + std::to_string(n)), &s.engine), code::kOk);
    ASSERT_EQ(Database::Open(*s.engine, db_->dir(), &s.database, &detail), code::kOk) << detail;
    std::unique_ptr<Cursor> carts;
    ASSERT_EQ(s.database->OpenCursor("carts", &carts, &detail), code::kOk) << detail;
    carts->record().Clear();
    ASSERT_EQ(carts->record().PutInt16(1, 99), code::kOk);
    EXPECT_EQ(carts->Search(0, 1), code::kOk);
    EXPECT_EQ(AddCard(*carts, 1, n + 1, "mine"), code::kOk);
  }
  writer->Kill();
  writer->Wait();
  EXPECT_EQ(db_->SqlValue("SELECT count(*) FROM carts WHERE Topic = 1"), "10");
}

TEST_P(BusyTest, AWriteWaitsForAnotherStationsTransactionAndTheWatcherSeesTheWait) {
  Station anna;
  ASSERT_EQ(anna.Open(Settings("anna"), db_->dir()), code::kOk);
  std::unique_ptr<Cursor> carts = anna.OpenCursor("carts");
  std::unique_ptr<ChildProcess> holder = TransactionHeldOpen();

  // The holder lets go once the watcher has been told, so the wait is as long as it must be.
  int waiting = 0;
  int ended = 0;
  std::chrono::steady_clock::time_point since{};
  const auto asked = std::chrono::steady_clock::now();
  anna.engine->set_busy_watcher({[&](std::chrono::steady_clock::time_point t) {
                                   if (waiting++ == 0) holder->Release();
                                   since = t;
                                 },
                                 [&] { ++ended; }});
  EXPECT_EQ(AddCard(*carts, 8, 1, "waited"), code::kOk);
  if (waiting == 0) holder->Release();  // a write that did not wait must not leave it hanging
  EXPECT_EQ(holder->Wait(), 0);
  EXPECT_GE(waiting, 1);
  EXPECT_EQ(ended, 1);
  EXPECT_GE(since, asked);
  EXPECT_EQ(db_->SqlValue("SELECT count(*) FROM carts"), "2");

  // A write that meets no other station tells the watcher nothing.
  EXPECT_EQ(AddCard(*carts, 8, 2, "at once"), code::kOk);
  EXPECT_EQ(ended, 1);
}

TEST_P(BusyTest, AWaitLongerThanTheBusyLimitFailsWithBusyAndTheNextWriteGetsThrough) {
  Station anna;
  ASSERT_EQ(anna.Open(Settings("anna"), db_->dir()), code::kOk);
  std::unique_ptr<Cursor> carts = anna.OpenCursor("carts");
  anna.engine->set_busy_limit(std::chrono::milliseconds(200));
  std::unique_ptr<ChildProcess> holder = TransactionHeldOpen();

  EXPECT_EQ(AddCard(*carts, 8, 1, "refused"), code::kDatabaseBusy);
  std::unique_ptr<Cursor> texts;
  EXPECT_EQ(anna.database->OpenCursor("texts", &texts), code::kOk);  // reading still works

  holder->Release();
  EXPECT_EQ(holder->Wait(), 0);
  EXPECT_EQ(AddCard(*carts, 8, 1, "later"), code::kOk);
}

TEST_P(FileBusyTest, OpeningWaitsWhileAnotherClientHoldsTheWholeFile) {
  // Another SQLite client with an exclusive transaction: not even the schema can be read.
  ChildProcess other([this](ChildProcess& self) {
    sqlite3* db = nullptr;
    if (sqlite3_open(db_->File("morvalen.db").c_str(), &db) != SQLITE_OK) return 1;
    if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
    self.Report("exclusive");
    self.Receive();
    const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 3;
  });
  ASSERT_EQ(other.Receive(), "exclusive");
  Station s;
  ASSERT_EQ(Engine::Open(Settings("late"), &s.engine), code::kOk);
  int ended = 0;
  s.engine->set_busy_watcher(
      {[&](std::chrono::steady_clock::time_point) { other.Release(); }, [&] { ++ended; }});
  std::string detail;
  ASSERT_EQ(Database::Open(*s.engine, db_->dir(), &s.database, &detail), code::kOk) << detail;
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(other.Wait(), 0);
  std::unique_ptr<Cursor> carts = s.OpenCursor("carts");
  EXPECT_EQ(AddCard(*carts, 8, 1, "after"), code::kOk);
}

TEST_P(FileBusyTest, ATableLockWaitsForAnotherStationsWriteToEndButNotForItsLock) {
  Station anna;
  ASSERT_EQ(anna.Open(Settings("anna"), db_->dir()), code::kOk);
  std::unique_ptr<Cursor> carts = anna.OpenCursor("carts");
  // Another program reads, so the writer's commit waits for it inside its write. (Each in a
  // process of its own: a forked process must not inherit an SQLite lock.)
  std::unique_ptr<ChildProcess> reader = ReaderHeldOpen();
  ChildProcess writer([this](ChildProcess& self) {
    Station boris;
    if (boris.Open(Settings("boris"), db_->dir()) != code::kOk) return 1;
    std::unique_ptr<Cursor> c = boris.OpenCursor("carts");
    boris.engine->set_busy_watcher(
        {[&](std::chrono::steady_clock::time_point) { self.Report("waiting"); }, nullptr});
    return AddCard(*c, 3, 1, "written") == code::kOk ? 0 : 2;
  });
  ASSERT_EQ(writer.Receive(), "waiting");
  std::thread end_read([&reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reader->Release();
  });
  EXPECT_EQ(carts->LockTable(1), code::kOk);  // after boris's write, which is not refused
  end_read.join();
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_EQ(reader->Wait(), 0);
  EXPECT_EQ(db_->SqlValue("SELECT Title FROM carts"), "written");

  // A lock held is refused at once, as ever.
  Station boris;
  ASSERT_EQ(boris.Open(Settings("boris"), db_->dir()), code::kOk);
  std::unique_ptr<Cursor> b = boris.OpenCursor("carts");
  EXPECT_EQ(b->LockTable(1), code::kTableLocked);
  EXPECT_EQ(b->lock_holder(), "anna");
}

TEST_P(FileBusyTest, ACommitThatCannotBeMadeFailsTheWriteAndStoresNothing) {
  Station anna;
  ASSERT_EQ(anna.Open(Settings("anna"), db_->dir()), code::kOk);
  std::unique_ptr<Cursor> carts = anna.OpenCursor("carts");
  anna.engine->set_busy_limit(std::chrono::milliseconds(200));
  std::unique_ptr<ChildProcess> reader = ReaderHeldOpen();
  // The write itself goes in; its commit waits for the reader past the limit.
  EXPECT_EQ(AddCard(*carts, 3, 1, "not committed"), code::kDatabaseBusy);
  reader->Release();
  EXPECT_EQ(reader->Wait(), 0);
  EXPECT_EQ(db_->SqlValue("SELECT count(*) FROM carts"), "0");
  EXPECT_EQ(AddCard(*carts, 3, 1, "committed"), code::kOk);
}

TEST_P(FileBusyTest, AWriteAfterAnotherClientSwitchedToAWriteAheadLogIsRefusedWithTheFix) {
  Station anna;
  Station boris;
  ASSERT_EQ(anna.Open(Settings("anna"), db_->dir()), code::kOk);
  ASSERT_EQ(boris.Open(Settings("boris"), db_->dir()), code::kOk);
  std::unique_ptr<Cursor> a = anna.OpenCursor("carts");
  std::unique_ptr<Cursor> b = boris.OpenCursor("carts");
  ASSERT_EQ(AddCard(*a, 1, 1, "before"), code::kOk);

  ASSERT_EQ(testing::Sql(db_->File("morvalen.db"), "PRAGMA journal_mode = WAL"), SQLITE_OK);
  EXPECT_EQ(AddCard(*a, 1, 2, "after"), code::kWriteAheadLog);
  EXPECT_EQ(AddCard(*b, 1, 3, "after"), code::kWriteAheadLog);
  EXPECT_NE(ErrorReportText(code::kWriteAheadLog).find("vantdb check --repair"), std::string::npos);
  // Nothing was written; what is stored can still be read.
  b->record().Clear();
  ASSERT_EQ(b->record().PutInt16(1, 1), code::kOk);
  EXPECT_EQ(b->Search(0, 1), code::kOk);
  EXPECT_EQ(b->Next(), code::kEndOfTable);
  EXPECT_EQ(db_->SqlValue("SELECT count(*) FROM carts"), "1");
}

VANTARO_ON_EACH_ENGINE(BusyTest);
INSTANTIATE_TEST_SUITE_P(, FileBusyTest, ::testing::Values(testing::EngineKind::kFile),
                         testing::EngineKindName);

}  // namespace
}  // namespace tables
