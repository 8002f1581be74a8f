/*
 * Exercises the primitive reads and writes of a stream through MemoryStream, comparing them with
 * bytes spelled out in hex. Reading and writing share one position, so a test that reads back what
 * it wrote has to seek first. An error sticks to the stream: later reads yield zeros or empty
 * strings until ClearError is called.
 */
#include "platform/streams/stream.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/streams/memory_stream.h"
#include "tests/platform/streams/test_util.h"

namespace streams {
namespace {

using testing::Hex;

TEST(Stream, ReadsLittleEndianPrimitives) {
  const std::string bytes = Hex("7F 34 12 FE FF 78 56 34 12 FF FF FF FF 03 61 62 63");
  MemoryStream in(Borrowed{bytes});
  EXPECT_EQ(in.ReadU8(), 0x7F);
  EXPECT_EQ(in.ReadU16(), 0x1234);
  EXPECT_EQ(in.ReadI16(), -2);
  EXPECT_EQ(in.ReadU32(), 0x12345678u);
  EXPECT_EQ(in.ReadI32(), -1);
  EXPECT_EQ(in.ReadPString(), "abc");
  EXPECT_TRUE(in.ok()) << in.status().ToString();
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(Stream, WritesWhatItReadsBack) {
  MemoryStream out;
  out.WriteU8(0x7F);
  out.WriteU16(0x1234);
  out.WriteI16(-2);
  out.WriteU32(0x12345678u);
  out.WriteI32(-1);
  out.WritePString("abc");
  out.WriteRect({{1, -2}, {300, 4}});
  EXPECT_EQ(out.data(), Hex("7F 34 12 FE FF 78 56 34 12 FF FF FF FF 03 61 62 63"
                            "01 00 FE FF 2C 01 04 00"));
  // The values before the rectangle take 1 + 2 + 2 + 4 + 4 + 4 = 17 bytes, the last 4 being the
  // length byte and "abc". The rectangle itself is four signed 16-bit numbers, so 300 is 2C 01 and
  // -2 is FE FF.
  out.Seek(17);
  EXPECT_EQ(out.ReadRect(), (Rect{{1, -2}, {300, 4}}));
}

TEST(Stream, TruncatedReadYieldsZerosAndKeepsTheFirstError) {
  const std::string bytes = Hex("01 02 03");
  MemoryStream in(Borrowed{bytes});
  EXPECT_EQ(in.ReadU16(), 0x0201);
  // One byte is left where four are needed. The value is 0 rather than a partial 3, and the
  // message names offset 2, where this read began.
  EXPECT_EQ(in.ReadU32(), 0u);
  EXPECT_EQ(in.status().code(), StatusCode::kTruncated);
  const std::string first = in.status().message();
  EXPECT_NE(first.find("offset 2"), std::string::npos) << first;
  // Later reads give zeros and leave the first failure in place.
  EXPECT_EQ(in.ReadU8(), 0);
  EXPECT_EQ(in.ReadPString(), "");
  EXPECT_EQ(in.status().message(), first);
}

TEST(Stream, StringLongerThanTheDataIsTruncatedWithoutAllocating) {
  // The length byte promises 255 characters but two follow; the result is empty, not the two that
  // exist.
  const std::string bytes = Hex("FF 61 62");
  MemoryStream in(Borrowed{bytes});
  EXPECT_EQ(in.ReadPString(), "");
  EXPECT_EQ(in.status().code(), StatusCode::kTruncated);

  const std::string long_bytes = Hex("FF FF 61");
  MemoryStream long_in(Borrowed{long_bytes});
  EXPECT_EQ(long_in.ReadLongString(), "");
  EXPECT_EQ(long_in.status().code(), StatusCode::kTruncated);
}

TEST(Stream, RefusesToWriteAStringOver255BytesInsteadOfCuttingIt) {
  MemoryStream out;
  out.WritePString(std::string(256, 'x'));
  EXPECT_EQ(out.status().code(), StatusCode::kBadLength);
  // Not even the length byte may be written, or a reader would take what follows for the text.
  EXPECT_EQ(out.data(), "");
  // The refusal would otherwise stay in the status and make the ok() check below fail.
  out.ClearError();
  out.WritePString(std::string(255, 'x'));
  EXPECT_TRUE(out.ok());
  EXPECT_EQ(out.data().size(), 256u);
}

TEST(Stream, CharSetKeepsBitNOfByteNDiv8) {
  MemoryStream out;
  out.WriteCharSet(CharSet::Of("09A"));
  const std::string bytes = std::string(out.data());
  ASSERT_EQ(bytes.size(), 32u);
  // '0' = 0x30 and '9' = 0x39 fall in bytes 6 and 7; 'A' = 0x41 is bit 1 of byte 8.
  EXPECT_EQ(static_cast<unsigned char>(bytes[6]), 0x01);
  EXPECT_EQ(static_cast<unsigned char>(bytes[7]), 0x02);
  EXPECT_EQ(static_cast<unsigned char>(bytes[8]), 0x02);
  out.Seek(0);
  const CharSet set = out.ReadCharSet();
  EXPECT_TRUE(set.Has('0'));
  EXPECT_TRUE(set.Has('A'));
  EXPECT_FALSE(set.Has('1'));
}

TEST(Stream, SeekBeyondTheEndFails) {
  MemoryStream in(std::string("abc"));
  // The end itself is a valid position, since appending starts there.
  in.Seek(3);
  EXPECT_TRUE(in.ok());
  in.Seek(4);
  EXPECT_EQ(in.status().code(), StatusCode::kInvalidArgument);
}

TEST(MemoryStream, OverwritesBeforeTheEndAndAppendsAtIt) {
  MemoryStream stream(std::string("abcd"));
  // From position 2, X and Y replace c and d, and Z extends the data from 4 to 5 bytes.
  stream.Seek(2);
  stream.WriteBytes("XYZ");
  EXPECT_EQ(stream.data(), "abXYZ");
  EXPECT_EQ(stream.Position(), 5u);
}

TEST(MemoryStream, BorrowedBytesAreReadOnly) {
  const std::string bytes = "abc";
  MemoryStream stream(Borrowed{bytes});
  stream.WriteU8(1);
  EXPECT_EQ(stream.status().code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(bytes, "abc");
}

}  // namespace
}  // namespace streams
