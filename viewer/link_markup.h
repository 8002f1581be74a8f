// The inline link markup of stored article texts, and its parse.
//
// A link is written in the stored lines as "{", the visible text, "|", the target name and "}".
// The visible text may run over several lines; the target and its "}" normally stand on the
// line of the "|". A "{" opens a link only when, searching forward from it, the first "|" comes
// before the first "}" and both are found within the search limit; every other "{" stays
// ordinary text. The parse removes the markup and leaves the visible text, so the number of
// lines never changes.
//
// The forward search measures distance as a running column counted from the start of the
// brace's line, in the line's current state (earlier links on it already reduced to their
// visible text). It gives up before a line when the count of the lines already passed reaches
// kSearchLimit, and the character then counts as not found. Stored lines hold at most 255
// characters, so this bounds every search to some 130 lines.
//
// The same scan decides, for the link editing of link_editing.h, which braces open links and
// where their markup lies, so link numbers of the parse and brace numbers of the stored text
// always agree. Everything here is pure: no I/O, no state between calls, linear in the size of
// the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/link_index.h"

namespace viewer {

// A forward search stops before a line once the count of the lines passed reaches this.
inline constexpr std::int32_t kSearchLimit = 32497;

// Where one link's markup lies in the stored lines: 0-based line indexes and 0-based character
// indexes into the stored (unchanged) lines.
struct LinkMarkup {
  std::size_t brace_line = 0;
  std::size_t brace = 0;  // the "{"
  std::size_t bar_line = 0;
  std::size_t bar = 0;  // the "|"
  // One past the last markup character on the bar line: past the "}" when the "}" stands on the
  // bar line (the target lies between), else bar + 1 (the target is empty, and the text after
  // the bar, a later "}" included, stays visible).
  std::size_t bar_end = 0;

  bool operator==(const LinkMarkup&) const = default;
};

// A link found in stored lines: its markup there, and the span it becomes in the displayed
// text (key set).
struct MarkedLink {
  LinkMarkup markup;
  LinkSpan span;
};

// Every link of the stored lines, in text order, which is also key order for lines of at most
// 255 characters.
std::vector<MarkedLink> FindLinks(const std::vector<std::string>& stored);

// Removes the markup of `links` (a subsequence, in text order, of what FindLinks gave for these
// same lines) from `lines`, keeping the visible text.
void StripMarkup(std::vector<std::string>& lines, const std::vector<MarkedLink>& links);

// The parse of an opened text: turns `lines` in place into the displayed lines and adds every
// link to `index`, in order. The links already in `index` stay.
void ParseLinkMarkup(std::vector<std::string>& lines, LinkIndex& index);

// The same parse, keeping only the displayed lines: what the full-text search looks at
// (model::ArticleTextIndex::ShowLines).
void ShowStoredLines(std::vector<std::string>& lines);

}  // namespace viewer
