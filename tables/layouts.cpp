/*
 * Describes the tables as constant data and checks a real database against that description.
 * CheckTableSchema reads the table's columns with ReadColumns, has ExpectedColumns build the same
 * table in an empty in-memory database, and compares the two lists position by position. SQLite
 * therefore parses both sides, and names and types are compared in upper case. BookkeepingSql only
 * produces text: the caller has to run it, and the table itself must exist by then.
 */
#include "tables/layouts.h"

#include <sqlite3.h>

#include <cctype>

#include "tables/sqlite_statement.h"

namespace tables {
namespace {

// Entries follow the column order of the table's CREATE statement below, key columns first: Topic
// and ArticleNo are the two that key_fields = 2 counts in kLayouts. A new column has to go into
// both places.
constexpr FieldLayout kCarts[] = {
    {"Topic", FieldType::kInt16, 0, false},    {"ArticleNo", FieldType::kInt32, 0, false},
    {"Title", FieldType::kText, 60, false},    {"Info1", FieldType::kText, 30, false},
    {"Info2", FieldType::kText, 30, false},    {"MarkFirst", FieldType::kText, 1, true},
    {"MarkSecond", FieldType::kText, 1, true}, {"Date", FieldType::kDate, 0, false},
};
constexpr FieldLayout kTexts[] = {
    {"ArticleNo", FieldType::kInt32, 0, false}, {"Offset", FieldType::kInt32, 0, false},
    {"Size", FieldType::kInt32, 0, false},      {"Room", FieldType::kInt32, 0, false},
    {"Title", FieldType::kText, 255, false},
};
constexpr FieldLayout kInfto[] = {
    {"TargetNo", FieldType::kInt32, 0, false},
    {"ArticleNo", FieldType::kInt32, 0, false},
    {"Title", FieldType::kText, 255, false},
};
constexpr FieldLayout kFilename[] = {
    {"FileName", FieldType::kText, 255, false},
    {"ArticleNo", FieldType::kInt32, 0, false},
};
constexpr FieldLayout kNumfile[] = {
    {"ArticleNo", FieldType::kInt32, 0, false},
    {"FileName", FieldType::kText, 255, false},
};

// CheckTableSchema compares a database with the SQL, not with `fields` or key_fields, so these
// have to be kept in step with the statement by hand. privtexts reuses kTexts and is the one table
// marked as not required.
constexpr TableLayout kLayouts[] = {
    {0, "carts", kCarts, 2,
     "CREATE TABLE carts (Topic INTEGER NOT NULL, ArticleNo INTEGER NOT NULL, Title TEXT, Info1 "
     "TEXT,\n"
     "  Info2 TEXT, MarkFirst TEXT, MarkSecond TEXT, Date TEXT, PRIMARY KEY (Topic, ArticleNo)) "
     "WITHOUT ROWID",
     true},
    {1, "texts", kTexts, 1,
     "CREATE TABLE texts (ArticleNo INTEGER NOT NULL PRIMARY KEY, Offset INTEGER, Size INTEGER, "
     "Room INTEGER, Title TEXT)",
     true},
    {2, "infto", kInfto, 2,
     "CREATE TABLE infto (TargetNo INTEGER NOT NULL, ArticleNo INTEGER NOT NULL, Title TEXT,\n"
     "  PRIMARY KEY (TargetNo, ArticleNo)) WITHOUT ROWID",
     true},
    {3, "filename", kFilename, 1,
     "CREATE TABLE filename (FileName TEXT NOT NULL PRIMARY KEY, ArticleNo INTEGER) WITHOUT ROWID",
     true},
    {4, "numfile", kNumfile, 1,
     "CREATE TABLE numfile (ArticleNo INTEGER NOT NULL PRIMARY KEY, FileName TEXT)", true},
    {5, "privtexts", kTexts, 1,
     "CREATE TABLE privtexts (ArticleNo INTEGER NOT NULL PRIMARY KEY, Offset INTEGER, Size "
     "INTEGER, Room INTEGER, Title TEXT)",
     false},
};

struct ColumnInfo {
  std::string name;
  std::string type;
  bool not_null = false;
  // Place in the primary key counted from 1; 0 for a column outside it. In carts, Topic has 1 and
  // ArticleNo 2.
  int pk = 0;
};

// SQLite ignores case in column and type names, so a table declared with "articleno integer" must
// still match.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Empty when the table does not exist.
std::vector<ColumnInfo> ReadColumns(sqlite3* db, std::string_view table, int* rc) {
  std::vector<ColumnInfo> columns;
  Statement st;
  *rc = st.Prepare(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)");
  if (*rc != SQLITE_OK) return columns;
  st.BindText(1, table);
  while ((*rc = st.Step()) == SQLITE_ROW) {
    ColumnInfo c;
    c.name = Upper(st.ColumnString(0));
    c.type = Upper(st.ColumnString(1));
    c.not_null = st.ColumnInt64(2) != 0;
    c.pk = static_cast<int>(st.ColumnInt64(3));
    columns.push_back(std::move(c));
  }
  if (*rc == SQLITE_DONE) *rc = SQLITE_OK;
  return columns;
}

std::vector<ColumnInfo> ExpectedColumns(const TableLayout& layout) {
  // The expected shape is whatever SQLite makes of our own CREATE statement, so the comparison
  // can never drift from the statement.
  sqlite3* mem = nullptr;
  std::vector<ColumnInfo> columns;
  if (sqlite3_open_v2(":memory:", &mem, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
          SQLITE_OK &&
      sqlite3_exec(mem, std::string(layout.create_sql).c_str(), nullptr, nullptr, nullptr) ==
          SQLITE_OK) {
    int rc = SQLITE_OK;
    columns = ReadColumns(mem, layout.name, &rc);
  }
  // Reached on failure too: a failed open can still leave a handle that has to be closed, and
  // closing null does nothing.
  sqlite3_close(mem);
  return columns;
}

}  // namespace

std::span<const TableLayout> AllLayouts() { return kLayouts; }

const TableLayout* FindLayout(std::string_view name) {
  for (const TableLayout& layout : kLayouts) {
    if (layout.name == name) return &layout;
  }
  return nullptr;
}

// For texts this yields the row ('texts', 0, current record count) and the triggers
// engine_texts_insert, engine_texts_update and engine_texts_delete. OR IGNORE lets an existing row
// keep its Counter and Rows. The name is pasted in unquoted, so it must be a plain identifier.
std::string BookkeepingSql(const TableLayout& layout) {
  const std::string t(layout.name);
  // Counter moves with every change (what "changed since the last refresh" reads); Rows follows
  // inserts and deletes, so counting a table's records is one look-up instead of a scan.
  std::string sql =
      "CREATE TABLE IF NOT EXISTS engine_changes (TableName TEXT NOT NULL PRIMARY KEY,"
      " Counter INTEGER NOT NULL, Rows INTEGER) WITHOUT ROWID;\n"
      "INSERT OR IGNORE INTO engine_changes (TableName, Counter, Rows) VALUES ('" +
      t + "', 0, (SELECT count(*) FROM " + t + "));\n";
  struct Trigger {
    const char* event;
    const char* name;
    const char* rows;
  };
  // SQLite fires these triggers once per affected row: inserting three records adds 3 to both
  // Counter and Rows, while updating three adds 3 to Counter alone.
  for (const Trigger& trigger :
       {Trigger{"INSERT", "insert", ", Rows = Rows + 1"}, Trigger{"UPDATE", "update", ""},
        Trigger{"DELETE", "delete", ", Rows = Rows - 1"}}) {
    sql += std::string("CREATE TRIGGER IF NOT EXISTS engine_") + t + "_" + trigger.name +
           " AFTER " + trigger.event + " ON " + t +
           " BEGIN UPDATE engine_changes SET Counter = Counter + 1" + trigger.rows +
           " WHERE TableName = '" + t + "'; END;\n";
  }
  return sql;
}

ResultCode CheckTableSchema(sqlite3* db, const TableLayout& layout, std::string* problem) {
  int rc = SQLITE_OK;
  const std::vector<ColumnInfo> actual = ReadColumns(db, layout.name, &rc);
  if (rc != SQLITE_OK) return FromSqlite(rc);
  const std::string table(layout.name);
  if (actual.empty()) {
    if (problem) *problem = "table " + table + " is missing";
    return code::kTableNotFound;
  }
  const std::vector<ColumnInfo> expected = ExpectedColumns(layout);
  auto mismatch = [&](const std::string& what) {
    if (problem) *problem = "table " + table + ": " + what;
    return code::kTableStructureMismatch;
  };
  if (actual.size() != expected.size()) {
    return mismatch("has " + std::to_string(actual.size()) + " columns, expected " +
                    std::to_string(expected.size()));
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ColumnInfo& a = actual[i];
    const ColumnInfo& e = expected[i];
    const std::string where = "column " + std::to_string(i + 1) + " ";
    if (a.name != e.name) return mismatch(where + "is " + a.name + ", expected " + e.name);
    if (a.type != e.type)
      return mismatch(where + e.name + " has type " + a.type + ", expected " + e.type);
    // Comparing places and not just membership catches a key with its columns swapped: PRIMARY KEY
    // (ArticleNo, Topic) on carts gives Topic place 2 where 1 is expected.
    if (a.pk != e.pk) return mismatch(where + e.name + " has the wrong place in the primary key");
    if (a.not_null != e.not_null) {
      return mismatch(where + e.name + (e.not_null ? " must be NOT NULL" : " must allow NULL"));
    }
  }
  return code::kOk;
}

}  // namespace tables
