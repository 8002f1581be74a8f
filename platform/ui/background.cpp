/*
 * Fills a view with one pattern character and stores that character after the view's own fields.
 */
#include "platform/ui/background.h"

#include "platform/streams/stream.h"

namespace ui {

Background::Background(const Rect& bounds, std::uint8_t pattern) : View(bounds), pattern_(pattern) {
  SetGrowMode(kGfGrowHiX | kGfGrowHiY);
  SetEventMask(kEvMouseDown | kEvKeyDown | kEvCommand);
}

void Background::Draw() {
  DrawBuffer b(size().x);
  b.MoveChar(0, pattern_, MapColor(1), size().x);
  // The buffer holds a single row, which is repeated over the full height.
  WriteLine(0, 0, size().x, size().y, b);
}

Palette Background::GetPalette() const {
  static constexpr char kPalette[] = {0x01};
  return Palette(kPalette, sizeof kPalette);
}

void Background::Store(streams::Stream& stream) const {
  View::Store(stream);
  stream.WriteU8(pattern_);
}

std::unique_ptr<Background> Background::Load(streams::Stream& stream) {
  auto background = std::make_unique<Background>(Rect());
  background->LoadViewFields(stream);
  background->pattern_ = stream.ReadU8();
  // Returned even after a failed read; Stream::ReadObject discards such an object by the stream's
  // status.
  return background;
}

}  // namespace ui
