// A rectangle of screen cells, row after row: what both back ends draw into before Flush, and
// what the output encoder remembers the terminal to show.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "platform/ui/back_end.h"

namespace ui {

class CellGrid {
 public:
  CellGrid() = default;
  CellGrid(int columns, int rows) { Resize(columns, rows); }

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  // Every cell becomes a blank in light grey on black; negative sizes count as 0.
  void Resize(int columns, int rows) {
    columns_ = std::max(columns, 0);
    rows_ = std::max(rows, 0);
    cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), Cell{});
  }

  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < columns_ && y < rows_; }

  // REQUIRES: Contains(x, y).
  const Cell& At(int x, int y) const { return cells_[Index(x, y)]; }
  Cell& At(int x, int y) { return cells_[Index(x, y)]; }

  // Copies cells into row y from column x on, dropping what falls outside.
  void Put(int x, int y, std::span<const Cell> cells) {
    if (y < 0 || y >= rows_) return;
    std::size_t skip = 0;
    if (x < 0) {
      // Compare in size_t: a huge negative x must not overflow when negated.
      const std::size_t before = static_cast<std::size_t>(-(static_cast<long long>(x)));
      if (before >= cells.size()) return;
      skip = before;
      x = 0;
    }
    if (x >= columns_) return;
    const std::size_t room = static_cast<std::size_t>(columns_ - x);
    const std::size_t count = std::min(cells.size() - skip, room);
    std::copy_n(cells.begin() + static_cast<std::ptrdiff_t>(skip), count,
                cells_.begin() + static_cast<std::ptrdiff_t>(Index(x, y)));
  }

  std::span<const Cell> Row(int y) const {
    return std::span<const Cell>(cells_).subspan(Index(0, y), static_cast<std::size_t>(columns_));
  }
  std::span<const Cell> All() const { return cells_; }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(x);
  }

  int columns_ = 0;
  int rows_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace ui
