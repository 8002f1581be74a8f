#include "platform/ui/window.h"

#include "platform/ui/commands.h"
#include "platform/ui/key_codes.h"

namespace ui {

Window::Window(const Rect& bounds, std::string title, std::int16_t number)
    : Group(bounds), zoom_rect_(bounds), number_(number), title_(std::move(title)) {
  SetState(kSfShadow, true);
  SetOptions(options() | kOfSelectable | kOfTopSelect);
  SetGrowMode(kGfGrowAll | kGfGrowRel);
  std::unique_ptr<Frame> frame = InitFrame(GetExtent());
  if (frame != nullptr) frame_ = Insert(std::move(frame));
}

std::unique_ptr<Frame> Window::InitFrame(const Rect& bounds) {
  return std::make_unique<Frame>(bounds);
}

void Window::SetTitle(std::string title) {
  title_ = std::move(title);
  if (frame_ != nullptr) frame_->DrawView();
}

std::string Window::GetTitle(int max_size) const {
  if (max_size <= 0) return {};
  return title_.substr(0, static_cast<std::size_t>(max_size));
}

void Window::Close() {
  if (!Valid(kCmClose)) return;
  if (owner() != nullptr) owner()->Destroy(this);  // `this` is gone from here on
}

void Window::Zoom() {
  Point min, max;
  SizeLimits(min, max);
  if (size() != max) {
    zoom_rect_ = GetBounds();
    Locate(Rect(Point{0, 0}, max));
  } else {
    Locate(zoom_rect_);
  }
}

void Window::HandleEvent(Event& event) {
  Group::HandleEvent(event);
  if (event.what == kEvCommand) {
    void* target = event.message.info_ptr;
    switch (event.message.command) {
      case kCmResize:
        if ((flags_ & (kWfMove | kWfGrow)) != 0 && owner() != nullptr) {
          Point min, max;
          SizeLimits(min, max);
          DragView(event, drag_mode() | (flags_ & (kWfMove | kWfGrow)), owner()->GetExtent(),
                   min, max);
          ClearEvent(event);
        }
        break;
      case kCmClose:
        if ((flags_ & kWfClose) != 0 && (target == nullptr || target == this)) {
          ClearEvent(event);
          if (!GetState(kSfModal)) {
            Close();
            return;
          }
          // A modal window closes by ending its loop as if cancelled.
          PutEvent(Event::Command(kCmCancel));
        }
        break;
      case kCmZoom:
        if ((flags_ & kWfZoom) != 0 && (target == nullptr || target == this)) {
          Zoom();
          ClearEvent(event);
        }
        break;
      default:
        break;
    }
  } else if (event.what == kEvKeyDown) {
    if (event.key_down.key_code == kKeyTab) {
      FocusNext(true);
      ClearEvent(event);
    } else if (event.key_down.key_code == kKeyShiftTab) {
      FocusNext(false);
      ClearEvent(event);
    }
  } else if (event.what == kEvBroadcast && event.message.command == kCmSelectWindowNum &&
             event.message.info_long == number_ && number_ != kWnNoNumber &&
             (options() & kOfSelectable) != 0) {
    Select();
    ClearEvent(event);
  }
}

void Window::SetState(std::uint16_t mask, bool enable) {
  Group::SetState(mask, enable);
  if ((mask & kSfSelected) != 0) {
    SetState(kSfActive, enable);
    CommandSet commands{kCmNext, kCmPrev};
    if ((flags_ & (kWfGrow | kWfMove)) != 0) commands.Enable(kCmResize);
    if ((flags_ & kWfClose) != 0) commands.Enable(kCmClose);
    if ((flags_ & kWfZoom) != 0) commands.Enable(kCmZoom);
    if (enable) {
      EnableCommands(commands);
    } else {
      DisableCommands(commands);
    }
  }
}

void Window::SizeLimits(Point& min, Point& max) {
  View::SizeLimits(min, max);
  min = kMinWinSize;
}

Palette Window::GetPalette() const { return WindowPaletteFor(palette_); }

}  // namespace ui
