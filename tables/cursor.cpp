#include "tables/cursor.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>

#include "platform/streams/cp866.h"
#include "tables/database.h"
#include "tables/field_conversion.h"
#include "tables/text_matcher.h"

namespace tables {
namespace {

constexpr int kFirstBatch = 16;  // small after a search: callers often read a few rows only
constexpr int kLargestBatch = 1024;

std::string Quoted(std::string_view name) {
  std::string s;
  s.reserve(name.size() + 2);
  s.push_back('"');
  s.append(name);
  s.push_back('"');
  return s;
}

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

Cursor::Cursor(Database& database, const TableLayout& layout)
    : database_(&database), layout_(&layout), record_(layout) {
  current_.values.resize(layout.fields.size());
}

Cursor::~Cursor() {
  if (database_ != nullptr) {
    database_->cursors_.erase(this);
    Close();
  }
}

void Cursor::Close() {
  if (database_ == nullptr) return;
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
  --database_->engine_->open_cursors_;
  database_ = nullptr;
}

bool Cursor::is_network() const { return database_ != nullptr && database_->engine_->network_; }

Engine* Cursor::engine() const { return database_ != nullptr ? database_->engine_ : nullptr; }

const std::string& Cursor::lock_holder() const {
  static const std::string kNone;
  return database_ != nullptr ? database_->lock_holder_ : kNone;
}

ResultCode Cursor::PrepareReads(std::vector<int> fields, std::unique_ptr<Reads>* out) const {
  sqlite3* db = database_->db_;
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

ResultCode Cursor::PrepareScan(Reads& reads) const {
  sqlite3* db = database_->db_;
  const int keys = layout_->key_fields;
  std::string columns;
  for (int field : reads.fields) {
    if (!columns.empty()) columns += ", ";
    columns += Quoted(layout_->fields[field].name);
  }
  const std::string select = "SELECT " + columns + " FROM " + Quoted(layout_->name);
  const std::string order = " ORDER BY " + List(*layout_, keys, ", ", 0, false);
  int rc = reads.whole.Prepare(db, select + order);
  reads.after.resize(static_cast<std::size_t>(keys) + 1);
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

ResultCode Cursor::Prepare() {
  sqlite3* db = database_->db_;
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
  reads_ = all_reads_.get();
  int rc = SQLITE_OK;
  seek_.resize(static_cast<std::size_t>(keys) + 1);
  for (int n = 1; n <= keys && rc == SQLITE_OK; ++n) {
    std::string equal;
    for (int i = 0; i < n; ++i) {
      if (i > 0) equal += " AND ";
      equal += Quoted(layout_->fields[i].name) + " = ?" + std::to_string(i + 1);
    }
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
    rc = update_.Prepare(db, "UPDATE " + table + " SET " + sets + where_key +
                                 List(*layout_, keys, ", ", fields + 1, true) + ")");
  }
  if (rc == SQLITE_OK) {
    rc = delete_.Prepare(
        db, "DELETE FROM " + table + where_key + List(*layout_, keys, ", ", 1, true) + ")");
  }
  if (rc == SQLITE_OK) rc = count_.Prepare(db, "SELECT count(*) FROM " + table);
  if (rc != SQLITE_OK) return FromSqlite(rc);
  seen_epoch_ = database_->write_epoch_;
  return database_->ReadChangeCounter(layout_->index, &seen_counter_);
}

void Cursor::FetchRow(const Statement& st, Row* row, const std::vector<int>* fields) const {
  // Called once per row of every scan: one column call per field where the type allows it, and
  // texts and dates only copied; they are converted when somebody gets them.
  const int field_count = static_cast<int>(layout_->fields.size());
  const int columns = fields != nullptr ? static_cast<int>(fields->size()) : field_count;
  row->values.resize(static_cast<std::size_t>(field_count));
  row->key.resize(static_cast<std::size_t>(layout_->key_fields));
  if (columns < field_count) {
    for (FieldValue& v : row->values) v.state = FieldValue::State::kNotRead;
  }
  sqlite3_stmt* stmt = st.get();
  for (int c = 0; c < columns; ++c) {
    const int i = fields != nullptr ? (*fields)[static_cast<std::size_t>(c)] : c;
    FieldValue& v = row->values[static_cast<std::size_t>(i)];
    const FieldLayout& f = layout_->fields[static_cast<std::size_t>(i)];
    int type = SQLITE_NULL;
    if (f.type == FieldType::kText || f.type == FieldType::kDate) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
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
        v.state = type == SQLITE_NULL ? FieldValue::State::kBlank : FieldValue::State::kInvalid;
      }
    }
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
          k.text.assign(st.ColumnText(c));
        }
      }
    }
  }
}

void Cursor::BindKey(Statement& st, int first_param, const std::vector<KeyPart>& key,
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
        sqlite3_bind_blob(st.get(), p, k.text.data(), static_cast<int>(k.text.size()),
                          SQLITE_TRANSIENT);
        break;
      default:
        st.BindNull(p);
        break;
    }
  }
}

void Cursor::BindValue(Statement& st, int param, int field, const FieldValue& value) const {
  if (value.state != FieldValue::State::kSet) {
    st.BindNull(param);
    return;
  }
  switch (layout_->fields[field].type) {
    case FieldType::kInt16:
    case FieldType::kInt32:
      st.BindInt64(param, value.number);
      break;
    case FieldType::kDate: {
      char text[16];
      const auto n = std::snprintf(
          text, sizeof text, "%04d-%02d-%02d", static_cast<int>(value.number / 10000),
          static_cast<int>(value.number / 100 % 100), static_cast<int>(value.number % 100));
      st.BindText(param, std::string_view(text, static_cast<std::size_t>(n)));
      break;
    }
    case FieldType::kText:
      st.BindText(param, streams::Cp866ToUtf8(value.text));
      break;
  }
}

// The key of the buffer as the database would store it: what a write of the buffer stores.
void Cursor::KeyFromRecord(std::vector<KeyPart>* key) const {
  key->resize(static_cast<std::size_t>(layout_->key_fields));
  for (int i = 0; i < layout_->key_fields; ++i) {
    const FieldValue& v = record_.values_[i];
    KeyPart& k = (*key)[i];
    if (v.state != FieldValue::State::kSet) {
      k.type = SQLITE_NULL;
    } else if (layout_->fields[i].type == FieldType::kText) {
      k.type = SQLITE_TEXT;
      k.text = streams::Cp866ToUtf8(v.text);
    } else {
      k.type = SQLITE_INTEGER;
      k.number = v.number;
    }
  }
}

std::uint64_t Cursor::RowHash(const std::vector<KeyPart>& key) const {
  // FNV-1a over the table number and the key's parts.
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= p[i];
      h *= 1099511628211ull;
    }
  };
  mix(&layout_->index, sizeof layout_->index);
  for (const KeyPart& k : key) {
    mix(&k.type, sizeof k.type);
    if (k.type == SQLITE_INTEGER) {
      mix(&k.number, sizeof k.number);
    } else if (k.type == SQLITE_FLOAT) {
      mix(&k.real, sizeof k.real);
    } else {
      mix(k.text.data(), k.text.size());
    }
  }
  return h;
}

void Cursor::DropAhead() {
  ahead_next_ = 0;
  ahead_size_ = 0;
  batch_ = kFirstBatch;
}

void Cursor::StandOn(Row&& row) {
  std::swap(current_, row);
  place_ = Place::kOnRecord;
  current_stale_ = false;
  DropAhead();
  seen_epoch_ = database_->write_epoch_;
}

// Reads the next batch after the cursor's position into ahead_.
ResultCode Cursor::Refill() {
  Statement& st = place_ == Place::kBeforeFirst ? reads_->from_begin : reads_->after_key;
  int limit_param = 1;
  if (&st == &reads_->after_key) {
    BindKey(st, 1, current_.key, layout_->key_fields);
    limit_param = layout_->key_fields + 1;
  }
  st.BindInt64(limit_param, batch_);
  if (ahead_.size() < static_cast<std::size_t>(batch_))
    ahead_.resize(static_cast<std::size_t>(batch_));
  std::size_t n = 0;
  int rc;
  const std::vector<int>* fields = reads_ == all_reads_.get() ? nullptr : &reads_->fields;
  while ((rc = st.Step()) == SQLITE_ROW) FetchRow(st, &ahead_[n++], fields);
  st.Reset();
  ahead_next_ = 0;
  ahead_size_ = rc == SQLITE_DONE ? n : 0;
  seen_epoch_ = database_->write_epoch_;
  batch_ = std::min(batch_ * 2, kLargestBatch);
  return rc == SQLITE_DONE ? code::kOk : FromSqlite(rc);
}

ResultCode Cursor::Search(int mode, int fields) {
  if (Closed()) return code::kCursorClosed;
  if (mode != static_cast<int>(SearchMode::kFirstMatch) &&
      mode != static_cast<int>(SearchMode::kClosest)) {
    return Done(code::kBadSearchMode);
  }
  if (fields < 1 || fields > layout_->key_fields) return Done(code::kBadKeyFieldCount);
  record_.Settle();
  Statement& st = seek_[fields];
  for (int i = 0; i < fields; ++i) {
    const FieldValue& v = record_.values_[i];
    if (v.state == FieldValue::State::kSet) {
      BindValue(st, i + 1, i, v);
    } else if (layout_->fields[i].type == FieldType::kText) {
      st.BindText(i + 1, "");
    } else {
      st.BindInt64(i + 1, std::numeric_limits<std::int64_t>::min());
    }
  }
  const int rc = st.Step();
  if (rc != SQLITE_ROW) {
    st.Reset();
    if (rc != SQLITE_DONE) return Done(FromSqlite(rc));
    if (mode == static_cast<int>(SearchMode::kFirstMatch)) return Done(code::kRecordNotFound);
    place_ = Place::kAfterLast;
    DropAhead();
    return Done(code::kEndOfTable);
  }
  const bool equal = st.ColumnInt64(static_cast<int>(layout_->fields.size())) != 0;
  if (!equal && mode == static_cast<int>(SearchMode::kFirstMatch)) {
    st.Reset();
    return Done(code::kRecordNotFound);
  }
  Row row;
  FetchRow(st, &row);
  st.Reset();
  StandOn(std::move(row));
  return Done(equal ? code::kOk : code::kRecordNotFound);
}

ResultCode Cursor::GoToBegin() {
  if (Closed()) return code::kCursorClosed;
  place_ = Place::kBeforeFirst;
  DropAhead();
  return Done(code::kOk);
}

ResultCode Cursor::Next() {
  if (Closed()) return code::kCursorClosed;
  if (seen_epoch_ != database_->write_epoch_) {
    DropAhead();
    current_stale_ = place_ == Place::kOnRecord;
    seen_epoch_ = database_->write_epoch_;
  }
  if (ahead_next_ == ahead_size_) {
    if (place_ == Place::kAfterLast) return Done(code::kEndOfTable);
    if (ResultCode rc = Refill(); rc != code::kOk) return Done(rc);
    if (ahead_size_ == 0) return Done(code::kEndOfTable);
  }
  std::swap(current_, ahead_[ahead_next_++]);
  place_ = Place::kOnRecord;
  current_stale_ = false;
  return Done(code::kOk);
}

ResultCode Cursor::ReadCurrent() {
  if (Closed()) return code::kCursorClosed;
  if (place_ != Place::kOnRecord) return Done(code::kNoCurrentRecord);
  if (seen_epoch_ != database_->write_epoch_) {
    DropAhead();
    current_stale_ = true;
    seen_epoch_ = database_->write_epoch_;
  }
  if (current_stale_) {
    BindKey(exact_, 1, current_.key, layout_->key_fields);
    const int rc = exact_.Step();
    if (rc == SQLITE_ROW) {
      FetchRow(exact_, &current_);
      current_stale_ = false;
    }
    exact_.Reset();
    if (rc == SQLITE_DONE) {
      place_ = Place::kAfterKey;
      return Done(code::kRecordDeleted);
    }
    if (rc != SQLITE_ROW) return Done(FromSqlite(rc));
  }
  // The values move into the buffer rather than being copied (a scan reads every row once); a
  // second read of the same record fetches it again by its key.
  std::swap(record_.values_, current_.values);
  current_stale_ = true;
  return Done(code::kOk);
}

// One write in its own transaction, bracketed against other stations' locks. Keeps the change
// counter as seen when nobody else changed the table since this cursor last looked.
ResultCode Cursor::Write(Statement& st, bool has_row, int* changes) {
  Database& db = *database_;
  // SQLite's lock first, waiting for it when another station has it; the bracket against table
  // and row locks then lasts only as long as the write itself.
  ResultCode result = db.BeginTransaction();
  bool bracketed = false;
  if (result == code::kOk && db.engine_->network_) {
    std::string holder;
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
  if (result == code::kOk) result = db.ReadChangeCounter(layout_->index, &before);
  if (result == code::kOk) {
    const int rc = st.Step();
    result = FromSqlite(rc);
    *changes = sqlite3_changes(db.db_);
  }
  st.Reset();
  if (result == code::kOk) result = db.ReadChangeCounter(layout_->index, &after);
  if (sqlite3_get_autocommit(db.db_) == 0) {
    const ResultCode finished = db.FinishTransaction(result == code::kOk);
    if (result == code::kOk) result = finished;
  }
  if (bracketed) db.locks_->EndWrite();
  ++db.write_epoch_;
  if (result == code::kOk && before == seen_counter_) seen_counter_ = after;
  return result;
}

// Insert or update from the buffer; afterwards the cursor stands on the stored record.
ResultCode Cursor::Store(bool update) {
  if (record_.HasUnreadField()) return Done(code::kFieldNotRead);
  record_.Settle();
  for (int i = 0; i < layout_->key_fields; ++i) {
    if (record_.values_[i].state != FieldValue::State::kSet) return Done(code::kBlankKeyField);
  }
  Statement& st = update ? update_ : insert_;
  const int fields = static_cast<int>(layout_->fields.size());
  for (int i = 0; i < fields; ++i) BindValue(st, i + 1, i, record_.values_[i]);
  if (update) BindKey(st, fields + 1, current_.key, layout_->key_fields);
  int changes = 0;
  const ResultCode rc = Write(st, update, &changes);
  if (rc != code::kOk) return Done(rc);
  if (update && changes == 0) {
    place_ = Place::kAfterKey;
    DropAhead();
    return Done(code::kRecordDeleted);
  }
  Row row;
  row.values = record_.values_;
  KeyFromRecord(&row.key);
  StandOn(std::move(row));
  return Done(code::kOk);
}

ResultCode Cursor::Append() {
  if (Closed()) return code::kCursorClosed;
  return Store(false);
}

ResultCode Cursor::Insert() {
  if (Closed()) return code::kCursorClosed;
  return Store(false);
}

ResultCode Cursor::UpdateCurrent() {
  if (Closed()) return code::kCursorClosed;
  if (place_ != Place::kOnRecord) return Done(code::kNoCurrentRecord);
  return Store(true);
}

ResultCode Cursor::DeleteCurrent() {
  if (Closed()) return code::kCursorClosed;
  if (place_ != Place::kOnRecord) return Done(code::kNoCurrentRecord);
  BindKey(delete_, 1, current_.key, layout_->key_fields);
  int changes = 0;
  const ResultCode rc = Write(delete_, true, &changes);
  if (rc != code::kOk) return Done(rc);
  place_ = Place::kAfterKey;
  DropAhead();
  seen_epoch_ = database_->write_epoch_;
  return Done(changes == 0 ? code::kRecordDeleted : code::kOk);
}

ResultCode Cursor::RecordCount(std::int32_t* count) {
  if (Closed()) return code::kCursorClosed;
  // The bookkeeping's row count when it keeps one (a NULL or a missing column means it does
  // not: bookkeeping made by an older build), else a count of the table.
  if (!rows_.prepared() && !rows_unavailable_) {
    rows_unavailable_ =
        rows_.Prepare(database_->db_, "SELECT Rows FROM engine_changes WHERE TableName = ?1") !=
        SQLITE_OK;
  }
  if (rows_.prepared()) {
    rows_.BindText(1, layout_->name);
    const int rc = rows_.Step();
    const bool kept = rc == SQLITE_ROW && rows_.ColumnType(0) == SQLITE_INTEGER;
    const std::int64_t rows = kept ? rows_.ColumnInt64(0) : 0;
    rows_.Reset();
    if (kept && rows >= 0) {
      *count = static_cast<std::int32_t>(
          std::min<std::int64_t>(rows, std::numeric_limits<std::int32_t>::max()));
      return Done(code::kOk);
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Done(FromSqlite(rc));
  }
  const int rc = count_.Step();
  if (rc == SQLITE_ROW) {
    *count = static_cast<std::int32_t>(
        std::min<std::int64_t>(count_.ColumnInt64(0), std::numeric_limits<std::int32_t>::max()));
  }
  count_.Reset();
  return Done(rc == SQLITE_ROW ? code::kOk : FromSqlite(rc));
}

ResultCode Cursor::LockTable(int kind) {
  if (Closed()) return code::kCursorClosed;
  if (kind != 1 && kind != 2) return Done(code::kBadLockKind);
  if (!is_network()) return Done(code::kOk);
  int& kinds = database_->table_lock_kinds_[layout_->index];
  if (kinds == 0) {
    std::string holder;
    const ResultCode rc = database_->WhileOthersWrite([&](bool* writing) {
      return database_->locks_->LockTable(layout_->index, &holder, writing);
    });
    if (rc != code::kOk) {
      database_->lock_holder_ = holder;
      return Done(rc);
    }
  }
  kinds |= kind;
  // What the cursor read before it held the lock may be out of date; what it reads under the lock
  // is not.
  DropAhead();
  current_stale_ = place_ == Place::kOnRecord;
  return Done(code::kOk);
}

ResultCode Cursor::UnlockTable(int kind) {
  if (Closed()) return code::kCursorClosed;
  if (kind != 1 && kind != 2) return Done(code::kBadLockKind);
  if (!is_network()) return Done(code::kOk);
  int& kinds = database_->table_lock_kinds_[layout_->index];
  if ((kinds & kind) == 0) return Done(code::kTableNotLocked);
  kinds &= ~kind;
  if (kinds == 0) database_->locks_->UnlockTable(layout_->index);
  return Done(code::kOk);
}

ResultCode Cursor::LockRecord(std::uint16_t* handle) {
  if (Closed()) return code::kCursorClosed;
  if (place_ != Place::kOnRecord) return Done(code::kNoCurrentRecord);
  if (!is_network()) {
    *handle = 0;
    return Done(code::kOk);
  }
  Database& db = *database_;
  int held = 0;
  for (const auto& [h, lock] : db.row_locks_) held += lock.table == layout_->index ? 1 : 0;
  if (held >= db.engine_->max_locks_ || db.row_locks_.size() >= 65535) {
    return Done(code::kTooManyLocks);
  }
  const std::uint64_t row = RowHash(current_.key);
  std::string holder;
  ResultCode rc =
      db.WhileOthersWrite([&](bool* writing) { return db.locks_->LockRow(row, &holder, writing); });
  if (rc != code::kOk) {
    db.lock_holder_ = holder;
    return Done(rc);
  }
  // Another station may have deleted the record since this cursor read it.
  BindKey(exact_, 1, current_.key, layout_->key_fields);
  const int step = exact_.Step();
  exact_.Reset();
  if (step != SQLITE_ROW) {
    db.locks_->UnlockRow(row);
    if (step != SQLITE_DONE) return Done(FromSqlite(step));
    place_ = Place::kAfterKey;
    return Done(code::kRecordDeleted);
  }
  while (db.next_handle_ == 0 || db.row_locks_.count(db.next_handle_) != 0) ++db.next_handle_;
  *handle = db.next_handle_++;
  db.row_locks_[*handle] = Database::RowLock{layout_->index, row};
  current_stale_ = true;  // read the record as it is now that nobody else can change it
  return Done(code::kOk);
}

ResultCode Cursor::UnlockRecord(std::uint16_t handle) {
  if (Closed()) return code::kCursorClosed;
  if (!is_network()) return Done(code::kOk);
  Database& db = *database_;
  auto it = db.row_locks_.find(handle);
  if (it == db.row_locks_.end() || it->second.table != layout_->index) {
    return Done(code::kBadLockHandle);
  }
  db.locks_->UnlockRow(it->second.row);
  db.row_locks_.erase(it);
  return Done(code::kOk);
}

ResultCode Cursor::IsRecordLockedByOther(bool* locked) {
  if (Closed()) return code::kCursorClosed;
  if (place_ != Place::kOnRecord) return Done(code::kNoCurrentRecord);
  if (!is_network()) {
    *locked = false;
    return Done(code::kOk);
  }
  std::string holder;
  const ResultCode rc = database_->locks_->RowLockedByOther(RowHash(current_.key), locked, &holder);
  if (rc == code::kOk && *locked) database_->lock_holder_ = holder;
  return Done(rc);
}

ResultCode Cursor::HasChanged(bool* changed) {
  if (Closed()) return code::kCursorClosed;
  std::int64_t counter = 0;
  const ResultCode rc = database_->ReadChangeCounter(layout_->index, &counter);
  if (rc == code::kOk) *changed = counter != seen_counter_;
  return Done(rc);
}

ResultCode Cursor::Done(ResultCode rc) {
  if (database_ != nullptr) database_->EndBusyWait();
  return last_result_ = rc;
}

ResultCode Cursor::RunInTransaction(const std::function<ResultCode()>& work) {
  if (Closed()) return code::kCursorClosed;
  return Done(database_->RunInTransaction(work));
}

std::uint32_t Cursor::MaskOf(std::initializer_list<int> fields, ResultCode* rc) const {
  const int count = static_cast<int>(layout_->fields.size());
  std::uint32_t mask = (1u << layout_->key_fields) - 1;  // the key is always read
  *rc = code::kOk;
  for (int field : fields) {
    if (field < 1 || field > count) {
      *rc = code::kBadFieldNumber;
      return 0;
    }
    mask |= 1u << (field - 1);
  }
  return mask;
}

Cursor::Reads* Cursor::ReadsOf(std::uint32_t mask, ResultCode* rc) {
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
      some_reads_.erase(mask);
      return nullptr;
    }
  }
  return reads.get();
}

ResultCode Cursor::ReadOnlyFields(std::initializer_list<int> fields) {
  if (Closed()) return code::kCursorClosed;
  ResultCode rc = code::kOk;
  const std::uint32_t mask = MaskOf(fields, &rc);
  if (rc != code::kOk) return Done(rc);
  Reads* reads = ReadsOf(mask, &rc);
  if (reads == nullptr) return Done(rc);
  if (reads != reads_) {
    reads_ = reads;
    DropAhead();
  }
  return Done(code::kOk);
}

void Cursor::FetchKey(const Statement& st, std::vector<KeyPart>* key) const {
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

ResultCode Cursor::ScanRows(std::initializer_list<int> fields, const std::function<bool()>& row,
                            const ScanFilter& filter, std::int64_t* passed) {
  if (Closed()) return code::kCursorClosed;
  ResultCode rc = code::kOk;
  std::uint32_t mask = MaskOf(fields, &rc);
  const int field_count = static_cast<int>(layout_->fields.size());
  if (filter.matcher != nullptr) {
    if (filter.field < 1 || filter.field > field_count ||
        layout_->fields[static_cast<std::size_t>(filter.field - 1)].type != FieldType::kText) {
      return Done(code::kBadFieldNumber);
    }
    mask |= 1u << (filter.field - 1);
  }
  Reads* reads = rc == code::kOk ? ReadsOf(mask, &rc) : nullptr;
  if (reads != nullptr && !reads->whole.prepared()) rc = PrepareScan(*reads);
  if (rc != code::kOk) return Done(rc);
  const std::vector<int>* chosen = reads == all_reads_.get() ? nullptr : &reads->fields;
  // The statement's column of the filter's field.
  int filter_column = -1;
  if (filter.matcher != nullptr) {
    filter_column = filter.field - 1;
    if (chosen != nullptr) {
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
  DropAhead();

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
          if (++rows % 256 == 0 && Clock::now() >= slice_end) {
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
      std::swap(record_.values_, current_.values);
      current_stale_ = true;  // a ReadCurrent in `row` reads the whole record by its key
      last = current_.key;
      seen_epoch_ = database_->write_epoch_;
      const std::uint64_t epoch = database_->write_epoch_;
      if (passed != nullptr) *passed = passed_over;
      if (!row()) {
        st.Reset();
        return Done(code::kOk);
      }
      // A write shows in the rows after it only through a new statement; so does every other
      // station's write once the slice is over.
      if (database_->write_epoch_ != epoch || (++rows % 256 == 0 && Clock::now() >= slice_end)) {
        again = true;
        break;
      }
    }
    st.Reset();
    if (passed != nullptr) *passed = passed_over;
    if (step != SQLITE_ROW && step != SQLITE_DONE) return Done(FromSqlite(step));
    if (again) {
      stage = keys;
      continue;
    }
    if (!last.empty() && stage > 1 && &st != &reads->whole) {
      --stage;  // the rows equal to `last` in one field less
      continue;
    }
    if (!any) place_ = Place::kAfterLast;
    return Done(code::kEndOfTable);
  }
}

void Cursor::ReadAllFields() {
  if (Closed() || reads_ == all_reads_.get()) return;
  reads_ = all_reads_.get();
  DropAhead();
}

ResultCode Cursor::Refresh() {
  if (Closed()) return code::kCursorClosed;
  const ResultCode rc = database_->ReadChangeCounter(layout_->index, &seen_counter_);
  DropAhead();
  current_stale_ = place_ == Place::kOnRecord;
  return Done(rc);
}

}  // namespace tables
