/*
 * Reads a program's arguments into a CommandLine and settles the cases where the program should
 * not go on. ReadCommandLine first scans for help and version requests, then walks the arguments
 * once, sorting them into operands and options checked against the program's table. A returned
 * number is an exit code to end with; nullopt means the CommandLine is filled and can be queried.
 */
#include "platform/os/command_line.h"

#include <cctype>

namespace os {

namespace {

// An empty string counts as an operand as well. Since a dash with a digit is taken here, an option
// whose letter is a digit could never be matched. The cast keeps isdigit defined for bytes above
// 127.
bool IsOperand(std::string_view arg) {
  return arg.size() < 2 || arg[0] != '-' || std::isdigit(static_cast<unsigned char>(arg[1]));
}

const OptionSpec* FindLong(std::span<const OptionSpec> options, std::string_view name) {
  for (const OptionSpec& option : options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

const OptionSpec* FindLetter(std::span<const OptionSpec> options, char letter) {
  for (const OptionSpec& option : options) {
    if (option.letter != 0 && option.letter == letter) return &option;
  }
  return nullptr;
}

}  // namespace

std::string_view ProgramVersion() { return VANTARO_VERSION; }

const CommandLine::Given* CommandLine::Find(std::string_view name) const {
  for (const Given& given : options_) {
    if (given.name == name) return &given;
  }
  return nullptr;
}

// A given option that takes no value yields a pointer to an empty string, not nullptr. The pointer
// refers to storage inside this object and must not outlive it.
const std::string* CommandLine::Value(std::string_view name) const {
  const Given* given = Find(name);
  return given != nullptr ? &given->value : nullptr;
}

std::optional<std::string> CommandLine::FirstOptionOutside(
    std::initializer_list<std::string_view> allowed) const {
  for (const Given& given : options_) {
    bool found = false;
    for (std::string_view name : allowed) found = found || given.name == name;
    if (!found) return given.spelling;
  }
  return std::nullopt;
}

std::optional<int> ReadCommandLine(const ProgramInfo& program, std::span<const OptionSpec> options,
                                   std::span<const std::string> args, std::ostream& out,
                                   std::ostream& err, CommandLine* line) {
  *line = CommandLine();
  // --help and --version win wherever they stand before "--", even after a mistake, so that
  // asking for help always gets it.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    // This scan does not know which arguments are values of options, so "--title --help" prints
    // the help too.
    if (arg == "--help" || arg == "-h") {
      out << program.help;
      out.flush();
      return 0;
    }
  }
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--version") {
      out << program.name << " " << ProgramVersion() << "\n";
      out.flush();
      return 0;
    }
  }

  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Once the options have ended, even a second "--" is stored as an operand.
    if (options_ended || IsOperand(arg)) {
      line->operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    const OptionSpec* known = nullptr;
    std::string spelling;
    std::optional<std::string> attached;  // a value written into the same argument
    if (arg[1] == '-') {
      // The first equals sign splits: "--title=a=b" gives the spelling "--title" and the value
      // "a=b". Without one, equals is npos and substr takes the whole argument.
      const std::size_t equals = arg.find('=');
      spelling = arg.substr(0, equals);
      known = FindLong(options, std::string_view(spelling).substr(2));
      if (equals != std::string::npos) attached = arg.substr(equals + 1);
    } else {
      spelling = arg.substr(0, 2);
      known = FindLetter(options, arg[1]);
      // An equals sign has no special meaning after a letter, so "-o=x" gives the value "=x".
      if (arg.size() > 2) attached = arg.substr(2);
    }
    if (known == nullptr) return UsageError(err, program.name, "unknown option " + spelling);
    // The check uses the long name, so a letter form followed by the long form of the same option
    // is also a repetition.
    if (line->Has(known->name)) return UsageError(err, program.name, spelling + " is given twice");
    CommandLine::Given given{std::string(known->name), spelling, {}};
    if (!known->takes_value) {
      if (attached) {
        return UsageError(err, program.name,
                          spelling + " takes no value (\"" + arg + "\" gives one)");
      }
    } else if (attached) {
      // An attached value may be empty: "--title=" stores an empty string and leaves the next
      // argument alone.
      given.value = *attached;
    } else if (i + 1 < args.size()) {
      // The next argument is taken even if it starts with a dash, and the increment keeps the loop
      // from reading it again.
      given.value = args[++i];
    } else {
      return UsageError(err, program.name, spelling + " needs a value");
    }
    line->options_.push_back(std::move(given));
  }
  return std::nullopt;
}

std::optional<int> ReadCommandLineWithoutOperands(const ProgramInfo& program,
                                                  std::span<const std::string> args,
                                                  std::ostream& out, std::ostream& err) {
  CommandLine line;
  // With an empty option table, anything that looks like an option, apart from help and version,
  // is reported as unknown.
  if (const std::optional<int> answered = ReadCommandLine(program, {}, args, out, err, &line)) {
    return answered;
  }
  if (line.operands().empty()) return std::nullopt;
  return UsageError(err, program.name,
                    "unexpected argument \"" + line.operands()[0] + "\" (" +
                        std::string(program.name) + " works on the current directory)");
}

int UsageError(std::ostream& err, std::string_view program, std::string_view problem) {
  err << program << ": " << problem << "; see " << program << " --help\n";
  err.flush();
  return kExitUsage;
}

std::vector<std::string> Arguments(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

}  // namespace os
