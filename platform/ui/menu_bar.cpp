/*
 * Lays a menu's items out in one row and turns clicks, hot keys, shortcuts and the menu command
 * into command events. Clicks, hot keys and kCmMenu run the menu through ExecuteAt, whose result
 * is put as a command unless it is 0; a shortcut skips that step. The event that set this off is
 * cleared before the command is put.
 */
#include "platform/ui/menu_bar.h"

#include "platform/streams/stream.h"
#include "platform/ui/commands.h"
#include "platform/ui/group.h"
#include "platform/ui/menu_box.h"

namespace ui {

MenuBar::MenuBar(const Rect& bounds, std::unique_ptr<Menu> menu)
    : MenuView(bounds, std::move(menu)) {
  SetGrowMode(kGfGrowHiX);
  SetOptions(options() | kOfPreProcess);
}

Rect MenuBar::GetItemRect(int index) const {
  // Column 0 stays blank, and a title takes its length plus a space at each side: two names of 4
  // characters fill columns 1 to 6 and 7 to 12.
  int x = 1;
  for (int i = 0; i < index; ++i) {
    const MenuItem& item = menu()->items[static_cast<std::size_t>(i)];
    // Separators take no room in a bar, and Draw skips them to match.
    if (!item.IsSeparator()) x += CStrLen(item.name) + 2;
  }
  const MenuItem& item = menu()->items[static_cast<std::size_t>(index)];
  return Rect(x, 0, x + CStrLen(item.name) + 2, 1);
}

void MenuBar::Draw() {
  const MenuColors colors(*this);
  const std::uint16_t normal = colors.normal;
  DrawBuffer b(size().x);
  b.MoveChar(0, ' ', static_cast<std::uint8_t>(normal), size().x);
  if (menu() != nullptr) {
    for (int i = 0; i < static_cast<int>(menu()->items.size()); ++i) {
      const MenuItem& item = menu()->items[static_cast<std::size_t>(i)];
      if (item.IsSeparator()) continue;
      Rect r = GetItemRect(i);
      // Positions grow with the index, so no later item could show either.
      if (r.a.x >= size().x) break;
      const bool lit = i == current();
      std::uint16_t color = colors.Pick(ItemEnabled(item), lit);
      b.MoveChar(r.a.x, ' ', static_cast<std::uint8_t>(color), r.Width());
      b.MoveCStr(r.a.x + 1, item.name, color);
    }
  }
  WriteLine(0, 0, size().x, 1, b);
}

std::unique_ptr<MenuView> MenuBar::NewSubView(Menu* submenu, Point near_screen) {
  // A drop-down box starts one column left of its title, so the frame lines up with it.
  Point corner{near_screen.x - 1, near_screen.y};
  // The box gets a plain pointer, as the submenu stays owned by its menu item; it must not be null
  // here.
  return std::make_unique<MenuBox>(MenuBox::BoundsFor(*submenu, corner, MenuBox::ScreenLimits()),
                                   submenu, this);
}

void MenuBar::HandleEvent(Event& event) {
  MenuView::HandleEvent(event);
  switch (event.what) {
    case kEvMouseDown:
      if (MouseInView(event.mouse.where)) {
        // The menu's own loop handles the press, so the item under it lights up at once.
        Event press = event;
        ClearEvent(event);
        PutEvent(press);
        std::uint16_t command = ExecuteAt(-1, false);
        if (command != 0) PutEvent(Event::Command(command));
      }
      break;
    case kEvKeyDown: {
      // Hot keys are tried before shortcuts, so a key that is both activates the bar instead of
      // firing the shortcut's command.
      int item = FindHotKey(event.key_down, false);
      if (item >= 0) {
        ClearEvent(event);
        std::uint16_t command = ExecuteAt(item, true);
        if (command != 0) PutEvent(Event::Command(command));
      } else if (const MenuItem* shortcut = FindShortcut(event.key_down.key_code)) {
        std::uint16_t command = shortcut->command;
        ClearEvent(event);
        PutEvent(Event::Command(command));
      }
      break;
    }
    case kEvCommand:
      if (event.message.command == kCmMenu) {
        ClearEvent(event);
        std::uint16_t command = ExecuteAt(-1, false);
        if (command != 0) PutEvent(Event::Command(command));
      }
      break;
    default:
      break;
  }
}

void MenuBar::Store(streams::Stream& stream) const { StoreMenuView(stream); }

std::unique_ptr<MenuBar> MenuBar::Load(streams::Stream& stream) {
  auto bar = std::make_unique<MenuBar>(Rect(), nullptr);
  bar->LoadMenuView(stream);
  return bar;
}

}  // namespace ui
