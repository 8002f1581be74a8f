// Table and row locks between stations. Two stations in one process are two opens of the lock
// file, which conflict exactly like two processes; the tests with real processes make sure.
#include <gtest/gtest.h>

#include "process_support.h"
#include "test_support.h"

namespace tables {
namespace {

using testing::AddCard;
using testing::ChildProcess;
using testing::CurrentCard;
using testing::Station;
using testing::TempDir;

class NetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::MustCreate(dir_.path());
    ASSERT_EQ(anna_.Open(testing::NetworkSettings(dir_.path(), "anna"), dir_.path()), code::kOk);
    ASSERT_EQ(boris_.Open(testing::NetworkSettings(dir_.path(), "boris"), dir_.path()), code::kOk);
    a_ = anna_.OpenCursor("carts");
    b_ = boris_.OpenCursor("carts");
    for (int article = 1; article <= 3; ++article) {
      ASSERT_EQ(AddCard(*a_, 1, article, "t"), code::kOk);
    }
  }
  static void StandOn(Cursor& c, int article) {
    c.record().Clear();
    ASSERT_EQ(c.record().PutInt16(1, 1), code::kOk);
    ASSERT_EQ(c.record().PutInt32(2, article), code::kOk);
    ASSERT_EQ(c.Search(0, 2), code::kOk);
    ASSERT_EQ(c.ReadCurrent(), code::kOk);
  }

  TempDir dir_;
  Station anna_;
  Station boris_;
  std::unique_ptr<Cursor> a_;
  std::unique_ptr<Cursor> b_;
};

TEST_F(NetworkTest, TableLockLetsOthersReadButNotWriteOrLock) {
  for (int kind : {1, 2}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(a_->LockTable(kind), code::kOk);
    EXPECT_EQ(b_->LockTable(1), code::kTableLocked);
    EXPECT_EQ(b_->LockTable(2), code::kTableLocked);
    EXPECT_EQ(b_->lock_holder(), "anna");
    StandOn(*b_, 2);  // reading goes on
    EXPECT_EQ(b_->UpdateCurrent(), code::kTableLocked);
    EXPECT_EQ(AddCard(*b_, 2, 1, "no"), code::kTableLocked);
    EXPECT_EQ(AddCard(*a_, 3, kind, "holder writes"), code::kOk);
    ASSERT_EQ(a_->UnlockTable(kind), code::kOk);
    StandOn(*b_, 2);
    EXPECT_EQ(b_->UpdateCurrent(), code::kOk);
  }
}

TEST_F(NetworkTest, BothKindsMayBeHeldAndEachIsReleasedOnItsOwn) {
  ASSERT_EQ(a_->LockTable(1), code::kOk);
  ASSERT_EQ(a_->LockTable(2), code::kOk);
  ASSERT_EQ(a_->UnlockTable(1), code::kOk);
  EXPECT_EQ(b_->LockTable(1), code::kTableLocked);
  EXPECT_EQ(a_->UnlockTable(1), code::kTableNotLocked);
  ASSERT_EQ(a_->UnlockTable(2), code::kOk);
  EXPECT_EQ(b_->LockTable(1), code::kOk);
  EXPECT_EQ(a_->LockTable(3), code::kBadLockKind);
  EXPECT_EQ(a_->UnlockTable(0), code::kBadLockKind);
}

TEST_F(NetworkTest, TableLocksOfDifferentTablesAreIndependent) {
  std::unique_ptr<Cursor> texts = boris_.OpenCursor("texts");
  ASSERT_EQ(a_->LockTable(1), code::kOk);
  EXPECT_EQ(texts->LockTable(1), code::kOk);
}

TEST_F(NetworkTest, RowLockKeepsOthersFromLockingOrChangingThatRowOnly) {
  StandOn(*a_, 2);
  std::uint16_t handle = 0;
  ASSERT_EQ(a_->LockRecord(&handle), code::kOk);

  StandOn(*b_, 2);
  bool locked = false;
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

  StandOn(*b_, 3);
  ASSERT_EQ(b_->IsRecordLockedByOther(&locked), code::kOk);
  EXPECT_FALSE(locked);
  EXPECT_EQ(b_->UpdateCurrent(), code::kOk);

  ASSERT_EQ(a_->UnlockRecord(handle), code::kOk);
  EXPECT_EQ(a_->UnlockRecord(handle), code::kBadLockHandle);
  StandOn(*b_, 2);
  EXPECT_EQ(b_->LockRecord(&other), code::kOk);
}

TEST_F(NetworkTest, RowLockHandlesAreDistinctAndLimitedByTheSettings) {
  common::EngineSettings settings = testing::NetworkSettings(dir_.path(), "clara");
  settings.max_locks = 2;
  Station clara;
  ASSERT_EQ(clara.Open(settings, dir_.path()), code::kOk);
  std::unique_ptr<Cursor> c = clara.OpenCursor("carts");
  std::uint16_t handles[3] = {};
  for (int article = 1; article <= 2; ++article) {
    StandOn(*c, article);
    ASSERT_EQ(c->LockRecord(&handles[article - 1]), code::kOk);
  }
  EXPECT_NE(handles[0], handles[1]);
  StandOn(*c, 3);
  EXPECT_EQ(c->LockRecord(&handles[2]), code::kTooManyLocks);
  ASSERT_EQ(c->UnlockRecord(handles[0]), code::kOk);
  EXPECT_EQ(c->LockRecord(&handles[2]), code::kOk);
}

TEST_F(NetworkTest, LockingARecordAnotherStationDeletedFails) {
  StandOn(*a_, 2);
  StandOn(*b_, 2);
  ASSERT_EQ(b_->DeleteCurrent(), code::kOk);
  std::uint16_t handle = 0;
  EXPECT_EQ(a_->LockRecord(&handle), code::kRecordDeleted);
  EXPECT_EQ(a_->UpdateCurrent(), code::kNoCurrentRecord);
}

TEST_F(NetworkTest, ChangesByOtherStationsShowUntilRefresh) {
  bool changed = true;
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

TEST_F(NetworkTest, ReadsUnderAGrantedLockSeeTheOtherStationsLatestWrites) {
  ASSERT_EQ(b_->GoToBegin(), code::kOk);
  ASSERT_EQ(b_->Next(), code::kOk);  // on (1, 1), the rest read ahead
  StandOn(*a_, 2);
  ASSERT_EQ(a_->record().PutText(3, "changed"), code::kOk);
  ASSERT_EQ(a_->UpdateCurrent(), code::kOk);
  StandOn(*a_, 1);
  ASSERT_EQ(a_->record().PutText(3, "first"), code::kOk);
  ASSERT_EQ(a_->UpdateCurrent(), code::kOk);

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

TEST_F(NetworkTest, CursorOfAnotherStationKeepsItsPositionAcrossItsWrites) {
  ASSERT_EQ(b_->GoToBegin(), code::kOk);
  ASSERT_EQ(b_->Next(), code::kOk);
  StandOn(*a_, 2);
  ASSERT_EQ(a_->DeleteCurrent(), code::kOk);
  ASSERT_EQ(AddCard(*a_, 1, 0, "before"), code::kOk);
  ASSERT_EQ(b_->Refresh(), code::kOk);
  ASSERT_EQ(b_->Next(), code::kOk);
  EXPECT_EQ(CurrentCard(*b_), (std::pair{1, 3}));
}

TEST_F(NetworkTest, LocksOfAStationKilledWithSigkillDieWithIt) {
  ChildProcess child([&](ChildProcess& self) {
    Station clara;
    if (clara.Open(testing::NetworkSettings(dir_.path(), "clara"), dir_.path()) != code::kOk) {
      return 1;
    }
    std::unique_ptr<Cursor> c = clara.OpenCursor("carts");
    std::unique_ptr<Cursor> texts = clara.OpenCursor("texts");
    StandOn(*c, 1);
    std::uint16_t handle = 0;
    if (c->LockRecord(&handle) != code::kOk || texts->LockTable(2) != code::kOk) return 2;
    self.Report("locked");
    pause();  // until killed
    return 0;
  });
  ASSERT_EQ(child.Receive(), "locked");

  std::unique_ptr<Cursor> texts = boris_.OpenCursor("texts");
  EXPECT_EQ(texts->LockTable(1), code::kTableLocked);
  EXPECT_EQ(texts->lock_holder(), "clara");
  StandOn(*b_, 1);
  bool locked = false;
  ASSERT_EQ(b_->IsRecordLockedByOther(&locked), code::kOk);
  EXPECT_TRUE(locked);
  EXPECT_EQ(b_->lock_holder(), "clara");

  child.Kill();
  EXPECT_EQ(child.Wait(), 128 + SIGKILL);
  EXPECT_EQ(texts->LockTable(1), code::kOk);
  ASSERT_EQ(b_->IsRecordLockedByOther(&locked), code::kOk);
  EXPECT_FALSE(locked);
  std::uint16_t handle = 0;
  EXPECT_EQ(b_->LockRecord(&handle), code::kOk);
}

TEST_F(NetworkTest, StationsInSeveralProcessesWriteTheSameTableWithoutLosingRows) {
  constexpr int kChildren = 3;
  constexpr int kRows = 40;
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (int n = 0; n < kChildren; ++n) {
    children.push_back(std::make_unique<ChildProcess>([&, n](ChildProcess&) {
      Station s;
      if (s.Open(testing::NetworkSettings(dir_.path(), "w" + std::to_string(n)), dir_.path()) !=
          code::kOk) {
        return 1;
      }
      std::unique_ptr<Cursor> c = s.OpenCursor("carts");
      for (int i = 0; i < kRows; ++i) {
        if (AddCard(*c, static_cast<std::int16_t>(10 + n), i, "row") != code::kOk) return 2;
      }
      return 0;
    }));
  }
  for (auto& child : children) EXPECT_EQ(child->Wait(), 0);
  std::int32_t count = 0;
  ASSERT_EQ(b_->RecordCount(&count), code::kOk);
  EXPECT_EQ(count, 3 + kChildren * kRows);
}

TEST_F(NetworkTest, ALockRefusedInAnotherProcessNamesTheHolder) {
  ASSERT_EQ(a_->LockTable(1), code::kOk);
  ChildProcess child([&](ChildProcess& self) {
    Station s;
    if (s.Open(testing::NetworkSettings(dir_.path(), "dora"), dir_.path()) != code::kOk) return 1;
    std::unique_ptr<Cursor> c = s.OpenCursor("carts");
    const ResultCode rc = c->LockTable(1);
    self.Report(std::to_string(rc) + " " + c->lock_holder());
    return 0;
  });
  EXPECT_EQ(child.Receive(), std::to_string(code::kTableLocked) + " anna");
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace tables
