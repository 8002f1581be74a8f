/*
 * Builds menu items, searches menu trees for shortcuts, and moves menus and status line
 * definitions to and from a stream. Menus are read and written by recursion; an item's name and
 * command decide what follows it, so the reader and the writer must make the same tests. The
 * readers check the stream's status as they go and keep only records that were read whole.
 */
#include "platform/ui/menu.h"

#include "platform/streams/stream.h"

namespace ui {

namespace {

constexpr std::uint8_t kItemFollows = 0xFF;
constexpr std::uint8_t kMenuEnd = 0x00;

void ReadItems(streams::Stream& stream, Menu& menu, int depth) {
  // The top menu is depth 0, so 16 nested levels below it pass and a 17th fails. The limit keeps
  // damaged data from recursing until the stack runs out.
  if (depth > kMaxMenuDepth) {
    stream.SetError(streams::Status::Corrupt("menus nested too deeply"));
    return;
  }
  while (stream.ok()) {
    std::uint8_t token = stream.ReadU8();
    if (!stream.ok() || token == kMenuEnd) return;
    if (token != kItemFollows) {
      stream.SetError(streams::Status::Corrupt("menu item token " + std::to_string(token)));
      return;
    }
    MenuItem item;
    item.name = stream.ReadPString();
    item.command = stream.ReadU16();
    item.disabled = stream.ReadU8() != 0;
    item.key_code = stream.ReadU16();
    item.help_ctx = stream.ReadU16();
    if (item.IsSubmenu()) {
      item.submenu = std::make_unique<Menu>();
      ReadItems(stream, *item.submenu, depth + 1);
    } else if (!item.IsSeparator()) {
      item.param = stream.ReadPString();
    }
    // A failure inside a submenu also drops the item that holds it, along with the lines already
    // read into it.
    if (!stream.ok()) return;
    menu.items.push_back(std::move(item));
  }
}

void WriteItems(streams::Stream& stream, const Menu& menu) {
  for (const MenuItem& item : menu.items) {
    stream.WriteU8(kItemFollows);
    stream.WritePString(item.name);
    stream.WriteU16(item.command);
    stream.WriteU8(item.disabled ? 1 : 0);
    stream.WriteU16(item.key_code);
    stream.WriteU16(item.help_ctx);
    if (item.IsSubmenu()) {
      if (item.submenu) {
        WriteItems(stream, *item.submenu);
      } else {
        // A named item with command 0 promises a menu, so a null submenu is written as an empty
        // one; it reads back as an empty Menu, not as null.
        stream.WriteU8(kMenuEnd);
      }
    } else if (!item.IsSeparator()) {
      stream.WritePString(item.param);
    }
  }
  stream.WriteU8(kMenuEnd);
}

}  // namespace

MenuItem MenuItem::Command(std::string name, std::uint16_t command, KeyCode key_code,
                           std::uint16_t help_ctx, std::string param) {
  MenuItem item;
  item.name = std::move(name);
  item.command = command;
  item.key_code = key_code;
  item.help_ctx = help_ctx;
  item.param = std::move(param);
  return item;
}

MenuItem MenuItem::Sub(std::string name, std::unique_ptr<Menu> submenu, std::uint16_t help_ctx) {
  MenuItem item;
  item.name = std::move(name);
  item.help_ctx = help_ctx;
  item.submenu = std::move(submenu);
  return item;
}

MenuItem MenuItem::Separator() { return MenuItem(); }

// Searches depth first in menu order, so the earlier of two items with the same shortcut wins. The
// result points into the tree.
const MenuItem* Menu::FindShortcut(KeyCode key_code) const {
  // Items without a shortcut hold kKeyNone too, so without this test the first enabled one would
  // match.
  if (key_code == kKeyNone) return nullptr;
  for (const MenuItem& item : items) {
    // Skipping a disabled submenu item hides the shortcuts of its whole subtree as well.
    if (item.disabled) continue;
    if (item.IsSubmenu()) {
      if (item.submenu) {
        if (const MenuItem* found = item.submenu->FindShortcut(key_code)) return found;
      }
    } else if (!item.IsSeparator() && item.key_code == key_code) {
      return &item;
    }
  }
  return nullptr;
}

std::unique_ptr<Menu> ReadMenu(streams::Stream& stream) {
  auto menu = std::make_unique<Menu>();
  ReadItems(stream, *menu, 0);
  return menu;
}

void WriteMenu(streams::Stream& stream, const Menu& menu) { WriteItems(stream, menu); }

std::vector<StatusDef> ReadStatusDefs(streams::Stream& stream) {
  std::vector<StatusDef> defs;
  std::uint16_t def_count = stream.ReadU16();
  // The stored count is only a claim: the status test ends the loop at the first failed read, even
  // if the count says 65535.
  for (std::uint16_t d = 0; d < def_count && stream.ok(); ++d) {
    StatusDef def;
    def.min = stream.ReadU16();
    def.max = stream.ReadU16();
    std::uint16_t item_count = stream.ReadU16();
    for (std::uint16_t i = 0; i < item_count && stream.ok(); ++i) {
      StatusItem item;
      item.text = stream.ReadPString();
      item.key_code = stream.ReadU16();
      item.command = stream.ReadU16();
      if (stream.ok()) def.items.push_back(std::move(item));
    }
    if (stream.ok()) defs.push_back(std::move(def));
  }
  return defs;
}

void WriteStatusDefs(streams::Stream& stream, const std::vector<StatusDef>& defs) {
  stream.WriteU16(static_cast<std::uint16_t>(defs.size()));
  for (const StatusDef& def : defs) {
    stream.WriteU16(def.min);
    stream.WriteU16(def.max);
    stream.WriteU16(static_cast<std::uint16_t>(def.items.size()));
    for (const StatusItem& item : def.items) {
      stream.WritePString(item.text);
      stream.WriteU16(item.key_code);
      stream.WriteU16(item.command);
    }
  }
}

}  // namespace ui
