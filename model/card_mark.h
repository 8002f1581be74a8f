// A saved attribute byte of one card, by article number (stream type 658).
//
// Stored form: ArticleNo 4 (signed, little-endian), then the attribute byte.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/streams/status.h"
#include "platform/streams/stream.h"
#include "platform/streams/streamable.h"
#include "platform/streams/type_registry.h"

namespace model {

class CardMark : public streams::Streamable {
 public:
  static constexpr std::uint16_t kTypeId = 658;

  CardMark(std::int32_t article_no, std::uint8_t attribute)
      : article_no_(article_no), attribute_(attribute) {}

  // Reads the fields (after the type id); nullptr when the stream fails.
  static std::unique_ptr<CardMark> Load(streams::Stream& stream);

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

  std::int32_t article_no() const { return article_no_; }
  std::uint8_t attribute() const { return attribute_; }

 private:
  std::int32_t article_no_;
  std::uint8_t attribute_;
};

// Enters CardMark (658) into `registry`; DuplicateType when it is there already.
streams::Status RegisterCardMark(streams::TypeRegistry& registry);

}  // namespace model
