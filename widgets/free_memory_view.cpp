#include "widgets/free_memory_view.h"

#include "platform/os/clock.h"
#include "platform/ui/draw_buffer.h"

namespace widgets {

FreeMemoryView::FreeMemoryView(const ui::Rect& bounds, Source source)
    : View(bounds), source_(source ? std::move(source) : Source(&os::FreeMemory)) {
  // It stays in the bottom-right corner when the screen changes size.
  SetGrowMode(ui::kGfGrowAll);
}

std::string FreeMemoryView::Format(std::int64_t bytes, int width) {
  if (bytes < 0) bytes = 0;
  std::string text = std::to_string(bytes);
  static constexpr char kUnits[] = {'K', 'M', 'G', 'T'};
  for (char unit : kUnits) {
    if (static_cast<int>(text.size()) <= width) break;
    bytes /= 1024;
    text = std::to_string(bytes) + unit;
  }
  return text;
}

void FreeMemoryView::Draw() {
  shown_ = source_();
  const std::uint8_t color = MapColor(2);
  const int width = size().x;
  const std::string text = Format(shown_, width);
  ui::DrawBuffer b(width);
  b.MoveChar(0, ' ', color, width);
  const int start = width - static_cast<int>(text.size());
  b.MoveStr(start > 0 ? start : 0, text, color);
  WriteLine(0, 0, width, size().y, b);
}

void FreeMemoryView::Refresh() {
  // Only what the view shows matters: a change below its unit sends nothing to the terminal.
  const std::int64_t now = source_();
  if (now == shown_) return;
  if (Format(now, size().x) == Format(shown_, size().x)) {
    shown_ = now;
    return;
  }
  DrawView();
}

}  // namespace widgets
