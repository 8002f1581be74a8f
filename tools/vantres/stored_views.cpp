#include "tools/vantres/stored_views.h"

#include "platform/streams/stream.h"
#include "platform/ui/group.h"

namespace vantres {

void ReferencingDialog::Store(streams::Stream& stream) const {
  ui::Dialog::Store(stream);
  for (const ui::View* view : references_) StoreSubviewRef(stream, view);
}

StoredListViewer::StoredListViewer(std::uint16_t type_id, const ui::Rect& bounds, int columns,
                                   ui::ScrollBar* h_scroll_bar, ui::ScrollBar* v_scroll_bar)
    : ui::View(bounds),
      type_id_(type_id),
      h_scroll_bar_(h_scroll_bar),
      v_scroll_bar_(v_scroll_bar),
      columns_(columns) {
  // What the classic list viewer sets when built in code.
  SetOptions(options() | ui::kOfSelectable | ui::kOfFirstClick);
  SetEventMask(event_mask() | ui::kEvBroadcast);
}

void StoredListViewer::Store(streams::Stream& stream) const {
  ui::View::Store(stream);
  ui::WritePeerRef(stream, *this, h_scroll_bar_);
  ui::WritePeerRef(stream, *this, v_scroll_bar_);
  stream.WriteI16(static_cast<std::int16_t>(columns_));
  stream.WriteI16(static_cast<std::int16_t>(top_item_));
  stream.WriteI16(static_cast<std::int16_t>(focused_));
  stream.WriteI16(static_cast<std::int16_t>(range_));
}

StoredListBox::StoredListBox(std::uint16_t type_id, const ui::Rect& bounds, int columns,
                             ui::ScrollBar* v_scroll_bar)
    : StoredListViewer(type_id, bounds, columns, nullptr, v_scroll_bar) {}

void StoredListBox::SetList(std::unique_ptr<streams::StringCollection> list) {
  list_ = std::move(list);
  SetPosition(0, 0, list_ != nullptr ? static_cast<int>(list_->size()) : 0);
}

void StoredListBox::Store(streams::Stream& stream) const {
  StoredListViewer::Store(stream);
  stream.WriteObject(list_.get());
}

StoredOutline::StoredOutline(std::uint16_t type_id, const ui::Rect& bounds,
                             ui::ScrollBar* h_scroll_bar, ui::ScrollBar* v_scroll_bar)
    : ui::View(bounds), type_id_(type_id), h_scroll_bar_(h_scroll_bar), v_scroll_bar_(v_scroll_bar) {
  // A scroller's options and events, and the outline's own grow mode, as built in code.
  SetOptions(options() | ui::kOfSelectable);
  SetEventMask(event_mask() | ui::kEvBroadcast);
  SetGrowMode(ui::kGfGrowHiX | ui::kGfGrowHiY);
}

void StoredOutline::Store(streams::Stream& stream) const {
  ui::View::Store(stream);
  ui::WritePeerRef(stream, *this, h_scroll_bar_);
  ui::WritePeerRef(stream, *this, v_scroll_bar_);
  stream.WriteI16(static_cast<std::int16_t>(delta_.x));
  stream.WriteI16(static_cast<std::int16_t>(delta_.y));
  stream.WriteI16(static_cast<std::int16_t>(limit_.x));
  stream.WriteI16(static_cast<std::int16_t>(limit_.y));
  stream.WriteI16(static_cast<std::int16_t>(focused_));
  WriteOutlineNodes(stream, nodes_);
}

void WriteOutlineNodes(streams::Stream& stream, const std::vector<OutlineNode>& nodes) {
  // Each node's record ends with its next sibling's record, so a run of siblings is the nodes one
  // after another and one end marker; only the children nest.
  for (const OutlineNode& node : nodes) {
    stream.WriteU8(1);
    stream.WriteU8(node.expanded ? 1 : 0);
    stream.WritePString(node.text);
    WriteOutlineNodes(stream, node.children);
  }
  stream.WriteU8(0);
}

}  // namespace vantres
