// The description of one table field as stored data holds it (stream type 2113): its number,
// name, type, subtype and length. The program reads and writes it only as part of stored data.
//
// Stored form after the type id (39 bytes):
//   field number 2, name 33 (a length byte, then up to 32 bytes, padded with zeros),
//   type 1, subtype 1, length 2.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/streams/status.h"
#include "platform/streams/stream.h"
#include "platform/streams/streamable.h"
#include "platform/streams/type_registry.h"

namespace widgets {

class FieldDescription : public streams::Streamable {
 public:
  static constexpr std::uint16_t kTypeId = 2113;
  static constexpr std::size_t kMaxNameLength = 32;

  FieldDescription() = default;
  // The name is cut to kMaxNameLength bytes.
  FieldDescription(std::int16_t number, std::string name, std::uint8_t type, std::uint8_t subtype,
                   std::int16_t length);

  // Reads the fields (after the type id); nullptr when the stream fails. A stored name length
  // above 32 is damage (BadLength).
  static std::unique_ptr<FieldDescription> Load(streams::Stream& stream);
  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

  std::int16_t number() const { return number_; }
  const std::string& name() const { return name_; }
  std::uint8_t type() const { return type_; }
  std::uint8_t subtype() const { return subtype_; }
  std::int16_t length() const { return length_; }

 private:
  std::int16_t number_ = 0;
  std::string name_;
  std::uint8_t type_ = 0;
  std::uint8_t subtype_ = 0;
  std::int16_t length_ = 0;
};

}  // namespace widgets
