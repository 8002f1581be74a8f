/*
 * Reads and rewrites one-line configuration files given by a DOS path, and runs the dialog that
 * edits them. Each operation first maps the path to a native one, then reports failure as text in
 * code page 866 instead of showing it, so callers without a screen can use it too. RunConfigDialog
 * joins the two: it reads, asks, writes, and puts a failure from either end into an error box.
 */
#include "shell/config_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/os/paths.h"
#include "platform/streams/cp866.h"
#include "platform/ui/commands.h"
#include "platform/ui/message_box.h"
#include "platform/ui/program.h"
#include "shell/small_operations.h"

namespace shell {

using namespace streams::literals;

namespace {

constexpr ConfigFile kEditorPath{"C:\\Morvalen.cfg", "", "Редактор..."_cp, "~В~ведите путь :"_cp};
constexpr ConfigFile kWorkingDirectory{"C:\\Working.cfg", "C:\\", "Рабочая директория..."_cp,
                                       "~В~ведите путь :"_cp};

// "<what> <path>:" and the reason on the next line, for an error box.
std::string Failure(std::string_view what, const std::string& native_path, int error_number) {
  // The '\r' starts a new line in the box, and ShowError measures the lines by it. Path and reason
  // are converted because box text is in code page 866.
  return std::string(what) + " " + streams::Utf8ToCp866(native_path) + ":\r" +
         streams::Utf8ToCp866(std::strerror(error_number));
}

// The native path of the file, found under any letter case; empty with *error when the drive
// is not mapped.
std::string NativePath(const ConfigFile& file, std::string* error) {
  os::MappedPath mapped = os::MapDosPath(file.dos_path);
  if (!mapped.ok) {
    *error = streams::Utf8ToCp866(mapped.error);
    // An empty path is the sign of failure that both callers test for.
    return {};
  }
  return os::ResolveIgnoringCase(mapped.path);
}

// An error box wide enough for a path (up to the screen's width), so the path is not cut.
void ShowError(const std::string& text) {
  ui::Program* program = ui::Program::Instance();
  if (program == nullptr) return;
  std::size_t longest = 0;
  std::size_t start = 0;
  // Finds the longest line; `<=` lets the last line, which has no '\r' after it, be measured as
  // well.
  while (start <= text.size()) {
    std::size_t end = text.find('\r', start);
    if (end == std::string::npos) end = text.size();
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  const ui::Rect screen = program->GetExtent();
  // The 6 extra columns leave room around the text. On an 80-column screen a longest line of 50
  // gives a width of 56, one of 20 is raised to 40, and one of 100 is cut to 80.
  const int width = std::clamp(static_cast<int>(longest) + 6, 40, screen.Width());
  const int height = 9;
  const int x = (screen.Width() - width) / 2;
  const int y = (screen.Height() - height) / 2;
  ui::MessageBoxRect(ui::Rect(x, y, x + width, y + height), text, ui::kMfError | ui::kMfOKButton);
}

}  // namespace

const ConfigFile& EditorPathFile() { return kEditorPath; }
const ConfigFile& WorkingDirectoryFile() { return kWorkingDirectory; }

ConfigRead ReadOrCreateConfig(const ConfigFile& file) {
  ConfigRead result;
  const std::string path = NativePath(file, &result.error);
  if (path.empty()) return result;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    // A missing file is the one case that leads to creation; other errors, such as denied access,
    // are reported.
    if (errno != ENOENT) {
      result.error = Failure("Cannot read", path, errno);
      return result;
    }
    // O_EXCL keeps a file that appeared since the failed fopen from being opened here, and EEXIST
    // is then accepted as success.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) {
      result.error = Failure("Cannot create", path, errno);
      return result;
    }
    if (fd >= 0) ::close(fd);
    result.ok = true;
    result.created = true;
    // The initial text is returned but not written: the new file stays empty.
    result.text = std::string(file.initial_text);
    return result;
  }
  std::fclose(in);
  result.ok = true;
  result.text = FirstLineOfFile(path);
  return result;
}

std::string WriteConfig(const ConfigFile& file, std::string_view text) {
  std::string error;
  const std::string path = NativePath(file, &error);
  if (path.empty()) return error;
  // The temporary file sits beside the target, so rename can replace the old content in one step.
  const std::string temp = path + ".new";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (out == nullptr) return Failure("Cannot write", temp, errno);
  const std::string line = std::string(text) + "\r\n";
  const bool written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
  // Saved now because fclose may change errno. Buffered data can also fail to reach the disk in
  // fclose, so its result counts as part of the write.
  const int write_errno = errno;
  if (std::fclose(out) != 0 || !written) {
    const int e = written ? errno : write_errno;
    std::remove(temp.c_str());
    return Failure("Cannot write", path, e);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    std::remove(temp.c_str());
    return Failure("Cannot write", path, e);
  }
  return {};
}

void RunConfigDialog(const ConfigFile& file) {
  ConfigRead read = ReadOrCreateConfig(file);
  if (!read.ok) {
    ShowError(read.error);
    return;
  }
  std::string text = read.text;
  if (ui::InputBox(file.title, file.label, text, kConfigInputLength) != ui::kCmOK) return;
  // OK on an empty text leaves the file as it was.
  if (text.empty()) return;
  const std::string error = WriteConfig(file, text);
  if (!error.empty()) ShowError(error);
}

}  // namespace shell
