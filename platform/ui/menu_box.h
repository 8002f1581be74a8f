// Menu boxes: the framed drop-down list of a submenu, opened from the menu bar or another box;
// and the pop-up menu, a box run on its own at a point that returns the chosen command.
//
// A box sizes itself to its items: the widest name plus its parameter text (or the submenu
// arrow) and the frame; a separator item draws as a line across the frame. A box never extends
// past the screen (less the status line): one with more items than rows scrolls, keeping the
// highlighted item in sight, with a mark on the top or bottom edge while more items lie above or
// below (a button held on a mark scrolls on).
#pragma once

#include <algorithm>
#include <memory>

#include "platform/ui/menu_view.h"

namespace ui {

class MenuBox : public MenuView {
 public:
  static constexpr std::uint16_t kTypeId = 41;

  // `bounds` gives the top-left corner; the size comes from the items, and the box is moved
  // to stay inside `limits` (the screen) when given.
  MenuBox(const Rect& bounds, std::unique_ptr<Menu> menu, MenuView* parent = nullptr);
  MenuBox(const Rect& bounds, Menu* menu, MenuView* parent);
  static std::unique_ptr<MenuBox> Load(streams::Stream& stream);

  // The bounds a box for `menu` takes with its corner at `corner`, kept inside `limits`: moved
  // up or left to fit, and cut to the rows below the corner (or to the limits' height) when it
  // is taller than the limits.
  static Rect BoundsFor(const Menu& menu, Point corner, const Rect& limits);
  // Where menu boxes may go in the running program (screen coordinates): the screen less the
  // status line's row; a 80x25 screen when no program runs.
  static Rect ScreenLimits();

  // The first item shown.
  int top_item() const { return top_; }

  void Draw() override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 protected:
  explicit MenuBox(StreamLoadTag);
  Rect GetItemRect(int index) const override;
  void ShowItem(int index) override;
  int ItemToward(Point screen) const override;
  std::unique_ptr<MenuView> NewSubView(Menu* submenu, Point near_screen) override;

 private:
  int ItemCount() const;
  // Rows for items between the top and bottom edges.
  int ItemRows() const { return std::max(0, size().y - 2); }
  // Keeps top_ within what the items and rows allow.
  void ClampTop();

  int top_ = 0;
};

class MenuPopup : public MenuBox {
 public:
  static constexpr std::uint16_t kTypeId = 43;

  MenuPopup(const Rect& bounds, std::unique_ptr<Menu> menu);
  static std::unique_ptr<MenuPopup> Load(streams::Stream& stream);

  std::uint16_t TypeId() const override { return kTypeId; }

 private:
  explicit MenuPopup(StreamLoadTag tag) : MenuBox(tag) {}
};

// Runs `menu` as a pop-up with its top-left corner at the screen cell `where` (moved to fit on
// the screen); returns the command chosen, 0 when closed without a choice or when no program
// runs.
std::uint16_t PopupMenu(Point where, std::unique_ptr<Menu> menu);

}  // namespace ui
