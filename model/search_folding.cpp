#include "model/search_folding.h"

#include <array>

namespace model {
namespace {

// Latin capital for each Cyrillic capital А..Я (0x80..0x9F); 0 where the key holds punctuation.
constexpr std::array<char, 32> kLatinOfCapital = {
    'F', 0,   'D', 'U', 'L', 'T', 0,   'P',  // А Б В Г Д Е Ж З
    'B', 'Q', 'R', 'K', 'V', 'Y', 'J', 'G',  // И Й К Л М Н О П
    'H', 'C', 'N', 'E', 'A', 0,   'W', 'X',  // Р С Т У Ф Х Ц Ч
    'I', 'O', 0,   'S', 'M', 0,   0,   'Z',  // Ш Щ Ъ Ы Ь Э Ю Я
};

}  // namespace

std::string FoldForSearch(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(FoldCharForSearch(static_cast<std::uint8_t>(c)));
  return out;
}

std::array<std::uint8_t, 256> SearchFoldTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<std::size_t>(c)] = FoldCharForSearch(static_cast<std::uint8_t>(c));
  }
  return table;
}

std::uint8_t LatinKeyOf(std::uint8_t c) {
  if (c >= 0x80 && c <= 0x9F) {
    const char latin = kLatinOfCapital[c - 0x80];
    return latin ? static_cast<std::uint8_t>(latin) : c;
  }
  std::uint8_t capital = 0;
  if (c >= 0xA0 && c <= 0xAF) capital = static_cast<std::uint8_t>(c - 0x20);
  if (c >= 0xE0 && c <= 0xEF) capital = static_cast<std::uint8_t>(c - 0x50);
  if (capital == 0) return c;
  const char latin = kLatinOfCapital[capital - 0x80];
  return latin ? static_cast<std::uint8_t>(latin - 'A' + 'a') : c;
}

}  // namespace model
