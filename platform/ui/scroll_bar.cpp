/*
 * Maps a value within a range to a thumb cell, and maps mouse presses, drags and keys back to
 * values. HandleEvent asks PartAt what was hit, takes the change from StepFor or the position from
 * ValueAt, and passes the result to SetValue. SetValue, SetRange and SetStep all end in SetParams,
 * which clamps, stores, redraws and broadcasts. Draw and PartAt both use ThumbPos, so the thumb
 * drawn is the one that reacts to a press.
 */
#include "platform/ui/scroll_bar.h"

#include <algorithm>

#include "platform/streams/stream.h"
#include "platform/ui/commands.h"
#include "platform/ui/group.h"
#include "platform/ui/key_codes.h"

namespace ui {

namespace {

// page area, arrows, thumb
constexpr Palette kScrollBarPalette = "\x04\x05\x05";

}  // namespace

ScrollBar::ScrollBar(const Rect& bounds)
    : View(bounds), chars_(bounds.Width() == 1 ? kVerticalChars : kHorizontalChars) {
  SetGrowMode(bounds.Width() == 1 ? (kGfGrowLoX | kGfGrowHiX | kGfGrowHiY)
                                  : (kGfGrowLoY | kGfGrowHiX | kGfGrowHiY));
}

void ScrollBar::SetParams(int value, int min, int max, int page_step, int arrow_step) {
  max = std::max(max, min);
  // clamp needs min <= max, so max is raised first: value 7 with min 5 and max 3 ends as 5 in the
  // range 5..5.
  value = std::clamp(value, min, max);
  const bool value_changed = value != value_;
  const bool changed = value_changed || min != min_ || max != max_;
  value_ = value;
  min_ = min;
  max_ = max;
  page_step_ = page_step;
  arrow_step_ = arrow_step;
  if (changed) DrawView();
  // Sent last, so a receiver that reads value() or the range gets the new numbers.
  if (value_changed) Message(owner(), kEvBroadcast, kCmScrollBarChanged, this);
}

void ScrollBar::SetValue(int value) { SetParams(value, min_, max_, page_step_, arrow_step_); }

void ScrollBar::SetRange(int min, int max) { SetParams(value_, min, max, page_step_, arrow_step_); }

void ScrollBar::SetStep(int page_step, int arrow_step) {
  SetParams(value_, min_, max_, page_step, arrow_step);
}

int ScrollBar::ThumbPos() const {
  const int room = Length() - 3;  // cells between the arrows, less one for the thumb itself
  // An empty range would divide by zero below.
  if (room <= 0 || max_ <= min_) return 1;
  long long offset = static_cast<long long>(value_ - min_) * room;
  // Adding half the range rounds to the nearest cell: with length 13, range 0..100 and value 50,
  // room is 10 and (500 + 50) / 100 gives 5, so cell 6. The maximum lands on the last cell before
  // the arrow.
  int p = 1 + static_cast<int>((offset + (max_ - min_) / 2) / (max_ - min_));
  // Loaded values may lie outside the range; the thumb stays between the arrows.
  return std::clamp(p, 1, Length() - 2);
}

int ScrollBar::ValueAt(int p) const {
  const int room = Length() - 3;
  if (room <= 0) return min_;
  long long v = static_cast<long long>(p - 1) * (max_ - min_);
  // The inverse of ThumbPos: cell 6 of a bar of length 13 over 0..100 gives (500 + 5) / 10 = 50.
  // The two end cells give exactly min and max, but with more values than cells a drag skips some
  // in between.
  return min_ + static_cast<int>((v + room / 2) / room);
}

int ScrollBar::PartAt(int p) const {
  // Positions past an end count as that end's arrow, so a caller tracking the mouse must test
  // separately that it is still on the bar.
  if (p <= 0) return -1;
  if (p >= Length() - 1) return 1;
  int thumb = ThumbPos();
  if (p < thumb) return -2;
  if (p > thumb) return 2;
  return 0;
}

int ScrollBar::StepFor(int part) const {
  switch (part) {
    case -1:
      return -arrow_step_;
    case 1:
      return arrow_step_;
    case -2:
      return -page_step_;
    case 2:
      return page_step_;
    default:
      return 0;
  }
}

void ScrollBar::Draw() {
  const int len = Length();
  if (len < 3) {
    View::Draw();
    return;
  }
  const std::uint8_t page = MapColor(1);
  const std::uint8_t controls = MapColor(2);
  const std::uint8_t thumb = MapColor(3);
  DrawBuffer b(std::max(len, 0));
  b.MoveChar(0, chars_[0], controls, 1);
  if (max_ <= min_) {
    b.MoveChar(1, chars_[4], page, len - 2);
  } else {
    b.MoveChar(1, chars_[2], page, len - 2);
    b.MoveChar(ThumbPos(), chars_[3], thumb, 1);
  }
  b.MoveChar(len - 1, chars_[1], controls, 1);
  if (Vertical()) {
    // The buffer holds the bar as one row, so a vertical bar writes it out one cell per screen
    // row.
    for (int y = 0; y < len; ++y)
      WriteBuf(0, y, 1, 1, b.Cells().subspan(static_cast<std::size_t>(y), 1));
  } else {
    WriteLine(0, 0, len, 1, b);
  }
}

void ScrollBar::HandleEvent(Event& event) {
  View::HandleEvent(event);
  if (event.what == kEvMouseDown) {
    Message(owner(), kEvBroadcast, kCmScrollBarClicked, this);
    auto along = [&](const Event& e) {
      Point p = MakeLocal(e.mouse.where);
      return Vertical() ? p.y : p.x;
    };
    const int part = PartAt(along(event));
    Event e = event;
    if (part == 0) {
      // Drag the thumb.
      while (MouseEvent(e, kEvMouseMove)) {
        // The clamp lets a mouse beyond either end hold the thumb at min or max.
        SetValue(ValueAt(std::clamp(along(e), 1, Length() - 2)));
      }
    } else {
      SetValue(value_ + StepFor(part));
      // Held down on an arrow or a page area: repeat while the mouse stays on that part.
      while (MouseEvent(e, kEvMouseAuto)) {
        // Paging brings the thumb towards the mouse; once it reaches or passes that cell PartAt
        // gives another part, so the stepping stops instead of swinging back.
        if (MouseInView(e.mouse.where) && PartAt(along(e)) == part)
          SetValue(value_ + StepFor(part));
      }
    }
    ClearEvent(event);
    return;
  }
  if (event.what != kEvKeyDown || !GetState(kSfVisible)) return;
  int v = value_;
  const KeyCode key = event.key_down.key_code;
  if (Vertical()) {
    switch (key) {
      case kKeyUp:
        v -= arrow_step_;
        break;
      case kKeyDown:
        v += arrow_step_;
        break;
      case kKeyPgUp:
        v -= page_step_;
        break;
      case kKeyPgDn:
        v += page_step_;
        break;
      case kKeyCtrlPgUp:
        v = min_;
        break;
      case kKeyCtrlPgDn:
        v = max_;
        break;
      default:
        return;
    }
  } else {
    switch (key) {
      case kKeyLeft:
        v -= arrow_step_;
        break;
      case kKeyRight:
        v += arrow_step_;
        break;
      case kKeyCtrlLeft:
        v -= page_step_;
        break;
      case kKeyCtrlRight:
        v += page_step_;
        break;
      case kKeyHome:
        v = min_;
        break;
      case kKeyEnd:
        v = max_;
        break;
      default:
        return;
    }
  }
  // v may be past the range here; SetValue clamps it. The key is consumed even at a limit, while
  // keys not listed above return with the event untouched.
  SetValue(v);
  ClearEvent(event);
}

Palette ScrollBar::GetPalette() const { return kScrollBarPalette; }

void ScrollBar::Store(streams::Stream& stream) const {
  View::Store(stream);
  stream.WriteI16(static_cast<std::int16_t>(value_));
  stream.WriteI16(static_cast<std::int16_t>(min_));
  stream.WriteI16(static_cast<std::int16_t>(max_));
  stream.WriteI16(static_cast<std::int16_t>(page_step_));
  stream.WriteI16(static_cast<std::int16_t>(arrow_step_));
  stream.WriteBytes(chars_.data(), chars_.size());
}

std::unique_ptr<ScrollBar> ScrollBar::Load(streams::Stream& stream) {
  auto bar = std::make_unique<ScrollBar>(Rect());
  bar->LoadViewFields(stream);
  // Fields are set directly, in the order Store wrote them, so loading neither clamps nor
  // broadcasts. The characters read last replace those the constructor chose.
  bar->value_ = stream.ReadI16();
  bar->min_ = stream.ReadI16();
  bar->max_ = stream.ReadI16();
  bar->page_step_ = stream.ReadI16();
  bar->arrow_step_ = stream.ReadI16();
  stream.ReadBytes(bar->chars_.data(), bar->chars_.size());
  return bar;
}

}  // namespace ui
