#include "model/search_folding.h"

#include <gtest/gtest.h>

#include "platform/streams/cp866.h"

namespace model {
namespace {

using namespace streams::literals;

TEST(FoldForSearch, FoldsBothAlphabetsAndLatinPToCyrillicEr) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  const Case cases[] = {
      {"port", "\x90ORT"},  // Latin p becomes Cyrillic Р, the rest Latin capitals
      {"PORT", "\x90ORT"},  // and so does the capital P: a search for "port" finds "PORT"
      {"aA", "AA"},         // a Latin a is never the Cyrillic а that looks like it
      {"", ""},
      {"абвпрсэюя"_cp, "АБВПРСЭЮЯ"_cp},
      {"ёЁ123 .,"_cp, "ёЁ123 .,"_cp},  // ё, digits and punctuation stay
      {"\xB0\xFF", "\xB0\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldForSearch(c.in), c.out) << c.in;
}

TEST(FoldForSearch, LatinPMatchesCyrillicErInEitherCase) {
  for (std::string_view p : {"p", "P"}) {
    EXPECT_EQ(FoldForSearch(p), FoldForSearch("Р"_cp)) << p;
    EXPECT_EQ(FoldForSearch(p), FoldForSearch("р"_cp)) << p;
  }
  EXPECT_NE(FoldForSearch("a"), FoldForSearch("а"_cp));
}

TEST(LatinKeyOf, MapsCyrillicLettersToTheLatinLetterOnTheSameKey) {
  const std::string_view cyrillic = "АВГДЕЗИЙКЛМНОПРСТУФЦЧШЩЫЬЯ"_cp;
  const std::string_view latin = "FDULTPBQRKVYJGHCNEAWXIOSMZ";
  ASSERT_EQ(cyrillic.size(), latin.size());
  for (std::size_t i = 0; i < latin.size(); ++i) {
    const auto upper = static_cast<std::uint8_t>(cyrillic[i]);
    EXPECT_EQ(LatinKeyOf(upper), static_cast<std::uint8_t>(latin[i])) << i;
    const std::uint8_t lower = upper < 0x90 ? upper + 0x20 : upper + 0x50;  // а..п, р..я
    EXPECT_EQ(LatinKeyOf(lower), latin[i] - 'A' + 'a') << i;
  }
  EXPECT_EQ(LatinKeyOf(static_cast<std::uint8_t>("й"_cp[0])), 'q');
  EXPECT_EQ(LatinKeyOf(static_cast<std::uint8_t>("я"_cp[0])), 'z');
  EXPECT_EQ(LatinKeyOf(static_cast<std::uint8_t>("ф"_cp[0])), 'a');
}

TEST(LatinKeyOf, LeavesPunctuationKeysAndOtherBytesAlone) {
  for (std::string_view letter : {"Б"_cp, "Ж"_cp, "Х"_cp, "Ъ"_cp, "Э"_cp, "Ю"_cp, "б"_cp, "ж"_cp,
                                  "х"_cp, "ъ"_cp, "э"_cp, "ю"_cp, "Ё"_cp, "ё"_cp}) {
    const auto c = static_cast<std::uint8_t>(letter[0]);
    EXPECT_EQ(LatinKeyOf(c), c) << int{c};
  }
  EXPECT_EQ(LatinKeyOf('7'), '7');
  EXPECT_EQ(LatinKeyOf('a'), 'a');
}

}  // namespace
}  // namespace model
