// Line layout of static texts: how a text fills a view of a given width.
//
// Words wrap at the width (a word longer than the width is cut). Byte 13, optionally followed
// by byte 10, ends a line; a lone byte 10 does too, so texts written on Linux break the same way.
// A byte 3 at the start of a line centres that line and the lines it wraps into, up to the next
// line break. Spaces at the point where a line wraps are dropped.
#pragma once

#include <string_view>
#include <vector>

namespace ui {

struct TextLine {
  int indent = 0;         // first column of the line
  std::string_view text;  // points into the laid-out text; at most `width` bytes
  friend bool operator==(const TextLine&, const TextLine&) = default;
};

// The first max_lines lines of `text` laid out in `width` columns (fewer when the text ends).
std::vector<TextLine> LayoutText(std::string_view text, int width, int max_lines);

}  // namespace ui
