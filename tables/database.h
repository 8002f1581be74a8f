// The database of a directory, on one of two engines behind this one interface:
//  - SQLite (sqlite_database.h): the file "morvalen.db" in the directory and, beside it, the
//    lock file "morvalen.lck";
//  - PostgreSQL (pg_database.h): a database on a server, when the directory holds the file
//    "morvalen.pg" (one libpq connection string) or VANTARO_DATABASE gives one. Stations then
//    share nothing but the server: the store files live in the database too.
// tables/README.md says how each keeps tables, locks and changes.
//
// The program never creates tables: opening checks what is there and refuses a database that is
// missing, damaged, read-only or in use by a local engine. Nothing is written to a database
// before its checks have passed.
//
// Busy databases. Every operation, opening included, that finds the database taken by another
// station's write waits and tries again, for up to the engine's busy limit, and shows its wait
// through the engine's BusyWatcher.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tables/engine.h"
#include "tables/layouts.h"
#include "tables/result_codes.h"
#include "tables/stored_file.h"

struct sqlite3;

namespace tables {

class Cursor;

class Database {
 public:
  // How long a station about to write lets waiting stations go first, at most.
  static constexpr std::chrono::milliseconds kGiveWayLimit{50};
  // The file in a database directory that names a database on a server.
  static constexpr std::string_view kServerSettingFile = "morvalen.pg";
  // The variable that names a database on a server for every directory (it overrides the file).
  static constexpr const char* kServerVariable = "VANTARO_DATABASE";

  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  // Closes every cursor still open on it (their operations then give kCursorClosed).
  virtual ~Database();

  // Opens the database of `directory` ("." is the current directory): the server's when
  // VANTARO_DATABASE is set or the directory holds morvalen.pg, else the directory's SQLite
  // file. REQUIRES: `engine` outlives the database. *detail (when given) gets one English line
  // on failure (a password in a connection string never shows in it).
  static ResultCode Open(Engine& engine, const std::string& directory,
                         std::unique_ptr<Database>* out, std::string* detail = nullptr);
  // Opens the database on a server that the libpq connection string `conninfo` names, as a
  // directory whose morvalen.pg held it would (for a tool's --database CONN): the same
  // refusals, a connection string that gives a password among them.
  static ResultCode OpenServer(Engine& engine, const std::string& conninfo,
                               std::unique_ptr<Database>* out, std::string* detail = nullptr);
  static ResultCode Open(Engine& engine, std::unique_ptr<Database>* out,
                         std::string* detail = nullptr) {
    return Open(engine, ".", out, detail);
  }

  // Opens a cursor on the primary index of one of the tables of tables/layouts.h. Fails with
  // kUnknownTable, kTableNotFound, kTableStructureMismatch, or kTooManyTables when the engine's
  // limits are reached. The cursor stands before the first record.
  ResultCode OpenCursor(std::string_view table, std::unique_ptr<Cursor>* out,
                        std::string* detail = nullptr);

  // Runs `work`, which writes through this database's cursors, as one transaction: when it
  // returns kOk every write stays (the result is then the commit's), otherwise none does and its
  // result is returned. A write inside that fails undoes itself alone, and `work` decides. The
  // writes inside take no transaction of their own; other programs see none of them before the
  // end. Starting another one inside `work` gives kMisuse. `work` should not wait for the user:
  // other stations' writes wait for its end.
  virtual ResultCode RunInTransaction(const std::function<ResultCode()>& work) = 0;

  // For a program this one starts and waits for (a builder), which opens the database of the
  // same directory with an engine of its own. A local engine excludes every other program, so
  // HandOver steps aside: its exclusive use ends. TakeBack takes it again and excludes the
  // others anew; it fails with kDatabaseInUse (*detail names the holder) when another program
  // has taken the database meanwhile, and the database then stays handed over. REQUIRES:
  // nothing else is done with the database in between. A network engine keeps its locks, as
  // any other station does, and both return kOk at once.
  virtual ResultCode HandOver() = 0;
  virtual ResultCode TakeBack(std::string* detail = nullptr) = 0;
  virtual bool handed_over() const = 0;
  // Runs `work`, which only reads through this database's cursors, within one read of the
  // database: the reads see one state of it, which makes many small reads (the rows an index
  // names) several times cheaper. Other stations' writes may wait for its end, so keep it short.
  // Inside a transaction it just runs `work`. Returns what `work` returns.
  virtual ResultCode RunReading(const std::function<ResultCode()>& work) = 0;

  // Whether the store files ("texts.res", "private.res") live in the database, opened with
  // OpenStoredFile, rather than beside it in the directory (a database on a server).
  virtual bool keeps_store_files() const = 0;
  // Opens the store file `name` (lower case) that the database keeps; `create` makes it empty
  // when missing, otherwise a missing one gives kCannotOpenFile. kMisuse when the database keeps
  // no store files. REQUIRES: the database outlives the file.
  virtual ResultCode OpenStoredFile(std::string_view name, bool create,
                                    std::unique_ptr<StoredFile>* out) = 0;
  // The names of the store files the database keeps, in order (none when it keeps none).
  virtual ResultCode ListStoredFiles(std::vector<std::string>* names) = 0;
  // Removes a store file the database keeps, inside the present transaction when one runs;
  // kCannotOpenFile when there is none of that name, kMisuse when the database keeps none.
  virtual ResultCode RemoveStoredFile(std::string_view name) = 0;

  // Whether the search indexes (title_index.h, word_index.h) can live in this database. When
  // not (a database on a server), TitleIndex::Open and WordIndex::Open give kIndexMissing, so
  // that a title search reads every card, and their Create gives kIndexNotAvailable.
  virtual bool keeps_search_indexes() const = 0;
  // Where the database is, for messages: the path of its file, or "server NAME" as its
  // connection string names it (a password never shows).
  virtual std::string where() const = 0;

  Engine& engine() const { return *engine_; }
  const std::string& directory() const { return directory_; }
  // The user name (code page 866) of the station whose lock made the last operation fail; empty
  // when none is known.
  const std::string& lock_holder() const { return lock_holder_; }

 protected:
  // Row and table locks are kept per table number (TableLayout::index) below this.
  static constexpr int kLockTables = 16;

  Database(Engine& engine, std::string directory);
  // Closes every open cursor; an engine's destructor calls it before its connection goes.
  void CloseCursors();

  // What an engine supplies to OpenCursor: the table's schema checked and its bookkeeping made
  // when missing (*detail says why not), then the engine's cursor.
  virtual ResultCode PrepareTable(const TableLayout& layout, std::string* detail) = 0;
  virtual ResultCode NewCursor(const TableLayout& layout, std::unique_ptr<Cursor>* out,
                               std::string* detail) = 0;
  // The change counter of a table (maintained by triggers, so other programs' writes count too).
  virtual ResultCode ReadChangeCounter(int table_index, std::int64_t* counter) = 0;
  // This station's locks, on a network engine. Refusals give kTableLocked or kRecordLocked and
  // put the holder's name into lock_holder_; a lock is refused at once when another station
  // holds it, and waited for (up to the busy limit) while another station's write is all that
  // is in the way. The caller counts kinds and nesting.
  virtual ResultCode TakeTableLock(int table) = 0;
  virtual void DropTableLock(int table) = 0;
  virtual ResultCode TakeRowLock(std::uint64_t row) = 0;
  virtual void DropRowLock(std::uint64_t row) = 0;
  virtual ResultCode RowLockedByOther(std::uint64_t row, bool* locked) = 0;

  // Whether this station holds any table or row lock.
  bool holds_locks() const;

  // Busy waits. An engine that finds the database taken by another station's write calls
  // KeepWaiting before it tries again: it starts the wait on the first call (BusyWaitBegins),
  // tells the watcher, and says whether the busy limit still allows another try. EndBusyWait
  // ends the wait, if any (BusyWaitEnds, and the watcher's `ended`); every operation calls it
  // when it returns.
  bool KeepWaiting();
  void EndBusyWait();
  virtual void BusyWaitBegins() {}
  virtual void BusyWaitEnds() {}
  bool busy_waiting() const { return busy_waiting_; }
  struct EndsBusyWait {
    Database* database;
    ~EndsBusyWait() {
      if (database != nullptr) database->EndBusyWait();
    }
  };

  static void SetDetail(std::string* detail, std::string text) {
    if (detail != nullptr) *detail = std::move(text);
  }

  Engine* engine_;
  std::string directory_;
  std::string lock_holder_;
  std::set<Cursor*> cursors_;
  // Bumped by every write through this database; cursors drop what they read ahead when it moves.
  std::uint64_t write_epoch_ = 0;
  bool in_transaction_ = false;  // RunInTransaction is running: writes join its transaction

 private:
  friend class Cursor;
  friend class TitleIndex;
  friend class WordIndex;
  // The SQLite connection of a database file, for the search indexes; nullptr on a server.
  virtual sqlite3* sqlite_connection() const { return nullptr; }

  // The present wait for a busy database: since when, and whether the watcher knows.
  bool busy_waiting_ = false;
  bool busy_told_ = false;
  std::chrono::steady_clock::time_point busy_since_{};
  std::chrono::steady_clock::time_point busy_last_notice_{};
  // Row locks by handle: the table index and row hash; counted per table against the engine's
  // limit.
  struct RowLock {
    int table;
    std::uint64_t row;
  };
  std::map<std::uint16_t, RowLock> row_locks_;
  std::uint16_t next_handle_ = 1;
  int table_lock_kinds_[kLockTables] = {};  // bit 1: kind 1, bit 2: kind 2
};

}  // namespace tables
