/*
 * Lets an input line exchange a 16-bit number with a dialog record. SetData and GetData handle the
 * two bytes and go through SetValue and Value, which turn the number into text and back;
 * ParseDecimal does the strict reading of typed text.
 */
#include "widgets/number_input_line.h"

#include <cstdint>
#include <string>

namespace widgets {

std::unique_ptr<NumberInputLine> NumberInputLine::Load(streams::Stream& stream) {
  auto line = std::make_unique<NumberInputLine>(ui::Rect(), 0);
  line->LoadInputLineFields(stream);
  return line;
}

void NumberInputLine::SetValue(std::int16_t value) {
  std::string digits = std::to_string(value);
  const std::size_t width = static_cast<std::size_t>(max_length());
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  SetText(digits);
  // Reads the text back from the line rather than keeping the digits, so the comparison in Value
  // also holds when the line has shortened them.
  shown_text_ = text();
  shown_value_ = value;
}

std::int16_t NumberInputLine::Value() const {
  if (shown_value_.has_value() && text() == shown_text_) return *shown_value_;
  const std::optional<std::int32_t> parsed = ParseDecimal(text());
  if (!parsed.has_value()) return 0;
  // 70000 comes back as 4464, its low 16 bits, and 65535 as -1.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(*parsed & 0xFFFF));
}

void NumberInputLine::GetData(std::span<std::uint8_t> record) const {
  if (record.size() < 2) return;
  const auto value = static_cast<std::uint16_t>(Value());
  record[0] = static_cast<std::uint8_t>(value & 0xFF);
  record[1] = static_cast<std::uint8_t>(value >> 8);
}

void NumberInputLine::SetData(std::span<const std::uint8_t> record) {
  if (record.size() < 2) return;
  // The low byte comes first: 0x2C, 0x01 gives 300.
  SetValue(static_cast<std::int16_t>(record[0] | record[1] << 8));
}

std::optional<std::int32_t> ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // Blank text and a lone sign end here.
  if (i == text.size()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    magnitude = magnitude * 10 + (text[i] - '0');
    // The limit is one above INT32_MAX so that -2147483648 can pass; stopping inside the loop also
    // keeps a long row of digits from overflowing the 64-bit magnitude.
    if (magnitude > std::int64_t{1} << 31) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

streams::Status RegisterNumberInputLine(streams::TypeRegistry& registry) {
  return registry.Register<NumberInputLine>(NumberInputLine::kTypeId, "number input line");
}

}  // namespace widgets
