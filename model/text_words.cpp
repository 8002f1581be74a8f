/*
 * Cuts code page 866 text into distinct folded words, using one routine for displayed lines and
 * search texts so that both follow the same rules. The rules themselves are also spelled out as a
 * string, which differs whenever the word bytes or the folding do.
 */
#include "model/text_words.h"

#include <unordered_set>

#include "model/search_folding.h"

namespace model {
namespace {

// Adds the words of `text` (code page 866, any case) to *words unless `seen` holds them.
void AddWords(std::string_view text, std::unordered_set<std::string>* seen,
              std::vector<std::string>* words) {
  std::string word;
  auto flush = [&] {
    // The set has no order, so the vector keeps the first-met one; adjacent separators leave an
    // empty word, which is skipped.
    if (!word.empty() && seen->insert(word).second) words->push_back(word);
    word.clear();
  };
  for (char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    if (IsWordByte(b)) {
      word.push_back(static_cast<char>(FoldCharForSearch(b)));
    } else {
      flush();
    }
  }
  // A word that runs to the end of the text has no separator to flush it.
  flush();
}

}  // namespace

std::vector<std::string> FoldedWords(const std::vector<std::string>& lines) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> words;
  for (const std::string& line : lines) AddWords(line, &seen, &words);
  return words;
}

std::vector<std::string> SearchWords(std::string_view text) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> words;
  AddWords(text, &seen, &words);
  return words;
}

std::string TextWordsDefinition() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string definition = "words of displayed lines, links as their visible text; word bytes ";
  for (int c = 0; c < 256; c += 4) {
    int nibble = 0;
    for (int i = 0; i < 4; ++i) {
      // The lowest byte takes the lowest bit: '8', '9', ':' and ';' give binary 0011, the digit 3.
      if (IsWordByte(static_cast<std::uint8_t>(c + i))) nibble |= 1 << i;
    }
    definition.push_back(kDigits[nibble]);
  }
  definition += "; fold ";
  for (std::uint8_t b : SearchFoldTable()) {
    definition.push_back(kDigits[b >> 4]);
    definition.push_back(kDigits[b & 15]);
  }
  return definition;
}

}  // namespace model
