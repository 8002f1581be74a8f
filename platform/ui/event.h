// Events as views see them: keys, mouse actions, commands and broadcasts. An event travels
// through the view tree until some view consumes it (View::ClearEvent); the consumer is then
// recorded in the event, which is how query broadcasts find the view that answers them.
#pragma once

#include <cstdint>

#include "platform/ui/geometry.h"

namespace ui {

class View;

// Event classes. Views select the classes they accept with an event mask of these bits; the
// values are stored with every view.
inline constexpr std::uint16_t kEvNothing = 0x0000;
inline constexpr std::uint16_t kEvMouseDown = 0x0001;
inline constexpr std::uint16_t kEvMouseUp = 0x0002;
inline constexpr std::uint16_t kEvMouseMove = 0x0004;
inline constexpr std::uint16_t kEvMouseAuto = 0x0008;
inline constexpr std::uint16_t kEvKeyDown = 0x0010;
// The wheel turned over the view under the mouse (mouse.wheel: -1 up, +1 down).
inline constexpr std::uint16_t kEvMouseWheel = 0x0020;
inline constexpr std::uint16_t kEvCommand = 0x0100;
inline constexpr std::uint16_t kEvBroadcast = 0x0200;
inline constexpr std::uint16_t kEvMouse = 0x002F;
inline constexpr std::uint16_t kEvKeyboard = 0x0010;
inline constexpr std::uint16_t kEvMessage = 0xFF00;
// Events that go to the view under the mouse rather than to the focused view.
inline constexpr std::uint16_t kPositionalEvents = kEvMouse;
// Events that go through the focus chain, with the pre- and post-process phases.
inline constexpr std::uint16_t kFocusedEvents = kEvKeyboard | kEvCommand;

struct KeyDownEvent {
  std::uint16_t key_code = 0;    // scan code * 256 + character (key_codes.h)
  std::uint8_t shift_state = 0;  // kShiftAny, kCtrl, kAlt bits of back_end.h

  std::uint8_t CharCode() const { return static_cast<std::uint8_t>(key_code & 0xFF); }
  std::uint8_t ScanCode() const { return static_cast<std::uint8_t>(key_code >> 8); }
};

struct MouseEvent {
  Point where;               // screen cell, 0-based; View::MakeLocal turns it into view coordinates
  std::uint8_t buttons = 0;  // kButtonLeft, kButtonRight of back_end.h
  std::uint8_t shift_state = 0;
  bool double_click = false;
  std::int8_t wheel = 0;  // kEvMouseWheel: -1 up, +1 down
};

struct MessageEvent {
  std::uint16_t command = 0;
  void* info_ptr = nullptr;  // not owned; what it points to is the command's business
  std::int32_t info_long = 0;
};

struct Event {
  std::uint16_t what = kEvNothing;
  KeyDownEvent key_down;  // meaningful when what == kEvKeyDown
  MouseEvent mouse;       // meaningful when what & kEvMouse
  MessageEvent message;   // meaningful when what & kEvMessage
  // Set by View::ClearEvent: the view that consumed the event; null while it is unhandled.
  View* handled_by = nullptr;

  static Event Key(std::uint16_t key_code, std::uint8_t shift_state = 0) {
    Event e;
    e.what = kEvKeyDown;
    e.key_down = {key_code, shift_state};
    return e;
  }
  static Event Command(std::uint16_t command, void* info = nullptr) {
    return Message(kEvCommand, command, info);
  }
  static Event Broadcast(std::uint16_t command, void* info = nullptr) {
    return Message(kEvBroadcast, command, info);
  }
  static Event Message(std::uint16_t what, std::uint16_t command, void* info = nullptr) {
    Event e;
    e.what = what;
    e.message.command = command;
    e.message.info_ptr = info;
    return e;
  }
  static Event Mouse(std::uint16_t what, Point where, std::uint8_t buttons = 0x01,
                     bool double_click = false) {
    Event e;
    e.what = what;
    e.mouse.where = where;
    e.mouse.buttons = buttons;
    e.mouse.double_click = double_click;
    return e;
  }
};

}  // namespace ui
