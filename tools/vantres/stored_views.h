// The objects `vantres compile` stores for views: the framework's own classes wherever the
// framework has them, so that a compiled resource holds exactly the bytes those classes write and
// read, and small stand-ins for what the tool needs beyond them.
//
// - Built<T>: a framework view class under any type id. The program registers its own view types
//   (a card title list that stores as a list box, a plain view 657, ...) with their base type's
//   layout; a compiled one is the base class storing itself under the program's id. Built<T> also
//   opens the protected setters a loader uses, because a script may set stored fields (an input
//   line's selection, a cluster's selected item) that no public call reaches.
// - ReferencingDialog: a dialog (or window) under a program's type id that stores references to
//   some of its subviews after the dialog's data, as the program's dialogs 2301, 2002 and 7101 do.
// - StoredListViewer, StoredListBox, StoredOutline: list viewer (5), list box (16) and outline
//   (91) in their classic layouts. They only store themselves; they stand in until the framework
//   has these views, and draw and do nothing else.
//
// Programs and tests load what these store through the framework's own loaders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/streams/string_collection.h"
#include "platform/ui/cluster.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input_line.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/view.h"

namespace vantres {

template <typename T>
class Built final : public T {
 public:
  template <typename... Args>
  explicit Built(std::uint16_t type_id, Args&&... args)
      : T(std::forward<Args>(args)...), type_id_(type_id) {}

  std::uint16_t TypeId() const override { return type_id_; }

  // Input lines: the stored cursor, scroll position, selection and text as they are.
  void SetInputFields(int cur_pos, int first_pos, int sel_start, int sel_end, std::string text)
    requires std::is_base_of_v<ui::InputLine, T>
  {
    this->SetFields(cur_pos, first_pos, sel_start, sel_end, std::move(text));
  }
  // Clusters: value, selected item, enable mask, and the stored capacity of the item list.
  void SetClusterFields(std::uint32_t value, int sel, std::uint32_t enable_mask,
                        streams::CollectionCapacity capacity)
    requires std::is_base_of_v<ui::Cluster, T>
  {
    this->SetFields(value, sel, enable_mask);
    this->mutable_strings().set_capacity(capacity);
  }

 private:
  std::uint16_t type_id_;
};

// Builds a T under `type_id` (T itself when the id is T's own, so nothing differs from a view
// built in code).
template <typename T, typename... Args>
std::unique_ptr<Built<T>> MakeBuilt(std::uint16_t type_id, Args&&... args) {
  return std::make_unique<Built<T>>(type_id, std::forward<Args>(args)...);
}

class ReferencingDialog final : public ui::Dialog {
 public:
  ReferencingDialog(std::uint16_t type_id, const ui::Rect& bounds, std::string title)
      : ui::Dialog(bounds, std::move(title)), type_id_(type_id) {}

  // The subviews (or null) whose references follow the dialog's data, in order. Each must be a
  // subview when the dialog is stored; any other is stored as 0.
  void SetReferences(std::vector<const ui::View*> references) {
    references_ = std::move(references);
  }

  std::uint16_t TypeId() const override { return type_id_; }
  void Store(streams::Stream& stream) const override;

 private:
  std::uint16_t type_id_;
  std::vector<const ui::View*> references_;  // subviews, not owned
};

// List viewer (5): view fields, horizontal and vertical bar peers, columns, top item, focused
// item, range.
class StoredListViewer : public ui::View {
 public:
  static constexpr std::uint16_t kTypeId = 5;

  StoredListViewer(std::uint16_t type_id, const ui::Rect& bounds, int columns,
                   ui::ScrollBar* h_scroll_bar, ui::ScrollBar* v_scroll_bar);

  // Siblings, not owned; null for none.
  void SetScrollBars(ui::ScrollBar* h_scroll_bar, ui::ScrollBar* v_scroll_bar) {
    h_scroll_bar_ = h_scroll_bar;
    v_scroll_bar_ = v_scroll_bar;
  }
  void SetPosition(int top_item, int focused, int range) {
    top_item_ = top_item;
    focused_ = focused;
    range_ = range;
  }
  int range() const { return range_; }

  std::uint16_t TypeId() const override { return type_id_; }
  void Store(streams::Stream& stream) const override;

 private:
  std::uint16_t type_id_;
  ui::ScrollBar* h_scroll_bar_;
  ui::ScrollBar* v_scroll_bar_;
  int columns_;
  int top_item_ = 0;
  int focused_ = 0;
  int range_ = 0;
};

// List box (16): list viewer fields, then its list as an object record (0 when none).
class StoredListBox final : public StoredListViewer {
 public:
  static constexpr std::uint16_t kTypeId = 16;

  StoredListBox(std::uint16_t type_id, const ui::Rect& bounds, int columns,
                ui::ScrollBar* v_scroll_bar);

  // The list (may be null); the range becomes its size.
  void SetList(std::unique_ptr<streams::StringCollection> list);

  void Store(streams::Stream& stream) const override;

 private:
  std::unique_ptr<streams::StringCollection> list_;
};

// One node of an outline's tree.
struct OutlineNode {
  std::string text;  // code page 866
  bool expanded = true;
  std::vector<OutlineNode> children;
};

// Outline (91): scroller fields, focused line, then the node tree (formats: 0 none, or 1,
// expanded, text, children, next sibling).
class StoredOutline final : public ui::View {
 public:
  static constexpr std::uint16_t kTypeId = 91;

  StoredOutline(std::uint16_t type_id, const ui::Rect& bounds, ui::ScrollBar* h_scroll_bar,
                ui::ScrollBar* v_scroll_bar);

  void SetScrollBars(ui::ScrollBar* h_scroll_bar, ui::ScrollBar* v_scroll_bar) {
    h_scroll_bar_ = h_scroll_bar;
    v_scroll_bar_ = v_scroll_bar;
  }
  void SetScroll(ui::Point delta, ui::Point limit) {
    delta_ = delta;
    limit_ = limit;
  }
  void SetFocused(int focused) { focused_ = focused; }
  // The top-level nodes, first to last.
  void SetNodes(std::vector<OutlineNode> nodes) { nodes_ = std::move(nodes); }

  std::uint16_t TypeId() const override { return type_id_; }
  void Store(streams::Stream& stream) const override;

 private:
  std::uint16_t type_id_;
  ui::ScrollBar* h_scroll_bar_;
  ui::ScrollBar* v_scroll_bar_;
  ui::Point delta_;
  ui::Point limit_;
  int focused_ = 0;
  std::vector<OutlineNode> nodes_;
};

// Writes a run of sibling nodes in the outline's node record, the end marker included.
void WriteOutlineNodes(streams::Stream& stream, const std::vector<OutlineNode>& nodes);

}  // namespace vantres
