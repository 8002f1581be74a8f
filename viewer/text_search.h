// The text search of the article view: every occurrence of a text in the displayed lines, found
// after case folding (model/search_folding.h), so that a search for "p" also finds "P" and the
// Cyrillic "р" and "Р" that look alike. The words the full-text search found are marked the same
// way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "viewer/link_index.h"

namespace viewer {

// The search line holds at most this many characters.
inline constexpr int kSearchTextLength = 70;

// The occurrences of `text` in `lines`, in line and column order, each within one line; an
// occurrence is looked for again only after the end of the previous one, so they never overlap.
// An empty text finds nothing.
std::vector<FoundSpan> FindText(const std::vector<std::string>& lines, std::string_view text);

// Where the full-text search found its words (model/text_words.h): every place in `lines` where
// one of `words` (folded, as SearchWords gives them) begins a word, in line and column order.
// Spans of different words may overlap; each lies within one line.
std::vector<FoundSpan> FindWordStarts(const std::vector<std::string>& lines,
                                      const std::vector<std::string>& words);

}  // namespace viewer
