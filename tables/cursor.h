// A cursor on one table's primary index, with its record buffer.
//
// The interface is the same on every engine (SQLite in sqlite_cursor.h, PostgreSQL in
// pg_cursor.h); what follows holds on all of them. The position logic lives here, and each
// engine supplies the reads and writes of rows.
//
// Position. The cursor stands before the first record, on a record, after a deleted record (its
// key is kept so that next goes on after it), or after the last record. Records are ordered by
// their key fields ascending. The position is a key, not a row number, so it survives writes by
// this and other programs: next always goes to the first record whose key follows the current
// one. A failed operation leaves the position as it was unless its contract says otherwise.
//
// Reading ahead. Stepping forward reads a batch of following rows with one statement and serves
// next from it, so the table is never held open between calls (other stations can write) and a
// scan costs about one statement step per row. The batch is dropped by every write through the
// same database and by refresh; rows written by another program meanwhile show up at the next
// batch or after refresh, as the network engine's "changed since the last refresh" promises.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tables/layouts.h"
#include "tables/record.h"
#include "tables/result_codes.h"

namespace tables {

class Database;
class Engine;
class TextMatcher;

enum class SearchMode { kFirstMatch = 0, kClosest = 2 };

// What Cursor::ScanRows may pass over: rows whose text field `field` the matcher rules out.
struct ScanFilter {
  int field = 0;                   // a text field, 1-based
  TextMatcher* matcher = nullptr;  // none: every row is handed over
};

class Cursor {
 public:
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  virtual ~Cursor();

  const TableLayout& layout() const { return *layout_; }
  Record& record() { return record_; }
  const Record& record() const { return record_; }
  // The result of the cursor's last operation.
  ResultCode last_result() const { return last_result_; }
  bool is_network() const;
  // The engine of the cursor's database; nullptr once the database is closed.
  Engine* engine() const;
  // The cursor's database; nullptr once it is closed.
  Database* database() const { return database_; }
  // The database's name of the station whose lock refused the last operation.
  const std::string& lock_holder() const;

  // Search by key. The caller clears the buffer and puts the leading `fields` key fields (a blank
  // key field searches as the lowest value). `mode` is 0 (first match) or 2 (closest).
  //  - A record whose leading fields equal the key: 0, the cursor stands on the first such record.
  //  - Mode 0, none: 89, the cursor does not move.
  //  - Mode 2, none: 89 and the cursor stands on the first record after the key; 101 when no
  //    record follows, and the cursor stands after the last record.
  // Does not read the record into the buffer.
  [[nodiscard]] ResultCode Search(int mode, int fields);

  // Before the first record.
  [[nodiscard]] ResultCode GoToBegin();
  // To the next record; 101 at the end of the table, the cursor then stays where it was.
  [[nodiscard]] ResultCode Next();
  // Copies the current record into the buffer. kNoCurrentRecord unless on a record;
  // kRecordDeleted when another cursor of this program deleted it meanwhile.
  [[nodiscard]] ResultCode ReadCurrent();

  // Append and insert both store the buffer under its key (a keyed table has no other place);
  // the cursor then stands on the new record. kKeyViolation when the key exists.
  [[nodiscard]] ResultCode Append();
  [[nodiscard]] ResultCode Insert();
  // Appends many records: each call of `next` puts one into the buffer and returns true, or
  // returns false when there are no more. Each record is stored as Append stores it, and the
  // result is Append's for the first one refused. They go in by batches of kAppendBatch, each
  // one write (a transaction; on a server one COPY): a refused record leaves nothing of its
  // batch, and inside RunInTransaction nothing of any. *appended (when given) counts the records
  // stored; the cursor then stands on the last of them.
  static constexpr int kAppendBatch = 5000;
  [[nodiscard]] ResultCode AppendAll(const std::function<bool()>& next,
                                     std::int64_t* appended = nullptr);
  // Replaces the current record by the buffer (the key may change; the cursor follows the
  // record). kRecordDeleted when it is gone, and the cursor then stands after its key.
  [[nodiscard]] ResultCode UpdateCurrent();
  // Deletes the current record; the cursor stands after its key (next gives the following one).
  [[nodiscard]] ResultCode DeleteCurrent();
  // Number of records.
  [[nodiscard]] ResultCode RecordCount(std::int32_t* count);

  // Table lock of kind 1 (others may read but not write) or kind 2 (nobody else may take a table
  // lock or write). A station may hold both kinds; kTableLocked names the holder. Once a lock is
  // granted, reads through the cursor fetch the table's present state. On a local engine locks
  // are granted without any effect.
  [[nodiscard]] ResultCode LockTable(int kind);
  [[nodiscard]] ResultCode UnlockTable(int kind);
  // Locks the current record; *handle identifies the lock for UnlockRecord.
  [[nodiscard]] ResultCode LockRecord(std::uint16_t* handle);
  [[nodiscard]] ResultCode UnlockRecord(std::uint16_t handle);
  // Is the current record locked by another station?
  [[nodiscard]] ResultCode IsRecordLockedByOther(bool* locked);
  // Has the table changed since this cursor's last refresh (by anybody else)?
  [[nodiscard]] ResultCode HasChanged(bool* changed);
  // Forgets what was read ahead, re-reads the current record on the next read and takes the
  // table's present state as seen.
  [[nodiscard]] ResultCode Refresh();

  // Runs `work` as one transaction of the cursor's database (Database::RunInTransaction): the
  // writes of all its cursors inside stay together or are undone together. The result is also
  // the cursor's last result.
  [[nodiscard]] ResultCode RunInTransaction(const std::function<ResultCode()>& work);
  // Reading a few fields. A scan that needs some fields of every row names them (1-based): the
  // rows Next reads from then on bring those fields and the key fields only, and the others
  // are not read: getting one gives kFieldNotRead, and storing a buffer that still holds one
  // (Append, Insert, UpdateCurrent) is refused with kFieldNotRead, so a record read in part
  // never overwrites what it did not read. Search, and a second ReadCurrent of the same record,
  // still fetch every field. kBadFieldNumber for a number outside the layout, and nothing
  // changes. Drops what was read ahead.
  [[nodiscard]] ResultCode ReadOnlyFields(std::initializer_list<int> fields);
  // Every field again (the default).
  void ReadAllFields();

  // A pass over the whole table: from its first row on, in key order, each row is read into the
  // buffer, `fields` and the key fields only as ReadOnlyFields says, and `row` is called; it may
  // get fields, ReadCurrent the row again and search, and returns false to stop. Far cheaper per
  // row than Next and ReadCurrent: one statement steps over the rows, without a batch. It holds
  // the table open for a slice of time only (kScanSliceMilliseconds), then lets other stations
  // write and goes on after the last row read, which it also does after any write through this
  // database. With a filter, a row whose text field the filter's matcher rules out on the bytes
  // the database holds (TextMatcher::MayHoldStored) is passed over: neither read nor handed to
  // `row`; *passed (when given) counts them, also while `row` runs. Afterwards the cursor stands
  // on the last row given to `row`. 101 when the table ended, 0 when `row` stopped the pass, an
  // engine error otherwise (kBadFieldNumber for a field outside the layout or a filter on a field
  // that is no text).
  static constexpr int kScanSliceMilliseconds = 100;
  [[nodiscard]] ResultCode ScanRows(std::initializer_list<int> fields,
                                    const std::function<bool()>& row, const ScanFilter& filter = {},
                                    std::int64_t* passed = nullptr);

 protected:
  // Batches of Next: kFirstBatch rows after a search, doubling up to kLargestBatch.
  static constexpr int kFirstBatch = 16;  // small after a search: callers often read a few rows
  static constexpr int kLargestBatch = 1024;

  // One part of a row's key as the database holds it, for positioning and for the WHERE of
  // writes. The type numbers are SQLite's (the row lock hash mixes them in); another engine uses
  // kKeyInteger and kKeyText.
  static constexpr int kKeyInteger = 1;
  static constexpr int kKeyReal = 2;
  static constexpr int kKeyText = 3;
  static constexpr int kKeyBlob = 4;
  static constexpr int kKeyNull = 5;
  struct KeyPart {
    int type = kKeyNull;
    std::int64_t number = 0;
    double real = 0;
    std::string text;  // UTF-8 (texts), bytes (blobs)
  };
  struct Row {
    std::vector<FieldValue> values;
    std::vector<KeyPart> key;
  };
  enum class Place { kBeforeFirst, kOnRecord, kAfterKey, kAfterLast };
  enum class WriteKind { kInsert, kUpdate, kDelete };

  Cursor(Database& database, const TableLayout& layout);

  // What an engine supplies. Each returns an engine code; positions are kept here.
  //
  // The first row whose leading `fields` key fields are at or after those of the buffer (a blank
  // one as the lowest value), every field read: *found false when none follows; *equal whether
  // its leading fields equal the buffer's.
  virtual ResultCode SeekRow(int fields, Row* row, bool* found, bool* equal) = 0;
  // Up to `limit` rows in key order after `after` (nullptr: from the first), with the fields that
  // ChooseFields chose, into (*rows)[0..*n), reusing their storage (rows grows as needed).
  virtual ResultCode ReadRows(const std::vector<KeyPart>* after, int limit, std::vector<Row>* rows,
                              std::size_t* n) = 0;
  // The row of `key` with every field; *found false when it is gone.
  virtual ResultCode ReadRow(const std::vector<KeyPart>& key, Row* row, bool* found) = 0;
  // The batches of ReadRows bring the fields of `mask` (bits of 0-based fields, the key's
  // included; every bit: all fields). Called before the first batch with every field.
  virtual ResultCode ChooseFields(std::uint32_t mask) = 0;
  // Stores the buffer (insert, or update of the row of current_.key) or deletes the row of
  // current_.key, in a transaction of its own or RunInTransaction's, bracketed against other
  // stations' locks; *changes gets the rows changed. Keeps seen_counter_ when nobody else changed
  // the table since this cursor last looked.
  virtual ResultCode WriteRow(WriteKind kind, int* changes) = 0;
  // Stores the rows of `rows` (each a whole record with its key set) as inserts, all or none, in
  // a transaction of its own or RunInTransaction's; kKeyViolation when a key exists or repeats.
  // The default writes them one by one in one transaction; an engine may do better.
  virtual ResultCode WriteRows(std::vector<Row>& rows);
  // The number of records, without a scan when the bookkeeping keeps it.
  virtual ResultCode CountRows(std::int64_t* count) = 0;
  // The engine's statements go (the database closes).
  virtual void CloseStatements() = 0;
  // ScanRows for the fields of `mask`, the filter checked. The default reads batches as Next
  // does; an engine may do better.
  virtual ResultCode Scan(std::uint32_t mask, const std::function<bool()>& row,
                          const ScanFilter& filter, std::int64_t* passed);

  // The buffer's values, and the record's own helpers (Record befriends this class only).
  std::vector<FieldValue>& values() { return record_.values_; }
  const std::vector<FieldValue>& values() const { return record_.values_; }
  void SettleRecord() { record_.Settle(); }

  // Readies `row` for the fields of a read (nullptr: every field): the others become kNotRead.
  // Returns how many columns the read has.
  int StartRow(Row* row, const std::vector<int>* fields) const;
  // The key of the buffer as the database would store it: what a write of the buffer stores.
  void KeyFromRecord(std::vector<KeyPart>* key) const;
  // The row lock hash of a key: the same on every engine.
  std::uint64_t RowHash(const std::vector<KeyPart>& key) const;
  // Every operation that reached the database ends here.
  ResultCode Done(ResultCode rc);
  bool Closed() const { return database_ == nullptr; }
  void DropAhead();
  void StandOn(Row&& row);

  Database* database_;
  const TableLayout* layout_;
  Record record_;
  ResultCode last_result_ = code::kOk;

  Place place_ = Place::kBeforeFirst;
  Row current_;
  bool current_stale_ = false;
  std::vector<Row> ahead_;
  std::size_t ahead_next_ = 0;
  std::size_t ahead_size_ = 0;
  int batch_ = kFirstBatch;
  std::uint64_t seen_epoch_ = 0;
  std::int64_t seen_counter_ = 0;
  std::uint32_t chosen_mask_ = 0;  // the fields ReadRows brings

 private:
  friend class Database;
  void Close();  // by the database
  ResultCode Refill();
  ResultCode Store(bool update);
  // The buffer as a record to store: kFieldNotRead or kBlankKeyField when it is none.
  ResultCode CheckStorable();
  std::uint32_t MaskOf(std::initializer_list<int> fields, ResultCode* rc) const;
  std::uint32_t AllFields() const;
};

}  // namespace tables
