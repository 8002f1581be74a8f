/*
 * Runs a menu as a nested modal loop and keeps its items' disabled flags in step with the enabled
 * commands. Execute takes events one at a time; a choice to open a submenu sets a flag that the
 * next pass of the loop turns into OpenSubmenu, which runs a child view's own Execute inside the
 * parent's. The child leaves two answers, the command it returns and its close_ state, and from
 * these the parent decides whether to stay open or close as well. An event meant for a menu
 * further up is put back with PutEvent before the child closes, so the parent reads it next.
 */
#include "platform/ui/menu_view.h"

#include "platform/streams/stream.h"
#include "platform/ui/commands.h"
#include "platform/ui/group.h"
#include "platform/ui/hot_key.h"
#include "platform/ui/key_codes.h"

namespace ui {

namespace {

// normal, disabled, shortcut, selected, selected disabled, selected shortcut
constexpr Palette kMenuPalette = "\x02\x03\x04\x05\x06\x07";

bool IsMouse(const Event& e) {
  return (e.what & (kEvMouseDown | kEvMouseUp | kEvMouseMove | kEvMouseAuto)) != 0;
}

}  // namespace

// Each GetColor argument names two palette entries, the low byte for the text and the high byte
// for the shortcut letter. The disabled pairs repeat one entry, so a greyed item's letter does not
// stand out.
MenuColors::MenuColors(const View& view)
    : normal(view.GetColor(0x0301)),
      selected(view.GetColor(0x0604)),
      normal_disabled(view.GetColor(0x0202)),
      selected_disabled(view.GetColor(0x0505)) {}

// menu_ is read from owned_menu_, not from the moved-from parameter; this relies on owned_menu_
// being declared before menu_ in the class.
MenuView::MenuView(const Rect& bounds, std::unique_ptr<Menu> menu, MenuView* parent)
    : View(bounds), owned_menu_(std::move(menu)), menu_(owned_menu_.get()), parent_(parent) {
  // Without this bit the kCmCommandSetChanged broadcast would not get to HandleEvent and the
  // disabled flags would go stale.
  SetEventMask(event_mask() | kEvBroadcast);
}

// owned_menu_ stays empty here, so the menu's owner must outlive this view.
MenuView::MenuView(const Rect& bounds, Menu* menu, MenuView* parent)
    : View(bounds), menu_(menu), parent_(parent) {
  SetEventMask(event_mask() | kEvBroadcast);
}

MenuView::~MenuView() = default;

// Destroys the tree owned before, so pointers to its items must not be kept across this call.
void MenuView::SetMenuFields(std::unique_ptr<Menu> menu) {
  owned_menu_ = std::move(menu);
  menu_ = owned_menu_.get();
}

void MenuView::StoreMenuView(streams::Stream& stream) const {
  View::Store(stream);
  if (menu_ != nullptr) {
    WriteMenu(stream, *menu_);
  } else {
    stream.WriteU8(0);  // an empty menu
  }
}

void MenuView::LoadMenuView(streams::Stream& stream) {
  LoadViewFields(stream);
  SetMenuFields(ReadMenu(stream));
}

void MenuView::SetMenu(std::unique_ptr<Menu> menu) {
  SetMenuFields(std::move(menu));
  // The old index refers to the items of the menu just destroyed.
  current_ = -1;
  DrawView();
}

namespace {

// Recurses through submenus and reports whether any flag flipped, so that callers redraw only when
// needed. A submenu item's own flag is left as it was built; only command items follow the command
// set.
bool UpdateItems(Menu& menu) {
  bool changed = false;
  for (MenuItem& item : menu.items) {
    if (item.IsSubmenu()) {
      if (item.submenu != nullptr && UpdateItems(*item.submenu)) changed = true;
    } else if (!item.IsSeparator()) {
      const bool disabled = !View::CommandEnabled(item.command);
      if (item.disabled != disabled) {
        item.disabled = disabled;
        changed = true;
      }
    }
  }
  return changed;
}

}  // namespace

bool MenuView::UpdateMenu() { return menu_ != nullptr && UpdateItems(*menu_); }

void MenuView::HandleEvent(Event& event) {
  View::HandleEvent(event);
  if (event.what == kEvBroadcast && event.message.command == kCmCommandSetChanged) {
    if (UpdateMenu()) DrawView();
  }
}

// A submenu item is judged by its flag alone, since choosing it opens a box and fires no command.
bool MenuView::ItemEnabled(const MenuItem& item) {
  if (item.disabled || item.IsSeparator()) return false;
  return item.IsSubmenu() || CommandEnabled(item.command);
}

std::uint16_t MenuView::GetHelpCtx() const {
  if (menu_ != nullptr && current_ >= 0 && current_ < static_cast<int>(menu_->items.size())) {
    return menu_->items[static_cast<std::size_t>(current_)].help_ctx;
  }
  return View::GetHelpCtx();
}

Palette MenuView::GetPalette() const { return kMenuPalette; }

int MenuView::ItemAt(Point screen) const {
  if (menu_ == nullptr || !MouseInView(screen)) return -1;
  Point p = MakeLocal(screen);
  for (int i = 0; i < static_cast<int>(menu_->items.size()); ++i) {
    if (!menu_->items[static_cast<std::size_t>(i)].IsSeparator() && GetItemRect(i).Contains(p)) {
      return i;
    }
  }
  return -1;
}

// Climbs to the outermost menu first, so a shortcut works whichever box is open, even for an item
// in a different branch. The result points into that menu's tree.
const MenuItem* MenuView::FindShortcut(KeyCode key) const {
  const MenuView* top = this;
  while (top->parent_ != nullptr) top = top->parent_;
  if (top->menu_ == nullptr) return nullptr;
  const MenuItem* item = top->menu_->FindShortcut(key);
  return item != nullptr && ItemEnabled(*item) ? item : nullptr;
}

// An exact match returns at once, even when an earlier item already matched through the other
// layout; that earlier item is used only if the whole list has no exact match.
int MenuView::FindHotKey(const KeyDownEvent& key, bool plain_letters) const {
  if (menu_ == nullptr) return -1;
  int other_layout = -1;  // the first item that answers only through the other layout
  for (int i = 0; i < static_cast<int>(menu_->items.size()); ++i) {
    const MenuItem& item = menu_->items[static_cast<std::size_t>(i)];
    if (item.IsSeparator()) continue;
    HotKeyMatch match = MatchHotKey(key, HotKeyOf(item.name), plain_letters);
    if (match == HotKeyMatch::kExact) return i;
    if (match == HotKeyMatch::kOtherLayout && other_layout < 0) other_layout = i;
  }
  return other_layout;
}

// Steps with wrap-around, skipping separators but not disabled items. With 5 items, 4 plus 1 wraps
// to 0, and 0 minus 1 gives ((-1 % 5) + 5) % 5 = 4. A `from` of -1 going forward starts at item 0.
// If every item is a separator, `from` comes back unchanged.
int MenuView::NextItem(int from, int step) const {
  const int n = menu_ == nullptr ? 0 : static_cast<int>(menu_->items.size());
  if (n == 0) return -1;
  int i = from < 0 ? (step > 0 ? -1 : 0) : from;
  for (int tries = 0; tries < n; ++tries) {
    i = ((i + step) % n + n) % n;
    if (!menu_->items[static_cast<std::size_t>(i)].IsSeparator()) return i;
  }
  return from;
}

void MenuView::Highlight(int index) {
  current_ = index;
  if (current_ >= 0) ShowItem(current_);
  DrawView();
}

bool MenuView::InAnyOpenMenu(Point screen) const {
  for (const MenuView* m = this; m != nullptr; m = m->parent_) {
    if (m->MouseInView(screen)) return true;
  }
  return false;
}

std::unique_ptr<MenuView> MenuView::NewSubView(Menu*, Point) { return nullptr; }

std::uint16_t MenuView::OpenSubmenu(Close* close) {
  *close = Close::kOneLevel;
  // The early returns leave *close at kOneLevel, so Execute treats a submenu that could not open
  // like one closed with Esc.
  if (current_ < 0) return 0;
  MenuItem& item = menu_->items[static_cast<std::size_t>(current_)];
  if (!item.IsSubmenu() || item.submenu == nullptr || item.disabled) return 0;
  Rect r = GetItemRect(current_);
  // A box under the bar hangs from the item's bottom left corner; one opened from another box
  // starts at the item's top right.
  Point near = MakeGlobal(IsBar() ? Point{r.a.x, r.b.y} : Point{r.b.x, r.a.y});
  std::unique_ptr<MenuView> sub = NewSubView(item.submenu.get(), near);
  Group* top = TopGroup();
  if (sub == nullptr || top == nullptr) return 0;
  // Blocks until the submenu closes. `sub` is destroyed on return, so its close_ has to be copied
  // out first.
  std::uint16_t result = top->ExecView(sub.get());
  *close = sub->close_;
  return result;
}

// Leaves a one-time request in start_index_ and start_open_, which Execute reads and clears;
// ExecView itself has no way to pass them.
std::uint16_t MenuView::ExecuteAt(int index, bool open) {
  start_index_ = index;
  start_open_ = open;
  Group* host = owner() != nullptr ? owner() : TopGroup();
  return host != nullptr ? host->ExecView(this) : 0;
}

std::uint16_t MenuView::Execute() {
  close_ = Close::kStay;
  // A menu made or loaded after the commands changed has not seen the broadcast.
  if (CommandsChangedSinceReset()) UpdateMenu();
  if (menu_ == nullptr || menu_->items.empty()) {
    close_ = Close::kOneLevel;
    return 0;
  }
  const int n = static_cast<int>(menu_->items.size());
  current_ = start_index_;
  // An index outside the items, including the usual -1, falls back to the menu's default item, and
  // a default past the end falls back to item 0.
  if (current_ < 0 || current_ >= n) {
    int d = static_cast<int>(menu_->default_item);
    current_ = d < n ? d : 0;
  }
  if (menu_->items[static_cast<std::size_t>(current_)].IsSeparator()) {
    current_ = NextItem(current_, 1);
  }
  bool open = start_open_;
  // Cleared so that the next plain Execute starts from the default item again.
  start_index_ = -1;
  start_open_ = false;
  bool auto_open = open;  // the bar opens its neighbours' submenus while one is open
  std::uint16_t result = 0;
  Highlight(current_);

  auto finish = [&](Close how, std::uint16_t command) {
    close_ = how;
    result = command;
  };
  // Chooses the current item: opens its submenu or ends with its command.
  auto choose = [&] {
    const MenuItem& item = menu_->items[static_cast<std::size_t>(current_)];
    if (item.IsSubmenu()) {
      open = true;
    } else if (ItemEnabled(item)) {
      finish(Close::kAll, item.command);
    }
  };

  // Opened by the hot key of an item without a submenu: that is the choice.
  if (open && !menu_->items[static_cast<std::size_t>(current_)].IsSubmenu()) {
    open = false;
    choose();
  }
  while (close_ == Close::kStay) {
    if (open) {
      open = false;
      auto_open = true;
      Close sub_close;
      std::uint16_t r = OpenSubmenu(&sub_close);
      // With kPassUp neither branch applies: this menu stays open, auto_open stays set, and the
      // event the child put back is the next one read.
      if (r != 0 || sub_close == Close::kAll) {
        finish(Close::kAll, r);
      } else if (sub_close == Close::kOneLevel) {
        // After Esc in the submenu, Left and Right on the bar only move the highlight until a
        // submenu is opened again.
        auto_open = false;
      }
      DrawView();
      continue;
    }
    Event e;
    GetEvent(e);
    if (IsMouse(e)) {
      const bool held = e.what == kEvMouseDown || e.what == kEvMouseAuto ||
                        (e.what == kEvMouseMove && e.mouse.buttons != 0);
      if (MouseInView(e.mouse.where)) {
        int item = ItemAt(e.mouse.where);
        if (item >= 0 && item != current_) {
          Highlight(item);
          if (held && menu_->items[static_cast<std::size_t>(item)].IsSubmenu()) open = true;
        } else if (item < 0 && held && ItemToward(e.mouse.where) >= 0) {
          Highlight(ItemToward(e.mouse.where));  // a box's mark: it scrolls on
        } else if (item >= 0 && e.what == kEvMouseDown &&
                   menu_->items[static_cast<std::size_t>(item)].IsSubmenu()) {
          open = true;
        }
        // Runs after the highlight has moved, so a release chooses the item under the mouse and
        // not the one highlighted before.
        if (e.what == kEvMouseUp && item >= 0) choose();
      } else if (parent_ != nullptr && InAnyOpenMenu(e.mouse.where)) {
        // Over a menu this one was opened from: that one handles it, unless the mouse merely
        // moves over the item that opened this one.
        bool over_opener = parent_->ItemAt(e.mouse.where) == parent_->current_ &&
                           e.what != kEvMouseDown && e.what != kEvMouseUp;
        if (!over_opener) {
          PutEvent(e);
          finish(Close::kPassUp, 0);
        }
      } else if (e.what == kEvMouseDown) {
        // The press is used up here, so whatever lies under the mouse does not get it.
        finish(Close::kAll, 0);
      }
      continue;
    }
    if (e.what == kEvCommand) {
      // F10 again (through the status line) just closes; other commands are handled after.
      if (e.message.command != kCmMenu) PutEvent(e);
      finish(Close::kAll, 0);
      continue;
    }
    if (e.what != kEvKeyDown) continue;

    const KeyCode key = e.key_down.key_code;
    const bool under_bar = parent_ != nullptr && parent_->IsBar();
    switch (key) {
      case kKeyUp:
      case kKeyDown:
        if (IsBar()) {
          if (key == kKeyDown) choose();
        } else {
          Highlight(NextItem(current_, key == kKeyDown ? 1 : -1));
        }
        continue;
      case kKeyLeft:
      case kKeyRight:
        if (IsBar()) {
          Highlight(NextItem(current_, key == kKeyRight ? 1 : -1));
          if (auto_open && menu_->items[static_cast<std::size_t>(current_)].IsSubmenu()) {
            open = true;
          }
        } else if (under_bar) {
          // The bar reads the same arrow, moves to its neighbour and, with auto_open still set,
          // opens that submenu. This test comes before the submenu one, so in a box under the bar
          // Right always changes menus and Enter is what opens a nested box.
          PutEvent(e);
          finish(Close::kPassUp, 0);
        } else if (key == kKeyLeft) {
          finish(Close::kOneLevel, 0);
        } else if (menu_->items[static_cast<std::size_t>(current_)].IsSubmenu()) {
          open = true;
        }
        continue;
      case kKeyHome:
      case kKeyEnd:
        // End asks for the item before 0, which wraps to the last one that is not a separator.
        Highlight(key == kKeyHome ? NextItem(-1, 1) : NextItem(0, -1));
        continue;
      case kKeyEnter:
        choose();
        continue;
      case kKeyEsc:
        finish(Close::kOneLevel, 0);
        continue;
      default:
        break;
    }
    // Hot keys of this menu are tried before shortcuts, so a key that is both picks the item here.
    int item = FindHotKey(e.key_down, true);
    if (item >= 0) {
      Highlight(item);
      choose();
      continue;
    }
    if (const MenuItem* shortcut = FindShortcut(key)) {
      finish(Close::kAll, shortcut->command);
      continue;
    }
    // Alt with another menu's letter: the bar switches to that menu.
    if (under_bar && parent_->FindHotKey(e.key_down, false) >= 0) {
      PutEvent(e);
      finish(Close::kPassUp, 0);
    }
  }
  // Only the highlight is reset; close_ must keep its value because OpenSubmenu of the parent
  // reads it after this returns.
  current_ = -1;
  DrawView();
  return result;
}

}  // namespace ui
