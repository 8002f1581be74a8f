/*
 * Resolves a path to the spelling its file has on disk: an exact hit returns at once, otherwise
 * one pass over the directory picks the entry that matches without regard to ASCII case.
 */
#include "common/file_lookup.h"

#include <string>
#include <system_error>

namespace common {

namespace {

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded, so bytes from 128 up, such as Cyrillic letters, must match exactly.
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::filesystem::path FindFileIgnoringCase(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // symlink_status: a dangling link is still "the file of that name"; opening it reports why.
  if (fs::exists(fs::symlink_status(path, error)) || path.filename().empty()) return path;

  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string wanted = path.filename().string();
  std::string best;
  fs::directory_iterator it(directory, error);
  if (error) return path;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    // Directory order is unspecified, so keeping the smallest name makes the choice repeatable:
    // "A.ENV" wins over "a.env".
    if (EqualIgnoringAsciiCase(name, wanted) && (best.empty() || name < best)) best = name;
  }
  if (best.empty()) return path;
  return path.has_parent_path() ? path.parent_path() / best : fs::path(best);
}

}  // namespace common
