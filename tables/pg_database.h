// The database of a directory on a PostgreSQL server (the directory's morvalen.pg or
// VANTARO_DATABASE names it). Private to tables/; callers hold a Database.
//
// One connection per open database, named by the station (application_name holds
// Engine::user_name() as EncodeStationName writes it). Everything lives on the server: the
// tables, the bookkeeping, the store files and the locks, so stations on different machines
// share nothing else.
//
// Locks are the server's advisory locks in the database, held by the connection, so they end
// with it however the station ends:
//   (kLockSpace, kModeLock)       a local engine holds it exclusively, network engines shared
//   (kLockSpace + 1, t)           a station's table lock on table t (kind 1, 2 or both)
//   row hash (64-bit key)         a station's lock on the row of that key (Cursor::RowHash)
// A write takes, for its transaction only, a shared lock on its table's key (and on its row's,
// for an update or a delete), so it is refused while another station holds the table or the
// row, and nobody can take those while it runs; a station's own locks never refuse its own
// writes. The holder of a lock is found through pg_locks and pg_stat_activity.
//
// Waiting. Readers never wait (each statement reads the last committed state). A write that
// needs a row another station's transaction is writing waits for it lock_timeout at a time and
// tries again, up to the engine's busy limit, telling the BusyWatcher as a file's engine does.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tables/database.h"
#include "tables/pg_connection.h"

namespace tables {

class PgDatabase final : public Database {
 public:
  // Advisory lock keys (the two-number form).
  static constexpr std::int32_t kLockSpace = 0x56540000;
  static constexpr std::int32_t kModeLock = 0;
  // How long one statement waits for a row another transaction holds before it tries again.
  static constexpr int kLockTimeoutMs = 100;

  ~PgDatabase() override;

  // Connects to `conninfo` for `directory`; Database::Open's contract. A local engine fails
  // with kDatabaseInUse while another station uses the database, a network engine with
  // kDatabaseInUseByLocalEngine while a local one does.
  static ResultCode Open(Engine& engine, const std::string& directory, const std::string& conninfo,
                         std::unique_ptr<Database>* out, std::string* detail);

  ResultCode RunInTransaction(const std::function<ResultCode()>& work) override;
  ResultCode HandOver() override;
  ResultCode TakeBack(std::string* detail = nullptr) override;
  bool handed_over() const override { return handed_over_; }
  ResultCode RunReading(const std::function<ResultCode()>& work) override;
  bool keeps_store_files() const override { return true; }
  ResultCode OpenStoredFile(std::string_view name, bool create,
                            std::unique_ptr<StoredFile>* out) override;
  ResultCode ListStoredFiles(std::vector<std::string>* names) override;
  ResultCode RemoveStoredFile(std::string_view name) override;
  bool keeps_search_indexes() const override { return false; }
  std::string where() const override;

 private:
  friend class PgCursor;
  friend class PgStoredFile;
  PgDatabase(Engine& engine, std::string directory, std::string conninfo)
      : Database(engine, std::move(directory)), conninfo_(std::move(conninfo)) {}

  ResultCode PrepareTable(const TableLayout& layout, std::string* detail) override;
  ResultCode NewCursor(const TableLayout& layout, std::unique_ptr<Cursor>* out,
                       std::string* detail) override;
  ResultCode ReadChangeCounter(int table_index, std::int64_t* counter) override;
  ResultCode TakeTableLock(int table) override;
  void DropTableLock(int table) override;
  ResultCode TakeRowLock(std::uint64_t row) override;
  void DropRowLock(std::uint64_t row) override;
  ResultCode RowLockedByOther(std::uint64_t row, bool* locked) override;

  // One write: `body` runs in a transaction of its own, or inside RunInTransaction's under a
  // savepoint (so that a failed write undoes itself alone, as in a file). On a network engine
  // the bracket of `table` (none when negative; and of `row`, when not null) is taken first. A body
  // that meets another transaction's lock (kDatabaseBusy) is undone and run again until the busy
  // limit.
  ResultCode Write(int table, const std::uint64_t* row, const std::function<ResultCode()>& body);
  // One statement of a cursor, sent with the read of its table's change counter in one round
  // trip. On a network engine `st` takes the bracket itself (its last parameters are the table's
  // lock key and, for an update or a delete, the row's hash) and changes nothing when refused, so
  // a statement that changed no row is told apart here: refused (45, 102, the holder named),
  // `row_exists` false (the row is gone: *affected 0), or else run again. Waits for other
  // transactions as Write does.
  ResultCode WriteStatement(int table, const std::uint64_t* row, pg::Statement& st,
                            const pg::Params& params,
                            const std::function<ResultCode(bool*)>& row_exists, int* affected,
                            std::int64_t* counter);
  // The mode lock of the engine's kind; *holder names a station that is in the way.
  ResultCode TakeModeLock(std::string* holder);
  // A station other than this one that holds the advisory lock (classid, objid, objsubid)
  // exclusively (or in any mode): *found, and its name (code page 866) into *name.
  ResultCode FindHolder(std::uint32_t classid, std::uint32_t objid, int objsubid, bool any_mode,
                        bool* found, std::string* name);
  // A lock attempt of `st` on `params`, tried again while only other stations' writes are in
  // the way; kTableLocked / kRecordLocked (`refusal`) naming the holder when another station
  // holds it.
  ResultCode TakeAdvisory(pg::Statement& st, const pg::Params& params, std::uint32_t classid,
                          std::uint32_t objid, int objsubid, ResultCode refusal);
  pg::Connection& conn() { return *conn_; }
  // The statement of text `sql`, kept prepared for the whole connection.
  pg::Statement& Cached(const char* sql);
  // Whether the transaction of a write is this one's own (not RunInTransaction's).
  bool own_transaction() const { return !in_transaction_; }

  // Sets a session up: the lock timeout and the mode lock.
  ResultCode StartSession(std::string* holder);

  std::string conninfo_;
  std::unique_ptr<pg::Connection> conn_;
  bool handed_over_ = false;
  // A transaction of this station is open (a write's own, or RunReading's): a lost connection is
  // not made anew under it.
  bool transaction_open_ = false;
  // The counter as this session sees it: with the counts its transaction has not yet added
  // (pg_schema.h).
  pg::Statement counter_{
      "SELECT counter + coalesce(nullif(current_setting('vantaro.pending_counter.' || $1, true),"
      " '')::bigint, 0) FROM engine_changes WHERE tablename = $1",
      ""};
  pg::Statement take_table_{"SELECT pg_try_advisory_lock($1::int, $2::int)", ""};
  pg::Statement drop_table_{"SELECT pg_advisory_unlock($1::int, $2::int)", ""};
  pg::Statement take_row_{"SELECT pg_try_advisory_lock($1::bigint)", ""};
  pg::Statement drop_row_{"SELECT pg_advisory_unlock($1::bigint)", ""};
  pg::Statement bracket_table_{"SELECT pg_try_advisory_xact_lock_shared($1::int, $2::int)", ""};
  pg::Statement bracket_row_{"SELECT pg_try_advisory_xact_lock_shared($1::bigint)", ""};
  pg::Statement holder_{
      "SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid"
      " WHERE l.locktype = 'advisory' AND l.database = (SELECT oid FROM pg_database"
      " WHERE datname = current_database()) AND l.classid = $1::bigint::oid"
      " AND l.objid = $2::bigint::oid AND l.objsubid = $3::int AND l.granted"
      " AND ($4::bool OR l.mode = 'ExclusiveLock') AND l.pid <> pg_backend_pid()"
      " ORDER BY a.backend_start LIMIT 1",
      ""};
  pg::Params params_;
  std::map<std::string, pg::Statement, std::less<>> cached_;
};

}  // namespace tables
