/*
 * Reads and writes a card mark as five bytes, the article number and then the attribute, and
 * registers the type so that streams can load it by its id.
 */
#include "model/card_mark.h"

namespace model {

std::unique_ptr<CardMark> CardMark::Load(streams::Stream& stream) {
  const std::int32_t article_no = stream.ReadI32();
  const std::uint8_t attribute = stream.ReadU8();
  if (!stream.ok()) return nullptr;
  return std::make_unique<CardMark>(article_no, attribute);
}

void CardMark::Store(streams::Stream& stream) const {
  stream.WriteI32(article_no_);
  stream.WriteU8(attribute_);
}

streams::Status RegisterCardMark(streams::TypeRegistry& registry) {
  return registry.Register<CardMark>(CardMark::kTypeId, "card mark");
}

}  // namespace model
