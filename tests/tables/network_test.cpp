// Table and row locks between stations. Two stations in one process are two opens of the lock
// file, which conflict exactly like two processes; the tests with real processes make sure.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "process_support.h"
#include "test_support.h"

namespace tables {
namespace {

using testing::AddCard;
using testing::ChildProcess;
using testing::CurrentCard;
using testing::Station;

// Puts two network stations on one directory, each with its own cursor on carts, and lets Anna
// write the cards (1, 1), (1, 2) and (1, 3). Most tests have one station lock or write and then
// check what the other may still do or see.
class NetworkTest : public testing::OnEachEngine {
 protected:
  void SetUp() override {
    OnEachEngine::SetUp();
    // The base SetUp can skip or fail and still return normally, and dir() relies on the db_ it
    // leaves behind.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(anna_.Open(testing::NetworkSettings(dir(), "anna"), dir()), code::kOk);
    ASSERT_EQ(boris_.Open(testing::NetworkSettings(dir(), "boris"), dir()), code::kOk);
    a_ = anna_.OpenCursor("carts");
    b_ = boris_.OpenCursor("carts");
    for (int article = 1; article <= 3; ++article) {
      ASSERT_EQ(AddCard(*a_, 1, article, "t"), code::kOk);
    }
  }
  // Finds the row by its first two fields and then reads it, so the record holds the stored row
  // before a test edits or updates it. A failed ASSERT ends this function but not the test that
  // called it.
  static void StandOn(Cursor& c, int article) {
    c.record().Clear();
    ASSERT_EQ(c.record().PutInt16(1, 1), code::kOk);
    ASSERT_EQ(c.record().PutInt32(2, article), code::kOk);
    ASSERT_EQ(c.Search(0, 2), code::kOk);
    ASSERT_EQ(c.ReadCurrent(), code::kOk);
  }

  const std::string& dir() const { return db_->dir(); }

  Station anna_;
  Station boris_;
  // The cursors come after the stations so that they are destroyed first.
  std::unique_ptr<Cursor> a_;
  std::unique_ptr<Cursor> b_;
};

TEST_P(NetworkTest, TableLockLetsOthersReadButNotWriteOrLock) {
  // Either kind held by Anna has to refuse both kinds to Boris, as well as his writes.
  for (int kind : {1, 2}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(a_->LockTable(kind), code::kOk);
    EXPECT_EQ(b_->LockTable(1), code::kTableLocked);
    EXPECT_EQ(b_->LockTable(2), code::kTableLocked);
    EXPECT_EQ(b_->lock_holder(), "anna");
    StandOn(*b_, 2);  // reading goes on
    EXPECT_EQ(b_->UpdateCurrent(), code::kTableLocked);
    EXPECT_EQ(AddCard(*b_, 2, 1, "no"), code::kTableLocked);
    // The kind doubles as the article number, so the two rounds add (3, 1) and (3, 2) and do not
    // collide on a key.
    EXPECT_EQ(AddCard(*a_, 3, kind, "holder writes"), code::kOk);
    ASSERT_EQ(a_->UnlockTable(kind), code::kOk);
    StandOn(*b_, 2);
    EXPECT_EQ(b_->UpdateCurrent(), code::kOk);
  }
}

TEST_P(NetworkTest, BothKindsMayBeHeldAndEachIsReleasedOnItsOwn) {
  ASSERT_EQ(a_->LockTable(1), code::kOk);
  ASSERT_EQ(a_->LockTable(2), code::kOk);
  ASSERT_EQ(a_->UnlockTable(1), code::kOk);
  // Kind 1 is free again, but Anna's remaining kind 2 is enough to refuse Boris.
  EXPECT_EQ(b_->LockTable(1), code::kTableLocked);
  EXPECT_EQ(a_->UnlockTable(1), code::kTableNotLocked);
  ASSERT_EQ(a_->UnlockTable(2), code::kOk);
  EXPECT_EQ(b_->LockTable(1), code::kOk);
  // Boris holds the table at this point, yet a kind outside 1 and 2 is reported as a bad kind and
  // not as a locked table. The same goes for unlocking: kind 0 gives kBadLockKind, not
  // kTableNotLocked.
  EXPECT_EQ(a_->LockTable(3), code::kBadLockKind);
  EXPECT_EQ(a_->UnlockTable(0), code::kBadLockKind);
}

TEST_P(NetworkTest, TableLocksOfDifferentTablesAreIndependent) {
  // Opened by Boris, so the two locks belong to different stations and would conflict if they were
  // on the same table.
  std::unique_ptr<Cursor> texts = boris_.OpenCursor("texts");
  ASSERT_EQ(a_->LockTable(1), code::kOk);
  EXPECT_EQ(texts->LockTable(1), code::kOk);
}

TEST_P(NetworkTest, RowLockKeepsOthersFromLockingOrChangingThatRowOnly) {
  StandOn(*a_, 2);
  std::uint16_t handle = 0;
  ASSERT_EQ(a_->LockRecord(&handle), code::kOk);

  StandOn(*b_, 2);
  bool locked = false;
  // Asking takes no lock and returns kOk even when the row is locked. The answer is in the flag,
  // and lock_holder then names the station.
  ASSERT_EQ(b_->IsRecordLockedByOther(&locked), code::kOk);
  EXPECT_TRUE(locked);
  EXPECT_EQ(b_->lock_holder(), "anna");
  std::uint16_t other = 0;
  EXPECT_EQ(b_->LockRecord(&other), code::kRecordLocked);
  EXPECT_EQ(b_->UpdateCurrent(), code::kRecordLocked);
  EXPECT_EQ(b_->DeleteCurrent(), code::kRecordLocked);

  ASSERT_EQ(a_->IsRecordLockedByOther(&locked), code::kOk);
  EXPECT_FALSE(locked) << "a station's own lock is not another user's";
  EXPECT_EQ(a_->UpdateCurrent(), code::kOk);

  // Row 3 lies in the same table, so this shows that the lock covers a single row.
  StandOn(*b_, 3);
  ASSERT_EQ(b_->IsRecordLockedByOther(&locked), code::kOk);
  EXPECT_FALSE(locked);
  EXPECT_EQ(b_->UpdateCurrent(), code::kOk);

  ASSERT_EQ(a_->UnlockRecord(handle), code::kOk);
  // A handle is spent once it has been released, and using it again is an error.
  EXPECT_EQ(a_->UnlockRecord(handle), code::kBadLockHandle);
  StandOn(*b_, 2);
  EXPECT_EQ(b_->LockRecord(&other), code::kOk);
}

TEST_P(NetworkTest, RowLockHandlesAreDistinctAndLimitedByTheSettings) {
  common::EngineSettings settings = testing::NetworkSettings(dir(), "clara");
  // The limit applies to locks held at the same time, so with two allowed, the third request is
  // refused until one is given back.
  settings.max_locks = 2;
  Station clara;
  ASSERT_EQ(clara.Open(settings, dir()), code::kOk);
  std::unique_ptr<Cursor> c = clara.OpenCursor("carts");
  std::uint16_t handles[3] = {};
  for (int article = 1; article <= 2; ++article) {
    StandOn(*c, article);
    ASSERT_EQ(c->LockRecord(&handles[article - 1]), code::kOk);
  }
  EXPECT_NE(handles[0], handles[1]);
  StandOn(*c, 3);
  EXPECT_EQ(c->LockRecord(&handles[2]), code::kTooManyLocks);
  // Unlocking goes by handle and not by position: this frees article 1 while the cursor stands on
  // article 3. The retry can therefore lock article 3 without another search.
  ASSERT_EQ(c->UnlockRecord(handles[0]), code::kOk);
  EXPECT_EQ(c->LockRecord(&handles[2]), code::kOk);
}

TEST_P(NetworkTest, LockingARecordAnotherStationDeletedFails) {
  // Both cursors must be on the row before it is deleted, because a later search by Anna would no
  // longer find it.
  StandOn(*a_, 2);
  StandOn(*b_, 2);
  ASSERT_EQ(b_->DeleteCurrent(), code::kOk);
  std::uint16_t handle = 0;
  // The lock attempt is what finds the row gone. After that the cursor has no current record, so
  // the update reports kNoCurrentRecord and not kRecordDeleted; the order of these two checks
  // matters.
  EXPECT_EQ(a_->LockRecord(&handle), code::kRecordDeleted);
  EXPECT_EQ(a_->UpdateCurrent(), code::kNoCurrentRecord);
}

TEST_P(NetworkTest, ChangesByOtherStationsShowUntilRefresh) {
  bool changed = true;
  // Takes in the cards Anna added in SetUp, so that the next change seen can only be the one made
  // below. The flag starts as true to show that HasChanged really writes false.
  ASSERT_EQ(b_->Refresh(), code::kOk);
  ASSERT_EQ(b_->HasChanged(&changed), code::kOk);
  EXPECT_FALSE(changed);
  ASSERT_EQ(AddCard(*a_, 5, 5, "new"), code::kOk);
  ASSERT_EQ(b_->HasChanged(&changed), code::kOk);
  EXPECT_TRUE(changed);
  ASSERT_EQ(a_->HasChanged(&changed), code::kOk);
  EXPECT_FALSE(changed) << "a station's own write";
  ASSERT_EQ(b_->Refresh(), code::kOk);
  ASSERT_EQ(b_->HasChanged(&changed), code::kOk);
  EXPECT_FALSE(changed);
}

TEST_P(NetworkTest, ReadsUnderAGrantedLockSeeTheOtherStationsLatestWrites) {
  ASSERT_EQ(b_->GoToBegin(), code::kOk);
  ASSERT_EQ(b_->Next(), code::kOk);  // on (1, 1), the rest read ahead
  // Anna changes both the row Boris stands on and the one after it, so his current row and his
  // read-ahead rows are both out of date.
  StandOn(*a_, 2);
  ASSERT_EQ(a_->record().PutText(3, "changed"), code::kOk);
  ASSERT_EQ(a_->UpdateCurrent(), code::kOk);
  StandOn(*a_, 1);
  ASSERT_EQ(a_->record().PutText(3, "first"), code::kOk);
  ASSERT_EQ(a_->UpdateCurrent(), code::kOk);

  // No Refresh is called, so being granted the lock is what has to make Boris drop his older rows.
  // ReadCurrent must then give "first" and Next must lead to "changed", where both rows held "t"
  // before.
  ASSERT_EQ(b_->LockTable(1), code::kOk);
  std::string title;
  bool blank = true;
  ASSERT_EQ(b_->ReadCurrent(), code::kOk);
  ASSERT_EQ(b_->record().GetText(3, &title, &blank), code::kOk);
  EXPECT_EQ(title, "first");
  ASSERT_EQ(b_->Next(), code::kOk);
  ASSERT_EQ(b_->ReadCurrent(), code::kOk);
  ASSERT_EQ(b_->record().GetText(3, &title, &blank), code::kOk);
  EXPECT_EQ(title, "changed");
}

TEST_P(NetworkTest, CursorOfAnotherStationKeepsItsPositionAcrossItsWrites) {
  ASSERT_EQ(b_->GoToBegin(), code::kOk);
  ASSERT_EQ(b_->Next(), code::kOk);
  StandOn(*a_, 2);
  ASSERT_EQ(a_->DeleteCurrent(), code::kOk);
  // The new row sorts before the one Boris stands on. The table becomes (1, 0), (1, 1), (1, 3),
  // and from (1, 1) the next row is (1, 3). A position kept as a row count would be shifted by the
  // insertion and lead back to (1, 1).
  ASSERT_EQ(AddCard(*a_, 1, 0, "before"), code::kOk);
  ASSERT_EQ(b_->Refresh(), code::kOk);
  ASSERT_EQ(b_->Next(), code::kOk);
  EXPECT_EQ(CurrentCard(*b_), (std::pair{1, 3}));
}

TEST_P(NetworkTest, LocksOfAStationKilledWithSigkillDieWithIt) {
  // Clara runs in a process of her own, which the parent can kill. The return values 1 and 2 tell
  // a failed open from a failed lock.
  ChildProcess child([&](ChildProcess& self) {
    Station clara;
    if (clara.Open(testing::NetworkSettings(dir(), "clara"), dir()) != code::kOk) {
      return 1;
    }
    std::unique_ptr<Cursor> c = clara.OpenCursor("carts");
    std::unique_ptr<Cursor> texts = clara.OpenCursor("texts");
    StandOn(*c, 1);
    std::uint16_t handle = 0;
    if (c->LockRecord(&handle) != code::kOk || texts->LockTable(2) != code::kOk) return 2;
    // Sent after both locks are held, so the parent's checks do not start too early.
    self.Report("locked");
    pause();  // until killed
    return 0;
  });
  ASSERT_EQ(child.Receive(), "locked");

  std::unique_ptr<Cursor> texts = boris_.OpenCursor("texts");
  // Clara holds kind 2, and a request for kind 1 is refused all the same.
  EXPECT_EQ(texts->LockTable(1), code::kTableLocked);
  EXPECT_EQ(texts->lock_holder(), "clara");
  StandOn(*b_, 1);
  bool locked = false;
  ASSERT_EQ(b_->IsRecordLockedByOther(&locked), code::kOk);
  EXPECT_TRUE(locked);
  EXPECT_EQ(b_->lock_holder(), "clara");

  // SIGKILL cannot be caught, so no destructor in the child runs and the locks have to go without
  // Clara's help.
  child.Kill();
  // Wait gives a death by signal as 128 plus the signal number, which is 137 for SIGKILL.
  EXPECT_EQ(child.Wait(), 128 + SIGKILL);
  // A file's locks go with the process; a server drops its session's as soon as it sees the
  // connection closed, which must be within a second.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  ResultCode rc;
  // The lock is tried before the clock is looked at, so rc is set at least once and holds the
  // latest result when the loop ends, whether by success or by timeout.
  while ((rc = texts->LockTable(1)) != code::kOk && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(rc, code::kOk);
  ASSERT_EQ(b_->IsRecordLockedByOther(&locked), code::kOk);
  EXPECT_FALSE(locked);
  std::uint16_t handle = 0;
  EXPECT_EQ(b_->LockRecord(&handle), code::kOk);
}

TEST_P(NetworkTest, StationsInSeveralProcessesWriteTheSameTableWithoutLosingRows) {
  constexpr int kChildren = 3;
  constexpr int kRows = 40;
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (int n = 0; n < kChildren; ++n) {
    // The number is captured by value because the loop variable goes on changing while the
    // children are being started.
    children.push_back(std::make_unique<ChildProcess>([&, n](ChildProcess&) {
      Station s;
      if (s.Open(testing::NetworkSettings(dir(), "w" + std::to_string(n)), dir()) != code::kOk) {
        return 1;
      }
      std::unique_ptr<Cursor> c = s.OpenCursor("carts");
      for (int i = 0; i < kRows; ++i) {
        // Each child writes under its own first key, so child 0 adds (10, 0) to (10, 39) and no
        // two children produce the same key. A missing row therefore cannot be explained by a
        // duplicate.
        if (AddCard(*c, static_cast<std::int16_t>(10 + n), i, "row") != code::kOk) return 2;
      }
      return 0;
    }));
  }
  // Waiting starts after the last child has been launched, which lets their writes overlap.
  for (auto& child : children) EXPECT_EQ(child->Wait(), 0);
  std::int32_t count = 0;
  ASSERT_EQ(b_->RecordCount(&count), code::kOk);
  // The three cards from SetUp plus 3 times 40 rows make 123.
  EXPECT_EQ(count, 3 + kChildren * kRows);
}

TEST_P(NetworkTest, ALockRefusedInAnotherProcessNamesTheHolder) {
  ASSERT_EQ(a_->LockTable(1), code::kOk);
  ChildProcess child([&](ChildProcess& self) {
    Station s;
    if (s.Open(testing::NetworkSettings(dir(), "dora"), dir()) != code::kOk) return 1;
    std::unique_ptr<Cursor> c = s.OpenCursor("carts");
    const ResultCode rc = c->LockTable(1);
    // The child's cursor is out of the parent's reach, so the code and the holder's name travel
    // back as one line of text, separated by a space.
    self.Report(std::to_string(rc) + " " + c->lock_holder());
    return 0;
  });
  EXPECT_EQ(child.Receive(), std::to_string(code::kTableLocked) + " anna");
  EXPECT_EQ(child.Wait(), 0);
}

VANTARO_ON_EACH_ENGINE(NetworkTest);

}  // namespace
}  // namespace tables
