// Case folding for comparing texts, and the keyboard-layout letter map.
//
// Titles are compared after folding: Latin and Cyrillic small letters become capitals, and the
// Latin small "p" becomes the Cyrillic capital Er (the two look alike, and users type either).
// LatinKeyOf turns a Cyrillic letter typed on the Russian layout into the Latin letter printed on
// the same key, so a mark typed in either layout ends up the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace model {

// One code page 866 byte folded.
constexpr std::uint8_t FoldCharForSearch(std::uint8_t c) {
  if (c == 0x70) return 0x90;                                              // p -> Р
  if (c >= 0x61 && c <= 0x7A) return static_cast<std::uint8_t>(c - 0x20);  // a..z -> A..Z
  if (c >= 0xA0 && c <= 0xAF) return static_cast<std::uint8_t>(c - 0x20);  // а..п -> А..П
  if (c >= 0xE0 && c <= 0xEF) return static_cast<std::uint8_t>(c - 0x50);  // р..я -> Р..Я
  return c;
}

// The text folded byte by byte; same length.
std::string FoldForSearch(std::string_view text);

// The Latin letter on the key of a Cyrillic letter (case kept); every other byte unchanged.
std::uint8_t LatinKeyOf(std::uint8_t c);

}  // namespace model
