// A key typed into an input line must cost the same whatever else the dialog holds: the line
// redraws itself alone. Hands keys to an input line in a dialog of 8 and of 400 other controls
// (the line itself, so the dialog's routing of the key is not measured here) and flushes after
// each; prints the time per key and exits 1 when the large dialog makes a key more than 2.5
// times as dear.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input_line.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/program.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/static_text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMaxRatio = 2.5;
constexpr int kKeys = 2000;

double SecondsPerKey(int others) {
  ui::TestScreen screen(200, 60);
  ui::Program program(screen);
  auto dialog = std::make_unique<ui::Dialog>(ui::Rect(0, 0, 200, 58), "Bench");
  for (int i = 0; i < others; ++i) {
    int x = 1 + (i % 8) * 24;
    int y = 3 + (i / 8) % 50;
    dialog->Insert(
        std::make_unique<ui::StaticText>(ui::Rect(x, y, x + 23, y + 1), "Some static text here"));
  }
  auto* input = dialog->Insert(std::make_unique<ui::InputLine>(ui::Rect(1, 1, 60, 2), 255));
  ui::Dialog* d = dialog.get();
  program.desktop()->Insert(std::move(dialog));
  d->SetCurrent(input);
  program.Flush();
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const Clock::time_point start = Clock::now();
    for (int k = 0; k < kKeys; ++k) {
      // Type a letter, then take it back, so the text stays short.
      ui::Event e = ui::Event::Key(k % 2 == 0 ? ui::KeyCode{0x1E61} : ui::kKeyBack);
      input->HandleEvent(e);
      program.Flush();
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / kKeys);
  }
  return best;
}

}  // namespace

int main() {
  const double small = SecondsPerKey(8);
  const double large = SecondsPerKey(400);
  const double ratio = large / small;
  std::printf(
      "input line key: %.2f us with 8 other controls, %.2f us with 400 (ratio %.2f, max %.1f)\n",
      small * 1e6, large * 1e6, ratio, kMaxRatio);
  return ratio <= kMaxRatio ? 0 : 1;
}
