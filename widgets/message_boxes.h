// The program's message boxes behind the hooks of the table, card and text layers, and the
// progress window behind their progress interface. The program installs them once at start-up.
#pragma once

#include <memory>

#include "model/progress.h"
#include "model/reporter.h"
#include "tables/engine.h"
#include "widgets/progress_window.h"

namespace widgets {

// Warning and error boxes with a Cancel button (the lock operations and the error report).
tables::NetReporter MessageBoxNetReporter();

// A warning box without buttons for notices, one with a Cancel button for warnings.
model::Reporter MessageBoxReporter();

// A progress window on the running program's desktop, bar only.
class WindowProgress : public model::Progress {
 public:
  ~WindowProgress() override;
  void Start(std::string_view title, std::int32_t total) override;
  void Step() override;
  void Finish() override;

 private:
  widgets::ProgressWindow* window_ = nullptr;
  std::int64_t count_ = 0;
};

}  // namespace widgets
