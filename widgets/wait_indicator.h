// A one-line view that says " Wait " at its left edge while something slow runs.
#pragma once

#include "platform/ui/view.h"

namespace widgets {

class WaitIndicator : public ui::View {
 public:
  explicit WaitIndicator(const ui::Rect& bounds);

  // " Wait " from column 0, blanks to the right edge, all in the colour of palette entry 1.
  void Draw() override;
  // One entry, mapped to entry 20 of the owner (a dialog's input line colour).
  ui::Palette GetPalette() const override;
};

}  // namespace widgets
