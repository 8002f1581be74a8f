/*
 * Checks a card record, which keeps its fields at fixed offsets in a 137-byte image, with the
 * attribute held beside it. In a stream the type id comes first, then the image, then the
 * attribute. The tests fill cards through the setters or copy whole images in and out, then
 * compare raw bytes, since equal cards must have equal images. Reading goes through a registry
 * that the fixture has given the card type.
 */
#include "model/card_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"

namespace model {
namespace {

using namespace streams::literals;

std::string Stored(const CardRecord& card) {
  streams::MemoryStream out;
  out.WriteObject(card);
  EXPECT_TRUE(out.ok()) << out.status().ToString();
  return std::string(out.data());
}

class CardRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(RegisterCardRecord(registry_).ok()); }

  std::unique_ptr<CardRecord> Read(std::string_view bytes, streams::Status* status) {
    streams::MemoryStream in(streams::Borrowed{bytes});
    in.set_registry(registry_);
    auto card = in.ReadObjectAs<CardRecord>();
    *status = in.status();
    return card;
  }

  streams::TypeRegistry registry_;
};

TEST_F(CardRecordTest, NewCardStreamsAsTypeIdEmptyFieldsDateAndAttribute) {
  const auto card = CardRecord::Create(0x0102, 0x0A0B0C0D);
  // The type id E1 2E is followed by topic 0x0102, low byte first.
  std::string expected = "\xE1\x2E\x02\x01";
  expected += std::string(61, '\0');  // title: length 0
  expected += "\x0D\x0C\x0B\x0A";
  // Two info texts of 30 characters and two marks of one, each with a length byte in front.
  expected += std::string(31 + 31 + 2 + 2, '\0');
  // Day 1, month 1 and year 0x07C6, which is 1990, then the attribute.
  expected += std::string("\x01\x01\xC6\x07\x00", 5);
  ASSERT_EQ(expected.size(), CardRecord::kStoredSize);
  EXPECT_EQ(Stored(*card), expected);
  EXPECT_EQ(card->Date(), (CardDate{1, 1, 1990}));
  EXPECT_EQ(card->Attribute(), 0);
  EXPECT_EQ(card->Title(), "");
}

TEST_F(CardRecordTest, FieldsSitAtTheirOffsetsLittleEndian) {
  CardRecord card;
  card.SetTopic(-2);
  card.SetArticleNo(-5);
  card.SetTitle("Физика"_cp);
  card.SetInfo1("i1");
  card.SetInfo2("i2");
  card.SetMarkFirst("*");
  card.SetMarkSecond("\xFF");
  card.SetDate({31, 12, 2023});
  const auto& image = card.image();
  struct Case {
    std::size_t offset;
    std::string bytes;
  };
  // Each offset is the one before plus that field's width: the title takes 61 bytes from 2, so the
  // number starts at 63 and the first info text at 67. The date's year 2023 is 0x07E7, stored as
  // E7 07, and ends the image at 137.
  const Case cases[] = {
      {0, "\xFE\xFF"},          {2, "\x06" + std::string("Физика"_cp)},
      {63, "\xFB\xFF\xFF\xFF"}, {67, "\x02i1"},
      {98, "\x02i2"},           {129, "\x01*"},
      {131, "\x01\xFF"},        {133, "\x1F\x0C\xE7\x07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[c.offset]), c.bytes.size()),
              c.bytes);
  }
  EXPECT_EQ(card.Topic(), -2);
  EXPECT_EQ(card.ArticleNo(), -5);
  EXPECT_EQ(card.Title(), "Физика"_cp);
  EXPECT_EQ(card.MarkSecond(), "\xFF");
  EXPECT_EQ(card.Date(), (CardDate{31, 12, 2023}));
}

TEST_F(CardRecordTest, SettersCutTextsToTheirFieldWidths) {
  CardRecord card;
  card.SetTitle(std::string(70, 't'));
  card.SetInfo1(std::string(40, 'a'));
  card.SetInfo2(std::string(31, 'b'));
  card.SetMarkFirst("xy");
  EXPECT_EQ(card.Title(), std::string(60, 't'));
  EXPECT_EQ(card.Info1(), std::string(30, 'a'));
  EXPECT_EQ(card.Info2(), std::string(30, 'b'));
  EXPECT_EQ(card.MarkFirst(), "x");
  EXPECT_EQ(card.ArticleNo(), 0);  // nothing spilled into the next field
  // A shorter text clears what a longer one left, so equal cards have equal images.
  card.SetTitle("t");
  // This card never held a long title, so the images match only if the shorter title also cleared
  // the bytes left of the 60 before.
  CardRecord other;
  other.SetTitle("t");
  other.SetInfo1(std::string(30, 'a'));
  other.SetInfo2(std::string(30, 'b'));
  other.SetMarkFirst("x");
  EXPECT_EQ(card.image(), other.image());
}

TEST_F(CardRecordTest, StoredCardReadsBackWithTheSameBytes) {
  auto card = CardRecord::Create(7, 1234);
  card->SetTitle("Статья о ссылках"_cp);
  card->SetInfo1("first");
  card->SetInfo2("second");
  card->SetMarkFirst("+");
  card->SetDate({9, 5, 1995});
  // A value above 127 shows that the attribute is read back unsigned.
  card->SetAttribute(200);
  const std::string bytes = Stored(*card);
  streams::Status status;
  const auto read = Read(bytes, &status);
  ASSERT_TRUE(read) << status.ToString();
  EXPECT_EQ(read->image(), card->image());
  EXPECT_EQ(read->Attribute(), 200);
  EXPECT_EQ(Stored(*read), bytes);
  const auto clone = read->Clone();
  EXPECT_EQ(Stored(*clone), bytes);
}

TEST_F(CardRecordTest, TruncatedRecordIsAnErrorAtEveryLength) {
  const std::string bytes = Stored(*CardRecord::Create(1, 2));
  // Starts after the 2-byte type id, so each cut falls inside the card's own data.
  for (std::size_t length = 2; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    streams::Status status;
    EXPECT_FALSE(Read(std::string_view(bytes).substr(0, length), &status));
    EXPECT_EQ(status.code(), streams::StatusCode::kTruncated);
  }
}

TEST_F(CardRecordTest, TextLengthPastItsFieldIsAnError) {
  struct Case {
    std::size_t offset;
    std::uint8_t length;
  };
  // The lengths are one more than the field holds, as 61 for a title of 60, or the largest a byte
  // can give.
  const Case cases[] = {{2, 61}, {67, 31}, {98, 255}, {129, 2}, {131, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::string bytes = Stored(*CardRecord::Create(1, 2));
    // The offsets count within the image; the 2 skips the type id stored before it.
    bytes[2 + c.offset] = static_cast<char>(c.length);
    streams::Status status;
    EXPECT_FALSE(Read(bytes, &status));
    EXPECT_EQ(status.code(), streams::StatusCode::kBadLength);
  }
}

TEST_F(CardRecordTest, CopiedImagesAreTakenAsTheyAreAndReadWithinTheirFields) {
  auto card = CardRecord::Create(3, 4);
  card->SetTitle("title");
  CardRecord::Image buffer;
  card->CopyImageOut(buffer.data());
  EXPECT_EQ(buffer, card->image());

  // Copying an image onto itself is safe and changes nothing.
  card->CopyImageIn(card->image().data());
  EXPECT_EQ(card->Title(), "title");

  buffer[CardRecord::kTitleOffset] = 0xFF;  // a damaged length byte
  CardRecord other;
  // Unlike a read from a stream, copying an image in checks nothing and keeps the bad length byte.
  // The getter limits what it returns, so a length of 255 gives 60 characters and does not run
  // into the next field.
  other.CopyImageIn(buffer.data());
  EXPECT_EQ(other.image(), buffer);
  EXPECT_EQ(other.Title().size(), CardRecord::kTitleMax);
  EXPECT_EQ(other.Topic(), 3);
}

TEST_F(CardRecordTest, RegisteringTwiceIsRefused) {
  // The first registration was made by SetUp.
  EXPECT_EQ(RegisterCardRecord(registry_).code(), streams::StatusCode::kDuplicateType);
}

}  // namespace
}  // namespace model
