// The headless back end: a virtual screen of any size and a queue of input events, so that tests
// can type and click and then read the screen back, with no terminal and no waiting.
//
//   ui::TestScreen screen(80, 25);
//   screen.PushKey(ui::kKeyAltX);
//   screen.PushText("Опции");            // UTF-8; each character becomes its key
//   screen.Click(10, 0);
//   ... run the application on &screen ...
//   EXPECT_EQ(screen.Text(0).substr(0, 5), " ~О~п");
//
// The read-back (Text, CellAt, cursor) shows what a terminal would show: what the last Flush
// sent, not what was Put since. A view that draws but is never flushed is a real fault, and these
// tests see it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui/back_end.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/cell_grid.h"
#include "platform/ui/screen/output_encoder.h"

namespace ui {

class TestScreen final : public BackEnd {
 public:
  explicit TestScreen(int columns = 80, int rows = 25, ScreenMode mode = ScreenMode::kColor);
  TestScreen(const TestScreen&) = delete;
  TestScreen& operator=(const TestScreen&) = delete;

  // BackEnd.
  int Columns() const override { return drawn_.Columns(); }
  int Rows() const override { return drawn_.Rows(); }
  ScreenMode Mode() const override { return mode_; }
  void Put(int x, int y, std::span<const Cell> cells) override;
  void SetCursor(int x, int y, CursorShape shape) override;
  void Flush() override;
  void Invalidate() override;
  // Takes the next queued event. Never waits, whatever timeout_ms says: an empty queue returns
  // false at once, so a test cannot hang on missing input.
  bool WaitEvent(InputEvent* out, int timeout_ms) override;
  void Suspend() override;
  void Resume() override;

  // --- Input: each call queues events at the back. ---
  void PushEvent(const InputEvent& event) { queue_.push_back(event); }
  void PushKey(KeyCode code, std::uint8_t shift_state = 0);
  // Types UTF-8 text: each character becomes the key that types it (Cyrillic with its Latin key's
  // scan code), "\n" and "\r" become Enter and "\t" Tab. Characters that code page 866 lacks and
  // other control characters are dropped, as the terminal's input parser drops them.
  void PushText(std::string_view utf8);
  // The same for code page 866 text.
  void PushTextCp866(std::string_view cp866);
  // Press and release of one button at cell (x, y).
  void Click(int x, int y, std::uint8_t button = kButtonLeft);
  // Two clicks, the second press marked as a double click.
  void DoubleClick(int x, int y, std::uint8_t button = kButtonLeft);
  void Press(int x, int y, std::uint8_t button = kButtonLeft, bool double_click = false);
  void Release(int x, int y);
  // The mouse moves to (x, y) with the buttons given held (0: a plain move).
  void Drag(int x, int y, std::uint8_t buttons = kButtonLeft);
  // The repeat event a held button produces every 50 ms or so.
  void Auto(int x, int y, std::uint8_t buttons = kButtonLeft);
  // delta -1 is a turn up, +1 a turn down.
  void Wheel(int x, int y, int delta);
  // Gives the screen a new size (its contents are lost, as on a terminal) and queues kResize.
  void Resize(int columns, int rows);
  std::size_t PendingEvents() const { return queue_.size(); }

  // --- Read-back of what the last Flush showed. ---
  // Row y as UTF-8, with the glyphs a terminal shows for control bytes; "" outside the screen.
  std::string Text(int y) const;
  // Row y as the code page 866 bytes drawn.
  std::string TextCp866(int y) const;
  // Every row as UTF-8, each followed by "\n".
  std::string Dump() const;
  // REQUIRES: 0 <= x < Columns(), 0 <= y < Rows(). Outside, a blank default cell is returned.
  Cell CellAt(int x, int y) const;
  int CursorX() const { return shown_cursor_x_; }
  int CursorY() const { return shown_cursor_y_; }
  CursorShape Cursor() const { return shown_cursor_shape_; }

  // --- What Flush sent. ---
  int FlushCount() const { return flush_count_; }
  // The cells the last Flush changed, and the bytes the terminal back end would have written for
  // them (the same encoder, so a test can check that a key press changes only a few cells).
  int LastFlushCells() const { return last_flush_cells_; }
  std::size_t LastFlushBytes() const { return last_flush_bytes_; }
  bool Suspended() const { return suspended_; }

 private:
  void PushMouse(InputEvent::Kind kind, int x, int y, std::uint8_t buttons);

  ScreenMode mode_;
  CellGrid drawn_;  // what Put wrote
  std::deque<InputEvent> queue_;
  OutputEncoder encoder_;  // remembers what the last Flush showed
  int cursor_x_ = 0;
  int cursor_y_ = 0;
  CursorShape cursor_shape_ = CursorShape::kHidden;
  int shown_cursor_x_ = 0;
  int shown_cursor_y_ = 0;
  CursorShape shown_cursor_shape_ = CursorShape::kHidden;
  std::uint8_t mouse_buttons_ = 0;  // held, as the events pushed so far say
  int flush_count_ = 0;
  int last_flush_cells_ = 0;
  std::size_t last_flush_bytes_ = 0;
  bool suspended_ = false;
};

}  // namespace ui
