#include "model/work_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "model/lines_collection.h"
#include "platform/os/charset.h"
#include "platform/streams/collection_header.h"
#include "platform/streams/string_collection.h"

namespace model {
namespace {

constexpr int kImportLimit = 5;
constexpr int kImportDelta = 5;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Opens a file of this user's for writing, emptied, mode 0600; -1 when that cannot be done
// safely. O_NOFOLLOW keeps a link planted in the file's place from sending the text elsewhere,
// and nothing is emptied before it is known to be our own regular file.
int CreateWorkFile(const std::string& path) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(path.c_str(), kFlags, 0600);
  if (fd < 0 && errno == ELOOP) {
    // unlink removes the link itself, never what it points to.
    if (::unlink(path.c_str()) != 0) return -1;
    fd = ::open(path.c_str(), kFlags | O_EXCL, 0600);
  }
  if (fd < 0) return -1;
  struct stat info;
  const bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
  if (!ours || ::ftruncate(fd, 0) != 0 || ::fchmod(fd, 0600) != 0 ||
      ::fcntl(fd, F_SETFL, O_WRONLY) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// The whole of a regular file, not followed through a link; false when it cannot be read.
bool ReadWorkFile(const std::string& path, std::string* bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  bytes->clear();
  char buffer[65536];
  while (ok) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    bytes->append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::string ReplacedCharactersMessage(int count) {
  using namespace streams::literals;
  return std::string(
             "\x03Знаков, которых нет в кодовой странице 866,\n\x03заменено на \"?\": "_cp) +
         std::to_string(count);
}

std::string CutLinesMessage(int count) {
  using namespace streams::literals;
  return std::string("\x03Строк длиннее 255 знаков\n\x03обрезано по 255 знаков: "_cp) +
         std::to_string(count);
}

std::string WorkFileText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += os::ToExternal(line);
    text += "\r\n";
  }
  return text;
}

std::vector<std::string> WorkFileLines(std::string_view bytes, int* replaced, int* cut) {
  int total = 0;
  int cut_lines = 0;
  if (os::CurrentExternalCharset() == os::ExternalCharset::kUtf8 &&
      bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    bytes.remove_prefix(kByteOrderMark.size());
  }
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    int count = 0;
    std::string cp866 = os::FromExternal(line, &count);
    // The glyph of a line feed (U+25D9) converts to the byte 10, which would end the line when
    // the text goes out again: it is replaced like a character code page 866 lacks.
    for (char& c : cp866) {
      if (c == '\n') {
        c = '?';
        ++count;
      }
    }
    total += count;
    if (cp866.size() > LinesCollection::kMaxLineLength) {
      cp866.resize(LinesCollection::kMaxLineLength);
      ++cut_lines;
    }
    lines.push_back(std::move(cp866));
  }
  if (replaced != nullptr) *replaced = total;
  if (cut != nullptr) *cut = cut_lines;
  return lines;
}

std::int16_t ExportText(ArticleNo article, tables::Cursor* index, const std::string& store_file,
                        const std::string& work_file, const Reporter& reporter) {
  const std::optional<std::vector<std::string>> lines =
      LoadText(article, index, store_file, reporter);
  if (!lines || lines->empty()) return 0;
  const int fd = CreateWorkFile(work_file);
  if (fd < 0) {
    reporter.Notice(work_file_messages::kBeingEdited);
    return 0;
  }
  bool written = WriteAll(fd, WorkFileText(*lines));
  // A failure to close may be the first news of a write that did not reach the disk.
  written = ::close(fd) == 0 && written;
  if (!written) {
    reporter.Notice(work_file_messages::kNoRoomOnDisk);
    return 1;
  }
  return 0;
}

std::int16_t ImportText(ArticleNo article, tables::Cursor* index, const std::string& store_file,
                        std::string_view title, const std::string& work_file,
                        const Reporter& reporter) {
  std::string bytes;
  if (!ReadWorkFile(work_file, &bytes)) {
    reporter.Notice(work_file_messages::kCannotOpen);
    return -1;
  }
  int replaced = 0;
  int cut = 0;
  std::vector<std::string> lines = WorkFileLines(bytes, &replaced, &cut);
  if (lines.size() > static_cast<std::size_t>(streams::kMaxCollectionSize)) {
    reporter.Notice(work_file_messages::kTooManyLines);
    return -1;
  }
  if (replaced > 0) reporter.Notice(ReplacedCharactersMessage(replaced));
  if (cut > 0) reporter.Notice(CutLinesMessage(cut));
  // Appended in file order: the text keeps the order the user gave it, whatever the kind's sort.
  streams::StringCollection collection(kImportLimit, kImportDelta);
  for (std::string& line : lines) collection.AppendLoaded(line.empty() ? " " : std::move(line));
  streams::CollectionCapacity capacity{kImportLimit, kImportDelta};
  capacity.Fit(static_cast<int>(collection.size()));
  collection.set_capacity(capacity);
  (void)SaveText(collection, article, index, store_file, title, reporter);
  return 0;
}

}  // namespace model
