// Points and rectangles in screen cells. A rectangle is half-open: `a` is its top-left cell,
// `b` the first column and row past its bottom-right corner, so a 10x5 view at the origin is
// Rect{0, 0, 10, 5}.
#pragma once

#include <algorithm>

namespace ui {

struct Point {
  int x = 0;
  int y = 0;

  friend Point operator+(Point p, Point q) { return {p.x + q.x, p.y + q.y}; }
  friend Point operator-(Point p, Point q) { return {p.x - q.x, p.y - q.y}; }
  Point& operator+=(Point p) {
    x += p.x;
    y += p.y;
    return *this;
  }
  Point& operator-=(Point p) {
    x -= p.x;
    y -= p.y;
    return *this;
  }
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  Point a;
  Point b;

  constexpr Rect() = default;
  constexpr Rect(int ax, int ay, int bx, int by) : a{ax, ay}, b{bx, by} {}
  constexpr Rect(Point pa, Point pb) : a(pa), b(pb) {}

  int Width() const { return b.x - a.x; }
  int Height() const { return b.y - a.y; }
  Point Size() const { return b - a; }
  // True when the rectangle holds no cell.
  bool Empty() const { return a.x >= b.x || a.y >= b.y; }
  bool Contains(Point p) const { return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y; }

  Rect& Move(int dx, int dy) {
    a.x += dx;
    a.y += dy;
    b.x += dx;
    b.y += dy;
    return *this;
  }
  // Widens (or, with negative values, narrows) the rectangle by dx columns on each side and dy
  // rows at the top and bottom.
  Rect& Grow(int dx, int dy) {
    a.x -= dx;
    a.y -= dy;
    b.x += dx;
    b.y += dy;
    return *this;
  }
  // Shrinks to the part shared with r; the result may be Empty().
  Rect& Intersect(const Rect& r) {
    a.x = std::max(a.x, r.a.x);
    a.y = std::max(a.y, r.a.y);
    b.x = std::min(b.x, r.b.x);
    b.y = std::min(b.y, r.b.y);
    return *this;
  }
  // Grows to the smallest rectangle that holds both.
  Rect& Union(const Rect& r) {
    a.x = std::min(a.x, r.a.x);
    a.y = std::min(a.y, r.a.y);
    b.x = std::max(b.x, r.b.x);
    b.y = std::max(b.y, r.b.y);
    return *this;
  }

  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace ui
