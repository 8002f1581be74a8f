// Turns a frame of cells into the bytes that make a terminal show it, sending only the cells that
// differ from what the terminal is known to show. No I/O: the terminal back end writes the bytes,
// the test screen only counts them, and tests read them.
//
// The terminal is driven with plain ECMA-48 sequences that every terminal emulator in use knows:
// cursor position (CUP, CHA), SGR colours, cursor visibility (DECTCEM) and shape (DECSCUSR).
// The caller must have switched line wrapping off (DECAWM), so writing the last cell of the last
// row never scrolls; after the last column the cursor position counts as unknown anyway.
#pragma once

#include <string>

#include "platform/ui/back_end.h"
#include "platform/ui/screen/cell_grid.h"

namespace ui {

class OutputEncoder {
 public:
  explicit OutputEncoder(ScreenMode mode = ScreenMode::kColor) : mode_(mode) {}

  void SetMode(ScreenMode mode);
  ScreenMode Mode() const { return mode_; }

  // What the terminal shows after the last Encode (blank before the first).
  const CellGrid& Shown() const { return shown_; }

  // The terminal has a new size and shows blanks; the next Encode sends every cell.
  void Resize(int columns, int rows) {
    shown_.Resize(columns, rows);
    valid_ = false;
  }

  // Forgets what the terminal shows, so the next Encode sends every cell, the colours and the
  // cursor in full.
  void Invalidate() { valid_ = false; }

  // Appends to *out the bytes that make the terminal show frame, with the cursor at (cursor_x,
  // cursor_y) in the given shape (hidden when it lies outside the frame). A frame of another size
  // than the last one is sent in full. Returns the number of cells sent.
  int Encode(const CellGrid& frame, int cursor_x, int cursor_y, CursorShape shape,
             std::string* out);

 private:
  void MoveTo(int x, int y, std::string* out);
  void SetAttr(std::uint8_t attr, std::string* out);
  void SetCursorShape(CursorShape shape, std::string* out);

  ScreenMode mode_;
  CellGrid shown_;
  bool valid_ = false;  // shown_, the position and the attribute below match the terminal
  int x_ = -1;          // where the terminal's cursor is; -1: unknown
  int y_ = -1;
  int attr_ = -1;     // the attribute the terminal writes with; -1: unknown
  int visible_ = -1;  // whether the cursor shows; -1: unknown
  int shape_ = -1;    // the CursorShape last set (kBlock or kUnderline); -1: unknown
};

}  // namespace ui
