// The two one-line configuration files in the root of drive C and their dialogs: the external
// editor ("C:\Morvalen.cfg", command 4020) and the working directory ("C:\Working.cfg", command
// 176). Drive C is mapped by os::MapDosPath ($VANTARO_DRIVE_C, else ~/.config/vantaro).
//
// Each dialog reads the file afresh: a missing file is created empty (even when the dialog is
// then cancelled), the first line is shown in an input box of up to 71 characters, and OK with a
// text that is not empty rewrites the file with that one line and CR LF. When the drive is not
// mapped, or the file cannot be created, read or written, an error box says so (with the path
// and the reason) and nothing else happens; an old value is never lost to a failed write.
#pragma once

#include <string>
#include <string_view>

namespace shell {

struct ConfigFile {
  std::string_view dos_path;      // "C:\Morvalen.cfg"
  std::string_view initial_text;  // shown when the file is missing
  std::string_view title;         // code page 866
  std::string_view label;         // code page 866
};

const ConfigFile& EditorPathFile();
const ConfigFile& WorkingDirectoryFile();

inline constexpr int kConfigInputLength = 71;

// Outcome of reading a configuration file, for the dialog and for readers of the value.
struct ConfigRead {
  bool ok = false;
  bool created = false;  // the file did not exist and was created empty
  std::string text;      // the first line (code page 866), or initial_text when created
  std::string error;     // code page 866, one line per fact, when not ok
};

// Steps 1-3 of the dialog: maps the path, reads the first line or creates the file empty.
ConfigRead ReadOrCreateConfig(const ConfigFile& file);
// Rewrites the file with `text` + CR LF (through a temporary file, so a failure keeps the old
// content). Returns an empty string, or the error text (code page 866).
std::string WriteConfig(const ConfigFile& file, std::string_view text);

// The whole dialog (commands 4020 and 176) on the running program.
void RunConfigDialog(const ConfigFile& file);

}  // namespace shell
