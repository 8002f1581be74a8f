// The words of article texts, as the full-text search sees them.
//
// A word is a run of letters and digits of code page 866: the Latin letters, the Cyrillic letters
// with Ё, Є, Ї, Ў and their small letters, and 0 to 9; every other byte separates words. Words
// are compared after FoldForSearch (search_folding.h), so small and capital letters are alike, and
// so are p, P, р and Р. A search word finds the words that begin with it: "ссылк" finds "Ссылка"
// and "ссылки".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// Whether byte `c` belongs to words.
constexpr bool IsWordByte(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF7);
}

// The distinct folded words of `lines` (displayed lines, markup removed), in the order they are
// first met. No word runs over the end of a line.
std::vector<std::string> FoldedWords(const std::vector<std::string>& lines);

// The words of a search text, folded, each once, in the order given.
std::vector<std::string> SearchWords(std::string_view text);

// The rules the word index of the texts is made by (the word bytes and the folding); an index
// made by other rules is made anew.
std::string TextWordsDefinition();

}  // namespace model
