/*
 * Keeps an offset into a larger area equal to the values of up to two scroll bars. A bar's
 * broadcast, ScrollTo and a resize all lead to ScrollDraw, which copies the bar values into delta_
 * and redraws on a difference. SetLimit works the other way, setting the bars' ranges from the
 * area and view sizes.
 */
#include "platform/ui/scroller.h"

#include <algorithm>

#include "platform/streams/stream.h"
#include "platform/ui/commands.h"

namespace ui {

namespace {

// normal text, selected text
constexpr Palette kScrollerPalette = "\x06\x07";

}  // namespace

Scroller::Scroller(const Rect& bounds, ScrollBar* h_scroll_bar, ScrollBar* v_scroll_bar)
    : View(bounds), h_scroll_bar_(h_scroll_bar), v_scroll_bar_(v_scroll_bar) {
  SetOptions(options() | kOfSelectable);
  SetEventMask(event_mask() | kEvBroadcast);
}

void Scroller::ScrollDraw() {
  Point d{h_scroll_bar_ != nullptr ? h_scroll_bar_->value() : delta_.x,
          v_scroll_bar_ != nullptr ? v_scroll_bar_->value() : delta_.y};
  if (d == delta_) return;
  delta_ = d;
  SetCursor(cursor().x, cursor().y);
  DrawView();
}

void Scroller::ScrollTo(int x, int y) {
  if (h_scroll_bar_ != nullptr) h_scroll_bar_->SetValue(x);
  if (v_scroll_bar_ != nullptr) v_scroll_bar_->SetValue(y);
  if (h_scroll_bar_ == nullptr) delta_.x = x;
  if (v_scroll_bar_ == nullptr) delta_.y = y;
  ScrollDraw();
  // ScrollDraw can't notice a move along an axis without a bar, since delta_ already holds it, so
  // that case draws explicitly.
  if (h_scroll_bar_ == nullptr || v_scroll_bar_ == nullptr) DrawView();
}

void Scroller::SetLimit(int x, int y) {
  limit_ = {x, y};
  if (h_scroll_bar_ != nullptr) {
    // A width of 80 over an area of 200 gives the range 0..120 and a page step of 79, so one
    // column stays in sight; an area smaller than the view gives 0..0.
    h_scroll_bar_->SetParams(h_scroll_bar_->value(), 0, std::max(0, x - size().x),
                             std::max(1, size().x - 1), h_scroll_bar_->arrow_step());
  }
  if (v_scroll_bar_ != nullptr) {
    v_scroll_bar_->SetParams(v_scroll_bar_->value(), 0, std::max(0, y - size().y),
                             std::max(1, size().y - 1), v_scroll_bar_->arrow_step());
  }
}

void Scroller::ChangeBounds(const Rect& bounds) {
  View::ChangeBounds(bounds);
  // Needs the new size, so it follows the base call. The bars may clamp: at offset 120 of 200,
  // widening from 80 to 100 pulls the bar back to 100, which ScrollDraw then takes over.
  SetLimit(limit_.x, limit_.y);
  ScrollDraw();
}

void Scroller::HandleEvent(Event& event) {
  View::HandleEvent(event);
  // The null test matters because an absent bar is also null and would match a broadcast that
  // carries no pointer.
  if (event.what == kEvBroadcast && event.message.command == kCmScrollBarChanged &&
      event.message.info_ptr != nullptr &&
      (event.message.info_ptr == h_scroll_bar_ || event.message.info_ptr == v_scroll_bar_)) {
    ScrollDraw();
  }
}

void Scroller::ShowBars() {
  // The bars show while the scroller is active.
  bool show = GetState(kSfActive) && GetState(kSfSelected);
  for (ScrollBar* bar : {h_scroll_bar_, v_scroll_bar_}) {
    if (bar == nullptr) continue;
    if (show) {
      bar->Show();
    } else {
      bar->Hide();
    }
  }
}

void Scroller::SetState(std::uint16_t mask, bool enable) {
  View::SetState(mask, enable);
  // ShowBars reads the state bits, so the base must have set them first.
  if ((mask & (kSfActive | kSfSelected)) != 0) ShowBars();
}

Palette Scroller::GetPalette() const { return kScrollerPalette; }

void Scroller::Store(streams::Stream& stream) const {
  View::Store(stream);
  WritePeerRef(stream, *this, h_scroll_bar_);
  WritePeerRef(stream, *this, v_scroll_bar_);
  stream.WriteI16(static_cast<std::int16_t>(delta_.x));
  stream.WriteI16(static_cast<std::int16_t>(delta_.y));
  stream.WriteI16(static_cast<std::int16_t>(limit_.x));
  stream.WriteI16(static_cast<std::int16_t>(limit_.y));
}

void Scroller::LoadScrollerFields(streams::Stream& stream) {
  LoadViewFields(stream);
  // Takes the member's address because the sibling may not be loaded yet; the scroller must stay
  // where it is until the group is complete.
  ReadPeerRef(stream, &h_scroll_bar_);
  ReadPeerRef(stream, &v_scroll_bar_);
  delta_.x = stream.ReadI16();
  delta_.y = stream.ReadI16();
  limit_.x = stream.ReadI16();
  limit_.y = stream.ReadI16();
}

std::unique_ptr<Scroller> Scroller::Load(streams::Stream& stream) {
  auto scroller = std::make_unique<Scroller>(Rect(), nullptr, nullptr);
  scroller->LoadScrollerFields(stream);
  return scroller;
}

}  // namespace ui
