// A line of text that other views update by broadcast, such as the count of marked cards under a
// card list.
//
// Broadcast kCmSetStatusText (4012) with info_ptr pointing to a std::string (code page 866) makes
// the line show a copy of that text; the broadcast is consumed. A null info_ptr counts as an
// empty text. The text is laid out as a static text lays it out (words wrapped, byte 3 centres a
// line, byte 13 with an optional 10 breaks one) and drawn in the fixed attribute 0x13, whatever
// palette the owner has.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/static_text.h"
#include "widgets/commands.h"

namespace widgets {

class StatusTextLine : public ui::StaticText {
 public:
  static constexpr std::uint8_t kAttribute = 0x13;

  StatusTextLine(const ui::Rect& bounds, std::string text);

  void Draw() override;
  void HandleEvent(ui::Event& event) override;
};

}  // namespace widgets
