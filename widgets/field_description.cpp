/*
 * Converts a table field's description between memory and a fixed-size stored record. Store and
 * Load go through the members in the same order, and the name travels as a 33-byte area, so a
 * change to one needs the same change in the other.
 */
#include "widgets/field_description.h"

#include <string>

namespace widgets {

FieldDescription::FieldDescription(std::int16_t number, std::string name, std::uint8_t type,
                                   std::uint8_t subtype, std::int16_t length)
    : number_(number), name_(std::move(name)), type_(type), subtype_(subtype), length_(length) {
  // Store relies on this cut: a longer name would not fit its area.
  if (name_.size() > kMaxNameLength) name_.resize(kMaxNameLength);
}

std::unique_ptr<FieldDescription> FieldDescription::Load(streams::Stream& stream) {
  auto field = std::make_unique<FieldDescription>();
  field->number_ = stream.ReadI16();
  const std::string name_area = stream.ReadBytes(kMaxNameLength + 1);
  field->type_ = stream.ReadU8();
  field->subtype_ = stream.ReadU8();
  field->length_ = stream.ReadI16();
  // The length byte means something only once the reads have succeeded.
  if (!stream.ok()) return nullptr;
  const auto length = static_cast<std::uint8_t>(name_area[0]);
  if (length > kMaxNameLength) {
    stream.SetError(streams::Status::BadLength("field name of " + std::to_string(length) +
                                               " bytes in a 32-byte area"));
    return nullptr;
  }
  field->name_ = name_area.substr(1, length);
  return field;
}

void FieldDescription::Store(streams::Stream& stream) const {
  stream.WriteI16(number_);
  // The name "AB" becomes 2, 'A', 'B' and 30 zeros.
  std::string area(kMaxNameLength + 1, '\0');
  area[0] = static_cast<char>(name_.size());
  area.replace(1, name_.size(), name_);
  stream.WriteBytes(area);
  stream.WriteU8(type_);
  stream.WriteU8(subtype_);
  stream.WriteI16(length_);
}

}  // namespace widgets
