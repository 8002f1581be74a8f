/*
 * Both helpers work byte by byte and return new strings, and a file that won't open reads as an
 * empty line.
 */
#include "shell/small_operations.h"

#include <cstdio>

namespace shell {

namespace {
constexpr std::size_t kMaxLine = 255;
}  // namespace

std::string StripHotKeyMarks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '~') out.push_back(c);
  }
  return out;
}

std::string FirstLineOfFile(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  std::string line;
  int c;
  while ((c = std::fgetc(file)) != EOF && c != '\n' && c != '\r') {
    // Bytes past the 255th are read but dropped, so a 300-byte line yields its first 255.
    if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
  }
  std::fclose(file);
  return line;
}

}  // namespace shell
