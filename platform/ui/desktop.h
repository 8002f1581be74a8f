// The desktop: the group between the menu bar and the status line that holds the background and
// the windows. It cycles windows on cmNext/cmPrev and tiles or cascades them.
#pragma once

#include <memory>

#include "platform/ui/background.h"
#include "platform/ui/group.h"

namespace ui {

class Desktop : public Group {
 public:
  // With a Background of the default pattern covering the whole desktop.
  explicit Desktop(const Rect& bounds);
  // With the given background (may be null: then the desktop has none).
  Desktop(const Rect& bounds, std::unique_ptr<View> background);

  View* background() const { return background_; }
  // Replaces the background view (the old one is destroyed).
  void SetBackground(std::unique_ptr<View> background);
  bool tile_columns_first() const { return tile_columns_first_; }
  void SetTileColumnsFirst(bool value) { tile_columns_first_ = value; }

  // Arranges the visible kOfTileable windows within r (desktop coordinates).
  void Tile(const Rect& r);
  void Cascade(const Rect& r);

  void HandleEvent(Event& event) override;

  static constexpr std::uint16_t kTypeId = 31;
  std::uint16_t TypeId() const override { return kTypeId; }
  // Group fields, the background's subview reference, tile-columns-first.
  void Store(streams::Stream& stream) const override;
  static std::unique_ptr<Desktop> Load(streams::Stream& stream);

 protected:
  explicit Desktop(StreamLoadTag);

 private:
  View* background_ = nullptr;  // a subview, or null
  bool tile_columns_first_ = false;
};

}  // namespace ui
