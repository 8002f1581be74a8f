#include "tools/vantres/vantres.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/streams/cp866.h"
#include "platform/streams/status.h"
#include "tools/vantres/dump.h"
#include "tools/vantres/file_listing.h"
#include "tools/vantres/help_compiler.h"
#include "tools/vantres/script_compiler.h"

namespace vantres {

namespace {

constexpr std::string_view kUsage =
    "usage: vantres list FILE\n"
    "       vantres strings FILE [KEY]\n"
    "       vantres dump FILE [KEY]\n"
    "       vantres compile SCRIPT -o FILE\n"
    "       vantres help SOURCE -o FILE\n"
    "       vantres --help\n"
    "\n"
    "  list     one line per resource of a resource file: key, type id, size;\n"
    "           for a collection file, the type id of its object\n"
    "  strings  the string list under KEY (default \"Strings\"): number, tab, text;\n"
    "           for a collection file holding a string collection: index, tab, text\n"
    "  dump     the stored objects as a tree (every resource when KEY is left out)\n"
    "  compile  a resource file or a collection file from a script (see the README)\n"
    "  help     a help file from a help source (see the README)\n"
    "\n"
    "Texts are printed in UTF-8 and keys are typed in UTF-8. Exit codes: 0 done,\n"
    "1 a file could not be read, written or compiled, 2 bad usage.\n";

int Usage(std::ostream& err, std::string_view problem) {
  err << "vantres: " << problem << "\n" << kUsage;
  return kExitUsage;
}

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
  std::string key = streams::Utf8ToCp866(utf8, '?', &replaced);
  if (replaced != 0) {
    err << "vantres: key \"" << utf8 << "\" has characters that code page 866 lacks\n";
    return std::nullopt;
  }
  return key;
}

// strings and dump: FILE [KEY].
int RunFileAndKey(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::string& command = args[0];
  if (args.size() < 2 || args.size() > 3) {
    return Usage(err, command + " takes a file and at most one key");
  }
  std::optional<std::string> key;
  if (args.size() == 3) {
    key = KeyArgument(args[2], err);
    if (!key) return kExitFailure;
  }
  const std::string* key_pointer = key ? &*key : nullptr;
  // A list of strings is printed only when all of it was read, so a damaged file never passes
  // for a shorter list; a dump shows what it could read before the damage.
  std::ostringstream text;
  const streams::Status status = command == "strings"
                                     ? PrintStrings(args[1], key_pointer, text)
                                     : DumpFile(args[1], key_pointer, DumpTable::Default(), text);
  if (status.ok() || command == "dump") out << text.str();
  return status.ok() ? kExitOk : Fail(err, args[1], status);
}

int RunCompile(const std::vector<std::string>& args, std::ostream& err) {
  std::string script_path, output_path;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (i + 1 == args.size()) return Usage(err, "-o needs a file name");
      if (!output_path.empty()) return Usage(err, "-o is given twice");
      output_path = args[++i];
    } else if (script_path.empty() && !(args[i].size() > 1 && args[i][0] == '-')) {
      script_path = args[i];
    } else {
      return Usage(err, "compile takes one script and -o FILE; what is \"" + args[i] + "\"?");
    }
  }
  if (script_path.empty()) return Usage(err, "compile needs a script");
  if (output_path.empty()) return Usage(err, "compile needs -o FILE");

  std::ifstream in(script_path, std::ios::binary);
  if (!in) {
    err << "vantres: cannot open " << script_path << ": " << std::strerror(errno) << "\n";
    return kExitFailure;
  }
  std::ostringstream script;
  script << in.rdbuf();
  if (in.bad()) {
    err << "vantres: cannot read " << script_path << "\n";
    return kExitFailure;
  }
  CompiledScript compiled;
  const ScriptStatus status = CompileScript(script.str(), ScriptKinds::Default(), &compiled);
  if (!status.ok()) {
    err << status.ToString(script_path) << "\n";
    return kExitFailure;
  }
  const streams::Status written = WriteCompiled(compiled, output_path);
  return written.ok() ? kExitOk : Fail(err, output_path, written);
}

}  // namespace

int RunVantres(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage(err, "no command given");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h") {
    out << kUsage;
    return kExitOk;
  }
  if (command == "list") {
    if (args.size() != 2) return Usage(err, "list takes one file");
    std::ostringstream text;
    const streams::Status status = ListFile(args[1], text);
    if (!status.ok()) return Fail(err, args[1], status);
    out << text.str();
    return kExitOk;
  }
  if (command == "strings" || command == "dump") return RunFileAndKey(args, out, err);
  if (command == "compile") return RunCompile(args, err);
  if (command == "help") return RunHelpCommand(args, err);
  return Usage(err, "unknown command \"" + command + "\"");
}

}  // namespace vantres
