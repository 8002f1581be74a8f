// The objects `vantres compile` stores for views: the framework's own classes, so that a compiled
// resource holds exactly the bytes those classes write and read, under the type ids a script asks
// for.
//
// - Built<T>: a framework view class under any type id. The program registers its own view types
//   (a card title list that stores as a list box, a plain view 657, ...) with their base type's
//   layout; a compiled one is the base class storing itself under the program's id. Built<T> also
//   opens the protected setters a loader uses, because a script may set stored fields (an input
//   line's selection, a cluster's selected item) that no public call reaches.
// - ReferencingDialog: a dialog under a program's type id that stores references to
//   some of its subviews after the dialog's data, as the program's dialogs 2301, 2002 and 7101 do.
//
// Programs and tests load what these store through the framework's own loaders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/ui/cluster.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input_line.h"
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
  void SetInputFields(int cur_pos, int first_pos, int sel_start, int sel_end,
                      std::string text) requires std::is_base_of_v<ui::InputLine, T> {
    this->SetFields(cur_pos, first_pos, sel_start, sel_end, std::move(text));
  }
  // Clusters: value, selected item, enable mask, and the stored capacity of the item list.
  void SetClusterFields(
      std::uint32_t value, int sel, std::uint32_t enable_mask,
      streams::CollectionCapacity capacity) requires std::is_base_of_v<ui::Cluster, T> {
    this->SetFields(value, sel, enable_mask);
    this->mutable_strings().set_capacity(capacity);
  }

 private:
  std::uint16_t type_id_;
};

// Builds a T under `type_id`; under T's own id it stores exactly what T built in code stores.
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

}  // namespace vantres
