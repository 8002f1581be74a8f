// The common part of the menu bar, the drop-down menu boxes and pop-up menus: a view over a
// Menu (menu.h) that runs modally while the user picks an item.
//
// Execute() highlights the default item and takes events until an item is chosen (it returns
// the item's command) or the menu is closed (0). Keys: the arrows move (in a box Up and Down, in
// the bar Left and Right; Left and Right in a box opened from the bar move the bar), Home and
// End, Enter chooses or opens a submenu, Esc closes one level, a hot key letter (with or without
// Alt) picks its item, a shortcut key fires its command at once. The mouse: pressing or dragging
// over an item highlights it (and opens its submenu), releasing on it chooses it, pressing
// outside every open menu closes them all. A command event that arrives meanwhile (Alt+X from
// the status line, ...) closes the menus and is handled afterwards. Items that are disabled, or
// whose command is disabled, are greyed and cannot be chosen.
//
// An item's disabled flag follows the enabled commands: a menu view sets it from the command set
// on every kCmCommandSetChanged broadcast, and when it starts running once the set has changed
// since the program started. The flag a menu was built or stored with holds only until then.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/menu.h"
#include "platform/ui/view.h"

namespace ui {

// The four colours menu items and status line items draw in (palette entries 1, 2, 4, 5; the
// high bytes are the shortcut colours 3 and 6).
struct MenuColors {
  std::uint16_t normal;
  std::uint16_t selected;
  std::uint16_t normal_disabled;
  std::uint16_t selected_disabled;

  explicit MenuColors(const View& view);
  std::uint16_t Pick(bool enabled, bool lit) const {
    return enabled ? (lit ? selected : normal) : (lit ? selected_disabled : normal_disabled);
  }
};

class MenuView : public View {
 public:
  // A menu view over `menu`, which it owns; `parent` is the menu it was opened from (or null).
  MenuView(const Rect& bounds, std::unique_ptr<Menu> menu, MenuView* parent = nullptr);
  // A menu view over a menu owned elsewhere (a submenu of the parent's menu).
  MenuView(const Rect& bounds, Menu* menu, MenuView* parent);
  ~MenuView() override;

  Menu* menu() const { return menu_; }
  // Replaces the menu (owned) and redraws.
  void SetMenu(std::unique_ptr<Menu> menu);
  MenuView* parent_menu() const { return parent_; }
  // The highlighted item while the menu runs, else -1.
  int current() const { return current_; }

  std::uint16_t Execute() override;
  void HandleEvent(Event& event) override;
  // Sets the disabled flag of every command item of the tree from the enabled commands; true
  // when some flag changed.
  bool UpdateMenu();
  // While a menu runs, the help context is that of its highlighted item.
  std::uint16_t GetHelpCtx() const override;
  Palette GetPalette() const override;

  // Whether the item can be chosen now (not disabled, command enabled).
  static bool ItemEnabled(const MenuItem& item);

 protected:
  // The item's cells in view coordinates; empty for an item scrolled out of sight.
  virtual Rect GetItemRect(int index) const = 0;
  // Scrolls so that the item is in sight (a box taller than the screen scrolls); the default
  // shows every item at once.
  virtual void ShowItem(int /*index*/) {}
  // The item a button held over a screen cell that is not an item moves the highlight to (a
  // box's mark that more items lie above or below), -1 for none.
  virtual int ItemToward(Point /*screen*/) const { return -1; }
  virtual bool IsBar() const { return false; }
  // Makes the box a submenu opens in, at a place the derived view chooses (screen coordinates).
  virtual std::unique_ptr<MenuView> NewSubView(Menu* submenu, Point near_screen);

  // The item under a screen cell, -1 when none.
  int ItemAt(Point screen) const;
  // Runs the menu with item `index` highlighted and, when it has a submenu, opened.
  std::uint16_t ExecuteAt(int index, bool open);
  // The first command item (submenus too) whose shortcut is the key, if enabled.
  const MenuItem* FindShortcut(KeyCode key) const;
  // The item whose hot key the key selects, or -1: the first whose hot key is the letter typed,
  // else the first whose hot key is the other layout's letter on that key.
  int FindHotKey(const KeyDownEvent& key, bool plain_letters) const;
  void SetMenuFields(std::unique_ptr<Menu> menu);
  // The stored form of every menu view: the view fields, then the menu tree.
  void StoreMenuView(streams::Stream& stream) const;
  void LoadMenuView(streams::Stream& stream);

 private:
  enum class Close : std::uint8_t { kStay, kOneLevel, kAll, kPassUp };

  int NextItem(int from, int step) const;
  // Highlights the item, scrolls it into sight and redraws.
  void Highlight(int index);
  bool InAnyOpenMenu(Point screen) const;
  // Opens the submenu of the current item; returns the command chosen in it (0: none) and
  // whether this menu must close too.
  std::uint16_t OpenSubmenu(Close* close);

  std::unique_ptr<Menu> owned_menu_;
  Menu* menu_;
  MenuView* parent_;
  int current_ = -1;
  int start_index_ = -1;
  bool start_open_ = false;
  Close close_ = Close::kStay;  // how the last Execute ended
};

}  // namespace ui
