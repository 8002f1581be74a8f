// Headless behaviour of the dialog controls: typing, validation, buttons, labels and message
// boxes, driven through the test screen.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/streams/cp866.h"
#include "platform/ui/button.h"
#include "platform/ui/commands.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input_line.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/message_box.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/static_text.h"
#include "tests/platform/ui/core/scripted_program.h"

namespace ui {
namespace {

using namespace streams::literals;
using testing::ScriptedProgram;

constexpr std::uint16_t kCmTest = 200;

// Gives a test one screen, one program and one open-ended dialog to fill. Input is queued on the
// screen and steps on the program before Run starts the modal loop; the steps then run inside that
// loop, where they can look at the screen and queue more input. Tests that loop over cases build
// their own set, so nothing carries over from one case to the next.
class DialogControls : public ::testing::Test {
 protected:
  DialogControls() : program_(screen_) {
    dialog_ = std::make_unique<Dialog>(Rect(10, 4, 50, 16), "Test");
  }

  // Screen column and row of a cell of the dialog (without a menu bar the desktop starts at
  // row 0).
  static int X(int dialog_x) { return 10 + dialog_x; }
  // Static, like X, so that lambdas with an empty capture list can call both.
  static int Y(int dialog_y) { return 4 + dialog_y; }

  // The field is 12 columns wide whatever max_length is, so longer texts scroll. The dialog takes
  // ownership and the pointer returned is for checks.
  InputLine* AddInput(int max_length, std::unique_ptr<Validator> v = nullptr) {
    return dialog_->Insert(
        std::make_unique<InputLine>(Rect(2, 2, 14, 3), max_length, std::move(v)));
  }
  // As the default button it turns Enter in another control into kCmOK, which is how many scripts
  // here close the dialog.
  Button* AddOk() {
    return dialog_->Insert(std::make_unique<Button>(Rect(2, 8, 12, 10), "O~K~", kCmOK, kBfDefault));
  }
  // Returns the command that ended the dialog. A null focus leaves the current control as the
  // insertions set it.
  std::uint16_t Run(View* focus) {
    if (focus != nullptr) dialog_->SetCurrent(focus);
    return program_.ExecuteDialog(dialog_.get());
  }
  // Steps run before the loop flushes what the last event drew.
  std::string Row(int dialog_y) {
    // Without this the row could still show the state before the last event.
    program_.Flush();
    return screen_.TextCp866(Y(dialog_y));
  }

  // Declared before the program, which is constructed from it.
  TestScreen screen_{80, 25};
  ScriptedProgram program_;
  std::unique_ptr<Dialog> dialog_;
};

TEST_F(DialogControls, TypedTextShowsInTheInputLineAndEndsInItsText) {
  InputLine* input = AddInput(20);
  AddOk();
  screen_.PushText("hello");
  std::string shown;
  program_.Then([&] {
    // The text begins one column inside the field, at 3 rather than 2, because the first column is
    // kept for the left scroll arrow.
    shown = Row(2).substr(static_cast<std::size_t>(X(3)), 5);
    screen_.PushKey(kKeyEnter);
  });
  EXPECT_EQ(Run(input), kCmOK);
  EXPECT_EQ(shown, "hello");
  EXPECT_EQ(input->text(), "hello");
  EXPECT_EQ(input->cur_pos(), 5);
}

TEST_F(DialogControls, EditingKeysChangeTheTextAsExpected) {
  // The first case shows that the text starts out selected, so typing replaces it. That is why
  // other cases begin with Home or End, which drop the selection. With Shift+Left twice in "abcd"
  // the cursor goes from 4 to 2 and "cd" is selected, so Z gives "abZ".
  struct Case {
    const char* name;
    std::string start;
    std::vector<KeyDownEvent> keys;
    std::string typed_after;
    std::string expected;
  } cases[] = {
      {"typing replaces the selected text", "old", {}, "new", "new"},
      {"Home then typing inserts in front", "bc", {{kKeyHome, 0}}, "a", "abc"},
      {"Backspace deletes before the cursor", "abc", {{kKeyEnd, 0}, {kKeyBack, 0}}, "", "ab"},
      {"Del deletes at the cursor", "abc", {{kKeyHome, 0}, {kKeyDel, 0}}, "", "bc"},
      {"Left moves back", "ac", {{kKeyEnd, 0}, {kKeyLeft, 0}}, "b", "abc"},
      {"Ins switches to overwriting", "abc", {{kKeyHome, 0}, {kKeyIns, 0}}, "X", "Xbc"},
      {"Shift+Left selects what typing replaces",
       "abcd",
       {{kKeyEnd, 0}, {kKeyLeft, kShiftLeft}, {kKeyLeft, kShiftLeft}},
       "Z",
       "abZ"},
      {"Ctrl+Y empties the line", "abc", {{kKeyCtrlY, 0}}, "", ""},
      {"the maximum length refuses more", "", {}, "abcdefghijkl", "abcdefgh"},
  };
  for (const Case& c : cases) {
    TestScreen screen(80, 25);
    ScriptedProgram program(screen);
    Dialog dialog(Rect(10, 4, 50, 16), "Test");
    // The limit of 8 is what cuts the twelve letters of the last case down to "abcdefgh".
    auto* input = dialog.Insert(std::make_unique<InputLine>(Rect(2, 2, 14, 3), 8));
    dialog.Insert(std::make_unique<Button>(Rect(2, 8, 12, 10), "O~K~", kCmOK, kBfDefault));
    input->SetText(c.start);
    dialog.SetCurrent(input);
    for (const KeyDownEvent& k : c.keys) screen.PushKey(k.key_code, k.shift_state);
    screen.PushText(c.typed_after);
    screen.PushKey(kKeyEnter);
    EXPECT_EQ(program.ExecuteDialog(&dialog), kCmOK) << c.name;
    EXPECT_EQ(input->text(), c.expected) << c.name;
  }
}

TEST_F(DialogControls, LongTextScrollsAndShowsArrowsAtTheEdges) {
  InputLine* input = AddInput(40);  // 12 columns: 10 for text between the arrows
  AddOk();
  input->SetText("0123456789abcdef");
  std::string at_end, at_home;
  // Reads the scrolled view first and queues Home last, so the key takes effect before the next
  // step looks.
  program_.Then([&] {
    at_end = Row(2).substr(static_cast<std::size_t>(X(2)), 12);
    screen_.PushKey(kKeyHome);
  });
  program_.Then([&] {
    at_home = Row(2).substr(static_cast<std::size_t>(X(2)), 12);
    screen_.PushKey(kKeyEsc);
  });
  Run(input);
  // The cursor stands behind the 16th character and needs a cell of its own, so the ten text
  // columns show characters 7 to 15 and a blank. The last blank is the unused right arrow. The
  // literal is split because the digits after \x11 would otherwise be read as part of the escape.
  EXPECT_EQ(at_end,
            "\x11"
            "789abcdef  ");
  // At the start the left arrow is blank, characters 0 to 9 fill the text columns and the right
  // arrow marks the hidden rest.
  EXPECT_EQ(at_home, " 0123456789\x10");
}

TEST_F(DialogControls, RangeErrorOnOkShowsTheErrorBoxAndKeepsTheDialogOpen) {
  InputLine* input = AddInput(3, std::make_unique<RangeValidator>(8, 256));
  AddOk();
  input->SetText("300");
  bool saw_box = false;
  std::string message_row;
  // The refused OK opens the error box, which runs its own modal loop. The next step therefore
  // runs while the box is up, and the one after it back in the dialog.
  program_.Then([&] { screen_.PushKey(kKeyEnter); });  // OK: the range check fails
  program_.Then([&] {
    // The error box is up, centred on the screen: 40 x 9 from row 8.
    program_.Flush();
    saw_box = screen_.Dump().find("Error") != std::string::npos;
    // Row 10 is the box's top row 8 plus 2, where the message text starts.
    message_row = screen_.TextCp866(10);
    screen_.PushKey(kKeyEnter);  // closes the box
  });
  program_.Then([&] {
    // The field holds at most 3 characters and still contains "300", so it is emptied before the
    // new number is typed.
    screen_.PushKey(kKeyCtrlY);
    screen_.PushText("16");
    screen_.PushKey(kKeyEnter);
  });
  EXPECT_EQ(Run(input), kCmOK);
  EXPECT_TRUE(saw_box);
  EXPECT_NE(message_row.find("Value not in the range 8 to 256"), std::string::npos) << message_row;
  EXPECT_EQ(input->text(), "16");
}

TEST_F(DialogControls, RangeFieldRefusesTheMinusSignAndLetters) {
  InputLine* input = AddInput(3, std::make_unique<RangeValidator>(1, 64));
  AddOk();
  // The filter judges characters as they are typed: the minus sign and the letter are dropped,
  // while 1, + and 2 stay. What remains need not be a finished number.
  screen_.PushText("-a1+2");
  screen_.PushKey(kKeyEnter);
  Run(input);
  EXPECT_EQ(input->text(), "1+2");
}

TEST_F(DialogControls, CancelIgnoresTheValidator) {
  InputLine* input = AddInput(3, std::make_unique<RangeValidator>(8, 256));
  AddOk();
  // The value 1 is below the minimum of 8, so OK would be refused; Esc has to close the dialog all
  // the same.
  input->SetText("1");
  screen_.PushKey(kKeyEsc);
  EXPECT_EQ(Run(input), kCmCancel);
}

TEST_F(DialogControls, ButtonsFireByClickHotKeyAndSpace) {
  struct Case {
    const char* name;
    std::function<void(TestScreen&)> act;
  } cases[] = {
      {"click", [](TestScreen& s) { s.Click(X(24), Y(8)); }},
      {"Alt+hot key", [](TestScreen& s) { s.PushKey(kKeyAltG); }},
      {"plain hot key", [](TestScreen& s) { s.PushText("g"); }},
      {"hot key of the other layout on the same key", [](TestScreen& s) { s.PushText("п"); }},
      {"Space on the focused button",
       [](TestScreen& s) {
         s.PushKey(kKeyTab);
         s.PushText(" ");
       }},
  };
  for (const Case& c : cases) {
    TestScreen screen(80, 25);
    ScriptedProgram program(screen);
    Dialog dialog(Rect(10, 4, 50, 16), "Test");
    auto* ok =
        dialog.Insert(std::make_unique<Button>(Rect(2, 8, 12, 10), "O~K~", kCmOK, kBfDefault));
    // Its command differs from that of the focused OK button, so the result tells which of the two
    // fired. The button spans dialog columns 14 to 25, and the click at column 24 hits its face.
    dialog.Insert(std::make_unique<Button>(Rect(14, 8, 26, 10), "~G~o", kCmCancel, kBfNormal));
    dialog.SetCurrent(ok);
    c.act(screen);
    EXPECT_EQ(program.ExecuteDialog(&dialog), kCmCancel) << c.name;
  }
}

TEST_F(DialogControls, MouseDragSelectsAndDoubleClickSelectsAll) {
  InputLine* input = AddInput(20);
  AddOk();
  input->SetText("abcdef");
  // Starting at -1, which is no valid position, makes a step that did not run show up in the
  // checks.
  int drag_start = -1, drag_end = -1, all_end = -1;
  program_.Then([&] {
    // The field starts at column 2 and its text at column 3, so column 4 is character 1. Dragging
    // to column 6 moves the end to 3, which is exclusive: "bc" is selected.
    screen_.Press(X(4), Y(2));  // at "b"
    screen_.Drag(X(6), Y(2));
    screen_.Release(X(6), Y(2));
  });
  program_.Then([&] {
    drag_start = input->sel_start();
    drag_end = input->sel_end();
    // The mouse events are queued here and handled after the step returns, so their effect is read
    // in the next step.
    screen_.DoubleClick(X(4), Y(2));
  });
  program_.Then([&] {
    all_end = input->sel_end();
    screen_.PushText("Z");
    screen_.PushKey(kKeyEnter);
  });
  Run(input);
  EXPECT_EQ(drag_start, 1);
  EXPECT_EQ(drag_end, 3);
  EXPECT_EQ(all_end, 6);
  EXPECT_EQ(input->text(), "Z");
}

TEST(InputLine, DialogRecordIsALengthByteAndTheTextPaddedToMaxLengthPlusOne) {
  InputLine input(Rect(0, 0, 10, 1), 5);
  EXPECT_EQ(input.DataSize(), 6u);
  const std::uint8_t in[6] = {3, 'a', 'b', 'c', 0, 0};
  input.SetData(in);
  EXPECT_EQ(input.text(), "abc");
  // The nines show whether the padding behind the text is really written as zeros.
  std::uint8_t out[6] = {9, 9, 9, 9, 9, 9};
  input.GetData(out);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 6), std::vector<std::uint8_t>(in, in + 6));
  // A damaged length byte cannot read past the record or the maximum.
  const std::uint8_t bad[6] = {200, 'x', 'y', 'z', 'w', 'v'};
  // The length claims 200 characters, but the field holds 5 and the record has 5 after the length
  // byte, so 5 are taken.
  input.SetData(bad);
  EXPECT_EQ(input.text(), "xyzwv");
}

TEST(InputLine, RangeValidatorWithTransferMovesANumber) {
  auto validator = std::make_unique<RangeValidator>(0, 1000);
  // Has to happen before the move below, which leaves this pointer null. With the option set the
  // record is a 32-bit number, low byte first: 2C 01 00 00 is 0x012C, or 300. As text it would
  // take 5 bytes, the maximum length plus one.
  validator->SetOptions(kVoTransfer);
  InputLine input(Rect(0, 0, 10, 1), 4, std::move(validator));
  EXPECT_EQ(input.DataSize(), 4u);
  const std::uint8_t in[4] = {0x2C, 0x01, 0, 0};  // 300
  input.SetData(in);
  EXPECT_EQ(input.text(), "300");
}

TEST_F(DialogControls, BroadcastButtonsTellTheirOwnerInsteadOfEndingTheDialog) {
  // A view that records the broadcast the button sends.
  class Listener : public View {
   public:
    // Adds broadcasts to the events the view accepts and keeps the bits it already had.
    explicit Listener(const Rect& r) : View(r) { SetEventMask(event_mask() | kEvBroadcast); }
    void HandleEvent(Event& e) override {
      if (e.what == kEvBroadcast && e.message.command == kCmTest) {
        heard = true;
        // Marks the broadcast as handled.
        ClearEvent(e);
      }
    }
    bool heard = false;
  };
  auto* listener = dialog_->Insert(std::make_unique<Listener>(Rect(30, 1, 31, 2)));
  Button* b = dialog_->Insert(
      std::make_unique<Button>(Rect(2, 8, 12, 10), "~T~ell", kCmTest, kBfBroadcast));
  screen_.PushKey(kKeyAltT);
  // The broadcast leaves the dialog open, so another key has to close it. Getting kCmCancel rather
  // than kCmTest proves that the button did not end the dialog.
  screen_.PushKey(kKeyEsc);
  EXPECT_EQ(Run(b), kCmCancel);
  EXPECT_TRUE(listener->heard);
}

TEST_F(DialogControls, EnterPressesTheDefaultButtonUnlessAnotherButtonHasTheFocus) {
  AddOk();
  Button* other =
      dialog_->Insert(std::make_unique<Button>(Rect(14, 8, 26, 10), "Other", kCmNo, kBfNormal));
  // The focus is on the other button, so Enter must give kCmNo and not the kCmOK of the default
  // button.
  screen_.PushKey(kKeyEnter);
  EXPECT_EQ(Run(other), kCmNo);
}

TEST_F(DialogControls, ButtonDrawsItsTitleCentredWithAShadow) {
  Button* ok = AddOk();
  std::string face, shadow;
  program_.Then([&] {
    face = Row(8).substr(static_cast<std::size_t>(X(2)), 10);
    shadow = Row(9).substr(static_cast<std::size_t>(X(2)), 10);
    screen_.PushKey(kKeyEsc);
  });
  Run(ok);
  // The button is 10 columns by 2 rows. The title is centred in 9 columns of face as 3 + 2 + 4,
  // and the last column holds a lower half block as the shadow's edge.
  EXPECT_EQ(face, "   OK    \xDC");
  // The shadow is shifted one column to the right: a space, then nine upper half blocks.
  EXPECT_EQ(shadow, " \xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF");
}

TEST_F(DialogControls, DisabledCommandsGreyTheButtonAndIgnoreIt) {
  // The set of enabled commands belongs to no single dialog, since it is changed through a static
  // call. It is set before the button is created and put back at the end, or later tests using
  // this command would find it disabled.
  View::DisableCommand(kCmTest);
  dialog_->Insert(std::make_unique<Button>(Rect(2, 8, 12, 10), "~T~est", kCmTest, kBfNormal));
  AddOk();
  screen_.PushKey(kKeyAltT);
  screen_.PushKey(kKeyEsc);
  EXPECT_EQ(Run(nullptr), kCmCancel);
  View::EnableCommand(kCmTest);
}

TEST_F(DialogControls, LabelHotKeyAndClickFocusTheLinkedControlAndHighlightTheLabel) {
  InputLine* first = AddInput(10);
  auto* second = dialog_->Insert(std::make_unique<InputLine>(Rect(20, 4, 30, 5), 10));
  // The label keeps a link to the control, so the input line has to exist first.
  dialog_->Insert(std::make_unique<Label>(Rect(2, 4, 19, 5), "~S~econd", second));
  AddOk();
  View* after_hot_key = nullptr;
  View* after_click = nullptr;
  std::uint8_t lit_attr = 0, plain_attr = 0;
  screen_.PushKey(kKeyAltS);
  program_.Then([&] {
    after_hot_key = dialog_->current();
    program_.Flush();
    // The same cell is sampled twice, now with the linked field focused and later without. The
    // test asks that the two attributes differ, not for particular colours.
    lit_attr = screen_.CellAt(X(4), Y(4)).attr;
    // Takes the focus away from the linked field, so the label has to go back to its plain colour
    // and the click below has something to change.
    first->Focus();
  });
  program_.Then([&] {
    program_.Flush();
    plain_attr = screen_.CellAt(X(4), Y(4)).attr;
    screen_.Click(X(5), Y(4));
  });
  program_.Then([&] {
    after_click = dialog_->current();
    screen_.PushKey(kKeyEsc);
  });
  Run(first);
  EXPECT_EQ(after_hot_key, second);
  EXPECT_EQ(after_click, second);
  EXPECT_NE(lit_attr, plain_attr);
}

// A static text that counts how often it is drawn.
class CountingText : public StaticText {
 public:
  using StaticText::StaticText;
  // Counts the call, then draws as the base class does, so the screen looks the same as with a
  // plain text.
  void Draw() override {
    ++draws;
    StaticText::Draw();
  }
  int draws = 0;
};

TEST_F(DialogControls, KeysInAnInputLineRedrawNothingElse) {
  auto* other = dialog_->Insert(std::make_unique<CountingText>(Rect(2, 5, 20, 6), "other"));
  InputLine* input = AddInput(20);
  AddOk();
  int draws_before = -1;
  std::string shown;
  program_.Then([&] {
    // The count is taken once the dialog is up, so that the drawing done on opening it is not
    // blamed on the keys.
    draws_before = other->draws;
    screen_.PushText("abc");
    screen_.PushKey(kKeyLeft);
    screen_.PushKey(kKeyBack);
  });
  program_.Then([&] {
    shown = Row(2).substr(static_cast<std::size_t>(X(3)), 3);
    screen_.PushKey(kKeyEsc);
  });
  Run(input);
  // Guards the comparison below, which would also hold if the text had never been drawn.
  EXPECT_GE(draws_before, 1);
  EXPECT_EQ(other->draws, draws_before);
  // Left puts the cursor before "c" and Backspace removes "b". The third column must be blank
  // again, which shows that the field did redraw itself.
  EXPECT_EQ(shown, "ac ");
}

TEST(MessageBox, ReturnsTheCommandOfTheButtonPressed) {
  struct Case {
    std::uint16_t flags;
    std::function<void(TestScreen&)> act;
    std::uint16_t result;
  } cases[] = {
      {kMfConfirmation | kMfYesButton | kMfNoButton, [](TestScreen& s) { s.PushKey(kKeyEnter); },
       kCmYes},
      {kMfConfirmation | kMfYesButton | kMfNoButton, [](TestScreen& s) { s.PushText("n"); }, kCmNo},
      {kMfWarning | kMfOKButton | kMfCancelButton, [](TestScreen& s) { s.PushKey(kKeyEsc); },
       kCmCancel},
      {kMfInformation | kMfOKButton, [](TestScreen& s) { s.PushKey(kKeyAltK); }, kCmOK},
  };
  for (const Case& c : cases) {
    TestScreen screen(80, 25);
    ScriptedProgram program(screen);
    // Input is queued before the call because MessageBox does not return until the box is closed.
    // The program is not passed in: constructing it is enough for the box to find it.
    c.act(screen);
    EXPECT_EQ(MessageBox("Sure?", c.flags), c.result) << c.flags;
  }
}

TEST(MessageBox, IsCentredOnTheScreenWithItsTitleTextAndButtons) {
  TestScreen screen(80, 25);
  ScriptedProgram program(screen);
  std::string dump;
  program.Then([&] {
    // Brings the box to the screen before it is captured; the dump is printed when a check fails.
    program.Flush();
    dump = screen.Dump();
    screen.PushKey(kKeyEsc);
  });
  MessageBox("Delete it?", kMfConfirmation | kMfYesButton | kMfNoButton | kMfCancelButton);
  // 40 x 9 at (20, 8): the title in the frame's top row, the text at (23, 10).
  std::vector<std::string> rows;
  for (int y = 0; y < 25; ++y) rows.push_back(screen.TextCp866(y));
  EXPECT_NE(rows[8].find("Confirm"), std::string::npos) << dump;
  EXPECT_EQ(rows[10].substr(23, 10), "Delete it?") << dump;
  // The buttons start three rows above the bottom edge: 17 - 3 = 14.
  EXPECT_NE(rows[14].find("Yes"), std::string::npos) << dump;
  EXPECT_NE(rows[14].find("No"), std::string::npos) << dump;
  EXPECT_NE(rows[14].find("Cancel"), std::string::npos) << dump;
}

TEST(MessageBox, GrowsWithinTheScreenToShowItsWholeTextWrappedAtWords) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += "word" + std::to_string(i) + " ";
  // Text gets the box width less 5 columns and the height less 5 rows. The longest word of the
  // path text has 57 characters, so that box is 62 wide and starts at (80 - 62) / 2 = 9. The forty
  // words wrap to 8 rows of at most 35 columns, so that box is 13 high and starts at row (25 - 13)
  // / 2 = 6.
  struct Case {
    const char* what;
    std::string text;
    int columns, rows;
    Rect box;  // screen coordinates; empty: only inside the screen
  } cases[] = {
      {"a short text keeps the usual box", "Sure?", 80, 25, Rect(20, 8, 60, 17)},
      {"a path wider than the box widens it",
       "Cannot write /home/author/Morvalen/databases/reference/search.col.new: No such file or "
       "directory",
       80, 25, Rect(9, 8, 71, 17)},
      {"many words make it taller", many, 80, 25, Rect(20, 6, 60, 19)},
      {"on a small screen it takes the screen", many, 40, 12, Rect(0, 0, 40, 12)},
  };
  for (const Case& c : cases) {
    TestScreen screen(c.columns, c.rows);
    ScriptedProgram program(screen);
    Rect box;
    std::string shown;
    program.Then([&] {
      // The message box is the first view on the desktop while it is open. Its corners are turned
      // into screen coordinates for the comparison with the expected rectangle.
      View* dialog = program.desktop()->First();
      box = Rect(dialog->MakeGlobal(Point{0, 0}), dialog->MakeGlobal(dialog->size()));
      // The text rows: from the second row inside the frame to the row above the buttons.
      for (int y = box.a.y + 2; y < box.b.y - 3; ++y) {
        shown += screen.TextCp866(y).substr(static_cast<std::size_t>(box.a.x + 3),
                                            static_cast<std::size_t>(box.Width() - 5)) +
                 "\n";
      }
      screen.PushKey(kKeyEsc);
    });
    MessageBox(c.text, kMfError | kMfOKButton);
    EXPECT_EQ(box, c.box) << c.what;
    // Word by word, what the rows show is the whole text, and no word is split over two rows.
    std::istringstream want(c.text), got(shown);
    // Splitting at white space ignores padding and row ends, while a word broken over two rows
    // would come out as two words and fail the comparison.
    std::vector<std::string> want_words{std::istream_iterator<std::string>(want), {}};
    std::vector<std::string> got_words{std::istream_iterator<std::string>(got), {}};
    // The 12-row screen leaves 7 text rows where 8 are needed, so there the check is just that the
    // text is shown from its beginning.
    if (c.rows >= 25) {
      EXPECT_EQ(got_words, want_words) << c.what << "\n" << shown;
    } else {
      ASSERT_FALSE(got_words.empty()) << c.what;
      EXPECT_EQ(got_words.front(), "word0") << c.what;
    }
  }
}

TEST(MessageBox, WithoutAProgramReturnsCancel) {
  // No program exists in this test, so there is no event loop to show a box in, and the call
  // returns at once.
  EXPECT_EQ(MessageBox("x", kMfOKButton), kCmCancel);
}

TEST(InputBox, ReturnsTheEditedTextOnOkAndKeepsItOnCancel) {
  for (bool ok : {true, false}) {
    TestScreen screen(80, 25);
    ScriptedProgram program(screen);
    std::string text = "old";
    screen.PushText("new");
    screen.PushKey(ok ? kKeyEnter : kKeyEsc);
    // The text goes in as the starting value and comes back changed on OK alone. It starts out
    // selected, so typing "new" replaces "old" instead of adding to it.
    EXPECT_EQ(InputBox("Title", "~N~ame", text, 10), ok ? kCmOK : kCmCancel);
    EXPECT_EQ(text, ok ? "new" : "old");
  }
}

}  // namespace
}  // namespace ui
