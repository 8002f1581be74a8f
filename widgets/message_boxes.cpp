#include "widgets/message_boxes.h"

#include <string>

#include "platform/ui/message_box.h"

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

WindowProgress::~WindowProgress() { Finish(); }

void WindowProgress::Start(std::string_view title, std::int32_t total) {
  Finish();
  count_ = 0;
  window_ = widgets::ProgressWindow::Open(std::string(title), total);
}

void WindowProgress::Step() {
  ++count_;
  if (window_ != nullptr) window_->Step(count_);
}

void WindowProgress::Finish() {
  if (window_ == nullptr) return;
  widgets::ProgressWindow::Close(window_);
  window_ = nullptr;
}

}  // namespace widgets
