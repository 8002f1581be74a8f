#include "platform/ui/background.h"

namespace ui {

Background::Background(const Rect& bounds, std::uint8_t pattern) : View(bounds), pattern_(pattern) {
  SetGrowMode(kGfGrowHiX | kGfGrowHiY);
  SetEventMask(kEvMouseDown | kEvKeyDown | kEvCommand);
}

void Background::Draw() {
  DrawBuffer b(size().x);
  b.MoveChar(0, pattern_, MapColor(1), size().x);
  WriteLine(0, 0, size().x, size().y, b);
}

Palette Background::GetPalette() const {
  static constexpr char kPalette[] = {0x01};
  return Palette(kPalette, sizeof kPalette);
}

}  // namespace ui
