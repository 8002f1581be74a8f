/*
 * Gives a group of views the behaviour of a framed window. Events go to the group first and then
 * to the window, where flags_ decides whether a resize, close or zoom command is carried out;
 * SetState reads the same flags to enable those commands while the window is selected. The frame
 * belongs to the group as a subview, and frame_ only points at it. A loaded window starts bare and
 * takes its fields from the stream in the order Store wrote them.
 */
#include "platform/ui/window.h"

#include "platform/streams/stream.h"
#include "platform/ui/commands.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/scroll_bar.h"

namespace ui {

Window::Window(const Rect& bounds, std::string title, std::int16_t number)
    : Group(bounds), zoom_rect_(bounds), number_(number), title_(std::move(title)) {
  SetState(kSfShadow, true);
  SetOptions(options() | kOfSelectable | kOfTopSelect);
  SetGrowMode(kGfGrowAll | kGfGrowRel);
  // During construction the virtual call reaches Window::InitFrame, not a derived override.
  std::unique_ptr<Frame> frame = InitFrame(GetExtent());
  if (frame != nullptr) frame_ = Insert(std::move(frame));
}

Window::Window(StreamLoadTag) : Group(Rect()), number_(kWnNoNumber) {}

std::unique_ptr<Frame> Window::InitFrame(const Rect& bounds) {
  return std::make_unique<Frame>(bounds);
}

ScrollBar* Window::StandardScrollBar(std::uint16_t options) {
  Rect r = GetExtent();
  if ((options & kSbVertical) != 0) {
    // For an extent of (0,0)-(40,20) this gives (39,1)-(40,19), which leaves both corners to the
    // frame; the horizontal bar below gets (2,19)-(38,20).
    r = Rect(r.b.x - 1, r.a.y + 1, r.b.x, r.b.y - 1);
  } else {
    r = Rect(r.a.x + 2, r.b.y - 1, r.b.x - 2, r.b.y);
  }
  auto bar = std::make_unique<ScrollBar>(r);
  if ((options & kSbHandleKeyboard) != 0) bar->SetOption(kOfPostProcess, true);
  return Insert(std::move(bar));
}

void Window::SetTitle(std::string title) {
  title_ = std::move(title);
  if (frame_ != nullptr) frame_->DrawView();
}

std::string Window::GetTitle(int max_size) const {
  // A negative size must stop here: cast to size_t it would become huge and return the whole
  // title.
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
  // The bounds are saved only when the window is below full size, so the zoom back does not
  // overwrite them with the zoomed ones.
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
          // The window flags are or-ed straight into the drag mode, so kWfMove and kWfGrow must
          // share their bit values with it.
          DragView(event, drag_mode() | (flags_ & (kWfMove | kWfGrow)), owner()->GetExtent(), min,
                   max);
          ClearEvent(event);
        }
        break;
      case kCmClose:
        // A null target addresses whichever window gets the command; otherwise only the window
        // named reacts.
        if ((flags_ & kWfClose) != 0 && (target == nullptr || target == this)) {
          // Cleared before Close, which may destroy this window; the return after it keeps the
          // rest of the method off the dead object.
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
    // The nested call carries kSfActive alone, so it does not enter this branch again.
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

void Window::Store(streams::Stream& stream) const {
  Group::Store(stream);
  // LoadWindowFields must read in exactly this order; a field added to one belongs at the same
  // place in the other.
  stream.WriteU8(flags_);
  stream.WriteRect({{zoom_rect_.a.x, zoom_rect_.a.y}, {zoom_rect_.b.x, zoom_rect_.b.y}});
  stream.WriteI16(number_);
  stream.WriteI16(static_cast<std::int16_t>(palette_));
  StoreSubviewRef(stream, frame_);
  stream.WritePString(title_);
}

void Window::LoadWindowFields(streams::Stream& stream) {
  LoadGroupFields(stream);
  flags_ = stream.ReadU8();
  streams::Rect zoom = stream.ReadRect();
  zoom_rect_ = Rect(zoom.a.x, zoom.a.y, zoom.b.x, zoom.b.y);
  number_ = stream.ReadI16();
  std::int16_t palette = stream.ReadI16();
  if (palette < 0 || palette > static_cast<std::int16_t>(WindowPalette::kGray)) {
    stream.SetError(streams::Status::Corrupt("window palette"));
  }
  // A palette of -1 sets the stream error and is still stored as 0, so palette_ stays within 0 to
  // 2 after a bad read.
  palette_ = static_cast<WindowPalette>(palette < 0 || palette > 2 ? 0 : palette);
  View* frame = LoadSubviewRef(stream);
  frame_ = dynamic_cast<Frame*>(frame);
  // A null reference is valid and means no frame; only a subview of another type is an error.
  if (frame != nullptr && frame_ == nullptr) {
    stream.SetError(streams::Status::WrongType("window frame reference"));
  }
  title_ = stream.ReadPString();
}

std::unique_ptr<Window> Window::Load(streams::Stream& stream) {
  // The constructor is protected, so make_unique cannot reach it. The window is returned even
  // after a read error, which the caller finds in the stream.
  std::unique_ptr<Window> window(new Window(StreamLoadTag{}));
  window->LoadWindowFields(stream);
  return window;
}

}  // namespace ui
