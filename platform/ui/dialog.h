// A dialog: a gray, movable window that runs modally. Esc cancels, Enter presses the default
// button (through a kCmDefault broadcast), Tab and Shift+Tab move the focus.
#pragma once

#include <memory>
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

  static constexpr std::uint16_t kTypeId = 10;
  std::uint16_t TypeId() const override { return kTypeId; }
  // Stored as a window; a dialog adds nothing.
  static std::unique_ptr<Dialog> Load(streams::Stream& stream);

 protected:
  explicit Dialog(StreamLoadTag tag) : Window(tag) {}
};

}  // namespace ui
