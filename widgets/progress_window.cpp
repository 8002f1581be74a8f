/*
 * Turns a step count into rows of text and limits how often they reach the screen. The window
 * creates one view inside its frame and keeps a plain pointer to it. Step hands the count to the
 * view, which answers whether its rows changed, and drawing follows from that answer, the time
 * since the last one and whether the total is reached. The window's height comes from the same
 * line flags that RowText goes through, so the two must agree on the set of lines.
 */
#include "widgets/progress_window.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os/clock.h"
#include "platform/ui/desktop.h"
#include "platform/ui/draw_buffer.h"
#include "platform/ui/program.h"

namespace widgets {
namespace {

std::int32_t SecondsSinceMidnight() { return os::HundredthsSinceMidnight() / 100; }

// Counts the six line flags; a new flag needs a wider loop here, a row in RowText and a larger
// array there.
int CountLines(std::uint8_t lines) {
  int count = 0;
  for (int bit = 0; bit < 6; ++bit) count += (lines >> bit) & 1;
  return count;
}

std::string Number(const char* label, std::int64_t value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " %s:%8lld", label, static_cast<long long>(value));
  return buffer;
}

}  // namespace

ProgressView::ProgressView(const ui::Rect& bounds, std::uint8_t lines, std::int32_t total)
    : View(bounds),
      lines_(lines),
      total_(total < 0 ? -total : total),
      start_time_(SecondsSinceMidnight()) {}

int ProgressView::percent() const {
  // The product is formed in 64 bits, since a count of 30 million times 100 no longer fits 32. A
  // total of 0 gives 0 percent instead of a division by zero.
  return total_ == 0 ? 0 : static_cast<int>((static_cast<std::int64_t>(current_) * 100) / total_);
}

bool ProgressView::SetCurrent(std::int64_t k) {
  const std::int64_t magnitude = k < 0 ? -k : k;
  // With a total of 10, step 10 stays 10 and step 11 starts again at 0. The added 1 keeps the
  // divisor above zero for an empty total, and the 64-bit sum cannot overflow at the largest one.
  const auto next = static_cast<std::int32_t>(magnitude % (static_cast<std::int64_t>(total_) + 1));
  if (next == current_) return false;
  const int old_percent = percent();
  current_ = next;
  // The bar and the percentage only move with the percentage; the counts move every step.
  return (lines_ & (kProgressCurrent)) != 0 || percent() != old_percent;
}

// Rows are packed in flag order without gaps, so a row's number depends on which lines are
// switched on. The array holds the blank row and up to six lines.
std::string ProgressView::RowText(int row, std::int32_t now) const {
  std::string rows[7];
  int n = 0;
  rows[n++] = " ";
  const int w = size().x;
  if (lines_ & kProgressBar) {
    const int inner = w - 2 > 0 ? w - 2 : 0;
    // A view 30 wide has 28 cells for the bar; at 50 percent 14 of them take the first character
    // and 14 the second.
    const int b = inner * percent() / 100;
    rows[n++] = " " + std::string(static_cast<std::size_t>(b), '\xB0') +
                std::string(static_cast<std::size_t>(inner - b), '\xDB') + " ";
  }
  if (lines_ & kProgressTotal) rows[n++] = Number("Total        ", total_);
  if (lines_ & kProgressCurrent) rows[n++] = Number("Current      ", current_);
  if (lines_ & kProgressPercent) rows[n++] = Number("Percent      ", percent());
  if (lines_ & kProgressTime) {
    std::int32_t e = now - start_time_;
    // The clock restarts at midnight: a start at 86390 and a present time of 5 give -86385,
    // corrected to 15 seconds. Only one midnight can be made good this way.
    if (e < 0) e += 86400;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " Time       :%02d:%02d:%02d", e / 3600, (e / 60) % 60,
                  e % 60);
    rows[n++] = buffer;
  }
  if (lines_ & kProgressMemory) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " Free memory   :  %4lldKb",
                  static_cast<long long>(os::FreeMemory() / 1024));
    rows[n++] = buffer;
  }
  return row >= 0 && row < n ? rows[row] : std::string();
}

void ProgressView::Draw() {
  const std::int32_t now = SecondsSinceMidnight();
  const int w = size().x;
  for (int row = 0; row < size().y; ++row) {
    ui::DrawBuffer line(w);
    // Row 1, directly below the blank row, has its own colour; it is the bar when the bar is
    // shown.
    const std::uint8_t color = static_cast<std::uint8_t>(GetColor(row == 1 ? 6 : 2));
    line.MoveChar(0, ' ', color, w);
    line.MoveStr(0, RowText(row, now), color);
    WriteLine(0, row, w, 1, line);
  }
}

// The height is the number of lines plus 3: two for the frame and one for the blank row. A bar
// alone on an 80 by 23 desktop gives a window 4 high at column 24, row 9.
ProgressWindow::ProgressWindow(std::string title, std::int32_t total, std::uint8_t lines,
                               ui::Point desktop_size)
    : Window(ui::Rect((desktop_size.x - kWidth) / 2, (desktop_size.y - (CountLines(lines) + 3)) / 2,
                      (desktop_size.x - kWidth) / 2 + kWidth,
                      (desktop_size.y - (CountLines(lines) + 3)) / 2 + CountLines(lines) + 3),
             std::move(title), ui::kWnNoNumber) {
  SetOption(ui::kOfSelectable, false);
  SetPalette(ui::WindowPalette::kCyan);
  ui::Rect inner = GetExtent();
  inner.Grow(-1, -1);
  auto view = std::make_unique<ProgressView>(inner, lines, total);
  // The pointer is taken before the move hands the view to the window's group.
  view_ = view.get();
  Insert(std::move(view));
}

ProgressWindow* ProgressWindow::Open(std::string title, std::int32_t total, std::uint8_t lines) {
  ui::Program* program = ui::Program::Instance();
  if (program == nullptr || program->desktop() == nullptr) return nullptr;
  ui::Desktop* desktop = program->desktop();
  auto window = std::make_unique<ProgressWindow>(std::move(title), total, lines, desktop->size());
  ProgressWindow* raw = window.get();
  desktop->Insert(std::move(window));
  program->Flush();
  // The first interval counts from this showing, so quick early steps cause no redraw.
  raw->last_flush_ = std::chrono::steady_clock::now();
  return raw;
}

void ProgressWindow::Close(ProgressWindow* window) {
  // Accepts the null that Open returns without a desktop.
  if (window == nullptr || window->owner() == nullptr) return;
  ui::Group* owner = window->owner();
  std::unique_ptr<ui::View> gone = owner->Remove(window);
  // The window is destroyed before the flush, which then sends the screen without it.
  gone.reset();
  if (ui::Program* program = ui::Program::Instance()) program->Flush();
}

void ProgressWindow::Step(std::int64_t k) {
  const bool changed = view_->SetCurrent(k);
  const bool last = view_->current() == view_->total();
  // Reaching the total draws even if the rows did not change, because an earlier change may have
  // been held back by the interval.
  if (!changed && !last) return;
  const auto now = std::chrono::steady_clock::now();
  // The view has already stored the count, so a step skipped here shows up in the next redraw.
  if (!last && now - last_flush_ < std::chrono::milliseconds(kFlushIntervalMs)) return;
  view_->DrawView();
  last_flush_ = now;
  if (ui::Program* program = ui::Program::Instance()) program->Flush();
}

}  // namespace widgets
