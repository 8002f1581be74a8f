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

}  // namespace tables
