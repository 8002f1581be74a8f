#include "viewer/link_markup.h"

#include <optional>
#include <utility>

namespace viewer {

namespace {

constexpr std::size_t npos = std::string::npos;

// A character found by the forward search.
struct Found {
  std::size_t line;
  std::size_t index;     // into the stored line
  std::int64_t running;  // running column, counted from the start of the searching line
};

// Answers the forward searches of one scan in constant time per search, amortised.
//
// The scan only ever changes the line it stands on, and only before its position; lines after it
// are as stored. So "the first later line that holds S" and the lengths of later lines come from
// tables built once, and within the current line a search result stays valid until the scan
// passes it: nothing is read twice.
class ForwardSearch {
 public:
  explicit ForwardSearch(const std::vector<std::string>& lines) : lines_(lines) {
    const std::size_t n = lines.size();
    prefix_.assign(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) prefix_[i + 1] = prefix_[i] + std::int64_t(lines[i].size());
    for (Target& target : targets_) {
      target.nextLine.assign(n + 1, n);
      for (std::size_t i = n; i-- > 0;) {
        const bool holds = lines[i].find(target.ch) != npos;
        target.nextLine[i] = holds ? i : target.nextLine[i + 1];
      }
    }
  }

  // The first `ch` ('|' or '}') after index `after` of line `line`, whose current length is
  // `currentLength` and which lost `removed` characters before `after`; nothing when the search
  // gives up (kNotFound).
  std::optional<Found> After(char ch, std::size_t line, std::size_t after,
                             std::int64_t currentLength, std::size_t removed) {
    Target& target = ch == '|' ? targets_[0] : targets_[1];
    if (target.line != line || target.from > after + 1 ||
        (target.index != npos && target.index <= after)) {
      target.line = line;
      target.from = after + 1;
      target.index = lines_[line].find(ch, after + 1);
    }
    if (target.index != npos) {
      return Found{line, target.index, std::int64_t(target.index - removed) + 1};
    }
    const std::size_t next = target.nextLine[line + 1];
    if (next == lines_.size()) return std::nullopt;
    // The count before a line only grows, so the count before `next` decides for every line on
    // the way.
    const std::int64_t before = currentLength + prefix_[next] - prefix_[line + 1];
    if (before >= kSearchLimit) return std::nullopt;
    const std::size_t index = lines_[next].find(ch);
    return Found{next, index, before + std::int64_t(index) + 1};
  }

 private:
  struct Target {
    char ch;
    std::vector<std::size_t> nextLine;  // first line at or after i that holds ch; n for none
    // The last search within a line: from `from` on, the first ch was at `index` (npos: none).
    std::size_t line = npos;
    std::size_t from = 0;
    std::size_t index = npos;
  };

  const std::vector<std::string>& lines_;
  std::vector<std::int64_t> prefix_;  // prefix_[i]: total length of lines 0 .. i-1
  Target targets_[2] = {{'|', {}}, {'}', {}}};
};

}  // namespace

std::vector<MarkedLink> FindLinks(const std::vector<std::string>& stored) {
  std::vector<MarkedLink> links;
  ForwardSearch search(stored);
  std::size_t line = 0;
  std::size_t from = 0;     // the scan goes on at this index of `line`
  std::size_t removed = 0;  // markup characters of `line` before `from` that the parse removes
  while (line < stored.size()) {
    const std::size_t brace = stored[line].find('{', from);
    if (brace == npos) {
      ++line;
      from = 0;
      removed = 0;
      continue;
    }
    const std::int64_t currentLength = std::int64_t(stored[line].size() - removed);
    const auto bar = search.After('|', line, brace, currentLength, removed);
    const auto close = bar ? search.After('}', line, brace, currentLength, removed) : std::nullopt;
    if (!bar || !close || close->running < bar->running) {
      from = brace + 1;  // an ordinary "{"
      continue;
    }
    MarkedLink link;
    const bool closeOnBarLine = close->line == bar->line;
    link.markup = {line, brace, bar->line, bar->index, closeOnBarLine ? close->index + 1 : bar->index + 1};
    link.span.line = static_cast<std::int32_t>(line);
    link.span.startColumn = static_cast<std::int32_t>(brace - removed + 1);
    // The running column of the bar counts the brace, which goes, and the bar itself.
    link.span.endColumn = static_cast<std::int32_t>(bar->running - 2);
    if (closeOnBarLine) {
      link.span.target = stored[bar->line].substr(bar->index + 1, close->index - bar->index - 1);
    }
    link.span.key = SpanKey(link.span.line, link.span.startColumn);

    // The scan goes on with the first character after the markup, on the bar line.
    if (bar->line != line) removed = 0;
    else removed += 1;
    removed += link.markup.barEnd - link.markup.bar;
    line = bar->line;
    from = link.markup.barEnd;
    links.push_back(std::move(link));
  }
  return links;
}

void StripMarkup(std::vector<std::string>& lines, const std::vector<LinkMarkup>& links) {
  struct Cut {
    std::size_t line, from, to;
  };
  // In text order the cuts are sorted by line and then by index, so each line is rebuilt once.
  std::vector<Cut> cuts;
  cuts.reserve(links.size() * 2);
  for (const LinkMarkup& m : links) {
    cuts.push_back({m.braceLine, m.brace, m.brace + 1});
    cuts.push_back({m.barLine, m.bar, m.barEnd});
  }
  for (std::size_t c = 0; c < cuts.size();) {
    const std::size_t line = cuts[c].line;
    const std::string& old = lines[line];
    std::string kept;
    kept.reserve(old.size());
    std::size_t at = 0;
    for (; c < cuts.size() && cuts[c].line == line; ++c) {
      kept.append(old, at, cuts[c].from - at);
      at = cuts[c].to;
    }
    kept.append(old, at, npos);
    lines[line] = std::move(kept);
  }
}

void ParseLinkMarkup(std::vector<std::string>& lines, LinkIndex& index) {
  std::vector<MarkedLink> links = FindLinks(lines);
  std::vector<LinkMarkup> markup;
  markup.reserve(links.size());
  for (const MarkedLink& link : links) markup.push_back(link.markup);
  StripMarkup(lines, markup);
  for (MarkedLink& link : links) index.addLink(std::move(link.span));
}

}  // namespace viewer
