// The Mover on a network engine while another station, a real process, holds the "carts" table
// lock: a move changes nothing, loses nothing, and says who holds the lock; a topic load shows
// an empty pane and says the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "mover/mover_window.h"
#include "tests/mover/mover_fixture.h"
#include "tests/tables/process_support.h"

namespace mover {
namespace {

using tables::testing::ChildProcess;
using testing::CardSpec;
using testing::MoverTest;
using namespace streams::literals;

class MoverNetworkTest : public MoverTest {
 protected:
  void SetUp() override {
    MoverTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenStation(tables::testing::NetworkSettings(dir_.path(), "anna")));
    AddCards({{0, 1, "Delta"}, {0, 2, "Alpha"}, {1, 5, "Echo"}});
  }

  // Another station, "boris", holding table lock `kind` on "carts" until the test ends.
  void LockByBoris(int kind) {
    boris_ = std::make_unique<ChildProcess>([this, kind](ChildProcess& self) {
      tables::testing::Station boris;
      if (boris.Open(tables::testing::NetworkSettings(dir_.path(), "boris"), dir_.path()) !=
          tables::code::kOk) {
        return 1;
      }
      std::unique_ptr<tables::Cursor> carts = boris.OpenCursor("carts");
      if (carts == nullptr || carts->LockTable(kind) != tables::code::kOk) return 2;
      self.Report("locked");
      pause();  // until killed
      return 0;
    });
    ASSERT_EQ(boris_->Receive(), "locked");
  }

  std::unique_ptr<ChildProcess> boris_;
};

TEST_F(MoverNetworkTest, AMoveUnderAnotherStationsLockChangesNothingAndNamesTheHolder) {
  std::string notice;
  std::string summary;
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));
         ASSERT_TRUE(mover_->LoadTopic(1));
         mover_->left_pane()->SetMarked(0, true);
         mover_->left_pane()->SetMarked(1, true);
         ASSERT_NO_FATAL_FAILURE(LockByBoris(1));
         boxes_.clear();
         AnswerYes();
         mover_->MoveCards();  // the notice waits for its answer
       },
       [&] {
         notice = screen_.Dump();
         screen_.PushKey(ui::kKeyEnter);
       },
       [&] {
         summary = screen_.Dump();
         screen_.PushKey(ui::kKeyEnter);
       },
       [&] {
         EXPECT_NE(notice.find("Name user causing the error"), std::string::npos) << notice;
         EXPECT_NE(notice.find("boris"), std::string::npos) << notice;
         EXPECT_NE(summary.find("Перенос остановлен."), std::string::npos) << summary;
         EXPECT_NE(summary.find("Перенесено карточек: 0."), std::string::npos) << summary;
         EXPECT_NE(summary.find("Осталось: 2."), std::string::npos) << summary;
         // One refusal ends the move: one warning, no further cards tried, no reload asked for.
         EXPECT_EQ(boxes_.warnings, (std::vector<std::string>{"\x03Locked by other user"}));
         EXPECT_TRUE(boxes_.errors.empty());
         EXPECT_EQ(Stored(0), "1:Delta 2:Alpha");
         EXPECT_EQ(Stored(1), "5:Echo");
         EXPECT_EQ(Titles(*mover_->left_pane()), (std::vector<std::string>{"Alpha", "Delta"}));
         EXPECT_EQ(Titles(*mover_->right_pane()), (std::vector<std::string>{"Echo"}));
         EXPECT_EQ(mover_->left_pane()->marked_count(), 0);
       }});
}

TEST_F(MoverNetworkTest, ADeleteUnderAnotherStationsLockWithdrawsNothingAndNamesTheHolder) {
  std::string notice;
  std::string summary;
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));
         ASSERT_NO_FATAL_FAILURE(LockByBoris(2));
         boxes_.clear();
         AnswerYes();
         mover_->DeleteCards();
       },
       [&] {
         notice = screen_.Dump();
         screen_.PushKey(ui::kKeyEnter);
       },
       [&] {
         summary = screen_.Dump();
         screen_.PushKey(ui::kKeyEnter);
       },
       [&] {
         EXPECT_NE(notice.find("boris"), std::string::npos) << notice;
         EXPECT_NE(summary.find("Удаление остановлено."), std::string::npos) << summary;
         EXPECT_NE(summary.find("Удалено карточек: 0."), std::string::npos) << summary;
         EXPECT_NE(summary.find("Осталось: 1."), std::string::npos) << summary;
         // The refused write was shown as an engine error; nothing else was tried.
         EXPECT_EQ(boxes_.errors.size(), 1u);
         EXPECT_TRUE(boxes_.warnings.empty());
         EXPECT_EQ(Stored(0), "1:Delta 2:Alpha");
         EXPECT_EQ(Titles(*mover_->left_pane()), (std::vector<std::string>{"Alpha", "Delta"}));
       }});
}

TEST_F(MoverNetworkTest, AMoveStoppedPartWayByALockSaysHowFarItGotAndLeavesEachCardInOneTopic) {
  // Topic 1 holds an "Alpha" already; when the move reaches it, boris takes the table lock.
  AddCards({{0, 3, "Charlie"}, {1, 6, "Alpha"}});
  std::string summary;
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));  // Alpha 2, Charlie 3, Delta 1
         ASSERT_TRUE(mover_->LoadTopic(1));
         for (int i = 0; i < 3; ++i) mover_->left_pane()->SetMarked(i, true);
         answers_ = {kDuplicateAdd};
         on_asked_ = [&](std::string_view) { LockByBoris(1); };
         AnswerYes();
         mover_->MoveCards();  // Delta and Charlie go, Alpha (last) is refused
       },
       [&] { screen_.PushKey(ui::kKeyEnter); },
       [&] {
         summary = screen_.Dump();
         screen_.PushKey(ui::kKeyEnter);
       },
       [&] {
         EXPECT_EQ(asked_, (std::vector<std::string>{"Alpha"}));
         EXPECT_NE(summary.find("Перенос остановлен."), std::string::npos) << summary;
         EXPECT_NE(summary.find("Перенесено карточек: 2."), std::string::npos) << summary;
         EXPECT_NE(summary.find("Осталось: 1."), std::string::npos) << summary;
         EXPECT_EQ(Stored(0), "-3:Charlie -1:Delta 2:Alpha");
         EXPECT_EQ(Stored(1), "1:Delta 3:Charlie 5:Echo 6:Alpha");
       }});
}

TEST_F(MoverNetworkTest, ATopicLoadUnderAnotherStationsLockShowsAnEmptyPaneAndNamesTheHolder) {
  std::string notice;
  Run({[&] {
         ASSERT_NO_FATAL_FAILURE(LockByBoris(2));
         boxes_.clear();
         ASSERT_TRUE(mover_->LoadTopic(0));
       },
       [&] {
         notice = screen_.Dump();
         screen_.PushKey(ui::kKeyEnter);
       },
       [&] {
         EXPECT_NE(notice.find("boris"), std::string::npos) << notice;
         EXPECT_EQ(boxes_.warnings, (std::vector<std::string>{"\x03Locked by other user"}));
         ASSERT_NE(mover_->left_pane(), nullptr);
         EXPECT_EQ(mover_->left_pane()->item_count(), 0);
         EXPECT_EQ(mover_->left_pane()->title_line()->text(), std::string("Алгебра"_cp));
       }});
}

}  // namespace
}  // namespace mover
