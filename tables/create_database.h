// Making and checking databases, for the tool vantdb (the program itself never creates tables).
#pragma once

#include <string>
#include <vector>

#include "tables/result_codes.h"

namespace tables {

// Creates `directory`/morvalen.db holding exactly the six tables and the engine's bookkeeping.
// Refuses (kDatabaseExists) when the file exists; the directory must exist and be writable.
// *detail gets one English line on failure.
ResultCode CreateDatabase(const std::string& directory, std::string* detail);

struct SchemaReport {
  std::vector<std::string> problems;  // each makes the database unusable
  std::vector<std::string> notes;     // worth knowing, not fatal
};

// Checks `directory`/morvalen.db: that it is a database, that SQLite finds it whole (integrity
// check) and that every table of the layouts exists with its columns. A missing "privtexts" is
// a note (the program still starts). Returns kOk when there are no problems, else the code of
// the first problem.
//
// Without `repair` nothing is changed. A hot journal (a write interrupted by a crash) is a
// note: the next read-write open rolls it back, so the database is checked as that rollback
// leaves it, on a copy. With `repair` the journal is rolled back in place and a write-ahead log
// is switched back to the rollback journal; each is a note.
ResultCode CheckDatabase(const std::string& directory, SchemaReport* report, bool repair = false);

// The same for a database on a PostgreSQL server, named by a libpq connection string (passwords
// come from libpq's own means; none shows in a detail or a report).
//
// CreateServerDatabase makes the six tables, the engine's bookkeeping and the store's tables in
// that database, in one transaction. It refuses (kDatabaseExists) a database that holds any of
// them already, and never touches it.
ResultCode CreateServerDatabase(const std::string& conninfo, std::string* detail);
// CheckServerDatabase checks that the server can be reached, every table of the layouts with its
// columns, the bookkeeping (each table's triggers, and that its record count agrees with the
// table) and the store's tables. With `repair` it makes missing bookkeeping and puts a record
// count right; each is a note.
ResultCode CheckServerDatabase(const std::string& conninfo, SchemaReport* report,
                               bool repair = false);

}  // namespace tables
