// The editor's keys, selection, undo, size limit and clipboard, driven by events on an editor
// outside any program (the screen tests are in editor_window_test.cpp).
#include "platform/ui/editor.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/ui/commands.h"
#include "platform/ui/key_codes.h"

namespace ui {
namespace {

// A key that types ch (the scan code does not matter to the editor).
KeyCode CharKey(char ch) { return MakeKey(0x10, static_cast<std::uint8_t>(ch)); }

// Holds one editor that belongs to no window. Events go straight into HandleEvent, so a result can
// be checked as soon as the call returns, with no script or screen.
class EditorTest : public ::testing::Test {
 protected:
  // Keys reach the focused view only; outside a program, being selected is what counts.
  EditorTest() { editor.SetState(kSfSelected, true); }

  // Takes the editor as an argument so that a test can also drive a second one. The event is a
  // local variable because HandleEvent may change it.
  static void Press(Editor& e, KeyCode key, std::uint8_t shift = 0) {
    Event event = Event::Key(key, shift);
    e.HandleEvent(event);
  }
  void Press(KeyCode key, std::uint8_t shift = 0) { Press(editor, key, shift); }
  // A newline in the text stands for the Enter key, so it ends up as two bytes in the editor;
  // other characters are sent as typed.
  void Type(std::string_view text) {
    for (char c : text) Press(c == '\n' ? kKeyEnter : CharKey(c));
  }
  // A failed ASSERT leaves only this helper: the test is marked as failed but goes on.
  void Set(Editor& e, std::string_view text) { ASSERT_TRUE(e.SetText(text).ok()); }
  void Set(std::string_view text) { Set(editor, text); }
  void Command(std::uint16_t command) {
    Event event = Event::Command(command);
    editor.HandleEvent(event);
  }

  // The last argument limits the text to 1000 bytes, well above what these tests type.
  Editor editor{Rect(0, 0, 20, 5), nullptr, nullptr, nullptr, 1000};
};

TEST_F(EditorTest, TypingInsertsAtTheCursorAndEnterEndsTheLineWithCrLf) {
  Type("Hi\nthere");
  EXPECT_EQ(editor.Text(), "Hi\r\nthere");
  // An offset in bytes: 2 for "Hi", 2 for CR LF and 5 for "there". The position below it counts
  // columns and lines from zero.
  EXPECT_EQ(editor.cur_ptr(), 9u);
  EXPECT_EQ(editor.cur_pos(), (Point{5, 1}));
  EXPECT_EQ(editor.line_count(), 2);
  EXPECT_TRUE(editor.modified());
  Press(kKeyHome);
  Type(">");
  EXPECT_EQ(editor.Text(), "Hi\r\n>there");
}

TEST_F(EditorTest, MovementKeysCrossEveryKindOfLineEnd) {
  // Lines: "one two" CR LF, "three" LF, "four" CR, "five"; positions of their starts 0, 9, 15, 20.
  const std::string text = "one two\r\nthree\nfour\rfive";
  // Both from and to are byte offsets in the text. For example, offset 3 is column 3 of the first
  // line, and Down leads to 9 + 3 = 12; from column 6 it stops at the end of "three", 9 + 5 = 14.
  struct Case {
    std::size_t from;
    KeyCode key;
    std::size_t to;
    const char* what;
  };
  const Case cases[] = {
      {9, kKeyLeft, 7, "left steps over CR LF"},
      {7, kKeyRight, 9, "right steps over CR LF"},
      {15, kKeyLeft, 14, "left over LF"},
      {20, kKeyLeft, 19, "left over a lone CR"},
      {3, kKeyDown, 12, "down keeps the column"},
      {12, kKeyDown, 18, "down over LF"},
      {18, kKeyDown, 23, "down over a lone CR"},
      {23, kKeyDown, 23, "down on the last line stays"},
      {6, kKeyDown, 14, "down to a shorter line goes to its end"},
      {12, kKeyUp, 3, "up keeps the column"},
      {3, kKeyUp, 3, "up on the first line stays"},
      {11, kKeyHome, 9, "home"},
      {11, kKeyEnd, 14, "end"},
      {11, kKeyCtrlHome, 0, "start of the text"},
      {11, kKeyCtrlEnd, 24, "end of the text"},
      {11, kKeyCtrlPgUp, 0, "ctrl+pgup: start of the text"},
      {11, kKeyCtrlPgDn, 24, "ctrl+pgdn: end of the text"},
      {0, kKeyCtrlRight, 4, "word right"},
      {4, kKeyCtrlRight, 9, "word right to the next line"},
      {9, kKeyCtrlLeft, 4, "word left to the previous line"},
      {6, kKeyCtrlLeft, 4, "word left from inside a word"},
      {0, kKeyLeft, 0, "left at the start stays"},
      {24, kKeyRight, 24, "right at the end stays"},
  };
  Set(text);
  for (const Case& c : cases) {
    // Placing the cursor anew makes the cases independent, and a column remembered by an earlier
    // Up or Down is not carried over.
    editor.SetCurPtr(c.from, false);
    Press(c.key);
    EXPECT_EQ(editor.cur_ptr(), c.to) << c.what;
    EXPECT_FALSE(editor.HasSelection()) << c.what;
  }
}

TEST_F(EditorTest, TabsTakeColumnsUpToTheNextStopAndVerticalMovesKeepTheColumn) {
  Set("a\tb\r\n0123456789");
  editor.SetCurPtr(2, false);
  // The "a" is in column 0 and the tab fills columns 1 to 7, so offset 2 is column 8.
  EXPECT_EQ(editor.cur_pos(), (Point{8, 0}));
  Press(kKeyDown);
  EXPECT_EQ(editor.cur_ptr(), 5u + 8u);  // the second line starts at 5
  editor.SetCurPtr(5 + 5, false);        // column 5 lies inside the tab's blanks
  Press(kKeyUp);
  // A column inside the tab's blanks has no character of its own, so the cursor goes in front of
  // the tab, to offset 1.
  EXPECT_EQ(editor.cur_ptr(), 1u);
  // The longest line has 10 columns; one more leaves room for the cursor behind its last
  // character.
  EXPECT_EQ(editor.limit(), (Point{11, 2}));
}

TEST_F(EditorTest, UpAndDownReturnToTheirColumnAfterPassingAShortLine) {
  Set("long line\r\nab\r\nanother line");
  editor.SetCurPtr(7, false);
  Press(kKeyDown);
  // The line "ab" ends at column 2, but column 7 is still remembered and used again on the longer
  // line below.
  EXPECT_EQ(editor.cur_pos(), (Point{2, 1}));
  Press(kKeyDown);
  EXPECT_EQ(editor.cur_pos(), (Point{7, 2}));
  Press(kKeyUp);
  Press(kKeyUp);
  EXPECT_EQ(editor.cur_pos(), (Point{7, 0}));
  // Any other movement ends the run.
  Press(kKeyDown);
  // From (2, 1) this goes to (1, 1) and makes 1 the new column to keep, so the next Down ends at
  // column 1 and not 7.
  Press(kKeyLeft);
  Press(kKeyDown);
  EXPECT_EQ(editor.cur_pos(), (Point{1, 2}));
}

TEST_F(EditorTest, DeletingKeysTakeALineEndAsOneCharacter) {
  struct Case {
    const char* text;
    std::size_t cursor;
    KeyCode key;
    const char* expected;
    std::size_t expected_cursor;
  };
  // Backspace at offset 4 removes CR and LF together and lands at 2. Ctrl-Y takes a line with its
  // end, but the last line has none: there the line end before it stays, and an empty last line
  // changes nothing.
  const Case cases[] = {
      {"ab\r\ncd", 4, kKeyBack, "abcd", 2},  {"ab\r\ncd", 2, kKeyDel, "abcd", 2},
      {"ab\ncd", 3, kKeyBack, "abcd", 2},    {"ab\rcd", 2, kKeyDel, "abcd", 2},
      {"ab", 0, kKeyBack, "ab", 0},          {"ab", 2, kKeyDel, "ab", 2},
      {"ab\r\ncd", 1, kKeyCtrlY, "cd", 0},   {"ab\r\ncd", 5, kKeyCtrlY, "ab\r\n", 4},
      {"ab\r\n", 4, kKeyCtrlY, "ab\r\n", 4},
  };
  for (const Case& c : cases) {
    // The text is set again for each case, since the one before has changed it.
    Set(c.text);
    editor.SetCurPtr(c.cursor, false);
    Press(c.key);
    EXPECT_EQ(editor.Text(), c.expected) << c.text << " at " << c.cursor;
    EXPECT_EQ(editor.cur_ptr(), c.expected_cursor) << c.text << " at " << c.cursor;
  }
}

TEST_F(EditorTest, ShiftWithMovementKeysSelectsFromAFixedEnd) {
  Set("hello world\r\nsecond");
  // Offset 6, in front of "world", is the fixed end for all the Shift moves below.
  editor.SetCurPtr(6, false);
  Press(kKeyRight, kShiftLeft);
  Press(kKeyRight, kShiftLeft);
  EXPECT_EQ(editor.SelectedText(), "wo");
  // Back over the fixed end: the selection now lies on its other side.
  for (int i = 0; i < 4; ++i) Press(kKeyLeft, kShiftLeft);
  // Two steps right and four left end at 6 + 2 - 4 = 4, so the selection is now 4 to 6, with the
  // cursor at its start.
  EXPECT_EQ(editor.SelectedText(), "o ");
  EXPECT_EQ(editor.cur_ptr(), 4u);
  Press(kKeyDown, kShiftLeft);
  // Down keeps column 4; the second line starts at 13, so the selection runs from 6 to 17 and
  // includes the line end.
  EXPECT_EQ(editor.SelectedText(), "world\r\nseco");
  Press(kKeyCtrlHome, kShiftRight);
  EXPECT_EQ(editor.SelectedText(), "hello ");
  // A plain movement key drops the selection.
  Press(kKeyRight);
  EXPECT_FALSE(editor.HasSelection());
  // The cursor was at 0 after Ctrl-Home, and the plain key moves on from there, not from the far
  // end of the old selection.
  EXPECT_EQ(editor.cur_ptr(), 1u);
}

TEST_F(EditorTest, TypingReplacesTheSelectionAndDelClearsIt) {
  Set("hello world");
  editor.SetSelect(0, 5, false);
  Type("bye");
  EXPECT_EQ(editor.Text(), "bye world");
  editor.SetSelect(3, 9, true);
  // The selection from 3 to 9 is " world". Del removes just that and no further character.
  Press(kKeyDel);
  EXPECT_EQ(editor.Text(), "bye");
  editor.SetSelect(0, 1, false);
  Command(kCmClear);
  EXPECT_EQ(editor.Text(), "ye");
  editor.SetSelect(0, 1, false);
  // The key has the same effect as the clear command above.
  Press(kKeyCtrlDel);
  EXPECT_EQ(editor.Text(), "e");
}

TEST_F(EditorTest, InsKeySwitchesToOverwritingWhichStopsAtTheLineEnd) {
  Set("abc\r\nd");
  editor.SetCurPtr(1, false);
  Press(kKeyIns);
  EXPECT_TRUE(editor.overwrite());
  EXPECT_TRUE(editor.GetState(kSfCursorIns));  // the block cursor
  Type("XYZ");
  // X and Y replace "b" and "c". Z meets the line end and is inserted before it, so overwriting
  // does not join two lines.
  EXPECT_EQ(editor.Text(), "aXYZ\r\nd");
  Press(kKeyIns);
  EXPECT_FALSE(editor.overwrite());
  EXPECT_FALSE(editor.GetState(kSfCursorIns));
  Press(kKeyHome);
  Type("_");
  EXPECT_EQ(editor.Text(), "_aXYZ\r\nd");
}

TEST_F(EditorTest, InsertTextMakesTheInsertedTextTheSelection) {
  Set("one three");
  editor.SetCurPtr(4, false);
  ASSERT_TRUE(editor.InsertText("two ", true).ok());
  EXPECT_EQ(editor.Text(), "one two three");
  EXPECT_EQ(editor.SelectedText(), "two ");
  // The cursor stands behind the inserted text: 4 + 4 = 8.
  EXPECT_EQ(editor.cur_ptr(), 8u);
  // It replaces the selection it finds.
  ASSERT_TRUE(editor.InsertText("2\r\n", true).ok());
  EXPECT_EQ(editor.Text(), "one 2\r\nthree");
  EXPECT_EQ(editor.SelectedText(), "2\r\n");
  ASSERT_TRUE(editor.InsertText("x", false).ok());
  EXPECT_EQ(editor.Text(), "one xthree");
  EXPECT_FALSE(editor.HasSelection());
  // With false the text still replaces the selection but is not selected itself; the cursor ends
  // at 4 + 1 = 5.
  EXPECT_EQ(editor.cur_ptr(), 5u);
}

TEST_F(EditorTest, InsertedTextEndingInACrIsSelectedWholeBeforeAnLf) {
  // Marked article text arrives with its last line's CR and without the LF.
  Set("\nrest");
  ASSERT_TRUE(editor.InsertText("line one\r\nline two\r", true).ok());
  // The inserted CR and the LF already there now form one line end, yet the selection must stop
  // between them and not lose the CR or take in the LF.
  EXPECT_EQ(editor.SelectedText(), "line one\r\nline two\r");
  EXPECT_EQ(editor.Text(), "line one\r\nline two\r\nrest");
  // The joined CR LF counts once: the lines are "line one", "line two" and "rest".
  EXPECT_EQ(editor.line_count(), 3);
}

TEST_F(EditorTest, UndoTakesBackTheLastRunOfEditsAndAgainRedoesIt) {
  Set("x");
  editor.SetCurPtr(1, false);
  // Neither setting the text nor placing the cursor leaves anything to undo.
  EXPECT_FALSE(editor.CanUndoNow());
  Type("abcd");
  Press(kKeyBack);
  Press(kKeyBack);
  Press(kKeyBack);  // back into the text before the run
  EXPECT_EQ(editor.Text(), "xa");
  // Typing and backspacing without a cursor move form one run, so a single undo removes what is
  // left of it.
  Command(kCmUndo);
  EXPECT_EQ(editor.Text(), "x");
  EXPECT_EQ(editor.cur_ptr(), 1u);
  // A second undo in a row reverses the first: the editor holds one step that switches back and
  // forth, not a history.
  ASSERT_TRUE(editor.Undo());
  EXPECT_EQ(editor.Text(), "xa");

  // Moving the cursor starts a new run; only that one is undone.
  Set("ab");
  editor.SetCurPtr(2, false);
  Type("cd");
  // Moving two to the left puts the cursor between "ab" and "cd" and closes the run that typed
  // "cd".
  Press(kKeyLeft);
  Press(kKeyLeft);
  Type("-");
  EXPECT_EQ(editor.Text(), "ab-cd");
  ASSERT_TRUE(editor.Undo());
  EXPECT_EQ(editor.Text(), "abcd");

  // Typing over a selection, then deleting forwards.
  Set("hello world");
  editor.SetSelect(0, 5, false);
  Type("bye");
  Press(kKeyDel);
  EXPECT_EQ(editor.Text(), "byeworld");
  // Replacing "hello" and deleting the blank behind it are one run, so one undo has to bring back
  // text removed on both sides of "bye".
  ASSERT_TRUE(editor.Undo());
  EXPECT_EQ(editor.Text(), "hello world");
}

TEST_F(EditorTest, UndoSwitchedOffKeepsNothingToUndo) {
  Type("abc");
  ASSERT_TRUE(editor.CanUndoNow());
  // Also drops the edits recorded so far, not just later ones.
  editor.SetCanUndo(false);
  EXPECT_FALSE(editor.CanUndoNow());
  Type("d");
  EXPECT_FALSE(editor.Undo());
  Command(kCmUndo);
  EXPECT_EQ(editor.Text(), "abcd");
  editor.SetCanUndo(true);
  // Recording starts afresh here, so the undo takes back the "e" but not the "d" typed while it
  // was off.
  Type("e");
  ASSERT_TRUE(editor.Undo());
  EXPECT_EQ(editor.Text(), "abcd");
}

TEST_F(EditorTest, AFullBufferRefusesAnEditAndKeepsTheText) {
  Editor small(Rect(0, 0, 20, 5), nullptr, nullptr, nullptr, 5);
  small.SetState(kSfSelected, true);
  Set(small, "abcd");
  small.SetCurPtr(4, false);
  // The fifth byte fills the buffer exactly and is still accepted.
  Press(small, CharKey('e'));
  EXPECT_EQ(small.Text(), "abcde");
  Press(small, CharKey('f'));
  // Enter needs two bytes, and there is room for none.
  Press(small, kKeyEnter);
  EXPECT_EQ(small.Text(), "abcde");
  EXPECT_EQ(small.cur_ptr(), 5u);
  // Direct calls report the refusal in their status, while the keys above simply leave the text as
  // it was.
  EXPECT_EQ(small.InsertText("xy", true).code(), streams::StatusCode::kLimitExceeded);
  EXPECT_EQ(small.SetText("123456").code(), streams::StatusCode::kLimitExceeded);
  EXPECT_EQ(small.Text(), "abcde");
  // Replacing a selection frees its room first.
  small.SetSelect(0, 2, false);
  // 5 - 2 + 1 = 4 bytes fit the limit, although the buffer was full before the key.
  Press(small, CharKey('Z'));
  EXPECT_EQ(small.Text(), "Zcde");
  // The limit cannot pass what the stored form holds.
  Editor huge(Rect(0, 0, 20, 5), nullptr, nullptr, nullptr, 1 << 20);
  // A larger request is cut to the maximum and not refused.
  EXPECT_EQ(huge.buffer_size(), Editor::kMaxBufferSize);
}

// Adds a second editor and makes it the clipboard. The clipboard is shared by all editors, so it
// has to be set up and taken back around each test.
class ClipboardTest : public EditorTest {
 protected:
  ClipboardTest() {
    Editor::SetClipboard(&clip);
    clip.SetCanUndo(false);
  }
  // Runs before the members are destroyed, so the shared pointer is cleared while clip still
  // exists and does not carry over to later tests.
  ~ClipboardTest() override { Editor::SetClipboard(nullptr); }

  // As large as an editor can be, so whatever the test editor holds fits in.
  Editor clip{Rect(0, 0, 20, 5), nullptr, nullptr, nullptr, Editor::kMaxBufferSize};
};

TEST_F(ClipboardTest, CopyAndCutPutTheSelectionIntoTheClipboardAsItsSelection) {
  Set("hello world");
  editor.SetSelect(0, 5, false);
  ASSERT_TRUE(editor.ClipCopy());
  EXPECT_EQ(editor.Text(), "hello world");
  EXPECT_EQ(clip.Text(), "hello");
  EXPECT_EQ(clip.SelectedText(), "hello");
  // The next clip replaces the selected one.
  editor.SetSelect(5, 11, false);
  // The "hello" copied before is still selected in the clipboard, so the new clip replaces it and
  // is not added to it.
  ASSERT_TRUE(editor.ClipCut());
  EXPECT_EQ(editor.Text(), "hello");
  EXPECT_EQ(clip.Text(), " world");
  EXPECT_EQ(clip.SelectedText(), " world");
  // Paste inserts the clipboard's selection, twice if asked.
  editor.SetCurPtr(0, false);
  // Each paste leaves the cursor behind its text and selects nothing, so the second goes in after
  // the first, at offset 6, and does not replace it.
  ASSERT_TRUE(editor.ClipPaste());
  ASSERT_TRUE(editor.ClipPaste());
  EXPECT_EQ(editor.Text(), " world worldhello");
  EXPECT_FALSE(editor.HasSelection());
  EXPECT_EQ(clip.Text(), " world");
}

TEST_F(ClipboardTest, ClipboardKeysAndCommandsDoTheSame) {
  // The code is a key or a command depending on is_key; each key is paired with a command that
  // must give the same two texts.
  struct Case {
    bool is_key;
    std::uint16_t code;
    const char* text_after;
    const char* clip_after;
  };
  const Case cases[] = {
      {true, kKeyCtrlIns, "abc", "b"},  {true, kKeyShiftDel, "ac", "b"},
      {true, kKeyShiftIns, "aQc", "Q"}, {true, kKeyCtrlDel, "ac", "Q"},
      {false, kCmCopy, "abc", "b"},     {false, kCmCut, "ac", "b"},
      {false, kCmPaste, "aQc", "Q"},    {false, kCmClear, "ac", "Q"},
  };
  for (const Case& c : cases) {
    // Every case starts with a selected "Q" in the clipboard and "b" selected in "abc". A "Q" left
    // afterwards shows that clear and paste do not change the clipboard.
    Set(clip, "Q");
    clip.SetSelect(0, 1, false);
    Set("abc");
    editor.SetSelect(1, 2, false);
    if (c.is_key) {
      Press(c.code);
    } else {
      Command(c.code);
    }
    EXPECT_EQ(editor.Text(), c.text_after) << c.code;
    EXPECT_EQ(clip.Text(), c.clip_after) << c.code;
  }
}

TEST_F(ClipboardTest, NothingMovesWithoutASelectionAClipboardOrRoom) {
  Set("hello");
  EXPECT_FALSE(editor.ClipCopy());   // no selection
  EXPECT_FALSE(editor.ClipPaste());  // the clipboard has no selection
  Set(clip, "hello");
  clip.SetSelect(0, 5, false);
  EXPECT_FALSE(clip.ClipCopy());  // the clipboard does not copy into itself
  EXPECT_FALSE(clip.ClipPaste());
  EXPECT_EQ(clip.Text(), "hello");

  // A target too small for the clip: nothing is pasted.
  Editor small(Rect(0, 0, 20, 5), nullptr, nullptr, nullptr, 4);
  // The clip has 5 bytes and the target holds 4; the paste is refused as a whole, with no part of
  // it inserted.
  EXPECT_FALSE(small.ClipPaste());
  EXPECT_EQ(small.Text(), "");

  // A clipboard too small for the selection: the cut keeps the text where it was.
  Editor small_clip(Rect(0, 0, 20, 5), nullptr, nullptr, nullptr, 3);
  Editor::SetClipboard(&small_clip);
  editor.SetSelect(0, 5, false);
  // The cut removes the text only once the clipboard has taken it; 5 bytes do not fit into 3, so
  // both the text and the selection stay.
  EXPECT_FALSE(editor.ClipCut());
  EXPECT_EQ(editor.Text(), "hello");
  EXPECT_EQ(editor.SelectedText(), "hello");

  Editor::SetClipboard(nullptr);
  // The selection is still there, so this failure is due to the missing clipboard alone.
  EXPECT_FALSE(editor.ClipCopy());
}

TEST_F(ClipboardTest, ADestroyedClipboardIsNoLongerTheClipboard) {
  {
    Editor short_lived(Rect(0, 0, 20, 5), nullptr, nullptr, nullptr, 100);
    // Takes the place of the fixture's clipboard until the end of this block, where the editor is
    // destroyed.
    Editor::SetClipboard(&short_lived);
    EXPECT_TRUE(short_lived.IsClipboard());
  }
  // The destructor clears the shared pointer; otherwise the cut below would write into an editor
  // that no longer exists.
  EXPECT_EQ(Editor::clipboard(), nullptr);
  Set("hello");
  editor.SetSelect(0, 5, false);
  EXPECT_FALSE(editor.ClipCut());
  EXPECT_EQ(editor.Text(), "hello");
}

}  // namespace
}  // namespace ui
