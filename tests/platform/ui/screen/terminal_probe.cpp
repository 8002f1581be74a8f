// A tiny program on the real terminal back end, for the smoke test that runs it inside tmux:
// it draws a line of box and Cyrillic characters, then describes each event on row 2, and ends
// on Ctrl+Q. Ctrl+S runs a child program in between (Suspend/Resume), Ctrl+K crashes it. Run it
// by hand to see what a terminal sends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/streams/cp866.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/terminal_screen.h"

namespace {

using namespace streams::literals;

void Line(ui::BackEnd& screen, int y, std::string_view cp866, std::uint8_t attr) {
  std::vector<ui::Cell> cells;
  for (char c : cp866) cells.push_back(ui::Cell{static_cast<std::uint8_t>(c), attr});
  cells.resize(static_cast<std::size_t>(screen.Columns()), ui::Cell{' ', attr});
  screen.Put(0, y, cells);
}

std::string Describe(const ui::InputEvent& e) {
  char text[96];
  using K = ui::InputEvent::Kind;
  switch (e.kind) {
    case K::kKey:
      std::snprintf(text, sizeof text, "key %04x shift %02x", e.key_code, e.shift_state);
      break;
    case K::kMouseDown:
    case K::kMouseUp:
    case K::kMouseMove:
    case K::kMouseAuto:
      std::snprintf(text, sizeof text, "mouse %d at %d,%d buttons %d double %d",
                    static_cast<int>(e.kind), e.x, e.y, e.buttons, e.double_click ? 1 : 0);
      break;
    case K::kMouseWheel:
      std::snprintf(text, sizeof text, "wheel %d at %d,%d", e.wheel, e.x, e.y);
      break;
    case K::kResize:
      std::snprintf(text, sizeof text, "resize %dx%d", e.x, e.y);
      break;
    default:
      std::snprintf(text, sizeof text, "other");
      break;
  }
  return text;
}

void Draw(ui::BackEnd& screen, const std::string& last) {
  Line(screen, 0, "╔═ Опции ═╗"_cp, 0x1F);
  Line(screen, 1, "ready", 0x07);
  Line(screen, 2, last, 0x07);
  screen.SetCursor(0, 2, ui::CursorShape::kUnderline);
  screen.Flush();
}

}  // namespace

int main() {
  std::string error;
  auto screen = ui::TerminalScreen::Open(&error);
  if (!screen) {
    std::fprintf(stderr, "terminal_probe: %s\n", error.c_str());
    return 2;
  }
  std::string last = "no event";
  Draw(*screen, last);
  ui::InputEvent event;
  while (screen->WaitEvent(&event, -1)) {
    const bool key = event.kind == ui::InputEvent::Kind::kKey;
    if (key && event.key_code == ui::kKeyCtrlQ) break;
    if (key && event.key_code == ui::kKeyCtrlS) {
      screen->Suspend();
      if (std::system("echo child ran") != 0) return 3;
      screen->Resume();
      continue;
    }
    if (key && event.key_code == ui::kKeyCtrlK) {
      // A write through a wild pointer, as a real fault would be.
      *reinterpret_cast<volatile int*>(std::uintptr_t{16}) = 1;
    }
    last = Describe(event);
    Draw(*screen, last);
  }
  screen.reset();
  std::printf("probe ended\n");
  return 0;
}
