/*
 * Connects the reporting, waiting and progress hooks of lower layers to message boxes and windows
 * on the desktop. The wait window and the progress window belong to the desktop; the code here
 * keeps plain pointers to them and clears these on closing, so that a repeated end does nothing.
 */
#include "widgets/message_boxes.h"

#include <string>

#include "platform/ui/desktop.h"
#include "platform/ui/message_box.h"
#include "platform/ui/program.h"
#include "widgets/wait_window.h"

namespace widgets {

tables::NetReporter MessageBoxNetReporter() {
  tables::NetReporter reporter;
  reporter.warning = [](std::string_view text) {
    ui::MessageBox(text, ui::kMfWarning | ui::kMfCancelButton);
  };
  reporter.error = [](std::string_view text) {
    ui::MessageBox(text, ui::kMfError | ui::kMfCancelButton);
  };
  return reporter;
}

model::Reporter MessageBoxReporter() {
  model::Reporter reporter;
  reporter.notice = [](std::string_view text) { ui::MessageBox(text, ui::kMfWarning); };
  reporter.warning = [](std::string_view text) {
    ui::MessageBox(text, ui::kMfWarning | ui::kMfCancelButton);
  };
  return reporter;
}

// Both hooks capture the same shared slot, which lives as long as either of them. A further notice
// during one wait finds the slot filled and opens no second window.
tables::BusyWatcher WaitWindowBusyWatcher() {
  // The window shown now, if any; both hooks share it.
  auto shown = std::make_shared<ui::View*>(nullptr);
  tables::BusyWatcher watcher;
  watcher.waiting = [shown](std::chrono::steady_clock::time_point) {
    ui::Program* program = ui::Program::Instance();
    if (*shown != nullptr || program == nullptr || program->desktop() == nullptr) return;
    *shown =
        program->desktop()->Insert(std::make_unique<WaitWindow>(std::string(kBusyWaitMessage)));
    (*shown)->DrawView();
    program->Flush();
  };
  watcher.ended = [shown] {
    if (*shown == nullptr) return;
    ui::View* window = *shown;
    *shown = nullptr;
    // A window that has already left its group is not destroyed here.
    if (window->owner() != nullptr) window->owner()->Destroy(window);
    if (ui::Program* program = ui::Program::Instance()) program->Flush();
  };
  return watcher;
}

// Closes the window also when an operation leaves early without calling Finish.
WindowProgress::~WindowProgress() { Finish(); }

void WindowProgress::Start(std::string_view title, std::int32_t total) {
  // A second Start without Finish would otherwise lose the pointer to the first window.
  Finish();
  count_ = 0;
  window_ = widgets::ProgressWindow::Open(std::string(title), total);
}

void WindowProgress::Step() {
  // The count runs on even when there was no desktop to open a window on.
  ++count_;
  if (window_ != nullptr) window_->Step(count_);
}

void WindowProgress::Advance(std::int64_t steps) {
  count_ += steps;
  if (window_ != nullptr && steps > 0) window_->Step(count_);
}

void WindowProgress::Finish() {
  if (window_ == nullptr) return;
  widgets::ProgressWindow::Close(window_);
  window_ = nullptr;
}

}  // namespace widgets
