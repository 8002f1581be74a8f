/*
 * Turns DOS-style paths into native ones and finds files whose names differ only in ASCII case.
 * MapDosPath converts the encoding and the slashes, then asks DriveDirectory for the directory
 * behind the drive letter and joins the rest onto it. It does not look for the file itself, so a
 * caller that wants a match in another case passes the native path on to ResolveIgnoringCase.
 */
#include "platform/os/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/streams/cp866.h"

namespace os {
namespace {

// Bytes outside A to Z must match exactly, so Cyrillic letters in UTF-8 names stay case-sensitive.
bool EqualIgnoringAsciiCase(const char* a, const std::string& b) {
  std::size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  // Both names must end together, or "WORK" would match "WORK.CFG".
  return a[i] == '\0' && i == b.size();
}

// mkdir -p; true when the directory exists afterwards.
bool MakeDirectories(const std::string& path) {
  std::string partial;
  // The loop runs one step past the end so that the last component is created as well. "/a/b"
  // tries "/a", then "/a/b"; at the leading slash partial is still empty and is skipped.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!partial.empty()) {
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
      }
    }
    if (i < path.size()) partial.push_back(path[i]);
  }
  // mkdir reports EEXIST for a plain file too, so the result must be checked to be a directory.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

MappedPath DriveDirectory(char letter) {
  MappedPath result;
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') {
    result.error = std::string("not a drive letter: ") + letter;
    return result;
  }
  const std::string variable = std::string("VANTARO_DRIVE_") + letter;
  // The variable takes precedence for drive C too, and its directory is not created here. An empty
  // value counts as unset.
  if (const char* value = std::getenv(variable.c_str()); value != nullptr && *value != '\0') {
    result.ok = true;
    result.path = value;
  } else if (letter == 'C') {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && *config != '\0') {
      result.path = std::string(config) + "/vantaro";
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
      result.path = std::string(home) + "/.config/vantaro";
    } else {
      result.error = "drive C: is not mapped: set VANTARO_DRIVE_C (or HOME)";
      return result;
    }
    if (!MakeDirectories(result.path)) {
      result.error = "drive C: cannot create " + result.path + ": " + std::strerror(errno);
      return result;
    }
    result.ok = true;
  } else {
    result.error = std::string("drive ") + letter + ": is not mapped: set " + variable;
    return result;
  }
  while (result.path.size() > 1 && result.path.back() == '/') result.path.pop_back();
  return result;
}

MappedPath MapDosPath(std::string_view cp866_path) {
  std::string native = streams::Cp866ToUtf8(cp866_path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  const bool has_drive =
      native.size() >= 2 && native[1] == ':' &&
      ((native[0] >= 'A' && native[0] <= 'Z') || (native[0] >= 'a' && native[0] <= 'z'));
  if (!has_drive) {
    return MappedPath{true, native, {}};
  }
  MappedPath drive = DriveDirectory(native[0]);
  if (!drive.ok) return drive;
  std::string rest = native.substr(2);
  // The rest must begin with a slash to be joined: "C:\a.cfg" and "C:a.cfg" both give "/a.cfg",
  // and a bare "C:" gives "/".
  if (rest.empty() || rest.front() != '/') rest.insert(rest.begin(), '/');
  drive.path += rest;
  return drive;
}

std::string FindFileIgnoringCase(const std::string& directory, const std::string& name) {
  std::string prefix = directory;
  if (!prefix.empty() && prefix.back() != '/') prefix.push_back('/');
  struct stat st;
  // An exact match is settled here, so no entry in another case can displace it and the directory
  // is read only when needed.
  if (stat((prefix + name).c_str(), &st) == 0) return prefix + name;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return prefix + name;
  std::string found = name;
  while (const dirent* entry = readdir(dir)) {
    // readdir gives entries in no fixed order, so among several matches the choice is not
    // predictable.
    if (EqualIgnoringAsciiCase(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return prefix + found;
}

// "/a" gives the directory "/", since an empty one would mean the current directory. "x/" gives an
// empty name, and ResolveIgnoringCase then returns its path unchanged.
void SplitPath(const std::string& path, std::string* directory, std::string* name) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    directory->clear();
    *name = path;
  } else {
    *directory = slash == 0 ? std::string("/") : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

std::string ResolveIgnoringCase(const std::string& path) {
  std::string directory, name;
  SplitPath(path, &directory, &name);
  if (name.empty()) return path;
  return FindFileIgnoringCase(directory, name);
}

}  // namespace os
