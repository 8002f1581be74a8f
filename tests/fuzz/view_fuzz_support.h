// What the fuzz targets of stored views share besides tests/fuzz/fuzz_support.h: one headless
// program to draw in, made once for the whole run, and the size a view may have to be drawn.
#pragma once

#include "platform/ui/program.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/view.h"

namespace fuzz {

inline ui::Program& HeadlessProgram() {
  static ui::TestScreen* screen = new ui::TestScreen(80, 25);
  static ui::Program* program = new ui::Program(*screen);
  return *program;
}

// Drawing is where damaged numbers would show; the size is capped so one input stays quick.
inline bool SmallEnoughToDraw(const ui::View& view) {
  const ui::Point s = view.size();
  return s.x >= 0 && s.y >= 0 && s.x <= 200 && s.y <= 60;
}

}  // namespace fuzz
