/*
 * Builds a demo database and its resource files from source scripts in a scratch directory inside
 * the target, and moves them into place once the whole build has succeeded. MakeDemo checks the
 * target, calls Make, which runs its steps until one fails, and then renames the results or cleans
 * up. Each step returns a Failure string, empty for success. Later steps depend on what earlier
 * ones left in the scratch directory: the tables come before the cards and articles, and the menu
 * file and NameCol.col before the menu rebuild.
 */
#include "tools/vantdb/demo_command.h"

#include <stdlib.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/os/paths.h"
#include "tables/create_database.h"
#include "tables/result_codes.h"
#include "tools/backbin/backbin.h"
#include "tools/vantdb/card_exchange.h"
#include "tools/vantdb/index_commands.h"
#include "tools/vantdb/vantdb.h"
#include "tools/vantres/help_compiler.h"
#include "tools/vantres/script_compiler.h"
#include "tools/vekodra/vekodra.h"

namespace vantdb {

namespace fs = std::filesystem;

namespace {

// Each step returns what failed (one line, UTF-8), or an empty string when it is done.
using Failure = std::string;

Failure ReadSource(const fs::path& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  // An empty file is not a failure: inserting no characters marks only `bytes` as failed, while
  // this check looks at `in`, so the text simply comes out empty.
  if (!in || in.bad()) return "cannot read " + path.string();
  *text = bytes.str();
  return {};
}

Failure WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a full disk shows up in the check below.
  out.close();
  return out ? Failure() : "cannot write " + path.string();
}

// Command messages end with a line end, but a Failure is one line that MakeDemo ends itself.
std::string WithoutTrailingNewlines(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The objects of one or more scripts as one resource or collection file.
Failure CompileScripts(const std::vector<fs::path>& scripts, const fs::path& output) {
  vantres::CompiledScript all;
  for (const fs::path& script : scripts) {
    std::string text;
    if (Failure failure = ReadSource(script, &text); !failure.empty()) return failure;
    vantres::CompiledScript compiled;
    const vantres::ScriptStatus status =
        vantres::CompileScript(text, vantres::ScriptKinds::Default(), &compiled);
    if (!status.ok()) return status.ToString(script.string());
    // Taken from each script in turn, so the last one decides the kind of the whole file; the demo
    // compiles each of its collections from a single script.
    all.collection_file = compiled.collection_file;
    for (vantres::CompiledObject& object : compiled.objects) {
      for (const vantres::CompiledObject& before : all.objects) {
        // Keys must be unique across the scripts joined into one resource file; a collection's
        // objects are appended without this check.
        if (!all.collection_file && before.key == object.key) {
          return script.string() + ": a resource key of an earlier script is given again";
        }
      }
      all.objects.push_back(std::move(object));
    }
  }
  const streams::Status written = vantres::WriteCompiled(all, output.string());
  return written.ok() ? Failure() : output.string() + ": " + written.ToString();
}

Failure CompileHelp(const fs::path& source, const fs::path& output) {
  std::string text;
  if (Failure failure = ReadSource(source, &text); !failure.empty()) return failure;
  ui::HelpFileWriter help;
  const vantres::ScriptStatus status = vantres::CompileHelp(text, &help);
  if (!status.ok()) return status.ToString(source.string());
  const streams::Status written = vantres::WriteHelpFile(help, output.string());
  return written.ok() ? Failure() : output.string() + ": " + written.ToString();
}

Failure CompilePicture(const fs::path& source, const fs::path& output) {
  std::string text;
  if (Failure failure = ReadSource(source, &text); !failure.empty()) return failure;
  const backbin::CompileResult picture = backbin::CompilePicture(text);
  if (!picture.ok) return source.string() + ":" + picture.error;
  return WriteBytes(output, picture.bytes);
}

Failure CopyFile(const fs::path& source, const fs::path& output) {
  std::string bytes;
  if (Failure failure = ReadSource(source, &bytes); !failure.empty()) return failure;
  return WriteBytes(output, bytes);
}

// Runs a command of this tool on the demo; its output is dropped, its messages kept for a
// failure (notes on links to articles stored later are expected on the way).
Failure RunTool(const std::vector<std::string>& args) {
  // Needs at least two arguments, as a failure names the command by the first two, for example
  // "vantdb texts put: ...".
  std::ostringstream out, err;
  if (Run(args, out, err) == 0) return {};
  return "vantdb " + args[0] + " " + args[1] + ": " + WithoutTrailingNewlines(err.str());
}

Failure CreateTables(const fs::path& dir) {
  std::string detail;
  const tables::ResultCode rc = tables::CreateDatabase(dir.string(), &detail);
  if (rc != tables::code::kOk) {
    return "the database: " + (detail.empty() ? tables::ErrorReportText(rc) : detail);
  }
  // With its search indexes from the start: the cards and texts stored next go into them.
  std::ostringstream out, err;
  if (MakeSearchIndexes(dir.string(), Indexes::kBoth, out, err)) return {};
  return "the search indexes: " + WithoutTrailingNewlines(err.str());
}

Failure ImportDemoCards(const fs::path& cards, const fs::path& dir) {
  std::ifstream in(cards, std::ios::binary);
  if (!in) return "cannot read " + cards.string();
  std::ostringstream out, err;
  // Long texts are refused by default, so a demo card that does not fit its field fails the build
  // instead of being cut.
  if (ImportCards(in, cards.string(), dir.string(), out, err) == 0) return {};
  return WithoutTrailingNewlines(err.str());
}

// The articles of demo/articles/manifest.tsv: number, name, title, file, tab-separated;
// comments and blank lines skipped.
Failure StoreArticles(const fs::path& articles, const fs::path& dir) {
  std::string text;
  if (Failure failure = ReadSource(articles / "manifest.tsv", &text); !failure.empty()) {
    return failure;
  }
  std::istringstream manifest(text);
  int line_number = 0;
  for (std::string line; std::getline(manifest, line);) {
    ++line_number;
    // Comes before the blank-line test, so an empty line ending in CR LF is skipped as well.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Each tab ends a field, and the rest of the line is pushed after the loop, so three tabs give
    // four fields. Neighbouring tabs give an empty field, which keeps the columns in place.
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    if (fields.size() != 4) {
      return (articles / "manifest.tsv").string() + ":" + std::to_string(line_number) +
             ": needs number, name, title and file, separated by tabs";
    }
    // The file column is relative to the articles directory. The title is the third column and the
    // name the second, so they are passed in swapped order.
    Failure failure = RunTool({"texts", "put", fields[0], (articles / fields[3]).string(),
                               dir.string(), "--title", fields[2], "--name", fields[1]});
    if (!failure.empty()) return failure;
  }
  // Links to articles stored after the one that holds them resolve now.
  return RunTool({"links", "rebuild", dir.string()});
}

Failure Make(const fs::path& dir, const fs::path& sources) {
  const fs::path resources = sources / "resources";
  const fs::path demo = sources / "demo";
  const std::function<Failure()> steps[] = {
      [&] {
        return CompileScripts({resources / "morvalen_stl.vrs", resources / "card_list_dialog.vrs",
                               resources / "builder_dialogs.vrs"},
                              dir / "Morvalen.stl");
      },
      [&] { return CompileScripts({resources / "morvalen_mnu.vrs"}, dir / "Morvalen.mnu"); },
      [&] { return CompileScripts({demo / "namecol.vrs"}, dir / "NameCol.col"); },
      [&] { return CompileScripts({demo / "filecol.vrs"}, dir / "FileCol.col"); },
      [&] { return CompileHelp(resources / "morvalen.hsrc", dir / "Morvalen.hlp"); },
      [&] { return CompilePicture(resources / "back.pic", dir / "Back.bin"); },
      [&] { return CopyFile(demo / "morvalen.env", dir / "morvalen.env"); },
      [&] { return CreateTables(dir); },
      [&] { return ImportDemoCards(demo / "cards.tsv", dir); },
      [&] { return StoreArticles(demo / "articles", dir); },
      // The menu's topic items as the menu builder makes them from NameCol.col.
      [&] {
        const std::string rebuilt = vekodra::RebuildMenuFile(dir);
        return rebuilt.empty() ? Failure() : "the menu builder: " + rebuilt;
      },
  };
  for (const auto& step : steps) {
    if (Failure failure = step(); !failure.empty()) return failure;
  }
  return {};
}

}  // namespace

// Finds the sources by the program's own place: /usr/bin/vantdb gives /usr/share/vantaro. Returns
// an empty path when the link cannot be read or that directory has no demo directory.
fs::path InstalledDemoSources() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const fs::path sources = program.parent_path().parent_path() / "share" / "vantaro";
  return fs::is_directory(sources / "demo", error) ? sources : fs::path();
}

int MakeDemo(const fs::path& dir, const fs::path& sources, std::ostream& out, std::ostream& err) {
  std::error_code error;
  for (const char* part : {"resources", "demo"}) {
    if (!fs::is_directory(sources / part, error)) {
      err << "vantdb: " << sources.string() << " holds no " << part
          << "/ directory of the demo's sources\n";
      return 1;
    }
  }
  // Remembered because the cleanup may delete the directory only if this call made it.
  const bool existed = fs::exists(dir, error);
  if (existed && !fs::is_directory(dir, error)) {
    err << "vantdb: " << dir.string() << " is not a directory\n";
    return 1;
  }
  for (const char* name : kDemoFiles) {
    // A file whose name differs only in case counts as present. The check comes before anything is
    // created, so a refusal leaves the directory as it was.
    const std::string found = os::FindFileIgnoringCase(dir.string(), name);
    if (existed && fs::exists(found, error)) {
      err << "vantdb: " << found << " exists already; the demo is made only where none of its "
          << "files are\n";
      return 1;
    }
  }
  if (!existed && !fs::create_directories(dir, error)) {
    err << "vantdb: cannot create " << dir.string() << ": " << error.message() << "\n";
    return 1;
  }
  // Being inside `dir`, the scratch directory is on the same file system, which rename needs.
  // mkdtemp replaces the six X characters in the string itself.
  std::string scratch = (dir / ".vantdb-demo-XXXXXX").string();
  if (mkdtemp(scratch.data()) == nullptr) {
    err << "vantdb: cannot make a scratch directory in " << dir.string() << "\n";
    // Nothing has been put into the new directory yet, so a plain remove is enough.
    if (!existed) fs::remove(dir, error);
    return 1;
  }
  const fs::path made(scratch);
  Failure failure = Make(made, sources);
  std::vector<fs::path> moved;
  for (const char* name : kDemoFiles) {
    // After a failed Make nothing is moved, and after a failed rename nothing more; both go on to
    // the shared cleanup below.
    if (!failure.empty()) break;
    // A listed name that the build did not produce is passed over without an error.
    if (!fs::exists(made / name, error)) continue;
    fs::rename(made / name, dir / name, error);
    if (error) {
      failure = "cannot move " + (made / name).string() + " into " + dir.string() + ": " +
                error.message();
    } else {
      moved.push_back(dir / name);
    }
  }
  // Runs on success as well: whatever was not moved is dropped with the scratch directory.
  fs::remove_all(made, error);
  if (!failure.empty()) {
    // Only files moved by this call are deleted here, so other files in an existing directory
    // stay.
    for (const fs::path& path : moved) fs::remove(path, error);
    if (!existed) fs::remove_all(dir, error);
    err << "vantdb: demo: " << failure << "\n";
    return 1;
  }
  out << "the demo is ready in " << dir.string() << "; start it with: cd " << dir.string()
      << " && vantaro\n";
  return 0;
}

}  // namespace vantdb
