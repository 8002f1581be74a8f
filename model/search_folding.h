// Case folding for comparing texts, and the keyboard-layout letter map.
//
// Titles are compared after folding: Latin and Cyrillic small letters become capitals, and the
// Latin "p" and "P" become the Cyrillic capital Er, so p, P, р and Р are one letter (the Latin and
// Cyrillic letters look alike and users type either). No other Latin letter stands for a
// Cyrillic one: "a" and "а" stay two letters.
// LatinKeyOf turns a Cyrillic letter typed on the Russian layout into the Latin letter printed on
// the same key, so a mark typed in either layout ends up the same.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace model {

// One code page 866 byte folded.
constexpr std::uint8_t FoldCharForSearch(std::uint8_t c) {
  if (c == 0x70 || c == 0x50) return 0x90;                                 // p, P -> Р
  if (c >= 0x61 && c <= 0x7A) return static_cast<std::uint8_t>(c - 0x20);  // a..z -> A..Z
  if (c >= 0xA0 && c <= 0xAF) return static_cast<std::uint8_t>(c - 0x20);  // а..п -> А..П
  if (c >= 0xE0 && c <= 0xEF) return static_cast<std::uint8_t>(c - 0x50);  // р..я -> Р..Я
  return c;
}

// The text folded byte by byte; same length.
std::string FoldForSearch(std::string_view text);

// FoldCharForSearch of every byte, as the engine's search indexes fold with it.
std::array<std::uint8_t, 256> SearchFoldTable();

// The Latin letter on the key of a Cyrillic letter (case kept); every other byte unchanged.
std::uint8_t LatinKeyOf(std::uint8_t c);

}  // namespace model
