// The database of a directory: the SQLite file "morvalen.db" and, beside it, the lock file
// "morvalen.lck" (tables/README.md).
//
// The program never creates tables: opening checks what is there and refuses a database that is
// missing, damaged, read-only or in use by a local engine. Nothing is written to a database
// before its checks have passed.
//
// Busy databases. Every operation, opening included, that finds SQLite's lock taken by another
// station waits and tries again, for up to the engine's busy limit; it shows its wait through
// the engine's BusyWatcher and holds the waiting mark of the lock file meanwhile. A station
// about to begin a transaction lets marked stations go first (for a few milliseconds at most),
// so a station that writes in a loop cannot starve the others.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "tables/engine.h"
#include "tables/lock_file.h"
#include "tables/result_codes.h"
#include "tables/sqlite_statement.h"
#include "tables/stored_file.h"

namespace tables {

class Cursor;

class Database {
 public:
  // How long a station about to write lets waiting stations go first, at most.
  static constexpr std::chrono::milliseconds kGiveWayLimit{50};

  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  // Closes every cursor still open on it (their operations then give kCursorClosed).
  ~Database();

  // Opens the database of `directory` ("." is the current directory). REQUIRES: `engine`
  // outlives the database. *detail (when given) gets one English line on failure.
  static ResultCode Open(Engine& engine, const std::string& directory,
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
  // result is returned. The writes inside take no transaction of their own; other programs see
  // none of them before the end. Starting another one inside `work` gives kMisuse. `work` should
  // not wait for the user: other stations' writes wait for its end.
  ResultCode RunInTransaction(const std::function<ResultCode()>& work);

  // For a program this one starts and waits for (a builder), which opens the database of the
  // same directory with an engine of its own. A local engine excludes every other program, so
  // HandOver steps aside: the lock file is closed and its locks go with it. TakeBack opens it
  // again and excludes the others anew; it fails with kDatabaseInUse (*detail names the
  // holder) when another program has taken the database meanwhile, and the database then stays
  // handed over. REQUIRES: nothing else is done with the database in between. A network engine
  // keeps its locks, as any other station does, and both return kOk at once.
  ResultCode HandOver();
  ResultCode TakeBack(std::string* detail = nullptr);
  bool handed_over() const { return locks_ == nullptr; }
  // Runs `work`, which only reads through this database's cursors, within one read of the file:
  // the reads see one state of it, and the file is locked once for all of them instead of once
  // for each, which makes many small reads (the rows an index names) several times cheaper.
  // Other stations' writes wait for its end, so keep it short. Inside a transaction it just runs
  // `work`. Returns what `work` returns.
  ResultCode RunReading(const std::function<ResultCode()>& work);

  // Whether the store files ("texts.res", "private.res") live in the database, opened with
  // OpenStoredFile, rather than beside it in the directory (a database on a server).
  bool keeps_store_files() const { return false; }
  // Opens the store file `name` (lower case) that the database keeps; `create` makes it empty
  // when missing, otherwise a missing one gives kCannotOpenFile. kMisuse when the database keeps
  // no store files.
  ResultCode OpenStoredFile(std::string_view name, bool create, std::unique_ptr<StoredFile>* out);

  Engine& engine() const { return *engine_; }
  const std::string& directory() const { return directory_; }
  // The user name (code page 866) of the station whose lock made the last operation fail; empty
  // when none is known.
  const std::string& lock_holder() const { return lock_holder_; }

 private:
  friend class Cursor;
  friend class TitleIndex;
  friend class WordIndex;
  explicit Database(Engine& engine) : engine_(&engine) {}

  ResultCode EnsureBookkeeping(std::string_view table);
  // The change counter of a table (maintained by triggers, so other programs' writes count too).
  ResultCode ReadChangeCounter(int table_index, std::int64_t* counter);
  ResultCode BeginTransaction();
  // Commits (or rolls back) a write's own transaction; the commit's result, kOk when rolled
  // back as asked or inside RunInTransaction.
  ResultCode FinishTransaction(bool commit);
  // SQLite's busy handler: waits a little and says whether to try again.
  static int OnBusy(void* database, int attempts);
  // Ends the present wait for a busy database, if any: drops the waiting mark and tells the
  // watcher. Every operation calls it when it returns.
  void EndBusyWait();
  struct EndsBusyWait {
    Database* database;
    ~EndsBusyWait() {
      if (database != nullptr) database->EndBusyWait();
    }
  };
  // While another station waits for the database, lets it go first (a few milliseconds at most).
  void GiveWaitersAChance();
  // Runs a lock request again while it is refused only because another station is writing
  // (its bracket lasts one write), up to the busy limit; the last result otherwise.
  ResultCode WhileOthersWrite(const std::function<ResultCode(bool* writing)>& request);
  // kWriteAheadLog when another client has switched the database to a write-ahead log.
  ResultCode CheckJournalMode();

  Engine* engine_;
  std::string directory_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<LockFile> locks_;  // network and local engines alike
  std::set<Cursor*> cursors_;
  std::string lock_holder_;
  // Bumped by every write through this database; cursors drop what they read ahead when it moves.
  std::uint64_t write_epoch_ = 0;
  bool in_transaction_ = false;  // RunInTransaction is running: writes join its transaction
  Statement counter_;
  Statement begin_;
  Statement begin_reading_;
  Statement commit_;
  Statement rollback_;
  Statement journal_mode_;
  // The present wait for a busy database (OnBusy): since when, and whether the watcher knows.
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
  int table_lock_kinds_[LockFile::kTables] = {};  // bit 1: kind 1, bit 2: kind 2
};

}  // namespace tables
