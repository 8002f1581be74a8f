// An input line that, given an empty text as its data, shows the empty line without selecting
// it, so the first character typed starts the text rather than replacing a selection that shows
// nothing. Any other text is set as an input line sets it.
//
// Stream type 2102, stored as a framework input line.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/input_line.h"

namespace widgets {

class PlainInputLine : public ui::InputLine {
 public:
  static constexpr std::uint16_t kTypeId = 2102;

  using InputLine::InputLine;
  static std::unique_ptr<PlainInputLine> Load(streams::Stream& stream);

  void SetData(std::span<const std::uint8_t> record) override;

  std::uint16_t TypeId() const override { return kTypeId; }
};

}  // namespace widgets
