// The data of menus and status lines: what menu views and the status line show and which
// commands they fire. Stored menus and status lines (resource files) hold exactly these records.
//
// Stored menu layout (after the view fields of a menu view):
//   menu := item* 0x00
//   item := 0xFF name:pstring command:2 disabled:1 keycode:2 helpctx:2 tail
//   tail := submenu:menu   when the name is not empty and command is 0
//         | param:pstring  when the name is not empty and command is not 0
//         | nothing        when the name is empty (a separator line)
// Stored status line layout (after the view fields):
//   defs:2, each { min:2 max:2 items:2, each { text:pstring keycode:2 command:2 } }
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/key_codes.h"

namespace streams {
class Stream;
}

namespace ui {

struct Menu;

// One line of a menu: a command item, a submenu item (command 0) or a separator (empty name).
struct MenuItem {
  std::string name;  // code page 866, the hot key between "~" marks; empty: a separator
  std::uint16_t command = 0;
  bool disabled = false;
  KeyCode key_code = kKeyNone;  // shortcut that fires the command without opening the menu
  std::uint16_t help_ctx = 0;
  std::string param;              // text shown right of the name (e.g. "F2"), command items only
  std::unique_ptr<Menu> submenu;  // submenu items only

  bool IsSeparator() const { return name.empty(); }
  bool IsSubmenu() const { return !name.empty() && command == 0; }

  // A command item.
  static MenuItem Command(std::string name, std::uint16_t command, KeyCode key_code = kKeyNone,
                          std::uint16_t help_ctx = 0, std::string param = {});
  // A submenu item.
  static MenuItem Sub(std::string name, std::unique_ptr<Menu> submenu, std::uint16_t help_ctx = 0);
  static MenuItem Separator();
};

struct Menu {
  std::vector<MenuItem> items;
  // Index of the item a menu view highlights when it opens; not stored (the first item).
  std::size_t default_item = 0;

  Menu() = default;
  explicit Menu(std::vector<MenuItem> menu_items) : items(std::move(menu_items)) {}

  // The command item anywhere in the tree (submenus too) whose shortcut is key_code and which
  // is not disabled, or null.
  const MenuItem* FindShortcut(KeyCode key_code) const;
};

// Submenus nest at most this deep in stored menus; deeper data is taken as damaged.
inline constexpr int kMaxMenuDepth = 16;

// Reads a stored menu (the grammar above). Failures go to the stream's status; the menu then
// holds what was read before the failure.
std::unique_ptr<Menu> ReadMenu(streams::Stream& stream);
void WriteMenu(streams::Stream& stream, const Menu& menu);

struct StatusItem {
  std::string text;  // code page 866, the key name between "~" marks; empty: a key alone
  KeyCode key_code = kKeyNone;
  std::uint16_t command = 0;
};

// The status line items shown while the help context in focus is within min..max.
struct StatusDef {
  std::uint16_t min = 0;
  std::uint16_t max = 0xFFFF;
  std::vector<StatusItem> items;
};

std::vector<StatusDef> ReadStatusDefs(streams::Stream& stream);
void WriteStatusDefs(streams::Stream& stream, const std::vector<StatusDef>& defs);

}  // namespace ui
