// The desktop's background: every cell the same pattern character in colour 1.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/view.h"

namespace ui {

class Background : public View {
 public:
  // 0xB0 is the light shade block of code page 866.
  static constexpr std::uint8_t kDefaultPattern = 0xB0;

  static constexpr std::uint16_t kTypeId = 30;

  Background(const Rect& bounds, std::uint8_t pattern = kDefaultPattern);

  std::uint16_t TypeId() const override { return kTypeId; }
  // View fields, then the pattern character.
  void Store(streams::Stream& stream) const override;
  static std::unique_ptr<Background> Load(streams::Stream& stream);

  std::uint8_t pattern() const { return pattern_; }
  void Draw() override;
  Palette GetPalette() const override;

 private:
  std::uint8_t pattern_;
};

}  // namespace ui
