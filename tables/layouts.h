// The record layouts of the six tables and the SQL that creates them.
//
// Fields are numbered from 1 as the record buffer addresses them; the key is always the leading
// `key_fields` fields, ascending. Text widths are the longest text the program keeps, in code page
// 866 characters; longer texts are cut on the way in and on the way out.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tables/result_codes.h"

struct sqlite3;

namespace tables {

enum class FieldType { kInt16, kInt32, kDate, kText };

struct FieldLayout {
  std::string_view name;
  FieldType type;
  int width;               // texts only
  bool blank_reads_as_ff;  // a blank reads back as the one-character text 0xFF
};

struct TableLayout {
  int index;  // stable number of the table, used by the lock protocol
  std::string_view name;
  std::span<const FieldLayout> fields;
  int key_fields;
  std::string_view create_sql;
  bool required;  // the database is incomplete without it
};

// The six tables in the order the program opens them, then "privtexts".
std::span<const TableLayout> AllLayouts();

// The layout of a table by its exact name, or nullptr.
const TableLayout* FindLayout(std::string_view name);

// The database's file name inside its directory.
inline constexpr std::string_view kDatabaseFileName = "morvalen.db";

// The engine's bookkeeping for one table: the change counter row in engine_changes and the three
// triggers that count every insert, update and delete, by this engine or any other SQLite client.
// Idempotent (IF NOT EXISTS / OR IGNORE).
std::string BookkeepingSql(const TableLayout& layout);

// Compares the columns of `layout`'s table in `db` with the layout. Returns kOk, kTableNotFound or
// kTableStructureMismatch; *problem (when given) gets one English line describing a mismatch.
// Only reads the schema.
ResultCode CheckTableSchema(sqlite3* db, const TableLayout& layout, std::string* problem);

}  // namespace tables
