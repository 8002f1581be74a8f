// The command line of `vantres`, callable from tests: arguments in, text and an exit code out.
//
//   vantres list FILE
//   vantres strings FILE [KEY]
//   vantres dump FILE [KEY]
//   vantres decompile FILE [KEY] [-o SCRIPT]
//   vantres compile SCRIPT -o FILE
//   vantres help SOURCE -o FILE
//   vantres --help | --version
//
// The command line is read as every program of the system reads its own (platform/os/
// command_line.h): -o may stand anywhere, --help and --version answer on `out`.
// Exit codes: 0 success; 1 a file that cannot be read or written, a damaged file, a missing key,
// an error in a script (one line on `err`); 2 bad usage (one line on `err`).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vantres {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Runs one command. `args` are the arguments without the program name; keys are UTF-8 as typed.
int RunVantres(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vantres
