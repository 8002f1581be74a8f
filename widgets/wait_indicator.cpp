/*
 * Draws a fixed word over a blanked row, in a colour that MapColor finds through the palette from
 * GetPalette.
 */
#include "widgets/wait_indicator.h"

#include <string_view>

#include "platform/ui/draw_buffer.h"

namespace widgets {

namespace {
constexpr ui::Palette kWaitIndicatorPalette = "\x14";
constexpr std::string_view kWaitText = " Wait ";
}  // namespace

WaitIndicator::WaitIndicator(const ui::Rect& bounds) : View(bounds) {}

void WaitIndicator::Draw() {
  const std::uint8_t color = MapColor(1);
  ui::DrawBuffer b(size().x);
  // Blanks first, since the text covers only six columns.
  b.MoveChar(0, ' ', color, size().x);
  b.MoveStr(0, kWaitText, color);
  WriteLine(0, 0, size().x, size().y, b);
}

ui::Palette WaitIndicator::GetPalette() const { return kWaitIndicatorPalette; }

}  // namespace widgets
