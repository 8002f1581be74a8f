// The progress of a long operation, as a window shows it.
//
// The operation calls Start once with its title and the number of steps it expects, Step after
// each step (or Advance after several) and Finish once at the end, also when it ends early. The
// window itself belongs to the screens; this layer only talks to the interface. The defaults do
// nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace model {

class Progress {
 public:
  virtual ~Progress() = default;
  // `title` is code page 866.
  virtual void Start(std::string_view title, std::int32_t total) {
    (void)title;
    (void)total;
  }
  virtual void Step() {}
  // `steps` steps at once; a window may show them with one redraw.
  virtual void Advance(std::int64_t steps) {
    for (std::int64_t i = 0; i < steps; ++i) Step();
  }
  virtual void Finish() {}
};

// A progress that shows nothing.
Progress& NoProgress();

// Shows a job that reports `done` of `total` (as the engine's index updates do) on `progress`:
// started with `title` at the first report, one step per unit done, finished when this goes.
class ProgressSteps {
 public:
  ProgressSteps(Progress& progress, std::string_view title) : progress_(progress), title_(title) {}
  ProgressSteps(const ProgressSteps&) = delete;
  ProgressSteps& operator=(const ProgressSteps&) = delete;
  ~ProgressSteps();
  void operator()(std::int64_t done, std::int64_t total);

 private:
  Progress& progress_;
  std::string_view title_;
  bool started_ = false;
  std::int64_t shown_ = 0;
};

}  // namespace model
