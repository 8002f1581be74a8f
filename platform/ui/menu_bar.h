// The menu bar: the top row of the screen, listing the items of a menu side by side.
//
// F10 (the kCmMenu command) activates it with the first item highlighted; Alt with an item's
// hot key activates it with that item's submenu open; a click on it activates it under the
// mouse; the shortcut key of any enabled item anywhere in the tree fires that item's command
// without opening anything. A chosen command is put as a command event.
#pragma once

#include <memory>

#include "platform/ui/menu_view.h"

namespace ui {

class MenuBar : public MenuView {
 public:
  static constexpr std::uint16_t kTypeId = 40;

  MenuBar(const Rect& bounds, std::unique_ptr<Menu> menu);
  static std::unique_ptr<MenuBar> Load(streams::Stream& stream);

  void Draw() override;
  void HandleEvent(Event& event) override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 protected:
  Rect GetItemRect(int index) const override;
  bool IsBar() const override { return true; }
  std::unique_ptr<MenuView> NewSubView(Menu* submenu, Point near_screen) override;
};

}  // namespace ui
