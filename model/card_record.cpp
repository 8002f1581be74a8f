/*
 * Keeps a card as one byte image and turns its fields into values and back at fixed offsets.
 * Numbers pass through the little-endian helpers and texts through TextAt and SetTextAt, so the
 * image in memory is also the stored form, and Load and Store move it whole. The attribute byte
 * lies outside the image and follows it in the stream. Load checks the text lengths before it
 * hands out a card; CopyImageIn does not, so TextAt limits the length again.
 */
#include "model/card_record.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace model {

namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: bytes 45 01
// (hex) give 0x0145, which is 325.
std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void PutU16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t GetU32(const std::uint8_t* p) {
  // Each byte is widened to unsigned first, since 0x80 or more shifted by 24 as int would run into
  // the sign bit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutU32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

struct TextField {
  std::size_t offset;
  std::size_t max;
  const char* name;
};

constexpr TextField kTextFields[] = {
    {CardRecord::kTitleOffset, CardRecord::kTitleMax, "Title"},
    {CardRecord::kInfo1Offset, CardRecord::kInfoMax, "Info1"},
    {CardRecord::kInfo2Offset, CardRecord::kInfoMax, "Info2"},
    {CardRecord::kMarkFirstOffset, CardRecord::kMarkMax, "MarkFirst"},
    {CardRecord::kMarkSecondOffset, CardRecord::kMarkMax, "MarkSecond"},
};

}  // namespace

CardRecord::CardRecord(std::int16_t topic, std::int32_t number) {
  SetTopic(topic);
  SetArticleNo(number);
  SetDate(CardDate{});
}

std::unique_ptr<CardRecord> CardRecord::Load(streams::Stream& stream) {
  auto card = std::make_unique<CardRecord>();
  stream.ReadBytes(card->image_.data(), card->image_.size());
  card->attribute_ = stream.ReadU8();
  // A short read must end here, before lengths are taken from an image that may be only partly
  // filled.
  if (!stream.ok()) return nullptr;
  for (const TextField& field : kTextFields) {
    // A Title length of 60 ends at offset 62, just before ArticleNo; 61 fails the whole record.
    const std::size_t length = card->image_[field.offset];
    if (length > field.max) {
      stream.SetError(streams::Status::BadLength("card " + std::string(field.name) + " of " +
                                                 std::to_string(length) + " bytes, at most " +
                                                 std::to_string(field.max)));
      return nullptr;
    }
  }
  return card;
}

void CardRecord::Store(streams::Stream& stream) const {
  stream.WriteBytes(image_.data(), image_.size());
  stream.WriteU8(attribute_);
}

std::unique_ptr<CardRecord> CardRecord::Clone() const {
  auto copy = std::make_unique<CardRecord>();
  copy->image_ = image_;
  copy->attribute_ = attribute_;
  return copy;
}

std::int16_t CardRecord::Topic() const {
  return static_cast<std::int16_t>(GetU16(&image_[kTopicOffset]));
}

void CardRecord::SetTopic(std::int16_t topic) {
  PutU16(&image_[kTopicOffset], static_cast<std::uint16_t>(topic));
}

std::int32_t CardRecord::ArticleNo() const {
  return static_cast<std::int32_t>(GetU32(&image_[kArticleNoOffset]));
}

void CardRecord::SetArticleNo(std::int32_t number) {
  // Negative numbers survive the unsigned form: -5 is held as FB FF FF FF, and ArticleNo() casts
  // it back to -5.
  PutU32(&image_[kArticleNoOffset], static_cast<std::uint32_t>(number));
}

CardDate CardRecord::Date() const {
  return CardDate{image_[kDateOffset], image_[kDateOffset + 1],
                  static_cast<std::int16_t>(GetU16(&image_[kDateOffset + 2]))};
}

void CardRecord::SetDate(const CardDate& date) {
  image_[kDateOffset] = date.day;
  image_[kDateOffset + 1] = date.month;
  PutU16(&image_[kDateOffset + 2], static_cast<std::uint16_t>(date.year));
}

void CardRecord::CopyImageOut(void* destination) const {
  std::memcpy(destination, image_.data(), image_.size());
}

void CardRecord::CopyImageIn(const void* source) {
  Image copy;
  std::memcpy(copy.data(), source, copy.size());
  image_ = copy;
}

std::string_view CardRecord::TextAt(std::size_t offset, std::size_t max) const {
  const std::size_t length = std::min<std::size_t>(image_[offset], max);
  // The view points into image_: it must not outlive the card, and a later setter changes what it
  // shows.
  return std::string_view(reinterpret_cast<const char*>(&image_[offset + 1]), length);
}

// "AB" set as Info1 puts 2 at offset 67, the letters at 68 and 69, and zeros from 70 to 97.
void CardRecord::SetTextAt(std::size_t offset, std::size_t max, std::string_view text) {
  const std::size_t length = std::min(text.size(), max);
  image_[offset] = static_cast<std::uint8_t>(length);
  std::memcpy(&image_[offset + 1], text.data(), length);
  // Clearing the unused tail keeps equal cards byte-equal, which stored lists are compared by.
  std::memset(&image_[offset + 1 + length], 0, max - length);
}

streams::Status RegisterCardRecord(streams::TypeRegistry& registry) {
  return registry.Register<CardRecord>(CardRecord::kTypeId, "card");
}

}  // namespace model
