#include "common/engine_settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/os/paths.h"

namespace common {

namespace {

constexpr int kNumberLines = 6;
constexpr int kFileLines = 8;

// Splits a text into lines ended by LF, dropping a CR just before the LF.
class LineSplitter {
 public:
  explicit LineSplitter(std::string_view text) : rest_(text) {}

  // The next line without its end. Returns false when the text has no further line; *ended
  // tells whether the line had a line end (false for a last line that runs into the end of file).
  bool Next(std::string_view* line, bool* ended) {
    if (rest_.empty()) return false;
    const std::size_t lf = rest_.find('\n');
    if (lf == std::string_view::npos) {
      *line = rest_;
      *ended = false;
      rest_ = {};
      return true;
    }
    *line = rest_.substr(0, lf);
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    *ended = true;
    rest_.remove_prefix(lf + 1);
    return true;
  }

 private:
  std::string_view rest_;
};

// Reads the number at the start of a line. The value is kept modulo 2^16 while it is read, which
// is exactly its low 16 bits however many digits it has. Returns false when the line does not
// start with a number; blanks running into the end of the file read as 0, as a missing line does.
bool ParseNumberLine(std::string_view line, bool ended, std::uint16_t* value,
                     std::string* written) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  const std::size_t start = i;
  if (i == line.size() && !ended) {
    *value = 0;
    return true;
  }
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
    negative = line[i] == '-';
    ++i;
  }
  std::uint16_t result = 0;
  std::size_t digits = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i, ++digits) {
    result = static_cast<std::uint16_t>(result * 10u + static_cast<unsigned>(line[i] - '0'));
  }
  if (digits == 0) return false;
  *value = negative ? static_cast<std::uint16_t>(0u - result) : result;
  written->assign(line.substr(start, i - start));
  return true;
}

bool HasLineEnd(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// The file to open: `path`, or the settings file in it when it is a directory, under the
// spelling it has on disk.
std::filesystem::path SettingsFilePath(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path file =
      std::filesystem::is_directory(path, error) ? path / kEngineSettingsFileName : path;
  return os::ResolveIgnoringCase(file.string());
}

std::string ErrnoText(int error_number) { return std::strerror(error_number); }

// Writes all of data to fd; false with errno set on failure.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Permissions for the new file: those of the file it replaces, else what creating a file would
// give (mkstemp's 0600 would lock other stations of a network installation out).
mode_t NewFileMode(const std::filesystem::path& target) {
  struct stat existing;
  if (::stat(target.c_str(), &existing) == 0) return existing.st_mode & 07777;
  const mode_t mask = ::umask(0);  // the programs are single-threaded
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

int SettingsStatus::ExitCode() const {
  switch (code_) {
    case Code::kOk:
      return 0;
    case Code::kIoError:
      return error_number_;
    case Code::kMalformedNumber:
      return kMalformedNumberExit;
  }
  return 0;
}

std::string SettingsStatus::ToString() const {
  switch (code_) {
    case Code::kOk:
      return "OK";
    case Code::kIoError:
      return "I/O error " + std::to_string(error_number_) + ": " + ErrnoText(error_number_);
    case Code::kMalformedNumber:
      return "line " + std::to_string(line_) + " of the settings file does not start with a number";
  }
  return "";
}

SettingsStatus ParseEngineSettings(std::string_view text, EngineSettings* settings,
                                   std::string* texts_path, WrittenNumbers* written) {
  LineSplitter lines(text);
  std::uint16_t numbers[kNumberLines] = {};
  WrittenNumbers texts_of_numbers;
  static_assert(std::tuple_size_v<WrittenNumbers> == kNumberLines);
  for (int i = 0; i < kNumberLines; ++i) {
    std::string_view line;
    bool ended = false;
    if (!lines.Next(&line, &ended)) break;  // the rest read as 0
    if (!ParseNumberLine(line, ended, &numbers[i],
                         &texts_of_numbers[static_cast<std::size_t>(i)])) {
      return SettingsStatus::MalformedNumber(i + 1);
    }
  }
  if (written != nullptr) *written = std::move(texts_of_numbers);
  std::string_view control_directory;
  std::string_view texts;
  bool ended = false;
  if (lines.Next(&control_directory, &ended)) lines.Next(&texts, &ended);

  EngineSettings read;
  read.mode = numbers[0] != 0 ? 1 : 0;
  read.buffer_size = static_cast<std::int16_t>(numbers[1]);
  read.max_tables = static_cast<std::int16_t>(numbers[2]);
  read.max_record_buffers = static_cast<std::int16_t>(numbers[3]);
  read.max_locks = static_cast<std::int16_t>(numbers[4]);
  read.max_files = static_cast<std::int16_t>(numbers[5]);
  read.sort_order = 0;
  read.hardware_error_handler = 0;
  read.network_type = 1;
  read.control_directory =
      std::string(control_directory.substr(0, EngineSettings::kControlDirectoryMax));
  read.user_name.clear();
  read.shared_access = 0;
  read.option1 = 0;
  read.option2 = 0;
  *settings = std::move(read);
  *texts_path = std::string(texts.substr(0, kTextsPathMax));
  return SettingsStatus::Ok();
}

std::string FormatEngineSettings(const EngineSettings& settings, std::string_view texts_path) {
  std::string out;
  auto line = [&out](std::string_view text) {
    out.append(text);
    out.append("\r\n");
  };
  line(settings.mode != 0 ? "1" : "0");
  for (std::int16_t value : {settings.buffer_size, settings.max_tables, settings.max_record_buffers,
                             settings.max_locks, settings.max_files}) {
    line(std::to_string(value));
  }
  line(settings.control_directory);
  line(texts_path);
  return out;
}

SettingsStatus ReadEngineSettings(const std::filesystem::path& path, EngineSettings& settings,
                                  std::string& texts_path, WrittenNumbers* written) {
  const std::filesystem::path file = SettingsFilePath(path);
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return SettingsStatus::IoError(errno);

  // Only the eight lines are read, so a huge or endless file costs no more than they do.
  std::string text;
  int lines = 0;
  int c;
  while (lines < kFileLines && (c = std::getc(f)) != EOF) {
    text.push_back(static_cast<char>(c));
    if (c == '\n') ++lines;
  }
  const bool failed = std::ferror(f) != 0;
  const int read_error = errno != 0 ? errno : EIO;
  std::fclose(f);
  if (failed) return SettingsStatus::IoError(read_error);
  return ParseEngineSettings(text, &settings, &texts_path, written);
}

SettingsStatus ReadEngineSettings(EngineSettings& settings, std::string& texts_path) {
  return ReadEngineSettings(std::filesystem::path(kEngineSettingsFileName), settings, texts_path);
}

SettingsStatus WriteEngineSettings(const std::filesystem::path& path,
                                   const EngineSettings& settings, std::string_view texts_path) {
  namespace fs = std::filesystem;
  if (HasLineEnd(settings.control_directory) || HasLineEnd(texts_path)) {
    return SettingsStatus::IoError(EINVAL);
  }
  fs::path target = SettingsFilePath(path);
  std::error_code error;
  // Replacing a symbolic link would cut it off from the file it names; write that file instead.
  if (fs::is_symlink(fs::symlink_status(target, error))) {
    const fs::path resolved = fs::weakly_canonical(target, error);
    if (!error) target = resolved;
  }
  const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temporary = (directory / ("." + target.filename().string() + ".XXXXXX")).string();

  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return SettingsStatus::IoError(errno);
  const std::string data = FormatEngineSettings(settings, texts_path);
  bool written = ::fchmod(fd, NewFileMode(target)) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
  int write_error = written ? 0 : errno;
  if (::close(fd) != 0 && written) {
    written = false;
    write_error = errno;
  }
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
    written = false;
    write_error = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return SettingsStatus::IoError(write_error != 0 ? write_error : EIO);
  }
  return SettingsStatus::Ok();
}

SettingsStatus WriteEngineSettings(const EngineSettings& settings, std::string_view texts_path) {
  return WriteEngineSettings(std::filesystem::path(kEngineSettingsFileName), settings, texts_path);
}

}  // namespace common
