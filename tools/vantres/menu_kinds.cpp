/*
 * Compiles the script statements for menus and status lines into view objects. A compile function
 * takes the type option, then the block, and reads it with a FieldReader on which the view's own
 * fields and the item words are registered together; the handlers fill a menu or a list of
 * definitions, which is then moved into the view. Menus recurse through ReadMenuItems, one call a
 * level, while a status line has just definitions holding items. *out is set only at the very end,
 * so a failed statement leaves it alone.
 */
#include "tools/vantres/menu_kinds.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/menu_box.h"
#include "platform/ui/status_line.h"
#include "tools/vantres/script_fields.h"
#include "tools/vantres/stored_views.h"

namespace vantres {

namespace {

// Shared by menu items, submenus and status items. Each registers only the attributes it accepts,
// so the rest stay empty; a number left out counts as 0 wherever it is read.
struct ItemFields {
  std::optional<std::int64_t> command, key, help;
  std::optional<std::string> param;
  bool disabled = false;
};

// Declared ahead because the submenu handler calls it and it registers that handler in turn.
ScriptStatus ReadMenuItems(FieldReader& reader, ValueCursor& block, int depth, ui::Menu* menu);

// Only registers handlers; nothing is read until the reader runs. They hold the bare menu pointer,
// so the menu must outlive that run. The depth is 0 for the outermost menu.
void AddMenuItemFields(FieldReader& reader, int depth, ui::Menu* menu) {
  reader.Add(
      "item",
      [menu](ValueCursor& cursor) {
        // Taken before reading, so that the error names the line the item begins on, wherever the
        // cursor has moved to.
        const int line = cursor.line();
        std::optional<std::string> name;
        ScriptStatus status = TextField("the item's name", &name)(cursor);
        if (!status.ok()) return status;
        if (name->empty()) {
          return ScriptStatus::Error(line,
                                     "an item with an empty name is read as a separator; "
                                     "write separator");
        }
        ItemFields f;
        FieldReader attributes;
        attributes.Add("command", NumberField("command", 0, kMaxWord, &f.command));
        attributes.Add("key", NumberField("key", 0, kMaxWord, &f.key));
        attributes.Add("help", NumberField("help", 0, kMaxWord, &f.help));
        attributes.Add("param", TextField("the param text", &f.param));
        attributes.Add("disabled", FlagField(&f.disabled));
        status = attributes.ReadKnown(cursor);
        if (!status.ok()) return status;
        // The stored menu has no other mark of a submenu than command 0.
        if (f.command.value_or(0) == 0) {
          return ScriptStatus::Error(line,
                                     "the item needs a command other than 0 (an item with "
                                     "command 0 is read back as a submenu)");
        }
        // A missing command counted as 0 above and was refused, so *f.command holds a value here.
        ui::MenuItem item = ui::MenuItem::Command(
            std::move(*name), static_cast<std::uint16_t>(*f.command),
            static_cast<ui::KeyCode>(f.key.value_or(0)),
            static_cast<std::uint16_t>(f.help.value_or(0)), f.param.value_or(std::string()));
        item.disabled = f.disabled;
        menu->items.push_back(std::move(item));
        return ScriptStatus::Ok();
      },
      true);
  reader.Add(
      "submenu",
      [menu, depth](ValueCursor& cursor) {
        const int line = cursor.line();
        std::optional<std::string> name;
        ScriptStatus status = TextField("the submenu's name", &name)(cursor);
        if (!status.ok()) return status;
        if (name->empty()) return ScriptStatus::Error(line, "a submenu needs a name");
        ItemFields f;
        FieldReader attributes;
        attributes.Add("key", NumberField("key", 0, kMaxWord, &f.key));
        attributes.Add("help", NumberField("help", 0, kMaxWord, &f.help));
        attributes.Add("disabled", FlagField(&f.disabled));
        status = attributes.ReadKnown(cursor);
        if (!status.ok()) return status;
        // The items inside would be at depth + 1 and the outermost menu is at 0, so that menu
        // counts as a level: were the limit 3, depths 0, 1 and 2 would pass. Checking before the
        // block is read also bounds the recursion.
        if (depth + 1 >= ui::kMaxMenuDepth) {
          return ScriptStatus::Error(line, "submenus nest deeper than " +
                                               std::to_string(ui::kMaxMenuDepth) +
                                               " levels; the program would take the menu as "
                                               "damaged");
        }
        const Value* block = nullptr;
        status = cursor.TakeBlock(&block, "the submenu's items");
        if (!status.ok()) return status;
        auto submenu = std::make_unique<ui::Menu>();
        ValueCursor items(*block);
        // A fresh reader: view fields such as the bounds belong to the outermost block and are not
        // registered in here.
        FieldReader inner;
        status = ReadMenuItems(inner, items, depth + 1, submenu.get());
        if (!status.ok()) return status;
        ui::MenuItem item = ui::MenuItem::Sub(std::move(*name), std::move(submenu),
                                              static_cast<std::uint16_t>(f.help.value_or(0)));
        // MenuItem::Sub is not given the key or the disabled state, so they are set afterwards.
        item.key_code = static_cast<ui::KeyCode>(f.key.value_or(0));
        item.disabled = f.disabled;
        menu->items.push_back(std::move(item));
        return ScriptStatus::Ok();
      },
      true);
  reader.Add(
      "separator",
      [menu](ValueCursor&) {
        menu->items.push_back(ui::MenuItem::Separator());
        return ScriptStatus::Ok();
      },
      true);
}

ScriptStatus ReadMenuItems(FieldReader& reader, ValueCursor& block, int depth, ui::Menu* menu) {
  AddMenuItemFields(reader, depth, menu);
  return reader.Read(block, "a menu item");
}

enum class MenuKind : std::uint8_t { kBar, kBox, kPopup };

// One routine for three kinds, which differ in word, type id, default bounds and view class.
ScriptStatus CompileMenu(MenuKind kind, ValueCursor& statement,
                         std::unique_ptr<streams::Streamable>* out) {
  const std::string_view word = kind == MenuKind::kBar   ? "menubar"
                                : kind == MenuKind::kBox ? "menubox"
                                                         : "popupmenu";
  const std::uint16_t own_id = kind == MenuKind::kBar   ? ui::MenuBar::kTypeId
                               : kind == MenuKind::kBox ? ui::MenuBox::kTypeId
                                                        : ui::MenuPopup::kTypeId;
  // Stays at the kind's own id unless the statement's type option names another, such as the
  // program's 741 for a menu bar.
  std::uint16_t type_id = own_id;
  ScriptStatus status = TakeTypeOption(statement, word, own_id, &type_id);
  if (!status.ok()) return status;
  const Value* block = nullptr;
  status = statement.TakeBlock(&block, "the block of menu items");
  if (!status.ok()) return status;
  ViewFields fields;
  FieldReader reader;
  fields.AddTo(reader);
  auto menu = std::make_unique<ui::Menu>();
  ValueCursor items(*block);
  // The outermost menu shares its reader with the view fields, so bounds and items stand in the
  // same block.
  status = ReadMenuItems(reader, items, 0, menu.get());
  if (!status.ok()) return status;

  std::unique_ptr<ui::View> view;
  if (kind == MenuKind::kBar) {
    // The program's menu bar runs across the first row of the screen.
    view = MakeBuilt<ui::MenuBar>(type_id, fields.bounds.value_or(ui::Rect(0, 0, 80, 1)),
                                  std::move(menu));
  } else {
    // A box sized to its items, as the menu views size the boxes they open.
    const ui::Rect bounds = fields.bounds.value_or(
        ui::MenuBox::BoundsFor(*menu, ui::Point{0, 0}, ui::Rect(0, 0, 0x7FFF, 0x7FFF)));
    // The default bounds above had to be worked out while menu still owned its items, before the
    // moves below; value_or computes its argument even when the script gives bounds.
    if (kind == MenuKind::kBox) {
      view = MakeBuilt<ui::MenuBox>(type_id, bounds, std::move(menu), nullptr);
    } else {
      view = MakeBuilt<ui::MenuPopup>(type_id, bounds, std::move(menu));
    }
  }
  // Applied to the finished view, so what the script sets comes after what the constructor did.
  fields.Apply(*view);
  fields.ApplyState(*view);
  *out = std::move(view);
  return ScriptStatus::Ok();
}

// Follows the same order of steps as CompileMenu, with a flat list of definitions in place of the
// menu tree.
ScriptStatus CompileStatusLine(ValueCursor& statement, std::unique_ptr<streams::Streamable>* out) {
  std::uint16_t type_id = ui::StatusLine::kTypeId;
  ScriptStatus status = TakeTypeOption(statement, "statusline", type_id, &type_id);
  if (!status.ok()) return status;
  const Value* block = nullptr;
  status = statement.TakeBlock(&block, "the block of status definitions");
  if (!status.ok()) return status;
  ViewFields fields;
  FieldReader reader;
  fields.AddTo(reader);
  std::vector<ui::StatusDef> defs;
  reader.Add(
      "def",
      [&defs](ValueCursor& cursor) {
        const int line = cursor.line();
        std::int64_t min = 0, max = 0;
        // Each step runs only if the one before it succeeded, and the first error is returned
        // below. A range with equal ends covers one context and is accepted.
        ScriptStatus s = cursor.TakeNumber(0, kMaxWord, &min, "the lowest help context");
        if (s.ok()) s = cursor.TakeNumber(0, kMaxWord, &max, "the highest help context");
        if (s.ok() && min > max) {
          s = ScriptStatus::Error(line, "the definition's range ends before it starts");
        }
        const Value* items = nullptr;
        if (s.ok()) s = cursor.TakeBlock(&items, "the definition's items");
        if (!s.ok()) return s;
        ui::StatusDef def;
        def.min = static_cast<std::uint16_t>(min);
        def.max = static_cast<std::uint16_t>(max);
        FieldReader item_reader;
        item_reader.Add(
            "item",
            [&def](ValueCursor& c) {
              // Unlike a menu item, this one may have an empty text and no command; a missing key
              // or command is stored as 0.
              std::optional<std::string> text;
              ScriptStatus r = TextField("the item's text", &text)(c);
              if (!r.ok()) return r;
              ItemFields f;
              FieldReader attributes;
              attributes.Add("key", NumberField("key", 0, kMaxWord, &f.key));
              attributes.Add("command", NumberField("command", 0, kMaxWord, &f.command));
              r = attributes.ReadKnown(c);
              if (!r.ok()) return r;
              def.items.push_back({std::move(*text), static_cast<ui::KeyCode>(f.key.value_or(0)),
                                   static_cast<std::uint16_t>(f.command.value_or(0))});
              return ScriptStatus::Ok();
            },
            true);
        ValueCursor item_cursor(*items);
        s = item_reader.Read(item_cursor, "a status item");
        // The item handler fills def by reference, so it is moved away only after the reader is
        // done.
        if (s.ok()) defs.push_back(std::move(def));
        return s;
      },
      true);
  ValueCursor cursor(*block);
  status = reader.Read(cursor, "a field or a definition of the status line");
  if (!status.ok()) return status;
  // The program's status line lies along the last row of a 25-row screen.
  auto line = MakeBuilt<ui::StatusLine>(type_id, fields.bounds.value_or(ui::Rect(0, 24, 80, 25)),
                                        std::move(defs));
  fields.Apply(*line);
  fields.ApplyState(*line);
  *out = std::move(line);
  return ScriptStatus::Ok();
}

}  // namespace

streams::Status AddMenuKinds(ScriptKinds& kinds) {
  // CompileMenu needs the kind as an extra argument, so small lambdas bind it to fit the signature
  // that CompileStatusLine already has.
  streams::Status status = kinds.Add(
      "menubar", [](ValueCursor& c, auto* out) { return CompileMenu(MenuKind::kBar, c, out); });
  if (status.ok()) {
    status = kinds.Add(
        "menubox", [](ValueCursor& c, auto* out) { return CompileMenu(MenuKind::kBox, c, out); });
  }
  if (status.ok()) {
    status = kinds.Add("popupmenu", [](ValueCursor& c, auto* out) {
      return CompileMenu(MenuKind::kPopup, c, out);
    });
  }
  if (status.ok()) status = kinds.Add("statusline", CompileStatusLine);
  return status;
}

}  // namespace vantres
