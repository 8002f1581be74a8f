// The progress of a long operation, as a window shows it.
//
// The operation calls Start once with its title and the number of steps it expects, Step after
// each step and Finish once at the end, also when it ends early. The window itself belongs to
// the screens; this layer only talks to the interface. The defaults do nothing.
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
  virtual void Finish() {}
};

// A progress that shows nothing.
Progress& NoProgress();

}  // namespace model
