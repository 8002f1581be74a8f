#include "viewer/mark_span.h"

#include <algorithm>

namespace viewer {

namespace {

// Offsets into the displayed text with its lines joined, in 64 bits: a text may hold 16,380
// lines of 255 characters, far beyond what 16-bit offsets can count, and offsets that wrapped
// round would let a mark through that covers a link or refuse one that is clear of every link.
class JoinedOffsets {
 public:
  explicit JoinedOffsets(const std::vector<std::string>& lines) : lines_(lines) {
    before_.reserve(lines.size() + 1);
    std::int64_t total = 0;
    for (const std::string& line : lines) {
      before_.push_back(total);
      total += static_cast<std::int64_t>(line.size());
    }
    before_.push_back(total);
  }

  // The offset of a span's first character. A start at or beyond its line's end counts from the
  // line's beginning, which keeps a mark that begins past the text of its line from slipping
  // between the links of that line.
  std::int64_t Start(const LinkSpan& span) const {
    const std::int64_t length = LineLength(span.line);
    return Before(span.line) + (span.start_column <= length ? span.start_column : 0);
  }
  std::int64_t End(const LinkSpan& span) const { return Before(span.line) + span.end_column; }

 private:
  std::int64_t Before(std::int32_t line) const {
    const std::size_t at =
        std::clamp<std::int64_t>(line, 0, static_cast<std::int64_t>(lines_.size()));
    return before_[at];
  }
  std::int64_t LineLength(std::int32_t line) const {
    if (line < 0 || static_cast<std::size_t>(line) >= lines_.size()) return 0;
    return static_cast<std::int64_t>(lines_[static_cast<std::size_t>(line)].size());
  }

  const std::vector<std::string>& lines_;
  std::vector<std::int64_t> before_;  // before_[i]: total length of lines 0..i-1
};

std::int32_t ToColumn(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 1, INT32_MAX));
}

}  // namespace

bool MarkPassesLinkCheck(const std::vector<std::string>& lines, const std::vector<LinkSpan>& links,
                         const LinkSpan& mark) {
  if (links.empty()) return true;
  if (lines.empty() || mark.line < 0 || static_cast<std::size_t>(mark.line) >= lines.size()) {
    return false;
  }
  const JoinedOffsets offsets(lines);
  const std::int64_t s = offsets.Start(mark);
  const std::int64_t e = offsets.End(mark);
  for (const LinkSpan& link : links) {
    const std::int64_t ls = offsets.Start(link);
    const std::int64_t le = offsets.End(link);
    const bool clear = (ls > s && ls > e) || (s > le && e > le);
    if (!clear) return false;
  }
  return true;
}

LinkSpan DraggedMark(const std::vector<std::string>& lines, LinkSpan mark, std::int64_t row,
                     std::int64_t column) {
  const auto length_of = [&lines](std::int64_t r) {
    return static_cast<std::int64_t>(lines[static_cast<std::size_t>(r)].size());
  };
  const std::int64_t line_count = static_cast<std::int64_t>(lines.size());
  std::int64_t start = mark.start_column;
  std::int64_t end = 0;
  if (row == mark.line) {
    end = column;
    if (column < start) std::swap(start, end);
    end = std::min(end, length_of(row));
  } else if (row > mark.line && row < line_count) {
    std::int64_t sum = 0;
    for (std::int64_t r = mark.line; r <= row; ++r) sum += length_of(r);
    end = column < length_of(row) ? sum - length_of(row) + column : sum;
  }
  mark.start_column = ToColumn(start);
  mark.end_column = static_cast<std::int32_t>(std::clamp<std::int64_t>(end, 0, INT32_MAX));
  return mark;
}

std::string MarkedText(const std::vector<std::string>& lines, const LinkSpan& mark) {
  std::string out;
  std::int64_t line = mark.line;
  std::int64_t s = std::max<std::int64_t>(mark.start_column, 1);
  std::int64_t e = mark.end_column;
  while (line >= 0 && static_cast<std::size_t>(line) < lines.size()) {
    const std::string& text = lines[static_cast<std::size_t>(line)];
    const std::int64_t length = static_cast<std::int64_t>(text.size());
    const std::int64_t wanted = std::max<std::int64_t>(e - s + 1, 0);
    const std::int64_t from = s - 1;
    const std::int64_t taken = from < length ? std::min(wanted, length - from) : 0;
    out.append(text, static_cast<std::size_t>(std::min(from, length)),
               static_cast<std::size_t>(taken));
    out += "\r\n";
    if (taken >= wanted) break;
    s = 1;
    e -= length;
    ++line;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace viewer
