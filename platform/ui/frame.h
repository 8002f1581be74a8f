// The frame of a window: the border with the title, the close box, the window number and the
// zoom icon. It moves and resizes its window when dragged with the mouse.
#pragma once

#include "platform/ui/view.h"

namespace ui {

class Frame : public View {
 public:
  explicit Frame(const Rect& bounds);

  void Draw() override;
  void HandleEvent(Event& event) override;
  void SetState(std::uint16_t mask, bool enable) override;
  Palette GetPalette() const override;
};

}  // namespace ui
