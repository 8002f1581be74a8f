// Headless behaviour of scroll bars and the scroller that follows them.
#include "platform/ui/scroll_bar.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/commands.h"
#include "platform/ui/dialog.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/scroller.h"
#include "tests/platform/ui/core/scripted_program.h"

namespace ui {
namespace {

using testing::ScriptedProgram;

// A scroller that counts its redraws.
class CountingScroller : public Scroller {
 public:
  using Scroller::Scroller;
  void Draw() override {
    ++draws;
    Scroller::Draw();
  }
  int draws = 0;
};

// A dialog at (10, 2) with a vertical bar in column 30, rows 1..10 of the dialog, and a
// scroller beside it; screen cell of dialog (x, y) is (10 + x, 2 + y).
struct BarDialog {
  // The bar goes in first because the scroller takes its pointer. SetLimit must precede SetStep,
  // since page_step() returns the 9 that SetLimit derived from the scroller's height of 10.
  // SetStep then keeps that page and sets the arrow step to 1.
  BarDialog() {
    bar = dialog.Insert(std::make_unique<ScrollBar>(Rect(30, 1, 31, 11)));
    scroller = dialog.Insert(std::make_unique<CountingScroller>(Rect(1, 1, 30, 11), nullptr, bar));
    scroller->SetLimit(29, 100);  // range 0 .. 90, page step 9
    bar->SetStep(bar->page_step(), 1);
    dialog.SetCurrent(scroller);
  }
  void Run() { program.ExecuteDialog(&dialog); }

  TestScreen screen{80, 25};
  ScriptedProgram program{screen};
  Dialog dialog{Rect(10, 2, 50, 16), "Bars"};
  ScrollBar* bar;
  CountingScroller* scroller;
};

// On screen the bar is column 40, rows 3 to 12, with the arrows at both ends and the thumb on row
// 4 while the value is 0. A held arrow steps once for the press and once per auto event, so two
// repeats give 3.
TEST(ScrollBar, MousePartsStepTheValueAndTheScrollerFollows) {
  struct Case {
    const char* name;
    std::function<void(TestScreen&)> act;
    int value;
  } cases[] = {
      {"down arrow", [](TestScreen& s) { s.Click(40, 12); }, 1},
      {"down arrow held repeats",
       [](TestScreen& s) {
         s.Press(40, 12);
         s.Auto(40, 12);
         s.Auto(40, 12);
         s.Release(40, 12);
       },
       3},
      {"page area below the thumb", [](TestScreen& s) { s.Click(40, 8); }, 9},
      {"thumb dragged to the bottom",
       [](TestScreen& s) {
         s.Press(40, 4);
         s.Drag(40, 11);
         s.Release(40, 11);
       },
       90},
  };
  for (const Case& c : cases) {
    // A new dialog per case starts each one from value 0. Escape is queued behind the mouse events
    // and ends the modal loop once they are handled.
    BarDialog d;
    c.act(d.screen);
    d.screen.PushKey(kKeyEsc);
    d.Run();
    EXPECT_EQ(d.bar->value(), c.value) << c.name;
    EXPECT_EQ(d.scroller->delta().y, c.value) << c.name;
  }
}

TEST(ScrollBar, ValueStaysInRangeAndTheScrollerFollowsEveryChange) {
  // The dialog is never run here, so bar and scroller must update each other directly, without the
  // event loop. The last step goes the other way, from scroller to bar.
  BarDialog d;
  d.bar->SetValue(500);
  EXPECT_EQ(d.bar->value(), 90);
  EXPECT_EQ(d.scroller->delta().y, 90);
  d.bar->SetValue(-3);
  EXPECT_EQ(d.bar->value(), 0);
  EXPECT_EQ(d.scroller->delta().y, 0);
  d.scroller->ScrollTo(0, 42);
  EXPECT_EQ(d.bar->value(), 42);
  EXPECT_EQ(d.scroller->delta().y, 42);
}

TEST(ScrollBar, KeysMoveAVerticalBar) {
  ScrollBar bar(Rect(0, 0, 1, 10));
  // Value 5 in the range 0 to 20, page step 4, arrow step 1. The cases share this bar, so each
  // expected value builds on the one before: 5, 6, 5, 9, 5, 20, 0.
  bar.SetParams(5, 0, 20, 4, 1);
  struct Case {
    KeyCode key;
    int value;
  } cases[] = {{kKeyDown, 6}, {kKeyUp, 5},        {kKeyPgDn, 9},
               {kKeyPgUp, 5}, {kKeyCtrlPgDn, 20}, {kKeyCtrlPgUp, 0}};
  for (const Case& c : cases) {
    Event e = Event::Key(c.key);
    bar.HandleEvent(e);
    EXPECT_EQ(bar.value(), c.value) << c.key;
    // A key the bar has used is cleared, which keeps other views from handling it again.
    EXPECT_EQ(e.what, kEvNothing);
  }
}

TEST(ScrollBar, DrawsArrowsPageAreaAndThumb) {
  BarDialog d;
  d.bar->SetValue(90);
  std::string column;
  d.program.Then([&] {
    d.program.Flush();
    // The column must be read while the dialog is still open. TextCp866 gives one byte per cell,
    // so index 40 is the bar's column. At the maximum the thumb sits on the last cell before the
    // down arrow.
    for (int y = 3; y <= 12; ++y) column += d.screen.TextCp866(y)[40];
    d.screen.PushKey(kKeyEsc);
  });
  d.Run();
  EXPECT_EQ(column, "\x1E\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xFE\x1F");
}

}  // namespace
}  // namespace ui
