#include "widgets/plain_input_line.h"

#include <string>

namespace widgets {

std::unique_ptr<PlainInputLine> PlainInputLine::Load(streams::Stream& stream) {
  auto line = std::make_unique<PlainInputLine>(ui::Rect(), 0);
  line->LoadInputLineFields(stream);
  return line;
}

void PlainInputLine::SetData(std::span<const std::uint8_t> record) {
  // A validator that transfers the data reads the record its own way.
  const bool plain = validator() == nullptr || (validator()->options() & ui::kVoTransfer) == 0;
  if (plain && !record.empty() && record[0] == 0) {
    SetFields(0, 0, 0, 0, std::string());
    DrawView();
    return;
  }
  InputLine::SetData(record);
}

}  // namespace widgets
