// What the framework needs of a screen: a grid of cells to draw into, a cursor, and a source of
// input. The terminal back end speaks to a real terminal; the test screen keeps everything in
// memory so tests can type, click and read the screen back.
#pragma once

#include <cstdint>
#include <span>

namespace ui {

// One screen cell: a code page 866 character and a classic attribute byte (foreground in the low
// nibble, background in the high nibble; bit 3 of each is the bright half of the 16 colours).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class ScreenMode : std::uint8_t {
  kColor = 0,
  kBlackWhite = 1,  // NO_COLOR is set
  kMonochrome = 2,  // the terminal has no colours
};

enum class CursorShape : std::uint8_t { kHidden, kUnderline, kBlock };

// Shift state bits, as the classic keyboard flags number them.
inline constexpr std::uint8_t kShiftRight = 0x01;
inline constexpr std::uint8_t kShiftLeft = 0x02;
inline constexpr std::uint8_t kShiftAny = 0x03;
inline constexpr std::uint8_t kCtrl = 0x04;
inline constexpr std::uint8_t kAlt = 0x08;

// Mouse buttons.
inline constexpr std::uint8_t kButtonLeft = 0x01;
inline constexpr std::uint8_t kButtonRight = 0x02;

// An input event as a back end delivers it. Key codes are the classic 16-bit ones
// (scan code * 256 + character; see key_codes.h). Mouse positions are screen cells, 0-based.
struct InputEvent {
  enum class Kind : std::uint8_t {
    kNone,
    kKey,
    kMouseDown,  // `buttons` holds the button pressed; `double_click` when it repeats one
    kMouseUp,
    kMouseMove,   // with `buttons` held: a drag
    kMouseAuto,   // sent about every 50 ms while a button is held still
    kMouseWheel,  // `wheel` -1 up, +1 down
    kResize,      // the screen has a new size; Columns() and Rows() tell it
  };
  Kind kind = Kind::kNone;
  std::uint16_t key_code = 0;
  std::uint8_t shift_state = 0;
  std::uint8_t buttons = 0;
  bool double_click = false;
  std::int8_t wheel = 0;
  int x = 0;
  int y = 0;
};

class BackEnd {
 public:
  virtual ~BackEnd() = default;

  virtual int Columns() const = 0;
  virtual int Rows() const = 0;
  virtual ScreenMode Mode() const = 0;

  // Copies cells into row y from column x on; what falls outside the screen is dropped.
  // Nothing reaches the terminal before Flush().
  virtual void Put(int x, int y, std::span<const Cell> cells) = 0;
  virtual void SetCursor(int x, int y, CursorShape shape) = 0;
  // Sends the cells that changed since the last Flush, and the cursor.
  virtual void Flush() = 0;
  // Forgets what the terminal shows, so the next Flush sends every cell.
  virtual void Invalidate() = 0;

  // Waits up to timeout_ms (0: do not wait, -1: forever) for an event. Returns false when none.
  virtual bool WaitEvent(InputEvent* out, int timeout_ms) = 0;

  // Hands the terminal to a child program and takes it back; Resume redraws everything.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
};

}  // namespace ui
