// The frame of a window: the border with the title, the close box, the window number and the
// zoom icon. It moves and resizes its window when dragged with the mouse.
#pragma once

#include <memory>

#include "platform/ui/view.h"

namespace ui {

class Frame : public View {
 public:
  static constexpr std::uint16_t kTypeId = 2;

  explicit Frame(const Rect& bounds);

  std::uint16_t TypeId() const override { return kTypeId; }
  static std::unique_ptr<Frame> Load(streams::Stream& stream);

  void Draw() override;
  void HandleEvent(Event& event) override;
  void SetState(std::uint16_t mask, bool enable) override;
  Palette GetPalette() const override;
};

}  // namespace ui
