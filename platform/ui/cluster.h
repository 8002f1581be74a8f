// Clusters: a group of labelled items in columns, one of them the selected (cursor) item.
// Radio buttons choose one item (value = its index); check boxes toggle items (value = a bit
// mask); multi-state check boxes step each item through a few states (value = packed states).
//
// Items fill columns top to bottom, as many rows per column as the view is high. Keys while the
// cluster has the focus: the arrows move between enabled items (radio buttons press the item
// moved to), Space presses the selected item; Alt+hot key of an item (or the plain hot key in the
// post-process phase) focuses the cluster and presses that item; a click presses the item under
// the mouse. Items at or beyond 32 cannot be disabled; bit i of the enable mask enables item i.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/streams/string_collection.h"
#include "platform/ui/view.h"

namespace ui {

class Cluster : public View {
 public:
  static constexpr std::uint16_t kTypeId = 13;

  Cluster(const Rect& bounds, const std::vector<std::string>& items);
  static std::unique_ptr<Cluster> Load(streams::Stream& stream);

  std::uint32_t value() const { return value_; }
  // Sets the value and redraws.
  void SetValue(std::uint32_t value);
  int sel() const { return sel_; }
  std::uint32_t enable_mask() const { return enable_mask_; }
  // Enables or disables the items of the mask's bits; a cluster with no enabled item cannot
  // take the focus.
  void SetButtonState(std::uint32_t mask, bool enable);
  bool ButtonState(int item) const;
  int item_count() const { return static_cast<int>(strings_.size()); }
  const std::string& item(int i) const { return strings_.At(static_cast<std::size_t>(i)); }
  // The stored item list (keeps the capacity the file had).
  const streams::StringCollection& strings() const { return strings_; }

  // Whether item is marked (drawn with its mark).
  virtual bool Mark(int item) const;
  // The mark state of a multi-state item (0 or 1 for the others).
  virtual std::uint8_t MultiMark(int item) const { return Mark(item) ? 1 : 0; }
  // Presses item (the value changes as the kind of cluster says).
  virtual void Press(int item);
  // The selection moved to item (radio buttons press it).
  virtual void MovedTo(int item);

  void Draw() override;
  void HandleEvent(Event& event) override;
  void SetState(std::uint16_t mask, bool enable) override;
  Palette GetPalette() const override;
  std::size_t DataSize() const override;
  void GetData(std::span<std::uint8_t> record) const override;
  void SetData(std::span<const std::uint8_t> record) override;

  std::uint16_t TypeId() const override { return kTypeId; }
  // With kOfVersion20: value 4, selected item 2, enable mask 4, the items; without (old data):
  // value 2, selected item 2, the items.
  void Store(streams::Stream& stream) const override;

 protected:
  // Reads the cluster's fields into a bare cluster (derived types' loaders use it too).
  void LoadClusterFields(streams::Stream& stream);
  template <typename T>
  static std::unique_ptr<T> LoadAs(streams::Stream& stream) {
    auto cluster = std::make_unique<T>(Rect(), std::vector<std::string>{});
    cluster->LoadClusterFields(stream);
    return cluster;
  }
  // Draws every item as icon + label; `marker` holds the mark characters by MultiMark state.
  void DrawMultiBox(std::string_view icon, std::string_view marker);
  void DrawBox(std::string_view icon, std::uint8_t marker);
  // Lets a loader set the stored fields.
  void SetFields(std::uint32_t value, int sel, std::uint32_t enable_mask);
  streams::StringCollection& mutable_strings() { return strings_; }
  void SetRawValue(std::uint32_t value) { value_ = value; }

 private:
  // First column of the column holding item.
  int Column(int item) const;
  int Row(int item) const { return size().y > 0 ? item % size().y : 0; }
  // The item under a local point, or -1.
  int FindSel(Point p) const;
  // The next enabled item from sel in steps of `step` (wrapping), or sel itself.
  int NextEnabled(int from, int step) const;
  void MoveSel(int item);
  void UpdateSelectable();

  std::uint32_t value_ = 0;
  int sel_ = 0;
  std::uint32_t enable_mask_ = 0xFFFFFFFF;
  streams::StringCollection strings_;
};

class RadioButtons : public Cluster {
 public:
  static constexpr std::uint16_t kTypeId = 14;
  using Cluster::Cluster;
  static std::unique_ptr<RadioButtons> Load(streams::Stream& stream);
  std::uint16_t TypeId() const override { return kTypeId; }

  void Draw() override;
  bool Mark(int item) const override;
  void Press(int item) override;
  void MovedTo(int item) override;
  void SetData(std::span<const std::uint8_t> record) override;
};

class CheckBoxes : public Cluster {
 public:
  static constexpr std::uint16_t kTypeId = 15;
  using Cluster::Cluster;
  static std::unique_ptr<CheckBoxes> Load(streams::Stream& stream);
  std::uint16_t TypeId() const override { return kTypeId; }

  void Draw() override;
  bool Mark(int item) const override;
  void Press(int item) override;
};

// Flags of multi-state check boxes: bits per item in the high byte, the state mask in the low.
inline constexpr std::uint16_t kCfOneBit = 0x0101;
inline constexpr std::uint16_t kCfTwoBits = 0x0203;
inline constexpr std::uint16_t kCfFourBits = 0x040F;
inline constexpr std::uint16_t kCfEightBits = 0x08FF;

class MultiCheckBoxes : public Cluster {
 public:
  static constexpr std::uint16_t kTypeId = 27;

  // states: one character per state, drawn as the item's mark; sel_range: the number of states.
  MultiCheckBoxes(const Rect& bounds, const std::vector<std::string>& items, std::uint8_t sel_range,
                  std::uint16_t flags, std::string states);
  static std::unique_ptr<MultiCheckBoxes> Load(streams::Stream& stream);
  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

  std::uint8_t sel_range() const { return sel_range_; }
  std::uint16_t flags() const { return flags_; }
  const std::string& states() const { return states_; }

  void Draw() override;
  std::uint8_t MultiMark(int item) const override;
  bool Mark(int item) const override { return MultiMark(item) != 0; }
  void Press(int item) override;
  std::size_t DataSize() const override;
  void GetData(std::span<std::uint8_t> record) const override;
  void SetData(std::span<const std::uint8_t> record) override;

 private:
  int Bits() const { return flags_ >> 8; }
  std::uint32_t Mask() const { return flags_ & 0xFF; }

  std::uint8_t sel_range_;
  std::uint16_t flags_;
  std::string states_;
};

}  // namespace ui
