// The tables of tables/layouts.h on a PostgreSQL server, and the engine's bookkeeping there.
// Private to tables/.
//
// Each table has the layout's columns in order, named in lower case ("articleno", "offset"):
// bigint for an integer field (as SQLite's INTEGER, so that a copy between the engines never
// meets a value one side cannot hold), text for a text or a date ('YYYY-MM-DD', as in SQLite),
// the key fields NOT NULL and the primary key, a text key COLLATE "C" so that keys sort by code
// point as in SQLite.
//
// Bookkeeping (engine_ prefix, as in a database file):
//   engine_changes (tablename, counter, rows)  one row per table: counter moves with every
//       changed row, rows is the number of records (NULL: count them). Statement triggers
//       engine_<table>_insert, _update, _delete and _truncate keep it, whoever writes: they
//       add to the settings vantaro.pending_counter.<table> and vantaro.pending_rows.<table>,
//       local to the transaction, and its first write puts a row into
//   engine_pending (xact)  one row per transaction that wrote, whose deferred constraint trigger
//       engine_pending_apply adds the pending counts at the commit and deletes the row. So the
//       counter row is updated once per transaction, however many writes it holds, and others
//       see the counter move at the commit, as before.
//   engine_store_files (name, size) and engine_store_pages (name, page, bytes): the store files
//       ("texts.res", "private.res") the database keeps, in pages of kStorePageBytes; a page
//       that is missing or short reads as zero bytes up to the file's size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tables/layouts.h"
#include "tables/pg_connection.h"
#include "tables/result_codes.h"

namespace tables::pg {

inline constexpr std::size_t kStorePageBytes = 8192;

// A column's name on the server: the layout's name in lower case.
std::string ColumnName(const FieldLayout& field);
// The name quoted for SQL ("offset" is a keyword).
std::string Quoted(std::string_view name);

// The CREATE TABLE of a table.
std::string CreateTableSql(const TableLayout& layout);
// engine_changes, engine_pending and the trigger functions (made anew when there).
std::string BookkeepingTablesSql();
// The store's tables (when missing).
std::string StoreTablesSql();
// The row of engine_changes and the triggers of one table (when missing).
std::string BookkeepingSql(const TableLayout& layout);

// Compares the table of `layout` on the server with the layout: kOk, kTableNotFound or
// kTableStructureMismatch (*problem, when given, says how in one English line). Only reads.
ResultCode CheckTableSchema(Connection& conn, const TableLayout& layout, std::string* problem);
// Whether the bookkeeping of `layout`'s table is all there (its four triggers and its row).
ResultCode HasBookkeeping(Connection& conn, const TableLayout& layout, bool* present);
// Whether engine_pending and its trigger are there: a database made before them still counts
// every write at once, and BookkeepingTablesSql brings it up to date.
ResultCode HasPendingCounts(Connection& conn, bool* present);
// The SQL of this transaction's counts not yet in engine_changes, for the setting named by the
// SQL text `name_sql` ('vantaro.pending_counter.<table>' or 'vantaro.pending_rows.<table>'):
// what a read of the counter or of the rows adds within the transaction that wrote.
std::string PendingCountSql(std::string_view name_sql);

}  // namespace tables::pg
