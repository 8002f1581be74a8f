// A list box: a list viewer that owns its list, a stored collection of items. It shows the texts
// of a string collection (51) by itself and counts the items of a plain collection (50); a list
// box over another kind of list overrides GetText and sets its range after NewList.
//
// Dialog record: 2 bytes, the focused item (16-bit little-endian).
//
// Stored form (type 16): list viewer fields, then the list as an object record (0 when none).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/streams/streamable.h"
#include "platform/ui/list_viewer.h"

namespace ui {

class ListBox : public ListViewer {
 public:
  static constexpr std::uint16_t kTypeId = 16;

  // A list box with no list. The vertical bar (a sibling, not owned) may be null.
  ListBox(const Rect& bounds, int columns, ScrollBar* v_scroll_bar);
  ~ListBox() override;
  static std::unique_ptr<ListBox> Load(streams::Stream& stream);

  // The list; null when there is none.
  streams::Streamable* list() const { return list_.get(); }
  // Replaces the list (destroying the old one; null for none): the range becomes its item count,
  // the first item is focused, and the box redraws.
  virtual void NewList(std::unique_ptr<streams::Streamable> list);

  // The number of items of a list a list box counts by itself (string and plain collections);
  // 0 for none and for other kinds.
  static int ItemCount(const streams::Streamable* list);

  // Item `item` of a string collection, cut to max_length; "" for other lists and items.
  std::string GetText(int item, int max_length) const override;

  std::size_t DataSize() const override { return 2; }
  void GetData(std::span<std::uint8_t> record) const override;
  void SetData(std::span<const std::uint8_t> record) override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 protected:
  // Reads what ListBox::Store wrote. With a list of a kind the box counts, the range is kept
  // within its item count.
  void LoadListBoxFields(streams::Stream& stream);

 private:
  std::unique_ptr<streams::Streamable> list_;
};

}  // namespace ui
