// The engine settings file "morvalen.env": eight text lines, code page 866, CR LF line ends.
//
//   line 1   operating mode: 0 local, any other number network (written back as "0" or "1")
//   line 2   engine buffer size in kilobytes
//   line 3   tables open at once
//   line 4   record buffers open at once
//   line 5   record locks per table
//   line 6   files open at once
//   line 7   directory of the engine's network control file (first 81 characters kept)
//   line 8   directory of "texts.res", the texts path (first 255 characters kept)
//
// A number line holds a decimal integer with an optional sign after leading spaces and tabs; the
// rest of the line is ignored and only the low 16 bits of the value are kept. A line the file
// does not have reads as 0 (number) or empty (text). Both programs read the file with the same
// code; only the options program writes it.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/engine_settings.h"

namespace common {

// The file's name in the current directory. The reader and the writer also find it under another
// letter case (os::ResolveIgnoringCase); a new file gets this spelling.
inline constexpr std::string_view kEngineSettingsFileName = "morvalen.env";

// The exit code with which a program ends when a number line of the file is malformed.
inline constexpr int kMalformedNumberExit = 106;

inline constexpr std::size_t kTextsPathMax = 255;

// What reading or writing the settings file came to. The library never ends the program; the
// programs turn a status into their exit code with ExitCode().
class [[nodiscard]] SettingsStatus {
 public:
  static SettingsStatus Ok() { return SettingsStatus(Code::kOk, 0, 0); }
  // error_number is an errno value (ENOENT when the file does not exist).
  static SettingsStatus IoError(int error_number) {
    return SettingsStatus(Code::kIoError, error_number, 0);
  }
  // line is the 1-based number line (1 to 6) that did not start with a number.
  static SettingsStatus MalformedNumber(int line) {
    return SettingsStatus(Code::kMalformedNumber, 0, line);
  }

  bool ok() const { return code_ == Code::kOk; }
  bool IsIoError() const { return code_ == Code::kIoError; }
  bool IsMalformedNumber() const { return code_ == Code::kMalformedNumber; }

  // The errno value of an I/O error, else 0.
  int error_number() const { return error_number_; }
  // The offending line of a malformed number, else 0.
  int line() const { return line_; }

  // 0 when ok, the errno value of an I/O error, kMalformedNumberExit for a malformed number.
  int ExitCode() const;

  // A message for people, in English (for logs and the programs' standard error).
  std::string ToString() const;

 private:
  enum class Code { kOk, kIoError, kMalformedNumber };
  SettingsStatus(Code code, int error_number, int line)
      : code_(code), error_number_(error_number), line_(line) {}

  Code code_;
  int error_number_;
  int line_;
};

// Decodes the bytes of a settings file. The parser does no I/O, so tests and the fuzzer drive it
// with byte strings.
//
// On success fills every field of *settings (the fixed ones included: network type 1, the others
// 0, user name empty) and *texts_path, and returns Ok. When a line 1-6 does not start with a
// number returns MalformedNumber for the first such line and leaves both outputs untouched (the
// callers end the program then, so nothing half-read is ever used). Lines end with CR LF or a
// lone LF.
//
// *written (when given) gets the number of each line 1-6 as the file writes it (sign and digits,
// the blanks before it left out; empty for a missing line), so that a program can tell what the
// low 16 bits did not keep.
using WrittenNumbers = std::array<std::string, 6>;
SettingsStatus ParseEngineSettings(std::string_view text, EngineSettings* settings,
                                   std::string* texts_path, WrittenNumbers* written = nullptr);

// The bytes the writer stores: line 1 "1" when mode is not 0, else "0"; lines 2-6 the sizes in
// decimal; lines 7 and 8 the control directory and the texts path as they are; each line ends
// with CR LF.
std::string FormatEngineSettings(const EngineSettings& settings, std::string_view texts_path);

// Reads the settings file `path`; when `path` names a directory, the file kEngineSettingsFileName
// in it. Returns IoError with errno when the file cannot be opened or read (ENOENT when it does
// not exist), leaving settings and texts_path untouched; otherwise as ParseEngineSettings.
SettingsStatus ReadEngineSettings(const std::filesystem::path& path, EngineSettings& settings,
                                  std::string& texts_path, WrittenNumbers* written = nullptr);
// The file kEngineSettingsFileName in the current directory.
SettingsStatus ReadEngineSettings(EngineSettings& settings, std::string& texts_path);

// Rewrites the settings file `path` (a directory means the file kEngineSettingsFileName in it).
// The new contents go to a temporary file in the same directory that then replaces the old file,
// so a failed write leaves the old file as it was and never a half-written one. An existing
// file keeps its permissions. Returns IoError with errno when anything fails, and IoError(EINVAL)
// without touching the file when a text holds a CR or LF (it would shift the lines that follow).
SettingsStatus WriteEngineSettings(const std::filesystem::path& path,
                                   const EngineSettings& settings, std::string_view texts_path);
// The file kEngineSettingsFileName in the current directory.
SettingsStatus WriteEngineSettings(const EngineSettings& settings, std::string_view texts_path);

}  // namespace common
