// A catalogue card in memory: the byte image of a "carts" row and one attribute byte.
//
// Image layout (137 bytes, little-endian; a text is a length byte, then its code page 866 bytes;
// the bytes after a text's end are unspecified and kept as they are):
//
//   off  size  field
//     0     2  Topic        16-bit signed
//     2    61  Title        up to 60 characters
//    63     4  ArticleNo    32-bit signed; negative for a withdrawn card
//    67    31  Info1        up to 30 characters
//    98    31  Info2        up to 30 characters
//   129     2  MarkFirst    up to 1 character
//   131     2  MarkSecond   up to 1 character
//   133     4  Date         day 1, month 1, year 16-bit
//
// Stream record (type 12001, 140 bytes): type id E1 2E, the image, the attribute byte. The
// attribute byte is no table field: card lists fill it from their saved marks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/streams/status.h"
#include "platform/streams/stream.h"
#include "platform/streams/streamable.h"
#include "platform/streams/type_registry.h"

namespace model {

struct CardDate {
  std::uint8_t day = 1;
  std::uint8_t month = 1;
  std::int16_t year = 1990;
  bool operator==(const CardDate&) const = default;
};

class CardRecord : public streams::Streamable {
 public:
  static constexpr std::uint16_t kTypeId = 12001;

  static constexpr std::size_t kImageSize = 137;
  static constexpr std::size_t kStoredSize = 2 + kImageSize + 1;  // with the type id

  static constexpr std::size_t kTopicOffset = 0;
  static constexpr std::size_t kTitleOffset = 2;
  static constexpr std::size_t kTitleMax = 60;
  static constexpr std::size_t kArticleNoOffset = 63;
  static constexpr std::size_t kInfo1Offset = 67;
  static constexpr std::size_t kInfo2Offset = 98;
  static constexpr std::size_t kInfoMax = 30;
  static constexpr std::size_t kMarkFirstOffset = 129;
  static constexpr std::size_t kMarkSecondOffset = 131;
  static constexpr std::size_t kMarkMax = 1;
  static constexpr std::size_t kDateOffset = 133;

  using Image = std::array<std::uint8_t, kImageSize>;

  // A new card of `topic` numbered `number`: empty texts, date 1.1.1990, attribute 0. Every byte
  // of the image not named by a field is 0.
  explicit CardRecord(std::int16_t topic = 0, std::int32_t number = 0);
  static std::unique_ptr<CardRecord> Create(std::int16_t topic, std::int32_t number) {
    return std::make_unique<CardRecord>(topic, number);
  }

  // Reads the image and the attribute byte (the type id is read already). Fails with Truncated
  // for a short stream and with BadLength when a text's length byte passes its field (the image
  // would then hold bytes of the next field as text); returns nullptr then.
  static std::unique_ptr<CardRecord> Load(streams::Stream& stream);

  std::uint16_t TypeId() const override { return kTypeId; }
  // Writes the image and the attribute byte.
  void Store(streams::Stream& stream) const override;

  // A card of its own for the caller, with the same image and attribute byte.
  std::unique_ptr<CardRecord> Clone() const;

  std::int16_t Topic() const;
  void SetTopic(std::int16_t topic);
  std::int32_t ArticleNo() const;
  void SetArticleNo(std::int32_t number);

  // The texts. A getter never reads past its field, even when a length byte brought in by
  // CopyImageIn is too large. A setter cuts the text to the field's width, as the table does.
  std::string_view Title() const { return TextAt(kTitleOffset, kTitleMax); }
  void SetTitle(std::string_view text) { SetTextAt(kTitleOffset, kTitleMax, text); }
  std::string_view Info1() const { return TextAt(kInfo1Offset, kInfoMax); }
  void SetInfo1(std::string_view text) { SetTextAt(kInfo1Offset, kInfoMax, text); }
  std::string_view Info2() const { return TextAt(kInfo2Offset, kInfoMax); }
  void SetInfo2(std::string_view text) { SetTextAt(kInfo2Offset, kInfoMax, text); }
  std::string_view MarkFirst() const { return TextAt(kMarkFirstOffset, kMarkMax); }
  void SetMarkFirst(std::string_view text) { SetTextAt(kMarkFirstOffset, kMarkMax, text); }
  std::string_view MarkSecond() const { return TextAt(kMarkSecondOffset, kMarkMax); }
  void SetMarkSecond(std::string_view text) { SetTextAt(kMarkSecondOffset, kMarkMax, text); }

  CardDate Date() const;
  void SetDate(const CardDate& date);

  std::uint8_t Attribute() const { return attribute_; }
  void SetAttribute(std::uint8_t attribute) { attribute_ = attribute; }

  const Image& image() const { return image_; }
  // Copies the 137-byte image to `destination`.
  void CopyImageOut(void* destination) const;
  // Copies 137 bytes from `source` into the image. `source` may overlap the image (the bytes go
  // through a temporary copy).
  void CopyImageIn(const void* source);

 private:
  std::string_view TextAt(std::size_t offset, std::size_t max) const;
  void SetTextAt(std::size_t offset, std::size_t max, std::string_view text);

  Image image_{};
  std::uint8_t attribute_ = 0;
};

// Enters the card (12001) into `registry`. Fails with DuplicateType when it is there already.
streams::Status RegisterCardRecord(streams::TypeRegistry& registry);

}  // namespace model
