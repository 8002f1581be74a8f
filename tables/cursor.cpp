/*
 * Moves through one table by key and reads, writes and locks its records. ReadRows fills ahead_ in
 * batches, Next swaps one row at a time into current_, and ReadCurrent hands its values to
 * record_, the buffer that Store writes from. current_.key outlasts the values, so the cursor can
 * go on from its place or fetch the record again. The database's write_epoch_ tells a cursor that
 * rows it read earlier may be out of date. Results on an open cursor reach the caller through
 * Done, which ends the busy wait and keeps the code as last_result_.
 */
#include "tables/cursor.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/streams/cp866.h"
#include "tables/database.h"
#include "tables/text_matcher.h"

namespace tables {

// The cursor enters itself in the database's set and in the engine's count of open cursors; the
// destructor undoes both if Close has not run.
Cursor::Cursor(Database& database, const TableLayout& layout)
    : database_(&database), layout_(&layout), record_(layout) {
  current_.values.resize(layout.fields.size());
  chosen_mask_ = AllFields();
  database.cursors_.insert(this);
  ++database.engine_->open_cursors_;
}

Cursor::~Cursor() {
  // The engine's statements went with the engine's part of the cursor.
  if (database_ != nullptr) {
    database_->cursors_.erase(this);
    --database_->engine_->open_cursors_;
    database_ = nullptr;
  }
}

// A null database_ marks the cursor as closed. A second Close and the destructor then do nothing,
// so the engine's count goes down once per cursor.
void Cursor::Close() {
  if (database_ == nullptr) return;
  CloseStatements();
  --database_->engine_->open_cursors_;
  database_ = nullptr;
}

bool Cursor::is_network() const { return database_ != nullptr && database_->engine_->network_; }

Engine* Cursor::engine() const { return database_ != nullptr ? database_->engine_ : nullptr; }

const std::string& Cursor::lock_holder() const {
  // The function returns a reference, so the empty answer needs a string that outlives the call.
  static const std::string kNone;
  return database_ != nullptr ? database_->lock_holder_ : kNone;
}

// One bit per field, the first field lowest: 5 fields give 31. The shift needs a layout of fewer
// than 32 fields.
std::uint32_t Cursor::AllFields() const { return (std::uint32_t{1} << layout_->fields.size()) - 1; }

// Prepares a row for reading and returns the number of columns to expect; a null fields means all
// of them. With fewer columns each value is first marked kNotRead, so fields that are not fetched
// keep that mark and CheckStorable can refuse the record.
int Cursor::StartRow(Row* row, const std::vector<int>* fields) const {
  const int field_count = static_cast<int>(layout_->fields.size());
  const int columns = fields != nullptr ? static_cast<int>(fields->size()) : field_count;
  row->values.resize(static_cast<std::size_t>(field_count));
  row->key.resize(static_cast<std::size_t>(layout_->key_fields));
  if (columns < field_count) {
    for (FieldValue& v : row->values) v.state = FieldValue::State::kNotRead;
  }
  return columns;
}

// Builds the key from the first key_fields values of the buffer. Text is turned from code page 866
// into UTF-8, and a value that is not set becomes a null part.
void Cursor::KeyFromRecord(std::vector<KeyPart>* key) const {
  key->resize(static_cast<std::size_t>(layout_->key_fields));
  for (int i = 0; i < layout_->key_fields; ++i) {
    const FieldValue& v = record_.values_[i];
    KeyPart& k = (*key)[i];
    if (v.state != FieldValue::State::kSet) {
      k.type = kKeyNull;
    } else if (layout_->fields[i].type == FieldType::kText) {
      k.type = kKeyText;
      k.text = streams::Cp866ToUtf8(v.text);
    } else {
      k.type = kKeyInteger;
      k.number = v.number;
    }
  }
}

// The hash alone stands for the record in the row locks, so the same key must hash alike wherever
// it is locked. The table number keeps equal keys of two tables apart, and mixing in each part's
// type separates a number from a text with the same bytes.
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
    if (k.type == kKeyInteger) {
      mix(&k.number, sizeof k.number);
    } else if (k.type == kKeyReal) {
      mix(&k.real, sizeof k.real);
    } else {
      mix(k.text.data(), k.text.size());
    }
  }
  return h;
}

// Forgets the rows read ahead but keeps the storage of ahead_. The batch size starts small again,
// so a jump followed by a single read does not fetch a large batch.
void Cursor::DropAhead() {
  ahead_next_ = 0;
  ahead_size_ = 0;
  batch_ = kFirstBatch;
}

// Makes row the current record, as fresh as the moment of the call. Taking the epoch here keeps a
// write the cursor has just made from marking its own record stale.
void Cursor::StandOn(Row&& row) {
  std::swap(current_, row);
  place_ = Place::kOnRecord;
  current_stale_ = false;
  DropAhead();
  seen_epoch_ = database_->write_epoch_;
}

// Reads the next batch after the cursor's position into ahead_.
ResultCode Cursor::Refill() {
  std::size_t n = 0;
  // Reads on from current_.key, which is right only when ahead_ is used up: the current row is
  // then the last one handed out. In place kAfterKey the key of the deleted record serves the same
  // way.
  const ResultCode rc =
      ReadRows(place_ == Place::kBeforeFirst ? nullptr : &current_.key, batch_, &ahead_, &n);
  ahead_next_ = 0;
  ahead_size_ = rc == code::kOk ? n : 0;
  seen_epoch_ = database_->write_epoch_;
  // Doubles with each batch in a row, so a long run needs fewer reads, up to kLargestBatch.
  batch_ = std::min(batch_ * 2, kLargestBatch);
  return rc;
}

ResultCode Cursor::Search(int mode, int fields) {
  if (Closed()) return code::kCursorClosed;
  if (mode != static_cast<int>(SearchMode::kFirstMatch) &&
      mode != static_cast<int>(SearchMode::kClosest)) {
    return Done(code::kBadSearchMode);
  }
  if (fields < 1 || fields > layout_->key_fields) return Done(code::kBadKeyFieldCount);
  record_.Settle();
  Row row;
  bool found = false;
  bool equal = false;
  const ResultCode rc = SeekRow(fields, &row, &found, &equal);
  if (rc != code::kOk) return Done(rc);
  if (!found) {
    if (mode == static_cast<int>(SearchMode::kFirstMatch)) return Done(code::kRecordNotFound);
    place_ = Place::kAfterLast;
    DropAhead();
    return Done(code::kEndOfTable);
  }
  // If SeekRow gives key 30 for a search of 25, kFirstMatch leaves the cursor where it was, while
  // kClosest stands on 30. Both return kRecordNotFound.
  if (!equal && mode == static_cast<int>(SearchMode::kFirstMatch)) {
    return Done(code::kRecordNotFound);
  }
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
  // A write through this database since the last read may have touched rows waiting in ahead_, so
  // they are dropped and read again from the current key.
  if (seen_epoch_ != database_->write_epoch_) {
    DropAhead();
    current_stale_ = place_ == Place::kOnRecord;
    seen_epoch_ = database_->write_epoch_;
  }
  if (ahead_next_ == ahead_size_) {
    if (place_ == Place::kAfterLast) return Done(code::kEndOfTable);
    if (ResultCode rc = Refill(); rc != code::kOk) return Done(rc);
    // The place stays as it was. A later Next asks again after the same key and finds records
    // added behind it in the meantime.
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
    bool found = false;
    // A copy, because ReadRow fills current_, the key included, while it still needs the key to
    // search by.
    const std::vector<KeyPart> key = current_.key;
    const ResultCode rc = ReadRow(key, &current_, &found);
    if (rc != code::kOk) return Done(rc);
    if (!found) {
      // With the key put back and the place at kAfterKey, Next goes on with the record that
      // follows the deleted one.
      current_.key = key;
      place_ = Place::kAfterKey;
      return Done(code::kRecordDeleted);
    }
    current_stale_ = false;
  }
  // The values move into the buffer rather than being copied (a scan reads every row once); a
  // second read of the same record fetches it again by its key.
  std::swap(record_.values_, current_.values);
  current_stale_ = true;
  return Done(code::kOk);
}

// Insert or update from the buffer; afterwards the cursor stands on the stored record.
ResultCode Cursor::CheckStorable() {
  // A record read with only some of its fields must not be stored, or the fields left out would be
  // lost.
  if (record_.HasUnreadField()) return code::kFieldNotRead;
  record_.Settle();
  for (int i = 0; i < layout_->key_fields; ++i) {
    if (record_.values_[i].state != FieldValue::State::kSet) return code::kBlankKeyField;
  }
  return code::kOk;
}

ResultCode Cursor::Store(bool update) {
  if (ResultCode rc = CheckStorable(); rc != code::kOk) return Done(rc);
  int changes = 0;
  const ResultCode rc = WriteRow(update ? WriteKind::kUpdate : WriteKind::kInsert, &changes);
  if (rc != code::kOk) return Done(rc);
  // No row changed means the record was gone before the update. The cursor keeps its old key, so
  // Next still continues from there.
  if (update && changes == 0) {
    place_ = Place::kAfterKey;
    DropAhead();
    return Done(code::kRecordDeleted);
  }
  Row row;
  row.values = record_.values_;
  // The key is taken from the buffer, since an update may have changed a key field. The values are
  // copied, which leaves the caller's buffer as it was.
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

ResultCode Cursor::AppendAll(const std::function<bool()>& next, std::int64_t* appended) {
  if (Closed()) return code::kCursorClosed;
  if (appended != nullptr) *appended = 0;
  std::vector<Row> rows;
  rows.reserve(kAppendBatch);
  bool more = true;
  while (more) {
    rows.clear();
    // The size is tested before next() is called; the other way round, a full batch would swallow
    // a record already placed in the buffer.
    while (rows.size() < static_cast<std::size_t>(kAppendBatch) && (more = next())) {
      // Ends the call without writing the rows gathered for this batch. Batches written before
      // stay, and *appended counts just those.
      if (ResultCode rc = CheckStorable(); rc != code::kOk) return Done(rc);
      Row row;
      row.values = record_.values_;
      KeyFromRecord(&row.key);
      rows.push_back(std::move(row));
    }
    // Happens when the records ran out exactly at the end of a batch, or when there were none at
    // all.
    if (rows.empty()) break;
    if (ResultCode rc = WriteRows(rows); rc != code::kOk) return Done(rc);
    if (appended != nullptr) *appended += static_cast<std::int64_t>(rows.size());
    StandOn(std::move(rows.back()));
  }
  return Done(code::kOk);
}

ResultCode Cursor::WriteRows(std::vector<Row>& rows) {
  auto each = [&] {
    for (Row& row : rows) {
      // WriteRow takes its values from the buffer, so each row goes through record_, which holds
      // the last one afterwards.
      record_.values_ = row.values;
      int changes = 0;
      if (ResultCode rc = WriteRow(WriteKind::kInsert, &changes); rc != code::kOk) return rc;
    }
    return code::kOk;
  };
  // A batch is one write: all of it or none, in one transaction.
  return database_->in_transaction_ ? each() : database_->RunInTransaction(each);
}

ResultCode Cursor::UpdateCurrent() {
  if (Closed()) return code::kCursorClosed;
  if (place_ != Place::kOnRecord) return Done(code::kNoCurrentRecord);
  return Store(true);
}

ResultCode Cursor::DeleteCurrent() {
  if (Closed()) return code::kCursorClosed;
  if (place_ != Place::kOnRecord) return Done(code::kNoCurrentRecord);
  int changes = 0;
  const ResultCode rc = WriteRow(WriteKind::kDelete, &changes);
  if (rc != code::kOk) return Done(rc);
  place_ = Place::kAfterKey;
  DropAhead();
  seen_epoch_ = database_->write_epoch_;
  // No row changed means somebody else deleted the record first. The place is kAfterKey either
  // way.
  return Done(changes == 0 ? code::kRecordDeleted : code::kOk);
}

ResultCode Cursor::RecordCount(std::int32_t* count) {
  if (Closed()) return code::kCursorClosed;
  std::int64_t rows = 0;
  const ResultCode rc = CountRows(&rows);
  // A count too large for the result is cut to its limit: 3000000000 comes back as 2147483647.
  if (rc == code::kOk) {
    *count = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(rows, 0, std::numeric_limits<std::int32_t>::max()));
  }
  return Done(rc);
}

ResultCode Cursor::LockTable(int kind) {
  if (Closed()) return code::kCursorClosed;
  if (kind != 1 && kind != 2) return Done(code::kBadLockKind);
  if (!is_network()) return Done(code::kOk);
  // The kinds are bits that share one table lock, kept per database and not per cursor. Locking 1
  // and then 2 gives 3 with a single TakeTableLock; unlocking 1 leaves 2 and the lock, and
  // unlocking 2 drops it. Repeats of one kind are not counted.
  int& kinds = database_->table_lock_kinds_[layout_->index];
  if (kinds == 0) {
    const ResultCode rc = database_->TakeTableLock(layout_->index);
    if (rc != code::kOk) return Done(rc);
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
  if (kinds == 0) database_->DropTableLock(layout_->index);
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
  // max_locks_ applies to each table, 65535 to all tables together. Handles have 16 bits and 0 is
  // left out, so this limit guarantees that the search for a free handle below ends.
  if (held >= db.engine_->max_locks_ || db.row_locks_.size() >= 65535) {
    return Done(code::kTooManyLocks);
  }
  const std::uint64_t row = RowHash(current_.key);
  ResultCode rc = db.TakeRowLock(row);
  if (rc != code::kOk) return Done(rc);
  // Another station may have deleted the record since this cursor read it.
  Row present;
  bool found = false;
  rc = ReadRow(current_.key, &present, &found);
  if (rc != code::kOk || !found) {
    // No handle has been given out yet, so the caller could not release this lock.
    db.DropRowLock(row);
    if (rc != code::kOk) return Done(rc);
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
  // A handle that belongs to a record of another table is refused, even though all cursors of the
  // database share one list.
  if (it == db.row_locks_.end() || it->second.table != layout_->index) {
    return Done(code::kBadLockHandle);
  }
  // The row is read through the iterator before erase makes it invalid.
  db.DropRowLock(it->second.row);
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
  return Done(database_->RowLockedByOther(RowHash(current_.key), locked));
}

ResultCode Cursor::HasChanged(bool* changed) {
  if (Closed()) return code::kCursorClosed;
  std::int64_t counter = 0;
  const ResultCode rc = database_->ReadChangeCounter(layout_->index, &counter);
  // seen_counter_ is left alone, so the answer stays true until Refresh takes over the new
  // counter.
  if (rc == code::kOk) *changed = counter != seen_counter_;
  return Done(rc);
}

ResultCode Cursor::Refresh() {
  if (Closed()) return code::kCursorClosed;
  // The counter is read before any row is read again. A write that falls in between then shows up
  // as a change later instead of being missed.
  const ResultCode rc = database_->ReadChangeCounter(layout_->index, &seen_counter_);
  DropAhead();
  current_stale_ = place_ == Place::kOnRecord;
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
  // Field numbers start at 1. With one key field, asking for field 3 gives 1 + 4 = 5, the key and
  // the third field.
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

ResultCode Cursor::ReadOnlyFields(std::initializer_list<int> fields) {
  if (Closed()) return code::kCursorClosed;
  ResultCode rc = code::kOk;
  const std::uint32_t mask = MaskOf(fields, &rc);
  if (rc != code::kOk) return Done(rc);
  if (mask != chosen_mask_) {
    // chosen_mask_ follows only after ChooseFields has succeeded, so it keeps describing what is
    // really read. Rows read ahead hold the old choice of fields and are dropped.
    rc = ChooseFields(mask);
    if (rc != code::kOk) return Done(rc);
    chosen_mask_ = mask;
    DropAhead();
  }
  return Done(code::kOk);
}

void Cursor::ReadAllFields() {
  if (Closed() || chosen_mask_ == AllFields()) return;
  // A failure leaves the earlier choice in force; there is no result to tell the caller.
  if (ChooseFields(AllFields()) != code::kOk) return;
  chosen_mask_ = AllFields();
  DropAhead();
}

ResultCode Cursor::ScanRows(std::initializer_list<int> fields, const std::function<bool()>& row,
                            const ScanFilter& filter, std::int64_t* passed) {
  if (Closed()) return code::kCursorClosed;
  ResultCode rc = code::kOk;
  std::uint32_t mask = MaskOf(fields, &rc);
  if (rc != code::kOk) return Done(rc);
  const int field_count = static_cast<int>(layout_->fields.size());
  if (filter.matcher != nullptr) {
    if (filter.field < 1 || filter.field > field_count ||
        layout_->fields[static_cast<std::size_t>(filter.field - 1)].type != FieldType::kText) {
      return Done(code::kBadFieldNumber);
    }
    // The filter needs its field in each row, so that field is read even if the caller did not ask
    // for it.
    mask |= 1u << (filter.field - 1);
  }
  DropAhead();
  return Done(Scan(mask, row, filter, passed));
}

ResultCode Cursor::Scan(std::uint32_t mask, const std::function<bool()>& row,
                        const ScanFilter& filter, std::int64_t* passed) {
  // Batches as Next reads them, the largest at once; the fields asked for only.
  const std::uint32_t before = chosen_mask_;
  if (mask != chosen_mask_) {
    if (ResultCode rc = ChooseFields(mask); rc != code::kOk) return rc;
    chosen_mask_ = mask;
  }
  const auto filter_width =
      filter.matcher != nullptr
          ? static_cast<std::size_t>(
                layout_->fields[static_cast<std::size_t>(filter.field - 1)].width)
          : 0;
  std::vector<Row> rows;
  std::vector<KeyPart> last;
  bool any = false;
  std::int64_t passed_over = 0;
  // Stays kEndOfTable when the rows run out; a callback that returns false turns it into kOk, and
  // a failed read into its own code.
  ResultCode result = code::kEndOfTable;
  for (;;) {
    std::size_t n = 0;
    const ResultCode rc = ReadRows(last.empty() ? nullptr : &last, kLargestBatch, &rows, &n);
    if (rc != code::kOk) {
      result = rc;
      break;
    }
    if (n == 0) break;
    // Copied now, because the swap below takes the row's key away.
    last = rows[n - 1].key;
    bool stop = false;
    bool again = false;  // a write through this database: the rest of the batch is read anew
    for (std::size_t i = 0; i < n && !stop && !again; ++i) {
      Row& r = rows[i];
      if (filter.matcher != nullptr && filter.matcher->filtering()) {
        const FieldValue& v = r.values[static_cast<std::size_t>(filter.field - 1)];
        // Only a value in state kStored has text for the matcher to look at; any other state is
        // tested as empty text.
        const std::string_view stored =
            v.state == FieldValue::State::kStored ? std::string_view(v.text) : std::string_view();
        if (!filter.matcher->MayHoldStored(stored, filter_width)) {
          ++passed_over;
          continue;
        }
      }
      std::swap(current_, r);
      place_ = Place::kOnRecord;
      any = true;
      std::swap(record_.values_, current_.values);
      current_stale_ = true;  // a ReadCurrent in `row` reads the whole record by its key
      seen_epoch_ = database_->write_epoch_;
      const std::uint64_t epoch = database_->write_epoch_;
      // The callback may move this cursor, so the key of the row handed to it is kept apart from
      // current_.
      std::vector<KeyPart> handed = current_.key;
      // Set before the call, so the callback can already see how many rows were passed over on the
      // way to this one.
      if (passed != nullptr) *passed = passed_over;
      if (!row()) {
        stop = true;
        result = code::kOk;
      } else if (database_->write_epoch_ != epoch) {
        // If the callback writes while handling key 2 of a batch from 1 to 5, the next read starts
        // after 2 and fetches 3 to 5 as they are now. Rows passed over before key 2 are not
        // counted twice.
        last = std::move(handed);
        again = true;
      }
    }
    if (passed != nullptr) *passed = passed_over;
    // A batch that is not full was the last one, which saves a read that would find nothing. After
    // a write its size says nothing, so the loop goes on.
    if (stop || (!again && n < static_cast<std::size_t>(kLargestBatch))) break;
  }
  // Only a scan that handed out no row moves to the end; otherwise the place is left alone.
  if (result == code::kEndOfTable && !any) place_ = Place::kAfterLast;
  // If the earlier choice of fields cannot be restored, chosen_mask_ keeps the scan's mask, which
  // is then the one still in force.
  if (before != chosen_mask_ && ChooseFields(before) == code::kOk) chosen_mask_ = before;
  DropAhead();
  return result;
}

}  // namespace tables
