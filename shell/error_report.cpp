/*
 * Turns a failed table operation's code into an error box; success passes silently, and the code
 * comes back unchanged either way.
 */
#include "shell/error_report.h"

#include "platform/ui/message_box.h"

namespace shell {

std::string ErrorReportBoxText(tables::ResultCode code) {
  return "\x03" + tables::ErrorReportText(code);
}

tables::ResultCode ErrorReport(tables::ResultCode code) {
  if (code != tables::code::kOk) {
    ui::MessageBox(ErrorReportBoxText(code), ui::kMfError | ui::kMfCancelButton);
  }
  return code;
}

}  // namespace shell
