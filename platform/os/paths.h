// Where the program's DOS-style paths live on this system.
//
// Settings, configuration files and dialogs hold paths such as "C:\Working.cfg". Drive X maps to
// the directory in the variable VANTARO_DRIVE_X; drive C defaults to $XDG_CONFIG_HOME/vantaro
// (~/.config/vantaro when XDG_CONFIG_HOME is unset), created when first needed. Backslashes become
// slashes; a path without a drive letter is used as it is (relative to the current directory).
// Paths come in as code page 866 and go out as native (UTF-8) file names.
#pragma once

#include <string>
#include <string_view>

namespace os {

struct MappedPath {
  bool ok = false;
  std::string path;   // native path when ok
  std::string error;  // one line, UTF-8, when not ok: names the variable to set
};

// Maps a code page 866 path to a native one. "C:\" maps to the drive's directory with a trailing
// slash. The drive directory of C is created (with its parents) when missing.
MappedPath MapDosPath(std::string_view cp866_path);

// The native directory of a drive letter, or an error naming its variable.
MappedPath DriveDirectory(char letter);

// The entry of `directory` whose name equals `name` exactly, or else the first that matches it
// ignoring ASCII case. When nothing matches, `name` itself (so a new file gets that spelling).
// Returns directory + "/" + the entry (or just the entry when directory is empty).
std::string FindFileIgnoringCase(const std::string& directory, const std::string& name);

// Splits a native path into its directory (may be empty) and last component.
void SplitPath(const std::string& path, std::string* directory, std::string* name);

// FindFileIgnoringCase on the last component of a native path.
std::string ResolveIgnoringCase(const std::string& path);

}  // namespace os
