/*
 * Tells whether a search index is recorded and was built by the wanted rules. CompareDefinition
 * first probes for the engine_indexes table with ObjectsExist, then compares the stored definition
 * with the given one byte for byte. Run and Hex are small helpers for executing SQL and for
 * writing bytes as text.
 */
#include "tables/index_objects.h"

#include "tables/sqlite_statement.h"

namespace tables {

// An empty list gives true, and a failed query counts as a missing object.
bool ObjectsExist(sqlite3* db, std::initializer_list<SchemaObject> objects) {
  Statement probe;
  if (probe.Prepare(db, "SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2") != SQLITE_OK) {
    return false;
  }
  for (const SchemaObject& object : objects) {
    probe.BindText(1, object.type);
    probe.BindText(2, object.name);
    const int rc = probe.Step();
    probe.Reset();
    if (rc != SQLITE_ROW) return false;
  }
  return true;
}

ResultCode CompareDefinition(sqlite3* db, std::string_view name, std::string_view definition) {
  if (!ObjectsExist(db, {{"table", "engine_indexes"}})) return code::kIndexMissing;
  Statement row;
  int rc = row.Prepare(db, "SELECT Definition FROM engine_indexes WHERE Name = ?1");
  if (rc != SQLITE_OK) return FromSqlite(rc);
  row.BindText(1, name);
  rc = row.Step();
  if (rc == SQLITE_DONE) return code::kIndexMissing;
  if (rc != SQLITE_ROW) return FromSqlite(rc);
  return row.ColumnText(0) == definition ? code::kOk : code::kIndexOutOfDate;
}

ResultCode Run(sqlite3* db, std::string_view sql, std::string* problem) {
  const int rc = Execute(db, sql);
  if (rc != SQLITE_OK && problem != nullptr) *problem = sqlite3_errmsg(db);
  return FromSqlite(rc);
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // char may be signed, and a negative shift result would index outside kDigits. As unsigned,
    // 0xAF gives 10 and 15, so "af".
    const auto b = static_cast<unsigned char>(c);
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

}  // namespace tables
