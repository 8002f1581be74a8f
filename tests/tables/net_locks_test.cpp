/*
 * Checks the helpers that lock, unlock and refresh through a cursor and answer with true or false
 * while refusals are shown as text. The texts go to a NetReporter set on the engine, and Boxes
 * collects them here so that the exact wording can be compared. The network tests put two stations
 * on one directory: Anna takes a lock, and Boris, whose engine has the reporter, runs into it. A
 * local engine has its own test, in which nothing may be reported.
 */
#include "tables/net_locks.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

namespace tables {
namespace {

using testing::AddCard;
using testing::Station;
using testing::TempDir;

// Collects what the message boxes would show.
struct Boxes {
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  // The callbacks capture this, so the Boxes must stay at the same address while an engine can
  // still report through them. The text is copied into a string because a view does not own it.
  NetReporter Reporter() {
    return NetReporter{[this](std::string_view t) { warnings.emplace_back(t); },
                       [this](std::string_view t) { errors.emplace_back(t); }};
  }
};

// Searches on the first two fields, 1 and the article. A failed ASSERT returns from this function
// but not from the calling test, which then carries on.
void StandOn(Cursor& c, int article) {
  c.record().Clear();
  ASSERT_EQ(c.record().PutInt16(1, 1), code::kOk);
  ASSERT_EQ(c.record().PutInt32(2, article), code::kOk);
  ASSERT_EQ(c.Search(0, 2), code::kOk);
}

TEST(NetLocks, OnALocalEngineEveryOperationSucceedsSilentlyAndLeavesTheCursorAlone) {
  TempDir dir;
  testing::MustCreate(dir.path());
  Station s;
  ASSERT_EQ(s.Open(testing::LocalSettings(), dir.path()), code::kOk);
  Boxes boxes;
  s.engine->set_net_reporter(boxes.Reporter());
  std::unique_ptr<Cursor> carts = s.OpenCursor("carts");
  carts->record().Clear();
  ASSERT_EQ(carts->record().PutInt16(1, 1), code::kOk);
  // The failed search leaves kRecordNotFound as the cursor's last result. It serves as a marker:
  // if a helper below touched the cursor, the later check of last_result could see a different
  // code.
  ASSERT_EQ(carts->Search(0, 1), code::kRecordNotFound);

  std::uint16_t handle = 77;
  EXPECT_TRUE(LockRow(*carts, &handle));
  EXPECT_TRUE(UnlockRow(*carts, handle));
  EXPECT_TRUE(LockTable(*carts, 1));
  EXPECT_TRUE(LockTable(*carts, 2));
  EXPECT_TRUE(UnlockTable(*carts, 1));
  EXPECT_TRUE(UnlockTable(*carts, 2));
  // Nothing of kind 2 is left to release, yet a local engine still answers true. On a network
  // engine an unlock without a lock returns false.
  EXPECT_TRUE(UnlockTable(*carts, 2));
  RefreshIfChanged(*carts);
  EXPECT_EQ(carts->last_result(), code::kRecordNotFound);
  EXPECT_TRUE(boxes.warnings.empty());
  EXPECT_TRUE(boxes.errors.empty());
}

class NetLocksNetworkTest : public testing::OnEachEngine {
 protected:
  void SetUp() override {
    OnEachEngine::SetUp();
    // A skip or fatal failure inside the base SetUp merely returns here, so it has to be checked
    // before db_ is used.
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string& dir = db_->dir();
    ASSERT_EQ(anna_.Open(testing::NetworkSettings(dir, "anna"), dir), code::kOk);
    ASSERT_EQ(boris_.Open(testing::NetworkSettings(dir, "boris"), dir), code::kOk);
    boris_.engine->set_net_reporter(boxes_.Reporter());
    a_ = anna_.OpenCursor("carts");
    b_ = boris_.OpenCursor("carts");
    // Both cursors are already open when the cards are added, so Boris has a foreign change
    // pending at the start of a test.
    ASSERT_EQ(AddCard(*a_, 1, 1, "one"), code::kOk);
    ASSERT_EQ(AddCard(*a_, 1, 2, "two"), code::kOk);
  }
  Station anna_, boris_;
  Boxes boxes_;
  // Declared after the stations, so the cursors are destroyed before the engines they were opened
  // on.
  std::unique_ptr<Cursor> a_, b_;
};

TEST_P(NetLocksNetworkTest, LockRowOnARowAnotherStationLockedWarnsAndTakesNoLock) {
  StandOn(*a_, 1);
  std::uint16_t anna_handle = 0;
  ASSERT_TRUE(LockRow(*a_, &anna_handle));

  StandOn(*b_, 1);
  std::uint16_t handle = 0;
  EXPECT_FALSE(LockRow(*b_, &handle));
  ASSERT_EQ(boxes_.warnings.size(), 1u);
  EXPECT_EQ(boxes_.warnings[0], "\x03Locked by other user");

  // Boris holds nothing: once Anna lets go, a third station gets the row.
  ASSERT_TRUE(UnlockRow(*a_, anna_handle));
  Station clara;
  ASSERT_EQ(clara.Open(testing::NetworkSettings(db_->dir(), "clara"), db_->dir()), code::kOk);
  std::unique_ptr<Cursor> c = clara.OpenCursor("carts");
  StandOn(*c, 1);
  EXPECT_TRUE(LockRow(*c, &handle));

  // Clara still holds article 1, so Boris gets his lock on a different row.
  StandOn(*b_, 2);
  EXPECT_TRUE(LockRow(*b_, &handle));
  EXPECT_TRUE(UnlockRow(*b_, handle));
  EXPECT_TRUE(UnlockRow(*b_, handle)) << "the outcome of unlocking is ignored";
}

TEST_P(NetLocksNetworkTest, RefusedTableLockWarnsAndFailedUnlockShowsTheEngineError) {
  ASSERT_TRUE(LockTable(*a_, 2));
  // Anna holds kind 2 and Boris asks for kind 1, so the two kinds also exclude each other between
  // stations.
  EXPECT_FALSE(LockTable(*b_, 1));
  EXPECT_EQ(boxes_.warnings, std::vector<std::string>{"\x03Locked by other user"});
  // The refused attempt left Boris without a lock. This failure goes to the errors box, while a
  // refusal goes to the warnings.
  EXPECT_FALSE(UnlockTable(*b_, 1));
  EXPECT_EQ(boxes_.errors, std::vector<std::string>{"\x03Table is not locked"});
  ASSERT_TRUE(UnlockTable(*a_, 2));
  EXPECT_TRUE(LockTable(*b_, 1));
  EXPECT_TRUE(UnlockTable(*b_, 1));
}

TEST_P(NetLocksNetworkTest, RefreshIfChangedRefreshesOnlyAfterAChange) {
  bool changed = true;
  ASSERT_EQ(b_->HasChanged(&changed), code::kOk);
  ASSERT_TRUE(changed);  // Anna added two cards after Boris opened
  RefreshIfChanged(*b_);
  ASSERT_EQ(b_->HasChanged(&changed), code::kOk);
  EXPECT_FALSE(changed);
  // With nothing new to pick up, a second call must leave the cursor reporting no change.
  RefreshIfChanged(*b_);
  ASSERT_EQ(b_->HasChanged(&changed), code::kOk);
  EXPECT_FALSE(changed);
}

TEST_P(NetLocksNetworkTest, ShowNetErrorShowsTheShorterTablesTextForPositiveCodes) {
  struct Case {
    ResultCode code;
    const char* second_line;  // nullptr: nothing shown
  };
  // Zero and negative codes show nothing. Positive ones give a second line: 210 is shown with its
  // number, while kBadFieldNumber and 300 share one general text. The code itself comes back
  // unchanged in every case.
  const Case cases[] = {
      {0, nullptr},
      {-4, nullptr},
      {code::kTableLocked, "Table is locked by another user"},
      {code::kRecordNotFound, "Record not found"},
      {210, "Internal error no: 210"},
      {code::kBadFieldNumber, "Undefined errorcode"},
      {300, "Undefined errorcode"},
  };
  for (const Case& c : cases) {
    boxes_.warnings.clear();
    EXPECT_EQ(ShowNetError(*boris_.engine, c.code), c.code);
    if (c.second_line == nullptr) {
      EXPECT_TRUE(boxes_.warnings.empty()) << c.code;
    } else {
      ASSERT_EQ(boxes_.warnings.size(), 1u) << c.code;
      EXPECT_EQ(boxes_.warnings[0], std::string("\x03Net Error\n\x03") + c.second_line);
    }
  }
}

VANTARO_ON_EACH_ENGINE(NetLocksNetworkTest);

}  // namespace
}  // namespace tables
