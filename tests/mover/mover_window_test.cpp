// The Mover window headless on a real database: pane geometry and the three kinds of topic
// load, marks with Ins and their colours, the status lines, copy, move and delete with their
// questions and the duplicate prompt, switching the active pane, group marking and the text
// viewer's place.
#include "mover/mover_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/topic_files.h"
#include "mover/group_select_dialog.h"
#include "platform/ui/static_text.h"
#include "tests/mover/mover_fixture.h"

namespace mover {
namespace {

using testing::CardSpec;
using testing::MoverTest;
using namespace streams::literals;

// Topic 0: four cards, two of them with MarkFirst "1"; topic 1: two cards, one titled as a card
// of topic 0.
const std::vector<CardSpec> kCards = {
    {0, 1, "Delta", "1", "x"}, {0, 2, "Alpha", "1", ""}, {0, 3, "Charlie", "", "x"},
    {0, 4, "Bravo", "2", ""},  {1, 5, "Echo", "", ""},   {1, 6, "Bravo", "", ""},
};

// Layout follows from the window's width W, height H and M = W / 2, so the test measures at one
// size, shrinks the screen, grows it back and compares. A pane that kept its old bounds or lost a
// column in rounding would show up in one of the two comparisons.
TEST_F(MoverTest, TheWindowIsTheDesktopLessOneCellAtAnySizeAndComesBackWhole) {
  AddCards(kCards);
  std::vector<ui::Rect> before, small, after;
  // The pane pointers are read afresh on each call. The order of the list matters: the checks
  // below use 0 for the window, 1 and 2 for the panes, 7 for the title status line and 8 for the
  // count.
  auto bounds = [&] {
    CardListPane* left = mover_->left_pane();
    CardListPane* right = mover_->right_pane();
    return std::vector<ui::Rect>{mover_->GetBounds(),
                                 left->GetBounds(),
                                 right->GetBounds(),
                                 left->v_scroll_bar()->GetBounds(),
                                 right->v_scroll_bar()->GetBounds(),
                                 left->title_line()->GetBounds(),
                                 right->title_line()->GetBounds(),
                                 mover_->status_title()->GetBounds(),
                                 mover_->status_count()->GetBounds()};
  };
  std::string small_bottom, small_right_frame;
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));
         ASSERT_TRUE(mover_->LoadTopic(1));
         before = bounds();
         // The resize is requested in one step and measured in the next, because the program has
         // to handle it in between.
         screen_.Resize(60, 18);
       },
       [&] {
         small = bounds();
         // The shrunken window covers columns 1 to 58 and rows 1 to 16, so this reads its whole
         // bottom row, and the next line reads one cell of its last column.
         small_bottom = ScreenText(1, 16, 58);
         small_right_frame = ScreenText(58, 5, 1);
         screen_.Resize(80, 23);
       },
       [&] { after = bounds(); }});
  // An ASSERT inside a step returns from that lambda only, so the size is checked again here
  // before the list is indexed.
  ASSERT_EQ(small.size(), 9u);
  // W = 58, H = 16, M = 29: the panes share the narrower window, the status lines stay inside.
  EXPECT_EQ(small[0], ui::Rect(1, 1, 59, 17));
  // The left pane ends at M - 2 = 27 and at row H - 4 = 12.
  EXPECT_EQ(small[1], ui::Rect(2, 3, 27, 12));
  // The right pane starts at M + 2 = 31 and ends at W - 3 = 55, which leaves room for its scroll
  // bar and the frame.
  EXPECT_EQ(small[2], ui::Rect(31, 3, 55, 12));
  // The title line sits on row H - 2 = 14 and the count on the row above it, H - 3 = 13; both span
  // columns 3 to W - 3.
  EXPECT_EQ(small[7], ui::Rect(3, 14, 55, 15));
  EXPECT_EQ(small[8], ui::Rect(3, 13, 55, 14));
  EXPECT_EQ(small_right_frame, "║");
  EXPECT_NE(small_bottom.find("═"), std::string::npos);
  // The nine rectangles must match exactly, so nothing may drift when the window shrinks and grows
  // again.
  EXPECT_EQ(after, before);
}

// The first load creates the left pane and makes it active. The second creates the right pane but
// leaves the focus alone, so a user who loads two topics can start copying from left to right at
// once.
TEST_F(MoverTest, FirstTopicFillsTheLeftPaneAndSecondTheRightKeepingTheLeftActive) {
  AddCards(kCards);
  Run({[&] {
    // The 80 by 23 screen less one cell on each side gives 78 by 21; the bounds below depend on
    // this size.
    ASSERT_EQ(mover_->size(), (ui::Point{78, 21}));
    EXPECT_EQ(mover_->active_pane(), MoverWindow::kNone);
    ASSERT_TRUE(mover_->LoadTopic(0));
    ASSERT_NE(mover_->left_pane(), nullptr);
    EXPECT_EQ(mover_->right_pane(), nullptr);
    EXPECT_EQ(mover_->active_pane(), MoverWindow::kLeft);
    ASSERT_TRUE(mover_->LoadTopic(1));
    CardListPane* left = mover_->left_pane();
    CardListPane* right = mover_->right_pane();
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(mover_->active_pane(), MoverWindow::kLeft);
    // The active pane and the window's current view are kept separately and must agree, since keys
    // go to the current view.
    EXPECT_EQ(mover_->current(), left);

    // W = 78, H = 21, M = 39.
    EXPECT_EQ(left->GetBounds(), ui::Rect(2, 3, 37, 17));
    EXPECT_EQ(right->GetBounds(), ui::Rect(41, 3, 75, 17));
    // The scroll bar takes the single column just right of its list, over the same rows: the list
    // ends at 37 and the bar spans 37 to 38.
    EXPECT_EQ(left->v_scroll_bar()->GetBounds(), ui::Rect(37, 3, 38, 17));
    EXPECT_EQ(right->v_scroll_bar()->GetBounds(), ui::Rect(75, 3, 76, 17));
    EXPECT_EQ(mover_->status_title()->GetBounds(), ui::Rect(3, 19, 75, 20));
    EXPECT_EQ(mover_->status_count()->GetBounds(), ui::Rect(3, 18, 75, 19));
    // Titles centred on the left half's width: (36 - 7) / 2 = 14 and 39 + (36 - 9) / 2 = 52.
    EXPECT_EQ(left->title_line()->GetBounds(), ui::Rect(14, 1, 36, 2));
    EXPECT_EQ(left->title_line()->text(), "Алгебра"_cp);
    // The second title starts at 39 + 13 = 52, as 27 / 2 rounds down, and its line ends at W - 3 =
    // 75.
    EXPECT_EQ(right->title_line()->GetBounds(), ui::Rect(52, 1, 75, 2));
    EXPECT_EQ(right->file_string(), "file 1");
    EXPECT_EQ(right->topic_index(), 1);
    // The panes sort by title, not by card number. For topic 0 the indices used throughout these
    // tests are therefore 0 Alpha (number 2), 1 Bravo (4), 2 Charlie (3) and 3 Delta (1).
    EXPECT_EQ(Titles(*left), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta"}));
    // In topic 1 index 0 is Bravo (6) and index 1 is Echo (5).
    EXPECT_EQ(Titles(*right), (std::vector<std::string>{"Bravo", "Echo"}));
  }});
}

// Centring 50 characters in 36 columns would give a negative start, (36 - 50) / 2 = -7. The start
// is held at column 3 and the right edge stays at 36, so the name is cut rather than drawn over
// the frame.
TEST_F(MoverTest, ALongTopicNameStartsAtColumnThree) {
  WriteTopics({std::string(50, 'N')});
  AddCards({{0, 1, "Only"}});
  Run({[&] {
    ASSERT_TRUE(mover_->LoadTopic(0));
    EXPECT_EQ(mover_->left_pane()->title_line()->GetBounds(), ui::Rect(3, 1, 36, 2));
  }});
}

// Once both panes exist, a load goes into whichever is active. The views are reused rather than
// rebuilt, apart from the title line, which is replaced because its position depends on the length
// of the topic name.
TEST_F(MoverTest, LaterTopicsRefillTheActivePaneAndKeepTheOtherPaneAndTheStatusLines) {
  AddCards(kCards);
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));
         ASSERT_TRUE(mover_->LoadTopic(1));
         // These pointers are kept to show that the load refills the same objects; code that holds
         // a pane across a load relies on that.
         widgets::StatusTextLine* line1 = mover_->status_title();
         widgets::StatusTextLine* line2 = mover_->status_count();
         CardListPane* left = mover_->left_pane();
         CardListPane* right = mover_->right_pane();
         // A mark is set so that the refill has something to clear: marks are held by index, and
         // index 0 is a different card after the load.
         ASSERT_TRUE(left->SetMarked(0, true));
         ASSERT_TRUE(mover_->LoadTopic(1));  // into the active left pane
         EXPECT_EQ(mover_->left_pane(), left);
         EXPECT_EQ(mover_->right_pane(), right);
         EXPECT_EQ(mover_->status_title(), line1);
         EXPECT_EQ(mover_->status_count(), line2);
         EXPECT_EQ(Titles(*left), (std::vector<std::string>{"Bravo", "Echo"}));
         EXPECT_EQ(left->topic_index(), 1);
         EXPECT_EQ(left->title_line()->text(), "Геометрия"_cp);
         // The new name has nine letters, so the line starts at (36 - 9) / 2 = 13, where the
         // seven-letter name started at 14.
         EXPECT_EQ(left->title_line()->GetBounds(), ui::Rect(13, 1, 36, 2));
         EXPECT_EQ(left->marked_count(), 0);
         EXPECT_EQ(Titles(*right), (std::vector<std::string>{"Bravo", "Echo"}));
         // The old title line is gone from the window: one static text per pane.
         int titles = 0;
         // The second cast leaves the status lines out, so that the count covers the pane titles
         // alone. A title line left behind by the refill would make it three.
         for (ui::View* v : mover_->Subviews()) {
           if (dynamic_cast<ui::StaticText*>(v) != nullptr &&
               dynamic_cast<widgets::StatusTextLine*>(v) == nullptr) {
             ++titles;
           }
         }
         EXPECT_EQ(titles, 2);
         screen_.PushKey(ui::kKeyTab);  // the right pane becomes active
       },
       [&] {
         EXPECT_EQ(mover_->active_pane(), MoverWindow::kRight);
         // Tab has made the right pane active, so this load must land there and leave topic 1 in
         // the left one.
         ASSERT_TRUE(mover_->LoadTopic(0));
         EXPECT_EQ(Titles(*mover_->right_pane()),
                   (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta"}));
         EXPECT_EQ(Titles(*mover_->left_pane()), (std::vector<std::string>{"Bravo", "Echo"}));
       }});
}

// The topic files here hold topics 0 to 2. An index outside them has to be refused before any pane
// is created, refilled or made active.
TEST_F(MoverTest, ATopicBeyondTheTopicFilesChangesNothing) {
  AddCards(kCards);
  Run({[&] {
    EXPECT_FALSE(mover_->LoadTopic(3));
    EXPECT_EQ(mover_->left_pane(), nullptr);
    EXPECT_EQ(mover_->active_pane(), MoverWindow::kNone);
    // With one pane present, the next good load would create the right one, so its absence below
    // shows that the refused loads stopped short of that.
    ASSERT_TRUE(mover_->LoadTopic(0));
    EXPECT_FALSE(mover_->LoadTopic(7));
    EXPECT_FALSE(mover_->LoadTopic(-1));
    EXPECT_EQ(mover_->right_pane(), nullptr);
  }});
}

TEST_F(MoverTest, TopicCommandsLoadTopicsAndTheQueryIsAnswered) {
  AddCards(kCards);
  Run({[&] {
    // Message returns the view that took the event. The query goes to the desktop, which is how
    // other code can find an open Mover without holding a pointer to it.
    EXPECT_EQ(ui::Message(program_->desktop(), ui::kEvBroadcast, mover_cm::kQuery), mover_);
    EXPECT_EQ(ui::Message(mover_, ui::kEvBroadcast, mover_cm::kAnswer), mover_);
    // The topic index is the command's distance from kTopicCommandFirst, so adding 1 asks for
    // topic 1. It is the first load and fills the left pane.
    ui::Message(mover_, ui::kEvCommand, model::kTopicCommandFirst + 1);
    ASSERT_NE(mover_->left_pane(), nullptr);
    EXPECT_EQ(mover_->left_pane()->topic_index(), 1);
  }});
}

TEST_F(MoverTest, StatusLinesShowTheFocusedTitleAndTheCentredCount) {
  AddCards(kCards);
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));
         EXPECT_EQ(mover_->status_title()->text(), "Alpha");
         // The leading \x03 asks for centred text. The literal is split because a hex escape takes
         // as many hex digits as follow it: "\x030" would be the one character 0x30 and the count
         // would vanish.
         EXPECT_EQ(mover_->status_count()->text(),
                   "\x03"
                   "0  topics selected");
       },
       [&] {
         // The count line is centred in its 72 columns.
         const ui::Point at = mover_->status_count()->MakeGlobal({0, 0});
         const std::string row = ScreenText(at.x, at.y, 72);
         // The text is 18 columns wide, so it starts at (72 - 18) / 2 = 27. Only blanks come
         // before it, so the offset found in the string equals the screen column.
         EXPECT_EQ(row.find("0  topics selected"), (72 - 18) / 2u) << row;
         EXPECT_EQ(screen_.CellAt(at.x, at.y).attr, widgets::StatusTextLine::kAttribute);
         // An empty topic leaves both lines as they were.
         ASSERT_TRUE(mover_->LoadTopic(1));
         // The title line follows the latest load: it names the first card of topic 1 although the
         // left pane is still the active one.
         EXPECT_EQ(mover_->status_title()->text(), "Bravo");
         ASSERT_TRUE(mover_->LoadTopic(2));
         EXPECT_EQ(mover_->status_title()->text(), "Bravo");
         EXPECT_EQ(mover_->status_count()->text(),
                   "\x03"
                   "0  topics selected");
       }});
}

// Ins marks and steps down so that holding it marks a run of cards. On the last card there is
// nowhere to step, so a second Ins there takes the mark off again.
TEST_F(MoverTest, InsTogglesTheMarkAndMovesDownButStaysOnTheLastCard) {
  AddCards(kCards);
  CardListPane* pane = nullptr;
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));
         pane = mover_->left_pane();
         screen_.PushKey(ui::kKeyIns);
       },
       [&] {
         EXPECT_TRUE(pane->IsMarked(0));
         EXPECT_EQ(pane->focused(), 1);
         EXPECT_EQ(pane->marked_count(), 1);
         EXPECT_EQ(mover_->status_count()->text(),
                   "\x03"
                   "1  topics selected");
         EXPECT_EQ(mover_->status_title()->text(), "Bravo");
         // Ctrl+PgDn goes to the last card, index 3, and the Ins queued after it acts on that
         // card.
         screen_.PushKey(ui::kKeyCtrlPgDn);
         screen_.PushKey(ui::kKeyIns);
       },
       [&] {
         EXPECT_TRUE(pane->IsMarked(3));
         EXPECT_EQ(pane->focused(), 3);
         EXPECT_EQ(pane->marked_count(), 2);
         screen_.PushKey(ui::kKeyIns);  // unmarks the last card again
       },
       [&] {
         // Only the last card's mark is undone; the count falls from 2 to 1 because index 0 is
         // still marked.
         EXPECT_FALSE(pane->IsMarked(3));
         EXPECT_EQ(pane->focused(), 3);
         EXPECT_EQ(pane->marked_count(), 1);
       }});
}

TEST_F(MoverTest, InsOutsideTheSelectedPaneOrOnAnEmptyListDoesNothing) {
  AddCards(kCards);
  Run({[&] {
         // The empty topic is loaded first so that it takes the left pane, which stays active: the
         // Ins below then reaches a list with no cards.
         ASSERT_TRUE(mover_->LoadTopic(2));  // no cards
         ASSERT_TRUE(mover_->LoadTopic(0));
         boxes_.clear();
         screen_.PushKey(ui::kKeyIns);
       },
       [&] {
         EXPECT_EQ(mover_->left_pane()->item_count(), 0);
         EXPECT_EQ(mover_->right_pane()->marked_count(), 0);
         // The right pane is not selected: Ins sent to it straight is left alone.
         ui::Event ins = ui::Event::Key(ui::kKeyIns);
         // Calling the pane directly goes round the window's routing, which would have sent the
         // key to the left pane.
         mover_->right_pane()->HandleEvent(ins);
         // A view that handles an event clears it. The event still being a key press shows that
         // the pane passed it on for others to use.
         EXPECT_EQ(ins.what, ui::kEvKeyDown);
         EXPECT_FALSE(mover_->right_pane()->IsMarked(0));
       }});
}

TEST_F(MoverTest, MarkedCardsShowInFixedColours) {
  AddCards(kCards);
  CardListPane* left = nullptr;
  CardListPane* right = nullptr;
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));
         // The same topic goes into both panes, so that matching rows differ only by focus and
         // marks.
         ASSERT_TRUE(mover_->LoadTopic(0));
         left = mover_->left_pane();
         right = mover_->right_pane();
         screen_.PushKey(ui::kKeyIns);  // Alpha marked, Bravo focused
         screen_.PushKey(ui::kKeyUp);   // Alpha focused and marked
       },
       [&] {
         EXPECT_EQ(PaneCell(*left, 1, 0).attr, CardListPane::kMarkedFocusedAttr);
         // Row 2 is Charlie, neither marked nor focused, which gives the plain colour to compare
         // with.
         const std::uint8_t normal = PaneCell(*left, 1, 2).attr;
         EXPECT_NE(normal, CardListPane::kMarkedAttr);
         screen_.PushKey(ui::kKeyDown);  // the marked Alpha is no longer under the cursor
       },
       [&] {
         EXPECT_EQ(PaneCell(*left, 1, 0).attr, CardListPane::kMarkedAttr);
         // The inactive pane: its focused card in the selected colour unless marked.
         const std::uint8_t selected = PaneCell(*right, 1, 0).attr;
         // An inactive pane still shows which card it would act on: row 0 must differ from row 1
         // even without the focus.
         EXPECT_NE(selected, PaneCell(*right, 1, 1).attr);
         // The mark must win over the selected colour. As the pane is inactive, the expected
         // attribute is the plain marked one, not the one for a marked card under the cursor.
         right->SetMarked(0, true);
         right->DrawView();
       },
       [&] { EXPECT_EQ(PaneCell(*right, 1, 0).attr, CardListPane::kMarkedAttr); }});
}

// Without colours the focus has to be shown by characters at the edges of a row. The test needs
// another screen, so it builds its own program and opens the window itself instead of calling Run.
TEST_F(MoverTest, OnAMonochromeScreenMarkersTellTheFocusedAndTheSelectedCard) {
  AddCards(kCards);
  ui::TestScreen mono(80, 23, ui::ScreenMode::kMonochrome);
  program_ = std::make_unique<ui::testing::ScriptedProgram>(mono);
  program_->Then([&] {
    mover_ = MoverWindow::Open(*program_->desktop(), Services());
    ASSERT_TRUE(mover_->LoadTopic(0));
    ASSERT_TRUE(mover_->LoadTopic(1));
  });
  program_->Then([&] {
    const ui::Point left = mover_->left_pane()->MakeGlobal({0, 0});
    const ui::Point right = mover_->right_pane()->MakeGlobal({0, 0});
    const int width = mover_->left_pane()->size().x + 1;  // one column: the width plus one
    EXPECT_EQ(mono.CellAt(left.x, left.y).ch, ui::ListViewer::kMarkers[0]);
    // The closing marker stands in the last column of the pane: a 35-column pane gives a width of
    // 36, and 36 - 2 = 34 is its last offset.
    EXPECT_EQ(mono.CellAt(left.x + width - 2, left.y).ch, ui::ListViewer::kMarkers[1]);
    // The inactive pane's chosen card has a marker of its own, so the two panes can be told apart.
    EXPECT_EQ(mono.CellAt(right.x, right.y).ch, ui::ListViewer::kMarkers[2]);
    EXPECT_EQ(mono.CellAt(left.x, left.y + 1).ch, ' ');
  });
  program_->RunScript();
  // The program was built on the local screen, and as a fixture member it would outlive it. It is
  // released here while the screen still exists.
  program_.reset();
}

TEST_F(MoverTest, CopyWithoutMarksCopiesTheFocusedCardKeepingItsNumber) {
  AddCards(kCards);
  Run({[&] {
    ASSERT_TRUE(mover_->LoadTopic(0));
    ASSERT_TRUE(mover_->LoadTopic(1));
    mover_->left_pane()->FocusItem(2);  // Charlie
    // The answer is queued before the call because CopyCards asks its question and waits inside
    // the call; the results can then be checked on the next line.
    AnswerYes();
    mover_->CopyCards();
    // Stored lists a topic's rows as number:title in rising order of number. The copy keeps number
    // 3, so the same article has the same number in both topics.
    EXPECT_EQ(Stored(1), "3:Charlie 5:Echo 6:Bravo");
    EXPECT_EQ(Stored(0), "1:Delta 2:Alpha 3:Charlie 4:Bravo");
    EXPECT_EQ(Titles(*mover_->right_pane()),
              (std::vector<std::string>{"Bravo", "Charlie", "Echo"}));
    // Topic 1 has no Charlie, so the duplicate prompt must not appear, and a copy without trouble
    // ends without a notice.
    EXPECT_TRUE(asked_.empty());
    EXPECT_TRUE(boxes_.empty());
  }});
}

TEST_F(MoverTest, CopyWithMarksIgnoresTheFocusAndClearsTheMarksOfBothPanes) {
  AddCards(kCards);
  Run({[&] {
    ASSERT_TRUE(mover_->LoadTopic(0));
    ASSERT_TRUE(mover_->LoadTopic(1));
    CardListPane* left = mover_->left_pane();
    left->SetMarked(0, true);  // Alpha
    left->SetMarked(3, true);  // Delta
    // The focus is put on Charlie, which is not marked. Marks take precedence, so Charlie must be
    // missing from topic 1 afterwards.
    left->FocusItem(2);
    // A mark in the target pane must not affect the copy. It also has to go, because the reload
    // moves the cards: index 1 is Echo before the copy and Bravo after it.
    mover_->right_pane()->SetMarked(1, true);
    AnswerYes();
    mover_->CopyCards();
    EXPECT_EQ(Stored(1), "1:Delta 2:Alpha 5:Echo 6:Bravo");
    EXPECT_EQ(left->marked_count(), 0);
    EXPECT_EQ(mover_->right_pane()->marked_count(), 0);
    EXPECT_FALSE(mover_->right_pane()->IsMarked(1));
    EXPECT_EQ(mover_->right_pane()->item_count(), 4);
  }});
}

TEST_F(MoverTest, CopyAnsweredNoChangesNothingAndKeepsTheMarks) {
  AddCards(kCards);
  Run({[&] {
    ASSERT_TRUE(mover_->LoadTopic(0));
    ASSERT_TRUE(mover_->LoadTopic(1));
    mover_->left_pane()->SetMarked(0, true);
    AnswerNo();
    mover_->CopyCards();
    EXPECT_EQ(Stored(1), "5:Echo 6:Bravo");
    // A refused copy does not reload the panes, so the user's choice of cards is still there for
    // another try. Deleting differs: it reloads after No as well.
    EXPECT_EQ(mover_->left_pane()->marked_count(), 1);
  }});
}

// With one pane there is no target topic, so the commands have to return before they ask anything;
// a question here would wait for an answer that nobody queued.
TEST_F(MoverTest, WithOnlyTheLeftPaneCopyAndMoveDoNothing) {
  AddCards(kCards);
  Run({[&] {
    ASSERT_TRUE(mover_->LoadTopic(0));
    ui::Message(mover_, ui::kEvBroadcast, mover_cm::kCopy);
    ui::Message(mover_, ui::kEvBroadcast, mover_cm::kMove);
    EXPECT_EQ(Stored(0), "1:Delta 2:Alpha 3:Charlie 4:Bravo");
    // No question was asked: no key was needed and none is waiting.
    EXPECT_EQ(screen_.PendingEvents(), 0u);
  }});
}

TEST_F(MoverTest, DuplicateSkipLeavesTheCardAndOnlyDuplicatesAreAskedAbout) {
  // The same topic on both sides: every title is there already.
  AddCards(kCards);
  Run({[&] {
    ASSERT_TRUE(mover_->LoadTopic(1));
    ASSERT_TRUE(mover_->LoadTopic(0));
    CardListPane* left = mover_->left_pane();  // topic 1: Bravo, Echo
    left->SetMarked(0, true);
    left->SetMarked(1, true);

    // Bravo is in topic 0: Skip leaves it; Echo is not asked about.
    answers_ = {kDuplicateSkip};
    // Two kinds of answer are in play: this one confirms the copy as a whole, while answers_
    // supplies the replies to the duplicate prompt.
    AnswerYes();
    mover_->CopyCards();
    // Duplicates are recognised by title, not number: Bravo is 6 in topic 1 and 4 in topic 0, and
    // it is still asked about.
    EXPECT_EQ(asked_, (std::vector<std::string>{"Bravo"}));
    EXPECT_EQ(Stored(0), "1:Delta 2:Alpha 3:Charlie 4:Bravo 5:Echo");
  }});
}

TEST_F(MoverTest, DuplicateAllStopsAskingForTheRestOfTheCommandAndTheNextCommandAsksAgain) {
  AddCards(kCards);
  std::string summary;
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));
         ASSERT_TRUE(mover_->LoadTopic(0));
         CardListPane* left = mover_->left_pane();
         // The four marks give four duplicates, enough to show that the prompt is not repeated
         // after the first.
         for (int i = 0; i < 4; ++i) left->SetMarked(i, true);
         boxes_.clear();
         // Every title is held by the right pane (same topic): All at the first, then no question.
         answers_ = {kDuplicateAll};
         AnswerYes();
         mover_->CopyCards();  // ends with the notice of the cards left
       },
       [&] {
         summary = screen_.Dump();
         screen_.PushKey(ui::kKeyEnter);
       },
       [&] {
         EXPECT_EQ(asked_, (std::vector<std::string>{"Alpha"}));
         // Each append meets the card's own number in the same topic: refused, shown, none lost.
         EXPECT_EQ(boxes_.errors.size(), 4u);
         EXPECT_EQ(Stored(0), "1:Delta 2:Alpha 3:Charlie 4:Bravo");
         // Refused appends do not stop the copy: it goes on to the end and reports errors. No card
         // got across, so all four are counted as left.
         EXPECT_NE(summary.find("Копирование закончено с ошибками."), std::string::npos) << summary;
         EXPECT_NE(summary.find("Осталось: 4."), std::string::npos) << summary;
         asked_.clear();
         // The first copy cleared the marks, so this one takes the focused Alpha alone. If the
         // earlier All were remembered, the prompt would not appear and asked_ would stay empty.
         answers_ = {kDuplicateSkip};
         AnswerYes();
         mover_->CopyCards();  // focused card only, asked again
         EXPECT_EQ(asked_, (std::vector<std::string>{"Alpha"}));
       }});
}

TEST_F(MoverTest, DuplicateAddAppendsASecondCardOfTheSameTitle) {
  AddCards(kCards);
  Run({[&] {
    ASSERT_TRUE(mover_->LoadTopic(0));
    ASSERT_TRUE(mover_->LoadTopic(1));
    mover_->left_pane()->FocusItem(1);  // Bravo (4), topic 1 holds a Bravo (6)
    answers_ = {kDuplicateAdd};
    AnswerYes();
    mover_->CopyCards();
    EXPECT_EQ(asked_, (std::vector<std::string>{"Bravo"}));
    // Two cards may share a title as long as their numbers differ, so Bravo 4 fits beside Bravo 6.
    EXPECT_EQ(Stored(1), "4:Bravo 5:Echo 6:Bravo");
    EXPECT_EQ(Titles(*mover_->right_pane()), (std::vector<std::string>{"Bravo", "Bravo", "Echo"}));
  }});
}

// Moving does not erase the source row. It stays in the topic with its number negated, and the
// pane leaves such rows out; the target gets a row with the original number.
TEST_F(MoverTest, MoveWithdrawsFromTheSourceAndAppendsWithTheSameNumber) {
  AddCards(kCards);
  Run({[&] {
    ASSERT_TRUE(mover_->LoadTopic(0));
    ASSERT_TRUE(mover_->LoadTopic(1));
    CardListPane* left = mover_->left_pane();
    left->SetMarked(0, true);  // Alpha 2
    left->SetMarked(2, true);  // Charlie 3
    AnswerYes();
    mover_->MoveCards();
    // Alpha 2 and Charlie 3 have become -2 and -3, which sort ahead of the cards still in the
    // topic.
    EXPECT_EQ(Stored(0), "-3:Charlie -2:Alpha 1:Delta 4:Bravo");
    EXPECT_EQ(Stored(1), "2:Alpha 3:Charlie 5:Echo 6:Bravo");
    EXPECT_EQ(Titles(*left), (std::vector<std::string>{"Bravo", "Delta"}));
    EXPECT_EQ(Titles(*mover_->right_pane()),
              (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Echo"}));
    EXPECT_EQ(left->marked_count(), 0);
  }});
}

TEST_F(MoverTest, ACardMovedAwayAndBackMovesAgainWithoutAnError) {
  // The second move out of topic 0 withdraws the card where its first withdrawn row still lies.
  AddCards({{0, 2, "Alpha"}, {1, 5, "Echo"}});
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));
         ASSERT_TRUE(mover_->LoadTopic(1));
         AnswerYes();
         // Nothing is marked, so the focused Alpha goes. Topic 0 is left with -2 and topic 1 holds
         // 2 and 5.
         mover_->MoveCards();
         screen_.PushKey(ui::kKeyTab);
       },
       [&] {
         ASSERT_EQ(mover_->active_pane(), MoverWindow::kRight);
         AnswerYes();
         // After this move topic 0 holds both -2 and 2, and topic 1 keeps its own withdrawn -2.
         mover_->MoveCards();  // Alpha, focused first, goes back
         screen_.PushKey(ui::kKeyShiftTab);
       },
       [&] {
         ASSERT_EQ(mover_->active_pane(), MoverWindow::kLeft);
         boxes_.clear();
         AnswerYes();
         mover_->MoveCards();
         EXPECT_TRUE(boxes_.errors.empty());
         // Withdrawing Alpha again needs the number -2, which the first move already used. One row
         // remains, so the old withdrawn row must give way instead of causing a key error.
         EXPECT_EQ(Stored(0), "-2:Alpha");
         // The withdrawn -2 from the way back and the new 2 can share topic 1, because the sign
         // makes them different keys.
         EXPECT_EQ(Stored(1), "-2:Alpha 2:Alpha 5:Echo");
         EXPECT_TRUE(Titles(*mover_->left_pane()).empty());
       }});
}

TEST_F(MoverTest, AMoveWhoseAppendIsRefusedLeavesTheCardInItsTopicAndSaysSo) {
  // Topic 1 holds article 2 under another title already: the append meets its key.
  AddCards({{0, 2, "Alpha"}, {0, 3, "Charlie"}, {1, 2, "Renamed"}});
  std::string summary;
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));
         ASSERT_TRUE(mover_->LoadTopic(1));
         CardListPane* left = mover_->left_pane();
         // The titles differ from "Renamed", so no duplicate prompt comes up; the clash of numbers
         // appears only when Alpha is appended.
         left->SetMarked(0, true);
         left->SetMarked(1, true);
         boxes_.clear();
         AnswerYes();
         mover_->MoveCards();
       },
       [&] {
         summary = screen_.Dump();
         screen_.PushKey(ui::kKeyEnter);
       },
       [&] {
         EXPECT_EQ(boxes_.errors.size(), 1u);
         // The other cards were tried: the operation ended with an error, it did not stop.
         EXPECT_NE(summary.find("Перенос закончен с ошибками."), std::string::npos) << summary;
         EXPECT_NE(summary.find("Перенесено карточек: 1."), std::string::npos) << summary;
         EXPECT_NE(summary.find("Осталось: 1."), std::string::npos) << summary;
         // Alpha keeps its positive number: a card whose append fails must not be withdrawn, or it
         // would be visible in neither topic. Charlie, whose append worked, is now -3.
         EXPECT_EQ(Stored(0), "-3:Charlie 2:Alpha");
         EXPECT_EQ(Stored(1), "2:Renamed 3:Charlie");
         EXPECT_EQ(Titles(*mover_->left_pane()), (std::vector<std::string>{"Alpha"}));
       }});
}

// Esc is looked at between cards, so a card already begun is finished and no card is left half
// moved. Marked cards are taken from the bottom of the list upwards: Delta, Charlie, Bravo, then
// Alpha.
TEST_F(MoverTest, EscStopsAMoveBeforeItsNextCardAndTheNoticeSaysHowFarItGot) {
  AddCards(kCards);
  std::string summary;
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));
         ASSERT_TRUE(mover_->LoadTopic(1));
         for (int i = 0; i < 4; ++i) mover_->left_pane()->SetMarked(i, true);
         // Delta and Charlie go; while the user is asked about Bravo, Esc is pressed: Bravo,
         // added, still goes, Alpha does not.
         answers_ = {kDuplicateAdd};
         // The key is queued from inside the duplicate prompt, which fixes the moment of the stop
         // without depending on timing.
         on_asked_ = [&](std::string_view) { screen_.PushKey(ui::kKeyEsc); };
         AnswerYes();
         mover_->MoveCards();
       },
       [&] {
         summary = screen_.Dump();
         screen_.PushKey(ui::kKeyEnter);
       },
       [&] {
         // This notice says stopped, unlike the one for a move that tried every card and met
         // errors. The two counts add up to the four marked cards: 3 moved and 1 left.
         EXPECT_NE(summary.find("Перенос остановлен."), std::string::npos) << summary;
         EXPECT_NE(summary.find("Перенесено карточек: 3."), std::string::npos) << summary;
         EXPECT_NE(summary.find("Осталось: 1."), std::string::npos) << summary;
         EXPECT_EQ(Stored(0), "-4:Bravo -3:Charlie -1:Delta 2:Alpha");
         EXPECT_EQ(Stored(1), "1:Delta 3:Charlie 4:Bravo 5:Echo 6:Bravo");
         EXPECT_EQ(Titles(*mover_->left_pane()), (std::vector<std::string>{"Alpha"}));
       }});
}

TEST_F(MoverTest, ACopyOfMoreThanAFewCardsShowsItsProgressAndAFewDoNot) {
  std::vector<CardSpec> many;
  for (int i = 1; i <= 8; ++i) many.push_back({0, i, "Card " + std::to_string(i)});
  AddCards(many);
  std::vector<std::string> starts_before_copy;
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));
         // Topic 2 has no cards, so the first copy meets no duplicates.
         ASSERT_TRUE(mover_->LoadTopic(2));
         mover_->Select();
         // The record is cleared after the loads, so that their own progress entries do not count.
         progress_ = {};
         for (int i = 0; i < 4; ++i) mover_->left_pane()->SetMarked(i, true);
         AnswerYes();
         mover_->CopyCards();  // four cards: no window
       },
       [&] {
         // The list is saved before the second copy starts, so the check below sees only what the
         // four-card copy and its reloads produced.
         starts_before_copy = progress_.starts;
         for (int i = 0; i < 8; ++i) mover_->left_pane()->SetMarked(i, true);
         // The first four cards are in topic 2 by now, so the second copy meets duplicates; All
         // lets it go on after one question.
         answers_ = {kDuplicateAll};
         AnswerYes();
         mover_->CopyCards();
       }});
  // The reloads after each copy show as topic loads; the copy of eight is the one titled so.
  EXPECT_EQ(std::count(starts_before_copy.begin(), starts_before_copy.end(),
                       std::string("Копирование, Esc - стоп"_cp)),
            0);
  const auto copy = std::find(progress_.starts.begin(), progress_.starts.end(),
                              std::string("Копирование, Esc - стоп"_cp));
  ASSERT_NE(copy, progress_.starts.end());
  // The starts and totals lists run in step, so the position of the title found gives the total
  // announced with it: all eight marked cards, duplicates included.
  EXPECT_EQ(progress_.totals[static_cast<std::size_t>(copy - progress_.starts.begin())], 8);
  // Each progress window opened, for copies and reloads alike, has to be closed again.
  EXPECT_EQ(progress_.finishes, static_cast<int>(progress_.starts.size()));
}

// Deleting negates the number just as moving does, but writes nothing to another topic. The pane
// is reloaded whatever the answer, which is why the marks are gone even after No.
TEST_F(MoverTest, DeleteWithdrawsTheMarkedCardsAndReloadsEvenAfterNo) {
  AddCards(kCards);
  Run({[&] {
    ASSERT_TRUE(mover_->LoadTopic(0));
    CardListPane* pane = mover_->left_pane();
    pane->SetMarked(1, true);  // Bravo 4
    pane->SetMarked(3, true);  // Delta 1
    AnswerNo();
    mover_->DeleteCards();
    EXPECT_EQ(Stored(0), "1:Delta 2:Alpha 3:Charlie 4:Bravo");
    EXPECT_EQ(pane->marked_count(), 0);
    // The marks must be set again, because the reload after No has dropped them.
    pane->SetMarked(1, true);
    pane->SetMarked(3, true);
    AnswerYes();
    ui::Message(mover_, ui::kEvBroadcast, mover_cm::kDelete);
    // Bravo 4 and Delta 1 remain as -4 and -1, hidden from the pane but still in the topic.
    EXPECT_EQ(Stored(0), "-4:Bravo -1:Delta 2:Alpha 3:Charlie");
    EXPECT_EQ(Titles(*pane), (std::vector<std::string>{"Alpha", "Charlie"}));
    pane->FocusItem(1);
    AnswerYes();
    mover_->DeleteCards();  // the focused card alone
    EXPECT_EQ(Titles(*pane), (std::vector<std::string>{"Alpha"}));
  }});
}

TEST_F(MoverTest, DeleteWithoutAPaneDoesNothing) {
  Run({[&] {
    ui::Message(mover_, ui::kEvBroadcast, mover_cm::kDelete);
    EXPECT_EQ(mover_->left_pane(), nullptr);
    EXPECT_EQ(screen_.PendingEvents(), 0u);
  }});
}

TEST_F(MoverTest, TabSwitchesTheActivePaneOnlyWhenThereAreTwo) {
  AddCards(kCards);
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));
         // With one pane there is nothing to switch to, so this Tab must leave the left pane
         // active.
         screen_.PushKey(ui::kKeyTab);
       },
       [&] {
         EXPECT_EQ(mover_->active_pane(), MoverWindow::kLeft);
         ASSERT_TRUE(mover_->LoadTopic(1));
         screen_.PushKey(ui::kKeyTab);
       },
       [&] {
         EXPECT_EQ(mover_->active_pane(), MoverWindow::kRight);
         EXPECT_EQ(mover_->current(), mover_->right_pane());
         // The title line follows the switch and names the focused card of the pane that is now
         // active.
         EXPECT_EQ(mover_->status_title()->text(), "Bravo");
         screen_.PushKey(ui::kKeyShiftTab);
       },
       [&] {
         EXPECT_EQ(mover_->active_pane(), MoverWindow::kLeft);
         EXPECT_EQ(mover_->current(), mover_->left_pane());
         // Row 1 of the right pane is Echo. One click has to do two things: make the pane active
         // and focus the card under the mouse.
         const ui::Point at = mover_->right_pane()->MakeGlobal({2, 1});
         screen_.Click(at.x, at.y);
       },
       [&] {
         EXPECT_EQ(mover_->active_pane(), MoverWindow::kRight);
         EXPECT_EQ(mover_->current(), mover_->right_pane());
         EXPECT_EQ(mover_->right_pane()->focused(), 1);
         const ui::Point at = mover_->left_pane()->MakeGlobal({2, 0});
         screen_.Click(at.x, at.y);
       },
       [&] { EXPECT_EQ(mover_->active_pane(), MoverWindow::kLeft); }});
}

// Gray plus and minus through the group dialog, typed as the user types them.
struct GroupCase {
  // The name goes into the trace, so a failure says which row of the table it came from.
  const char* name;
  // These are indices in the sorted pane, not card numbers: {0, 3} stands for Alpha and Delta.
  std::vector<int> marked_before;
  ui::KeyCode key;
  std::string dialog_keys;  // UTF-8 typed into the dialog; "\n" is Enter
  // Esc has no place in the typed text, so it is sent as a separate key after it.
  bool escape;
  std::vector<int> marked_after;
};

TEST_F(MoverTest, GroupKeysMarkAndUnmarkByMarkColumn) {
  // Alpha 1/blank, Bravo 2/blank, Charlie blank/x, Delta 1/x.
  const GroupCase cases[] = {
      {"plus First 1", {}, ui::kKeyGrayPlus, "\t1\n", false, {0, 3}},
      {"already marked are not counted twice", {0}, ui::kKeyGrayPlus, "\t1\n", false, {0, 3}},
      {"empty fill means 1", {}, ui::kKeyGrayPlus, "\n", false, {0, 3}},
      {"plus Second x", {}, ui::kKeyGrayPlus, "s\tx\n", false, {2, 3}},
      {"plus star marks every card", {1}, ui::kKeyGrayPlus, "\t*\n", false, {0, 1, 2, 3}},
      {"minus star clears every mark", {0, 2}, ui::kKeyGrayMinus, "\t*\n", false, {}},
      {"minus First 1", {0, 1, 3}, ui::kKeyGrayMinus, "\t1\n", false, {1}},
      {"minus of unmarked cards", {1}, ui::kKeyGrayMinus, "\t1\n", false, {1}},
      {"blank fill does nothing", {}, ui::kKeyGrayPlus, "\t \n", false, {}},
      {"typed plus stands in", {}, 0x0D2B, "\t2\n", false, {1}},
      {"typed minus stands in", {0, 1}, 0x0C2D, "\t2\n", false, {0}},
      {"Esc changes nothing", {2}, ui::kKeyGrayPlus, "", true, {2}},
  };
  AddCards({{0, 1, "Delta", "1", "x"},
            {0, 2, "Alpha", "1", ""},
            {0, 3, "Charlie", "", "x"},
            {0, 4, "Bravo", "2", ""}});
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    CardListPane* pane = nullptr;
    Run({[&] {
           ASSERT_TRUE(mover_->LoadTopic(0));
           pane = mover_->left_pane();
           for (int i : c.marked_before) pane->SetMarked(i, true);
           screen_.PushKey(c.key);
           // The text is queued behind the key that opens the dialog, so the dialog finds it
           // waiting. In "s\tx\n" the s picks the second column, Tab goes on to the fill field, x
           // is the value and Enter accepts.
           screen_.PushText(c.dialog_keys);
           if (c.escape) screen_.PushKey(ui::kKeyEsc);
         },
         [&] {
           // Indices are gathered in rising order, so marked_after has to list them that way too.
           std::vector<int> marked;
           for (int i = 0; i < pane->item_count(); ++i) {
             if (pane->IsMarked(i)) marked.push_back(i);
           }
           EXPECT_EQ(marked, c.marked_after);
           // The count is kept apart from the marks and could drift from them. With card 0 already
           // marked, a plus that matches 0 and 3 must give 2, not 3.
           EXPECT_EQ(pane->marked_count(), static_cast<int>(c.marked_after.size()));
           EXPECT_EQ(mover_->status_count()->text(),
                     CardListPane::CountText(static_cast<int>(c.marked_after.size())));
         }});
  }
}

TEST_F(MoverTest, BlankMarkColumnsMatchOnlyTheirOwnByteOrTheStar) {
  AddCards({{0, 1, "Alpha", "", ""}, {0, 2, "Bravo", "1", ""}});
  Run({[&] {
    ASSERT_TRUE(mover_->LoadTopic(0));
    CardListPane& pane = *mover_->left_pane();
    // An empty mark is held as the byte 0xFF rather than as an empty string or a space, and
    // matching compares against that byte.
    EXPECT_EQ(pane.card_list()->At(0).MarkFirst(), "\xFF");
    // MarkGroup is called directly because the dialog would treat a blank fill as nothing to do.
    MarkGroup(pane, true, model::CardList::MarkColumn::kFirst, "\xFF");
    EXPECT_TRUE(pane.IsMarked(0));
    EXPECT_FALSE(pane.IsMarked(1));
    MarkGroup(pane, true, model::CardList::MarkColumn::kSecond, " ");
    // Both cards have a blank second column, yet a space matches neither, so Alpha's mark from
    // before is still the only one.
    EXPECT_EQ(pane.marked_count(), 1);
  }});
}

TEST_F(MoverTest, GroupKeysWithoutCardsAreLeftAlone) {
  AddCards(kCards);
  Run({[&] {
    ui::Event plus = ui::Event::Key(ui::kKeyGrayPlus);
    mover_->HandleEvent(plus);  // no pane: no dialog
    ASSERT_TRUE(mover_->LoadTopic(2));
    boxes_.clear();
    // A dialog would wait here for keys that nobody queued. The same event serves both calls, as
    // the first leaves it alone.
    mover_->HandleEvent(plus);  // an empty pane: no dialog either
    EXPECT_EQ(screen_.PendingEvents(), 0u);
  }});
}

TEST_F(MoverTest, TextViewerGoesRightOfALonePaneAndOverTheOtherPane) {
  AddCards(kCards);
  Run({[&] {
    ASSERT_TRUE(mover_->LoadTopic(0));
    mover_->left_pane()->FocusItem(2);  // Charlie, article 3
    ui::Message(mover_, ui::kEvBroadcast, mover_cm::kTextViewer);
    ASSERT_NE(mover_->text_viewer(), nullptr);
    // The viewer is given the article number 3, not the card's index 2.
    EXPECT_EQ(viewed_, (std::vector<std::int32_t>{3}));
    // The left list (2, 3, 37, 17) moved 38 columns: the viewer takes all but its last row.
    EXPECT_EQ(mover_->text_viewer()->GetBounds(), ui::Rect(40, 3, 75, 16));
    EXPECT_EQ(mover_->First(), mover_->text_viewer());
    // The same broadcast closes the viewer again, and the focus must return to the pane it was
    // opened from.
    ui::Message(mover_, ui::kEvBroadcast, mover_cm::kTextViewer);
    EXPECT_EQ(mover_->text_viewer(), nullptr);
    EXPECT_EQ(mover_->current(), mover_->left_pane());

    ASSERT_TRUE(mover_->LoadTopic(1));
    mover_->ToggleTextViewer();
    // With a second pane the viewer takes that pane's place, so it starts at column 41 and not 40;
    // the last row is again left free.
    EXPECT_EQ(mover_->text_viewer()->GetBounds(), ui::Rect(41, 3, 75, 16));
    mover_->ToggleTextViewer();
  }});
}

TEST_F(MoverTest, TextViewerOfTheRightPaneGoesOverTheLeftPane) {
  AddCards(kCards);
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));
         ASSERT_TRUE(mover_->LoadTopic(1));
         screen_.PushKey(ui::kKeyTab);
       },
       [&] {
         mover_->ToggleTextViewer();
         ASSERT_NE(mover_->text_viewer(), nullptr);
         // The viewer covers the pane that is not active, so that the list being read stays in
         // sight: here that is the left list's area less its last row.
         EXPECT_EQ(mover_->text_viewer()->GetBounds(), ui::Rect(2, 3, 37, 16));
         EXPECT_EQ(viewed_, (std::vector<std::int32_t>{6}));  // Bravo of topic 1
       }});
}

TEST_F(MoverTest, TextViewerWithoutACardWarnsWithString206) {
  AddCards(kCards);
  std::string warning;
  Run({[&] {
         // The Esc is queued first because the call below shows a warning and waits for it to be
         // closed.
         screen_.PushKey(ui::kKeyEsc);
         mover_->ToggleTextViewer();  // no pane
         EXPECT_EQ(mover_->text_viewer(), nullptr);
         ASSERT_TRUE(mover_->LoadTopic(2));
         mover_->ToggleTextViewer();  // an empty pane: the box waits for its answer
       },
       [&] {
         // The warning is still open while this step runs, so the dump catches its text; the Esc
         // then lets the waiting call return.
         warning = screen_.Dump();
         screen_.PushKey(ui::kKeyEsc);
       },
       [&] {
         EXPECT_NE(warning.find("String 206"), std::string::npos) << warning;
         EXPECT_EQ(mover_->text_viewer(), nullptr);
         EXPECT_TRUE(viewed_.empty());
       }});
}

TEST_F(MoverTest, AQuestionMissingFromTheStringListIsAskedInTheWindowsOwnWords) {
  AddCards(kCards);
  std::string question;
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));
         mover_->DeleteCards();  // the fixture's strings hold String 217: shown as it is
       },
       [&] {
         question = screen_.Dump();
         // The question has been waiting since the previous step, so the dump is taken before the
         // answer closes it.
         AnswerNo();
       },
       [&] {
         EXPECT_NE(question.find("String 217"), std::string::npos) << question;
         // An empty string for any number stands for an entry missing from the list. The window
         // must then use its own wording, since an empty question box would ask the user nothing.
         program_strings_ = [](int) { return std::string(); };
         mover_ = nullptr;
       }});
  Run({[&] {
         ASSERT_TRUE(mover_->LoadTopic(0));
         mover_->DeleteCards();
       },
       [&] {
         question = screen_.Dump();
         AnswerNo();
       },
       [&] {
         EXPECT_NE(question.find("Delete the cards?"), std::string::npos) << question;
         // The second question was also answered No, so the topic is as it was.
         EXPECT_EQ(Stored(0), "1:Delta 2:Alpha 3:Charlie 4:Bravo");
       }});
}

TEST_F(MoverTest, ATopicWithoutCardsShowsAnEmptyPaneBesideTheOther) {
  AddCards(kCards);
  Run({[&] {
    ASSERT_TRUE(mover_->LoadTopic(0));
    // A topic without rows: the store's message, and an empty pane.
    ASSERT_TRUE(mover_->LoadTopic(2));
    EXPECT_EQ(mover_->right_pane()->item_count(), 0);
    EXPECT_EQ(mover_->right_pane()->marked_count(), 0);
    // The one error is the store's message for the empty topic; the load of topic 0 adds none.
    EXPECT_EQ(boxes_.errors.size(), 1u);
    EXPECT_EQ(mover_->left_pane()->item_count(), 4);
  }});
}

}  // namespace
}  // namespace mover
