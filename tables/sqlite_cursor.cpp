/*
 * Reads and writes one table of an SQLite file through statements prepared from its layout.
 * Prepare has to succeed before other calls, as it builds the look-ups, the writes and the reads
 * of whole rows. Batches go through the statement set reads_ points at, which ChooseFields
 * switches, while Scan picks a set by its own mask. FetchRow keeps each row's key as stored, and
 * BindKey hands it back to SQLite to go on after that row or to change it. Inserts, updates and
 * deletes pass through Write, which raises the database's write_epoch_; Scan watches that number
 * to know when its open statement is out of date.
 */
#include "tables/sqlite_cursor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

#include "platform/streams/cp866.h"
#include "tables/field_conversion.h"
#include "tables/sqlite_database.h"
#include "tables/text_matcher.h"

namespace tables {
namespace {

// The name is wrapped as it stands, so layout names must hold no double quote themselves.
std::string Quoted(std::string_view name) {
  std::string s;
  s.reserve(name.size() + 2);
  s.push_back('"');
  s.append(name);
  s.push_back('"');
  return s;
}

// Lists the first count fields, or as many numbered parameters: count 2 and first_param 3 give
// "?3, ?4". Without parameters first_param is ignored, and callers pass 0.
std::string List(const TableLayout& layout, int count, std::string_view glue, int first_param,
                 bool with_params) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i > 0) s += glue;
    if (with_params) {
      s.push_back('?');
      s += std::to_string(first_param + i);
    } else {
      s += Quoted(layout.fields[i].name);
    }
  }
  return s;
}

}  // namespace

SqliteCursor::SqliteCursor(SqliteDatabase& database, const TableLayout& layout)
    : Cursor(database, layout) {
  // A key part's type is SQLite's own number for it.
  static_assert(kKeyInteger == SQLITE_INTEGER && kKeyReal == SQLITE_FLOAT &&
                kKeyText == SQLITE_TEXT && kKeyBlob == SQLITE_BLOB && kKeyNull == SQLITE_NULL);
}

SqliteCursor::~SqliteCursor() = default;

SqliteDatabase& SqliteCursor::db() const { return static_cast<SqliteDatabase&>(*database_); }

void SqliteCursor::CloseStatements() {
  // reads_ points into all_reads_ or some_reads_, so it is cleared before they free what it points
  // at.
  reads_ = nullptr;
  all_reads_.reset();
  some_reads_.clear();
  seek_.clear();
  exact_.Finalize();
  insert_.Finalize();
  update_.Finalize();
  delete_.Finalize();
  count_.Finalize();
  rows_.Finalize();
}

// For keys A, B and a further field C, after_key becomes SELECT "A", "B", "C" ... WHERE ("A", "B")
// > (?1, ?2) ORDER BY "A", "B" LIMIT ?3. The limit thus takes the parameter after the last key
// part, which ReadRows relies on. *out is set only when both statements are prepared.
ResultCode SqliteCursor::PrepareReads(std::vector<int> fields, std::unique_ptr<Reads>* out) const {
  sqlite3* db = this->db().db_;
  const int keys = layout_->key_fields;
  std::string columns;
  for (int field : fields) {
    if (!columns.empty()) columns += ", ";
    columns += Quoted(layout_->fields[field].name);
  }
  const std::string key_columns = "(" + List(*layout_, keys, ", ", 0, false) + ")";
  const std::string order = " ORDER BY " + List(*layout_, keys, ", ", 0, false);
  const std::string select = "SELECT " + columns + " FROM " + Quoted(layout_->name);
  auto reads = std::make_unique<Reads>();
  reads->fields = std::move(fields);
  int rc = reads->from_begin.Prepare(db, select + order + " LIMIT ?1");
  if (rc == SQLITE_OK) {
    rc = reads->after_key.Prepare(db, select + " WHERE " + key_columns + " > (" +
                                          List(*layout_, keys, ", ", 1, true) + ")" + order +
                                          " LIMIT ?" + std::to_string(keys + 1));
  }
  if (rc != SQLITE_OK) return FromSqlite(rc);
  *out = std::move(reads);
  return code::kOk;
}

ResultCode SqliteCursor::PrepareScan(Reads& reads) const {
  sqlite3* db = this->db().db_;
  const int keys = layout_->key_fields;
  std::string columns;
  for (int field : reads.fields) {
    if (!columns.empty()) columns += ", ";
    columns += Quoted(layout_->fields[field].name);
  }
  const std::string select = "SELECT " + columns + " FROM " + Quoted(layout_->name);
  const std::string order = " ORDER BY " + List(*layout_, keys, ", ", 0, false);
  int rc = reads.whole.Prepare(db, select + order);
  // One slot more than there are keys, so that after[j] can be indexed by j itself; slot 0 stays
  // unused.
  reads.after.resize(static_cast<std::size_t>(keys) + 1);
  // With keys A, B the loop makes after[1] as "A" > ?1 and after[2] as "A" = ?1 AND "B" > ?2. Each
  // after[j] therefore takes exactly j parameters. There is no LIMIT, since Scan decides when to
  // stop stepping.
  for (int j = 1; j <= keys && rc == SQLITE_OK; ++j) {
    std::string where;
    for (int i = 0; i < j; ++i) {
      if (i > 0) where += " AND ";
      where +=
          Quoted(layout_->fields[i].name) + (i + 1 < j ? " = ?" : " > ?") + std::to_string(i + 1);
    }
    rc = reads.after[static_cast<std::size_t>(j)].Prepare(db, select + " WHERE " + where + order);
  }
  return FromSqlite(rc);
}

ResultCode SqliteCursor::Prepare() {
  sqlite3* db = this->db().db_;
  const int fields = static_cast<int>(layout_->fields.size());
  const int keys = layout_->key_fields;
  const std::string table = Quoted(layout_->name);
  columns_ = List(*layout_, fields, ", ", 0, false);
  const std::string key_columns = "(" + List(*layout_, keys, ", ", 0, false) + ")";
  const std::string order = " ORDER BY " + List(*layout_, keys, ", ", 0, false);
  const std::string select = "SELECT " + columns_ + " FROM " + table;

  std::vector<int> every_field(static_cast<std::size_t>(fields));
  for (int i = 0; i < fields; ++i) every_field[static_cast<std::size_t>(i)] = i;
  if (ResultCode prepared = PrepareReads(std::move(every_field), &all_reads_);
      prepared != code::kOk) {
    return prepared;
  }
  // Until ChooseFields says otherwise, batches read every field.
  reads_ = all_reads_.get();
  int rc = SQLITE_OK;
  seek_.resize(static_cast<std::size_t>(keys) + 1);
  for (int n = 1; n <= keys && rc == SQLITE_OK; ++n) {
    std::string equal;
    for (int i = 0; i < n; ++i) {
      if (i > 0) equal += " AND ";
      equal += Quoted(layout_->fields[i].name) + " = ?" + std::to_string(i + 1);
    }
    // The comparison is selected as one more column behind the fields, so a single look-up tells
    // both the nearest row and whether it matches exactly. For n = 1 with keys A, B: WHERE ("A")
    // >= (?1) ORDER BY "A", "B" LIMIT 1, with ("A" = ?1) as the extra column. Ordering by the
    // whole key makes the first of several matching rows the one found.
    rc = seek_[n].Prepare(db, "SELECT " + columns_ + ", (" + equal + ") FROM " + table +
                                  " WHERE (" + List(*layout_, n, ", ", 0, false) + ") >= (" +
                                  List(*layout_, n, ", ", 1, true) + ")" + order + " LIMIT 1");
  }
  const std::string where_key = " WHERE " + key_columns + " = (";
  if (rc == SQLITE_OK) {
    rc = exact_.Prepare(db, select + where_key + List(*layout_, keys, ", ", 1, true) + ")");
  }
  if (rc == SQLITE_OK) {
    rc = insert_.Prepare(db, "INSERT INTO " + table + " (" + columns_ + ") VALUES (" +
                                 List(*layout_, fields, ", ", 1, true) + ")");
  }
  if (rc == SQLITE_OK) {
    std::string sets;
    for (int i = 0; i < fields; ++i) {
      if (i > 0) sets += ", ";
      sets += Quoted(layout_->fields[i].name) + " = ?" + std::to_string(i + 1);
    }
    // The new values take the first parameters and the old key those after them: with 5 fields and
    // 2 keys, ?1 to ?5 are set and ?6, ?7 find the row. Keeping them apart lets an update change
    // the key itself.
    rc = update_.Prepare(db, "UPDATE " + table + " SET " + sets + where_key +
                                 List(*layout_, keys, ", ", fields + 1, true) + ")");
  }
  if (rc == SQLITE_OK) {
    rc = delete_.Prepare(
        db, "DELETE FROM " + table + where_key + List(*layout_, keys, ", ", 1, true) + ")");
  }
  if (rc == SQLITE_OK) rc = count_.Prepare(db, "SELECT count(*) FROM " + table);
  if (rc != SQLITE_OK) return FromSqlite(rc);
  // The cursor's starting point for noticing changes: the epoch counts writes made through this
  // connection's object, the counter is read from the database.
  seen_epoch_ = this->db().write_epoch_;
  return this->db().ReadChangeCounter(layout_->index, &seen_counter_);
}

void SqliteCursor::FetchRow(const Statement& st, Row* row, const std::vector<int>* fields) const {
  // Called once per row of every scan: one column call per field where the type allows it, and
  // texts and dates only copied; they are converted when somebody gets them.
  const int columns = StartRow(row, fields);
  sqlite3_stmt* stmt = st.get();
  for (int c = 0; c < columns; ++c) {
    // Column and field numbers differ when only some fields are read: with fields {0, 1, 4},
    // column 2 fills values[4].
    const int i = fields != nullptr ? (*fields)[static_cast<std::size_t>(c)] : c;
    FieldValue& v = row->values[static_cast<std::size_t>(i)];
    const FieldLayout& f = layout_->fields[static_cast<std::size_t>(i)];
    int type = SQLITE_NULL;
    if (f.type == FieldType::kText || f.type == FieldType::kDate) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
      // The length is asked for after the text, because sqlite3_column_text may convert the value
      // and the length has to be that of the converted bytes.
      const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
      if (text == nullptr || (bytes == 0 && f.type == FieldType::kText)) {
        v.state = FieldValue::State::kBlank;  // an empty text reads as blank
        if (text != nullptr) type = SQLITE_TEXT;
      } else {
        type = SQLITE_TEXT;
        // A date another program stored as a number is no date, whatever its digits say.
        v.state = f.type == FieldType::kDate && sqlite3_column_type(stmt, c) != SQLITE_TEXT
                      ? FieldValue::State::kInvalid
                      : FieldValue::State::kStored;
        v.text.assign(text, bytes);
      }
    } else {
      type = sqlite3_column_type(stmt, c);
      if (type == SQLITE_INTEGER) {
        v.state = FieldValue::State::kSet;
        v.number = sqlite3_column_int64(stmt, c);
      } else {
        // A real, text or blob in a number field is marked invalid instead of being converted, so
        // it cannot pass for a number.
        v.state = type == SQLITE_NULL ? FieldValue::State::kBlank : FieldValue::State::kInvalid;
      }
    }
    // The key is kept apart from the values because they lose detail: an empty text and NULL both
    // read as blank, yet only the exact stored form finds the row again.
    if (i < layout_->key_fields) {
      KeyPart& k = row->key[static_cast<std::size_t>(i)];
      if (type == SQLITE_INTEGER) {
        k.type = type;
        k.number = v.number;
      } else {
        // Text keys, and anything another program stored in a key column, kept as stored.
        k.type = sqlite3_column_type(stmt, c);
        if (k.type == SQLITE_INTEGER) {
          k.number = st.ColumnInt64(c);
        } else if (k.type == SQLITE_FLOAT) {
          k.real = sqlite3_column_double(stmt, c);
        } else if (k.type != SQLITE_NULL) {
          // Texts and blobs share k.text; k.type tells BindKey which of the two to bind.
          k.text.assign(st.ColumnText(c));
        }
      }
    }
  }
}

// Binds the first parts fields of the key, which may be fewer than the table has: Scan binds only
// as many as its current statement takes. Each part goes back under its stored type, since SQLite
// sorts numbers, texts and blobs as separate classes.
void SqliteCursor::BindKey(Statement& st, int first_param, const std::vector<KeyPart>& key,
                           int parts) const {
  for (int i = 0; i < parts; ++i) {
    const KeyPart& k = key[i];
    const int p = first_param + i;
    switch (k.type) {
      case SQLITE_INTEGER:
        st.BindInt64(p, k.number);
        break;
      case SQLITE_FLOAT:
        sqlite3_bind_double(st.get(), p, k.real);
        break;
      case SQLITE_TEXT:
        st.BindText(p, k.text);
        break;
      case SQLITE_BLOB:
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the key may change or go away while
        // the statement still holds it.
        sqlite3_bind_blob(st.get(), p, k.text.data(), static_cast<int>(k.text.size()),
                          SQLITE_TRANSIENT);
        break;
      default:
        st.BindNull(p);
        break;
    }
  }
}

void SqliteCursor::BindValue(Statement& st, int param, int field, const FieldValue& value) const {
  if (value.state != FieldValue::State::kSet) {
    st.BindNull(param);
    return;
  }
  switch (layout_->fields[field].type) {
    case FieldType::kInt16:
    case FieldType::kInt32:
      st.BindInt64(param, value.number);
      break;
    case FieldType::kDate:
      st.BindText(param, FormatDate(value.number));
      break;
    case FieldType::kText:
      // Texts are CP866 in memory and UTF-8 in the file, so the stored bytes can differ in number
      // from the field's own.
      st.BindText(param, streams::Cp866ToUtf8(value.text));
      break;
  }
}

// Finds the first row whose leading key fields are at or after the cursor's values; *equal tells
// whether those fields match. Finding nothing is kOk with *found false, and *equal is then left
// untouched.
ResultCode SqliteCursor::SeekRow(int fields, Row* row, bool* found, bool* equal) {
  Statement& st = seek_[fields];
  const std::vector<FieldValue>& v = values();
  for (int i = 0; i < fields; ++i) {
    if (v[i].state == FieldValue::State::kSet) {
      BindValue(st, i + 1, i, v[i]);
    } else if (layout_->fields[i].type == FieldType::kText) {
      // A field without a value is bound as the lowest one of its kind, because a comparison with
      // NULL is never true and could hide every row. With keys (7, blank), the search becomes (7,
      // lowest) and lands on the first row of 7.
      st.BindText(i + 1, "");
    } else {
      st.BindInt64(i + 1, std::numeric_limits<std::int64_t>::min());
    }
  }
  const int rc = st.Step();
  *found = rc == SQLITE_ROW;
  if (rc != SQLITE_ROW) {
    st.Reset();
    return rc == SQLITE_DONE ? code::kOk : FromSqlite(rc);
  }
  *equal = st.ColumnInt64(static_cast<int>(layout_->fields.size())) != 0;
  FetchRow(st, row);
  // Reset only after FetchRow has copied the row, as the text pointers die with it. Outside a
  // transaction an unreset statement would also keep SQLite's read lock and hold up writers.
  st.Reset();
  return code::kOk;
}

ResultCode SqliteCursor::ReadRows(const std::vector<KeyPart>* after, int limit,
                                  std::vector<Row>* rows, std::size_t* n) {
  Statement& st = after == nullptr ? reads_->from_begin : reads_->after_key;
  int limit_param = 1;
  if (after != nullptr) {
    BindKey(st, 1, *after, layout_->key_fields);
    limit_param = layout_->key_fields + 1;
  }
  st.BindInt64(limit_param, limit);
  // The vector only grows, so later batches reuse its rows; *n, not the size, says how many are
  // valid. LIMIT keeps count within the size set here.
  if (rows->size() < static_cast<std::size_t>(limit)) rows->resize(static_cast<std::size_t>(limit));
  std::size_t count = 0;
  int rc;
  const std::vector<int>* fields = reads_ == all_reads_.get() ? nullptr : &reads_->fields;
  while ((rc = st.Step()) == SQLITE_ROW) FetchRow(st, &(*rows)[count++], fields);
  st.Reset();
  *n = rc == SQLITE_DONE ? count : 0;
  // An error part way sets *n to 0, so rows already fetched are not taken for a complete batch.
  return rc == SQLITE_DONE ? code::kOk : FromSqlite(rc);
}

ResultCode SqliteCursor::ReadRow(const std::vector<KeyPart>& key, Row* row, bool* found) {
  BindKey(exact_, 1, key, layout_->key_fields);
  const int rc = exact_.Step();
  *found = rc == SQLITE_ROW;
  if (rc == SQLITE_ROW) FetchRow(exact_, row);
  exact_.Reset();
  // A missing row is no error: the result is kOk and *found is false.
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? code::kOk : FromSqlite(rc);
}

ResultCode SqliteCursor::ChooseFields(std::uint32_t mask) {
  ResultCode rc = code::kOk;
  Reads* reads = ReadsOf(mask, &rc);
  if (reads == nullptr) return rc;
  // Switched only once the new set is prepared; on failure the previous choice stays in use.
  reads_ = reads;
  return code::kOk;
}

// One write in its own transaction, bracketed against other stations' locks. Keeps the change
// counter as seen when nobody else changed the table since this cursor last looked.
ResultCode SqliteCursor::Write(Statement& st, bool has_row, int* changes) {
  SqliteDatabase& db = this->db();
  // SQLite's lock first, waiting for it when another station has it; the bracket against table
  // and row locks then lasts only as long as the write itself.
  ResultCode result = db.BeginTransaction();
  bool bracketed = false;
  if (result == code::kOk && db.engine().is_network()) {
    std::string holder;
    // An update or delete names its row by the hash of the current key; an insert has no row yet
    // and passes has_row as false.
    result = db.locks_->BeginWrite(layout_->index, has_row, has_row ? RowHash(current_.key) : 0,
                                   &holder);
    if (result == code::kOk) {
      bracketed = true;
    } else {
      db.lock_holder_ = holder;
    }
  }
  std::int64_t before = 0;
  std::int64_t after = 0;
  // Both counter readings happen inside the transaction, so no other station can write between
  // them and the change itself.
  if (result == code::kOk) result = db.ReadChangeCounter(layout_->index, &before);
  if (result == code::kOk) {
    const int rc = st.Step();
    result = FromSqlite(rc);
    *changes = sqlite3_changes(db.db_);
  }
  st.Reset();
  if (result == code::kOk) result = db.ReadChangeCounter(layout_->index, &after);
  // Autocommit is off only while a transaction is open. It can be on already when the beginning
  // failed or SQLite rolled back by itself, and then there is nothing to finish.
  if (sqlite3_get_autocommit(db.db_) == 0) {
    const ResultCode finished = db.FinishTransaction(result == code::kOk);
    // A failed commit makes the write a failure, but an earlier error is kept, as it is the cause.
    if (result == code::kOk) result = finished;
  }
  // Released after the commit or rollback, so the bracket covers the moment the change becomes
  // final.
  if (bracketed) db.locks_->EndWrite();
  // Raised even after a failure: whatever was read ahead is then looked at again rather than
  // relied on.
  ++db.write_epoch_;
  // Seen 7, before 7, after 8: only this write happened, and 8 is now known. Seen 7 but before 9:
  // somebody else wrote too, so 7 stays and the difference still shows at the next look.
  if (result == code::kOk && before == seen_counter_) seen_counter_ = after;
  return result;
}

ResultCode SqliteCursor::WriteRow(WriteKind kind, int* changes) {
  const int fields = static_cast<int>(layout_->fields.size());
  if (kind == WriteKind::kDelete) {
    // A delete needs only the key of the current record, so current_.key must be filled before a
    // delete or an update.
    BindKey(delete_, 1, current_.key, layout_->key_fields);
    return Write(delete_, true, changes);
  }
  const bool update = kind == WriteKind::kUpdate;
  Statement& st = update ? update_ : insert_;
  const std::vector<FieldValue>& v = values();
  for (int i = 0; i < fields; ++i) BindValue(st, i + 1, i, v[i]);
  if (update) BindKey(st, fields + 1, current_.key, layout_->key_fields);
  return Write(st, update, changes);
}

ResultCode SqliteCursor::CountRows(std::int64_t* count) {
  // The bookkeeping's row count when it keeps one (a NULL or a missing column means it does
  // not: bookkeeping made by an older build), else a count of the table.
  if (!rows_.prepared() && !rows_unavailable_) {
    // A failed preparation is remembered, so later calls go straight to counting instead of trying
    // it again.
    rows_unavailable_ =
        rows_.Prepare(db().db_, "SELECT Rows FROM engine_changes WHERE TableName = ?1") !=
        SQLITE_OK;
  }
  if (rows_.prepared()) {
    rows_.BindText(1, layout_->name);
    const int rc = rows_.Step();
    const bool kept = rc == SQLITE_ROW && rows_.ColumnType(0) == SQLITE_INTEGER;
    const std::int64_t rows = kept ? rows_.ColumnInt64(0) : 0;
    rows_.Reset();
    // A negative count cannot be right and falls through to counting the table, as does a table
    // without a bookkeeping row. Other failures are returned.
    if (kept && rows >= 0) {
      *count = rows;
      return code::kOk;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return FromSqlite(rc);
  }
  const int rc = count_.Step();
  if (rc == SQLITE_ROW) *count = count_.ColumnInt64(0);
  count_.Reset();
  return rc == SQLITE_ROW ? code::kOk : FromSqlite(rc);
}

// With 5 fields, mask 31 is the complete set and gives all_reads_; mask 19 (1 + 2 + 16) gives
// fields {0, 1, 4}. The key's bits must be set, because FetchKey takes the first columns for the
// key. Pointers handed out stay valid while more masks are added, since each Reads has its own
// allocation.
SqliteCursor::Reads* SqliteCursor::ReadsOf(std::uint32_t mask, ResultCode* rc) {
  *rc = code::kOk;
  const int count = static_cast<int>(layout_->fields.size());
  if (mask == (1u << count) - 1) return all_reads_.get();
  std::unique_ptr<Reads>& reads = some_reads_[mask];
  if (reads == nullptr) {
    std::vector<int> chosen;
    for (int i = 0; i < count; ++i) {
      if ((mask & (1u << i)) != 0) chosen.push_back(i);
    }
    *rc = PrepareReads(std::move(chosen), &reads);
    if (*rc != code::kOk) {
      // The look-up above has already made an empty entry for the mask; it is taken out again
      // after a failure.
      some_reads_.erase(mask);
      return nullptr;
    }
  }
  return reads.get();
}

// Reads the key alone, for a row Scan passes over without fetching it.
void SqliteCursor::FetchKey(const Statement& st, std::vector<KeyPart>* key) const {
  key->resize(static_cast<std::size_t>(layout_->key_fields));
  for (int c = 0; c < layout_->key_fields; ++c) {
    KeyPart& k = (*key)[static_cast<std::size_t>(c)];
    k.type = st.ColumnType(c);
    if (k.type == SQLITE_INTEGER) {
      k.number = st.ColumnInt64(c);
    } else if (k.type == SQLITE_FLOAT) {
      k.real = sqlite3_column_double(st.get(), c);
    } else if (k.type != SQLITE_NULL) {
      k.text.assign(st.ColumnText(c));
    }
  }
}

// Hands the rows to the callback in key order, starting with whole. When a write or the end of a
// time slice makes the open statement stale, it goes on after the last key with the statements of
// reads->after, from the longest shared prefix to the shortest. After key (3, 7), after[2] gives
// the rows with A = 3 and B > 7, then after[1] those with A > 3.
ResultCode SqliteCursor::Scan(std::uint32_t mask, const std::function<bool()>& row,
                              const ScanFilter& filter, std::int64_t* passed) {
  ResultCode rc = code::kOk;
  Reads* reads = ReadsOf(mask, &rc);
  if (reads != nullptr && !reads->whole.prepared()) rc = PrepareScan(*reads);
  if (rc != code::kOk) return rc;
  const std::vector<int>* chosen = reads == all_reads_.get() ? nullptr : &reads->fields;
  // The statement's column of the filter's field.
  int filter_column = -1;
  if (filter.matcher != nullptr) {
    filter_column = filter.field - 1;
    if (chosen != nullptr) {
      // filter.field counts from 1. Field 5 among {0, 1, 4} is looked up as 4 and found in column
      // 2, so the filter's field has to be in the mask.
      filter_column = static_cast<int>(std::find(chosen->begin(), chosen->end(), filter.field - 1) -
                                       chosen->begin());
    }
  }
  const auto filter_width =
      filter.matcher != nullptr
          ? static_cast<std::size_t>(
                layout_->fields[static_cast<std::size_t>(filter.field - 1)].width)
          : 0;
  const int keys = layout_->key_fields;

  using Clock = std::chrono::steady_clock;
  std::vector<KeyPart> last;  // the key of the last row read; empty before the first
  int stage = keys;           // which of reads->after goes on after `last`
  bool any = false;
  std::int64_t passed_over = 0;
  for (;;) {
    Statement& st = last.empty() ? reads->whole : reads->after[static_cast<std::size_t>(stage)];
    if (!last.empty()) BindKey(st, 1, last, stage);
    const auto slice_end = Clock::now() + std::chrono::milliseconds(kScanSliceMilliseconds);
    bool again = false;  // the statement was left early: go on after `last` anew
    int step;
    int rows = 0;
    while ((step = st.Step()) == SQLITE_ROW) {
      // A row the filter rules out on the bytes SQLite holds is neither read nor handed over.
      if (filter_column >= 0 && filter.matcher->filtering()) {
        const std::string_view stored = st.ColumnText(filter_column);
        if (!filter.matcher->MayHoldStored(stored, filter_width)) {
          ++passed_over;
          // The clock is read only at every 256th row, as asking at each one would cost time on
          // long scans.
          if (++rows % 256 == 0 && Clock::now() >= slice_end) {
            // Passed-over rows do not update last, so the key is taken here; otherwise the new
            // statement would step over the same rows again.
            FetchKey(st, &last);
            again = true;
            break;
          }
          continue;
        }
      }
      FetchRow(st, &current_, chosen);
      place_ = Place::kOnRecord;
      any = true;
      // Swapping hands the row to the cursor without copying its texts, and the old buffers serve
      // the next fetch.
      std::swap(values(), current_.values);
      current_stale_ = true;  // a ReadCurrent in `row` reads the whole record by its key
      // Copied before the callback runs, because the callback may use the cursor and change
      // current_.
      last = current_.key;
      seen_epoch_ = db().write_epoch_;
      // Noted before the callback, so that a write made inside it shows as a difference
      // afterwards.
      const std::uint64_t epoch = db().write_epoch_;
      if (passed != nullptr) *passed = passed_over;
      // The callback stops the scan by returning false; the result is then kOk, not kEndOfTable.
      if (!row()) {
        st.Reset();
        return code::kOk;
      }
      // A write shows in the rows after it only through a new statement; so does every other
      // station's write once the slice is over.
      if (db().write_epoch_ != epoch || (++rows % 256 == 0 && Clock::now() >= slice_end)) {
        again = true;
        break;
      }
    }
    // SQLite refuses new bindings on a statement that is still running, so it is reset before the
    // loop binds it again.
    st.Reset();
    if (passed != nullptr) *passed = passed_over;
    if (step != SQLITE_ROW && step != SQLITE_DONE) return FromSqlite(step);
    if (again) {
      // After a restart the search begins again at the longest prefix, as rows sharing all but the
      // final key field may still follow.
      stage = keys;
      continue;
    }
    // When whole runs to its end nothing is left, whereas a statement from after covers only its
    // own prefix. Rows read at this stage share their first stage - 1 fields with last, so last
    // still fits the next, shorter one even if it has moved on.
    if (!last.empty() && stage > 1 && &st != &reads->whole) {
      --stage;  // the rows equal to `last` in one field less
      continue;
    }
    // Only a scan that handed over no row moves the cursor past the end; otherwise its place is
    // left alone.
    if (!any) place_ = Place::kAfterLast;
    return code::kEndOfTable;
  }
}

}  // namespace tables
