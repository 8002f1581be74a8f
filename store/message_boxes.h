// The program's message boxes behind the hooks of the table, card and text layers, and the
// progress window behind their progress interface. The program installs them once at start-up.
#pragma once

#include <memory>

#include "cards/progress_window.h"
#include "store/progress.h"
#include "store/reporter.h"
#include "tables/engine.h"

namespace store {

// Warning and error boxes with a Cancel button (the lock operations and the error report).
tables::NetReporter MessageBoxNetReporter();

// A warning box without buttons for notices, one with a Cancel button for warnings.
Reporter MessageBoxReporter();

// A progress window on the running program's desktop, bar only.
class WindowProgress : public Progress {
 public:
  ~WindowProgress() override;
  void Start(std::string_view title, std::int32_t total) override;
  void Step() override;
  void Finish() override;

 private:
  cards::ProgressWindow* window_ = nullptr;
  std::int64_t count_ = 0;
};

}  // namespace store
