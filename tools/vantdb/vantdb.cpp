#include "tools/vantdb/vantdb.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "tables/create_database.h"
#include "tables/layouts.h"
#include "tools/vantdb/card_exchange.h"
#include "tools/vantdb/paradox_import.h"
#include "tools/vantdb/texts_commands.h"

namespace vantdb {
namespace {

constexpr char kUsage[] =
    "usage: vantdb COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands (DIR defaults to the current directory):\n"
    "  create [DIR]   create an empty database DIR/morvalen.db with the tables carts, texts,\n"
    "                 infto, filename, numfile and privtexts; an existing database is never "
    "touched\n"
    "  check [DIR]    check that DIR/morvalen.db is a database whose tables have their expected\n"
    "                 columns; reports every missing or altered table\n"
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
    "  texts check [DIR]\n"
    "                 report every texts row that points outside texts.res or at a damaged\n"
    "                 record\n"
    "  links rebuild [DIR]\n"
    "                 recompute every reference of infto from the links of the stored texts\n"
    "  import-paradox SOURCE [DIR] [--replace] [--cut] [--codepage N]\n"
    "                 make DIR/morvalen.db from the Paradox tables carts, texts, infto,\n"
    "                 filename and numfile (.DB files, names in any case) of the directory\n"
    "                 SOURCE; fields are found by name, texts converted from the tables' code\n"
    "                 page (or N); any problem, a text longer than its field among them unless\n"
    "                 --cut cuts it, is reported and nothing is written. An existing database\n"
    "                 is replaced only with --replace, once the import succeeded\n"
    "  --help         show this text\n"
    "\n"
    "Exit code 0 on success, 1 on any failure.\n";

std::string Directory(const std::vector<std::string>& args) {
  return args.size() > 1 ? args[1] : std::string(".");
}

std::string DatabasePath(const std::string& dir) {
  return dir + "/" + std::string(tables::kDatabaseFileName);
}

int Create(const std::string& dir, std::ostream& out, std::ostream& err) {
  std::string detail;
  const tables::ResultCode rc = tables::CreateDatabase(dir, &detail);
  if (rc != tables::code::kOk) {
    err << "vantdb: " << (detail.empty() ? tables::ErrorReportText(rc) : detail) << "\n";
    return 1;
  }
  out << "created " << DatabasePath(dir) << "\n";
  return 0;
}

int Check(const std::string& dir, std::ostream& out, std::ostream& err) {
  tables::SchemaReport report;
  const tables::ResultCode rc = tables::CheckDatabase(dir, &report);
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

int Cards(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::string action = args.size() > 1 ? args[1] : std::string();
  if (action == "export" && args.size() <= 3) {
    return ExportCards(args.size() > 2 ? args[2] : std::string("."), out, err);
  }
  if (action == "import") {
    std::vector<std::string> rest(args.begin() + 2, args.end());
    const auto option = std::find(rest.begin(), rest.end(), "--cut");
    const LongTexts long_texts = option != rest.end() ? LongTexts::kCut : LongTexts::kRefuse;
    if (option != rest.end()) rest.erase(option);
    if (!rest.empty() && rest.size() <= 2) {
      const std::string& file = rest[0];
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        err << "vantdb: " << file << ": cannot be opened\n";
        return 1;
      }
      return ImportCards(in, file, rest.size() > 1 ? rest[1] : std::string("."), out, err,
                         long_texts);
    }
  }
  err << "vantdb: cards takes \"export [DIR]\" or \"import FILE [DIR]\"; see vantdb --help\n";
  return 1;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << "vantdb: no command given\n" << kUsage;
    return 1;
  }
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    out << kUsage;
    return 0;
  }
  if (command == "cards") return Cards(args, out, err);
  if (command == "texts" || command == "links") return RunTextsCommand(args, out, err);
  if (command == "import-paradox") return ImportParadox(args, out, err);
  if (command != "create" && command != "check") {
    err << "vantdb: unknown command '" << command << "'; see vantdb --help\n";
    return 1;
  }
  if (args.size() > 2) {
    err << "vantdb: " << command << " takes at most one directory; see vantdb --help\n";
    return 1;
  }
  return command == "create" ? Create(Directory(args), out, err) : Check(Directory(args), out, err);
}

}  // namespace vantdb
