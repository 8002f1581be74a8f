/*
 * Builds a dialog sized to its message and inserts the message as a static text.
 */
#include "widgets/wait_window.h"

#include <algorithm>
#include <memory>

#include "platform/ui/static_text.h"

namespace widgets {

namespace {

int WidthFor(const std::string& message) {
  return std::max(WaitWindow::kMinWidth, static_cast<int>(message.size()) + 4);
}

}  // namespace

WaitWindow::WaitWindow(std::string message)
    : Dialog(ui::Rect(0, 0, WidthFor(message), kHeight), "Wait please...") {
  SetFlags(0);
  SetOptions(options() | ui::kOfCentered);
  const int width = WidthFor(message);
  const int length = static_cast<int>(message.size());
  // For 10 characters the width is 40 and left is 20 - 5 - 1 = 14; for 50 the width is 54 and left
  // is 1.
  const int left = width / 2 - length / 2 - 1;
  Insert(std::make_unique<ui::StaticText>(ui::Rect(left, 3, left + length, 4), std::move(message)));
}

}  // namespace widgets
