#include "platform/ui/indicator.h"

#include <algorithm>
#include <string>

namespace ui {
namespace {

// 1 the frame line of an active window, 2 while the window is dragged.
constexpr Palette kIndicatorPalette = "\x02\x03";

constexpr std::uint8_t kDoubleLine = 0xCD;  // ═
constexpr std::uint8_t kSingleLine = 0xC4;  // ─
constexpr std::uint8_t kModifiedMark = '*';
// The column of the colon: room for a space and five digits of the line before it (a text of
// kMaxBufferSize bytes has at most 65521 lines).
constexpr int kColonX = 7;

}  // namespace

Indicator::Indicator(const Rect& bounds) : View(bounds) { SetGrowMode(kGfGrowLoY | kGfGrowHiY); }

std::unique_ptr<Indicator> Indicator::Load(streams::Stream& stream) {
  auto indicator = std::make_unique<Indicator>(Rect());
  indicator->LoadViewFields(stream);
  return indicator;
}

void Indicator::SetValue(Point location, bool modified) {
  if (location == location_ && modified == modified_) return;
  location_ = location;
  modified_ = modified;
  DrawView();
}

void Indicator::Draw() {
  const bool dragging = GetState(kSfDragging);
  const std::uint8_t color = MapColor(dragging ? 2 : 1);
  DrawBuffer b(size().x);
  b.MoveChar(0, dragging ? kSingleLine : kDoubleLine, color, size().x);
  if (modified_) b.PutChar(0, kModifiedMark);
  const std::string line = " " + std::to_string(location_.y + 1);
  const std::string column = std::to_string(location_.x + 1) + " ";
  const int at = std::max(1, kColonX - static_cast<int>(line.size()));
  b.MoveStr(at, line + ":" + column, color);
  WriteLine(0, 0, size().x, 1, b);
}

void Indicator::SetState(std::uint16_t mask, bool enable) {
  View::SetState(mask, enable);
  if ((mask & kSfDragging) != 0) DrawView();
}

Palette Indicator::GetPalette() const { return kIndicatorPalette; }

}  // namespace ui
