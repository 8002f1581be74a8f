/*
 * Finds the places to highlight in the displayed lines, either a typed text anywhere or given
 * words at word starts. Both searches fold a copy of each line byte for byte, so a position in the
 * copy is also the position in the line as displayed.
 */
#include "viewer/text_search.h"

#include <algorithm>
#include <string>

#include "model/search_folding.h"
#include "model/text_words.h"

namespace viewer {

std::vector<FoundSpan> FindText(const std::vector<std::string>& lines, std::string_view text) {
  std::vector<FoundSpan> found;
  // Without this return the loop below would never end, since an empty text matches at `at` again
  // and again.
  if (text.empty()) return found;
  const std::string wanted = model::FoldForSearch(text);
  std::string line;  // one buffer for every line's folded copy
  for (std::size_t i = 0; i < lines.size(); ++i) {
    line.assign(lines[i]);
    for (char& c : line)
      c = static_cast<char>(model::FoldCharForSearch(static_cast<std::uint8_t>(c)));
    // Resumes after the whole match: "aa" in "aaaa" gives columns 1-2 and 3-4, but not 2-3.
    for (std::size_t at = line.find(wanted); at != std::string::npos;
         at = line.find(wanted, at + wanted.size())) {
      const auto column = static_cast<std::int32_t>(at + 1);
      // Columns count from 1 and the end is inclusive: a match of 3 characters at index 4 spans
      // columns 5 to 7.
      found.push_back({static_cast<std::int32_t>(i), column,
                       column + static_cast<std::int32_t>(wanted.size()) - 1, 0});
    }
  }
  return found;
}

std::vector<FoundSpan> FindWordStarts(const std::vector<std::string>& lines,
                                      const std::vector<std::string>& words) {
  std::vector<FoundSpan> found;
  std::string line;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    line.assign(lines[i]);
    for (char& c : line)
      c = static_cast<char>(model::FoldCharForSearch(static_cast<std::uint8_t>(c)));
    for (std::size_t at = 0; at < line.size(); ++at) {
      const bool starts_word =
          model::IsWordByte(static_cast<std::uint8_t>(line[at])) &&
          (at == 0 || !model::IsWordByte(static_cast<std::uint8_t>(line[at - 1])));
      if (!starts_word) continue;
      for (const std::string& word : words) {
        // compare stops at the line's end, so a word longer than the rest does not match. What
        // follows the match is not tested: "car" also marks the start of "cart".
        if (word.empty() || line.compare(at, word.size(), word) != 0) continue;
        const auto column = static_cast<std::int32_t>(at + 1);
        found.push_back({static_cast<std::int32_t>(i), column,
                         column + static_cast<std::int32_t>(word.size()) - 1, 0});
      }
    }
  }
  return found;
}

}  // namespace viewer
