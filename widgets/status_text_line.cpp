/*
 * Draws wrapped text in a fixed attribute and replaces it when a broadcast arrives. The handler
 * stores the new text through SetText, and Draw lays it out afresh each time.
 */
#include "widgets/status_text_line.h"

#include <vector>

#include "platform/ui/draw_buffer.h"
#include "platform/ui/text_layout.h"

namespace widgets {

StatusTextLine::StatusTextLine(const ui::Rect& bounds, std::string text)
    : StaticText(bounds, std::move(text)) {
  SetEventMask(event_mask() | ui::kEvBroadcast);
}

void StatusTextLine::Draw() {
  const std::string text = GetText();
  const std::vector<ui::TextLine> lines = ui::LayoutText(text, size().x, size().y);
  for (int y = 0; y < size().y; ++y) {
    ui::DrawBuffer b(size().x);
    // Blanks the full row first, so rows past the last text line, and cells beside a short one,
    // lose what a longer text left there.
    b.MoveChar(0, ' ', kAttribute, size().x);
    if (y < static_cast<int>(lines.size())) {
      const ui::TextLine& line = lines[static_cast<std::size_t>(y)];
      b.MoveBuf(line.indent, line.text, kAttribute);
    }
    WriteLine(0, y, size().x, 1, b);
  }
}

void StatusTextLine::HandleEvent(ui::Event& event) {
  StaticText::HandleEvent(event);
  if (event.what == ui::kEvBroadcast && event.message.command == kCmSetStatusText) {
    const auto* text = static_cast<const std::string*>(event.message.info_ptr);
    // SetText redraws.
    SetText(text != nullptr ? *text : std::string());
    ClearEvent(event);
  }
}

}  // namespace widgets
