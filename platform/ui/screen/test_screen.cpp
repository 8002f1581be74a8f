/*
 * Simulates a terminal in memory. Drawing calls change only the drawn grid and the wanted cursor;
 * Flush runs them through the same encoder the real terminal uses, then discards the bytes and
 * keeps their count. Read-back takes the encoder's record of shown cells, so a Put without a Flush
 * stays invisible to it. Input travels separately, through a first-in, first-out queue that the
 * push methods fill and WaitEvent empties.
 */
#include "platform/ui/screen/test_screen.h"

#include "platform/streams/cp866.h"
#include "platform/ui/screen/key_map.h"

namespace ui {

TestScreen::TestScreen(int columns, int rows, ScreenMode mode)
    : mode_(mode), drawn_(columns, rows), encoder_(mode) {
  // Gives the encoder's grid its size now, so reading a row before the first Flush finds a blank
  // row, not one out of range.
  encoder_.Resize(drawn_.Columns(), drawn_.Rows());
}

void TestScreen::Put(int x, int y, std::span<const Cell> cells) { drawn_.Put(x, y, cells); }

void TestScreen::SetCursor(int x, int y, CursorShape shape) {
  cursor_x_ = x;
  cursor_y_ = y;
  cursor_shape_ = shape;
}

void TestScreen::Flush() {
  std::string bytes;
  last_flush_cells_ = encoder_.Encode(drawn_, cursor_x_, cursor_y_, cursor_shape_, &bytes);
  last_flush_bytes_ = bytes.size();
  ++flush_count_;
  shown_cursor_x_ = cursor_x_;
  shown_cursor_y_ = cursor_y_;
  // Mirrors Encode, which hides a cursor outside the frame. The requested shape is kept, so moving
  // the cursor back inside shows it again at the next Flush.
  shown_cursor_shape_ =
      drawn_.Contains(cursor_x_, cursor_y_) ? cursor_shape_ : CursorShape::kHidden;
}

void TestScreen::Invalidate() { encoder_.Invalidate(); }

bool TestScreen::WaitEvent(InputEvent* out, int /*timeout_ms*/) {
  if (queue_.empty()) return false;
  *out = queue_.front();
  queue_.pop_front();
  return true;
}

void TestScreen::Suspend() { suspended_ = true; }

// The redraw is an ordinary Flush that sends every cell: on an 80 by 25 screen LastFlushCells
// becomes 2000, and the flush count goes up by one.
void TestScreen::Resume() {
  suspended_ = false;
  // The child program drew over everything.
  encoder_.Invalidate();
  Flush();
}

void TestScreen::PushKey(KeyCode code, std::uint8_t shift_state) {
  InputEvent event;
  event.kind = InputEvent::Kind::kKey;
  event.key_code = code;
  event.shift_state = shift_state;
  queue_.push_back(event);
}

void TestScreen::PushText(std::string_view utf8) {
  while (!utf8.empty()) {
    char32_t c = 0;
    const std::size_t used = streams::DecodeUtf8(utf8, &c);
    utf8.remove_prefix(used);
    // Each of the two counts by itself, so "\r\n" queues Enter twice.
    if (c == '\n' || c == '\r') {
      PushKey(kKeyEnter);
    } else if (c == '\t') {
      PushKey(kKeyTab);
    } else {
      const int byte = streams::UnicodeToCp866(c);
      // Glyphs of control bytes map back to them, but nobody types a control byte as text.
      if (byte >= 0x20 && byte != 0x7F) PushKey(KeyOfChar(static_cast<std::uint8_t>(byte)));
    }
  }
}

void TestScreen::PushTextCp866(std::string_view cp866) { PushText(streams::Cp866ToUtf8(cp866)); }

void TestScreen::PushMouse(InputEvent::Kind kind, int x, int y, std::uint8_t buttons) {
  InputEvent event;
  event.kind = kind;
  event.buttons = buttons;
  event.x = x;
  event.y = y;
  queue_.push_back(event);
}

void TestScreen::Press(int x, int y, std::uint8_t button, bool double_click) {
  // Buttons add up: pressing a second one while the first is held queues an event with both bits
  // set.
  mouse_buttons_ |= button;
  PushMouse(InputEvent::Kind::kMouseDown, x, y, mouse_buttons_);
  queue_.back().double_click = double_click;
}

void TestScreen::Release(int x, int y) {
  // Lets go of every held button at once, not just the last one pressed.
  mouse_buttons_ = 0;
  PushMouse(InputEvent::Kind::kMouseUp, x, y, 0);
}

void TestScreen::Click(int x, int y, std::uint8_t button) {
  Press(x, y, button);
  Release(x, y);
}

void TestScreen::DoubleClick(int x, int y, std::uint8_t button) {
  Click(x, y, button);
  // The mark is set directly, with no click timing involved; the queue receives down, up, marked
  // down, up.
  Press(x, y, button, /*double_click=*/true);
  Release(x, y);
}

void TestScreen::Drag(int x, int y, std::uint8_t buttons) {
  mouse_buttons_ = buttons;
  PushMouse(InputEvent::Kind::kMouseMove, x, y, buttons);
}

void TestScreen::Auto(int x, int y, std::uint8_t buttons) {
  PushMouse(InputEvent::Kind::kMouseAuto, x, y, buttons);
}

void TestScreen::Wheel(int x, int y, int delta) {
  PushMouse(InputEvent::Kind::kMouseWheel, x, y, mouse_buttons_);
  // Only the sign counts: -3 becomes -1, while 0 and 5 both become 1.
  queue_.back().wheel = static_cast<std::int8_t>(delta < 0 ? -1 : 1);
}

void TestScreen::Resize(int columns, int rows) {
  drawn_.Resize(columns, rows);
  encoder_.Resize(drawn_.Columns(), drawn_.Rows());
  InputEvent event;
  event.kind = InputEvent::Kind::kResize;
  event.x = drawn_.Columns();
  event.y = drawn_.Rows();
  queue_.push_back(event);
}

std::string TestScreen::TextCp866(int y) const {
  const CellGrid& shown = encoder_.Shown();
  if (y < 0 || y >= shown.Rows()) return {};
  std::string text;
  for (const Cell& cell : shown.Row(y)) text += static_cast<char>(cell.ch);
  return text;
}

std::string TestScreen::Text(int y) const {
  const CellGrid& shown = encoder_.Shown();
  if (y < 0 || y >= shown.Rows()) return {};
  std::string text;
  // A glyph may take several bytes, so an offset into this string is not a column; TextCp866 has
  // one byte per cell.
  for (const Cell& cell : shown.Row(y)) streams::AppendUtf8(text, streams::Cp866ToGlyph(cell.ch));
  return text;
}

std::string TestScreen::Dump() const {
  std::string all;
  for (int y = 0; y < encoder_.Shown().Rows(); ++y) all += Text(y) + "\n";
  return all;
}

Cell TestScreen::CellAt(int x, int y) const {
  const CellGrid& shown = encoder_.Shown();
  return shown.Contains(x, y) ? shown.At(x, y) : Cell{};
}

}  // namespace ui
