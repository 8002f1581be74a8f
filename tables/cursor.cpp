#include "tables/cursor.h"

#include <array>
#include <limits>

#include "platform/streams/cp866.h"
#include "tables/database.h"

namespace tables {
namespace {

constexpr int kFirstBatch = 16;  // small after a search: callers often read a few rows only
constexpr int kLargestBatch = 1024;

// Unicode (BMP) to code page 866; 0 means "none" for every character but U+0000.
const std::array<unsigned char, 65536>& ReverseTable() {
  static const auto* table = [] {
    auto* t = new std::array<unsigned char, 65536>();
    for (int b = 0x80; b < 0x100; ++b) {
      (*t)[streams::Cp866ToUnicode(static_cast<std::uint8_t>(b))] = static_cast<unsigned char>(b);
    }
    return t;
  }();
  return *table;
}

// UTF-8 from the database to code page 866, at most `width` characters, reusing out's storage.
// A character code page 866 lacks, and a malformed sequence, becomes '?'. Runs for every text of
// every row a scan reads, hence the direct writes and the inline two-byte case (Cyrillic).
void Utf8ToCp866Cut(std::string_view utf8, std::size_t width, std::string* out) {
  const auto& reverse = ReverseTable();
  out->resize(std::min(width, utf8.size()));  // a character takes at least one byte
  char* const begin = out->data();
  char* to = begin;
  char* const end = begin + out->size();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const stop = p + utf8.size();
  while (p < stop && to < end) {
    const unsigned char b0 = *p;
    if (b0 < 0x80) {
      *to++ = static_cast<char>(b0);
      ++p;
      continue;
    }
    char32_t c;
    if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2 && p + 1 < stop && (p[1] & 0xC0) == 0x80) {
      c = (char32_t{b0} & 0x1F) << 6 | (p[1] & 0x3F);
      p += 2;
    } else if ((b0 & 0xF0) == 0xE0 && p + 2 < stop && (p[1] & 0xC0) == 0x80 &&
               (p[2] & 0xC0) == 0x80) {
      c = (char32_t{b0} & 0x0F) << 12 | (char32_t{p[1]} & 0x3F) << 6 | (p[2] & 0x3F);
      p += 3;
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    } else {
      // Four-byte and malformed sequences: the general decoder knows how far to skip.
      const std::string_view rest(reinterpret_cast<const char*>(p),
                                  static_cast<std::size_t>(stop - p));
      p += streams::DecodeUtf8(rest, &c);
    }
    const unsigned char b = c < 0x10000 ? reverse[c] : 0;
    *to++ = b != 0 ? static_cast<char>(b) : '?';
  }
  out->resize(static_cast<std::size_t>(to - begin));
}

// 'YYYY-MM-DD' to year * 10000 + month * 100 + day; false when malformed or not a date.
bool ParseDate(std::string_view s, std::int64_t* packed) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  int digits[8];
  int n = 0;
  for (std::size_t k : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (s[k] < '0' || s[k] > '9') return false;
    digits[n++] = s[k] - '0';
  }
  const int y = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const int m = digits[4] * 10 + digits[5];
  const int d = digits[6] * 10 + digits[7];
  const Date date{static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(m),
                  static_cast<std::int16_t>(y)};
  if (!IsValidDate(date)) return false;
  *packed = std::int64_t{y} * 10000 + m * 100 + d;
  return true;
}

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
  from_begin_.Finalize();
  after_key_.Finalize();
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

ResultCode Cursor::Prepare() {
  sqlite3* db = database_->db_;
  const int fields = static_cast<int>(layout_->fields.size());
  const int keys = layout_->key_fields;
  const std::string table = Quoted(layout_->name);
  columns_ = List(*layout_, fields, ", ", 0, false);
  const std::string key_columns = "(" + List(*layout_, keys, ", ", 0, false) + ")";
  const std::string order = " ORDER BY " + List(*layout_, keys, ", ", 0, false);
  const std::string select = "SELECT " + columns_ + " FROM " + table;

  int rc = from_begin_.Prepare(db, select + order + " LIMIT ?1");
  if (rc == SQLITE_OK) {
    rc = after_key_.Prepare(db, select + " WHERE " + key_columns + " > (" +
                                    List(*layout_, keys, ", ", 1, true) + ")" + order + " LIMIT ?" +
                                    std::to_string(keys + 1));
  }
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

void Cursor::FetchRow(const Statement& st, Row* row) const {
  // Called once per row of every scan: one column call per field where the type allows it.
  const int fields = static_cast<int>(layout_->fields.size());
  row->values.resize(static_cast<std::size_t>(fields));
  row->key.resize(static_cast<std::size_t>(layout_->key_fields));
  sqlite3_stmt* stmt = st.get();
  for (int i = 0; i < fields; ++i) {
    FieldValue& v = row->values[i];
    const FieldLayout& f = layout_->fields[i];
    int type = SQLITE_NULL;
    if (f.type == FieldType::kText || f.type == FieldType::kDate) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      if (text == nullptr) {
        v.state = FieldValue::State::kBlank;
      } else {
        type = SQLITE_TEXT;
        const std::string_view view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        v.state = FieldValue::State::kSet;
        if (f.type == FieldType::kDate) {
          if (sqlite3_column_type(stmt, i) != SQLITE_TEXT || !ParseDate(view, &v.number)) {
            v.state = FieldValue::State::kInvalid;
          }
        } else {
          Utf8ToCp866Cut(view, static_cast<std::size_t>(f.width), &v.text);
          if (v.text.empty()) v.state = FieldValue::State::kBlank;
        }
      }
    } else {
      type = sqlite3_column_type(stmt, i);
      if (type == SQLITE_INTEGER) {
        v.state = FieldValue::State::kSet;
        v.number = sqlite3_column_int64(stmt, i);
      } else {
        v.state = type == SQLITE_NULL ? FieldValue::State::kBlank : FieldValue::State::kInvalid;
      }
    }
    if (i < layout_->key_fields) {
      KeyPart& k = row->key[i];
      if (type == SQLITE_INTEGER) {
        k.type = type;
        k.number = v.number;
      } else {
        // Text keys, and anything another program stored in a key column, kept as stored.
        k.type = sqlite3_column_type(stmt, i);
        if (k.type == SQLITE_INTEGER) {
          k.number = st.ColumnInt64(i);
        } else if (k.type == SQLITE_FLOAT) {
          k.real = sqlite3_column_double(stmt, i);
        } else if (k.type != SQLITE_NULL) {
          k.text.assign(st.ColumnText(i));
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
  Statement& st = place_ == Place::kBeforeFirst ? from_begin_ : after_key_;
  int limit_param = 1;
  if (&st == &after_key_) {
    BindKey(st, 1, current_.key, layout_->key_fields);
    limit_param = layout_->key_fields + 1;
  }
  st.BindInt64(limit_param, batch_);
  if (ahead_.size() < static_cast<std::size_t>(batch_))
    ahead_.resize(static_cast<std::size_t>(batch_));
  std::size_t n = 0;
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) FetchRow(st, &ahead_[n++]);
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

ResultCode Cursor::Refresh() {
  if (Closed()) return code::kCursorClosed;
  const ResultCode rc = database_->ReadChangeCounter(layout_->index, &seen_counter_);
  DropAhead();
  current_stale_ = place_ == Place::kOnRecord;
  return Done(rc);
}

}  // namespace tables
