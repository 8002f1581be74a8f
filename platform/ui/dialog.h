// A dialog: a gray, movable window that runs modally. Esc cancels, Enter presses the default
// button (through a kCmDefault broadcast), Tab and Shift+Tab move the focus.
#pragma once

#include <string>

#include "platform/ui/window.h"

namespace ui {

class Dialog : public Window {
 public:
  Dialog(const Rect& bounds, std::string title);

  void HandleEvent(Event& event) override;
  // Cancel is always allowed; other endings ask the subviews.
  bool Valid(std::uint16_t command) override;
  Palette GetPalette() const override;
};

}  // namespace ui
