// What a terminal does not tell about the mouse and the classic framework expects: a second press
// soon after the first at the same cell is a double click, and a button held still repeats as
// kMouseAuto events. Pure: the caller passes the time, so tests need no clock.
#pragma once

#include <cstdint>

#include "platform/ui/back_end.h"

namespace ui {

class MouseClicks {
 public:
  static constexpr int kDoubleClickMs = 400;
  static constexpr int kAutoDelayMs = 400;  // from the press to the first repeat
  static constexpr int kAutoRepeatMs = 50;  // between repeats

  // Notes a mouse event as it arrives at now_ms; a press that repeats the last one gets
  // double_click set. Other events pass unchanged.
  void Note(InputEvent* event, std::int64_t now_ms);

  // Milliseconds from now_ms until the next kMouseAuto is due (0 when overdue), -1 when no
  // button is held.
  int MsUntilAuto(std::int64_t now_ms) const;

  // When a repeat is due at now_ms, fills *event with it and returns true.
  bool TakeAuto(std::int64_t now_ms, InputEvent* event);

 private:
  // The last press, for double clicks.
  bool have_press_ = false;
  bool press_was_double_ = false;
  std::int64_t press_ms_ = 0;
  std::uint8_t press_button_ = 0;
  int press_x_ = 0;
  int press_y_ = 0;
  // The held button, for repeats.
  std::uint8_t held_ = 0;
  std::uint8_t shift_state_ = 0;
  int x_ = 0;
  int y_ = 0;
  std::int64_t next_auto_ms_ = 0;
};

}  // namespace ui
