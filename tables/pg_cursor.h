// A cursor on a table of a database on a server (pg_database.h). Private to tables/; callers
// hold a Cursor, whose contract is in cursor.h.
//
// Every read is one round trip of a prepared statement: a search one indexed look-up
// (`(keys) >= ($…)` with LIMIT 1), a batch of Next the rows after the current key. Values come
// as text: integers are read at once, texts and dates stay as the server sent them (UTF-8,
// 'YYYY-MM-DD') until somebody gets them, as on a file.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "tables/cursor.h"
#include "tables/pg_connection.h"

namespace tables {

class PgDatabase;

class PgCursor final : public Cursor {
 public:
  ~PgCursor() override;

 private:
  friend class PgDatabase;
  PgCursor(PgDatabase& database, const TableLayout& layout);

  // The statements that read batches, for one choice of fields (0-based, ascending, the key
  // fields first); column c of a row they give is field fields[c].
  struct Reads {
    std::vector<int> fields;
    pg::Statement from_begin;
    pg::Statement after_key;
  };

  ResultCode SeekRow(int fields, Row* row, bool* found, bool* equal) override;
  ResultCode ReadRows(const std::vector<KeyPart>* after, int limit, std::vector<Row>* rows,
                      std::size_t* n) override;
  ResultCode ReadRow(const std::vector<KeyPart>& key, Row* row, bool* found) override;
  ResultCode ChooseFields(std::uint32_t mask) override;
  ResultCode WriteRow(WriteKind kind, int* changes) override;
  // One COPY of the rows, with the table's bracket on a network engine.
  ResultCode WriteRows(std::vector<Row>& rows) override;
  ResultCode CountRows(std::int64_t* count) override;
  void CloseStatements() override {}

  PgDatabase& db() const;
  ResultCode Prepare();
  Reads MakeReads(std::vector<int> fields) const;
  // Row `r` of `result`, whose columns are `fields` (nullptr: every field in order).
  void FetchRow(const pg::Result& result, int r, Row* row,
                const std::vector<int>* fields = nullptr) const;
  void BindKey(pg::Params* params, const std::vector<KeyPart>& key, int parts) const;
  // A field value in the server's form: UTF-8 texts, 'YYYY-MM-DD' dates, NULL blanks.
  void BindValue(pg::Params* params, int field, const FieldValue& value) const;
  // A text parameter's cast for field i: "::bigint" or "::text".
  std::string Cast(int field) const;

  Reads all_reads_;
  std::map<std::uint32_t, Reads> some_reads_;
  Reads* reads_ = nullptr;
  std::vector<pg::Statement> seek_;  // by number of key fields compared, 1-based
  pg::Statement exact_;
  pg::Statement insert_;
  std::string copy_sql_;  // COPY of every column FROM STDIN
  std::string copy_data_;
  pg::Statement update_;
  pg::Statement delete_;
  pg::Statement count_;
  pg::Statement rows_;  // the bookkeeping's row count
  pg::Params params_;
  pg::Params write_params_;  // apart: a write may read the row while its parameters stand
  pg::Result result_;
};

}  // namespace tables
