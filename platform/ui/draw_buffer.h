// One line of cells that a view fills before it writes the line to the screen
// (View::WriteLine / WriteBuf). Positions past the end are dropped, never written.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/ui/back_end.h"

namespace ui {

class DrawBuffer {
 public:
  // A line of `width` blank cells (attribute 0x07).
  explicit DrawBuffer(int width);

  int Width() const { return static_cast<int>(cells_.size()); }
  std::span<const Cell> Cells() const { return cells_; }
  std::span<Cell> Cells() { return cells_; }
  const Cell& operator[](int i) const { return cells_[static_cast<std::size_t>(i)]; }

  // Puts `count` copies of ch at indent; ch 0 keeps the characters, attr 0 keeps the attributes.
  void MoveChar(int indent, std::uint8_t ch, std::uint8_t attr, int count);
  // Copies text at indent in attr (attr 0 keeps the attributes).
  void MoveStr(int indent, std::string_view text, std::uint8_t attr);
  // Copies text at indent; the characters between "~" marks get the high byte of attrs, the
  // others its low byte. The marks themselves are not shown.
  void MoveCStr(int indent, std::string_view text, std::uint16_t attrs);
  // Copies characters from source, each with attr (attr 0 keeps the attributes).
  void MoveBuf(int indent, std::string_view source, std::uint8_t attr);
  void PutAttribute(int indent, std::uint8_t attr);
  void PutChar(int indent, std::uint8_t ch);

 private:
  std::vector<Cell> cells_;
};

// Number of cells a text with "~" marks takes on screen.
int CStrLen(std::string_view text);

}  // namespace ui
