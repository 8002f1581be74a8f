/*
 * Builds the SQL for one table in Prepare, then serves reads and writes by binding values into
 * those statements. SeekRow, ReadRows and ReadRow share params_ and result_ and turn what comes
 * back into rows through FetchRow. WriteRow and WriteRows hand their statement to the database,
 * which opens the transaction or savepoint around it and repeats it when it was busy. Prepare has
 * to come first: until then reads_ is null and the statements have no text. The order in which
 * parameters are bound must follow the numbers written into the SQL there.
 */
#include "tables/pg_cursor.h"

#include <charconv>
#include <limits>

#include "platform/streams/cp866.h"
#include "tables/field_conversion.h"
#include "tables/pg_database.h"
#include "tables/pg_schema.h"

namespace tables {
namespace {

// Integers travel as bigint and are parsed on arrival; dates and texts both travel as text.
bool IsInteger(FieldType type) { return type == FieldType::kInt16 || type == FieldType::kInt32; }

}  // namespace

PgCursor::PgCursor(PgDatabase& database, const TableLayout& layout) : Cursor(database, layout) {}

PgCursor::~PgCursor() = default;

// The cast holds because the constructor takes nothing but a PgDatabase.
PgDatabase& PgCursor::db() const { return static_cast<PgDatabase&>(*database_); }

// Dates get "::text" as well, since BindValue sends them as formatted text.
std::string PgCursor::Cast(int field) const {
  return IsInteger(layout_->fields[static_cast<std::size_t>(field)].type) ? "::bigint" : "::text";
}

// For a key of two fields a and b the second statement ends in `WHERE (a, b) > ($1, $2) ORDER BY
// a, b LIMIT $3`, each parameter with its cast. A row comparison goes field by field from the
// left, just as the ORDER BY does, so a batch starts right behind the given key, with no row
// skipped or repeated.
PgCursor::Reads PgCursor::MakeReads(std::vector<int> fields) const {
  const int keys = layout_->key_fields;
  std::string columns;
  for (int field : fields) {
    if (!columns.empty()) columns += ", ";
    columns += pg::Quoted(pg::ColumnName(layout_->fields[static_cast<std::size_t>(field)]));
  }
  std::string key_columns;
  std::string key_params;
  for (int i = 0; i < keys; ++i) {
    if (i > 0) {
      key_columns += ", ";
      key_params += ", ";
    }
    key_columns += pg::Quoted(pg::ColumnName(layout_->fields[static_cast<std::size_t>(i)]));
    key_params += "$" + std::to_string(i + 1) + Cast(i);
  }
  const std::string select = "SELECT " + columns + " FROM " + pg::Quoted(layout_->name);
  const std::string order = " ORDER BY " + key_columns;
  Reads reads;
  // Moved only now, as the loop above still read it. FetchRow needs the list later to tell which
  // field a column belongs to.
  reads.fields = std::move(fields);
  reads.from_begin.sql = select + order + " LIMIT $1::bigint";
  reads.after_key.sql = select + " WHERE (" + key_columns + ") > (" + key_params + ")" + order +
                        " LIMIT $" + std::to_string(keys + 1) + "::bigint";
  return reads;
}

ResultCode PgCursor::Prepare() {
  const int fields = static_cast<int>(layout_->fields.size());
  const int keys = layout_->key_fields;
  const std::string table = pg::Quoted(layout_->name);
  std::vector<int> every_field(static_cast<std::size_t>(fields));
  for (int i = 0; i < fields; ++i) every_field[static_cast<std::size_t>(i)] = i;
  all_reads_ = MakeReads(std::move(every_field));
  // Every field is read until ChooseFields says otherwise.
  reads_ = &all_reads_;

  auto column = [&](int i) {
    return pg::Quoted(pg::ColumnName(layout_->fields[static_cast<std::size_t>(i)]));
  };
  std::string columns;
  std::string values;
  std::string sets;
  for (int i = 0; i < fields; ++i) {
    if (i > 0) {
      columns += ", ";
      values += ", ";
      sets += ", ";
    }
    columns += column(i);
    values += "$" + std::to_string(i + 1) + Cast(i);
    sets += column(i) + " = $" + std::to_string(i + 1) + Cast(i);
  }
  // The key's columns and parameters from parameter `first` on.
  auto key_match = [&](int parts, int first) {
    std::string cols;
    std::string params;
    for (int i = 0; i < parts; ++i) {
      if (i > 0) {
        cols += ", ";
        params += ", ";
      }
      cols += column(i);
      params += "$" + std::to_string(first + i) + Cast(i);
    }
    return std::pair{"(" + cols + ")", "(" + params + ")"};
  };
  const auto [key_columns, key_params] = key_match(keys, 1);
  // Drops the parentheses, "(a, b)" to "a, b", so that the rows are sorted by the columns
  // themselves and not by one composite value.
  const std::string order = " ORDER BY " + key_columns.substr(1, key_columns.size() - 2);
  seek_.resize(static_cast<std::size_t>(keys) + 1);
  // One statement for each number of leading key fields. It compares n of them but sorts by the
  // whole key, so of several rows with the same prefix the first comes back.
  for (int n = 1; n <= keys; ++n) {
    const auto [cols, params] = key_match(n, 1);
    std::string equal;
    for (int i = 0; i < n; ++i) {
      if (i > 0) equal += " AND ";
      equal += column(i) + " = $" + std::to_string(i + 1) + Cast(i);
    }
    // The comparison goes out as one more column behind the fields. With keys 3 and 7, a search
    // for 5 gives row 7 with "f", a search for 7 the same row with "t"; SeekRow learns both
    // answers from one statement.
    seek_[static_cast<std::size_t>(n)].sql = "SELECT " + columns + ", (" + equal + ") FROM " +
                                             table + " WHERE " + cols + " >= " + params + order +
                                             " LIMIT 1";
  }
  exact_.sql =
      "SELECT " + columns + " FROM " + table + " WHERE " + key_columns + " = " + key_params;
  // On a network engine each write takes its bracket itself (pg_database.h): the shared lock of
  // the table's key and, for a row that exists, of the row's, for its transaction. A refused
  // bracket makes the statement change nothing.
  const bool bracket = db().engine().is_network();
  auto table_bracket = [](int first) {
    return "pg_try_advisory_xact_lock_shared($" + std::to_string(first) + "::int, $" +
           std::to_string(first + 1) + "::int)";
  };
  auto row_bracket = [](int param) {
    return "pg_try_advisory_xact_lock_shared($" + std::to_string(param) + "::bigint)";
  };
  copy_sql_ = "COPY " + table + " (" + columns + ") FROM STDIN";
  // VALUES cannot carry a condition, so the bracketed form selects its one row from nothing but
  // the parameters. Without the lock it selects no row, and WriteStatement sees zero affected rows
  // and looks for the holder.
  insert_.sql = "INSERT INTO " + table + " (" + columns + ") " +
                (bracket ? "SELECT " + values + " WHERE " + table_bracket(fields + 1)
                         : "VALUES (" + values + ")");
  // The key columns are set too, so an update may change the key; the old key follows the new
  // values as separate parameters.
  update_.sql = "UPDATE " + table + " SET " + sets + " WHERE " + key_columns + " = " +
                key_match(keys, fields + 1).second;
  delete_.sql = "DELETE FROM " + table + " WHERE " + key_columns + " = " + key_params;
  if (bracket) {
    // With 3 fields and 2 of them in the key, an update uses $1 to $3 for the values, $4 and $5
    // for the old key, $6 and $7 for the table's lock and $8 for the row's. A delete has no
    // values: key $1 and $2, table $3 and $4, row $5. WriteRow binds in this order.
    update_.sql +=
        " AND " + table_bracket(fields + keys + 1) + " AND " + row_bracket(fields + keys + 3);
    delete_.sql += " AND " + table_bracket(keys + 1) + " AND " + row_bracket(keys + 3);
  }
  count_.sql = "SELECT count(*) FROM " + table;
  rows_.sql = "SELECT \"rows\" + " + pg::PendingCountSql("'vantaro.pending_rows.' || $1") +
              " FROM engine_changes WHERE tablename = $1";
  // Taken before the counter is queried: a session made anew during that query raises the epoch,
  // and the cursor must then be left behind it, not level with it.
  seen_epoch_ = db().write_epoch_;
  return db().ReadChangeCounter(layout_->index, &seen_counter_);
}

void PgCursor::FetchRow(const pg::Result& result, int r, Row* row,
                        const std::vector<int>* fields) const {
  const int columns = StartRow(row, fields);
  for (int c = 0; c < columns; ++c) {
    // With fields {0, 2}, column 1 of the result is field 2 of the row.
    const int i = fields != nullptr ? (*fields)[static_cast<std::size_t>(c)] : c;
    FieldValue& v = row->values[static_cast<std::size_t>(i)];
    const FieldLayout& f = layout_->fields[static_cast<std::size_t>(i)];
    const bool null = result.IsNull(r, c);
    const std::string_view text = null ? std::string_view() : result.Text(r, c);
    if (null) {
      v.state = FieldValue::State::kBlank;
    } else if (IsInteger(f.type)) {
      v.state = FieldValue::State::kSet;
      // from_chars leaves its target alone when it cannot parse, and the Row may be a reused one,
      // so the old number is cleared first.
      v.number = 0;
      std::from_chars(text.data(), text.data() + text.size(), v.number);
    } else if (text.empty() && f.type == FieldType::kText) {
      v.state = FieldValue::State::kBlank;  // an empty text reads as blank
    } else {
      v.state = FieldValue::State::kStored;
      v.text.assign(text);
    }
    // The key part keeps an empty text as a text although the value above reads as blank. Bound as
    // NULL instead, it would make the comparison in after_key NULL, and the next batch would come
    // back empty.
    if (i < layout_->key_fields) {
      KeyPart& k = row->key[static_cast<std::size_t>(i)];
      if (null) {
        k.type = kKeyNull;
      } else if (IsInteger(f.type)) {
        k.type = kKeyInteger;
        k.number = v.number;
      } else {
        k.type = kKeyText;
        k.text.assign(text);
      }
    }
  }
}

// Key parts filled by FetchRow hold the text as the server sent it, so they go back without the
// conversion that BindValue makes.
void PgCursor::BindKey(pg::Params* params, const std::vector<KeyPart>& key, int parts) const {
  for (int i = 0; i < parts; ++i) {
    const KeyPart& k = key[static_cast<std::size_t>(i)];
    if (k.type == kKeyInteger) {
      params->AddInt(k.number);
    } else if (k.type == kKeyNull) {
      params->AddNull();
    } else {
      params->AddText(k.text);
    }
  }
}

// Only a kSet value is sent. The other states, kStored among them, go as NULL, so a value to be
// kept must be kSet by the time it gets here.
void PgCursor::BindValue(pg::Params* params, int field, const FieldValue& value) const {
  if (value.state != FieldValue::State::kSet) {
    params->AddNull();
    return;
  }
  switch (layout_->fields[static_cast<std::size_t>(field)].type) {
    case FieldType::kInt16:
    case FieldType::kInt32:
      params->AddInt(value.number);
      break;
    case FieldType::kDate:
      params->AddText(FormatDate(value.number));
      break;
    case FieldType::kText:
      params->AddText(streams::Cp866ToUtf8(value.text));
      break;
  }
}

// Looks for the first row at or after the leading `fields` key values, at least 1 and at most the
// key's length, as seek_[0] has no SQL. `equal` is set only when a row was found.
ResultCode PgCursor::SeekRow(int fields, Row* row, bool* found, bool* equal) {
  params_.Clear();
  const std::vector<FieldValue>& v = values();
  for (int i = 0; i < fields; ++i) {
    // A NULL parameter could make the row comparison NULL and find nothing. A blank text or
    // integer is therefore replaced by the lowest value of its type, so the search starts at the
    // front of that part of the key.
    if (v[static_cast<std::size_t>(i)].state == FieldValue::State::kSet) {
      BindValue(&params_, i, v[static_cast<std::size_t>(i)]);
    } else if (layout_->fields[static_cast<std::size_t>(i)].type == FieldType::kText) {
      params_.AddText("");
    } else {
      params_.AddInt(std::numeric_limits<std::int64_t>::min());
    }
  }
  const ResultCode rc = db().conn().Run(seek_[static_cast<std::size_t>(fields)], params_, &result_);
  if (rc != code::kOk) return rc;
  *found = result_.rows() > 0;
  if (*found) {
    *equal = result_.Text(0, static_cast<int>(layout_->fields.size())) == "t";
    FetchRow(result_, 0, row);
  }
  result_.Clear();
  return code::kOk;
}

// Reads up to `limit` rows behind the key `after`, or from the table's start when it is null. `n`
// is 0 on failure and also when no row is left.
ResultCode PgCursor::ReadRows(const std::vector<KeyPart>* after, int limit, std::vector<Row>* rows,
                              std::size_t* n) {
  params_.Clear();
  pg::Statement& st = after == nullptr ? reads_->from_begin : reads_->after_key;
  if (after != nullptr) BindKey(&params_, *after, layout_->key_fields);
  // The limit is bound last in both statements: $1 from the start, $3 after a key of two fields.
  params_.AddInt(limit);
  *n = 0;
  const ResultCode rc = db().conn().Run(st, params_, &result_);
  if (rc != code::kOk) return rc;
  const auto count = static_cast<std::size_t>(result_.rows());
  // The vector grows but never shrinks, so its rows can be reused; `n`, not its size, says how
  // many are valid.
  if (rows->size() < count) rows->resize(count);
  const std::vector<int>* fields = reads_ == &all_reads_ ? nullptr : &reads_->fields;
  for (std::size_t r = 0; r < count; ++r) {
    FetchRow(result_, static_cast<int>(r), &(*rows)[r], fields);
  }
  result_.Clear();
  *n = count;
  return code::kOk;
}

// A missing row is no error: the result is kOk with `found` false.
ResultCode PgCursor::ReadRow(const std::vector<KeyPart>& key, Row* row, bool* found) {
  params_.Clear();
  BindKey(&params_, key, layout_->key_fields);
  const ResultCode rc = db().conn().Run(exact_, params_, &result_);
  if (rc != code::kOk) return rc;
  *found = result_.rows() > 0;
  if (*found) FetchRow(result_, 0, row);
  result_.Clear();
  return code::kOk;
}

// Bit i of the mask stands for field i, so 5 chooses fields 0 and 2. The key fields belong in each
// choice, because FetchRow fills the row's key only from columns that were read.
ResultCode PgCursor::ChooseFields(std::uint32_t mask) {
  const int count = static_cast<int>(layout_->fields.size());
  // With 3 fields the full mask is (1 << 3) - 1 = 7. The shift needs a table of fewer than 32
  // fields.
  if (mask == (1u << count) - 1) {
    reads_ = &all_reads_;
    return code::kOk;
  }
  auto it = some_reads_.find(mask);
  if (it == some_reads_.end()) {
    std::vector<int> chosen;
    for (int i = 0; i < count; ++i) {
      if ((mask & (1u << i)) != 0) chosen.push_back(i);
    }
    // Entries of a std::map stay where they are when others are added, so reads_ can point into
    // it, and a choice made again finds its statements.
    it = some_reads_.emplace(mask, MakeReads(std::move(chosen))).first;
  }
  reads_ = &it->second;
  return code::kOk;
}

ResultCode PgCursor::WriteRow(WriteKind kind, int* changes) {
  const int fields = static_cast<int>(layout_->fields.size());
  pg::Statement* st = &delete_;
  write_params_.Clear();
  if (kind == WriteKind::kDelete) {
    BindKey(&write_params_, current_.key, layout_->key_fields);
  } else {
    st = kind == WriteKind::kUpdate ? &update_ : &insert_;
    const std::vector<FieldValue>& v = values();
    for (int i = 0; i < fields; ++i) BindValue(&write_params_, i, v[static_cast<std::size_t>(i)]);
    // The key of the row as it was read, not the one in the new values: it has to find the row as
    // stored.
    if (kind == WriteKind::kUpdate) BindKey(&write_params_, current_.key, layout_->key_fields);
  }
  const std::uint64_t hash = kind == WriteKind::kInsert ? 0 : RowHash(current_.key);
  if (db().engine().is_network()) {
    // The same pair of numbers as in TakeTableLock, so this shared lock collides with a table lock
    // another station holds.
    write_params_.AddInt(PgDatabase::kLockSpace + 1);
    write_params_.AddInt(layout_->index);
    // TakeRowLock makes the same signed value from a row's number, so both mean the same lock.
    if (kind != WriteKind::kInsert) write_params_.AddInt(static_cast<std::int64_t>(hash));
  }
  const std::vector<KeyPart> key = current_.key;
  // WriteStatement calls this when nothing changed and no holder was found, to tell a row that is
  // gone (kOk with 0 changes) from a lock released in between, which is worth another try. It
  // reads into a row of its own and leaves current_ alone.
  auto exists = [&](bool* found) {
    Row row;
    return ReadRow(key, &row, found);
  };
  int affected = 0;
  // The table's counter as read together with the statement. If seen_counter_ is 10 and one row
  // changed, 11 means that only this write happened, and the cursor moves on to 11. At 12 another
  // station wrote too: 12 - 1 is not 10, so seen_counter_ stays and the difference remains
  // visible.
  std::int64_t after = 0;
  const ResultCode rc =
      db().WriteStatement(layout_->index, kind == WriteKind::kInsert ? nullptr : &hash, *st,
                          write_params_, exists, &affected, &after);
  if (rc != code::kOk) return rc;
  *changes = affected;
  // Our change of the counter held its row until the commit, so nobody else's fell between the
  // statement and the read: the counter before it was `after - affected`.
  if (affected > 0 && after - affected == seen_counter_) seen_counter_ = after;
  return code::kOk;
}

namespace {

// A text value in COPY's text format: the bytes that would end the value or the row, and the
// escape itself, escaped.
void AppendCopyText(std::string_view text, std::string* out) {
  // Going byte by byte is right for UTF-8, whose multi-byte characters contain none of these
  // bytes. A text made of a backslash and N gets its backslash doubled and so is not taken for
  // NULL; an empty text adds nothing and loads as an empty string.
  for (const char c : text) {
    switch (c) {
      case '\\':
        *out += "\\\\";
        break;
      case '\t':
        *out += "\\t";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      default:
        out->push_back(c);
    }
  }
}

}  // namespace

ResultCode PgCursor::WriteRows(std::vector<Row>& rows) {
  const std::size_t fields = layout_->fields.size();
  // The data is complete before the write starts, since Write may run its body again after a busy
  // result and must then send the same rows.
  copy_data_.clear();
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < fields; ++i) {
      if (i > 0) copy_data_.push_back('\t');
      const FieldValue& value = row.values[i];
      // The same rule as in BindValue: whatever is not kSet is stored as NULL, which COPY's text
      // format spells \N.
      if (value.state != FieldValue::State::kSet) {
        copy_data_ += "\\N";
        continue;
      }
      switch (layout_->fields[i].type) {
        case FieldType::kInt16:
        case FieldType::kInt32:
          copy_data_ += std::to_string(value.number);
          break;
        case FieldType::kDate:
          copy_data_ += FormatDate(value.number);
          break;
        case FieldType::kText:
          AppendCopyText(streams::Cp866ToUtf8(value.text), &copy_data_);
          break;
      }
    }
    copy_data_.push_back('\n');
  }
  std::int64_t stored = 0;
  std::int64_t after = 0;
  // Without a row number Write takes only the table's bracket. The counter is read inside the
  // body, before the commit, while the COPY's own change still holds the counter's row.
  ResultCode rc = db().Write(layout_->index, nullptr, [&] {
    ResultCode copied = db().conn().CopyIn(copy_sql_, copy_data_, &stored);
    if (copied == code::kOk) copied = db().ReadChangeCounter(layout_->index, &after);
    return copied;
  });
  if (rc != code::kOk) return rc;
  // As for one row (WriteRow): nobody else's change fell between the COPY and the read.
  if (stored > 0 && after - stored == seen_counter_) seen_counter_ = after;
  return code::kOk;
}

// Prefers the count kept in engine_changes, which spares a scan of the table, and falls back to
// count(*).
ResultCode PgCursor::CountRows(std::int64_t* count) {
  params_.Clear();
  params_.AddText(layout_->name);
  ResultCode rc = db().conn().Run(rows_, params_, &result_);
  if (rc != code::kOk) return rc;
  const bool kept = result_.rows() > 0 && !result_.IsNull(0, 0);
  if (kept) *count = result_.Int64(0, 0);
  result_.Clear();
  // No bookkeeping row, a NULL sum or a negative count all lead to the full count below.
  if (kept && *count >= 0) return code::kOk;
  params_.Clear();
  rc = db().conn().Run(count_, params_, &result_);
  if (rc == code::kOk) *count = result_.rows() > 0 ? result_.Int64(0, 0) : 0;
  result_.Clear();
  return rc;
}

}  // namespace tables
