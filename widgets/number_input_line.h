// An input line for a 16-bit signed number (stream type 2003), for dialogs stored in resource
// files; the program builds none itself.
//
// Its stored form is an ordinary input line's. Its part of a dialog record has the size an input
// line of the same maximum length would have (maximum length + 1 bytes); the value takes the
// first 2 bytes, little-endian, and the rest is left as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/streams/status.h"
#include "platform/streams/stream.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/input_line.h"

namespace widgets {

class NumberInputLine : public ui::InputLine {
 public:
  static constexpr std::uint16_t kTypeId = 2003;

  NumberInputLine(const ui::Rect& bounds, int max_length) : InputLine(bounds, max_length) {}

  static std::unique_ptr<NumberInputLine> Load(streams::Stream& stream);
  std::uint16_t TypeId() const override { return kTypeId; }

  // Shows the value in decimal, right-aligned with leading blanks in a field max_length() wide.
  void SetValue(std::int16_t value);
  // The text read as a decimal integer after leading blanks, cut to its low 16 bits; 0 when the
  // text is no integer (trailing characters, no digits, beyond the 32-bit range). While the text
  // is still the one SetValue showed, the value given there, so a value wider than the field
  // comes back whole instead of as the digits that fit.
  std::int16_t Value() const;

  // The record holds the value in its first 2 bytes; a record shorter than that transfers nothing.
  void GetData(std::span<std::uint8_t> record) const override;
  void SetData(std::span<const std::uint8_t> record) override;

 private:
  // What SetValue showed and the value it was given.
  std::string shown_text_;
  std::optional<std::int16_t> shown_value_;
};

// Parses a decimal integer after leading blanks, with an optional sign; nullopt when anything
// else follows, there are no digits, or the number is beyond the 32-bit range.
std::optional<std::int32_t> ParseDecimal(std::string_view text);

// Enters the number input line (2003) into `registry`. Fails with DuplicateType when taken.
streams::Status RegisterNumberInputLine(streams::TypeRegistry& registry);

}  // namespace widgets
