// The indicator of an editor window: a piece of the window's bottom frame line that shows the
// cursor's line and column (from 1) and a "*" while the text has unsaved changes. The editor it
// belongs to sets it; the colon stays in one column so the numbers do not jump as they grow.
#pragma once

#include <memory>

#include "platform/ui/view.h"

namespace ui {

class Indicator : public View {
 public:
  static constexpr std::uint16_t kTypeId = 73;

  explicit Indicator(const Rect& bounds);
  static std::unique_ptr<Indicator> Load(streams::Stream& stream);

  // location: column and line, 0-based (shown from 1). Redraws when something changed.
  void SetValue(Point location, bool modified);
  Point location() const { return location_; }
  bool modified() const { return modified_; }

  void Draw() override;
  void SetState(std::uint16_t mask, bool enable) override;
  Palette GetPalette() const override;

  // View fields only: what it shows comes from its editor. *Inferred layout.*
  std::uint16_t TypeId() const override { return kTypeId; }

 private:
  Point location_;
  bool modified_ = false;
};

}  // namespace ui
