/*
 * Runs one vantres command from its argument list and turns the outcome into an exit code.
 * RunVantres reads the options, checks the operand count and -o against a table of command shapes,
 * and then hands over to the function that does the work. Results go to `out` or to the named
 * file, messages to `err`. Failures that arrive as a streams::Status are worded by Fail, while
 * errors in a script carry their own line number and are printed directly.
 */
#include "tools/vantres/vantres.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/os/command_line.h"
#include "platform/streams/cp866.h"
#include "platform/streams/status.h"
#include "tools/vantres/decompiler.h"
#include "tools/vantres/dump.h"
#include "tools/vantres/file_listing.h"
#include "tools/vantres/help_compiler.h"
#include "tools/vantres/script_compiler.h"

namespace vantres {

namespace {

// The commands and exit codes are written out by hand here, so a change to kShapes or to the kExit
// constants needs a matching change in this text.
constexpr std::string_view kHelp =
    "usage: vantres list FILE\n"
    "       vantres strings FILE [KEY]\n"
    "       vantres dump FILE [KEY]\n"
    "       vantres decompile [--readable] FILE [KEY] [-o SCRIPT]\n"
    "       vantres compile SCRIPT -o FILE\n"
    "       vantres help SOURCE -o FILE\n"
    "       vantres --help | --version\n"
    "\n"
    "  list     one line per resource of a resource file: key, type id, size;\n"
    "           for a collection file, the type id of its object\n"
    "  strings  the string list under KEY (default \"Strings\"): number, tab, text;\n"
    "           for a collection file holding a string collection: index, tab, text\n"
    "  dump     the stored objects as a tree (every resource when KEY is left out)\n"
    "  decompile  the script that compile turns back into the same bytes (every resource\n"
    "           when KEY is left out), on standard output or in SCRIPT; notes on what the\n"
    "           script keeps as bytes go to standard error\n"
    "  compile  a resource file or a collection file from a script (see vantres(1))\n"
    "  help     a help file from a help source (see vantres(1))\n"
    "\n"
    "  -o, --output FILE  the file that compile, help or decompile writes\n"
    "  --readable         decompile: readable scripts also where they compile to other\n"
    "                     bytes (each such object is named on standard error)\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "Texts are printed in UTF-8 and keys are typed in UTF-8.\n"
    "\n"
    "Exit codes:\n"
    "  0  done\n"
    "  1  a file could not be read, written or compiled, is damaged, or lacks the key\n"
    "     (one line on standard error)\n"
    "  2  bad usage (one line on standard error)\n";

constexpr os::ProgramInfo kProgram{"vantres", kHelp};
// The last field says whether the option takes a value: RunVantres reads "output" with Value but
// only asks Has for "readable". The 0 leaves --readable without a short letter.
constexpr os::OptionSpec kOptions[] = {{"output", 'o', true}, {"readable", 0, false}};

int Usage(std::ostream& err, std::string_view problem) {
  return os::UsageError(err, kProgram.name, problem);
}

// Returns kExitFailure, so a caller can report and leave in one statement.
int Fail(std::ostream& err, std::string_view path, const streams::Status& status) {
  // An I/O failure names its file already; everything else gets the file in front.
  if (status.code() == streams::StatusCode::kIoError) {
    err << "vantres: " << status.message() << "\n";
  } else {
    err << "vantres: " << path << ": " << status.ToString() << "\n";
  }
  return kExitFailure;
}

// The key as code page 866, or nothing (after a message) when it has a character the code page
// lacks: such a key cannot be in any file.
std::optional<std::string> KeyArgument(const std::string& utf8, std::ostream& err) {
  int replaced = 0;
  // A typed "?" is a valid character of a key, so the count, not a search for "?", tells whether
  // something was replaced.
  std::string key = streams::Utf8ToCp866(utf8, '?', &replaced);
  if (replaced != 0) {
    err << "vantres: key \"" << utf8 << "\" has characters that code page 866 lacks\n";
    return std::nullopt;
  }
  return key;
}

// strings and dump: FILE [KEY].
int RunFileAndKey(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // args still begins with the command, so three entries mean that a key was given; RunVantres has
  // already limited the count to two or three.
  const std::string& command = args[0];
  std::optional<std::string> key;
  if (args.size() == 3) {
    key = KeyArgument(args[2], err);
    if (!key) return kExitFailure;
  }
  // Null means that no key was typed, which is different from an empty key. The pointer refers to
  // the local `key`, which outlives the calls below.
  const std::string* key_pointer = key ? &*key : nullptr;
  // A list of strings is printed only when all of it was read, so a damaged file never passes
  // for a shorter list; a dump shows what it could read before the damage.
  std::ostringstream text;
  const streams::Status status = command == "strings"
                                     ? PrintStrings(args[1], key_pointer, text)
                                     : DumpFile(args[1], key_pointer, DumpTable::Default(), text);
  // A damaged file can therefore give dump text on `out` and still end with exit code 1.
  if (status.ok() || command == "dump") out << text.str();
  return status.ok() ? kExitOk : Fail(err, args[1], status);
}

// WriteCompiled is reached only once the whole script has compiled, so an error in the script
// leaves the output path untouched.
int RunCompile(const std::string& script_path, const std::string& output_path, std::ostream& err) {
  std::ifstream in(script_path, std::ios::binary);
  if (!in) {
    err << "vantres: cannot open " << script_path << ": " << std::strerror(errno) << "\n";
    return kExitFailure;
  }
  std::ostringstream script;
  // For an empty file this insertion sets failbit on `script` alone; str() then gives an empty
  // text, which is compiled like any other.
  script << in.rdbuf();
  if (in.bad()) {
    err << "vantres: cannot read " << script_path << "\n";
    return kExitFailure;
  }
  CompiledScript compiled;
  const ScriptStatus status = CompileScript(script.str(), ScriptKinds::Default(), &compiled);
  if (!status.ok()) {
    // Prints "SCRIPT:LINE: message" without the program name in front, unlike the other messages
    // here.
    err << status.ToString(script_path) << "\n";
    return kExitFailure;
  }
  const streams::Status written = WriteCompiled(compiled, output_path);
  return written.ok() ? kExitOk : Fail(err, output_path, written);
}

// decompile: FILE [KEY] [-o SCRIPT].
int RunDecompile(const std::vector<std::string>& args, const std::string* output, Fidelity fidelity,
                 std::ostream& out, std::ostream& err) {
  std::optional<std::string> key;
  if (args.size() == 3) {
    key = KeyArgument(args[2], err);
    if (!key) return kExitFailure;
  }
  DecompiledFile decompiled;
  const streams::Status status =
      DecompileFile(args[1], key ? &*key : nullptr, fidelity, &decompiled);
  if (!status.ok()) return Fail(err, args[1], status);
  // Notes go to `err`, so a script sent to standard output stays free of them. They do not change
  // the exit code.
  for (const std::string& note : decompiled.notes) {
    err << "vantres: note: " << args[1] << ": " << note << "\n";
  }
  if (output == nullptr) {
    out << decompiled.script;
    return kExitOk;
  }
  // Beside the target first, so that a failed write leaves an old script as it was.
  const std::string temporary = *output + ".vantres-new";
  // Adding a suffix to the full path keeps the temporary in the target's directory, so the rename
  // below does not have to cross file systems. A leftover file of the same name is overwritten.
  std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
  file << decompiled.script;
  // Closing flushes the buffer, and a failed flush shows in the stream state only afterwards; the
  // test below would miss it if it came first.
  file.close();
  if (!file || std::rename(temporary.c_str(), output->c_str()) != 0) {
    // Saved at once, because the remove that follows may set errno itself.
    const int error = errno;
    std::remove(temporary.c_str());
    err << "vantres: cannot write " << *output << ": " << std::strerror(error) << "\n";
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace

int RunVantres(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  os::CommandLine line;
  // A value means that the command line has been answered already, as for --help, and is the exit
  // code to return.
  if (const std::optional<int> answered =
          os::ReadCommandLine(kProgram, kOptions, args, out, err, &line)) {
    return *answered;
  }
  const std::vector<std::string>& operands = line.operands();
  if (operands.empty()) return Usage(err, "no command given");
  const std::string& command = operands[0];
  const std::string* output = line.Value("output");
  // The check for an empty list above keeps this unsigned subtraction from wrapping.
  const std::size_t given = operands.size() - 1;

  // One row per command. A new command needs a row here and also a branch further down, where the
  // work is handed out.
  struct Shape {
    std::string_view command;
    std::size_t min, max;   // operands after the command
    bool takes_output;      // -o FILE
    std::string_view what;  // the operands, for messages
  };
  static constexpr Shape kShapes[] = {
      {"list", 1, 1, false, "one file"},
      {"strings", 1, 2, false, "a file and at most one key"},
      {"dump", 1, 2, false, "a file and at most one key"},
      {"decompile", 1, 2, false, "a file and at most one key"},
      {"compile", 1, 1, true, "one script and -o FILE"},
      {"help", 1, 1, true, "one help source and -o FILE"},
  };
  const Shape* shape = nullptr;
  for (const Shape& s : kShapes) {
    if (s.command == command) shape = &s;
  }
  if (shape == nullptr) return Usage(err, "unknown command \"" + command + "\"");
  // For example, "strings" with three operands exceeds its maximum of 2 and gives "strings takes a
  // file and at most one key".
  if (given < shape->min || given > shape->max) {
    return Usage(err, command + " takes " + std::string(shape->what));
  }
  if (output != nullptr && !shape->takes_output && command != "decompile") {
    return Usage(err, command + " writes to standard output and takes no -o");
  }
  // From here on compile and help have a non-null output, which the *output at the end relies on.
  if (output == nullptr && shape->takes_output) return Usage(err, command + " needs -o FILE");
  if (output != nullptr && output->empty()) return Usage(err, "-o needs a file name");

  if (command == "list") {
    // Collected first, so that a failure prints only its message and no partial list.
    std::ostringstream text;
    const streams::Status status = ListFile(operands[1], text);
    if (!status.ok()) return Fail(err, operands[1], status);
    out << text.str();
    return kExitOk;
  }
  if (command == "strings" || command == "dump") return RunFileAndKey(operands, out, err);
  if (line.Has("readable") && command != "decompile") {
    return Usage(err, "--readable belongs to decompile only");
  }
  if (command == "decompile") {
    return RunDecompile(operands, output,
                        line.Has("readable") ? Fidelity::kReadable : Fidelity::kExact, out, err);
  }
  if (command == "compile") return RunCompile(operands[1], *output, err);
  // Only help is left at this point, since unknown names were refused above; a command with a row
  // but no branch of its own would also end up here.
  return RunHelpCommand(operands[1], *output, err);
}

}  // namespace vantres
