#include "viewer/link_markup.h"

#include <algorithm>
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
// are as stored, and the line a search starts from never goes back. So within the current line a
// search result stays valid until the scan passes it, and for later lines it is enough to
// remember how far they are known to be free of the character: no line is read twice.
class ForwardSearch {
 public:
  explicit ForwardSearch(const std::vector<std::string>& lines) : lines_(lines) {
    prefix_.reserve(lines.size() + 1);
    prefix_.push_back(0);
    for (const std::string& line : lines)
      prefix_.push_back(prefix_.back() + std::int64_t(line.size()));
  }

  // The first `ch` ('|' or '}') after index `after` of line `line`, whose current length is
  // `current_length` and which lost `removed` characters before `after`; nothing when the search
  // gives up.
  std::optional<Found> After(char ch, std::size_t line, std::size_t after,
                             std::int64_t current_length, std::size_t removed) {
    Memo& memo = ch == '|' ? memos_[0] : memos_[1];
    if (memo.line != line || memo.from > after + 1 || (memo.index != npos && memo.index <= after)) {
      memo.line = line;
      memo.from = after + 1;
      memo.index = lines_[line].find(ch, after + 1);
    }
    if (memo.index != npos) {
      return Found{line, memo.index, std::int64_t(memo.index - removed) + 1};
    }
    return InLaterLines(ch, memo, line + 1, current_length);
  }

 private:
  // What one character's searches know. Within `line`: from index `from` on, the first one is at
  // `index` (npos: none). Of later lines: [clear_from, clear_to) do not hold it; line clear_to
  // holds it at clear_index when clear_index is not npos.
  struct Memo {
    std::size_t line = npos;
    std::size_t from = 0;
    std::size_t index = npos;
    std::size_t clear_from = 0;
    std::size_t clear_to = 0;
    std::size_t clear_index = npos;
  };

  // The search goes on from the start of line `first`, the count starting at `before`.
  std::optional<Found> InLaterLines(char ch, Memo& memo, std::size_t first, std::int64_t before) {
    if (first < memo.clear_from || first > memo.clear_to) {
      memo.clear_from = memo.clear_to = first;
      memo.clear_index = npos;
    }
    for (;;) {
      const std::size_t y = memo.clear_to;
      if (y == lines_.size()) return std::nullopt;
      // The count before a line only grows, so the first line where it reaches the limit ends
      // the search.
      const std::int64_t count_before = before + prefix_[y] - prefix_[first];
      if (count_before >= kSearchLimit) return std::nullopt;
      if (memo.clear_index == npos) memo.clear_index = lines_[y].find(ch);
      if (memo.clear_index != npos)
        return Found{y, memo.clear_index, count_before + std::int64_t(memo.clear_index) + 1};
      ++memo.clear_to;
    }
  }

  const std::vector<std::string>& lines_;
  std::vector<std::int64_t> prefix_;  // prefix_[i]: total length of lines 0 .. i-1
  Memo memos_[2];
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
    const std::int64_t current_length = std::int64_t(stored[line].size() - removed);
    const auto bar = search.After('|', line, brace, current_length, removed);
    const auto close = bar ? search.After('}', line, brace, current_length, removed) : std::nullopt;
    if (!bar || !close || close->running < bar->running) {
      from = brace + 1;  // an ordinary "{"
      continue;
    }
    MarkedLink link;
    const bool close_on_bar_line = close->line == bar->line;
    link.markup = {line, brace, bar->line, bar->index,
                   close_on_bar_line ? close->index + 1 : bar->index + 1};
    link.span.line = static_cast<std::int32_t>(line);
    link.span.start_column = static_cast<std::int32_t>(brace - removed + 1);
    // The running column of the bar counts the brace, which goes, and the bar itself.
    link.span.end_column = static_cast<std::int32_t>(bar->running - 2);
    if (close_on_bar_line) {
      link.span.target = stored[bar->line].substr(bar->index + 1, close->index - bar->index - 1);
    }
    link.span.key = SpanKey(link.span.line, link.span.start_column);

    // The scan goes on with the first character after the markup, on the bar line.
    if (bar->line != line)
      removed = 0;
    else
      removed += 1;
    removed += link.markup.bar_end - link.markup.bar;
    line = bar->line;
    from = link.markup.bar_end;
    links.push_back(std::move(link));
  }
  return links;
}

void StripMarkup(std::vector<std::string>& lines, const std::vector<MarkedLink>& links) {
  // In text order the cuts are sorted by line and then by index, so each line is compacted in
  // place, once: kept characters move down over the markup before them.
  std::string* text = nullptr;
  std::size_t line = npos;
  std::size_t write = 0;  // end of the kept characters
  std::size_t read = 0;   // first character not yet looked at
  auto cut = [&](std::size_t cut_line, std::size_t from, std::size_t to) {
    if (cut_line != line) {
      if (text) text->erase(write, read - write);
      line = cut_line;
      text = &lines[line];
      write = read = from;
    }
    std::copy(text->begin() + read, text->begin() + from, text->begin() + write);
    write += from - read;
    read = to;
  };
  for (const MarkedLink& link : links) {
    cut(link.markup.brace_line, link.markup.brace, link.markup.brace + 1);
    cut(link.markup.bar_line, link.markup.bar, link.markup.bar_end);
  }
  if (text) text->erase(write, read - write);
}

void ParseLinkMarkup(std::vector<std::string>& lines, LinkIndex& index) {
  std::vector<MarkedLink> links = FindLinks(lines);
  StripMarkup(lines, links);
  for (MarkedLink& link : links) index.AddLink(std::move(link.span));
}

void ShowStoredLines(std::vector<std::string>& lines) { StripMarkup(lines, FindLinks(lines)); }

}  // namespace viewer
