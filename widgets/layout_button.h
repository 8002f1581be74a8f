// A button whose hot key answers to either keyboard layout by the search folding of the card
// layer: after the focused control has passed on a key, a character that folds to the same
// capital as the title's hot key presses the button ("~p~" answers to the Latin p and the
// Cyrillic р alike). Alt with the hot key and Space while focused press it as any button.
//
// Stream type 2101, stored as a framework button.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/streams/status.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/button.h"

namespace widgets {

// The search-folded character after the first "~" of a title; 0 when it has none.
std::uint8_t FoldedHotKey(std::string_view title);

class LayoutButton : public ui::Button {
 public:
  static constexpr std::uint16_t kTypeId = 2101;

  using Button::Button;
  static std::unique_ptr<LayoutButton> Load(streams::Stream& stream);

  void HandleEvent(ui::Event& event) override;

  std::uint16_t TypeId() const override { return kTypeId; }
};

}  // namespace widgets
