// A small window that a long operation puts on the desktop while it steps through a known number
// of steps (the records of a table): a bar and, on request, the counts, the percentage, the
// elapsed time and the free memory. It takes no events and never the focus; the caller keeps
// working in its own loop and calls Step for every record.
//
// Redrawing follows a human rate: Step redraws only when what the view shows changes, and sends
// the screen to the terminal at most every kFlushIntervalMs (and at the last step), so a scan of
// a million records costs a few hundred redraws, not a million.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/ui/window.h"

namespace widgets {

// Lines a progress view shows besides the blank first row.
inline constexpr std::uint8_t kProgressBar = 0x01;
inline constexpr std::uint8_t kProgressTotal = 0x02;
inline constexpr std::uint8_t kProgressCurrent = 0x04;
inline constexpr std::uint8_t kProgressPercent = 0x08;
inline constexpr std::uint8_t kProgressTime = 0x10;
inline constexpr std::uint8_t kProgressMemory = 0x20;

class ProgressView : public ui::View {
 public:
  // total is taken as its magnitude; the start time is now.
  ProgressView(const ui::Rect& bounds, std::uint8_t lines, std::int32_t total);

  std::int32_t current() const { return current_; }
  std::int32_t total() const { return total_; }
  int percent() const;
  void SetStartTime(std::int32_t seconds_since_midnight) { start_time_ = seconds_since_midnight; }

  // current := |k| mod (total + 1). Returns true when the drawn rows change.
  bool SetCurrent(std::int64_t k);
  // The text of row `row` as drawn (without padding), empty past the shown lines.
  std::string RowText(int row, std::int32_t now_seconds) const;

  void Draw() override;

 private:
  std::uint8_t lines_;
  std::int32_t current_ = 0;
  std::int32_t total_;
  std::int32_t start_time_;
};

class ProgressWindow : public ui::Window {
 public:
  static constexpr int kWidth = 32;
  static constexpr int kFlushIntervalMs = 50;

  // Centred on `desktop_size` (the desktop's width and height); the caller inserts it.
  ProgressWindow(std::string title, std::int32_t total, std::uint8_t lines, ui::Point desktop_size);

  // Makes a window, inserts it into the running program's desktop and shows it at once.
  // Returns it (owned by the desktop) or null when there is no desktop.
  static ProgressWindow* Open(std::string title, std::int32_t total,
                              std::uint8_t lines = kProgressBar);
  // Removes an opened window from its desktop and destroys it.
  static void Close(ProgressWindow* window);

  ProgressView* view() const { return view_; }
  void Step(std::int64_t k);

 private:
  ProgressView* view_;
  std::chrono::steady_clock::time_point last_flush_{};
};

}  // namespace widgets
