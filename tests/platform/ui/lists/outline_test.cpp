// Headless behaviour of the outline: its tree lines, opening and closing branches by keys and
// mouse, scrolling, and the visits over the lines shown.
#include "platform/ui/outline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/core/scripted_program.h"

namespace ui {
namespace {

using testing::ScriptedProgram;

// Animals (open) holds Cats (closed: Lion, Tiger) and Dogs (open: Wolf); Plants follows Animals.
std::unique_ptr<OutlineNode> Animals() {
  // A node's child is the first one below it and next is its following sibling. Both are owning
  // pointers, so the root holds the whole tree. Nodes start open unless false is passed, which
  // leaves 5 lines shown: Lion and Tiger are hidden under Cats.
  auto animals = std::make_unique<OutlineNode>("Animals");
  animals->child = std::make_unique<OutlineNode>("Cats", false);
  animals->child->child = std::make_unique<OutlineNode>("Lion");
  animals->child->child->next = std::make_unique<OutlineNode>("Tiger");
  animals->child->next = std::make_unique<OutlineNode>("Dogs");
  animals->child->next->child = std::make_unique<OutlineNode>("Wolf");
  animals->next = std::make_unique<OutlineNode>("Plants");
  return animals;
}

// A chain of `count` leaves "n0", "n1", ...
std::unique_ptr<OutlineNode> Leaves(int count) {
  std::unique_ptr<OutlineNode> first;
  // Built from the last leaf to the first, so each new node can take over the finished chain
  // behind it without a walk to its end.
  for (int i = count - 1; i >= 0; --i) {
    auto node = std::make_unique<OutlineNode>("n" + std::to_string(i));
    node->next = std::move(first);
    first = std::move(node);
  }
  return first;
}

// The shown texts in line order.
std::vector<std::string> Shown(const Outline& outline) {
  std::vector<std::string> texts;
  outline.ForEach([&](OutlineNode& node, const OutlinePlace&) { texts.push_back(node.text); });
  return texts;
}

// An outline 30 columns by 5 rows at (2, 2) of a dialog at (10, 4): screen columns 12..41,
// rows 6..10.
class OutlineTest : public ::testing::Test {
 protected:
  static constexpr int kLeft = 12;
  static constexpr int kTop = 6;

  // screen_ is declared before program_ and is therefore ready when the program is built on it.
  OutlineTest() : program_(screen_) {
    dialog_ = std::make_unique<Dialog>(Rect(10, 4, 50, 16), "Tree");
  }
  Outline* AddOutline(std::unique_ptr<OutlineNode> root) {
    // The tree's ownership passes to the outline and the outline's to the dialog; the pointer
    // returned is for looking at it during and after the run.
    return dialog_->Insert(
        std::make_unique<Outline>(Rect(2, 2, 32, 7), nullptr, nullptr, std::move(root)));
  }
  std::string Row(int r) {
    program_.Flush();
    return screen_.TextCp866(kTop + r).substr(kLeft, 30);
  }
  std::uint16_t Run() { return program_.ExecuteDialog(dialog_.get()); }

  TestScreen screen_{80, 25};
  ScriptedProgram program_;
  std::unique_ptr<Dialog> dialog_;
};

TEST_F(OutlineTest, DrawsTheTreeLinesAndMarksClosedBranches) {
  Outline* outline = AddOutline(Animals());
  std::vector<std::string> rows;
  program_.Then([&] {
    for (int r = 0; r < 5; ++r) rows.push_back(Row(r));
  });
  Run();
  // Each level takes 3 cells of graph, so Wolf at level 2 has 9 cells before its text. A bar runs
  // down under Animals because Plants follows it, while the cells under Dogs stay blank as it is
  // the last child. The plus replaces the final dash of a closed branch.
  const std::vector<std::string> expected = {
      "\xC3\xC4\xC4"
      "Animals",
      "\xB3  \xC3\xC4+Cats",
      "\xB3  \xC0\xC4\xC4"
      "Dogs",
      "\xB3     \xC0\xC4\xC4"
      "Wolf",
      "\xC0\xC4\xC4"
      "Plants",
  };
  for (std::size_t r = 0; r < expected.size(); ++r) {
    // The view is 30 columns wide, and the rest of each row must be blank.
    EXPECT_EQ(rows[r], expected[r] + std::string(30 - expected[r].size(), ' ')) << "row " << r;
  }
  EXPECT_EQ(outline->LineCount(), 5);
  // Wolf is the widest line, 9 graph cells and 4 letters; the height is the number of lines shown.
  EXPECT_EQ(outline->limit(), (Point{13, 5}));
}

TEST_F(OutlineTest, KeysOpenAndCloseTheFocusedBranch) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    // Opening a branch adds its lines below it, so the focus index stays put. The star opens Cats
    // as well as Animals, although Cats was closed from the start.
    std::vector<std::string> shown;
    // Focus is an index into the lines shown, so it has to stay within them: with two lines left,
    // a second Down remains on 1.
    int focused;
  } cases[] = {
      {"plus opens a closed branch",
       {kKeyDown, MakeKey(0x0D, '+')},
       {"Animals", "Cats", "Lion", "Tiger", "Dogs", "Wolf", "Plants"},
       1},
      {"gray minus closes an open one", {kKeyGrayMinus}, {"Animals", "Plants"}, 0},
      {"Enter toggles a branch",
       {kKeyDown, kKeyEnter},
       {"Animals", "Cats", "Lion", "Tiger", "Dogs", "Wolf", "Plants"},
       1},
      {"Enter on a leaf changes nothing",
       {kKeyCtrlPgDn, kKeyEnter},
       {"Animals", "Cats", "Dogs", "Wolf", "Plants"},
       4},
      {"star opens everything below after closing",
       {kKeyGrayMinus, MakeKey(0x09, '*')},
       {"Animals", "Cats", "Lion", "Tiger", "Dogs", "Wolf", "Plants"},
       0},
      {"closing keeps the focus on a line shown",
       {kKeyCtrlPgDn, kKeyCtrlPgUp, kKeyGrayMinus, kKeyDown, kKeyDown},
       {"Animals", "Plants"},
       1},
  };
  for (const Case& c : cases) {
    TestScreen screen(80, 25);
    ScriptedProgram program(screen);
    Dialog dialog(Rect(10, 4, 50, 16), "Tree");
    // The keys change the open state kept in the nodes themselves, so every case needs a tree of
    // its own.
    auto* outline =
        dialog.Insert(std::make_unique<Outline>(Rect(2, 2, 32, 7), nullptr, nullptr, Animals()));
    for (KeyCode key : c.keys) screen.PushKey(key);
    program.ExecuteDialog(&dialog);
    EXPECT_EQ(Shown(*outline), c.shown) << c.name;
    EXPECT_EQ(outline->focused(), c.focused) << c.name;
  }
}

TEST_F(OutlineTest, ClickOnTheGraphTogglesAndDoubleClickOnTheTextSelects) {
  Outline* outline = AddOutline(Animals());
  // At level 1 the graph covers columns 0 to 5, so column 4 still belongs to it and the text
  // starts at 6.
  screen_.Click(kLeft + 4, kTop + 1);  // the graph of Cats
  std::vector<std::string> after_graph_click;
  std::vector<std::string> after_text_click;
  program_.Then([&] {
    after_graph_click = Shown(*outline);
    screen_.Click(kLeft + 8, kTop + 4);  // the text of Dogs
  });
  program_.Then([&] {
    after_text_click = Shown(*outline);
    screen_.DoubleClick(kLeft + 8, kTop + 4);
  });
  Run();
  EXPECT_EQ(after_graph_click, (std::vector<std::string>{"Animals", "Cats", "Lion", "Tiger", "Dogs",
                                                         "Wolf", "Plants"}));
  // A single click on the text moves the focus and leaves the branches as they are.
  EXPECT_EQ(after_text_click, after_graph_click);
  EXPECT_EQ(outline->focused(), 4);
  // The double click closed Dogs, as Enter would, so Wolf is gone from the lines.
  EXPECT_EQ(Shown(*outline),
            (std::vector<std::string>{"Animals", "Cats", "Lion", "Tiger", "Dogs", "Plants"}));
}

TEST_F(OutlineTest, FocusScrollsIntoViewAndTheWheelScrolls) {
  Outline* outline = AddOutline(Leaves(12));
  for (int i = 0; i < 6; ++i) screen_.PushKey(kKeyDown);
  int top_after_keys = -1;
  std::string first_row;
  program_.Then([&] {
    top_after_keys = outline->delta().y;
    first_row = Row(0);
    screen_.Wheel(kLeft + 3, kTop + 2, +1);
    screen_.Wheel(kLeft + 3, kTop + 2, +1);
  });
  Run();
  EXPECT_EQ(top_after_keys, 2);
  EXPECT_EQ(first_row.substr(0, 5), "\xC3\xC4\xC4n2");
  EXPECT_EQ(outline->delta().y, 7);  // the last full page
  EXPECT_EQ(outline->focused(), 7);  // moved along onto the first line shown
}

TEST_F(OutlineTest, VerticalBarFollowsTheScrollingAndScrollsTheOutline) {
  auto* bar = dialog_->Insert(std::make_unique<ScrollBar>(Rect(32, 2, 33, 7)));
  auto* outline =
      dialog_->Insert(std::make_unique<Outline>(Rect(2, 2, 32, 7), nullptr, bar, Leaves(12)));
  // This bar counts top lines, so its maximum is 12 - 5 = 7. The bar of a list box stands for the
  // focused item instead.
  EXPECT_EQ(bar->max(), 7);
  screen_.PushKey(kKeyCtrlPgDn);
  int bar_value = -1;
  program_.Then([&] {
    bar_value = bar->value();
    screen_.Click(12 + 30, 6);  // the bar's up arrow
  });
  Run();
  EXPECT_EQ(bar_value, 7);
  EXPECT_EQ(outline->delta().y, 6);
  EXPECT_EQ(outline->focused(), 11);
}

TEST_F(OutlineTest, LeftAndRightScrollSidewaysAndADragMovesTheFocus) {
  auto root = std::make_unique<OutlineNode>(std::string(40, 'w'));
  root->next = Leaves(4);
  Outline* outline = AddOutline(std::move(root));
  screen_.PushKey(kKeyRight);
  screen_.PushKey(kKeyRight);
  std::string shifted;
  program_.Then([&] {
    shifted = Row(1);
    screen_.PushKey(kKeyLeft);
    // Column 5 is past the 3 graph cells of a top-level line at any sideways offset, so the press
    // lands beside the graph and toggles nothing.
    screen_.Press(kLeft + 5, kTop);
    screen_.Drag(kLeft + 5, kTop + 3);
    screen_.Release(kLeft + 5, kTop + 3);
  });
  Run();
  // Two columns are scrolled off, leaving the last of the 3 graph cells in front of the text.
  EXPECT_EQ(shifted.substr(0, 3), "\xC4n0");
  EXPECT_EQ(outline->delta().x, 1);
  EXPECT_EQ(outline->focused(), 3);
  // The widest line is 3 + 40 columns, so at most 13 can be scrolled.
  EXPECT_EQ(outline->limit().x, 43);
}

TEST(OutlineColours, FocusedLineHasTheFocusedColourWhileTheOutlineHasTheFocus) {
  // In a window, whose palette tells the scroller's normal and selected text apart.
  TestScreen screen(80, 25);
  ScriptedProgram program(screen);
  auto* window = program.InsertWindow(std::make_unique<Window>(Rect(10, 4, 50, 16), "Tree", 1));
  auto* outline = static_cast<Window*>(window)->Insert(
      std::make_unique<Outline>(Rect(2, 2, 32, 7), nullptr, nullptr, Animals()));
  screen.PushKey(kKeyDown);
  Cell focused, other;
  std::uint8_t focused_attr = 0, normal_attr = 0;
  program.Then([&] {
    program.Flush();
    focused = screen.CellAt(12 + 8, 6 + 1);
    other = screen.CellAt(12 + 8, 6 + 2);
    // Asked for while the window is inserted, since colours are mapped through the owners.
    focused_attr = outline->MapColor(2);
    normal_attr = outline->MapColor(1);
  });
  program.RunScript();
  EXPECT_EQ(focused.attr, focused_attr);
  EXPECT_EQ(other.attr, normal_attr);
  EXPECT_NE(focused_attr, normal_attr);
}

TEST(Outline, FirstThatSeesLevelsPositionsAndFlags) {
  Outline outline(Rect(0, 0, 30, 5), nullptr, nullptr, Animals());
  struct Seen {
    std::string text;
    int level, position, flags;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  // The visit stops at the first node for which the callback returns true, so Plants, which comes
  // after Wolf, is never seen.
  OutlineNode* wolf = outline.FirstThat([&](OutlineNode& node, const OutlinePlace& place) {
    seen.push_back({node.text, place.level, place.position, place.flags});
    return node.text == "Wolf";
  });
  ASSERT_NE(wolf, nullptr);
  EXPECT_EQ(wolf->text, "Wolf");
  // Position counts shown lines: Dogs is 2 because the children of closed Cats are skipped. Wolf
  // carries the expanded flag without having children, as nodes are created open, and the last
  // flag marks the final sibling at its level.
  const std::vector<Seen> expected = {
      {"Animals", 0, 0, kOvExpanded | kOvChildren},
      {"Cats", 1, 1, kOvChildren},
      {"Dogs", 1, 2, kOvExpanded | kOvChildren | kOvLast},
      {"Wolf", 2, 3, kOvExpanded | kOvLast},
  };
  EXPECT_EQ(seen, expected);
  // Takes the same line index as the focus; one past the last line gives null.
  EXPECT_EQ(outline.GetNode(4)->text, "Plants");
  EXPECT_EQ(outline.GetNode(5), nullptr);
}

TEST(Outline, SetRootReplacesTheTreeAndStartsAtTheTop) {
  Outline outline(Rect(0, 0, 30, 5), nullptr, nullptr, Leaves(20));
  outline.Focused(15);
  EXPECT_EQ(outline.delta().y, 11);
  outline.SetRoot(Animals());
  EXPECT_EQ(outline.focused(), 0);
  EXPECT_EQ(outline.delta().y, 0);
  EXPECT_EQ(outline.LineCount(), 5);
  // A null root is a valid empty tree, with no lines and no focused node.
  outline.SetRoot(nullptr);
  EXPECT_EQ(outline.LineCount(), 0);
  EXPECT_EQ(outline.FocusedNode(), nullptr);
}

}  // namespace
}  // namespace ui
