/*
 * Drives whole Program runs on a TestScreen and checks drawing, event order, modal dialogs,
 * resizing, palettes and command broadcasts. Most tests queue steps on a ScriptedProgram; one step
 * runs per idle call, after the input queued by the step before has been handled. So a step
 * normally acts, and the next one checks the outcome. Steps capture the test's locals by reference
 * and run only inside Run or RunScript. Small helper views placed on the desktop report what
 * reached them through pointers into the test.
 */
#include "platform/ui/program.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/commands.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/core/scripted_program.h"

namespace ui {
namespace {

using testing::ScriptedProgram;

// A one-row status line stand-in: counts its updates, fires cmQuit on Alt+X.
class FakeStatusLine : public StatusLineBase {
 public:
  explicit FakeStatusLine(Rect r) : StatusLineBase(r) {
    // The top and bottom edges both follow the owner's bottom edge, so the line stays one row high
    // while it moves; the right edge follows the width. On a screen growing from 6 to 10 rows it
    // goes from row 5 to row 9.
    SetGrowMode(kGfGrowLoY | kGfGrowHiX | kGfGrowHiY);
  }
  void Update() override { ++updates; }
  void Draw() override {
    DrawBuffer b(size().x);
    b.MoveChar(0, ' ', 0x70, size().x);
    b.MoveStr(1, "Alt-X Exit", 0x70);
    WriteLine(0, 0, size().x, 1, b);
  }
  void HandleEvent(Event& event) override {
    if (event.what == kEvKeyDown && event.key_down.key_code == kKeyAltX) {
      // The event is rewritten in place, so whoever passed it in goes on with a quit command
      // instead of a key.
      event = Event::Command(kCmQuit);
    }
  }
  int updates = 0;
};

// Hands out a raw pointer to the status line when the program runs the factory. `out` must still
// be valid then, and the pointer is good only as long as the program keeps the line.
Program::Parts WithStatusLine(FakeStatusLine** out) {
  Program::Parts parts;
  parts.status_line = [out](Rect r) {
    // Cuts the offered area to its last row: (0,0)-(20,5) becomes (0,4)-(20,5).
    r.a.y = r.b.y - 1;
    auto s = std::make_unique<FakeStatusLine>(r);
    *out = s.get();
    return s;
  };
  return parts;
}

TEST(Program, DrawsTheDesktopBackgroundAndTheStatusLineOnRun) {
  TestScreen screen(20, 5);
  FakeStatusLine* status = nullptr;
  ScriptedProgram program(screen, WithStatusLine(&status));
  program.Then([&] {
    EXPECT_EQ(screen.Text(0), "░░░░░░░░░░░░░░░░░░░░");
    EXPECT_EQ(screen.CellAt(0, 3).ch, 0xB0);
    EXPECT_EQ(screen.CellAt(0, 3).attr, 0x71);  // application entry 1
    EXPECT_EQ(screen.Text(4), " Alt-X Exit         ");
  });
  // RunScript adds a last step that queues cmQuit, so ran_out() stays false only if that command
  // really ended the run.
  EXPECT_EQ(program.RunScript(), kCmQuit);
  EXPECT_FALSE(program.ran_out());
  ASSERT_NE(program.desktop(), nullptr);
  EXPECT_EQ(program.desktop()->GetBounds(), Rect(0, 0, 20, 4));
  EXPECT_GT(status->updates, 0);
}

// Opens a dialog modally when command 100 reaches it, as a program's command handler would.
class DialogOpener : public View {
 public:
  // The empty bounds cover no cells. The post-process option lets the view receive commands
  // although it is not selectable and so cannot be the current view.
  DialogOpener(Dialog* d, std::uint16_t* result) : View(Rect(0, 0, 0, 0)), d_(d), result_(result) {
    SetOptions(kOfPostProcess);
  }
  void HandleEvent(Event& e) override {
    if (e.what == kEvCommand && e.message.command == 100) {
      // ExecuteDialog returns only when the dialog has ended, so the event is consumed before the
      // nested loop starts and the result is written after it.
      ClearEvent(e);
      *result_ = Program::Instance()->ExecuteDialog(d_);
    }
  }

 private:
  Dialog* d_;
  std::uint16_t* result_;
};

// Step one queues command 100, which makes the opener start the dialog's nested loop. Step two
// therefore runs from inside that loop. One Alt+X has to end both levels: the dialog returns
// cmCancel to the opener, and then Run returns cmQuit.
TEST(Program, AltXInsideADialogCancelsItAndEndsTheProgram) {
  TestScreen screen(40, 12);
  FakeStatusLine* status = nullptr;
  ScriptedProgram program(screen, WithStatusLine(&status));
  Dialog dialog(Rect(0, 0, 20, 6), "D");
  std::uint16_t result = 0;
  program.desktop()->Insert(std::make_unique<DialogOpener>(&dialog, &result));
  program.Then([&] { program.PutEvent(Event::Command(100)); });
  program.Then([&] {
    EXPECT_TRUE(dialog.GetState(kSfModal));
    screen.PushKey(kKeyAltX);  // the status line turns it into cmQuit
  });
  EXPECT_EQ(program.Run(), kCmQuit);
  EXPECT_FALSE(program.ran_out());
  EXPECT_EQ(result, kCmCancel);
  EXPECT_EQ(dialog.owner(), nullptr);  // taken out again, still ours
}

// A dialog that may not be cancelled.
class KeptDialog : public Dialog {
 public:
  using Dialog::Dialog;
  // Only cmCancel is refused, so the test can still close the dialog with cmOK.
  bool Valid(std::uint16_t command) override { return command != kCmCancel; }
};

// The first Alt+X must change nothing: the third step still finds the dialog modal and ends it
// with cmOK. The fourth step sees the result already stored, which means the nested loop has
// returned, and a second Alt+X then quits the program.
TEST(Program, AltXLeavesADialogThatRefusesToBeCancelledOpen) {
  TestScreen screen(40, 12);
  FakeStatusLine* status = nullptr;
  ScriptedProgram program(screen, WithStatusLine(&status));
  KeptDialog dialog(Rect(0, 0, 20, 6), "D");
  std::uint16_t result = 0;
  program.desktop()->Insert(std::make_unique<DialogOpener>(&dialog, &result));
  program.Then([&] { program.PutEvent(Event::Command(100)); });
  program.Then([&] { screen.PushKey(kKeyAltX); });
  program.Then([&] {
    EXPECT_TRUE(dialog.GetState(kSfModal));
    dialog.EndModal(kCmOK);
  });
  program.Then([&] {
    EXPECT_EQ(result, kCmOK);
    screen.PushKey(kKeyAltX);
  });
  EXPECT_EQ(program.Run(), kCmQuit);
  EXPECT_FALSE(program.ran_out());
}

// Scripted::Idle calls the program's own Idle before it runs a step. The two commands disabled in
// the first step are therefore announced at the start of the next idle call, as one broadcast, and
// the third step shows that it is not repeated.
TEST(Program, BroadcastsACommandSetChangeAtTheNextIdleStepOnly) {
  TestScreen screen(20, 5);
  ScriptedProgram program(screen);
  int broadcasts = 0;
  class Listener : public View {
   public:
    // The mask is set to broadcasts alone, so no other kind of event is let through to this view.
    explicit Listener(int* n) : View(Rect(0, 0, 0, 0)), n_(n) { SetEventMask(kEvBroadcast); }
    void HandleEvent(Event& e) override {
      if (e.what == kEvBroadcast && e.message.command == kCmCommandSetChanged) ++*n_;
    }

   private:
    int* n_;
  };
  program.desktop()->Insert(std::make_unique<Listener>(&broadcasts));
  program.Then([&] {
    EXPECT_EQ(broadcasts, 0);
    View::DisableCommand(170);
    View::DisableCommand(171);
  });
  program.Then([&] { EXPECT_EQ(broadcasts, 1); });
  program.Then([&] { EXPECT_EQ(broadcasts, 1); });
  program.RunScript();
  EXPECT_FALSE(program.ran_out());
}

// The first key measures what one batch costs, including the flush that Scripted::Idle does before
// every step. Five keys queued together must cost exactly the same, so that fixed overhead cancels
// out of the comparison.
TEST(Program, FlushesOncePerBatchOfInputNotOncePerEvent) {
  TestScreen screen(20, 5);
  ScriptedProgram program(screen);
  int before = 0;
  int one_key = 0;
  program.Then([&] {
    before = screen.FlushCount();
    screen.PushKey(kKeyDown);
  });
  program.Then([&] {
    one_key = screen.FlushCount() - before;
    before = screen.FlushCount();
    for (int i = 0; i < 5; ++i) screen.PushKey(kKeyDown);
  });
  program.Then([&] { EXPECT_EQ(screen.FlushCount() - before, one_key); });
  program.RunScript();
}

TEST(Program, PicksTheApplicationPaletteOfTheScreenMode) {
  struct Case {
    ScreenMode mode;
    std::uint8_t background;
  } cases[] = {
      {ScreenMode::kColor, 0x71},
      {ScreenMode::kBlackWhite, 0x70},
      {ScreenMode::kMonochrome, 0x70},
  };
  for (const Case& c : cases) {
    // Screen and program live for one pass of the loop, so each mode starts with a newly built
    // program and the previous one is already gone.
    TestScreen screen(10, 3, c.mode);
    Program program(screen);
    EXPECT_EQ(program.desktop()->background()->MapColor(1), c.background);
    EXPECT_EQ(program.GetPalette().size(), 81u);
  }
  // A dialog's static text (dialog entry 6) is entry 37 of the application palette.
  TestScreen screen(10, 3, ScreenMode::kBlackWhite);
  Program program(screen);
  Dialog* d =
      static_cast<Dialog*>(program.InsertWindow(std::make_unique<Dialog>(Rect(0, 0, 8, 3), "")));
  ASSERT_NE(d, nullptr);
  // Palette entries count from 1 but the array counts from 0, so entry 37 is at index 36.
  EXPECT_EQ(d->MapColor(6), DefaultAppPalette(ScreenMode::kBlackWhite)[36]);
}

TEST(Program, ResizeRelaysOutByGrowModesAndRedraws) {
  TestScreen screen(20, 6);
  FakeStatusLine* status = nullptr;
  ScriptedProgram program(screen, WithStatusLine(&status));
  // The resize is only queued up here; the bounds are checked in the next step, once the loop has
  // dealt with it.
  program.Then([&] { screen.Resize(30, 10); });
  program.Then([&] {
    EXPECT_EQ(program.GetBounds(), Rect(0, 0, 30, 10));
    EXPECT_EQ(program.desktop()->GetBounds(), Rect(0, 0, 30, 9));
    EXPECT_EQ(program.desktop()->background()->GetBounds(), Rect(0, 0, 30, 9));
    EXPECT_EQ(status->GetBounds(), Rect(0, 9, 30, 10));
    // Column 29, row 8 lay outside the old 20x6 screen, so finding the pattern there proves that
    // the new area was drawn and not just laid out.
    EXPECT_EQ(screen.CellAt(29, 8).ch, 0xB0);
    EXPECT_EQ(screen.Text(9).substr(0, 11), " Alt-X Exit");
  });
  program.RunScript();
}

TEST(Program, AReplacedMenuBarIsDrawnAndARemovedOneLeavesTheDesktopAsItWas) {
  TestScreen screen(20, 5);
  Program::Parts parts;
  parts.menu_bar = [](Rect r) {
    // Keeps only the top row, which leaves the desktop to start at row 1.
    r.b.y = 1;
    return std::make_unique<Background>(r, 'a');
  };
  ScriptedProgram program(screen, std::move(parts));
  program.Then([&] {
    EXPECT_EQ(screen.Text(0), std::string(20, 'a'));
    EXPECT_EQ(program.desktop()->GetBounds(), Rect(0, 1, 20, 5));
    program.SetMenuBar(std::make_unique<Background>(Rect(0, 0, 20, 1), 'b'));
  });
  program.Then([&] {
    EXPECT_EQ(screen.Text(0), std::string(20, 'b'));
    // A bar was in place, yet null comes back: the return value stands for the new bar, not for
    // the one taken out.
    EXPECT_EQ(program.SetMenuBar(nullptr), nullptr);
    EXPECT_EQ(program.menu_bar(), nullptr);
  });
  program.Then([&] {
    // The desktop does not grow into the free row. It is now the only subview, so row 0 belongs to
    // nobody and has to be blanked, or the old 'b's would stay on the screen.
    EXPECT_EQ(program.desktop()->GetBounds(), Rect(0, 1, 20, 5));
    EXPECT_EQ(program.SubviewCount(), 1u);
    EXPECT_EQ(screen.Text(0), std::string(20, ' '));
  });
  program.RunScript();
}

TEST(Program, EventsPutBackComeBeforeNewInputInTheOrderTheyWerePut) {
  TestScreen screen(20, 5);
  ScriptedProgram program(screen);
  std::vector<std::uint16_t> seen;
  class Recorder : public View {
   public:
    explicit Recorder(std::vector<std::uint16_t>* seen) : View(Rect(0, 0, 0, 0)), seen_(seen) {
      // As a post-process view the recorder gets keys and commands without being current, and it
      // leaves them unconsumed.
      SetOptions(kOfPostProcess);
    }
    void HandleEvent(Event& e) override {
      if (e.what == kEvCommand) seen_->push_back(e.message.command);
      if (e.what == kEvKeyDown) seen_->push_back(e.key_down.key_code);
    }

   private:
    std::vector<std::uint16_t>* seen_;
  };
  program.desktop()->Insert(std::make_unique<Recorder>(&seen));
  program.Then([&] {
    // The key is pushed first on purpose: the two events put back must still overtake it, and 200
    // must stay ahead of 201.
    screen.PushKey(kKeyF1);
    program.PutEvent(Event::Command(200));
    program.PutEvent(Event::Command(201));
  });
  program.Then([&] { EXPECT_EQ(seen, (std::vector<std::uint16_t>{200, 201, kKeyF1})); });
  program.RunScript();
}

TEST(Program, ResumeRedrawsEverythingAfterAChildProgram) {
  TestScreen screen(10, 3);
  ScriptedProgram program(screen);
  program.Then([&] {
    // Suspend, Resume and the check share one step, so no idle call or flush comes between them;
    // Resume itself has to bring the last cell back to the screen.
    program.Suspend();
    EXPECT_TRUE(screen.Suspended());
    program.Resume();
    EXPECT_FALSE(screen.Suspended());
    EXPECT_EQ(screen.CellAt(9, 2).ch, 0xB0);
  });
  program.RunScript();
}

}  // namespace
// To find the Esc, EscPressed has to get past the waiting "a" and still leave it ahead of "b". The
// second call finds no Esc and must not lose either key, which the two GetEvent calls then
// confirm.
TEST(Program, EscPressedTakesTheEscAndKeepsEveryOtherKeyInOrder) {
  TestScreen screen(40, 12);
  ScriptedProgram program(screen);
  std::vector<KeyCode> later;
  bool first = true, second = true;
  program.Then([&] {
    screen.PushText("a");
    screen.PushKey(kKeyEsc);
    screen.PushText("b");
    first = program.EscPressed();
    second = program.EscPressed();  // nothing more waits but "b"
    for (int i = 0; i < 2; ++i) {
      Event e;
      program.GetEvent(e);
      if (e.what == kEvKeyDown) later.push_back(e.key_down.key_code);
    }
  });
  program.RunScript();
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  ASSERT_EQ(later.size(), 2u);
  // The low byte of a key code holds the character; the rest is left out of the comparison.
  EXPECT_EQ(later[0] & 0xFF, 'a');
  EXPECT_EQ(later[1] & 0xFF, 'b');
}

}  // namespace ui
