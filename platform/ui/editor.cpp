/*
 * A text editor view over a gap buffer: keys, mouse and commands become byte positions in the
 * text, and positions become lines and columns on the screen. User edits pass through Replace,
 * which records undo, changes the buffer and recounts the lines; Update then finds the cursor's
 * line and column, refreshes the indicator and commands, and scrolls and redraws through
 * TrackCursor and ScrollTo. One editor can serve as the clipboard for the others: its selection is
 * what a paste inserts.
 */
#include "platform/ui/editor.h"

#include <algorithm>

#include "platform/streams/stream.h"
#include "platform/ui/commands.h"
#include "platform/ui/indicator.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/message_box.h"

namespace ui {

namespace {

// normal text, selected text (the window's scroller entries)
constexpr Palette kEditorPalette = "\x06\x07";

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr std::string_view kNewLine = "\r\n";
constexpr std::string_view kFullMessage = "There is no room for this change: the text is full.";
// Lines a turn of the mouse wheel scrolls.
constexpr int kWheelLines = 3;

bool ShiftHeld(std::uint8_t shift_state) { return (shift_state & kShiftAny) != 0; }

// Latin letters, digits, "_" and the Cyrillic letters of code page 866.
bool IsWordChar(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would fail the range tests for the
  // Cyrillic letters.
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' ||
         (u >= 0x80 && u <= 0xAF) || (u >= 0xE0 && u <= 0xF7);
}

// A tab advances at least one column: with a tab size of 8, columns 0 to 7 give 8, and column 8
// gives 16.
int NextTabStop(int column) { return (column / Editor::kTabSize + 1) * Editor::kTabSize; }

CommandSet EditorCommands() { return CommandSet{kCmCut, kCmCopy, kCmPaste, kCmClear, kCmUndo}; }

}  // namespace

// Shared by all editors and not owned. The destructor clears it when the clipboard editor itself
// goes, so the others never reach a dead editor.
Editor* Editor::clipboard_ = nullptr;

Editor::Editor(const Rect& bounds, ScrollBar* h_scroll_bar, ScrollBar* v_scroll_bar,
               Indicator* indicator, std::size_t buffer_size)
    : View(bounds),
      buffer_size_(std::min(buffer_size, kMaxBufferSize)),
      h_scroll_bar_(h_scroll_bar),
      v_scroll_bar_(v_scroll_bar),
      indicator_(indicator) {
  SetGrowMode(kGfGrowHiX | kGfGrowHiY);
  SetOptions(options() | kOfSelectable | kOfFirstClick);
  // Scroll bar changes arrive as broadcasts, so the editor needs them in its mask to follow its
  // bars.
  SetEventMask(event_mask() | kEvBroadcast | kEvMouseWheel);
  ShowCursor();
  RecountText();
  UpdateBars();
}

Editor::Editor(StreamLoadTag) : View(Rect()) {}

Editor::~Editor() {
  if (clipboard_ == this) clipboard_ = nullptr;
}

// --- Line arithmetic --------------------------------------------------------------------------

bool Editor::IsLineEnd(std::size_t p) const {
  if (p >= length()) return false;
  const char c = buffer_[p];
  return c == kCr || c == kLf;
}

// Gives the bytes in the break at p: 2 for CR LF, 1 for a lone CR or LF, 0 for ordinary text or
// the end. A mixed text therefore needs no conversion.
std::size_t Editor::BreakLength(std::size_t p) const {
  if (p >= length()) return 0;
  if (buffer_[p] == kLf) return 1;
  if (buffer_[p] != kCr) return 0;
  return p + 1 < length() && buffer_[p + 1] == kLf ? 2 : 1;
}

std::size_t Editor::LineStart(std::size_t p) const {
  p = std::min(p, length());
  while (p > 0 && !IsLineEnd(p - 1)) --p;
  return p;
}

std::size_t Editor::LineEnd(std::size_t p) const {
  const std::size_t n = length();
  while (p < n && !IsLineEnd(p)) ++p;
  return std::min(p, n);
}

// On the last line there is no break to step over, so the result is length().
std::size_t Editor::NextLine(std::size_t p) const {
  const std::size_t e = LineEnd(p);
  return e + BreakLength(e);
}

// Steps back over the break that ends the line before, then looks for that line's start. In
// "ab\r\ncd", position 5 goes to 4, over LF and CR to 2, and then to 0.
std::size_t Editor::PrevLine(std::size_t p) const {
  std::size_t s = LineStart(p);
  if (s == 0) return 0;
  --s;
  if (buffer_[s] == kLf && s > 0 && buffer_[s - 1] == kCr) --s;
  return LineStart(s);
}

// CR LF counts as one character, here and in PrevChar, so that the cursor and deletions never
// split a pair.
std::size_t Editor::NextChar(std::size_t p) const {
  if (p >= length()) return length();
  return p + std::max<std::size_t>(1, BreakLength(p));
}

std::size_t Editor::PrevChar(std::size_t p) const {
  p = std::min(p, length());
  if (p == 0) return 0;
  if (p >= 2 && buffer_[p - 1] == kLf && buffer_[p - 2] == kCr) return p - 2;
  return p - 1;
}

// Leaves the current word first, then skips what separates it from the next: in "ab, cd", 0 goes
// to 2 and ends at 4. Line breaks are separators too, so the search runs on into later lines.
std::size_t Editor::NextWord(std::size_t p) const {
  const std::size_t n = length();
  while (p < n && IsWordChar(buffer_[p])) ++p;
  while (p < n && !IsWordChar(buffer_[p])) p = NextChar(p);
  return p;
}

std::size_t Editor::PrevWord(std::size_t p) const {
  while (p > 0 && !IsWordChar(buffer_[p - 1])) p = PrevChar(p);
  while (p > 0 && IsWordChar(buffer_[p - 1])) --p;
  return p;
}

// Moves a position between CR and LF to before the pair. LineStart would otherwise take the point
// after the CR for the start of a line of its own.
std::size_t Editor::Normalize(std::size_t p) const {
  p = std::min(p, length());
  if (p > 0 && p < length() && buffer_[p - 1] == kCr && buffer_[p] == kLf) return p - 1;
  return p;
}

int Editor::ColumnOf(std::size_t start, std::size_t p) const {
  int column = 0;
  for (std::size_t q = start; q < p && q < length(); ++q) {
    column = buffer_[q] == '\t' ? NextTabStop(column) : column + 1;
  }
  return column;
}

// The inverse of ColumnOf. With a tab size of 8, column 5 in "a\tb" gives position 1, the tab,
// since its blanks reach to column 8. A column past the text gives the line's end.
std::size_t Editor::PosOfColumn(std::size_t start, int column) const {
  const std::size_t e = LineEnd(start);
  std::size_t q = start;
  int c = 0;
  // A column inside a tab's blanks stands for the tab itself.
  while (q < e) {
    const int next = buffer_[q] == '\t' ? NextTabStop(c) : c + 1;
    if (next > column) break;
    c = next;
    ++q;
  }
  return q;
}

std::size_t Editor::StartOfLine(int n) const {
  // Walk from the cursor's line when that is nearer than the start of the text.
  std::size_t p = 0;
  int line = 0;
  if (n >= cur_pos_.y / 2) {
    p = LineStart(cur_ptr_);
    line = cur_pos_.y;
    while (line > n) {
      p = PrevLine(p);
      --line;
    }
  }
  while (line < n) {
    const std::size_t e = LineEnd(p);
    if (e >= length()) return length();
    p = e + BreakLength(e);
    ++line;
  }
  return p;
}

// A negative column stands for the column p has now. Moves past the first or last line stop there,
// still aiming at the column.
std::size_t Editor::LineMove(std::size_t p, int lines, int column) const {
  std::size_t start = LineStart(p);
  if (column < 0) column = ColumnOf(start, p);
  for (; lines > 0; --lines) {
    const std::size_t e = LineEnd(start);
    if (e >= length()) break;  // the last line
    start = e + BreakLength(e);
  }
  for (; lines < 0 && start > 0; ++lines) start = PrevLine(start);
  return PosOfColumn(start, column);
}

std::size_t Editor::PosOfMouse(Point local) const {
  const int x = std::clamp(local.x, 0, std::max(0, size().x));
  const int y = std::clamp(local.y, 0, std::max(0, size().y - 1));
  // A click below the text counts as one on its last line.
  const int line = std::min(delta_.y + y, line_count_ - 1);
  return PosOfColumn(StartOfLine(line), delta_.x + x);
}

// --- Keeping the view in step with the text -----------------------------------------------------

void Editor::RecountText() {
  // Even an empty text has one line, so line_count_ - 1 is always a valid line.
  int lines = 1;
  int widest = 0;
  int column = 0;
  // Kept across both scans: the gap may lie between a CR and its LF, and the pair must still count
  // as one break.
  bool after_cr = false;
  auto scan = [&](std::string_view part) {
    for (char c : part) {
      if (c == kCr || (c == kLf && !after_cr)) {
        ++lines;
        widest = std::max(widest, column);
        column = 0;
      } else if (c != kLf) {
        column = c == '\t' ? NextTabStop(column) : column + 1;
      }
      after_cr = c == kCr;
    }
  };
  scan(buffer_.BeforeGap());
  scan(buffer_.AfterGap());
  widest = std::max(widest, column);
  line_count_ = lines;
  // One column more than the widest line leaves room for the cursor after its last character.
  limit_ = {widest + 1, lines};
}

void Editor::TrackCursor(bool center) {
  Point d = delta_;
  if (center) {
    d.y = cur_pos_.y - size().y / 2;
  } else if (cur_pos_.y < d.y) {
    d.y = cur_pos_.y;
  } else if (cur_pos_.y >= d.y + size().y) {
    d.y = cur_pos_.y - size().y + 1;
  }
  if (cur_pos_.x < d.x) {
    d.x = cur_pos_.x;
  } else if (cur_pos_.x >= d.x + size().x) {
    d.x = cur_pos_.x - size().x + 1;
  }
  ScrollTo(d.x, d.y);
}

// Callers may pass any offset, as it is clamped to the text here. The limits come from
// RecountText, which must have run after a change to the text.
void Editor::ScrollTo(int x, int y) {
  delta_.x = std::clamp(x, 0, std::max(0, limit_.x - size().x));
  delta_.y = std::clamp(y, 0, std::max(0, limit_.y - size().y));
  UpdateBars();
  SetCursor(cur_pos_.x - delta_.x, cur_pos_.y - delta_.y);
  DrawView();
}

void Editor::UpdateBars() {
  // While this is set, HandleEditorEvent ignores the bars. A broadcast from the first bar would
  // otherwise bring the second bar's old value back into delta_.
  setting_bars_ = true;
  if (h_scroll_bar_ != nullptr) {
    h_scroll_bar_->SetParams(delta_.x, 0, std::max(0, limit_.x - size().x),
                             std::max(1, size().x / 2), 1);
  }
  if (v_scroll_bar_ != nullptr) {
    v_scroll_bar_->SetParams(delta_.y, 0, std::max(0, limit_.y - size().y),
                             std::max(1, size().y - 1), 1);
  }
  setting_bars_ = false;
}

// Counts the lines from the start of the text, so it holds after any edit. cur_pos_ has to be set
// before the indicator and TrackCursor use it.
void Editor::Update() {
  const std::size_t start = LineStart(cur_ptr_);
  int line = 0;
  bool after_cr = false;
  for (std::size_t q = 0; q < start; ++q) {
    const char c = buffer_[q];
    if (c == kCr || (c == kLf && !after_cr)) ++line;
    after_cr = c == kCr;
  }
  cur_pos_ = {ColumnOf(start, cur_ptr_), line};
  if (indicator_ != nullptr) indicator_->SetValue(cur_pos_, modified_);
  UpdateCommands();
  TrackCursor(false);
}

void Editor::UpdateCommands() {
  // The commands are shared, so an inactive editor must not change them under the active one.
  if (!IsActiveEditor()) return;
  // The clipboard editor cannot cut, copy or paste with itself, so those three stay disabled in
  // it.
  const bool clip = clipboard_ != nullptr && clipboard_ != this;
  CommandSet on;
  CommandSet off;
  auto set = [&](std::uint16_t command, bool enable) {
    if (enable) {
      on.Enable(command);
    } else {
      off.Enable(command);
    }
  };
  set(kCmCut, clip && HasSelection());
  set(kCmCopy, clip && HasSelection());
  set(kCmPaste, clip && clipboard_->HasSelection());
  set(kCmClear, HasSelection());
  set(kCmUndo, can_undo_ && undo_.valid);
  EnableCommands(on);
  DisableCommands(off);
}

void Editor::ShowPeers(bool show) {
  for (View* peer : {static_cast<View*>(h_scroll_bar_), static_cast<View*>(v_scroll_bar_),
                     static_cast<View*>(indicator_)}) {
    if (peer == nullptr) continue;
    if (show) {
      peer->Show();
    } else {
      peer->Hide();
    }
  }
}

// --- Text and selection -----------------------------------------------------------------------

streams::Status Editor::SetText(std::string_view text) {
  // Checked before anything changes, so a refused text leaves the old one with its cursor and undo
  // record.
  if (text.size() > buffer_size_) {
    return streams::Status::LimitExceeded("the text is larger than the editor's buffer");
  }
  buffer_.Replace(0, length(), text);
  cur_ptr_ = sel_start_ = sel_end_ = 0;
  delta_ = {0, 0};
  // The buffer was replaced without RecordUndo; an older record would hold positions from the
  // former text.
  undo_ = UndoGroup{};
  modified_ = false;
  RecountText();
  Update();
  return streams::Status::Ok();
}

void Editor::SetSelect(std::size_t from, std::size_t to, bool cursor_at_start) {
  from = Normalize(from);
  to = Normalize(to);
  if (to < from) std::swap(from, to);
  sel_start_ = from;
  sel_end_ = to;
  cur_ptr_ = cursor_at_start ? from : to;
  // Moving the cursor or selection closes the undo group, so the next edit starts a new one. It
  // also ends a run of vertical moves.
  undo_.open = false;
  wanted_column_ = -1;
  Update();
}

void Editor::SetCurPtr(std::size_t p, bool extend) {
  p = Normalize(p);
  // The cursor stands at one end of the selection and the other end is the anchor. With 3 to 7
  // selected and the cursor at 7, extending to 1 keeps 3 and selects 1 to 3 with the cursor at the
  // start.
  const std::size_t anchor = !HasSelection()          ? cur_ptr_
                             : cur_ptr_ == sel_start_ ? sel_end_
                                                      : sel_start_;
  if (extend) {
    SetSelect(std::min(anchor, p), std::max(anchor, p), p < anchor);
  } else {
    SetSelect(p, p, false);
  }
}

// If no word touches p, the selection is empty and only the cursor moves.
void Editor::SelectWordAt(std::size_t p) {
  p = Normalize(p);
  std::size_t s = p;
  std::size_t e = p;
  while (s > 0 && IsWordChar(buffer_[s - 1])) --s;
  while (e < length() && IsWordChar(buffer_[e])) ++e;
  SetSelect(s, e, false);
}

// --- Editing ----------------------------------------------------------------------------------

void Editor::RecordUndo(std::size_t from, std::size_t to, std::string_view text) {
  // Has to run before the buffer changes, as the text about to go is read from it. A group holds
  // where it begins, the old text there and how many bytes stand in its place now.
  if (!can_undo_) return;
  UndoGroup& u = undo_;
  const std::size_t u_end = u.pos + u.inserted;
  // Touching at an edge is enough, so characters typed one after another join one group.
  if (u.valid && u.open && from <= u_end && to >= u.pos) {
    // The edit touches the group's text: the group grows by what the edit took from outside it.
    std::string prefix = from < u.pos ? buffer_.Substr(from, u.pos) : std::string();
    std::string suffix = to > u_end ? buffer_.Substr(u_end, to) : std::string();
    // The group's end after the edit. With "abc" typed at 10, deleting 8 to 11 gives 13 - 3 + 0 =
    // 10; the group then begins at 8, holds 2 bytes, and its old text is the 2 bytes from 8 to 10.
    const std::size_t end = std::max(to, u_end) - (to - from) + text.size();
    u.pos = std::min(from, u.pos);
    u.removed = prefix + u.removed + suffix;
    u.inserted = end - u.pos;
  } else {
    u = UndoGroup{true, true, from, buffer_.Substr(from, to), text.size()};
  }
}

// Changes the text but does not refresh the view: callers run Update afterwards. On failure
// nothing has changed.
streams::Status Editor::Replace(std::size_t from, std::size_t to, std::string_view text) {
  to = std::min(to, length());
  from = std::min(from, to);
  // from <= to <= length() holds here, so the unsigned subtraction cannot wrap.
  if (length() - (to - from) + text.size() > buffer_size_) {
    return streams::Status::LimitExceeded("the editor's text is full");
  }
  if (from == to && text.empty()) return streams::Status::Ok();
  RecordUndo(from, to, text);
  buffer_.Replace(from, to, text);
  // Set directly and not through SetSelect, which would close the undo group after each typed
  // character.
  cur_ptr_ = sel_start_ = sel_end_ = Normalize(from + text.size());
  modified_ = true;
  RecountText();
  return streams::Status::Ok();
}

void Editor::EditByUser(std::size_t from, std::size_t to, std::string_view text) {
  if (!Replace(from, to, text).ok()) {
    ReportFull();
    return;
  }
  Update();
}

void Editor::ReportFull() { MessageBox(kFullMessage, kMfError | kMfOKButton); }

void Editor::InsertChar(std::uint8_t ch) {
  const std::string text(1, static_cast<char>(ch));
  if (HasSelection()) {
    // A selection is replaced even in overwrite mode. Without one, overwriting stops at a line
    // end, where the character is inserted and the break kept.
    EditByUser(sel_start_, sel_end_, text);
  } else if (overwrite_ && cur_ptr_ < length() && !IsLineEnd(cur_ptr_)) {
    EditByUser(cur_ptr_, cur_ptr_ + 1, text);
  } else {
    EditByUser(cur_ptr_, cur_ptr_, text);
  }
}

streams::Status Editor::InsertText(std::string_view text, bool select_it) {
  const std::size_t from = HasSelection() ? sel_start_ : cur_ptr_;
  const std::size_t to = HasSelection() ? sel_end_ : cur_ptr_;
  streams::Status s = Replace(from, to, text);
  if (!s.ok()) return s;
  if (select_it) {
    // Exactly the bytes inserted, even a CR that now pairs with an LF after it (the cursor
    // stays before such a pair).
    sel_start_ = from;
    sel_end_ = from + text.size();
  }
  Update();
  return s;
}

// Text put into the clipboard editor stays selected, because a paste takes that selection.
streams::Status Editor::InsertFrom(const Editor& source) {
  return InsertText(source.SelectedText(), IsClipboard());
}

void Editor::DeleteSelect() {
  if (!HasSelection()) return;
  (void)Replace(sel_start_, sel_end_, {});  // shrinking never passes the limit
  Update();
}

bool Editor::ClipCopy() {
  if (clipboard_ == nullptr || clipboard_ == this || !HasSelection()) return false;
  if (!clipboard_->InsertFrom(*this).ok()) {
    ReportFull();
    return false;
  }
  UpdateCommands();  // paste follows the clipboard's selection
  return true;
}

bool Editor::ClipCut() {
  // Deletes only after the copy succeeded, so a full clipboard loses no text.
  if (!ClipCopy()) return false;
  DeleteSelect();
  return true;
}

bool Editor::ClipPaste() {
  if (clipboard_ == nullptr || clipboard_ == this || !clipboard_->HasSelection()) return false;
  if (!InsertFrom(*clipboard_).ok()) {
    ReportFull();
    return false;
  }
  return true;
}

bool Editor::Undo() {
  if (!can_undo_ || !undo_.valid) return false;
  // Undo swaps the two texts, so a second undo restores the change: "abc" typed at 10 is taken out
  // and kept as the old text with 0 bytes in its place, and the next call puts it back. The new
  // record is closed, so later typing does not join it.
  const std::size_t pos = undo_.pos;
  std::string now = buffer_.Substr(pos, pos + undo_.inserted);
  std::string before = std::move(undo_.removed);
  // The text outside the group is what it was when the group began, so the old text fits.
  buffer_.Replace(pos, pos + now.size(), before);
  undo_ = UndoGroup{true, false, pos, std::move(now), before.size()};
  cur_ptr_ = sel_start_ = sel_end_ = Normalize(pos + before.size());
  modified_ = true;
  RecountText();
  Update();
  return true;
}

void Editor::SetCanUndo(bool can_undo) {
  can_undo_ = can_undo;
  if (!can_undo) undo_ = UndoGroup{};
  UpdateCommands();
}

void Editor::SetOverwrite(bool overwrite) {
  overwrite_ = overwrite;
  // The view state carries the mode into the stored form, and LoadEditorFields reads it back from
  // there.
  SetState(kSfCursorIns, overwrite);
}

void Editor::SetModified(bool modified) {
  modified_ = modified;
  if (indicator_ != nullptr) indicator_->SetValue(cur_pos_, modified_);
}

// --- View -------------------------------------------------------------------------------------

void Editor::Draw() {
  const std::uint8_t normal = MapColor(1);
  const std::uint8_t selected = MapColor(2);
  const int w = size().x;
  std::size_t p = StartOfLine(delta_.y);
  for (int y = 0; y < size().y; ++y) {
    DrawBuffer b(w);
    b.MoveChar(0, ' ', normal, w);
    if (delta_.y + y < line_count_) {
      const std::size_t e = LineEnd(p);
      int column = 0;
      // Columns left of the view are still counted, since the width of a tab depends on them; the
      // loop ends at the right edge.
      for (std::size_t q = p; q < e && column - delta_.x < w; ++q) {
        const char c = buffer_[q];
        const int next = c == '\t' ? NextTabStop(column) : column + 1;
        const std::uint8_t attr = q >= sel_start_ && q < sel_end_ ? selected : normal;
        for (int k = column; k < next; ++k) {
          const int x = k - delta_.x;
          if (x >= 0 && x < w) {
            b.MoveChar(x, c == '\t' ? ' ' : static_cast<std::uint8_t>(c), attr, 1);
          }
        }
        column = next;
      }
      // A selected line end shows as one selected cell, so that empty lines show it too.
      const int x = column - delta_.x;
      if (e < length() && e >= sel_start_ && e < sel_end_ && x >= 0 && x < w) {
        b.MoveChar(x, ' ', selected, 1);
      }
      p = e + BreakLength(e);
    }
    WriteLine(0, y, w, 1, b);
  }
  SetCursor(cur_pos_.x - delta_.x, cur_pos_.y - delta_.y);
}

void Editor::HandleEvent(Event& event) { HandleEditorEvent(event); }

void Editor::HandleEditorEvent(Event& event) {
  View::HandleEvent(event);
  switch (event.what) {
    case kEvMouseDown:
    case kEvMouseWheel:
      HandleMouse(event);
      break;
    case kEvKeyDown:
      HandleKey(event);
      break;
    case kEvCommand:
      if (HandleCommand(event.message.command)) ClearEvent(event);
      break;
    case kEvBroadcast:
      // Only the editor's own bars count, and only when UpdateBars is not the one moving them. A
      // missing bar leaves its offset as it is.
      if (event.message.command == kCmScrollBarChanged && !setting_bars_ &&
          event.message.info_ptr != nullptr &&
          (event.message.info_ptr == h_scroll_bar_ || event.message.info_ptr == v_scroll_bar_)) {
        const Point d{h_scroll_bar_ != nullptr ? h_scroll_bar_->value() : delta_.x,
                      v_scroll_bar_ != nullptr ? v_scroll_bar_->value() : delta_.y};
        if (d != delta_) ScrollTo(d.x, d.y);
      }
      break;
    default:
      break;
  }
}

// True means the command is one of the editor's own, even if there was nothing to do; the caller
// then clears the event.
bool Editor::HandleCommand(std::uint16_t command) {
  switch (command) {
    case kCmCut:
      ClipCut();
      return true;
    case kCmCopy:
      ClipCopy();
      return true;
    case kCmPaste:
      ClipPaste();
      return true;
    case kCmClear:
      DeleteSelect();
      return true;
    case kCmUndo:
      Undo();
      return true;
    default:
      return false;
  }
}

void Editor::HandleKey(Event& event) {
  const KeyCode key = event.key_down.key_code;
  const bool extend = ShiftHeld(event.key_down.shift_state);
  auto move = [&](std::size_t p) { SetCurPtr(p, extend); };
  // Up and down aim at the column where the run of vertical moves began, so passing a short
  // line does not pull the cursor to the left for good.
  auto vertical = [&](int lines) {
    const int column = wanted_column_ >= 0 ? wanted_column_ : cur_pos_.x;
    move(LineMove(cur_ptr_, lines, column));
    // Set after the move, because SetSelect has just reset it to -1.
    wanted_column_ = column;
  };
  auto page = [&](int direction) {
    // One line less than the height, so a view of 20 rows moves 19 lines and keeps one in sight.
    const int lines = std::max(1, size().y - 1) * direction;
    // The text moves with the cursor, so the cursor keeps its row on the screen.
    delta_.y = std::clamp(delta_.y + lines, 0, std::max(0, limit_.y - size().y));
    vertical(lines);
  };
  switch (key) {
    case kKeyLeft:
      move(PrevChar(cur_ptr_));
      break;
    case kKeyRight:
      move(NextChar(cur_ptr_));
      break;
    case kKeyCtrlLeft:
      move(PrevWord(cur_ptr_));
      break;
    case kKeyCtrlRight:
      move(NextWord(cur_ptr_));
      break;
    case kKeyHome:
      move(LineStart(cur_ptr_));
      break;
    case kKeyEnd:
      move(LineEnd(cur_ptr_));
      break;
    case kKeyUp:
      vertical(-1);
      break;
    case kKeyDown:
      vertical(1);
      break;
    case kKeyPgUp:
      page(-1);
      break;
    case kKeyPgDn:
      page(1);
      break;
    case kKeyCtrlHome:
    case kKeyCtrlPgUp:
      move(0);
      break;
    case kKeyCtrlEnd:
    case kKeyCtrlPgDn:
      move(length());
      break;
    case kKeyBack:
      if (HasSelection()) {
        DeleteSelect();
      } else {
        // At the start of the text PrevChar returns 0, the range is empty, and Replace returns
        // without a change or an undo record.
        EditByUser(PrevChar(cur_ptr_), cur_ptr_, {});
      }
      break;
    case kKeyDel:
      if (HasSelection()) {
        DeleteSelect();
      } else {
        EditByUser(cur_ptr_, NextChar(cur_ptr_), {});
      }
      break;
    case kKeyEnter:
      EditByUser(HasSelection() ? sel_start_ : cur_ptr_, HasSelection() ? sel_end_ : cur_ptr_,
                 kNewLine);
      break;
    case kKeyTab:
      InsertChar('\t');
      break;
    case kKeyIns:
      SetOverwrite(!overwrite_);
      break;
    case kKeyCtrlY:
      // Takes the line with its break; on the last line only its text goes.
      EditByUser(LineStart(cur_ptr_), NextLine(cur_ptr_), {});
      break;
    case kKeyShiftDel:
      ClipCut();
      break;
    case kKeyCtrlIns:
      ClipCopy();
      break;
    case kKeyShiftIns:
      ClipPaste();
      break;
    case kKeyCtrlDel:
      DeleteSelect();
      break;
    default: {
      const std::uint8_t ch = event.key_down.CharCode();
      // Control characters and Alt keys (no character) are someone else's.
      if (ch < 0x20 || ch == 0x7F) return;
      InsertChar(ch);
      break;
    }
  }
  ClearEvent(event);
}

void Editor::HandleMouse(Event& event) {
  if (event.what == kEvMouseWheel) {
    // The wheel moves the text only; the cursor may leave the view until the next Update.
    ScrollTo(delta_.x, delta_.y + kWheelLines * event.mouse.wheel);
    ClearEvent(event);
    return;
  }
  const std::size_t p = PosOfMouse(MakeLocal(event.mouse.where));
  if (event.mouse.double_click) {
    SelectWordAt(p);
    ClearEvent(event);
    return;
  }
  SetCurPtr(p, ShiftHeld(event.mouse.shift_state));
  // Read after SetCurPtr, so a Shift click goes on from the far end of the old selection, and a
  // plain click from the point clicked.
  const std::size_t anchor = cur_ptr_ == sel_start_ ? sel_end_ : sel_start_;
  Event e = event;
  while (MouseEvent(e, kEvMouseMove | kEvMouseAuto)) {
    const Point m = MakeLocal(e.mouse.where);
    // Held past an edge, the text scrolls towards the mouse.
    Point d = delta_;
    if (m.x < 0) --d.x;
    if (m.x >= size().x) ++d.x;
    if (m.y < 0) --d.y;
    if (m.y >= size().y) ++d.y;
    if (d != delta_) ScrollTo(d.x, d.y);
    // Taken after scrolling, since PosOfMouse uses delta_. It also clamps a mouse outside the view
    // to the nearest edge.
    const std::size_t q = PosOfMouse(m);
    SetSelect(std::min(anchor, q), std::max(anchor, q), q < anchor);
  }
  ClearEvent(event);
}

void Editor::SetState(std::uint16_t mask, bool enable) {
  // Read before the state changes. Only an editor that was active disables the commands, so one
  // that was not cannot switch off those of another.
  const bool was_active = IsActiveEditor();
  View::SetState(mask, enable);
  if ((mask & (kSfActive | kSfSelected)) == 0) return;
  const bool active = IsActiveEditor();
  ShowPeers(active);
  if (active) {
    UpdateCommands();
  } else if (was_active) {
    DisableCommands(EditorCommands());
  }
}

void Editor::ChangeBounds(const Rect& bounds) {
  View::ChangeBounds(bounds);
  // A new size changes the largest offset and the page steps, so the old offset is clamped again
  // and the bars are set anew.
  ScrollTo(delta_.x, delta_.y);
}

Palette Editor::GetPalette() const { return kEditorPalette; }

// --- Stored form ------------------------------------------------------------------------------

void Editor::Store(streams::Stream& stream) const {
  // The text itself is not stored, only the peers and the buffer size. LoadEditorFields reads in
  // this same order.
  View::Store(stream);
  WritePeerRef(stream, *this, h_scroll_bar_);
  WritePeerRef(stream, *this, v_scroll_bar_);
  WritePeerRef(stream, *this, indicator_);
  stream.WriteU16(static_cast<std::uint16_t>(buffer_size_));
}

void Editor::LoadEditorFields(streams::Stream& stream) {
  LoadViewFields(stream);
  ReadPeerRef(stream, &h_scroll_bar_);
  ReadPeerRef(stream, &v_scroll_bar_);
  // The indicator is resolved last of the three: then the peers can be brought up to date.
  ReadPeerRef(stream, [this](View* v) {
    indicator_ = dynamic_cast<Indicator*>(v);
    UpdateBars();
    if (indicator_ != nullptr) indicator_->SetValue(cur_pos_, modified_);
  });
  buffer_size_ = std::min<std::size_t>(stream.ReadU16(), kMaxBufferSize);
  overwrite_ = GetState(kSfCursorIns);
  // The text is empty at this point, but the line count and limits must be set before drawing or
  // scrolling.
  RecountText();
}

std::unique_ptr<Editor> Editor::Load(streams::Stream& stream) {
  std::unique_ptr<Editor> editor(new Editor(StreamLoadTag{}));
  editor->LoadEditorFields(stream);
  return editor;
}

}  // namespace ui
