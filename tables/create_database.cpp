#include "tables/create_database.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tables/layouts.h"
#include "tables/sqlite_statement.h"

namespace tables {
namespace {

std::string DatabasePath(const std::string& directory) {
  return (directory.empty() ? std::string(".") : directory) + "/" + std::string(kDatabaseFileName);
}

}  // namespace

ResultCode CreateDatabase(const std::string& directory, std::string* detail) {
  const std::string dir = directory.empty() ? std::string(".") : directory;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *detail = "directory " + dir + " does not exist";
    return code::kDirectoryNotFound;
  }
  const std::string path = DatabasePath(dir);
  if (lstat(path.c_str(), &st) == 0) {
    *detail = path + " already exists; it was not touched";
    return code::kDatabaseExists;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string sql = "BEGIN;\n";
  for (const TableLayout& layout : AllLayouts()) {
    sql += std::string(layout.create_sql) + ";\n" + BookkeepingSql(layout);
  }
  sql += "COMMIT;\n";
  if (rc == SQLITE_OK) rc = Execute(db, "PRAGMA journal_mode = DELETE");
  if (rc == SQLITE_OK) rc = Execute(db, sql);
  if (rc != SQLITE_OK) {
    *detail =
        "cannot create " + path + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    unlink(path.c_str());  // ours, and unusable
    return FromSqlite(rc);
  }
  rc = sqlite3_close(db);
  return FromSqlite(rc);
}

ResultCode CheckDatabase(const std::string& directory, SchemaReport* report) {
  const std::string path = DatabasePath(directory);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    report->problems.push_back(path + " does not exist");
    return code::kDatabaseNotFound;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  ResultCode first = code::kOk;
  auto problem = [&](ResultCode c, std::string text) {
    report->problems.push_back(std::move(text));
    if (first == code::kOk) first = c;
  };
  if (rc == SQLITE_OK) {
    Statement probe;
    rc = probe.Prepare(db, "SELECT count(*) FROM sqlite_master");
    if (rc == SQLITE_OK) rc = probe.Step() == SQLITE_ROW ? SQLITE_OK : sqlite3_errcode(db);
  }
  if (rc != SQLITE_OK) {
    problem(code::kDatabaseDamaged, path + " is not a usable database: " + sqlite3_errstr(rc));
    sqlite3_close(db);
    return first;
  }
  for (const TableLayout& layout : AllLayouts()) {
    std::string text;
    const ResultCode c = CheckTableSchema(db, layout, &text);
    if (c == code::kOk) continue;
    if (c == code::kTableNotFound && !layout.required) {
      report->notes.push_back(text + "; private additions cannot be stored");
      continue;
    }
    problem(c, text.empty() ? ErrorReportText(c) : text);
  }
  {
    Statement mode;
    if (mode.Prepare(db, "PRAGMA journal_mode") == SQLITE_OK && mode.Step() == SQLITE_ROW &&
        mode.ColumnText(0) == "wal") {
      problem(code::kWriteAheadLog,
              "the database uses a write-ahead log; the network engine needs a rollback journal");
    }
  }
  sqlite3_close(db);
  return first;
}

}  // namespace tables
