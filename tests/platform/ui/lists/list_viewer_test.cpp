// Headless behaviour of list viewers and list boxes: keys, mouse, wheel, double click, scroll
// bars, and the drawing of columns, colours and markers, through the test screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/streams/string_collection.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input_line.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/list_box.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/scroll_bar.h"
#include "tests/platform/ui/core/scripted_program.h"

namespace ui {
namespace {

using testing::ScriptedProgram;

// Texts "a0", "a1", ... as a string collection (which sorts them: keep counts below 10 or
// mind the order).
std::unique_ptr<streams::StringCollection> Texts(int count, const std::string& prefix = "a") {
  auto texts = std::make_unique<streams::StringCollection>(0, 8, true);
  for (int i = 0; i < count; ++i) {
    // The padding to two digits keeps sorted order equal to numeric order up to 100 items: "a02"
    // comes before "a10", so item i is the text with number i.
    std::string text = prefix + (i < 10 ? "0" : "") + std::to_string(i);
    (void)texts->Insert(std::move(text));
  }
  return texts;
}

// Remembers the items a list reported as chosen.
class SelectionRecorder : public View {
 public:
  // The empty rectangle keeps it from covering any cell of the dialog, and the mask lets it
  // receive broadcasts, which is how a list reports a choice.
  SelectionRecorder() : View(Rect(0, 0, 0, 0)) { SetEventMask(kEvBroadcast); }
  void HandleEvent(Event& event) override {
    if (event.what == kEvBroadcast && event.message.command == kCmListItemSelected) {
      // The message carries the list that sent it as an untyped pointer, and the cast relies on
      // that. The event is left uncleared, so other views in the dialog can still see it.
      reported.push_back(static_cast<ListViewer*>(event.message.info_ptr)->focused());
    }
  }
  std::vector<int> reported;
};

// A dialog at (10, 4) on an 80x25 screen with a list 20 columns wide and 5 rows high at (2, 2)
// inside it: screen columns 12..31, rows 6..10.
class ListTest : public ::testing::Test {
 protected:
  static constexpr int kLeft = 12;
  static constexpr int kTop = 6;

  // The mode is a parameter so that a derived fixture can run the same dialog on another kind of
  // screen.
  explicit ListTest(ScreenMode mode = ScreenMode::kColor)
      : screen_(80, 25, mode), program_(screen_) {
    dialog_ = std::make_unique<Dialog>(Rect(10, 4, 50, 16), "Lists");
  }

  // The dialog owns the list, and the pointer returned stays usable after Run because the fixture
  // keeps the dialog. A bar has to be added before the list, since it is handed to the list's
  // constructor.
  ListBox* AddList(int columns, int count, ScrollBar* bar = nullptr) {
    auto* list = dialog_->Insert(std::make_unique<ListBox>(Rect(2, 2, 22, 7), columns, bar));
    list->NewList(Texts(count));
    return list;
  }
  // Stands directly right of the list, at screen column kLeft + 20.
  ScrollBar* AddBar() { return dialog_->Insert(std::make_unique<ScrollBar>(Rect(22, 2, 23, 7))); }
  std::uint16_t Run() { return program_.ExecuteDialog(dialog_.get()); }
  // Row r of the list as drawn, in code page 866.
  std::string ListRow(int r) {
    // Draws what is pending first; otherwise the row could show the state before the last change.
    program_.Flush();
    return screen_.TextCp866(kTop + r).substr(kLeft, 20);
  }

  TestScreen screen_;
  ScriptedProgram program_;
  std::unique_ptr<Dialog> dialog_;
};

TEST_F(ListTest, KeysMoveTheFocusAndScrollIt) {
  struct Case {
    const char* name;
    int columns;
    std::vector<KeyCode> keys;
    // In two columns of 5 rows, item 5 heads the second column, so Right adds 5 to the focus and
    // End stops at 0 + 10 - 1 = 9.
    int focused;
    // Scrolling goes just far enough to show the focus. In one column, seven Downs focus item 7,
    // which needs top 7 - 4 = 3; PgDn focuses item 5 and needs top 1.
    int top;
  } cases[] = {
      {"Down steps on", 1, {kKeyDown, kKeyDown, kKeyDown}, 3, 0},
      {"Down past the last row scrolls one row", 1, std::vector<KeyCode>(7, kKeyDown), 7, 3},
      {"Up at the first item stays", 1, {kKeyUp}, 0, 0},
      {"End goes to the last item shown", 1, {kKeyEnd}, 4, 0},
      {"PgDn moves a page", 1, {kKeyPgDn}, 5, 1},
      {"Ctrl+PgDn goes to the last item", 1, {kKeyCtrlPgDn}, 19, 15},
      {"Ctrl+PgUp goes back to the first", 1, {kKeyCtrlPgDn, kKeyCtrlPgUp}, 0, 0},
      {"Home goes to the first item shown", 1, {kKeyCtrlPgDn, kKeyHome}, 15, 15},
      {"Down at the last item stays", 1, {kKeyCtrlPgDn, kKeyDown}, 19, 15},
      {"Right moves a column on", 2, {kKeyRight}, 5, 0},
      {"Right past the last column scrolls a column", 2, {kKeyRight, kKeyRight}, 10, 5},
      {"Left at the first column stays", 2, {kKeyLeft}, 0, 0},
      {"PgDn moves all columns", 2, {kKeyPgDn}, 10, 5},
      {"End in columns is the last item shown", 2, {kKeyEnd}, 9, 0},
  };
  for (const Case& c : cases) {
    // Every case gets its own screen, program and dialog, so it starts with focus and top at 0
    // whatever the previous keys did.
    TestScreen screen(80, 25);
    ScriptedProgram program(screen);
    Dialog dialog(Rect(10, 4, 50, 16), "Lists");
    auto* list = dialog.Insert(std::make_unique<ListBox>(Rect(2, 2, 22, 7), c.columns, nullptr));
    list->NewList(Texts(20));
    // The keys can be queued before the dialog runs, as nothing has to be looked at between them.
    for (KeyCode key : c.keys) screen.PushKey(key);
    program.ExecuteDialog(&dialog);
    EXPECT_EQ(list->focused(), c.focused) << c.name;
    EXPECT_EQ(list->top_item(), c.top) << c.name;
  }
}

TEST_F(ListTest, LeftAndRightGoOnToTheDialogInASingleColumn) {
  ListBox* list = AddList(1, 5);
  auto* input = dialog_->Insert(std::make_unique<InputLine>(Rect(2, 8, 20, 9), 10));
  list->Select();
  screen_.PushKey(kKeyRight);
  screen_.PushKey(kKeyDown);
  Run();
  // The 1 comes from Down alone: Right was not taken as a move, and the list still received the
  // key after it.
  EXPECT_EQ(list->focused(), 1);
  EXPECT_EQ(dialog_->current(), list);
  EXPECT_EQ(input->text(), "");
}

TEST_F(ListTest, ClickFocusesTheItemUnderTheMouseInAnyColumn) {
  ListBox* list = AddList(2, 20);
  screen_.Click(kLeft + 1, kTop + 3);
  int after_first = -1;
  program_.Then([&] {
    // Read inside the step, before the second click queued below is handled and moves the focus
    // again.
    after_first = list->focused();
    // Offset 12 divided by the width 11 falls in column 1, and row 1 there is item 1 * 5 + 1 = 6.
    screen_.Click(kLeft + 12, kTop + 1);  // second column, column width 11
  });
  Run();
  EXPECT_EQ(after_first, 3);
  EXPECT_EQ(list->focused(), 6);
}

TEST_F(ListTest, DragFollowsTheMouseAndScrollsWhileHeldBelow) {
  ListBox* list = AddList(1, 20);
  screen_.Press(kLeft + 2, kTop);
  screen_.Drag(kLeft + 2, kTop + 4);
  // Row 7 is below the list's rows 0 to 4. The drag has reached item 4, and each repeated event
  // while the button is held moves one further, to 5 and then 6, with top 6 - 4 = 2.
  screen_.Auto(kLeft + 2, kTop + 7);
  screen_.Auto(kLeft + 2, kTop + 7);
  screen_.Release(kLeft + 2, kTop + 7);
  Run();
  EXPECT_EQ(list->focused(), 6);
  EXPECT_EQ(list->top_item(), 2);
}

TEST_F(ListTest, DoubleClickReportsTheItemToTheOwner) {
  auto* recorder = dialog_->Insert(std::make_unique<SelectionRecorder>());
  ListBox* list = AddList(1, 5);
  screen_.Click(kLeft + 2, kTop + 1);  // a single click chooses nothing
  screen_.DoubleClick(kLeft + 2, kTop + 2);
  Run();
  EXPECT_EQ(list->focused(), 2);
  // Exactly one entry, so the earlier single click on item 1 reported nothing.
  EXPECT_EQ(recorder->reported, std::vector<int>{2});
}

TEST_F(ListTest, WheelScrollsAndKeepsTheFocusOnAnItemShown) {
  ListBox* list = AddList(1, 20);
  // One notch scrolls three items. Item 0 leaves the view, so the focus moves to item 3, the first
  // one shown.
  screen_.Wheel(kLeft + 2, kTop + 2, +1);
  int top_down = -1, focused_down = -1;
  std::string first_row;
  program_.Then([&] {
    top_down = list->top_item();
    focused_down = list->focused();
    first_row = ListRow(0);
    // Ten more notches would lead from 3 to 33, but the top stops at 20 - 5 = 15.
    for (int i = 0; i < 10; ++i) screen_.Wheel(kLeft + 2, kTop + 2, +1);
  });
  int top_end = -1;
  program_.Then([&] {
    top_end = list->top_item();
    screen_.Wheel(kLeft + 2, kTop + 2, -1);
  });
  Run();
  EXPECT_EQ(top_down, 3);
  EXPECT_EQ(focused_down, 3);
  EXPECT_EQ(first_row.substr(0, 4), " a03");
  EXPECT_EQ(top_end, 15);  // the last page is full
  EXPECT_EQ(list->top_item(), 12);
  // One notch back shows items 12 to 16. Item 15 is among them, so the focus stays where it was.
  EXPECT_EQ(list->focused(), 15);
}

TEST_F(ListTest, VerticalBarFollowsTheFocusAndMovesIt) {
  ScrollBar* bar = AddBar();
  ListBox* list = AddList(1, 20, bar);
  // The bar stands for the focused item, not the top one, so its maximum is the last index, 20 -
  // 1.
  EXPECT_EQ(bar->max(), 19);
  screen_.PushKey(kKeyCtrlPgDn);
  int bar_value = -1;
  program_.Then([&] {
    bar_value = bar->value();
    screen_.Click(kLeft + 20, kTop);  // the bar's up arrow
  });
  Run();
  EXPECT_EQ(bar_value, 19);
  EXPECT_EQ(list->focused(), 18);
  // The arrow lowers the bar by one and the focus follows; the two stay equal in both directions.
  EXPECT_EQ(bar->value(), 18);
}

TEST_F(ListTest, ColumnsAreDividedAndTheFocusedItemHighlighted) {
  ListBox* list = AddList(2, 7);
  // Item 6 is row 1 of the second column, whose text starts at column 12 after its leading blank.
  list->FocusItem(6);
  std::vector<std::string> rows;
  Cell focused_cell, other_cell, divider_cell;
  std::uint8_t focused_attr = 0, normal_attr = 0, divider_attr = 0;
  program_.Then([&] {
    // The colours map through the owners only while the dialog is on the desktop.
    focused_attr = list->MapColor(3);
    normal_attr = list->MapColor(1);
    divider_attr = list->MapColor(5);
    for (int r = 0; r < 5; ++r) rows.push_back(ListRow(r));
    focused_cell = screen_.CellAt(kLeft + 12, kTop + 1);
    other_cell = screen_.CellAt(kLeft + 1, kTop);
    divider_cell = screen_.CellAt(kLeft + 10, kTop);
  });
  Run();
  // Column width 20 / 2 + 1 = 11: the second column's divider falls past the view.
  EXPECT_EQ(rows[0], " a00      \xB3 a05     ");
  EXPECT_EQ(rows[1], " a01      \xB3 a06     ");
  // Items 5 and 6 are all the second column has, yet the divider still runs down beside its empty
  // rows.
  EXPECT_EQ(rows[2], " a02      \xB3         ");
  EXPECT_EQ(rows[4], " a04      \xB3         ");
  EXPECT_EQ(focused_cell.attr, focused_attr);
  EXPECT_EQ(other_cell.attr, normal_attr);
  EXPECT_EQ(divider_cell.attr, divider_attr);
  // Without this, the comparisons above could pass with a palette that gives both states the same
  // colour.
  EXPECT_NE(focused_cell.attr, other_cell.attr);
}

TEST_F(ListTest, FocusedItemOfAnInactiveListShowsAsSelected) {
  ListBox* list = AddList(1, 5);
  auto* input = dialog_->Insert(std::make_unique<InputLine>(Rect(2, 8, 20, 9), 10));
  list->FocusItem(1);
  // Takes the input focus away from the list, which keeps its own focused item 1 and shows it in
  // colour 4 instead of 3.
  input->Select();
  Cell cell;
  std::uint8_t selected_attr = 0, focused_attr = 0;
  program_.Then([&] {
    cell = screen_.CellAt(kLeft + 1, kTop + 1);
    selected_attr = list->MapColor(4);
    focused_attr = list->MapColor(3);
  });
  Run();
  EXPECT_EQ(cell.attr, selected_attr);
  EXPECT_NE(cell.attr, focused_attr);
}

TEST_F(ListTest, LongTextsAreCutAtTheirColumn) {
  auto* list = dialog_->Insert(std::make_unique<ListBox>(Rect(2, 2, 22, 7), 2, nullptr));
  auto texts = std::make_unique<streams::StringCollection>();
  (void)texts->Insert(std::string("abcdefghijklmnop"));
  list->NewList(std::move(texts));
  std::string row;
  program_.Then([&] { row = ListRow(0); });
  Run();
  // A column of 11 holds a leading blank, 9 characters of text and the divider, so the 16 letters
  // are cut after "i".
  EXPECT_EQ(row.substr(0, 11), " abcdefghi\xB3");
}

TEST_F(ListTest, HorizontalBarSkipsTheFirstCharactersOfEachText) {
  // A list viewer of its own texts.
  struct Named : ListViewer {
    using ListViewer::ListViewer;
    // The viewer draws from whatever this returns, so no collection is needed; the text is cut to
    // the length asked for.
    std::string GetText(int item, int max_length) const override {
      return std::string("item number ").append(std::to_string(item)).substr(0, max_length);
    }
  };
  auto* bar = dialog_->Insert(std::make_unique<ScrollBar>(Rect(2, 7, 22, 8)));
  auto* named = dialog_->Insert(std::make_unique<Named>(Rect(2, 2, 22, 7), 1, bar, nullptr));
  // With no collection behind it, the viewer has to be told its number of items.
  named->SetRange(3);
  bar->SetParams(0, 0, 10, 5, 1);
  std::string before, after;
  program_.Then([&] {
    before = ListRow(1);
    // The bar's value is the number of characters skipped: 5 drops "item " and leaves "number 1",
    // still after the leading blank.
    bar->SetValue(5);
  });
  program_.Then([&] { after = ListRow(1); });
  Run();
  EXPECT_EQ(before.substr(0, 15), " item number 1 ");
  EXPECT_EQ(after.substr(0, 10), " number 1 ");
}

TEST_F(ListTest, WheelOverColumnsScrollsAColumnAtATime) {
  ListBox* list = AddList(2, 23);
  screen_.Wheel(kLeft + 2, kTop + 2, +1);
  int top_once = -1;
  program_.Then([&] {
    top_once = list->top_item();
    // The first notch moved by one whole column of 5 items. Five more would lead to 30, past the
    // last allowed top.
    for (int i = 0; i < 5; ++i) screen_.Wheel(kLeft + 2, kTop + 2, +1);
  });
  Run();
  EXPECT_EQ(top_once, 5);
  // 23 items in columns of 5: the last column starts at 20, so the last top shows 15..24.
  EXPECT_EQ(list->top_item(), 15);
  EXPECT_EQ(list->focused(), 15);
}

TEST_F(ListTest, ReplacingTheListStartsAtItsFirstItem) {
  ScrollBar* bar = AddBar();
  ListBox* list = AddList(1, 20, bar);
  // Puts item 17 on the bottom row, so the top is 17 - 4 = 13, an offset that would lie past the
  // end of the 3 items set next.
  list->FocusItem(17);
  EXPECT_EQ(list->top_item(), 13);
  list->NewList(Texts(3, "b"));
  EXPECT_EQ(list->range(), 3);
  EXPECT_EQ(list->focused(), 0);
  EXPECT_EQ(list->top_item(), 0);
  EXPECT_EQ(bar->max(), 2);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(list->GetText(2, 255), "b02");
  // Null is accepted as an empty list, and asking for a text then gives an empty string.
  list->NewList(nullptr);
  EXPECT_EQ(list->range(), 0);
  EXPECT_EQ(list->GetText(0, 255), "");
}

TEST(ListBox, DialogRecordIsTheFocusedItem) {
  ListBox list(Rect(0, 0, 20, 5), 1, nullptr);
  list.NewList(Texts(8));
  ASSERT_EQ(list.DataSize(), 2u);
  // The record is a 16-bit index with the low byte first, so these bytes mean item 5.
  const std::uint8_t in[2] = {5, 0};
  list.SetData(in);
  EXPECT_EQ(list.focused(), 5);
  // Filled with 0xFF so that the zero expected in the high byte shows that GetData wrote both
  // bytes.
  std::uint8_t out[2] = {0xFF, 0xFF};
  list.FocusItem(7);
  list.GetData(out);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 0);
  // Past the range is kept inside it.
  const std::uint8_t far[2] = {0x00, 0x01};
  list.SetData(far);
  EXPECT_EQ(list.focused(), 7);
}

class MonochromeListTest : public ListTest {
 protected:
  MonochromeListTest() : ListTest(ScreenMode::kMonochrome) {}
};

TEST_F(MonochromeListTest, MarkersShowTheFocusedAndTheSelectedItem) {
  ListBox* list = AddList(2, 7);
  auto* input = dialog_->Insert(std::make_unique<InputLine>(Rect(2, 8, 20, 9), 10));
  list->FocusItem(1);
  list->Select();
  std::string active_row, other_row, inactive_row;
  program_.Then([&] {
    active_row = ListRow(1);
    other_row = ListRow(0);
    input->Select();
  });
  program_.Then([&] { inactive_row = ListRow(1); });
  Run();
  // Without colours the item is shown by marks: one in cell 0, one in cell 9 and the divider in
  // cell 10. The literal is split because a hex escape would otherwise take in the "a01" after it
  // as more digits.
  EXPECT_EQ(active_row.substr(0, 11),
            "\x10"
            "a01    "
            "\x20\x11\xB3");
  EXPECT_EQ(other_row.substr(0, 11), " a00      \xB3");
  // Once the input line has the focus, the same item carries a different pair of marks in the same
  // two cells.
  EXPECT_EQ(inactive_row.substr(0, 11),
            "\x1A"
            "a01     \x1B\xB3");
}

}  // namespace
}  // namespace ui
