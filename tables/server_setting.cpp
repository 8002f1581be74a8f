/*
 * Finds the connection string for a directory's database, in an environment variable or else a
 * settings file, and vets it with libpq's own parser. FindServerSetting passes a candidate to
 * ReadableConnection and then to HoldsPassword; the order matters, because HoldsPassword answers
 * false for a string libpq cannot read. ParsedOptions owns the parsed list during one call, and
 * ShownConnection walks such a list to mask secret values.
 */
#include "tables/server_setting.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tables/database.h"

namespace tables {
namespace {

std::string Trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

// The parsed options of a connection string, freed with it; nullptr when unreadable.
struct ParsedOptions {
  explicit ParsedOptions(std::string_view conninfo, std::string* problem = nullptr) {
    char* error = nullptr;
    // libpq needs a terminated C string, hence the copy. PQconninfoParse fills in no defaults, so
    // val stays null for a keyword the string does not set, and a password from PGPASSWORD is not
    // seen here.
    options = PQconninfoParse(std::string(conninfo).c_str(), &error);
    if (error != nullptr) {
      if (problem != nullptr) *problem = Trimmed(error);
      PQfreemem(error);
    }
  }
  ~ParsedOptions() {
    if (options != nullptr) PQconninfoFree(options);
  }
  ParsedOptions(const ParsedOptions&) = delete;
  ParsedOptions& operator=(const ParsedOptions&) = delete;
  PQconninfoOption* options = nullptr;
};

constexpr char kPasswordAdvice[] =
    " gives a password; keep it in ~/.pgpass, a service file (service=NAME) or PGPASSWORD";

}  // namespace

bool ReadableConnection(std::string_view conninfo, std::string* problem) {
  std::string complaint;
  const ParsedOptions parsed(conninfo, &complaint);
  if (parsed.options == nullptr && problem != nullptr) {
    // libpq quotes the piece it could not read, which may be a password: say only what failed.
    *problem = "libpq cannot read it";
    const auto quote = complaint.find('"');
    // The complaint can be empty although parsing failed: libpq gives no message when it runs out
    // of memory. Otherwise 'missing "=" after "abc"' is cut at its first quote, and the loop takes
    // off the blank left behind, giving 'libpq cannot read it: missing'.
    if (!complaint.empty()) {
      *problem += ": " + (quote == std::string::npos ? complaint : complaint.substr(0, quote));
      while (!problem->empty() && (problem->back() == ' ' || problem->back() == ':')) {
        problem->pop_back();
      }
    }
  }
  return parsed.options != nullptr;
}

bool HoldsPassword(std::string_view conninfo) {
  const ParsedOptions parsed(conninfo);
  if (parsed.options == nullptr) return false;
  for (const PQconninfoOption* o = parsed.options; o->keyword != nullptr; ++o) {
    // An empty password still counts, since its val is set; a password inside a URI arrives under
    // the same keyword.
    if (o->val != nullptr && std::string_view(o->keyword) == "password") return true;
  }
  return false;
}

std::string ShownConnection(std::string_view conninfo) {
  const ParsedOptions parsed(conninfo);
  if (parsed.options == nullptr) return "(unreadable connection string)";
  std::string shown;
  for (const PQconninfoOption* o = parsed.options; o->keyword != nullptr; ++o) {
    if (o->val == nullptr) continue;
    const std::string keyword = o->keyword;
    std::string value = o->val;
    // Whatever libpq keeps secret (its "*" display class), not only the password.
    if (keyword == "password" || (o->dispchar != nullptr && o->dispchar[0] == '*')) value = "***";
    if (!shown.empty()) shown += ' ';
    // Values are written without libpq's quoting, so the result is for reading and may not parse
    // back.
    shown += keyword + "=" + value;
  }
  return shown.empty() ? "(default connection)" : shown;
}

// The variable wins outright: when it is set but refused, the file is not consulted. *conninfo is
// filled only on success, so a refusal leaves it empty.
ResultCode FindServerSetting(const std::string& directory, std::string* conninfo,
                             std::string* detail) {
  conninfo->clear();
  if (const char* variable = std::getenv(Database::kServerVariable);
      variable != nullptr && *variable != '\0') {
    std::string problem;
    if (!ReadableConnection(variable, &problem)) {
      if (detail != nullptr) {
        *detail =
            std::string(Database::kServerVariable) + " is no connection string (" + problem + ")";
      }
      return code::kBadServerSetting;
    }
    if (HoldsPassword(variable)) {
      if (detail != nullptr) *detail = std::string(Database::kServerVariable) + kPasswordAdvice;
      return code::kBadServerSetting;
    }
    *conninfo = Trimmed(variable);
    return code::kOk;
  }
  const std::string path = (directory.empty() ? std::string(".") : directory) + "/" +
                           std::string(Database::kServerSettingFile);
  std::ifstream in(path, std::ios::binary);
  if (!in) return code::kOk;  // no file (or an unreadable one is reported by the open below)
  std::string line;
  std::string found;
  int lines = 0;
  while (std::getline(in, line)) {
    // The file is opened in binary mode, so trimming also takes off the carriage return of a CRLF
    // line.
    const std::string text = Trimmed(line);
    if (text.empty() || text[0] == '#') continue;
    // Reading goes on past the first match so that a second one is noticed; found is used only
    // when lines is 1.
    ++lines;
    found = text;
  }
  auto refuse = [&](const std::string& why) {
    if (detail != nullptr) *detail = path + ": " + why;
    return code::kBadServerSetting;
  };
  if (in.bad()) return refuse("cannot be read");
  if (lines == 0) return refuse("holds no connection string (one line, e.g. service=vantaro)");
  if (lines > 1) return refuse("holds more than one line besides comments");
  std::string problem;
  if (!ReadableConnection(found, &problem)) return refuse("no connection string (" + problem + ")");
  if (HoldsPassword(found)) return refuse(std::string("the connection string") + kPasswordAdvice);
  *conninfo = found;
  return code::kOk;
}

}  // namespace tables
