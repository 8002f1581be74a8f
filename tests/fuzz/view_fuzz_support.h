// What the fuzz targets of stored views share besides tests/fuzz/fuzz_support.h: one headless
// program to draw in, made once for the whole run, the size a view may have to be drawn, and the
// keys that drive a view.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/ui/desktop.h"
#include "platform/ui/event.h"
#include "platform/ui/group.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/program.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/view.h"

namespace fuzz {

// The program asks for input only from inside a modal view (a message box a key brought up, a
// menu a key opened): none comes from the test screen, so each such wait is answered with Esc,
// which closes boxes and menus alike. A modal view that never ends on it is a hang the fuzzer
// reports.
class HeadlessProgram : public ui::Program {
 public:
  using Program::Program;

  // The program of the run.
  static HeadlessProgram& Get() {
    static ui::TestScreen* screen = new ui::TestScreen(80, 25);
    static HeadlessProgram* program = new HeadlessProgram(*screen);
    return *program;
  }

  void Idle() override {
    Program::Idle();
    if (!dropping_) PutEvent(ui::Event::Key(ui::kKeyEsc));
  }

  // Takes what the views put back for the program (a broadcast nobody took, a command of a
  // default button), so that nothing piles up from one input to the next.
  void DropPendingEvents() {
    dropping_ = true;
    for (int i = 0; i < 100; ++i) {
      ui::Event event;
      GetEvent(event);
      if (event.what == ui::kEvNothing) break;
    }
    dropping_ = false;
  }

  // Shows what was drawn, drops what the views put back, takes `placed` off the desktop and
  // destroys it, and gives every command its first state again: the next input starts afresh.
  void TakeDown(ui::View* placed) {
    Flush();
    DropPendingEvents();
    desktop()->Destroy(placed);
    ui::View::ResetCommands();
  }

 private:
  bool dropping_ = false;
};

// Each key in turn to `view`, as the keyboard gives them.
inline void PressKeys(ui::View& view, std::initializer_list<ui::KeyCode> keys) {
  for (ui::KeyCode key : keys) {
    ui::Event event = ui::Event::Key(key);
    view.HandleEvent(event);
  }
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
