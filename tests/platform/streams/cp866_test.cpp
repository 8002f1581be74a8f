/*
 * Checks conversion between UTF-8 and the one-byte code page CP866, both for literals at compile
 * time and for text at run time, including replacement of what cannot be converted.
 */
#include "platform/streams/cp866.h"

#include <gtest/gtest.h>

namespace streams {
namespace {

TEST(Cp866, LiteralConvertsAtCompileTime) {
  constexpr std::string_view title = "Опции"_cp;
  // Five Cyrillic letters take ten bytes in UTF-8 but five in CP866.
  static_assert(title.size() == 5);
  EXPECT_EQ(title, "\x8E\xAF\xE6\xA8\xA8");
  EXPECT_EQ("ЁёА яЯ"_cp, "\xF0\xF1\x80\x20\xEF\x9F");
  EXPECT_EQ("═╗░"_cp, "\xCD\xBB\xB0");
}

TEST(Cp866, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  int replaced = -1;
  EXPECT_EQ(Utf8ToCp866(Cp866ToUtf8(all), '?', &replaced), all);
  EXPECT_EQ(replaced, 0);
}

TEST(Cp866, GlyphsOfControlBytesMapBack) {
  // Byte 0 is left out; the glyph mapping is only checked from 1 up.
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(UnicodeToCp866(Cp866ToGlyph(static_cast<std::uint8_t>(b))), b) << b;
  }
}

TEST(Cp866, MissingAndMalformedCharactersAreReplacedAndCounted) {
  struct Case {
    std::string_view utf8;
    std::string_view expected;
    int replaced;
  };
  // The euro literal is split because "b" would otherwise be read as another hex digit of \xAC. A
  // well-formed but missing character counts once, malformed input per rejected byte.
  const Case cases[] = {
      {"a\xE2\x82\xAC"
       "b",
       "a?b", 1},                  // euro sign: not in the code page
      {"\xFF\xFE", "??", 2},       // bytes that start no sequence
      {"\xD0", "?", 1},            // truncated sequence
      {"\xC0\xAF", "??", 2},       // overlong slash
      {"\xED\xA0\x80", "???", 3},  // surrogate
      {"Жук", "\x86\xE3\xAA", 0},
  };
  for (const Case& c : cases) {
    int replaced = -1;
    EXPECT_EQ(Utf8ToCp866(c.utf8, '?', &replaced), c.expected) << c.utf8;
    EXPECT_EQ(replaced, c.replaced) << c.utf8;
  }
}

}  // namespace
}  // namespace streams
