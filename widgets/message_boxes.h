// The program's message boxes behind the hooks of the table, card and text layers, the progress
// window behind their progress interface, and the wait window behind the engine's wait for
// other stations. The program installs them once at start-up.
#pragma once

#include <memory>
#include <string_view>

#include "model/progress.h"
#include "model/reporter.h"
#include "platform/streams/cp866.h"
#include "tables/engine.h"
#include "widgets/progress_window.h"

namespace widgets {

using namespace streams::literals;

// Warning and error boxes with a Cancel button (the lock operations and the error report).
tables::NetReporter MessageBoxNetReporter();

// A warning box without buttons for notices, one with a Cancel button for warnings.
model::Reporter MessageBoxReporter();

// Said by the wait window while the engine waits for another station (code page 866).
inline constexpr std::string_view kBusyWaitMessage = "База данных занята другой станцией"_cp;

// A WaitWindow with kBusyWaitMessage on the running program's desktop from the engine's first
// notice of a wait until the wait ends; nothing without a running program.
tables::BusyWatcher WaitWindowBusyWatcher();

// A progress window on the running program's desktop, bar only.
class WindowProgress : public model::Progress {
 public:
  ~WindowProgress() override;
  void Start(std::string_view title, std::int32_t total) override;
  void Step() override;
  void Advance(std::int64_t steps) override;
  void Finish() override;

 private:
  widgets::ProgressWindow* window_ = nullptr;
  std::int64_t count_ = 0;
};

}  // namespace widgets
