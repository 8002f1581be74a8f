// The desktop picture compiler: turns a readable picture source into "Back.bin", the 3680 bytes
// of 23 rows of 80 cells (a code page 866 character, then its attribute) that vantaro shows on
// its desktop.
//
// Source (UTF-8 text):
//
//   # a comment line
//   colour p 19          a legend: the letter p stands for the attribute 0x19 (hexadecimal)
//   picture              then exactly 23 lines: the characters of the rows (fewer than 80 are
//   ...                  padded with blanks; every character must exist in code page 866)
//   attributes           then exactly 23 lines of legend letters, one per cell (fewer than 80
//   ...                  are padded with the legend given by `default`)
//   default p            optional, before `attributes`: the legend for padding (else blank " "
//                        must be a legend)
//
// Comments and blank lines are allowed outside the two blocks only, where every line counts.
#pragma once

#include <string>
#include <string_view>

namespace backbin {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 23;
inline constexpr std::size_t kPictureSize = kColumns * kRows * 2;

struct CompileResult {
  bool ok = false;
  std::string bytes;  // kPictureSize bytes when ok
  std::string error;  // "LINE: message" when not ok
};

CompileResult CompilePicture(std::string_view source);

// The command line: `backbin SOURCE -o FILE` (and --help, --version, read as every program of
// the system reads its line). Returns the exit code (0 ok, 1 a bad source or an unwritable file,
// 2 bad usage); what the program prints goes to *out, messages to *err.
int RunBackbin(int argc, const char* const* argv, std::string* out, std::string* err);

}  // namespace backbin
