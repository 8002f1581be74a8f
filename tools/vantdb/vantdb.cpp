/*
 * Turns one command line into a call of the command that does the work, and that command's result
 * into an exit code. Run reads the options and operands, refuses an option that the command does
 * not take, and then goes through the commands in turn. Cards, demo, copy, index, texts, links and
 * the Paradox import are handed on to their own modules, while create and check are carried out
 * here. Those two first settle where the database lives: a connection string from --database or
 * from the directory's server setting leads to the server variants, an empty one to the SQLite
 * file in the directory. Nothing is kept between calls; results go to `out`, failures to `err`.
 */
#include "tools/vantdb/vantdb.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/os/command_line.h"
#include "tables/create_database.h"
#include "tables/database.h"
#include "tables/layouts.h"
#include "tables/server_setting.h"
#include "tools/vantdb/card_exchange.h"
#include "tools/vantdb/copy_command.h"
#include "tools/vantdb/demo_command.h"
#include "tools/vantdb/index_commands.h"
#include "tools/vantdb/paradox_import.h"
#include "tools/vantdb/texts_commands.h"

namespace vantdb {
namespace {

// Printed from two places: Run writes it for the bare word "help", and kProgram carries it to
// os::ReadCommandLine. A change to a command's operands or options has to be repeated here by
// hand, since nothing derives this text from kOptions or from the checks in Run.
constexpr char kUsage[] =
    "usage: vantdb COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands (DIR defaults to the current directory):\n"
    "  create [DIR]   create an empty database DIR/morvalen.db with the tables carts, texts,\n"
    "                 infto, filename, numfile and privtexts and the search indexes; an\n"
    "                 existing database is never touched. When DIR holds morvalen.pg (or\n"
    "                 VANTARO_DATABASE is set) the tables are made on that server\n"
    "  create --database CONN [DIR]\n"
    "                 make the tables and the store of texts in the PostgreSQL database that\n"
    "                 the libpq connection string CONN names (one holding none of them); with\n"
    "                 DIR, also write DIR/morvalen.pg, so that stations there use it\n"
    "  check [DIR] [--repair]\n"
    "                 check that DIR/morvalen.db is a sound database whose tables have their\n"
    "                 expected columns; reports every missing or altered table and damage\n"
    "                 found by SQLite's integrity check; a write interrupted by a crash is\n"
    "                 noted and the database checked as its rollback leaves it. --repair\n"
    "                 rolls such a write back and switches a write-ahead log back to the\n"
    "                 rollback journal. With --database CONN (or morvalen.pg in DIR) the\n"
    "                 database on that server: its tables, their bookkeeping and the store;\n"
    "                 --repair makes missing bookkeeping and corrects record counts\n"
    "  demo DIR [--sources SRC]\n"
    "                 make a ready demo database in DIR (created when missing) from the\n"
    "                 demo's sources installed in share/vantaro beside the program's bin\n"
    "                 directory, or in SRC (holding resources/ and demo/ as the source tree\n"
    "                 does); a DIR that holds any of the demo's files already is refused\n"
    "  copy FROM TO, copy --from-database CONN TO, copy FROM --to-database CONN\n"
    "                 copy a whole database (the six tables, texts.res and private.res) into\n"
    "                 an empty one made by vantdb create: between two directories, or from\n"
    "                 or to a database on a server named by its connection string CONN (a\n"
    "                 directory holding morvalen.pg names one too); one transaction on the\n"
    "                 target; the rows of each table are counted on both sides and compared\n"
    "  cards export [DIR]\n"
    "                 write every card of DIR/morvalen.db to standard output as tab-separated\n"
    "                 UTF-8 under a header line: Topic, ArticleNo, Title, Info1, Info2,\n"
    "                 MarkFirst, MarkSecond, Date (YYYY-MM-DD); blank fields are empty\n"
    "  cards import [--cut] FILE [DIR]\n"
    "                 add the cards of FILE (the export's format) to DIR/morvalen.db; a\n"
    "                 malformed line, or a card whose Topic and ArticleNo are stored already,\n"
    "                 is reported with its line number and nothing is written; so is a text\n"
    "                 longer than its field holds, unless --cut cuts it\n"
    "  texts put NUMBER FILE [DIR] [--title TITLE] [--name NAME]\n"
    "                 store the UTF-8 text FILE, link markup {visible|target} included, as\n"
    "                 article NUMBER in texts.res (in DIR, or in the texts path of\n"
    "                 DIR/morvalen.env); NAME goes into filename and numfile; the article's\n"
    "                 references in infto become those its links name\n"
    "  texts get NUMBER [DIR]\n"
    "                 print the stored text of article NUMBER as UTF-8, markup included\n"
    "  texts check [DIR] [--repair]\n"
    "                 report every texts row that points outside texts.res or at a damaged\n"
    "                 record, and rows whose places in texts.res overlap; --repair copies\n"
    "                 every readable text into a fresh texts.res, removes the rows of the\n"
    "                 others and keeps the old file as texts.res.old\n"
    "  texts export [DIR] FILE [--private FILE]\n"
    "                 write the bytes of the database's texts.res, as they are, to the new\n"
    "                 file FILE (a classic texts.res), and of private.res to the --private\n"
    "                 file; an existing file is never written over\n"
    "  links rebuild [DIR]\n"
    "                 recompute every reference of infto from the links of the stored texts;\n"
    "                 a text that cannot be read keeps its references, a failure changes none\n"
    "  index rebuild [DIR]\n"
    "                 make the search indexes anew: the folded titles of carts (F3) and the\n"
    "                 words of the stored texts (the search in the texts)\n"
    "  index check [DIR]\n"
    "                 take in what the indexes logged, then compare them with carts, texts\n"
    "                 and the stored texts; reports every difference\n"
    "  import-paradox SOURCE [DIR] [--replace] [--cut] [--codepage N]\n"
    "                 make DIR/morvalen.db from the Paradox tables carts, texts, infto,\n"
    "                 filename and numfile (.DB files, names in any case) of the directory\n"
    "                 SOURCE; fields are found by name, texts converted from the tables' code\n"
    "                 page (or N); any problem, a text longer than its field among them unless\n"
    "                 --cut cuts it, is reported and nothing is written. An existing database\n"
    "                 is replaced only with --replace, once the import succeeded\n"
    "\n"
    "  --cut          cut a text longer than its field (cards import, import-paradox)\n"
    "  --replace, --codepage N\n"
    "                 replace an existing database; read every table in code page N\n"
    "                 (import-paradox only)\n"
    "  --title TITLE, --name NAME\n"
    "                 the article's title and its name (texts put only)\n"
    "  --sources SRC  where the demo's sources are (demo only)\n"
    "  --database CONN\n"
    "                 a database on a PostgreSQL server, instead of DIR (create, check and\n"
    "                 the texts and links commands); passwords come from ~/.pgpass, a\n"
    "                 service file or PGPASSWORD, never from CONN\n"
    "  --from-database CONN, --to-database CONN\n"
    "                 the source or the target of copy is the database on a server that the\n"
    "                 libpq connection string CONN names (service=NAME, host=... dbname=...)\n"
    "  --private FILE write private.res there too (texts export only)\n"
    "  --repair       roll back an interrupted write and leave a write-ahead log (check);\n"
    "                 copy every readable text into a fresh store (texts check)\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit codes:\n"
    "  0  done\n"
    "  1  the command failed (a message on standard error); texts check: a damaged row\n"
    "     (with --repair: a text that could not be read); index check: an index missing\n"
    "     or not in step\n"
    "  2  bad usage (one line on standard error)\n";

constexpr os::ProgramInfo kProgram{"vantdb", kUsage};
// One flat list for all commands; the last member tells whether the option takes a value ("title"
// does, "cut" does not). The list does not say which command an option belongs to, so a new entry
// also needs a place in the two chains of Run: the one that allows it and the one that names its
// owner.
constexpr os::OptionSpec kOptions[] = {
    {"title", 0, true},    {"name", 0, true},          {"cut", 0, false},
    {"sources", 0, true},  {"replace", 0, false},      {"codepage", 0, true},
    {"repair", 0, false},  {"from-database", 0, true}, {"to-database", 0, true},
    {"database", 0, true}, {"private", 0, true}};

int Usage(std::ostream& err, const std::string& problem) {
  return os::UsageError(err, kProgram.name, problem);
}

// The operand after the command word, or the current directory: {"check", "data"} gives "data",
// {"check"} gives ".". Further operands are ignored here, so Run refuses them before it calls
// this.
std::string Directory(const std::vector<std::string>& args) {
  return args.size() > 1 ? args[1] : std::string(".");
}

std::string DatabasePath(const std::string& dir) {
  return dir + "/" + std::string(tables::kDatabaseFileName);
}

// The server database of `dir` (VANTARO_DATABASE or its morvalen.pg), or empty; false (with the
// message) when that setting is wrong.
bool ServerOf(const std::string& dir, std::string* conninfo, std::ostream& err) {
  std::string detail;
  const tables::ResultCode rc = tables::FindServerSetting(dir, conninfo, &detail);
  // Success with *conninfo left empty is the ordinary case of a local database file; callers must
  // test the string as well as the result.
  if (rc == tables::code::kOk) return true;
  err << "vantdb: " << (detail.empty() ? tables::ErrorReportText(rc) : detail) << "\n";
  return false;
}

// Makes the tables on a server; with `dir`, points it at them through its morvalen.pg.
int CreateOnServer(const std::string& conninfo, const std::string* dir, std::ostream& out,
                   std::ostream& err) {
  // Messages print this form of the connection and not conninfo itself.
  const std::string shown = tables::ShownConnection(conninfo);
  std::string setting;
  // Everything that can be refused because of the directory is checked before the server is
  // contacted, so a refusal here leaves the server as it was.
  if (dir != nullptr) {
    setting = *dir + "/" + std::string(tables::Database::kServerSettingFile);
    // Passing an error_code selects the overloads that do not throw; a path that cannot be
    // examined then counts as no directory and ends in the message below.
    std::error_code ignored;
    if (!std::filesystem::is_directory(*dir, ignored)) {
      err << "vantdb: directory " << *dir << " does not exist\n";
      return 1;
    }
    // Either file marks the directory as taken: a server setting, or a local database that a new
    // setting would put out of use.
    if (std::filesystem::exists(setting, ignored) ||
        std::filesystem::exists(DatabasePath(*dir), ignored)) {
      err << "vantdb: " << *dir << " holds a database already; it was not touched\n";
      return 1;
    }
    // The setting file receives conninfo word for word, so a password in it would end up on disk.
    // Without a directory nothing is written and the check is not needed.
    if (tables::HoldsPassword(conninfo)) {
      err << "vantdb: the connection string gives a password, which " << setting
          << " must not keep; keep it in ~/.pgpass, a service file or PGPASSWORD\n";
      return 1;
    }
  }
  std::string detail;
  const tables::ResultCode rc = tables::CreateServerDatabase(conninfo, &detail);
  if (rc != tables::code::kOk) {
    err << "vantdb: " << (detail.empty() ? tables::ErrorReportText(rc) : detail) << "\n";
    return 1;
  }
  // Reported before the setting file is written, because the tables exist from here on even if the
  // writing fails and the exit code becomes 1.
  out << "created the tables on the server " << shown << "\n";
  if (dir == nullptr) return 0;
  // Binary mode keeps the line ends as plain "\n" on every platform.
  std::ofstream file(setting, std::ios::binary);
  file << "# vantaro's database on a PostgreSQL server (a libpq connection string)\n"
       << conninfo << "\n";
  // Closing comes before the test because buffered bytes may reach the disk only now; a failed
  // open, write or flush all show in the stream's state afterwards.
  file.close();
  if (!file) {
    err << "vantdb: cannot write " << setting << "\n";
    return 1;
  }
  out << "wrote " << setting << "\n";
  return 0;
}

// Prints the report before looking at the result code, so notes and problems appear whatever the
// outcome. The code alone decides between 0 and 1; the number of problems only goes into the
// closing message, where 1 gives "1 problem" and 0 or 2 give "problems".
int CheckOnServer(const std::string& conninfo, bool repair, std::ostream& out, std::ostream& err) {
  tables::SchemaReport report;
  const tables::ResultCode rc = tables::CheckServerDatabase(conninfo, &report, repair);
  const std::string where = "the database " + tables::ShownConnection(conninfo);
  for (const std::string& note : report.notes) out << "note: " << note << "\n";
  for (const std::string& problem : report.problems) err << "vantdb: " << problem << "\n";
  if (rc != tables::code::kOk) {
    err << "vantdb: " << where << ": " << report.problems.size()
        << (report.problems.size() == 1 ? " problem" : " problems") << "\n";
    return 1;
  }
  out << where << ": ok\n";
  return 0;
}

int Create(const std::string& dir, std::ostream& out, std::ostream& err) {
  std::string conninfo;
  if (!ServerOf(dir, &conninfo, err)) return 1;
  // No directory is passed on, although one is known: the connection was found through the
  // existing setting, so there is none to write, and CreateOnServer would refuse a directory that
  // already holds morvalen.pg.
  if (!conninfo.empty()) return CreateOnServer(conninfo, nullptr, out, err);
  std::string detail;
  const tables::ResultCode rc = tables::CreateDatabase(dir, &detail);
  if (rc != tables::code::kOk) {
    err << "vantdb: " << (detail.empty() ? tables::ErrorReportText(rc) : detail) << "\n";
    return 1;
  }
  // The indexes of empty tables are empty; what they say is of no interest here.
  std::ostringstream counts;
  // A failure here does not take the database back: the file made above stays, and the message
  // says that it lacks its indexes.
  if (!MakeSearchIndexes(dir, Indexes::kBoth, counts, err)) {
    err << "vantdb: " << DatabasePath(dir) << " was made without its search indexes\n";
    return 1;
  }
  out << "created " << DatabasePath(dir) << "\n";
  return 0;
}

// The counterpart of CheckOnServer for a local file, with the same split of notes and problems; a
// server setting for the directory takes precedence over a database file lying in it.
int Check(const std::string& dir, bool repair, std::ostream& out, std::ostream& err) {
  std::string conninfo;
  if (!ServerOf(dir, &conninfo, err)) return 1;
  if (!conninfo.empty()) return CheckOnServer(conninfo, repair, out, err);
  tables::SchemaReport report;
  const tables::ResultCode rc = tables::CheckDatabase(dir, &report, repair);
  for (const std::string& note : report.notes) out << "note: " << note << "\n";
  for (const std::string& problem : report.problems) err << "vantdb: " << problem << "\n";
  if (rc != tables::code::kOk) {
    err << "vantdb: " << DatabasePath(dir) << ": " << report.problems.size()
        << (report.problems.size() == 1 ? " problem" : " problems") << "\n";
    return 1;
  }
  out << DatabasePath(dir) << ": ok\n";
  return 0;
}

// The operand counts include "cards" and the action: export allows 3 at most ("cards export DIR"),
// import needs 3 and allows 4 ("cards import FILE DIR"). A missing or unknown action, or a wrong
// count, falls through to the usage error.
int Cards(const std::vector<std::string>& args, bool cut, std::ostream& out, std::ostream& err) {
  const std::string action = args.size() > 1 ? args[1] : std::string();
  if (action == "export" && args.size() <= 3) {
    return ExportCards(args.size() > 2 ? args[2] : std::string("."), out, err);
  }
  if (action == "import" && args.size() >= 3 && args.size() <= 4) {
    const std::string& file = args[2];
    // FILE is taken as typed, not relative to DIR, and opened before the import starts, so an
    // unreadable file ends the command without the database being involved. Binary mode hands the
    // bytes over unchanged.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      err << "vantdb: " << file << ": cannot be opened\n";
      return 1;
    }
    return ImportCards(in, file, args.size() > 3 ? args[3] : std::string("."), out, err,
                       cut ? LongTexts::kCut : LongTexts::kRefuse);
  }
  return Usage(err, "cards takes \"export [DIR]\" or \"import [--cut] FILE [DIR]\"");
}

}  // namespace

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  os::CommandLine line;
  // A value means that the line has been dealt with already and is the exit code to return. The
  // condition tests the optional and not the number in it, so an answer of 0 ends the run too.
  if (const std::optional<int> answered =
          os::ReadCommandLine(kProgram, kOptions, arguments, out, err, &line)) {
    return *answered;
  }
  const std::vector<std::string>& args = line.operands();
  if (args.empty()) return Usage(err, "no command given");
  const std::string& command = args[0];
  if (command == "help") {
    out << kUsage;
    return 0;
  }
  // True for every texts and links command, the more exact flags below included. The chain that
  // follows must therefore ask for put, text_export and texts_check before it asks for this one,
  // or their own options would be refused.
  const bool texts = command == "texts" || command == "links";
  const bool put = command == "texts" && args.size() > 1 && args[1] == "put";
  const bool text_export = command == "texts" && args.size() > 1 && args[1] == "export";
  const bool import = command == "cards" && args.size() > 1 && args[1] == "import";
  const bool demo = command == "demo";
  const bool paradox = command == "import-paradox";
  const bool copy = command == "copy";
  // --repair belongs to both checks: the database's and the text store's.
  const bool check = command == "check";
  const bool texts_check = command == "texts" && args.size() > 1 && args[1] == "check";
  // Each branch lists what its command accepts, and the first option outside that list is returned
  // with its dashes. For "texts get 5 --title X" the three exact flags are false, `texts` allows
  // only "database", and "--title" comes back. "cards export --cut" reaches the last branch, which
  // allows nothing.
  if (const std::optional<std::string> option =
          put                   ? line.FirstOptionOutside({"title", "name", "database"})
          : text_export         ? line.FirstOptionOutside({"private", "database"})
          : texts_check         ? line.FirstOptionOutside({"repair", "database"})
          : texts               ? line.FirstOptionOutside({"database"})
          : import              ? line.FirstOptionOutside({"cut"})
          : demo                ? line.FirstOptionOutside({"sources"})
          : paradox             ? line.FirstOptionOutside({"replace", "cut", "codepage"})
          : check               ? line.FirstOptionOutside({"repair", "database"})
          : copy                ? line.FirstOptionOutside({"from-database", "to-database"})
          : command == "create" ? line.FirstOptionOutside({"database"})
                                : line.FirstOptionOutside({})) {
    // The final "texts put" stands for --title and --name, the two options left over; a new option
    // without a branch of its own would be reported as theirs.
    const char* owner = *option == "--cut"       ? "cards import and import-paradox"
                        : *option == "--sources" ? "demo"
                        : *option == "--repair"  ? "check and texts check"
                        : *option == "--replace" || *option == "--codepage" ? "import-paradox"
                        : *option == "--from-database" || *option == "--to-database" ? "copy"
                        : *option == "--private"  ? "texts export"
                        : *option == "--database" ? "create, check and the texts and links commands"
                                                  : "texts put";
    return Usage(err, "option " + *option + " belongs to " + owner + " only");
  }
  if (paradox) {
    // The import reads its own options back from the operands it is given.
    std::vector<std::string> import_args = args;
    if (line.Has("replace")) import_args.push_back("--replace");
    if (line.Has("cut")) import_args.push_back("--cut");
    if (const std::string* codepage = line.Value("codepage")) {
      import_args.push_back("--codepage");
      import_args.push_back(*codepage);
    }
    return ImportParadox(import_args, out, err);
  }
  if (demo) {
    // Unlike the other commands, demo has no default directory: the count must be exactly 2, the
    // command word and DIR.
    if (args.size() != 2) return Usage(err, "demo takes one directory");
    const std::string* sources = line.Value("sources");
    // Sources given by the user win over the installed ones; an empty path stands for none found.
    const std::filesystem::path from =
        sources != nullptr ? std::filesystem::path(*sources) : InstalledDemoSources();
    if (from.empty()) {
      err << "vantdb: the demo's sources are not installed beside this program (in "
             "../share/vantaro); give them with --sources SRC\n";
      return 1;
    }
    return MakeDemo(args[1], from, out, err);
  }
  if (copy) {
    // Either value is null when its option was not given. How many directories are then needed
    // depends on them, so the operands are not counted here.
    return RunCopyCommand(args, line.Value("from-database"), line.Value("to-database"), out, err);
  }
  if (command == "cards") return Cards(args, line.Has("cut"), out, err);
  if (command == "index") return RunIndexCommand(args, out, err);
  if (command == "texts" || command == "links") {
    // The braces fill TextsOptions by position: title, name, repair, database, private_file. Four
    // of the five are pointers to strings, so swapping members of the struct would still compile
    // and mix the values up. The pointers refer to strings held by `line`, which outlives the
    // call.
    return RunTextsCommand(args,
                           {line.Value("title"), line.Value("name"), line.Has("repair"),
                            line.Value("database"), line.Value("private")},
                           out, err);
  }
  // Every other command has returned by now, so what follows handles create and check only.
  if (command != "create" && command != "check") {
    return Usage(err, "unknown command '" + command + "'");
  }
  if (args.size() > 2) return Usage(err, command + " takes at most one directory");
  if (const std::string* conninfo = line.Value("database")) {
    std::string problem;
    // A string that cannot be read as a connection is bad usage and gives 2, whereas a failure
    // while working on the server gives 1.
    if (!tables::ReadableConnection(*conninfo, &problem)) {
      return Usage(err, "--database takes a libpq connection string (" + problem + ")");
    }
    if (command == "check") return CheckOnServer(*conninfo, line.Has("repair"), out, err);
    // The address of the operand, or null when no DIR was typed; null is what keeps CreateOnServer
    // from writing a setting file, so the "." default of Directory must not be used here.
    return CreateOnServer(*conninfo, args.size() > 1 ? &args[1] : nullptr, out, err);
  }
  // Without --database both functions look up the directory's server setting themselves and may
  // still end up on a server.
  return command == "create" ? Create(Directory(args), out, err)
                             : Check(Directory(args), line.Has("repair"), out, err);
}

}  // namespace vantdb
