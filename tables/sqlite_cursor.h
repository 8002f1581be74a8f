// A cursor on a table of a database file (sqlite_database.h). Private to tables/; callers hold a
// Cursor, whose contract is in cursor.h.
//
// Every read is one prepared statement: a search is one indexed look-up (`(keys) >= (?)` with
// LIMIT 1), a batch of Next one statement over the rows after the current key, and ScanRows one
// statement that steps over the rows in the order SQLite keeps them.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "tables/cursor.h"
#include "tables/sqlite_statement.h"

namespace tables {

class SqliteDatabase;

class SqliteCursor final : public Cursor {
 public:
  ~SqliteCursor() override;

 private:
  friend class SqliteDatabase;
  SqliteCursor(SqliteDatabase& database, const TableLayout& layout);

  // The statements that read batches of rows, for one choice of fields (0-based, ascending, the
  // key fields first); column c of a row they give is field fields[c].
  struct Reads {
    std::vector<int> fields;
    Statement from_begin;
    Statement after_key;
    // For ScanRows, prepared on its first use: every row, and the rows after a key in the
    // shape SQLite steps through without comparing each row with the key: after[j] (j = 1 ..
    // key fields) holds the rows equal to the key in its first j - 1 fields and greater in
    // field j, so after[n] .. after[1] in turn give every row after it.
    Statement whole;
    std::vector<Statement> after;
  };

  ResultCode SeekRow(int fields, Row* row, bool* found, bool* equal) override;
  ResultCode ReadRows(const std::vector<KeyPart>* after, int limit, std::vector<Row>* rows,
                      std::size_t* n) override;
  ResultCode ReadRow(const std::vector<KeyPart>& key, Row* row, bool* found) override;
  ResultCode ChooseFields(std::uint32_t mask) override;
  ResultCode WriteRow(WriteKind kind, int* changes) override;
  ResultCode CountRows(std::int64_t* count) override;
  void CloseStatements() override;
  ResultCode Scan(std::uint32_t mask, const std::function<bool()>& row, const ScanFilter& filter,
                  std::int64_t* passed) override;

  SqliteDatabase& db() const;
  ResultCode Prepare();
  ResultCode PrepareReads(std::vector<int> fields, std::unique_ptr<Reads>* out) const;
  ResultCode PrepareScan(Reads& reads) const;
  // The reads of the fields of `mask` (bits of 0-based fields, the key's included), prepared
  // once; nullptr with *rc on failure.
  Reads* ReadsOf(std::uint32_t mask, ResultCode* rc);

  // A row of `st`, whose columns are `fields` (nullptr: every field in order). Texts and dates
  // stay as stored until they are got; the fields not among them become kNotRead.
  void FetchRow(const Statement& st, Row* row, const std::vector<int>* fields = nullptr) const;
  // The key of the row `st` stands on, whose first columns are the key fields.
  void FetchKey(const Statement& st, std::vector<KeyPart>* key) const;
  void BindKey(Statement& st, int first_param, const std::vector<KeyPart>& key, int parts) const;
  // Binds field values in the database's form (UTF-8 texts, 'YYYY-MM-DD' dates, NULL blanks).
  void BindValue(Statement& st, int param, int field, const FieldValue& value) const;
  // One write in its own transaction, bracketed against other stations' locks.
  ResultCode Write(Statement& st, bool has_row, int* changes);

  std::string columns_;  // "c1, c2, ..." in field order
  // Batches of every field, and of the fields chosen by ReadOnlyFields (by bit mask of fields,
  // prepared once); reads_ is the one in use.
  std::unique_ptr<Reads> all_reads_;
  std::map<std::uint32_t, std::unique_ptr<Reads>> some_reads_;
  Reads* reads_ = nullptr;
  std::vector<Statement> seek_;  // by number of key fields compared, 1-based
  Statement exact_;
  Statement insert_;
  Statement update_;
  Statement delete_;
  Statement count_;
  Statement rows_;  // the bookkeeping's row count
  bool rows_unavailable_ = false;
};

}  // namespace tables
