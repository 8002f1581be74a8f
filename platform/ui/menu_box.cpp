/*
 * Shows a menu as a framed vertical box, placed within the screen and scrolled when it has more
 * items than rows. BoundsFor settles size and position before a box is built; from then on top_,
 * the first item shown, ties item indexes to rows for drawing, item rectangles and scrolling.
 * Submenus open as further boxes with this one as parent, while PopupMenu runs a box without a
 * parent and returns the result of ExecView.
 */
#include "platform/ui/menu_box.h"

#include <algorithm>

#include "platform/streams/stream.h"
#include "platform/ui/group.h"
#include "platform/ui/program.h"

namespace ui {

namespace {

constexpr std::uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9,
                       kHorizontal = 0xC4, kVertical = 0xB3, kTeeLeft = 0xC3, kTeeRight = 0xB4,
                       kSubmenuArrow = 0x10, kMoreAbove = 0x1E, kMoreBelow = 0x1F;

// A box cut to the rows below its corner keeps at least this many (three items and the edges);
// with less room it takes the whole height of the limits instead.
constexpr int kMinCutHeight = 5;

}  // namespace

Rect MenuBox::BoundsFor(const Menu& menu, Point corner, const Rect& limits) {
  int w = 10;
  for (const MenuItem& item : menu.items) {
    if (item.IsSeparator()) continue;
    // Must agree with Draw, where the name starts at column 2 and a parameter ends two columns
    // short of the right edge. A name of 4 with "F2" needs 4 + 6 + 2 + 2 = 14: the name takes
    // columns 2 to 5, the parameter 10 and 11.
    int l = CStrLen(item.name) + 6;
    if (item.IsSubmenu()) {
      l += 3;
    } else if (!item.param.empty()) {
      l += CStrLen(item.param) + 2;
    }
    w = std::max(w, l);
  }
  int h = static_cast<int>(menu.items.size()) + 2;
  if (h > limits.Height()) {
    // Too tall for the limits anyway: it scrolls. Below its corner when there is room there.
    const int below = limits.b.y - std::max(corner.y, limits.a.y);
    // With 30 items and limits 24 rows high from row 0, a corner at row 10 gives a box of 14 rows.
    // At row 21 only 3 are left, so the box takes all 24 and is moved up further down.
    h = below >= kMinCutHeight ? below : limits.Height();
  }
  w = std::min(w, std::max(0, limits.Width()));
  Rect r(corner.x, corner.y, corner.x + w, corner.y + h);
  // Keep inside the limits, moving left or up as needed.
  if (r.b.x > limits.b.x) r.Move(limits.b.x - r.b.x, 0);
  // The height is within the limits by now, so moving up cannot push the box past the top: 8 rows
  // placed at row 20 of 24 move to row 16.
  if (r.b.y > limits.b.y) r.Move(0, limits.b.y - r.b.y);
  if (r.a.x < limits.a.x) r.Move(limits.a.x - r.a.x, 0);
  if (r.a.y < limits.a.y) r.Move(0, limits.a.y - r.a.y);
  return r;
}

MenuBox::MenuBox(const Rect& bounds, std::unique_ptr<Menu> menu, MenuView* parent)
    : MenuView(bounds, std::move(menu), parent) {
  SetState(kSfShadow, true);
  SetOptions(options() | kOfPreProcess | kOfFramed);
}

// Takes a menu owned elsewhere, as in NewSubView, where the submenu belongs to an item of the
// parent's menu.
MenuBox::MenuBox(const Rect& bounds, Menu* menu, MenuView* parent)
    : MenuView(bounds, menu, parent) {
  SetState(kSfShadow, true);
  SetOptions(options() | kOfPreProcess | kOfFramed);
}

MenuBox::MenuBox(StreamLoadTag) : MenuView(Rect(), std::unique_ptr<Menu>()) {}

Rect MenuBox::ScreenLimits() {
  Program* program = Program::Instance();
  if (program == nullptr) return Rect(0, 0, 80, 25);
  Rect limits = program->GetExtent();
  const View* status = program->status_line();
  // The status line is cut off only if it is visible, lies along the bottom edge and leaves rows
  // above it: one on row 24 of 25 gives limits 24 rows high.
  if (status != nullptr && status->GetState(kSfVisible) && status->GetBounds().b.y == limits.b.y &&
      status->GetBounds().a.y > limits.a.y) {
    limits.b.y = status->GetBounds().a.y;
  }
  return limits;
}

int MenuBox::ItemCount() const {
  return menu() != nullptr ? static_cast<int>(menu()->items.size()) : 0;
}

// With 20 items and 8 rows, top_ is kept within 0 to 12; when all items fit it returns to 0.
void MenuBox::ClampTop() { top_ = std::clamp(top_, 0, std::max(0, ItemCount() - ItemRows())); }

Rect MenuBox::GetItemRect(int index) const {
  if (index < top_ || index >= top_ + ItemRows()) return Rect();
  // Row 0 is the frame, so with top_ at 3 item 5 is on row 3.
  const int y = index - top_ + 1;
  return Rect(2, y, size().x - 2, y + 1);
}

void MenuBox::ShowItem(int index) {
  const int rows = ItemRows();
  if (index < top_) top_ = index;
  // Scrolls just far enough to put the item on the last row: with 8 rows, item 10 gives a top_ of
  // 3.
  if (rows > 0 && index >= top_ + rows) top_ = index - rows + 1;
  ClampTop();
}

// Maps a point on the top or bottom edge to the nearest item hidden beyond that edge, passing over
// separators but not disabled items. Elsewhere, or with nothing left that way, the result is -1.
int MenuBox::ItemToward(Point screen) const {
  if (!MouseInView(screen) || menu() == nullptr) return -1;
  const Point p = MakeLocal(screen);
  const auto command_or_submenu = [&](int i) {
    return !menu()->items[static_cast<std::size_t>(i)].IsSeparator();
  };
  if (p.y == 0) {
    for (int i = top_ - 1; i >= 0; --i) {
      if (command_or_submenu(i)) return i;
    }
  } else if (p.y == size().y - 1) {
    for (int i = top_ + ItemRows(); i < ItemCount(); ++i) {
      if (command_or_submenu(i)) return i;
    }
  }
  return -1;
}

void MenuBox::Draw() {
  const MenuColors colors(*this);
  const std::uint16_t normal = colors.normal;
  const auto frame = static_cast<std::uint8_t>(normal);
  const int w = size().x;
  auto edge_row = [&](int y, std::uint8_t left, std::uint8_t fill, std::uint8_t right) {
    DrawBuffer b(w);
    b.MoveChar(0, ' ', frame, w);
    b.MoveChar(1, fill, frame, std::max(0, w - 2));
    b.PutChar(0, left);
    b.PutChar(w - 1, right);
    WriteLine(0, y, w, 1, b);
  };
  // Brings top_ into range for the present item count and size before rows are worked out from it.
  ClampTop();
  const int n = ItemCount();
  const int rows = ItemRows();
  edge_row(0, kTopLeft, kHorizontal, kTopRight);
  // Goes over the finished edge, so it must come after edge_row.
  if (top_ > 0) WriteChar(w / 2, 0, kMoreAbove, 1, 1);
  for (int i = top_; i < n && i < top_ + rows; ++i) {
    const int y = i - top_ + 1;
    const MenuItem& item = menu()->items[static_cast<std::size_t>(i)];
    if (item.IsSeparator()) {
      edge_row(y, kTeeLeft, kHorizontal, kTeeRight);
      continue;
    }
    const bool lit = i == current();
    std::uint16_t color = colors.Pick(ItemEnabled(item), lit);
    DrawBuffer b(w);
    b.MoveChar(0, ' ', frame, w);
    b.PutChar(0, kVertical);
    b.PutChar(w - 1, kVertical);
    b.MoveChar(1, ' ', static_cast<std::uint8_t>(color), std::max(0, w - 2));
    b.MoveCStr(2, item.name, color);
    if (item.IsSubmenu()) {
      b.PutChar(w - 3, kSubmenuArrow);
    } else if (!item.param.empty()) {
      b.MoveStr(w - 2 - CStrLen(item.param), item.param, static_cast<std::uint8_t>(color));
    }
    WriteLine(0, y, w, 1, b);
  }
  edge_row(size().y - 1, kBottomLeft, kHorizontal, kBottomRight);
  if (top_ + rows < n) WriteChar(w / 2, size().y - 1, kMoreBelow, 1, 1);
}

std::unique_ptr<MenuView> MenuBox::NewSubView(Menu* submenu, Point near_screen) {
  // One row up leaves room for the frame, so the first item lands on the row of near_screen unless
  // the limits shift the box.
  Point corner{near_screen.x, near_screen.y - 1};
  return std::make_unique<MenuBox>(BoundsFor(*submenu, corner, ScreenLimits()), submenu, this);
}

void MenuBox::Store(streams::Stream& stream) const { StoreMenuView(stream); }

std::unique_ptr<MenuBox> MenuBox::Load(streams::Stream& stream) {
  std::unique_ptr<MenuBox> box(new MenuBox(StreamLoadTag{}));
  box->LoadMenuView(stream);
  return box;
}

MenuPopup::MenuPopup(const Rect& bounds, std::unique_ptr<Menu> menu)
    : MenuBox(bounds, std::move(menu), nullptr) {}

std::unique_ptr<MenuPopup> MenuPopup::Load(streams::Stream& stream) {
  std::unique_ptr<MenuPopup> popup(new MenuPopup(StreamLoadTag{}));
  popup->LoadMenuView(stream);
  return popup;
}

std::uint16_t PopupMenu(Point where, std::unique_ptr<Menu> menu) {
  Program* program = Program::Instance();
  if (program == nullptr || menu == nullptr) return 0;
  // The bounds must be worked out first, since the popup then takes the menu over and leaves this
  // pointer null.
  Rect bounds = MenuBox::BoundsFor(*menu, where, MenuBox::ScreenLimits());
  MenuPopup popup(bounds, std::move(menu));
  return program->ExecView(&popup);
}

}  // namespace ui
