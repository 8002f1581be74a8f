// Drawing cost of the framework core: a whole redraw of a 200x60 screen with 40 overlapping,
// shadowed windows, and one step of dragging the front window across them (which redraws the
// desktop under it). Both must fit well inside a frame of a terminal at 60 Hz; prints the times
// and exits 1 when either takes more than 8 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/ui/desktop.h"
#include "platform/ui/program.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kBudgetSeconds = 0.008;
constexpr int kWindows = 40;
constexpr int kRounds = 50;

template <typename F>
double BestSeconds(F&& step) {
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kRounds; ++i) step(i);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / kRounds);
  }
  return best;
}

}  // namespace

int main() {
  ui::TestScreen screen(200, 60);
  ui::Program program(screen);
  ui::Window* front = nullptr;
  for (int i = 0; i < kWindows; ++i) {
    int x = (i * 7) % 150;
    int y = (i * 3) % 40;
    front = static_cast<ui::Window*>(program.InsertWindow(std::make_unique<ui::Window>(
        ui::Rect(x, y, x + 50, y + 18), "Window " + std::to_string(i), i % 10)));
  }
  program.Flush();

  const double redraw = BestSeconds([&](int) {
    screen.Invalidate();
    program.DrawView();
    program.Flush();
  });
  const double drag = BestSeconds([&](int i) {
    front->MoveTo(i % 100, (i * 2) % 40);
    program.Flush();
  });
  std::printf("core_bench: full redraw %.3f ms, drag step %.3f ms (budget %.1f ms each)\n",
              redraw * 1e3, drag * 1e3, kBudgetSeconds * 1e3);
  return redraw <= kBudgetSeconds && drag <= kBudgetSeconds ? 0 : 1;
}
