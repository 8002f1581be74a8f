/*
 * Drives windows and dialogs with scripted keys, mouse moves and commands, then checks the drawn
 * cells, bounds, focus and results. Most tests queue steps with Then and start them with
 * RunScript; a modal dialog's steps run inside ExecuteDialog, which returns the command that ended
 * it. Input pushed in one step is checked in a later one, so the order of steps is part of each
 * test. Window pointers kept by the tests do not own the windows, since InsertWindow takes them
 * over. A few tests need no script and call the view methods directly.
 */
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/background.h"
#include "platform/ui/commands.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/scroll_bar.h"
#include "tests/platform/ui/core/scripted_program.h"

namespace ui {
namespace {

using testing::ScriptedProgram;

// Takes a string and not a char because a frame character is several bytes in UTF-8. A count of
// zero or less gives an empty string.
std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class WindowTest : public ::testing::Test {
 protected:
  // Must stay declared before the program, which is built on it; members are destroyed in reverse
  // order, so the screen outlives the program.
  TestScreen screen{40, 12};
  ScriptedProgram program{screen};

  // Hands the window to the program and returns a plain pointer for later checks. The cast is
  // valid because the object passed in is a Window; the pointer is null if the program refuses the
  // window.
  Window* AddWindow(Rect r, std::string title, std::int16_t number) {
    return static_cast<Window*>(
        program.InsertWindow(std::make_unique<Window>(r, std::move(title), number)));
  }
};

TEST_F(WindowTest, ActiveFrameShowsDoubleLineTitleCloseBoxNumberAndZoomIcon) {
  AddWindow(Rect(0, 0, 30, 6), "Win", 3);
  program.Then([&] {
    // The window takes columns 0 to 29 and the desktop pattern the last 10. The close icon is at
    // column 3, the number at 23 and the zoom arrow at 26; " Win " is 5 wide, so it starts at (30
    // - 5) / 2 = 12.
    EXPECT_EQ(screen.Text(0), "╔═[■]═══════ Win ══════3═[↑]═╗" + Repeat("░", 10));
    EXPECT_EQ(screen.Text(1), "║" + Repeat(" ", 28) + "║" + Repeat("░", 10));
    // The last two cells are single-line even in an active frame: they mark the corner that
    // resizes the window when dragged.
    EXPECT_EQ(screen.Text(5), "╚" + Repeat("═", 27) + "─┘" + Repeat("░", 10));
    // Blue window: active frame entry 9, icons entry 10 of the application palette.
    EXPECT_EQ(screen.CellAt(0, 0).attr, 0x1F);
    EXPECT_EQ(screen.CellAt(3, 0).attr, 0x1A);
  });
  program.RunScript();
}

TEST_F(WindowTest, TheWindowBehindIsCoveredAndShowsASingleLineFrameAndShadow) {
  Window* back = AddWindow(Rect(0, 0, 20, 6), "Back", 1);
  Window* front = AddWindow(Rect(5, 2, 25, 8), "Front", 2);
  program.Then([&] {
    EXPECT_FALSE(back->GetState(kSfActive));
    EXPECT_TRUE(front->GetState(kSfActive));
    // Text is UTF-8 and substr counts bytes, so three box characters of 3 bytes each need a length
    // of 9.
    EXPECT_EQ(screen.Text(0).substr(0, 3 * 3), "┌──");  // passive frame
    // 10 bytes are six cells: 3 for the back window's edge, 4 blanks, and 3 for the front window's
    // corner at column 5.
    EXPECT_EQ(screen.Text(2).substr(0, 10), "│    ╔");
    // The front window's shadow falls on the desktop two columns right and a row below it.
    EXPECT_EQ(screen.CellAt(25, 3).attr, 0x08);
    EXPECT_EQ(screen.CellAt(26, 3).attr, 0x08);
    EXPECT_EQ(screen.CellAt(27, 3).attr, 0x71);
    // The front window ends at column 24 and row 7. Its shadow below starts two columns in from
    // its left edge, at 5 + 2 = 7, so column 6 keeps the desktop's attribute.
    EXPECT_EQ(screen.CellAt(7, 8).attr, 0x08);
    EXPECT_EQ(screen.CellAt(6, 8).attr, 0x71);
    // Redrawing the back window leaves the front one alone.
    back->DrawView();
    // The drawing was done within this step, so it is flushed here before the screen is read.
    program.Flush();
    // The CP866 text has one byte per cell, so the index is the column; 0xC9 is the double-line
    // top left corner.
    EXPECT_EQ(screen.TextCp866(2)[5], '\xC9');
  });
  program.RunScript();
}

TEST_F(WindowTest, WindowsAndDialogsOpenedWhileTheProgramRunsCastTheirShadowAtOnce) {
  // Declared outside the steps because the script only borrows it by address; it must live until
  // RunScript returns.
  Dialog dialog(Rect(20, 4, 34, 8), "Ask");
  program.Then([&] { AddWindow(Rect(2, 1, 12, 5), "Late", 1); });
  program.Then([&] {
    // The window ends at column 11 and row 4, so its shadow covers columns 12 and 13 beside it and
    // row 5 below it.
    EXPECT_EQ(screen.CellAt(13, 3).attr, 0x08);
    EXPECT_EQ(screen.CellAt(5, 5).attr, 0x08);
    program.ExecuteDialog(&dialog);  // the next step runs while it is open
  });
  program.Then([&] {
    // The dialog spans columns 20 to 33 and rows 4 to 7. The shadow is at columns 34 and 35, and
    // on row 8 from column 22, which leaves column 21 bare.
    EXPECT_EQ(screen.CellAt(35, 7).attr, 0x08);
    EXPECT_EQ(screen.CellAt(30, 8).attr, 0x08);
    EXPECT_EQ(screen.CellAt(21, 8).attr, 0x71);
    // Ends the dialog, so that the ExecuteDialog call in the step before can return and the script
    // can finish.
    screen.PushKey(kKeyEsc);
  });
  program.RunScript();
}

// Does not use the fixture, because it needs a larger screen and a program with a status line.
TEST(WindowResize, EveryWindowAndDialogComesBackWhenTheScreenShrinksAndGrowsBack) {
  TestScreen screen(80, 25);
  StatusDef keys;
  keys.items.push_back({"~Alt-X~ Exit", kKeyAltX, kCmQuit});
  ScriptedProgram program(screen, testing::PartsWithStatusLine({keys}));
  // A window of two panes over the desktop less one cell, with a status line of its own (grow
  // modes relative to the window, whose rounding must not drift); a small window whose right and
  // bottom edges follow the desktop's, so it is cut to its least size on the small screen; a
  // dialog, which keeps its place (grow mode 0).
  auto pane = [](Rect r, char pattern, std::uint8_t grow) {
    auto v = std::make_unique<Background>(r, pattern);
    v->SetGrowMode(grow);
    return v;
  };
  auto big = std::make_unique<Window>(Rect(1, 1, 79, 23), "Two panes", 1);
  big->Insert(pane(Rect(2, 3, 38, 19), 'L', kGfGrowHiX | kGfGrowHiY | kGfGrowRel));
  big->Insert(pane(Rect(40, 3, 75, 19), 'R', kGfGrowAll | kGfGrowRel));
  big->Insert(pane(Rect(3, 20, 75, 21), 'S', kGfGrowLoY | kGfGrowHiY | kGfGrowHiX));
  // One more view placed on the window's edge, whose bounds are compared with the others.
  big->StandardScrollBar(kSbVertical);
  Window* w1 = static_cast<Window*>(program.InsertWindow(std::move(big)));
  Window* w2 = static_cast<Window*>(
      program.InsertWindow(std::make_unique<Window>(Rect(50, 2, 70, 10), "Small", 2)));
  w2->SetGrowMode(kGfGrowHiX | kGfGrowHiY);
  Window* d = static_cast<Window*>(
      program.InsertWindow(std::make_unique<Dialog>(Rect(20, 8, 50, 14), "Dialog")));
  std::vector<std::string> before;
  std::vector<Rect> bounds;
  // Lists the bounds of each window's subviews, then of the window. Two lists can be compared only
  // while the windows are taken in this fixed order and their subviews keep theirs.
  auto all_bounds = [&] {
    std::vector<Rect> out;
    for (Window* w : {w1, w2, d}) {
      for (View* v : w->Subviews()) out.push_back(v->GetBounds());
      out.push_back(w->GetBounds());
    }
    return out;
  };
  program.Then([&] {
    for (int y = 0; y < 25; ++y) before.push_back(screen.Text(y));
    bounds = all_bounds();
    screen.Resize(60, 18);
  });
  program.Then([&] {
    // With 18 rows the status line takes the last one, row 17. The desktop keeps rows 0 to 16,
    // hence the limit of 17 on the window's bottom edge below.
    EXPECT_EQ(program.status_line()->GetBounds(), Rect(0, 17, 60, 18));
    EXPECT_EQ(screen.Text(17).substr(0, 11), " Alt-X Exit");
    // The big window follows the desktop; its frame is whole at the new size.
    Rect r = w1->GetBounds();
    EXPECT_LE(r.b.x, 60);
    EXPECT_LE(r.b.y, 17);
    EXPECT_EQ(w1->frame()->GetBounds(), w1->GetExtent());
    // The screen lost 20 columns and 7 rows, which would leave this 20 by 8 window with 0 by 1, so
    // the least size applies. The last step still expects the full 20 by 8 back, so the cut must
    // not be taken for its real size.
    EXPECT_EQ(w2->size(), Window::kMinWinSize);
    // The far corner of a Rect is exclusive, hence the - 1. 0xD9 is the single-line bottom right
    // corner, which active and passive frames share.
    EXPECT_EQ(screen.TextCp866(r.b.y - 1)[static_cast<std::size_t>(r.b.x - 1)], '\xD9');
    screen.Resize(80, 25);
  });
  program.Then([&] {
    // Compared exactly, since a rounding error of a single cell on the way down and up would be
    // the drift this test looks for.
    EXPECT_TRUE(all_bounds() == bounds) << "every view back in its place";
    for (int y = 0; y < 25; ++y)
      EXPECT_EQ(screen.Text(y), before[static_cast<std::size_t>(y)]) << y;
  });
  program.RunScript();
}

TEST_F(WindowTest, AltNumberAndAClickBringAWindowToTheFront) {
  Window* one = AddWindow(Rect(0, 0, 20, 6), "One", 1);
  Window* two = AddWindow(Rect(5, 2, 25, 8), "Two", 2);
  // Alt with a digit picks the window by the number it was created with, not by its place in the
  // order.
  program.Then([&] { screen.PushKey(kKeyAlt1); });
  program.Then([&] {
    EXPECT_EQ(program.desktop()->current(), one);
    EXPECT_EQ(program.desktop()->First(), one);
    screen.Click(24, 7);  // a corner of window two that window one does not cover
  });
  program.Then([&] {
    EXPECT_EQ(program.desktop()->current(), two);
    EXPECT_TRUE(two->GetState(kSfActive));
    EXPECT_FALSE(one->GetState(kSfActive));
  });
  program.RunScript();
}

TEST_F(WindowTest, DraggingTheTitleLineMovesTheWindow) {
  Window* w = AddWindow(Rect(2, 1, 22, 7), "Drag", 1);
  program.Then([&] {
    // The press is 8 columns into the title line, and that distance is kept: a release at (16, 4)
    // puts the corner at (8, 4). The whole gesture is queued in one step, so the release is there
    // for the drag to end on.
    screen.Press(10, 1);
    screen.Drag(15, 3);
    screen.Drag(16, 4);
    screen.Release(16, 4);
  });
  program.Then([&] {
    EXPECT_EQ(w->GetBounds(), Rect(8, 4, 28, 10));
    EXPECT_EQ(screen.TextCp866(4)[8], '\xC9');
    EXPECT_EQ(screen.CellAt(2, 1).ch, 0xB0);  // the old place shows the desktop again
  });
  program.RunScript();
}

TEST_F(WindowTest, DraggingNeverLosesTheWindowOffTheDesktop) {
  Window* w = AddWindow(Rect(2, 1, 22, 7), "Drag", 1);
  program.Then([&] {
    screen.Press(10, 1);
    // The corner would go to (60 - 8, -5) = (52, -5). It is held at column 39, the last of the
    // desktop, and at row 0.
    screen.Drag(60, -5);
    screen.Release(60, -5);
  });
  program.Then([&] {
    // The top row stays on the desktop (limit at the top) and a column stays reachable.
    EXPECT_EQ(w->origin().y, 0);
    EXPECT_EQ(w->origin().x, 39);
  });
  program.RunScript();
}

TEST_F(WindowTest, TheGripResizesTheCloseBoxClosesAndZoomFillsTheDesktop) {
  Window* w = AddWindow(Rect(0, 0, 20, 6), "W", 1);
  program.Then([&] {
    // The bottom right corner of a 20 by 6 window is cell (19, 5). Dragging it by (6, 3) gives 26
    // by 9 with the origin unmoved.
    screen.Press(19, 5);
    screen.Drag(25, 8);
    screen.Release(25, 8);
  });
  program.Then([&] {
    EXPECT_EQ(w->GetBounds(), Rect(0, 0, 26, 9));
    screen.Click(22, 0);  // the zoom icon at width - 5
  });
  program.Then([&] {
    EXPECT_EQ(w->GetBounds(), Rect(0, 0, 40, 12));
    // A double click on the title line undoes the zoom, so the window has to remember its 26 by 9
    // bounds from before it.
    screen.DoubleClick(10, 0);
  });
  program.Then([&] {
    EXPECT_EQ(w->GetBounds(), Rect(0, 0, 26, 9));
    // Column 3 is the close icon. After this step w must not be used, as the window has left the
    // desktop that held it.
    screen.Click(3, 0);
  });
  program.Then([&] {
    EXPECT_EQ(program.desktop()->SubviewCount(), 1u);  // only the background is left
    // With no window left to close, the command is switched off as well.
    EXPECT_FALSE(View::CommandEnabled(kCmClose));
  });
  program.RunScript();
}

TEST_F(WindowTest, ResizeCommandMovesWithArrowsGrowsWithShiftAndEscRestores) {
  Window* w = AddWindow(Rect(2, 2, 22, 8), "W", 1);
  program.Then([&] {
    // The command starts the resizing and the keys queued behind it steer it. Right and Down move
    // the origin from (2, 2) to (3, 3), Shift with Right widens 20 to 21, and Enter accepts, so
    // the right edge is 3 + 21 = 24.
    program.PutEvent(Event::Command(kCmResize));
    screen.PushKey(kKeyRight);
    screen.PushKey(kKeyDown);
    screen.PushKey(kKeyRight, kShiftLeft);
    screen.PushKey(kKeyEnter);
  });
  program.Then([&] {
    EXPECT_EQ(w->GetBounds(), Rect(3, 3, 24, 9));
    program.PutEvent(Event::Command(kCmResize));
    // Left alone would put the window at column 2; Esc brings back the bounds from before the
    // command.
    screen.PushKey(kKeyLeft);
    screen.PushKey(kKeyEsc);
  });
  program.Then([&] { EXPECT_EQ(w->GetBounds(), Rect(3, 3, 24, 9)); });
  program.RunScript();
}

// A view that ends its dialog with cmOK when Enter's cmDefault broadcast reaches it.
class DefaultCatcher : public View {
 public:
  explicit DefaultCatcher(Rect r) : View(r) {
    SetOptions(kOfSelectable);
    // Added to the mask the base class set up, so that the broadcast is delivered to this view at
    // all.
    SetEventMask(event_mask() | kEvBroadcast);
  }
  void HandleEvent(Event& e) override {
    View::HandleEvent(e);
    if (e.what == kEvBroadcast && e.message.command == kCmDefault) {
      // The broadcast is marked as handled before the new command is posted, so that no other view
      // acts on the same Enter. The dialog then ends on the posted command and not inside this
      // handler.
      ClearEvent(e);
      PutEvent(Event::Command(kCmOK));
    }
  }
};

TEST_F(WindowTest, DialogEndsWithEscAsCancelAndWithEnterThroughTheDefaultBroadcast) {
  struct Case {
    KeyCode key;
    std::uint16_t result;
  } cases[] = {{kKeyEsc, kCmCancel}, {kKeyEnter, kCmOK}};
  for (const Case& c : cases) {
    Dialog d(Rect(0, 0, 20, 6), "D");
    // The centring option overrides the place given in the constructor: (40 - 20) / 2 = 10 and (12
    // - 6) / 2 = 3.
    d.SetOptions(d.options() | kOfCentered);
    d.Insert(std::make_unique<DefaultCatcher>(Rect(2, 2, 10, 3)));
    // Pushed before the dialog opens; the key waits in the screen until the dialog's own event
    // loop reads it.
    screen.PushKey(c.key);
    EXPECT_EQ(program.ExecuteDialog(&d), c.result);
    EXPECT_EQ(d.GetBounds(), Rect(10, 3, 30, 9));  // centred on the 40x12 desktop
    EXPECT_FALSE(d.GetState(kSfModal));
  }
}

TEST_F(WindowTest, TheWindowUnderAModalDialogLooksInactiveUntilTheDialogEnds) {
  Window* w = AddWindow(Rect(0, 0, 30, 8), "W", 1);
  Dialog d(Rect(10, 2, 30, 7), "D");
  // Runs while the dialog is open, since ExecuteDialog below is what starts the script.
  program.Then([&] {
    EXPECT_FALSE(w->GetState(kSfActive));
    EXPECT_EQ(screen.TextCp866(0)[0], '\xDA');   // single line: passive
    EXPECT_EQ(screen.TextCp866(2)[10], '\xC9');  // the dialog is the active one
    screen.PushKey(kKeyEsc);
  });
  EXPECT_EQ(program.ExecuteDialog(&d), kCmCancel);
  EXPECT_TRUE(w->GetState(kSfActive));
  EXPECT_TRUE(w->GetState(kSfSelected));
  EXPECT_EQ(program.desktop()->current(), w);
}

TEST_F(WindowTest, DialogTabAndShiftTabMoveTheFocusInInsertionOrder) {
  Dialog d(Rect(0, 0, 20, 8), "D");
  // Used here only as a view that can be selected; its answer to Enter plays no part.
  View* a = d.Insert(std::make_unique<DefaultCatcher>(Rect(2, 2, 10, 3)));
  View* b = d.Insert(std::make_unique<DefaultCatcher>(Rect(2, 3, 10, 4)));
  View* c = d.Insert(std::make_unique<DefaultCatcher>(Rect(2, 4, 10, 5)));
  // Gives the Tab steps a known start, the view inserted first.
  d.SelectNext(true);
  EXPECT_EQ(d.current(), a);
  View* seen[3] = {};
  program.Then([&] { screen.PushKey(kKeyTab); });
  program.Then([&] {
    seen[0] = d.current();
    screen.PushKey(kKeyTab);
  });
  program.Then([&] {
    seen[1] = d.current();
    // Two steps back from c pass b and reach a.
    screen.PushKey(kKeyShiftTab);
    screen.PushKey(kKeyShiftTab);
  });
  program.Then([&] {
    seen[2] = d.current();
    EXPECT_TRUE(a->GetState(kSfFocused));
    screen.PushKey(kKeyEsc);
  });
  EXPECT_EQ(program.ExecuteDialog(&d), kCmCancel);
  EXPECT_EQ(seen[0], b);
  EXPECT_EQ(seen[1], c);
  EXPECT_EQ(seen[2], a);
}

TEST_F(WindowTest, AModalDialogEndsOnlyWhenItsViewsAgree) {
  class Stubborn : public View {
   public:
    Stubborn() : View(Rect(1, 1, 2, 2)) {}
    // Commands other than cmOK are accepted without being counted, thanks to the short circuit.
    // The first cmOK raises the count to 1 and is refused; the second raises it to 2 and is
    // accepted.
    bool Valid(std::uint16_t command) override { return command != kCmOK || ++asked > 1; }
    int asked = 0;
  };
  Dialog d(Rect(0, 0, 20, 6), "D");
  auto* s = d.Insert(std::make_unique<Stubborn>());
  program.Then([&] { program.PutEvent(Event::Command(kCmOK)); });
  program.Then([&] {
    EXPECT_EQ(s->asked, 1);
    // A refused command leaves the dialog open and modal, so the same script can ask again.
    EXPECT_TRUE(d.GetState(kSfModal));
    program.PutEvent(Event::Command(kCmOK));
  });
  EXPECT_EQ(program.ExecuteDialog(&d), kCmOK);
  EXPECT_EQ(s->asked, 2);
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// Shows the cursor at a fixed place; counts the presses it gets.
class Field : public View {
 public:
  explicit Field(Rect r) : View(r) {
    // The first-click option lets the press that selects the view also reach it; without it that
    // press would not be counted.
    SetOptions(kOfSelectable | kOfFirstClick);
    ShowCursor();
    // The place is relative to the view: in a field at (1, 1) of a window at (0, 0) the cursor
    // shows at (3, 1) on the screen.
    SetCursor(2, 0);
  }
  void HandleEvent(Event& e) override {
    View::HandleEvent(e);
    if (e.what == kEvMouseDown) {
      ++presses;
      ClearEvent(e);
    }
  }
  int presses = 0;
};

TEST_F(WindowTest, TheCursorFollowsTheFocusedViewAndHidesWhenCovered) {
  Window* w = AddWindow(Rect(0, 0, 20, 6), "W", 1);
  w->Insert(std::make_unique<Field>(Rect(1, 1, 10, 2)));
  program.Then([&] {
    EXPECT_EQ(screen.Cursor(), CursorShape::kUnderline);
    EXPECT_EQ(screen.CursorX(), 3);
    EXPECT_EQ(screen.CursorY(), 1);
    // Another window over the field takes the focus: its frame hides the cursor.
    AddWindow(Rect(2, 0, 22, 6), "Over", 2);
  });
  // The new window covers columns 2 to 21, and so the cursor's cell at (3, 1).
  program.Then([&] { EXPECT_EQ(screen.Cursor(), CursorShape::kHidden); });
  program.RunScript();
}

TEST_F(WindowTest, APressGoesToTheViewUnderTheMouseUnlessItIsDisabled) {
  Window* w = AddWindow(Rect(0, 0, 20, 6), "W", 1);
  auto* a = w->Insert(std::make_unique<Field>(Rect(1, 1, 10, 2)));
  auto* b = w->Insert(std::make_unique<Field>(Rect(1, 2, 10, 3)));
  program.Then([&] {
    screen.Click(5, 1);
    screen.Click(5, 2);
  });
  program.Then([&] {
    b->SetState(kSfDisabled, true);
    // Each field has one press by now. This click reaches a and makes it current; the next lands
    // on the disabled b and must change neither its count nor the selection.
    screen.Click(5, 1);
    screen.Click(5, 2);
  });
  program.Then([&] {
    EXPECT_EQ(a->presses, 2);
    EXPECT_EQ(b->presses, 1);
    EXPECT_EQ(w->current(), a);  // the press on the disabled one changed nothing
  });
  program.RunScript();
}

TEST_F(WindowTest, NextAndPrevCycleTheWindowsAndCascadeAndTileArrangeTheTileableOnes) {
  Window* one = AddWindow(Rect(0, 0, 20, 6), "One", 1);
  Window* two = AddWindow(Rect(1, 1, 21, 7), "Two", 2);
  Window* three = AddWindow(Rect(2, 2, 22, 8), "Three", 3);
  // Cascade and tile arrange only windows with this option, so it is set on all three.
  for (Window* w : {one, two, three}) w->SetOption(kOfTileable, true);
  // Front to back the order is three, two, one. Next brings up the backmost, giving one, three,
  // two; Prev then sends the front one to the back again.
  program.Then([&] { program.PutEvent(Event::Command(kCmNext)); });
  program.Then([&] {
    EXPECT_EQ(program.desktop()->current(), one);  // the back one came to the front
    program.PutEvent(Event::Command(kCmPrev));
  });
  program.Then([&] {
    EXPECT_EQ(program.desktop()->current(), three);
    // A window sent to the back stops in front of the background, which has to stay last or it
    // would cover the window.
    EXPECT_EQ(program.desktop()->Subviews().back(), program.desktop()->background());
    program.PutEvent(Event::Command(kCmCascade));
  });
  program.Then([&] {
    // Front to back now: three, two, one; the back one starts at the corner.
    EXPECT_EQ(one->GetBounds(), Rect(0, 0, 40, 12));
    // Each window further to the front starts one cell right and down, and all share the desktop's
    // bottom right corner.
    EXPECT_EQ(two->GetBounds(), Rect(1, 1, 40, 12));
    EXPECT_EQ(three->GetBounds(), Rect(2, 2, 40, 12));
    program.PutEvent(Event::Command(kCmTile));
  });
  program.Then([&] {
    // Three windows on a 40 by 12 desktop get cells of 20 by 6, handed out from the front window
    // on, row by row; the fourth cell stays free.
    EXPECT_EQ(three->GetBounds(), Rect(0, 0, 20, 6));
    EXPECT_EQ(two->GetBounds(), Rect(20, 0, 40, 6));
    EXPECT_EQ(one->GetBounds(), Rect(0, 6, 20, 12));
  });
  program.RunScript();
}

TEST_F(WindowTest, AQueryToTheDesktopIsAnsweredByTheFrontWindowThatKnowsIt) {
  class Answering : public Window {
   public:
    Answering(Rect r, std::int16_t n) : Window(r, "A", n) {}
    void HandleEvent(Event& e) override {
      Window::HandleEvent(e);
      // Clearing the event is the answer: Message returns the view that cleared it, or null if
      // none did.
      if (e.what == kEvBroadcast && e.message.command == 3174) ClearEvent(e);
    }
  };
  program.InsertWindow(std::make_unique<Answering>(Rect(0, 0, 20, 6), 1));
  View* front = program.InsertWindow(std::make_unique<Answering>(Rect(5, 2, 25, 8), 2));
  AddWindow(Rect(10, 4, 30, 10), "Plain", 3);
  // The plain window in front leaves the query alone, so it passes to the next one behind, and the
  // backmost is not the one reported.
  EXPECT_EQ(Message(program.desktop(), kEvBroadcast, 3174), front);
  EXPECT_EQ(Message(program.desktop(), kEvBroadcast, 4003), nullptr);
}

TEST_F(WindowTest, StandardScrollBarsSitOnTheFrameAndFollowTheWindowSize) {
  Window* w = AddWindow(Rect(0, 0, 30, 10), "W", 1);
  ScrollBar* v = w->StandardScrollBar(kSbVertical | kSbHandleKeyboard);
  ScrollBar* h = w->StandardScrollBar(kSbHorizontal);
  // The vertical bar leaves out the frame's corners, rows 0 and 9. The horizontal one leaves two
  // cells free at each end, which keeps the resize corner reachable.
  EXPECT_EQ(v->GetBounds(), Rect(29, 1, 30, 9));
  EXPECT_EQ(h->GetBounds(), Rect(2, 9, 28, 10));
  // Only the bar asked to handle the keyboard gets this option, which offers it the keys that the
  // focused view left unhandled.
  EXPECT_EQ(v->options() & kOfPostProcess, kOfPostProcess);
  EXPECT_EQ(h->options() & kOfPostProcess, 0);
  // Both bars stay on their edge and grow along it: 10 more columns move the vertical bar to 39,
  // and 2 more rows move the horizontal one to 11.
  w->GrowTo(40, 12);
  EXPECT_EQ(v->GetBounds(), Rect(39, 1, 40, 11));
  EXPECT_EQ(h->GetBounds(), Rect(2, 11, 38, 12));
}

TEST_F(WindowTest, AnInvalidWindowIsNotInserted) {
  class Broken : public Window {
   public:
    Broken() : Window(Rect(0, 0, 20, 6), "B", 0) {}
    // Refuses only the question put to a view before it is used.
    bool Valid(std::uint16_t command) override { return command != kCmValid; }
  };
  EXPECT_EQ(program.InsertWindow(std::make_unique<Broken>()), nullptr);
  Broken dialog_like;
  // The refused dialog does not run at all: the call returns cancel without any key or step to end
  // it.
  EXPECT_EQ(program.ExecuteDialog(&dialog_like), kCmCancel);
  EXPECT_EQ(program.desktop()->SubviewCount(), 1u);
}

}  // namespace
}  // namespace ui
