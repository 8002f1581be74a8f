// What the two search indexes share: the table engine_indexes that says how each was made, and
// looking up whether their objects are there. Private to tables/.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "tables/result_codes.h"

namespace tables {

// One row per index: Name ('titles', 'texts'), Definition (the rules it was made by, which
// Open compares), NextDocument (the word index numbers its documents from it) and Superseded
// (how many documents the word index holds that no article uses any more).
inline constexpr std::string_view kIndexesTableSql =
    "CREATE TABLE IF NOT EXISTS engine_indexes (Name TEXT NOT NULL PRIMARY KEY,"
    " Definition TEXT NOT NULL, NextDocument INTEGER NOT NULL, Superseded INTEGER NOT NULL)"
    " WITHOUT ROWID";

struct SchemaObject {
  const char* type;  // "table", "trigger", "index"
  const char* name;
};

// Whether every object exists in the schema of `db`.
bool ObjectsExist(sqlite3* db, std::initializer_list<SchemaObject> objects);

// kOk when engine_indexes holds `name` with `definition`; kIndexOutOfDate when it holds another
// definition; kIndexMissing without such a row.
ResultCode CompareDefinition(sqlite3* db, std::string_view name, std::string_view definition);

// Runs `sql`, which has no results; an English line on failure into *problem (when given).
ResultCode Run(sqlite3* db, std::string_view sql, std::string* problem = nullptr);

// Bytes as two lower-case hexadecimal digits each.
std::string Hex(std::string_view bytes);

}  // namespace tables
