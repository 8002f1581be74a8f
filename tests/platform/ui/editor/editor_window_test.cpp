// Editor windows on a headless screen: what they draw, the mouse, scrolling, the cursor shape,
// the commands they enable and the clipboard window.
#include "platform/ui/editor_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/streams/cp866.h"
#include "platform/ui/commands.h"
#include "platform/ui/desktop.h"
#include "platform/ui/indicator.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "tests/platform/ui/core/scripted_program.h"

namespace ui {
namespace {

using namespace streams::literals;
using testing::ScriptedProgram;

std::string Lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    if (i > 0) text += "\r\n";
    text += "line " + std::to_string(i);
  }
  return text;
}

// A 30 x 8 editor window at the top-left of a 40 x 12 screen: its editor covers columns 1-28
// and rows 1-6, the vertical bar is column 29, the indicator and the horizontal bar row 7.
class EditorWindowTest : public ::testing::Test {
 protected:
  // The clipboard editor is a static of Editor and outlasts a single test. This body runs before
  // the members are destroyed, so the pointer is dropped while the program still holds the window
  // it points into.
  ~EditorWindowTest() override { Editor::SetClipboard(nullptr); }

  // The window is handed over with its unique_ptr, and the returned pointer only observes it. The
  // cast back is valid because the object inserted is the EditorWindow made here. The fixed window
  // number 1 is the one seen in the title row.
  EditorWindow* AddWindow(Rect r, std::string file_name, std::size_t buffer_size = 1000) {
    return static_cast<EditorWindow*>(program.InsertWindow(
        std::make_unique<EditorWindow>(r, std::move(file_name), 1, buffer_size)));
  }
  // The window is hidden before it is inserted, so it does not take over as the current window.
  // Its editor must be registered as the clipboard while the unique_ptr still holds it, because
  // the pointer is moved away in the last line.
  EditorWindow* AddClipboardWindow() {
    auto window = std::make_unique<EditorWindow>(program.desktop()->GetExtent(), "", kWnNoNumber);
    window->Hide();
    Editor::SetClipboard(window->editor());
    window->editor()->SetCanUndo(false);
    return static_cast<EditorWindow*>(program.InsertWindow(std::move(window)));
  }
  std::string Row(int y) { return screen.TextCp866(y); }

  // The order matters: the program is built from the screen, and members are constructed from top
  // to bottom and destroyed in reverse.
  TestScreen screen{40, 12};
  ScriptedProgram program{screen};
};

// Input pushed in one step is checked in the next, after the program has had its turn to handle
// it. The other scripted tests here follow the same pattern.
TEST_F(EditorWindowTest, TheActiveWindowShowsTitleTextIndicatorAndBars) {
  AddWindow(Rect(0, 0, 30, 8), "notes.txt");
  program.Then([&] { screen.PushText("ab\ncdef"); });
  program.Then([&] {
    EXPECT_EQ(screen.Text(0), "╔═[■]════ notes.txt ═══1═[↑]═╗░░░░░░░░░░");
    EXPECT_EQ(Row(1).substr(0, 3),
              "\xBA"
              "ab");
    EXPECT_EQ(Row(2).substr(0, 5),
              "\xBA"
              "cdef");
    // The modified mark, then line 2 and column 5 with the colon in a fixed place.
    EXPECT_EQ(screen.Text(7), "╚═*════ 2:5 ══════◄▓▓▓▓▓▓▓▓►─┘░░░░░░░░░░");
    // Text gives UTF-8, so the length is in bytes: 3 for the frame character, 28 for the one-byte
    // cells of the editor's row and 3 for the arrow.
    EXPECT_EQ(screen.Text(1).substr(0, 3 + 28 * 1 + 3), "║ab" + std::string(26, ' ') + "▲");
    // Blue window: the text in entry 13, the indicator in the active frame's entry 9.
    EXPECT_EQ(screen.CellAt(1, 1).attr, 0x1E);
    EXPECT_EQ(screen.CellAt(9, 7).attr, 0x1F);
    EXPECT_EQ(screen.CursorX(), 5);
    EXPECT_EQ(screen.CursorY(), 2);
    // Another window in front: this one is passive and hides its bars and indicator.
    program.InsertWindow(std::make_unique<Window>(Rect(20, 9, 40, 12), "other", 2));
  });
  // The second window starts at row 9 and overlaps nothing of the first, so the changes in row 7
  // and column 29 come from the loss of activity, not from being covered.
  program.Then([&] {
    EXPECT_EQ(
        screen.Text(7).substr(0, 30 * 3), "└" + [] {
          std::string s;
          for (int i = 0; i < 28; ++i) s += "─";
          return s;
        }() + "┘");
    // Row gives CP866 with one byte for each cell, so the index is the screen column. The single
    // frame line stands where the scroll bar was.
    EXPECT_EQ(Row(1)[29], '\xB3');
  });
  program.RunScript();
}

TEST_F(EditorWindowTest, TitlesNameTheFileOrSayUntitledOrClipboard) {
  EditorWindow* clip_window = AddClipboardWindow();
  EditorWindow* plain = AddWindow(Rect(0, 0, 30, 8), "");
  EXPECT_EQ(plain->GetTitle(40), "Untitled");
  // Both windows have an empty file name; being the clipboard's window decides before the name
  // does. The argument limits the title's length, so 4 cuts it to "Clip".
  EXPECT_EQ(clip_window->GetTitle(40), "Clipboard");
  EXPECT_EQ(clip_window->GetTitle(4), "Clip");
  EXPECT_EQ(AddWindow(Rect(0, 0, 30, 8), std::string("Статья.txt"_cp))->GetTitle(40),
            "Статья.txt"_cp);
}

TEST_F(EditorWindowTest, TheHiddenClipboardWindowShowsWhatWasCopiedAndCloseOnlyHidesIt) {
  EditorWindow* clip_window = AddClipboardWindow();
  EditorWindow* window = AddWindow(Rect(0, 0, 30, 8), "a.txt");
  EXPECT_FALSE(clip_window->GetState(kSfVisible));
  EXPECT_EQ(program.desktop()->current(), window);
  program.Then([&] {
    // Typing leaves the cursor at column 7. Home with Shift then selects back to column 0, and
    // Ctrl-Ins copies the selection into the clipboard editor, although its window is still
    // hidden.
    screen.PushText("copy me");
    screen.PushKey(kKeyHome, kShiftLeft);
    screen.PushKey(kKeyCtrlIns);
  });
  program.Then([&] {
    EXPECT_EQ(clip_window->editor()->Text(), "copy me");
    clip_window->Show();
    clip_window->Select();
  });
  program.Then([&] {
    EXPECT_NE(screen.Text(0).find(" Clipboard "), std::string::npos);
    EXPECT_EQ(Row(1).substr(1, 7), "copy me");
    EXPECT_EQ(screen.CellAt(1, 1).attr, 0x71);  // selected
    // The clipboard window was selected in the step before, so it is the one that receives the
    // close command.
    program.PutEvent(Event::Command(kCmClose));
  });
  program.Then([&] {
    // This must hold before the checks below, because they use the raw pointer: a window that was
    // really closed would be gone from the desktop.
    ASSERT_EQ(program.desktop()->IndexOf(clip_window) > 0, true);
    EXPECT_FALSE(clip_window->GetState(kSfVisible));
    EXPECT_EQ(Editor::clipboard(), clip_window->editor());
    EXPECT_EQ(program.desktop()->current(), window);
  });
  program.RunScript();
}

TEST_F(EditorWindowTest, AMouseDragSelectsAcrossLinesAndADoubleClickSelectsAWord) {
  Editor* editor = AddWindow(Rect(0, 0, 30, 8), "a.txt")->editor();
  ASSERT_TRUE(editor->SetText("hello world\r\nsecond line").ok());
  program.Then([&] {
    screen.Press(1, 1);
    screen.Drag(6, 1);
    screen.Drag(4, 2);
    screen.Release(4, 2);
  });
  program.Then([&] {
    EXPECT_EQ(editor->SelectedText(), "hello world\r\nsec");
    EXPECT_EQ(screen.CellAt(1, 1).attr, 0x71);
    EXPECT_EQ(screen.CellAt(12, 1).attr, 0x71);  // the selected line end
    EXPECT_EQ(screen.CellAt(3, 2).attr, 0x71);
    EXPECT_EQ(screen.CellAt(4, 2).attr, 0x1E);
    // Cell 9 is text column 8, the "r" of "world", which spans columns 6 to 10. A click in the
    // middle shows that the word is extended both ways.
    screen.DoubleClick(9, 1);
  });
  program.Then([&] {
    EXPECT_EQ(editor->SelectedText(), "world");
    // A press with Shift held extends the selection from its fixed end.
    InputEvent press;
    press.kind = InputEvent::Kind::kMouseDown;
    press.buttons = kButtonLeft;
    press.shift_state = kShiftLeft;
    press.x = 3;
    press.y = 2;
    screen.PushEvent(press);
    screen.Release(3, 2);
  });
  // The double click fixed the selection's start at column 6 of the first line. The press at cell
  // 3 of row 2 is text column 2, so the other end moves past "se".
  program.Then([&] { EXPECT_EQ(editor->SelectedText(), "world\r\nse"); });
  program.RunScript();
}

TEST_F(EditorWindowTest, DraggingBelowTheEditorScrollsAndSelectsOn) {
  Editor* editor = AddWindow(Rect(0, 0, 30, 8), "a.txt")->editor();
  ASSERT_TRUE(editor->SetText(Lines(30)).ok());
  program.Then([&] {
    screen.Press(1, 1);
    // Row 9 is below the window, which ends at row 7. The pointer then stays still, and the Auto
    // events stand for a button held down, so scrolling must go on without further movement.
    screen.Drag(1, 9);
    for (int i = 0; i < 4; ++i) screen.Auto(1, 9);
    screen.Release(1, 9);
  });
  program.Then([&] {
    EXPECT_GE(editor->delta().y, 4);
    EXPECT_EQ(editor->sel_start(), 0u);
    EXPECT_EQ(editor->cur_pos().y, editor->delta().y + 5);  // the last row shown
    EXPECT_EQ(Row(6).substr(1, 7), "line " + std::to_string(editor->cur_pos().y));
  });
  program.RunScript();
}

TEST_F(EditorWindowTest, ALongTextScrollsWithTheCursorWithTheBarsAndWithTheWheel) {
  Editor* editor = AddWindow(Rect(0, 0, 30, 8), "a.txt")->editor();
  ASSERT_TRUE(editor->SetText(Lines(50) + "\r\n" + std::string(60, 'x')).ok());
  ScrollBar* v_bar = editor->v_scroll_bar();
  ScrollBar* h_bar = editor->h_scroll_bar();
  program.Then([&] { screen.PushKey(kKeyCtrlEnd); });
  program.Then([&] {
    // 51 lines in 6 rows; the last line is 60 columns in 28.
    EXPECT_EQ(editor->delta(), (Point{60 - 28 + 1, 51 - 6}));
    EXPECT_EQ(v_bar->value(), 45);
    EXPECT_EQ(v_bar->max(), 45);
    EXPECT_EQ(h_bar->value(), 33);
    EXPECT_EQ(Row(6).substr(1, 27), std::string(27, 'x'));
    screen.PushKey(kKeyHome);
    screen.PushKey(kKeyPgUp);
  });
  program.Then([&] {
    EXPECT_EQ(editor->delta(), (Point{0, 40}));
    EXPECT_EQ(editor->cur_pos(), (Point{0, 45}));
    EXPECT_EQ(Row(6).substr(1, 7), "line 45");
    screen.Click(29, 6);  // the bar's down arrow scrolls the text, not the cursor
  });
  program.Then([&] {
    EXPECT_EQ(editor->delta().y, 41);
    EXPECT_EQ(editor->cur_pos().y, 45);
    EXPECT_EQ(Row(1).substr(1, 7), "line 41");
    // One wheel step up scrolls three lines, from 41 to 38, and the bar's value has to follow the
    // text.
    screen.Wheel(5, 3, -1);
  });
  program.Then([&] {
    EXPECT_EQ(editor->delta().y, 38);
    EXPECT_EQ(v_bar->value(), 38);
    EXPECT_EQ(Row(1).substr(1, 7), "line 38");
  });
  program.RunScript();
}

TEST_F(EditorWindowTest, GrowingTheWindowKeepsBarsAndIndicatorOnItsEdges) {
  EditorWindow* window = AddWindow(Rect(0, 0, 30, 8), "a.txt");
  Editor* editor = window->editor();
  ASSERT_TRUE(editor->SetText(Lines(20)).ok());
  program.Then([&] { window->GrowTo(36, 10); });
  program.Then([&] {
    EXPECT_EQ(editor->size(), (Point{34, 8}));
    // The vertical bar moves with the right edge and gets taller. The horizontal bar keeps its
    // left end at column 18 and only stretches, while the indicator keeps its width and just moves
    // down to the new bottom row.
    EXPECT_EQ(editor->v_scroll_bar()->GetBounds(), Rect(35, 1, 36, 9));
    EXPECT_EQ(editor->h_scroll_bar()->GetBounds(), Rect(18, 9, 34, 10));
    EXPECT_EQ(static_cast<View*>(editor->indicator())->GetBounds(), Rect(2, 9, 16, 10));
    EXPECT_EQ(editor->v_scroll_bar()->max(), 20 - 8);
    EXPECT_EQ(Row(8).substr(1, 7), "line 7 ");
    // Column 2 holds a plain frame character where the modified mark would be, so SetText does not
    // count as a modification.
    EXPECT_EQ(Row(9).substr(0, 12), "\xC8\xCD\xCD\xCD\xCD\xCD\xCD 1:1 ");
  });
  program.RunScript();
}

TEST_F(EditorWindowTest, TabTypesATabInsteadOfMovingTheFocus) {
  EditorWindow* window = AddWindow(Rect(0, 0, 30, 8), "a.txt");
  program.Then([&] {
    screen.PushKey(kKeyTab);
    screen.PushText("x");
  });
  program.Then([&] {
    EXPECT_EQ(window->editor()->Text(), "\tx");
    EXPECT_EQ(window->current(), window->editor());
    // The tab at column 0 fills eight columns, so "x" is at text column 8 and screen column 9,
    // with the cursor one cell further.
    EXPECT_EQ(Row(1).substr(1, 9), "        x");
    EXPECT_EQ(screen.CursorX(), 1 + 9);
  });
  program.RunScript();
}

TEST_F(EditorWindowTest, InsertShowsTheUnderlineCursorAndOverwriteTheBlock) {
  AddWindow(Rect(0, 0, 30, 8), "a.txt");
  program.Then([&] {
    EXPECT_EQ(screen.Cursor(), CursorShape::kUnderline);
    EXPECT_EQ(screen.CursorX(), 1);
    EXPECT_EQ(screen.CursorY(), 1);
    screen.PushKey(kKeyIns);
  });
  program.Then([&] { EXPECT_EQ(screen.Cursor(), CursorShape::kBlock); });
  program.RunScript();
}

TEST_F(EditorWindowTest, TheActiveEditorEnablesTheClipboardCommandsByItsState) {
  AddClipboardWindow();
  EditorWindow* window = AddWindow(Rect(0, 0, 30, 8), "a.txt");
  struct Expect {
    bool cut_copy, paste, clear, undo;
  };
  // Command states are static and shared by all views, so the check asks View and not the editor.
  // Cut and copy share one field because both need a selection; paste depends on the clipboard's
  // text.
  auto check = [](Expect e, const char* when) {
    EXPECT_EQ(View::CommandEnabled(kCmCut), e.cut_copy) << when;
    EXPECT_EQ(View::CommandEnabled(kCmCopy), e.cut_copy) << when;
    EXPECT_EQ(View::CommandEnabled(kCmPaste), e.paste) << when;
    EXPECT_EQ(View::CommandEnabled(kCmClear), e.clear) << when;
    EXPECT_EQ(View::CommandEnabled(kCmUndo), e.undo) << when;
  };
  program.Then([&] {
    check({false, false, false, false}, "empty");
    screen.PushText("ab");
    screen.PushKey(kKeyLeft, kShiftLeft);
  });
  program.Then([&] {
    check({true, false, true, true}, "typed and selected");
    screen.PushKey(kKeyCtrlIns);
  });
  program.Then([&] {
    check({true, true, true, true}, "copied");
    // End without Shift drops the selection of "b". Paste must stay enabled, because it depends on
    // the clipboard and not on the selection or on undo.
    window->editor()->SetCanUndo(false);
    screen.PushKey(kKeyEnd);
  });
  program.Then([&] {
    check({false, true, false, false}, "undo off, nothing selected");
    program.InsertWindow(std::make_unique<Window>(Rect(20, 9, 40, 12), "other", 2));
  });
  program.Then([&] { check({false, false, false, false}, "another window in front"); });
  program.RunScript();
}

TEST_F(EditorWindowTest, TypingIntoAFullTextShowsAnErrorBoxAndKeepsTheText) {
  Editor* editor = AddWindow(Rect(0, 0, 30, 8), "a.txt", 3)->editor();
  program.Then([&] { screen.PushText("abcd"); });
  program.Then([&] {
    EXPECT_NE(screen.Dump().find("Error"), std::string::npos);
    EXPECT_NE(screen.Dump().find("text is full"), std::string::npos);
    // The script keeps running while the box is open, so this Enter goes to the box and closes it
    // instead of breaking a line in the text.
    screen.PushKey(kKeyEnter);
  });
  program.Then([&] {
    EXPECT_EQ(screen.Dump().find("Error"), std::string::npos);
    EXPECT_EQ(editor->Text(), "abc");
    EXPECT_EQ(editor->cur_ptr(), 3u);
  });
  program.RunScript();
}

}  // namespace
}  // namespace ui
