/*
 * Implements a view of labelled items laid out in columns, with variants that differ in how they
 * read and change one 32-bit value. Cluster does the layout, hit testing, key and mouse handling
 * and drawing; it calls the virtual MovedTo and Press to change the value and MultiMark to learn
 * what to draw. Those overrides store the value without drawing, so the caller redraws after them.
 * Column and Row give the position of an item for both drawing and hit testing, which keeps clicks
 * and picture in step. Loading must read the items before SetFields, which checks the selection
 * against their count.
 */
#include "platform/ui/cluster.h"

#include <algorithm>

#include "platform/streams/stream.h"
#include "platform/ui/group.h"
#include "platform/ui/hot_key.h"
#include "platform/ui/key_codes.h"

namespace ui {

namespace {

// normal, selected, shortcut, selected shortcut, disabled
constexpr Palette kClusterPalette = "\x10\x11\x12\x12\x1F";

constexpr int kIconWidth = 5;  // " ( ) " or " [ ] "
// The enable mask has 32 bits, and shifting it by 32 or more would be undefined behaviour, so
// ButtonState answers for later items without looking at the mask.
constexpr int kMaxMaskedItems = 32;

}  // namespace

// --- Cluster ---------------------------------------------------------------------------------

Cluster::Cluster(const Rect& bounds, const std::vector<std::string>& items) : View(bounds) {
  SetOptions(options() | kOfSelectable | kOfFirstClick | kOfPreProcess | kOfPostProcess |
             kOfVersion20);
  for (const std::string& s : items) strings_.AppendLoaded(std::string(s));
  strings_.set_capacity({static_cast<int>(items.size()), 0});
  // Column 2 is the middle of the five-cell icon, where the mark is drawn.
  SetCursor(2, 0);
  ShowCursor();
}

void Cluster::SetFields(std::uint32_t value, int sel, std::uint32_t enable_mask) {
  value_ = value;
  // The inner max keeps the clamp range valid for an empty cluster: the upper bound becomes 0
  // instead of -1, and sel_ ends up 0.
  sel_ = std::clamp(sel, 0, std::max(0, item_count() - 1));
  enable_mask_ = enable_mask;
  UpdateSelectable();
}

void Cluster::SetValue(std::uint32_t value) {
  value_ = value;
  DrawView();
}

bool Cluster::ButtonState(int item) const {
  if (item < 0 || item >= item_count()) return false;
  if (item >= kMaxMaskedItems) return true;
  return (enable_mask_ >> item & 1) != 0;
}

void Cluster::SetButtonState(std::uint32_t mask, bool enable) {
  enable_mask_ = enable ? (enable_mask_ | mask) : (enable_mask_ & ~mask);
  UpdateSelectable();
  DrawView();
}

void Cluster::UpdateSelectable() {
  bool any = false;
  // With no items the result is false, so an empty cluster also loses kOfSelectable, and
  // HandleEvent then ignores its clicks and keys.
  for (int i = 0; i < item_count(); ++i) any = any || ButtonState(i);
  SetOption(kOfSelectable, any);
}

bool Cluster::Mark(int) const { return false; }
void Cluster::Press(int) {}
void Cluster::MovedTo(int) {}

// Adds up the widths of the columns to the left, each as wide as its longest label plus the icon
// and one blank. With 3 rows and labels 4, 6 and 5 cells long in the first column, item 3 starts
// at 6 + 5 + 1 = 12. The loop stops before the item itself, so the step after it closes the
// previous column when the item is the first of its own.
int Cluster::Column(int item) const {
  const int h = std::max(1, size().y);
  int x = 0;
  int width = 0;
  for (int i = 0; i < item && i < item_count(); ++i) {
    if (i % h == 0 && i != 0) {
      x += width + kIconWidth + 1;
      width = 0;
    }
    width = std::max(width, CStrLen(strings_.At(static_cast<std::size_t>(i))));
  }
  if (item % h == 0 && item != 0) x += width + kIconWidth + 1;
  return x;
}

int Cluster::FindSel(Point p) const {
  if (!GetExtent().Contains(p)) return -1;
  int best = -1;
  // Columns grow to the right with the index, so the last match in the row is the nearest item
  // starting at or left of the point.
  for (int i = 0; i < item_count(); ++i) {
    if (Row(i) == p.y && Column(i) <= p.x) best = i;
  }
  if (best < 0) return -1;
  // Past the end of the item's text (and its column) is nobody's.
  int end = Column(best) + kIconWidth + CStrLen(item(best));
  // The gap up to the next item in the row still belongs to this one. Without such a neighbour one
  // cell past the text counts: a 4-cell label at column 0 gives end 9 and next_col 10, so columns
  // 0 to 9 hit and 10 misses.
  int next_col = (best + size().y < item_count()) ? Column(best + size().y) : end + 1;
  return p.x < std::max(end, next_col) ? best : -1;
}

int Cluster::NextEnabled(int from, int step) const {
  const int n = item_count();
  if (n == 0) return from;
  int i = from;
  for (int tries = 0; tries < n; ++tries) {
    // Adding n before the second remainder keeps the index from going negative: from 0 with step
    // -1 and n = 5, -1 becomes 4. After n steps of 1 or -1 the search is back at its start, so the
    // loop ends even when no item is enabled.
    i = ((i + step) % n + n) % n;
    if (ButtonState(i)) return i;
  }
  return from;
}

void Cluster::MoveSel(int item) {
  if (item == sel_ || item < 0) return;
  sel_ = item;
  // MovedTo runs before the redraw because it can change the value, as radio buttons do.
  MovedTo(sel_);
  DrawView();
}

void Cluster::DrawMultiBox(std::string_view icon, std::string_view marker) {
  std::uint16_t normal = GetColor(0x0301);
  std::uint16_t selected = GetColor(0x0402);
  // Both bytes are 5, so the shortcut letter of a disabled item does not stand out.
  std::uint16_t disabled = GetColor(0x0505);
  for (int y = 0; y < size().y; ++y) {
    DrawBuffer b(size().x);
    b.MoveChar(0, ' ', static_cast<std::uint8_t>(normal), size().x);
    // Row y shows items y, y + height, y + 2 * height and so on, one from each column.
    for (int i = y; i < item_count(); i += std::max(1, size().y)) {
      int x = Column(i);
      std::uint16_t color = normal;
      if (!ButtonState(i)) {
        color = disabled;
      } else if (i == sel_ && GetState(kSfFocused)) {
        color = selected;
      }
      b.MoveChar(x, ' ', static_cast<std::uint8_t>(color), kIconWidth + CStrLen(item(i)) + 1);
      b.MoveStr(x, icon, static_cast<std::uint8_t>(color));
      std::uint8_t state = MultiMark(i);
      // A state with no character in marker leaves the blank of the icon in place.
      if (state < marker.size()) b.PutChar(x + 2, static_cast<std::uint8_t>(marker[state]));
      b.MoveCStr(x + kIconWidth, item(i), color);
    }
    WriteBuf(0, y, size().x, 1, b);
  }
  SetCursor(Column(sel_) + 2, Row(sel_));
}

void Cluster::DrawBox(std::string_view icon, std::uint8_t marker) {
  // The array is indexed by the MultiMark state, 0 for blank and 1 for marked. It has no
  // terminating zero, so the view below needs the explicit length 2.
  const char marks[2] = {' ', static_cast<char>(marker)};
  DrawMultiBox(icon, std::string_view(marks, 2));
}

void Cluster::Draw() { DrawBox(" [ ] ", 'X'); }

void Cluster::HandleEvent(Event& event) {
  View::HandleEvent(event);
  if ((options() & kOfSelectable) == 0) return;
  if (event.what == kEvMouseDown) {
    int item = FindSel(MakeLocal(event.mouse.where));
    if (item >= 0 && ButtonState(item)) {
      Event e = event;
      // The loop only waits for the mouse to be released; the press counts if the release falls on
      // the item where it began.
      while (MouseEvent(e, kEvMouseMove)) {
      }
      if (FindSel(MakeLocal(e.mouse.where)) == item) {
        sel_ = item;
        MovedTo(sel_);
        Press(sel_);
        DrawView();
      }
    }
    ClearEvent(event);
    return;
  }
  if (event.what != kEvKeyDown) return;
  const bool focused =
      GetState(kSfFocused) && owner() != nullptr && owner()->phase() == Phase::kFocused;
  if (focused) {
    const int h = std::max(1, size().y);
    int target = -1;
    switch (event.key_down.key_code) {
      case kKeyUp:
        target = NextEnabled(sel_, -1);
        break;
      case kKeyDown:
        target = NextEnabled(sel_, 1);
        break;
      case kKeyRight:
        // Right moves one column over, a full height further, and falls back to the next enabled
        // item when that place is missing or disabled. With 7 items in 3 rows, item 5 would lead
        // to 8, which does not exist, so the selection goes to 6. Left mirrors this.
        target = sel_ + h < item_count() && ButtonState(sel_ + h) ? sel_ + h : NextEnabled(sel_, 1);
        break;
      case kKeyLeft:
        target = sel_ - h >= 0 && ButtonState(sel_ - h) ? sel_ - h : NextEnabled(sel_, -1);
        break;
      default:
        break;
    }
    if (target >= 0) {
      MoveSel(target);
      ClearEvent(event);
      return;
    }
    if (event.key_down.CharCode() == ' ') {
      Press(sel_);
      DrawView();
      ClearEvent(event);
      return;
    }
  }
  // Plain letters pick items after the focused control passed them on, or when the cluster
  // itself has the focus.
  const bool plain = (owner() != nullptr && owner()->phase() == Phase::kPostProcess) || focused;
  // When two enabled items share a hot key the first wins; a disabled one is skipped and leaves
  // the key to the later item. If Focus() fails nothing is pressed, yet the key is still used up.
  for (int i = 0; i < item_count(); ++i) {
    if (!ButtonState(i)) continue;
    if (KeyMatchesHotKey(event.key_down, HotKeyOf(item(i)), plain)) {
      if (Focus()) {
        sel_ = i;
        MovedTo(sel_);
        Press(sel_);
        DrawView();
      }
      ClearEvent(event);
      return;
    }
  }
}

void Cluster::SetState(std::uint16_t mask, bool enable) {
  View::SetState(mask, enable);
  // The selected item is highlighted only while the cluster has the focus, so a focus change
  // alters the picture.
  if ((mask & kSfFocused) != 0) DrawView();
}

Palette Cluster::GetPalette() const { return kClusterPalette; }

std::size_t Cluster::DataSize() const { return 2; }

void Cluster::GetData(std::span<std::uint8_t> record) const {
  if (record.size() < 2) return;
  // The record holds the low 16 bits of the value, low byte first: 0x0103 is written as 03 01.
  record[0] = static_cast<std::uint8_t>(value_);
  record[1] = static_cast<std::uint8_t>(value_ >> 8);
}

void Cluster::SetData(std::span<const std::uint8_t> record) {
  if (record.size() < 2) return;
  SetValue(static_cast<std::uint32_t>(record[0] | record[1] << 8));
}

// --- RadioButtons ----------------------------------------------------------------------------

void RadioButtons::Draw() { DrawBox(" ( ) ", 0x07); }

bool RadioButtons::Mark(int item) const { return value() == static_cast<std::uint32_t>(item); }

void RadioButtons::Press(int item) { SetRawValue(static_cast<std::uint32_t>(item)); }

void RadioButtons::MovedTo(int item) { SetRawValue(static_cast<std::uint32_t>(item)); }

void RadioButtons::SetData(std::span<const std::uint8_t> record) {
  Cluster::SetData(record);
  // The selection follows the chosen item.
  if (value() < static_cast<std::uint32_t>(item_count())) {
    SetFields(value(), static_cast<int>(value()), enable_mask());
  }
}

// --- CheckBoxes ------------------------------------------------------------------------------

void CheckBoxes::Draw() { DrawBox(" [ ] ", 'X'); }

bool CheckBoxes::Mark(int item) const { return item < 32 && (value() >> item & 1) != 0; }

void CheckBoxes::Press(int item) {
  // Exclusive or flips one item and keeps the others: pressing item 1 turns value 5 into 7, and
  // pressing it again gives 5.
  if (item < 32) SetRawValue(value() ^ (std::uint32_t{1} << item));
}

// --- MultiCheckBoxes -------------------------------------------------------------------------

MultiCheckBoxes::MultiCheckBoxes(const Rect& bounds, const std::vector<std::string>& items,
                                 std::uint8_t sel_range, std::uint16_t flags, std::string states)
    : Cluster(bounds, items), sel_range_(sel_range), flags_(flags), states_(std::move(states)) {}

void MultiCheckBoxes::Draw() { DrawMultiBox(" [ ] ", states_); }

// Each item owns Bits() bits of the value, item 0 lowest. With kCfTwoBits and value 0x24, items 0,
// 1 and 2 have states 0, 1 and 2. Items whose bits would pass bit 31, here from item 16 on, read
// as state 0.
std::uint8_t MultiCheckBoxes::MultiMark(int item) const {
  const int bits = Bits();
  if (bits <= 0 || item < 0 || (item + 1) * bits > 32) return 0;
  return static_cast<std::uint8_t>((value() >> (item * bits)) & Mask());
}

void MultiCheckBoxes::Press(int item) {
  const int bits = Bits();
  if (bits <= 0 || sel_range_ == 0 || (item + 1) * bits > 32) return;
  // The state wraps after the last one: with sel_range_ 3, pressing item 2 of value 0x24 goes from
  // state 2 to 0 and gives 0x04. The test above keeps a zero range out of the remainder.
  std::uint32_t state = (MultiMark(item) + 1u) % sel_range_;
  std::uint32_t shifted_mask = Mask() << (item * bits);
  // Masking the shifted state keeps one too large for its bits from spilling into the next item.
  SetRawValue((value() & ~shifted_mask) | (state << (item * bits) & shifted_mask));
}

// The packed states use the whole 32-bit value, so the record is 4 bytes here instead of the 2 of
// the base class.
std::size_t MultiCheckBoxes::DataSize() const { return 4; }

void MultiCheckBoxes::GetData(std::span<std::uint8_t> record) const {
  if (record.size() < 4) return;
  for (int i = 0; i < 4; ++i)
    record[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value() >> (8 * i));
}

void MultiCheckBoxes::SetData(std::span<const std::uint8_t> record) {
  if (record.size() < 4) return;
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{record[static_cast<std::size_t>(i)]} << (8 * i);
  SetValue(v);
}

// --- Stored forms ----------------------------------------------------------------------------

void Cluster::Store(streams::Stream& stream) const {
  View::Store(stream);
  // kOfVersion20, which the constructor sets, selects the wide layout. LoadClusterFields tests the
  // same option, so both branches must change together.
  if ((options() & kOfVersion20) != 0) {
    stream.WriteU32(value_);
    stream.WriteI16(static_cast<std::int16_t>(sel_));
    stream.WriteU32(enable_mask_);
  } else {
    stream.WriteU16(static_cast<std::uint16_t>(value_));
    stream.WriteI16(static_cast<std::int16_t>(sel_));
  }
  strings_.StoreFields(stream);
}

void Cluster::LoadClusterFields(streams::Stream& stream) {
  // The view fields come first because the options among them tell which layout follows. The short
  // layout has no enable mask, and its items all start enabled.
  LoadViewFields(stream);
  std::uint32_t value;
  int sel;
  std::uint32_t enable_mask = 0xFFFFFFFF;
  if ((options() & kOfVersion20) != 0) {
    value = stream.ReadU32();
    sel = stream.ReadI16();
    enable_mask = stream.ReadU32();
  } else {
    value = stream.ReadU16();
    sel = stream.ReadI16();
  }
  strings_.LoadFields(stream);
  SetFields(value, sel, enable_mask);
}

std::unique_ptr<Cluster> Cluster::Load(streams::Stream& stream) { return LoadAs<Cluster>(stream); }

std::unique_ptr<RadioButtons> RadioButtons::Load(streams::Stream& stream) {
  return LoadAs<RadioButtons>(stream);
}

std::unique_ptr<CheckBoxes> CheckBoxes::Load(streams::Stream& stream) {
  return LoadAs<CheckBoxes>(stream);
}

void MultiCheckBoxes::Store(streams::Stream& stream) const {
  Cluster::Store(stream);
  stream.WriteU8(sel_range_);
  stream.WriteU16(flags_);
  stream.WritePString(states_);
}

std::unique_ptr<MultiCheckBoxes> MultiCheckBoxes::Load(streams::Stream& stream) {
  auto cluster =
      std::make_unique<MultiCheckBoxes>(Rect(), std::vector<std::string>{}, 0, 0, std::string());
  // LoadAs does not fit the longer constructor, so the object is built bare here; the three extra
  // fields then follow the cluster's own, in the order Store writes them.
  cluster->LoadClusterFields(stream);
  cluster->sel_range_ = stream.ReadU8();
  cluster->flags_ = stream.ReadU16();
  cluster->states_ = stream.ReadPString();
  return cluster;
}

}  // namespace ui
