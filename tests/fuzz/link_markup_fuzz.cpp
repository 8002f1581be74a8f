// The article markup parse over arbitrary lines (the input split at line feeds, each line cut to
// the 255 bytes a stored line holds). The parse keeps the number of lines, removes exactly the
// markup FindLinks names (a "{", and a "|" with the target and "}" after it), and gives links in
// ascending key order whose spans lie inside the displayed lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "viewer/link_index.h"
#include "viewer/link_markup.h"

namespace {

std::vector<std::string> StoredLines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t end = bytes.find('\n');
    lines.emplace_back(bytes.substr(0, std::min<std::size_t>(end, 255)));
    if (end == std::string_view::npos) return lines;
    bytes.remove_prefix(end + 1);
  }
}

// The markup of one link points at a "{" and a "|" in the stored lines, the "|" after the "{",
// and ends at the "}" on the bar line or just after the "|".
bool MarkupFits(const viewer::LinkMarkup& m, const std::vector<std::string>& stored) {
  if (m.brace_line >= stored.size() || m.bar_line >= stored.size()) return false;
  const std::string& brace_line = stored[m.brace_line];
  const std::string& bar_line = stored[m.bar_line];
  if (m.brace >= brace_line.size() || brace_line[m.brace] != '{') return false;
  if (m.bar >= bar_line.size() || bar_line[m.bar] != '|') return false;
  if (m.bar_line < m.brace_line || (m.bar_line == m.brace_line && m.bar <= m.brace)) return false;
  if (m.bar_end <= m.bar || m.bar_end > bar_line.size()) return false;
  return m.bar_end == m.bar + 1 || bar_line[m.bar_end - 1] == '}';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> stored = StoredLines(fuzz::Bytes(data, size));
  const std::vector<viewer::MarkedLink> found = viewer::FindLinks(stored);

  std::size_t markup = 0;
  const viewer::MarkedLink* previous = nullptr;
  for (const viewer::MarkedLink& link : found) {
    if (!MarkupFits(link.markup, stored)) fuzz::Broken("markup outside the stored lines");
    if (previous != nullptr) {
      // Text order: each link's markup begins after the previous one's ends.
      const viewer::LinkMarkup& p = previous->markup;
      const viewer::LinkMarkup& m = link.markup;
      if (m.brace_line < p.bar_line || (m.brace_line == p.bar_line && m.brace < p.bar_end)) {
        fuzz::Broken("links out of text order");
      }
      // Keys ascend; only a link without visible text ("{|}") shares its key with the next.
      const bool empty = previous->span.end_column < previous->span.start_column;
      if (link.span.key < previous->span.key || (link.span.key == previous->span.key && !empty)) {
        fuzz::Broken("link keys out of order");
      }
    }
    markup += 1 + (link.markup.bar_end - link.markup.bar);
    previous = &link;
  }

  std::vector<std::string> displayed = stored;
  viewer::LinkIndex index;
  viewer::ParseLinkMarkup(displayed, index);
  if (displayed.size() != stored.size()) fuzz::Broken("the parse changed the number of lines");
  if (index.link_count() != static_cast<int>(found.size()))
    fuzz::Broken("the index lost or gained links");

  std::size_t stored_total = 0, displayed_total = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    stored_total += stored[i].size();
    displayed_total += displayed[i].size();
  }
  if (displayed_total + markup != stored_total)
    fuzz::Broken("the parse removed other than the markup");

  for (int n = 0; n < index.link_count(); ++n) {
    const viewer::LinkSpan& span = index.links()[static_cast<std::size_t>(n)];
    const viewer::MarkedLink& link = found[static_cast<std::size_t>(n)];
    if (!(span == link.span)) fuzz::Broken("the index reordered the links");
    if (span.key != viewer::SpanKey(span.line, span.start_column))
      fuzz::Broken("a link key not of its line and column");
    const std::size_t line = static_cast<std::size_t>(span.line);
    if (span.line < 0 || line != link.markup.brace_line)
      fuzz::Broken("a link not on the line of its brace");
    // Columns are 1-based; a link without visible text ends just before it starts.
    if (span.start_column < 1 ||
        static_cast<std::size_t>(span.start_column) > displayed[line].size() + 1) {
      fuzz::Broken("a start column outside the line");
    }
    // The running end column counts the displayed lines from the link's first line on.
    std::size_t running = 0;
    for (std::size_t y = line; y <= link.markup.bar_line; ++y) running += displayed[y].size();
    if (span.end_column < span.start_column - 1 ||
        static_cast<std::size_t>(span.end_column) > running) {
      fuzz::Broken("an end column outside the link's lines");
    }
  }
  return 0;
}
