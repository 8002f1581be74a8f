#include "viewer/text_search.h"

#include <string>

#include "model/search_folding.h"

namespace viewer {

std::vector<FoundSpan> FindText(const std::vector<std::string>& lines, std::string_view text) {
  std::vector<FoundSpan> found;
  if (text.empty()) return found;
  const std::string wanted = model::FoldForSearch(text);
  std::string line;  // one buffer for every line's folded copy
  for (std::size_t i = 0; i < lines.size(); ++i) {
    line.assign(lines[i]);
    for (char& c : line)
      c = static_cast<char>(model::FoldCharForSearch(static_cast<std::uint8_t>(c)));
    for (std::size_t at = line.find(wanted); at != std::string::npos;
         at = line.find(wanted, at + wanted.size())) {
      const auto column = static_cast<std::int32_t>(at + 1);
      found.push_back({static_cast<std::int32_t>(i), column,
                       column + static_cast<std::int32_t>(wanted.size()) - 1, 0});
    }
  }
  return found;
}

}  // namespace viewer
