/*
 * Fills one line of cells with characters and attributes, clipping at both ends. A negative indent
 * is allowed: the part left of cell 0 is skipped and the rest lands where it belongs.
 */
#include "platform/ui/draw_buffer.h"

#include <algorithm>

namespace ui {

DrawBuffer::DrawBuffer(int width) : cells_(static_cast<std::size_t>(std::max(width, 0))) {}

void DrawBuffer::MoveChar(int indent, std::uint8_t ch, std::uint8_t attr, int count) {
  for (int i = std::max(indent, 0); i < indent + count && i < Width(); ++i) {
    Cell& c = cells_[static_cast<std::size_t>(i)];
    if (ch != 0) c.ch = ch;
    if (attr != 0) c.attr = attr;
  }
}

void DrawBuffer::MoveStr(int indent, std::string_view text, std::uint8_t attr) {
  MoveBuf(indent, text, attr);
}

// Marks switch the attribute and take no cell: "~F~ile" at indent 2 fills cells 2 to 5, with only
// the F in the high byte. An unpaired mark highlights the rest. Unlike in MoveBuf, an attribute of
// 0 is written.
void DrawBuffer::MoveCStr(int indent, std::string_view text, std::uint16_t attrs) {
  bool high = false;
  int x = indent;
  for (char c : text) {
    if (c == '~') {
      high = !high;
      continue;
    }
    if (x >= 0 && x < Width()) {
      Cell& cell = cells_[static_cast<std::size_t>(x)];
      cell.ch = static_cast<std::uint8_t>(c);
      cell.attr = static_cast<std::uint8_t>(high ? attrs >> 8 : attrs & 0xFF);
    }
    ++x;
  }
}

void DrawBuffer::MoveBuf(int indent, std::string_view source, std::uint8_t attr) {
  int x = indent;
  for (char c : source) {
    if (x >= Width()) break;
    if (x >= 0) {
      Cell& cell = cells_[static_cast<std::size_t>(x)];
      cell.ch = static_cast<std::uint8_t>(c);
      if (attr != 0) cell.attr = attr;
    }
    ++x;
  }
}

void DrawBuffer::PutAttribute(int indent, std::uint8_t attr) {
  if (indent >= 0 && indent < Width()) cells_[static_cast<std::size_t>(indent)].attr = attr;
}

void DrawBuffer::PutChar(int indent, std::uint8_t ch) {
  if (indent >= 0 && indent < Width()) cells_[static_cast<std::size_t>(indent)].ch = ch;
}

// Each mark is subtracted, paired or not: "~F~ile" gives 4.
int CStrLen(std::string_view text) {
  return static_cast<int>(text.size() -
                          static_cast<std::size_t>(std::count(text.begin(), text.end(), '~')));
}

}  // namespace ui
