// The command line of every program of the system, read one way: `--name`, `--name=VALUE` and
// `--name VALUE`; a letter form `-o VALUE` (or `-oVALUE`) where an option has one; `--` ends the
// options; everything else is an operand, kept in order (options may stand between operands).
// A lone "-" and a negative number ("-3") are operands, not options.
//
// `--help` (also `-h`) and `--version` belong to every program and are answered here, before the
// program looks at anything else and without a terminal: the text goes to standard output and the
// exit code is 0. A usage error is one line on standard error, "PROGRAM: PROBLEM; see PROGRAM
// --help", and exit code 2 (kExitUsage), in every program.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace os {

inline constexpr int kExitUsage = 2;

// The version every program reports, from the build ("1.0").
std::string_view ProgramVersion();

// One option a program takes besides --help and --version.
struct OptionSpec {
  std::string_view name;     // the long name without "--": "title"
  char letter = 0;           // its one-letter form ('o' for -o), or 0 for none
  bool takes_value = false;  // whether a value follows
};

// What the program is called and what --help prints: the usage lines, what it does, its
// options and its exit codes, ending with a newline.
struct ProgramInfo {
  std::string_view name;
  std::string_view help;
};

// A command line once read. Each option given at most once.
class CommandLine {
 public:
  const std::vector<std::string>& operands() const { return operands_; }
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  // The value of an option that takes one, or nullptr when it was not given.
  const std::string* Value(std::string_view name) const;
  // The first option given (as the user spelled it: "--title", "-o") that is not in `allowed`,
  // so a program with commands can refuse an option that belongs to another command.
  std::optional<std::string> FirstOptionOutside(
      std::initializer_list<std::string_view> allowed) const;

 private:
  friend std::optional<int> ReadCommandLine(const ProgramInfo&, std::span<const OptionSpec>,
                                            std::span<const std::string>, std::ostream&,
                                            std::ostream&, CommandLine*);
  struct Given {
    std::string name;      // the long name
    std::string spelling;  // as typed
    std::string value;
  };
  const Given* Find(std::string_view name) const;

  std::vector<std::string> operands_;
  std::vector<Given> options_;
};

// Reads `args` (the arguments after the program's name) into *line. Returns nullopt when the
// program should go on; otherwise the program has been answered and ends with the returned
// code: 0 after --help (program.help on `out`) or --version ("NAME VERSION" on `out`), and
// kExitUsage after an unknown option, a missing or unexpected value or an option given twice
// (one line on `err`).
std::optional<int> ReadCommandLine(const ProgramInfo& program, std::span<const OptionSpec> options,
                                   std::span<const std::string> args, std::ostream& out,
                                   std::ostream& err, CommandLine* line);

// ReadCommandLine for a program that takes neither options nor operands of its own (it works on
// the current directory): an operand is a usage error too.
std::optional<int> ReadCommandLineWithoutOperands(const ProgramInfo& program,
                                                  std::span<const std::string> args,
                                                  std::ostream& out, std::ostream& err);

// Writes "PROGRAM: PROBLEM; see PROGRAM --help" and a newline to `err`; returns kExitUsage.
int UsageError(std::ostream& err, std::string_view program, std::string_view problem);

// argv[1] .. argv[argc - 1] as strings.
std::vector<std::string> Arguments(int argc, const char* const* argv);

}  // namespace os
