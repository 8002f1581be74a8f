// The editor: a view that edits a text of code page 866 bytes held in a gap buffer, with the
// cursor, a selection, one level of undo, scrolling through two sibling scroll bars and a sibling
// indicator of the cursor's line and column, and the framework-wide clipboard.
//
// Lines end with CR LF, a lone LF or a lone CR; Enter inserts CR LF. The cursor never stands
// between the CR and the LF of a pair, and the movement keys step over a pair as one character.
// A tab shows as blanks up to the next multiple of kTabSize columns.
//
// Keys: the arrows, Home/End, PgUp/PgDn, Ctrl+Home/End (and Ctrl+PgUp/PgDn) to the start and
// the end of the text, Ctrl+Left/Right by words; with Shift held, each of them extends the
// selection. Backspace, Del, Enter, Tab, Ctrl+Y (deletes the line), Ins (insert or overwrite;
// overwriting shows the block cursor). Shift+Del cuts, Ctrl+Ins copies, Shift+Ins pastes,
// Ctrl+Del clears the selection; the commands kCmCut, kCmCopy, kCmPaste, kCmClear and kCmUndo do
// the same. The mouse places the cursor, a drag (or a press with Shift held) selects, dragging
// past an edge scrolls, a double click selects a word, the wheel scrolls.
//
// The clipboard is one editor of the program (Editor::SetClipboard), usually the editor of a
// hidden editor window. Cut and copy insert the selection into it as its new selection; paste
// inserts the clipboard's selection. While an editor is the active one it enables kCmCut and
// kCmCopy when it has a selection and a clipboard other than itself, kCmPaste when the clipboard
// has a selection, kCmClear when it has a selection and kCmUndo when there is something to undo;
// it disables them all when it stops being active.
//
// Size: an editor holds at most buffer_size() bytes (at most kMaxBufferSize, which its stored
// form can hold). An edit that would pass it changes nothing: the operations below return
// LimitExceeded, and an edit by key or command shows an error box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/streams/status.h"
#include "platform/ui/gap_buffer.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/view.h"

namespace ui {

class Indicator;

class Editor : public View {
 public:
  static constexpr std::uint16_t kTypeId = 70;
  // The most a buffer may hold: its stored size has 16 bits.
  static constexpr std::size_t kMaxBufferSize = 0xFFF0;
  static constexpr int kTabSize = 8;

  // The bars and the indicator are siblings (not owned) and may be null. buffer_size is the most
  // bytes the text may hold (cut to kMaxBufferSize); memory is taken as the text grows.
  Editor(const Rect& bounds, ScrollBar* h_scroll_bar, ScrollBar* v_scroll_bar, Indicator* indicator,
         std::size_t buffer_size);
  // An editor that is the clipboard stops being it.
  ~Editor() override;
  static std::unique_ptr<Editor> Load(streams::Stream& stream);

  // --- The clipboard --------------------------------------------------------------------------
  // The program's clipboard, or null. An editor that is destroyed stops being the clipboard.
  static Editor* clipboard() { return clipboard_; }
  static void SetClipboard(Editor* editor) { clipboard_ = editor; }
  bool IsClipboard() const { return clipboard_ == this; }

  // --- The text -------------------------------------------------------------------------------
  std::size_t length() const { return buffer_.size(); }
  std::size_t buffer_size() const { return buffer_size_; }
  // The whole text, code page 866 bytes as typed (line ends included).
  std::string Text() const { return buffer_.Text(); }
  std::string SelectedText() const { return buffer_.Substr(sel_start_, sel_end_); }
  // The two halves of the text around the gap (for writing it out without a copy); valid until
  // the next change.
  std::string_view TextBeforeGap() const { return buffer_.BeforeGap(); }
  std::string_view TextAfterGap() const { return buffer_.AfterGap(); }
  // Replaces the whole text: the cursor goes to the start, nothing is selected, undo and the
  // modified mark are reset. A text longer than buffer_size() gives LimitExceeded and changes
  // nothing.
  [[nodiscard]] streams::Status SetText(std::string_view text);

  // --- Cursor and selection -------------------------------------------------------------------
  std::size_t cur_ptr() const { return cur_ptr_; }
  std::size_t sel_start() const { return sel_start_; }
  std::size_t sel_end() const { return sel_end_; }
  bool HasSelection() const { return sel_start_ != sel_end_; }
  // The cursor as column (tabs expanded) and line, both counted from 0.
  Point cur_pos() const { return cur_pos_; }
  // The first column and line shown, and the size of the whole text (widest line + 1, lines).
  Point delta() const { return delta_; }
  Point limit() const { return limit_; }
  int line_count() const { return line_count_; }
  // Selects [from, to) (clamped to the text, kept off the middle of a CR LF) and puts the
  // cursor at its start or its end; scrolls to the cursor.
  void SetSelect(std::size_t from, std::size_t to, bool cursor_at_start);
  // Moves the cursor; with extend the selection grows or shrinks from its fixed end, else it
  // goes away.
  void SetCurPtr(std::size_t p, bool extend);
  // Scrolls so that column x and line y are the first shown (kept within the text).
  void ScrollTo(int x, int y);
  // Scrolls as little as needed to show the cursor, or so that its line is in the middle.
  void TrackCursor(bool center);

  // --- Editing --------------------------------------------------------------------------------
  // Inserts text at the cursor in place of the selection; with select_it the inserted text
  // becomes the selection (the cursor at its end), otherwise the cursor follows it. Recorded for
  // undo when undo is on. LimitExceeded, changing nothing, when the text would pass
  // buffer_size().
  [[nodiscard]] streams::Status InsertText(std::string_view text, bool select_it);
  // Inserts source's selection as InsertText does; it is selected when this is the clipboard.
  [[nodiscard]] streams::Status InsertFrom(const Editor& source);
  // Deletes the selected text (nothing when there is none).
  void DeleteSelect();
  // Copy puts the selection into the clipboard as its new selection; cut does that and deletes
  // it here; paste inserts the clipboard's selection. They return false, changing nothing, when
  // there is no clipboard, when this is the clipboard, when there is nothing to take, or when the
  // receiving text is full.
  bool ClipCopy();
  bool ClipCut();
  bool ClipPaste();
  // Undoes the last group of edits (typing, deleting at one place until the cursor moves
  // elsewhere); undoing again redoes it. False when there is nothing to undo.
  bool Undo();
  bool CanUndoNow() const { return undo_.valid; }

  // --- Modes ----------------------------------------------------------------------------------
  // Undo on or off; switching it off forgets what could be undone.
  bool can_undo() const { return can_undo_; }
  void SetCanUndo(bool can_undo);
  // Typed characters replace the one under the cursor (not a line end); shows the block cursor.
  bool overwrite() const { return overwrite_; }
  void SetOverwrite(bool overwrite);
  // Set by every change of the text, cleared by SetText and by the owner (e.g. after saving).
  bool modified() const { return modified_; }
  void SetModified(bool modified);

  ScrollBar* h_scroll_bar() const { return h_scroll_bar_; }
  ScrollBar* v_scroll_bar() const { return v_scroll_bar_; }
  Indicator* indicator() const { return indicator_; }

  // --- View -----------------------------------------------------------------------------------
  void Draw() override;
  void HandleEvent(Event& event) override;
  void SetState(std::uint16_t mask, bool enable) override;
  void ChangeBounds(const Rect& bounds) override;
  Palette GetPalette() const override;

  // --- Stored form ----------------------------------------------------------------------------
  // View fields, the horizontal bar, the vertical bar and the indicator as peer references, the
  // buffer size (2). The text is not stored (a memo stores it). *Inferred layout.*
  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 protected:
  // A bare editor for a loader.
  explicit Editor(StreamLoadTag);
  void LoadEditorFields(streams::Stream& stream);

  // The key, command or mouse event as the editor handles it; derived editors (the memo) leave
  // some keys to their owner by not calling it.
  void HandleEditorEvent(Event& event);
  // Tells the user that the text is full (an error box).
  virtual void ReportFull();

 private:
  struct UndoGroup {
    bool valid = false;
    bool open = false;  // the next adjacent edit joins this group
    std::size_t pos = 0;
    std::string removed;       // what stood at pos before the group
    std::size_t inserted = 0;  // what stands at pos now
  };

  // The one place the text changes: [from, to) becomes text; records undo, moves the cursor to
  // the end of the new text and updates everything that follows from the text.
  streams::Status Replace(std::size_t from, std::size_t to, std::string_view text);
  void RecordUndo(std::size_t from, std::size_t to, std::string_view text);
  // Replace as a key or command does it: full text reported to the user.
  void EditByUser(std::size_t from, std::size_t to, std::string_view text);
  void InsertChar(std::uint8_t ch);

  // Line arithmetic on text positions.
  bool IsLineEnd(std::size_t p) const;  // a CR or LF at p
  std::size_t BreakLength(std::size_t p) const;
  std::size_t LineStart(std::size_t p) const;
  std::size_t LineEnd(std::size_t p) const;
  std::size_t NextLine(std::size_t p) const;
  std::size_t PrevLine(std::size_t p) const;
  std::size_t NextChar(std::size_t p) const;
  std::size_t PrevChar(std::size_t p) const;
  std::size_t NextWord(std::size_t p) const;
  std::size_t PrevWord(std::size_t p) const;
  // The column of p in the line that starts at start, and the position of a column in it.
  int ColumnOf(std::size_t start, std::size_t p) const;
  std::size_t PosOfColumn(std::size_t start, int column) const;
  // The start of line n (0-based), or the text's end past the last line.
  std::size_t StartOfLine(int n) const;
  // Moves lines down (or up, negative) from p to the column given (-1: p's own column).
  std::size_t LineMove(std::size_t p, int lines, int column = -1) const;
  std::size_t PosOfMouse(Point local) const;
  // Off the middle of a CR LF pair.
  std::size_t Normalize(std::size_t p) const;

  void HandleKey(Event& event);
  bool HandleCommand(std::uint16_t command);
  void HandleMouse(Event& event);
  void SelectWordAt(std::size_t p);

  // After a change of the text: lines, widest line, limit.
  void RecountText();
  // After any change: cursor position, scrolling, bars, indicator, commands, drawing.
  void Update();
  void UpdateBars();
  void UpdateCommands();
  void ShowPeers(bool show);
  bool IsActiveEditor() const { return GetState(kSfActive) && GetState(kSfSelected); }

  static Editor* clipboard_;

  GapBuffer buffer_;
  std::size_t buffer_size_ = 0;
  std::size_t cur_ptr_ = 0;
  std::size_t sel_start_ = 0;
  std::size_t sel_end_ = 0;
  Point cur_pos_;
  Point delta_;
  Point limit_{1, 1};
  int line_count_ = 1;
  UndoGroup undo_;
  bool can_undo_ = true;
  bool overwrite_ = false;
  bool modified_ = false;
  // The column a run of Up/Down/PgUp/PgDn keys aims at; -1 when no such run goes on.
  int wanted_column_ = -1;
  // Set while the editor sets its bars, whose change broadcasts must not scroll it back.
  bool setting_bars_ = false;
  ScrollBar* h_scroll_bar_ = nullptr;  // siblings, not owned
  ScrollBar* v_scroll_bar_ = nullptr;
  Indicator* indicator_ = nullptr;
};

}  // namespace ui
