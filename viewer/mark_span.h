// The marked span of an article view, as plain functions on the displayed lines: whether a mark
// may become a link (it overlaps no link), where a drag with the right mouse button puts its
// end, and the bytes that copying it to the clipboard gives.
//
// A mark is a LinkSpan without a target: `line` is a line index, `start_column` a 1-based column
// of that line and `end_column` a running column (see link_index.h), so a mark that runs over
// later lines ends beyond the length of its first line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/link_index.h"

namespace viewer {

// The bytes a copy may hand to the clipboard at most; the editor's own limit is the same.
inline constexpr std::size_t kTransferBufferSize = 65520;

// True when `mark` may become a link: the text has no links, or the mark lies wholly before or
// wholly after every link. Positions are compared as offsets into the displayed text with its
// lines joined; a text without lines, or a mark on no line of it, fails (unless there are no
// links at all). Offsets are exact for texts of any length.
bool MarkPassesLinkCheck(const std::vector<std::string>& lines, const std::vector<LinkSpan>& links,
                         const LinkSpan& mark);

// The mark after the mouse was dragged to text line `row` and column `column` (1-based; the
// column just left of the mouse cell). On the mark's own line the end is that column, the two
// ends exchanged when it lies left of the start, and never beyond the line; on a later line it
// is the running column of that place (the whole of the line when the column is beyond its
// end); anywhere else the end is 0 and the mark shows nothing. A start left of column 1 becomes
// column 1. REQUIRES: mark.line is a line of `lines`.
LinkSpan DraggedMark(const std::vector<std::string>& lines, LinkSpan mark, std::int64_t row,
                     std::int64_t column);

// The marked characters as copying puts them into the clipboard: each piece of a line followed
// by CR LF, except that the final LF is left out (the final CR stays). A piece is the rest of its
// line from the mark's column on, at most up to the mark's end; a mark that runs past its line
// goes on at column 1 of the next, and ends at the text's last line.
std::string MarkedText(const std::vector<std::string>& lines, const LinkSpan& mark);

}  // namespace viewer
