/*
 * Draws a window's border, title, number and icons, and turns mouse presses on that border into
 * close, zoom, move and resize actions. Drawing and mouse handling both ask the owning window for
 * its flags and size limits when they need them, so the frame holds no copy that could go stale.
 * Icon clicks end as posted commands that carry the window, whereas moving and resizing run
 * directly through the window's DragView.
 */
#include "platform/ui/frame.h"

#include <algorithm>
#include <string>

#include "platform/streams/stream.h"
#include "platform/ui/commands.h"
#include "platform/ui/window.h"

namespace ui {
namespace {

// Box drawing characters of code page 866: corners top-left, top-right, bottom-left,
// bottom-right, then horizontal and vertical.
struct Border {
  std::uint8_t tl, tr, bl, br, h, v;
};
constexpr Border kSingle{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr Border kDouble{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

constexpr std::uint8_t kCloseIcon = 0xFE;   // ■
constexpr std::uint8_t kZoomIcon = 0x18;    // ↑
constexpr std::uint8_t kUnzoomIcon = 0x12;  // ↕

// Frame colours: 1 passive frame, 2 passive title, 3 active frame, 4 active title, 5 icons.
constexpr char kFramePalette[] = {0x01, 0x01, 0x02, 0x02, 0x03};

// Columns of the icons on the top line.
constexpr int kCloseX = 2;
// Drawing and hit testing share this column. At width 40 the three-cell icon covers columns 35 to
// 37.
int ZoomX(int width) { return width - 5; }

}  // namespace

Frame::Frame(const Rect& bounds) : View(bounds) {
  SetGrowMode(kGfGrowHiX | kGfGrowHiY);
  SetEventMask(event_mask() | kEvBroadcast);
}

Palette Frame::GetPalette() const { return Palette(kFramePalette, sizeof kFramePalette); }

void Frame::Draw() {
  int w = size().x;
  int h = size().y;
  if (w <= 0 || h <= 0) return;
  auto* window = dynamic_cast<Window*>(owner());
  // An owner that is not a Window counts as having no flags, which leaves a plain border without
  // title or icons.
  std::uint8_t flags = window != nullptr ? window->flags() : 0;
  bool active = GetState(kSfActive);
  bool dragging = GetState(kSfDragging);
  std::uint8_t frame_attr = MapColor(dragging ? 5 : active ? 3 : 1);
  std::uint8_t title_attr = MapColor(dragging ? 5 : active ? 4 : 2);
  std::uint8_t icon_attr = MapColor(5);
  const Border& b = active && !dragging ? kDouble : kSingle;

  DrawBuffer top(w);
  top.MoveChar(0, b.h, frame_attr, w);
  top.PutChar(0, b.tl);
  top.PutChar(w - 1, b.tr);
  int right_limit = w - 1;  // the title stays left of the number and the zoom icon
  if (window != nullptr) {
    // Only 1 to 9 are shown, since the number gets a single cell. With a zoom icon it sits two
    // cells left of it: at width 40 the number is at 33 and the icon starts at 35.
    if (window->number() > 0 && window->number() < 10) {
      int at = (flags & kWfZoom) != 0 ? w - 7 : w - 3;
      if (at > 1) {
        top.PutChar(at, static_cast<std::uint8_t>('0' + window->number()));
        right_limit = std::min(right_limit, at - 1);
      }
    }
    int left_limit = 1;
    if (active && !dragging) {
      if ((flags & kWfClose) != 0 && w >= 8) {
        top.MoveStr(kCloseX, "[ ]", icon_attr);
        top.PutChar(kCloseX + 1, kCloseIcon);
        left_limit = kCloseX + 4;
      }
      if ((flags & kWfZoom) != 0 && w >= 12) {
        Point min, max;
        window->SizeLimits(min, max);
        // Zoomed is not a stored state here: a window that has reached its maximum size by any
        // means shows the unzoom icon.
        bool zoomed = window->size() == max;
        top.MoveStr(ZoomX(w), "[ ]", icon_attr);
        top.PutChar(ZoomX(w) + 1, zoomed ? kUnzoomIcon : kZoomIcon);
        right_limit = std::min(right_limit, ZoomX(w) - 1);
      }
    }
    // The 2 reserves a blank on each side of the title. At width 40 with number, close and zoom
    // icons, the limits are 6 and 32, so 24 characters fit.
    int room = right_limit - left_limit - 2;
    if (room > 0) {
      std::string title = window->GetTitle(room);
      if (!title.empty()) {
        int len = static_cast<int>(title.size());
        // Centres the title, then shifts it left if it would cross the right limit. At width 40, 8
        // characters give 15, so the text fills columns 16 to 23 after its leading blank; 24
        // characters give 7, which would end at 33, so it moves back to 6.
        int at = std::max(left_limit, (w - len) / 2 - 1);
        if (at + len + 2 > right_limit) at = std::max(left_limit, right_limit - len - 2);
        top.MoveStr(at, " " + title + " ", title_attr);
      }
    }
  }
  WriteLine(0, 0, w, 1, top);

  if (h > 2) {
    DrawBuffer middle(w);
    middle.MoveChar(0, ' ', frame_attr, w);
    middle.PutChar(0, b.v);
    middle.PutChar(w - 1, b.v);
    WriteLine(0, 1, w, h - 2, middle);
  }
  if (h > 1) {
    DrawBuffer bottom(w);
    bottom.MoveChar(0, b.h, frame_attr, w);
    bottom.PutChar(0, b.bl);
    bottom.PutChar(w - 1, b.br);
    if (active && !dragging && (flags & kWfGrow) != 0 && w >= 2) {
      // The resize grip: a single-line corner in the icon colour.
      bottom.MoveChar(w - 2, kSingle.h, icon_attr, 1);
      bottom.MoveChar(w - 1, kSingle.br, icon_attr, 1);
    }
    WriteLine(0, h - 1, w, 1, bottom);
  }
}

void Frame::HandleEvent(Event& event) {
  View::HandleEvent(event);
  if (event.what != kEvMouseDown) return;
  auto* window = dynamic_cast<Window*>(owner());
  if (window == nullptr) return;
  Point m = MakeLocal(event.mouse.where);
  std::uint8_t flags = window->flags();
  int w = size().x;
  auto track_icon = [&](int x0, std::uint16_t command) {
    // The command fires when the button is released over the icon it was pressed on.
    Event e = event;
    // The copy e follows the mouse while the original event stays intact for ClearEvent. The
    // position is tested again after the loop, because the release may come somewhere other than
    // the last move.
    bool inside = true;
    while (MouseEvent(e, kEvMouseMove | kEvMouseAuto)) {
      Point p = MakeLocal(e.mouse.where);
      inside = p.y == 0 && p.x >= x0 && p.x < x0 + 3;
    }
    Point p = MakeLocal(e.mouse.where);
    inside = p.y == 0 && p.x >= x0 && p.x < x0 + 3;
    ClearEvent(event);
    if (inside) {
      Event c = Event::Command(command, window);
      PutEvent(c);
    }
  };
  Group* desk = window->owner();
  if (m.y == 0) {
    if (GetState(kSfActive) && (flags & kWfClose) != 0 && m.x >= kCloseX && m.x < kCloseX + 3) {
      track_icon(kCloseX, kCmClose);
      return;
    }
    // A double click anywhere on the top line zooms, even in an inactive window, unless the close
    // icon above took the press. Without kWfZoom it falls through to the move below.
    if ((flags & kWfZoom) != 0 &&
        (event.mouse.double_click ||
         (GetState(kSfActive) && m.x >= ZoomX(w) && m.x < ZoomX(w) + 3))) {
      if (event.mouse.double_click) {
        ClearEvent(event);
        PutEvent(Event::Command(kCmZoom, window));
      } else {
        track_icon(ZoomX(w), kCmZoom);
      }
      return;
    }
    if ((flags & kWfMove) != 0 && desk != nullptr) {
      Point min, max;
      window->SizeLimits(min, max);
      window->DragView(event, window->drag_mode() | kDmDragMove, desk->GetExtent(), min, max);
      ClearEvent(event);
    }
  } else if (m.y == size().y - 1 && m.x >= w - 2 && (flags & kWfGrow) != 0 && desk != nullptr) {
    // The last two cells of the bottom line act as the grip, and the window's own size limits
    // bound the drag.
    Point min, max;
    window->SizeLimits(min, max);
    window->DragView(event, window->drag_mode() | kDmDragGrow, desk->GetExtent(), min, max);
    ClearEvent(event);
  }
}

void Frame::SetState(std::uint16_t mask, bool enable) {
  View::SetState(mask, enable);
  // Border style, colours and icons all depend on these two states, so a change of either needs a
  // redraw.
  if ((mask & (kSfActive | kSfDragging)) != 0) DrawView();
}

std::unique_ptr<Frame> Frame::Load(streams::Stream& stream) {
  auto frame = std::make_unique<Frame>(Rect());
  frame->LoadViewFields(stream);
  return frame;
}

}  // namespace ui
