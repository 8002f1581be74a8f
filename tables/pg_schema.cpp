/*
 * Builds the SQL that sets up the tables, their change counting and the store tables, and compares
 * a database already there with what that SQL makes. The builders only return text for the caller
 * to run, while the checks query the server and change nothing. CreateTableSql and
 * CheckTableSchema both work from ExpectedColumns, so a rule changed there reaches both. The text
 * of BookkeepingSql needs the table itself and what BookkeepingTablesSql creates, so it has to run
 * after them.
 */
#include "tables/pg_schema.h"

#include <cctype>
#include <vector>

namespace tables::pg {
namespace {

struct Column {
  std::string name;
  std::string type;
  bool not_null = false;
  int key = 0;  // place in the primary key, 1-based; 0 outside it
  // Empty means that no COLLATE clause is written and that the check accepts whatever collation
  // the column has.
  std::string collation;
};

// The key is the first key_fields fields of the layout. With key_fields 2, fields 0 and 1 get key
// places 1 and 2 and NOT NULL, and field 2 gets place 0 and may be NULL.
std::vector<Column> ExpectedColumns(const TableLayout& layout) {
  std::vector<Column> columns;
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    const FieldLayout& f = layout.fields[i];
    Column c;
    c.name = ColumnName(f);
    const bool integer = f.type == FieldType::kInt16 || f.type == FieldType::kInt32;
    // These have to be the spellings format_type prints, because CheckTableSchema compares them as
    // strings: "int8" would create the same column and then fail the check.
    c.type = integer ? "bigint" : "text";
    const bool key = static_cast<int>(i) < layout.key_fields;
    c.not_null = key;
    c.key = key ? static_cast<int>(i) + 1 : 0;
    if (key && !integer) c.collation = "C";
    columns.push_back(std::move(c));
  }
  return columns;
}

std::string KeyList(const TableLayout& layout) {
  std::string s;
  for (int i = 0; i < layout.key_fields; ++i) {
    if (i > 0) s += ", ";
    s += Quoted(ColumnName(layout.fields[static_cast<std::size_t>(i)]));
  }
  return s;
}

}  // namespace

std::string ColumnName(const FieldLayout& field) {
  std::string name(field.name);
  // The cast to unsigned char is needed because tolower is undefined for a negative char.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Each column ends with a comma because the PRIMARY KEY clause always follows, so the layout needs
// at least one key field. There is no IF NOT EXISTS: running this on a table that exists is an
// error.
std::string CreateTableSql(const TableLayout& layout) {
  std::string sql = "CREATE TABLE " + Quoted(layout.name) + " (";
  for (const Column& c : ExpectedColumns(layout)) {
    sql += Quoted(c.name) + " " + c.type;
    if (!c.collation.empty()) sql += " COLLATE " + Quoted(c.collation);
    if (c.not_null) sql += " NOT NULL";
    sql += ", ";
  }
  return sql + "PRIMARY KEY (" + KeyList(layout) + "))";
}

// The text may be run again on a database that has these objects: tables and the constraint
// trigger are left alone, functions are replaced. The list of tables is written into
// engine_apply_pending, so after a layout is added this must run again, or the new table's pending
// counts are not carried over at the commit.
std::string BookkeepingTablesSql() {
  // The triggers count per statement, from its transition table: a copy of a million rows
  // costs one update of the counter, not a million. Within a transaction the counts gather in
  // settings local to it (undone with it, and with a savepoint rolled back), and the
  // transaction's row in engine_pending has its deferred trigger add them to engine_changes at
  // the commit: one update of a counter per transaction, since every update of the same row
  // within one transaction leaves a version the next one has to walk past.
  std::string tables = "ARRAY[";
  for (const TableLayout& layout : AllLayouts()) {
    // "ARRAY[" is 6 characters long, so a longer string already holds a name and needs a comma
    // first.
    if (tables.size() > 6) tables += ", ";
    tables += "'" + std::string(layout.name) + "'";
  }
  tables += "]";
  // Example: inserting 3 rows and deleting 1 in a transaction leaves 4 pending for the counter and
  // 2 for the rows; an update moves the counter alone. TRUNCATE writes to engine_changes at once:
  // a counter of 10 with 5 pending becomes 16, and both settings are cleared so that the commit
  // does not add them again. The setting vantaro.pending keeps later writes from inserting a
  // second engine_pending row, whose key is the transaction. A "rows" of NULL stays NULL when
  // counts are added.
  return R"sql(
CREATE TABLE IF NOT EXISTS engine_changes (tablename text COLLATE "C" NOT NULL PRIMARY KEY,
  counter bigint NOT NULL, "rows" bigint);
CREATE TABLE IF NOT EXISTS engine_pending (xact bigint NOT NULL PRIMARY KEY
  DEFAULT txid_current());
CREATE OR REPLACE FUNCTION engine_pending_count(name text) RETURNS bigint LANGUAGE sql STABLE
  AS $body$ SELECT coalesce(nullif(current_setting(name, true), '')::bigint, 0) $body$;
CREATE OR REPLACE FUNCTION engine_count_changes() RETURNS trigger LANGUAGE plpgsql AS $body$
DECLARE
  n bigint;
  counter_name text := 'vantaro.pending_counter.' || TG_TABLE_NAME;
  rows_name text := 'vantaro.pending_rows.' || TG_TABLE_NAME;
BEGIN
  IF TG_OP = 'TRUNCATE' THEN
    UPDATE engine_changes SET counter = counter + 1 + engine_pending_count(counter_name),
      "rows" = 0 WHERE tablename = TG_TABLE_NAME;
    PERFORM set_config(counter_name, '', true), set_config(rows_name, '', true);
    RETURN NULL;
  ELSIF TG_OP = 'DELETE' THEN
    SELECT count(*) INTO n FROM engine_old;
  ELSE
    SELECT count(*) INTO n FROM engine_new;
  END IF;
  IF n = 0 THEN
    RETURN NULL;
  END IF;
  IF current_setting('vantaro.pending', true) IS DISTINCT FROM 'on' THEN
    INSERT INTO engine_pending DEFAULT VALUES;
    PERFORM set_config('vantaro.pending', 'on', true);
  END IF;
  PERFORM set_config(counter_name, (engine_pending_count(counter_name) + n)::text, true);
  IF TG_OP <> 'UPDATE' THEN
    PERFORM set_config(rows_name, (engine_pending_count(rows_name)
      + CASE TG_OP WHEN 'INSERT' THEN n ELSE -n END)::text, true);
  END IF;
  RETURN NULL;
END
$body$;
CREATE OR REPLACE FUNCTION engine_apply_pending() RETURNS trigger LANGUAGE plpgsql AS $body$
DECLARE
  t text;
  c bigint;
  r bigint;
BEGIN
  FOREACH t IN ARRAY )sql" +
         tables + R"sql( LOOP
    c := engine_pending_count('vantaro.pending_counter.' || t);
    r := engine_pending_count('vantaro.pending_rows.' || t);
    IF c <> 0 OR r <> 0 THEN
      UPDATE engine_changes SET counter = counter + c, "rows" = "rows" + r WHERE tablename = t;
      PERFORM set_config('vantaro.pending_counter.' || t, '', true),
        set_config('vantaro.pending_rows.' || t, '', true);
    END IF;
  END LOOP;
  PERFORM set_config('vantaro.pending', '', true);
  DELETE FROM engine_pending WHERE xact = NEW.xact;
  RETURN NULL;
END
$body$;
DO $body$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = 'engine_pending'::regclass
                 AND tgname = 'engine_pending_apply') THEN
    CREATE CONSTRAINT TRIGGER engine_pending_apply AFTER INSERT ON engine_pending
      DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION engine_apply_pending();
  END IF;
END
$body$;
)sql";
}

// No foreign key ties pages to their file, so removing a file has to delete its rows from both
// tables.
std::string StoreTablesSql() {
  return R"sql(
CREATE TABLE IF NOT EXISTS engine_store_files (name text COLLATE "C" NOT NULL PRIMARY KEY,
  size bigint NOT NULL);
CREATE TABLE IF NOT EXISTS engine_store_pages (name text COLLATE "C" NOT NULL,
  page bigint NOT NULL, bytes bytea NOT NULL, PRIMARY KEY (name, page));
)sql";
}

std::string BookkeepingSql(const TableLayout& layout) {
  const std::string t(layout.name);
  const std::string table = Quoted(t);
  // The records are counted only for a new row of engine_changes; on a conflict the row there
  // keeps its counter and its "rows".
  std::string sql = "INSERT INTO engine_changes (tablename, counter, \"rows\") VALUES ('" + t +
                    "', 0, (SELECT count(*) FROM " + table + ")) ON CONFLICT DO NOTHING;\n";
  struct Trigger {
    const char* name;
    const char* event;
    const char* referencing;
  };
  // PostgreSQL allows a transition table only on a trigger for a single event, and none for
  // TRUNCATE, hence four triggers. The names engine_new and engine_old are the ones
  // engine_count_changes reads.
  for (const Trigger& trigger :
       {Trigger{"insert", "INSERT", " REFERENCING NEW TABLE AS engine_new FOR EACH STATEMENT"},
        Trigger{"update", "UPDATE", " REFERENCING NEW TABLE AS engine_new FOR EACH STATEMENT"},
        Trigger{"delete", "DELETE", " REFERENCING OLD TABLE AS engine_old FOR EACH STATEMENT"},
        Trigger{"truncate", "TRUNCATE", " FOR EACH STATEMENT"}}) {
    // HasBookkeeping looks for names of this same pattern, so the two must change together.
    const std::string name = "engine_" + t + "_" + trigger.name;
    sql += "DROP TRIGGER IF EXISTS " + name + " ON " + table + ";\n";
    sql += "CREATE TRIGGER " + name + " AFTER " + trigger.event + " ON " + table +
           trigger.referencing + " EXECUTE FUNCTION engine_count_changes();\n";
  }
  return sql;
}

// Stops at the first difference. Columns are compared by position, so the right columns in another
// order are a mismatch too.
ResultCode CheckTableSchema(Connection& conn, const TableLayout& layout, std::string* problem) {
  // to_regclass gives NULL for a missing table, so the query returns no rows instead of failing.
  // Dropped columns stay in pg_attribute and must be left out. For a key on columns 1 and 2,
  // attnum 2 is found at subscript 1, and 1 - 0 + 1 gives place 2.
  const char* sql =
      "SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull,"
      // int2vector counts from 0
      " coalesce(array_position(i.indkey::int2[], a.attnum) - array_lower(i.indkey::int2[], 1)"
      "   + 1, 0),"
      " coalesce((SELECT collname FROM pg_collation WHERE oid = a.attcollation), '')"
      " FROM pg_attribute a LEFT JOIN pg_index i ON i.indrelid = a.attrelid AND i.indisprimary"
      " WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped"
      " ORDER BY a.attnum";
  Params params;
  // Quoted, because to_regclass reads its text as an SQL identifier and would fold a bare name to
  // lower case.
  params.AddText(Quoted(layout.name));
  Result result;
  const ResultCode rc = conn.Query(sql, params, &result);
  if (rc != code::kOk) {
    if (problem != nullptr) *problem = conn.message();
    return rc;
  }
  const std::string table(layout.name);
  if (result.rows() == 0) {
    if (problem != nullptr) *problem = "table " + table + " is missing";
    return code::kTableNotFound;
  }
  auto mismatch = [&](const std::string& what) {
    if (problem != nullptr) *problem = "table " + table + ": " + what;
    return code::kTableStructureMismatch;
  };
  const std::vector<Column> expected = ExpectedColumns(layout);
  // Must come before the loop, which uses the index of an expected column as the row number of the
  // result.
  if (static_cast<std::size_t>(result.rows()) != expected.size()) {
    return mismatch("has " + std::to_string(result.rows()) + " columns, expected " +
                    std::to_string(expected.size()));
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int row = static_cast<int>(i);
    const Column& e = expected[i];
    const std::string name(result.Text(row, 0));
    const std::string where = "column " + std::to_string(i + 1) + " ";
    if (name != e.name) return mismatch(where + "is " + name + ", expected " + e.name);
    const std::string type(result.Text(row, 1));
    if (type != e.type)
      return mismatch(where + e.name + " has type " + type + ", expected " + e.type);
    if (result.Int64(row, 3) != e.key) {
      return mismatch(where + e.name + " has the wrong place in the primary key");
    }
    if ((result.Text(row, 2) == "t") != e.not_null) {
      return mismatch(where + e.name + (e.not_null ? " must be NOT NULL" : " must allow NULL"));
    }
    if (!e.collation.empty() && result.Text(row, 4) != e.collation) {
      return mismatch(where + e.name + " must be COLLATE \"C\" (keys sort by code point)");
    }
  }
  return code::kOk;
}

// `name_sql` is pasted in as an expression, so a literal must bring its own quotes. A setting
// never made reads as NULL and a cleared one as '', which the cast to bigint would reject; both
// become 0. engine_pending_count computes the same on the server.
std::string PendingCountSql(std::string_view name_sql) {
  return "coalesce(nullif(current_setting(" + std::string(name_sql) + ", true), '')::bigint, 0)";
}

// Without engine_pending, to_regclass gives NULL, no trigger matches and the count is 0, so an
// older database gives false and not an error.
ResultCode HasPendingCounts(Connection& conn, bool* present) {
  Result result;
  const ResultCode rc = conn.Exec(
      "SELECT count(*) FROM pg_trigger WHERE tgrelid = to_regclass('engine_pending')"
      " AND tgname = 'engine_pending_apply'",
      &result);
  if (rc != code::kOk) return rc;
  *present = result.rows() == 1 && result.Int64(0, 0) == 1;
  return code::kOk;
}

// *present counts only when kOk is returned; a failed query may leave it unset or holding the
// answer of the first step.
ResultCode HasBookkeeping(Connection& conn, const TableLayout& layout, bool* present) {
  const char* sql =
      "SELECT (SELECT count(*) FROM pg_trigger WHERE tgrelid = to_regclass($1) AND tgname IN"
      "   ('engine_' || $2 || '_insert', 'engine_' || $2 || '_update',"
      "    'engine_' || $2 || '_delete', 'engine_' || $2 || '_truncate')) = 4"
      " AND to_regclass('engine_changes') IS NOT NULL";
  Params params;
  params.AddText(Quoted(layout.name));
  params.AddText(layout.name);
  Result result;
  ResultCode rc = conn.Query(sql, params, &result);
  if (rc != code::kOk) return rc;
  *present = result.rows() == 1 && result.Int64(0, 0) == 1;
  if (!*present) return code::kOk;
  // The row is looked up by a second statement because one that names engine_changes fails
  // outright when that table does not exist.
  params.Clear();
  params.AddText(layout.name);
  rc = conn.Query("SELECT 1 FROM engine_changes WHERE tablename = $1", params, &result);
  if (rc != code::kOk) return rc;
  *present = result.rows() == 1;
  return code::kOk;
}

}  // namespace tables::pg
