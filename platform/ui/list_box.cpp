/*
 * Adds an owned list to the list viewer, which does the drawing, scrolling and focus. The list's
 * kind is found by dynamic_cast on each use: string collections supply count and texts, plain
 * collections just a count. The range has to follow the list, so NewList and the loader both set
 * it from ItemCount.
 */
#include "platform/ui/list_box.h"

#include <algorithm>

#include "platform/streams/collection.h"
#include "platform/streams/stream.h"
#include "platform/streams/string_collection.h"

namespace ui {

ListBox::ListBox(const Rect& bounds, int columns, ScrollBar* v_scroll_bar)
    : ListViewer(bounds, columns, nullptr, v_scroll_bar) {}

ListBox::~ListBox() = default;

// A null list fails both casts and so counts as 0.
int ListBox::ItemCount(const streams::Streamable* list) {
  if (const auto* strings = dynamic_cast<const streams::StringCollection*>(list)) {
    return static_cast<int>(strings->size());
  }
  if (const auto* items = dynamic_cast<const streams::Collection*>(list)) {
    return static_cast<int>(items->size());
  }
  return 0;
}

// The new list is in place before SetRange, since that may redraw and ask GetText for items.
void ListBox::NewList(std::unique_ptr<streams::Streamable> list) {
  list_ = std::move(list);
  SetRange(ItemCount(list_.get()));
  // With an empty list there is no item 0 to focus.
  if (range() > 0) FocusItem(0);
  DrawView();
}

std::string ListBox::GetText(int item, int max_length) const {
  const auto* strings = dynamic_cast<const streams::StringCollection*>(list_.get());
  if (strings == nullptr || item < 0 || static_cast<std::size_t>(item) >= strings->size()) {
    return {};
  }
  // A negative max_length becomes 0; cast to size_t as it is, it would lift the limit.
  const std::string& text = strings->At(static_cast<std::size_t>(item));
  return text.substr(0, static_cast<std::size_t>(std::max(0, max_length)));
}

void ListBox::GetData(std::span<std::uint8_t> record) const {
  if (record.size() < 2) return;
  // Low byte first: item 300 (0x012C) is written as 2C 01.
  const auto item = static_cast<std::uint16_t>(focused());
  record[0] = static_cast<std::uint8_t>(item & 0xFF);
  record[1] = static_cast<std::uint8_t>(item >> 8);
}

void ListBox::SetData(std::span<const std::uint8_t> record) {
  if (record.size() < 2) return;
  // The 16 bits are read as signed, so FF FF is -1, which FocusItemNum clamps to item 0.
  FocusItemNum(static_cast<std::int16_t>(record[0] | record[1] << 8));
  DrawView();
}

void ListBox::Store(streams::Stream& stream) const {
  ListViewer::Store(stream);
  stream.WriteObject(list_.get());
}

void ListBox::LoadListBoxFields(streams::Stream& stream) {
  LoadListViewerFields(stream);
  list_ = stream.ReadObject();
  if (!stream.ok()) return;
  const bool counted = list_ == nullptr ||
                       dynamic_cast<streams::StringCollection*>(list_.get()) != nullptr ||
                       dynamic_cast<streams::Collection*>(list_.get()) != nullptr;
  // The stored range is only ever lowered. Lists of other kinds keep it, because ItemCount would
  // give 0 for them.
  if (counted && range() > ItemCount(list_.get())) SetRange(ItemCount(list_.get()));
}

std::unique_ptr<ListBox> ListBox::Load(streams::Stream& stream) {
  auto box = std::make_unique<ListBox>(Rect(), 1, nullptr);
  box->LoadListBoxFields(stream);
  return box;
}

}  // namespace ui
