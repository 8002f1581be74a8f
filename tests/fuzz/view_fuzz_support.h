// What the fuzz targets of stored views share besides tests/fuzz/fuzz_support.h: one headless
// program to draw in, made once for the whole run, and the size a view may have to be drawn.
#pragma once

#include "platform/ui/group.h"
#include "platform/ui/program.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/view.h"

namespace fuzz {

inline ui::Program& HeadlessProgram() {
  static ui::TestScreen* screen = new ui::TestScreen(80, 25);
  static ui::Program* program = new ui::Program(*screen);
  return *program;
}

// Drawing is where damaged numbers would show; sizes are capped so one input stays quick. A view
// draws all of itself and only the writes are clipped, so the cap holds for every view inside.
inline bool SmallEnoughToDraw(const ui::View& view) {
  const ui::Point s = view.size();
  if (s.x < 0 || s.y < 0 || s.x > 200 || s.y > 60) return false;
  const auto* group = dynamic_cast<const ui::Group*>(&view);
  if (group == nullptr) return true;
  for (const ui::View* inside : group->Subviews()) {
    if (!SmallEnoughToDraw(*inside)) return false;
  }
  return true;
}

}  // namespace fuzz
