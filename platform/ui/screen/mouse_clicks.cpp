/*
 * Marks double clicks and produces repeats while a button is held. Note records the last press,
 * held buttons and pointer position; MsUntilAuto and TakeAuto time and build repeats from them.
 * Both need now_ms from the same clock.
 */
#include "platform/ui/screen/mouse_clicks.h"

#include <algorithm>
#include <limits>

namespace ui {

void MouseClicks::Note(InputEvent* event, std::int64_t now_ms) {
  switch (event->kind) {
    case InputEvent::Kind::kMouseDown: {
      // Only newly pressed bits count, so a right press while left is held compares as right
      // alone.
      const std::uint8_t button = event->buttons & ~held_;
      // A third quick press starts a new pair rather than making a second double click.
      const bool repeat = have_press_ && !press_was_double_ && button == press_button_ &&
                          event->x == press_x_ && event->y == press_y_ &&
                          now_ms - press_ms_ <= kDoubleClickMs && now_ms >= press_ms_;
      event->double_click = repeat;
      have_press_ = true;
      press_was_double_ = repeat;
      press_ms_ = now_ms;
      press_button_ = button;
      press_x_ = event->x;
      press_y_ = event->y;
      held_ = event->buttons;
      next_auto_ms_ = now_ms + kAutoDelayMs;
      break;
    }
    case InputEvent::Kind::kMouseUp:
      held_ = event->buttons;
      break;
    case InputEvent::Kind::kMouseMove:
      // A drag whose press was not noted starts the full delay; further moves keep the schedule.
      if (event->buttons != 0 && held_ == 0) next_auto_ms_ = now_ms + kAutoDelayMs;
      held_ = event->buttons;
      break;
    default:
      // Other kinds leave the position and shift state that repeats copy untouched.
      return;
  }
  shift_state_ = event->shift_state;
  x_ = event->x;
  y_ = event->y;
}

int MouseClicks::MsUntilAuto(std::int64_t now_ms) const {
  if (held_ == 0) return -1;
  const std::int64_t wait = std::max<std::int64_t>(next_auto_ms_ - now_ms, 0);
  return static_cast<int>(std::min<std::int64_t>(wait, std::numeric_limits<int>::max()));
}

bool MouseClicks::TakeAuto(std::int64_t now_ms, InputEvent* event) {
  if (held_ == 0 || now_ms < next_auto_ms_) return false;
  *event = InputEvent{};
  event->kind = InputEvent::Kind::kMouseAuto;
  event->buttons = held_;
  event->shift_state = shift_state_;
  event->x = x_;
  event->y = y_;
  // After a stall (the program was busy) one repeat is enough; no burst to catch up.
  next_auto_ms_ += kAutoRepeatMs;
  // Due at 1000 but taken at 1200: 1050 has passed, so the next is due at 1250.
  if (next_auto_ms_ <= now_ms) next_auto_ms_ = now_ms + kAutoRepeatMs;
  return true;
}

}  // namespace ui
