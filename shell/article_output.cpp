#include "shell/article_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "model/article_names.h"
#include "platform/os/charset.h"
#include "platform/os/paths.h"
#include "platform/os/printer.h"
#include "platform/streams/cp866.h"
#include "platform/ui/button.h"
#include "platform/ui/commands.h"
#include "platform/ui/message_box.h"
#include "platform/ui/static_text.h"
#include "shell/article_search.h"
#include "shell/program_strings.h"
#include "shell/shell_application.h"
#include "widgets/message_boxes.h"

namespace shell {

using namespace streams::literals;

namespace {

constexpr int kPrintWidth = 38;
constexpr int kPrintHeight = 9;
constexpr char kFormFeed = '\x0C';
constexpr std::string_view kLineEnd = "\r\n";

// A program text and, on its own line, the reason the system gave (UTF-8).
std::string WithReason(std::string text, std::string_view reason) {
  if (reason.empty()) return text;
  return text + "\r" + streams::Utf8ToCp866(reason);
}

// One line as it goes out.
std::string LineBytes(std::string_view line) {
  return os::ToExternal(line) + std::string(kLineEnd);
}

// Writes all of `bytes`; false with errno set when the file refuses them.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void ShowError(std::string_view text) { ui::MessageBox(text, ui::kMfError | ui::kMfCancelButton); }

// The readiness loop: the prompt first, then the printer's state, until it is ready or the user
// cancels. True when the user went on with a ready printer.
bool AwaitPrinter(ShellApplication& app, const os::Printer& printer) {
  for (;;) {
    const std::uint16_t answer =
        ui::MessageBox(app.String(text::kPrinterNotReady), ui::kMfError | ui::kMfOKCancel);
    if (answer != ui::kCmOK) return false;
    if (printer.IsReady()) return true;
  }
}

void PrintLines(ShellApplication& app, const std::vector<std::string>& lines) {
  os::Printer printer;
  if (!AwaitPrinter(app, printer)) return;
  // A job that fails on the way is reported: the user would otherwise wait for paper that never
  // comes.
  bool ok = printer.Begin() && printer.Write(OutputBytes(lines, true));
  ok = printer.End() && ok;
  if (!ok) ShowError(WithReason(std::string("\x03Печать не удалась."_cp), printer.error()));
}

void WriteToFile(ShellApplication& app, const std::vector<std::string>& lines,
                 std::int32_t article_no) {
  std::string name =
      WorkingDirectoryText() + model::FileOfArticleNo(app.cursor(Table::kNumfile), article_no);
  if (name.size() > static_cast<std::size_t>(kOutputFileNameMax)) name.resize(kOutputFileNameMax);
  if (ui::InputBox("", "~В~ведите полное имя файла:"_cp, name, kOutputFileNameMax) != ui::kCmOK) {
    return;
  }
  const os::MappedPath mapped = os::MapDosPath(name);
  if (!mapped.ok) {
    ShowError(WithReason(app.String(text::kCannotCreateOutput), mapped.error));
    return;
  }
  std::string reason;
  const int failure = WriteLinesToFile(lines, mapped.path, &reason);
  if (failure != 0) ShowError(WithReason(app.String(failure), reason));
}

}  // namespace

const model::Reporter& BoxReporter() {
  static const model::Reporter reporter = widgets::MessageBoxReporter();
  return reporter;
}

std::string TextsFile(ShellApplication& app, std::string_view texts_path, std::string* error) {
  // A database on a server keeps the store itself; the texts path names no place then.
  if (app.database() != nullptr && app.database()->keeps_store_files()) {
    return std::string(viewer::kTextsContainer);
  }
  const os::MappedPath mapped =
      viewer::StoreFilePath(app.directory().string(), texts_path, viewer::kTextsContainer);
  if (!mapped.ok) {
    if (error != nullptr) *error = streams::Utf8ToCp866(mapped.error);
    return {};
  }
  return os::ResolveIgnoringCase(mapped.path);
}

viewer::ArticleText LoadArticleText(ShellApplication& app, viewer::TextSource& source,
                                    std::int32_t article) {
  const viewer::MessageReporter report = [&app](int number) {
    ui::MessageBox(app.String(number), ui::kMfError | ui::kMfOKButton);
  };
  return viewer::ArticleText::Open(source, std::string(viewer::kTextsContainer), article, report);
}

std::string OutputBytes(const std::vector<std::string>& lines, bool form_feed) {
  std::string bytes;
  for (const std::string& line : lines) bytes += LineBytes(line);
  if (form_feed) {
    bytes += kFormFeed;
    bytes += kLineEnd;
  }
  return bytes;
}

std::unique_ptr<ui::Dialog> MakePrintDialog() {
  auto dialog =
      std::make_unique<ui::Dialog>(ui::Rect(0, 0, kPrintWidth, kPrintHeight), "Print dialog");
  dialog->SetOptions(dialog->options() | ui::kOfCentered);
  dialog->Insert(std::make_unique<ui::StaticText>(ui::Rect(14, 2, 25, 3), "Write to ?"));
  // The printer is the default and has the focus: Enter prints, as the default button says.
  ui::Button* printer = dialog->Insert(
      std::make_unique<ui::Button>(ui::Rect(2, 6, 12, 8), "~P~rinter", ui::kCmYes, ui::kBfDefault));
  dialog->Insert(
      std::make_unique<ui::Button>(ui::Rect(14, 6, 24, 8), "~F~ile", ui::kCmNo, ui::kBfNormal));
  dialog->Insert(std::make_unique<ui::Button>(ui::Rect(26, 6, 36, 8), "~C~ancel", ui::kCmCancel,
                                              ui::kBfNormal));
  printer->Select();
  return dialog;
}

int WriteLinesToFile(const std::vector<std::string>& lines, const std::string& native_path,
                     std::string* reason) {
  const int fd = ::open(native_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return text::kCannotCreateOutput;
  }
  int failure = 0;
  // Line by line, as the lines are converted: the first failed write stops the output.
  for (const std::string& line : lines) {
    if (!WriteAll(fd, LineBytes(line))) {
      *reason = std::strerror(errno);
      failure = text::kCannotWriteOutput;
      break;
    }
  }
  if (::close(fd) != 0 && failure == 0) {
    *reason = std::strerror(errno);
    failure = text::kCannotWriteOutput;
  }
  return failure;
}

void OutputArticle(ShellApplication& app, const std::vector<std::string>& lines,
                   std::int32_t article_no) {
  std::unique_ptr<ui::Dialog> dialog = MakePrintDialog();
  const std::uint16_t choice = app.ExecuteDialog(dialog.get());
  dialog.reset();
  if (choice == ui::kCmYes) {
    PrintLines(app, lines);
  } else if (choice == ui::kCmNo) {
    WriteToFile(app, lines, article_no);
  }
}

}  // namespace shell
