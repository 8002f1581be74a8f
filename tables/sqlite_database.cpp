#include "tables/sqlite_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "tables/layouts.h"
#include "tables/sqlite_cursor.h"

namespace tables {
namespace {

constexpr std::string_view kLockFileName = "morvalen.lck";
constexpr int kFilesPerDatabase = 3;  // the database, its journal, the lock file
// Between two tries at a busy database: short at first (most transactions take milliseconds),
// never long enough to miss the gap that a writer who gives way leaves (kGiveWayLimit).
constexpr int kLongestBusyPauseMs = 5;

// Another client's switch to a write-ahead log, and how to undo it.
constexpr char kWalDetail[] =
    " uses a write-ahead log, which needs every station on one host;"
    " stop every station and run: vantdb check --repair";

// Writable for somebody and for us. Root passes access() on anything, so a file or directory
// marked read-only for everybody counts as read-only, as its owner meant.
bool Writable(const std::string& path, const struct stat& st) {
  return (st.st_mode & 0222) != 0 && access(path.c_str(), W_OK) == 0;
}

static_assert(LockFile::kTables >= 16, "the lock file keeps the locks of every table");

}  // namespace

SqliteDatabase::~SqliteDatabase() {
  EndBusyWait();
  CloseCursors();
  counter_.Finalize();
  begin_.Finalize();
  begin_reading_.Finalize();
  commit_.Finalize();
  rollback_.Finalize();
  journal_mode_.Finalize();
  if (db_ != nullptr) sqlite3_close_v2(db_);
  locks_.reset();
}

ResultCode SqliteDatabase::Open(Engine& engine, const std::string& dir,
                                std::unique_ptr<Database>* out, std::string* detail) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return code::kDirectoryNotFound;  // checked by Database::Open
  const std::string path = dir + "/" + std::string(kDatabaseFileName);
  struct stat file;
  if (stat(path.c_str(), &file) != 0) {
    SetDetail(detail, "no " + std::string(kDatabaseFileName) + " in " + dir +
                          " (vantdb create makes an empty one)");
    return errno == ENOENT ? code::kDatabaseNotFound : code::kCannotOpenFile;
  }
  if (!S_ISREG(file.st_mode)) {
    SetDetail(detail, path + " is not a regular file");
    return code::kCannotOpenFile;
  }
  if (!Writable(dir, st)) {
    SetDetail(detail, "directory " + dir + " is read-only; the engine writes its journal there");
    return code::kDirectoryReadOnly;
  }
  if (!Writable(path, file)) {
    SetDetail(detail, path + " is read-only");
    return code::kDatabaseReadOnly;
  }
  if ((engine.open_databases_ + 1) * kFilesPerDatabase > engine.max_files_) {
    SetDetail(detail, "the engine's limit of open files is reached");
    return code::kTooManyFiles;
  }

  std::unique_ptr<SqliteDatabase> database(new SqliteDatabase(engine, dir));
  // The lock file first: a local engine's lock refuses at once, and a wait for a busy database
  // from here on holds the waiting mark, so that writers let this station in.
  std::string holder;
  const ResultCode lock_rc =
      LockFile::Open(dir + "/" + std::string(kLockFileName), engine.is_network(),
                     engine.user_name(), &database->locks_, &holder);
  if (lock_rc != code::kOk) {
    database->lock_holder_ = holder;
    if (lock_rc == code::kDatabaseInUse || lock_rc == code::kDatabaseInUseByLocalEngine) {
      SetDetail(detail, "the database in " + dir + " is in use" +
                            (holder.empty() ? std::string() : " by " + holder));
    } else {
      SetDetail(detail, "cannot use the lock file beside " + path);
    }
    return lock_rc;
  }

  // Never create: a missing file was reported above, and one that vanished since must not be
  // replaced by an empty database.
  int rc = sqlite3_open_v2(path.c_str(), &database->db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    SetDetail(detail, "cannot open " + path + ": " + sqlite3_errstr(rc));
    return FromSqlite(rc);
  }
  sqlite3_extended_result_codes(database->db_, 1);
  sqlite3_busy_handler(database->db_, &SqliteDatabase::OnBusy, database.get());

  // Reading the header and the schema tells a damaged file; nothing is written yet.
  {
    Statement check;
    rc = check.Prepare(database->db_, "SELECT count(*) FROM sqlite_master");
    if (rc == SQLITE_OK) rc = check.Step();
    if (rc != SQLITE_ROW) {
      SetDetail(detail, path + ": " + sqlite3_errstr(rc));
      return FromSqlite(rc);
    }
  }
  rc = database->journal_mode_.Prepare(database->db_, "PRAGMA journal_mode");
  if (rc != SQLITE_OK) return FromSqlite(rc);
  if (engine.is_network() && database->CheckJournalMode() != code::kOk) {
    SetDetail(detail, path + kWalDetail);
    return code::kWriteAheadLog;
  }

  const std::string cache = "PRAGMA cache_size = -" + std::to_string(engine.buffer_kilobytes());
  Execute(database->db_, cache);
  rc = database->begin_.Prepare(database->db_, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK) rc = database->begin_reading_.Prepare(database->db_, "BEGIN DEFERRED");
  if (rc == SQLITE_OK) rc = database->commit_.Prepare(database->db_, "COMMIT");
  if (rc == SQLITE_OK) rc = database->rollback_.Prepare(database->db_, "ROLLBACK");
  if (rc != SQLITE_OK) return FromSqlite(rc);
  database->EndBusyWait();
  *out = std::move(database);
  return code::kOk;
}

int SqliteDatabase::OnBusy(void* self, int attempts) {
  auto* database = static_cast<SqliteDatabase*>(self);
  if (!database->KeepWaiting()) return 0;  // SQLite gives up: kDatabaseBusy
  std::this_thread::sleep_for(
      std::chrono::milliseconds(std::min(1 + attempts, kLongestBusyPauseMs)));
  return 1;
}

void SqliteDatabase::BusyWaitBegins() {
  if (locks_ != nullptr) locks_->SetWaiting(true);
}

void SqliteDatabase::BusyWaitEnds() {
  if (locks_ != nullptr) locks_->SetWaiting(false);
}

void SqliteDatabase::GiveWaitersAChance() {
  if (locks_ == nullptr || busy_waiting() || !locks_->OthersWaiting()) return;
  const auto until = std::chrono::steady_clock::now() + kGiveWayLimit;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (locks_->OthersWaiting() && std::chrono::steady_clock::now() < until);
}

ResultCode SqliteDatabase::WhileOthersWrite(
    const std::function<ResultCode(bool* writing)>& request) {
  const auto until = std::chrono::steady_clock::now() + engine_->busy_limit_;
  for (;;) {
    bool writing = false;
    const ResultCode rc = request(&writing);
    if (rc == code::kOk || !writing || std::chrono::steady_clock::now() >= until) return rc;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

ResultCode SqliteDatabase::CheckJournalMode() {
  // The connection follows the file's header at every transaction it begins, so after BEGIN the
  // pragma tells what another client may have switched meanwhile.
  const int rc = journal_mode_.Step();
  const bool wal = rc == SQLITE_ROW && journal_mode_.ColumnText(0) == "wal";
  journal_mode_.Reset();
  if (rc != SQLITE_ROW) return FromSqlite(rc);
  return wal ? code::kWriteAheadLog : code::kOk;
}

ResultCode SqliteDatabase::EnsureBookkeeping(std::string_view table) {
  const TableLayout* layout = FindLayout(table);
  // Present already? Then nothing is written (other stations may be reading).
  {
    Statement probe;
    int rc = probe.Prepare(
        db_,
        "SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1"
        "         AND name IN ('engine_' || ?1 || '_insert', 'engine_' || ?1 || '_update',"
        "                      'engine_' || ?1 || '_delete')),"
        "       (SELECT count(*) FROM sqlite_master WHERE type = 'table' AND"
        "         name = 'engine_changes')");
    if (rc != SQLITE_OK) return FromSqlite(rc);
    probe.BindText(1, table);
    rc = probe.Step();
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    if (probe.ColumnInt64(0) == 3 && probe.ColumnInt64(1) == 1) {
      Statement row;
      if (row.Prepare(db_, "SELECT 1 FROM engine_changes WHERE TableName = ?1") == SQLITE_OK) {
        row.BindText(1, table);
        if (row.Step() == SQLITE_ROW) return code::kOk;
      }
    }
  }
  ResultCode result = BeginTransaction();
  if (result != code::kOk) return result;
  const int rc = Execute(db_, BookkeepingSql(*layout));
  result = FinishTransaction(rc == SQLITE_OK);
  if (rc != SQLITE_OK || result != code::kOk) {
    if (rc != SQLITE_OK) result = FromSqlite(rc);
    return result == code::kDatabaseBusy ? result : code::kBookkeepingFailed;
  }
  counter_.Finalize();  // the schema changed; prepare again on next use
  return code::kOk;
}

ResultCode SqliteDatabase::ReadChangeCounter(int table_index, std::int64_t* counter) {
  if (!counter_.prepared()) {
    const int rc = counter_.Prepare(db_, "SELECT Counter FROM engine_changes WHERE TableName = ?1");
    if (rc != SQLITE_OK) return FromSqlite(rc);
  }
  counter_.BindText(1, AllLayouts()[table_index].name);
  const int rc = counter_.Step();
  *counter = rc == SQLITE_ROW ? counter_.ColumnInt64(0) : 0;
  counter_.Reset();
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? code::kOk : FromSqlite(rc);
}

ResultCode SqliteDatabase::BeginTransaction() {
  if (in_transaction_) {
    // The write joins RunInTransaction's, unless SQLite rolled that back after a failed write
    // (disk full, I/O error): nothing may then be written outside it.
    return sqlite3_get_autocommit(db_) == 0 ? code::kOk : code::kIoError;
  }
  GiveWaitersAChance();
  const int rc = begin_.Step();
  begin_.Reset();
  if (rc != SQLITE_DONE) return FromSqlite(rc);
  if (engine_->network_) {
    // Writing to a write-ahead log from several hosts would damage the file: refused before the
    // first change.
    const ResultCode mode = CheckJournalMode();
    if (mode != code::kOk) {
      rollback_.Step();
      rollback_.Reset();
      return mode;
    }
  }
  return code::kOk;
}

ResultCode SqliteDatabase::FinishTransaction(bool commit) {
  // Inside RunInTransaction a failed statement has undone itself alone; its work decides.
  if (in_transaction_) return code::kOk;
  ResultCode result = code::kOk;
  if (commit) {
    const int rc = commit_.Step();
    commit_.Reset();
    if (rc == SQLITE_DONE) return code::kOk;
    // Not committed (another station kept the file past the busy limit, disk full): the write
    // is undone and must not count as done.
    result = FromSqlite(rc);
  }
  if (sqlite3_get_autocommit(db_) == 0) {
    rollback_.Step();
    rollback_.Reset();
  }
  return result;
}

ResultCode SqliteDatabase::RunInTransaction(const std::function<ResultCode()>& work) {
  if (in_transaction_) return code::kMisuse;
  const EndsBusyWait end_wait{this};
  ResultCode result = BeginTransaction();
  if (result != code::kOk) return result;
  in_transaction_ = true;
  result = work();
  in_transaction_ = false;
  if (result == code::kOk) {
    const int rc = commit_.Step();
    commit_.Reset();
    if (rc != SQLITE_DONE) result = FromSqlite(rc);
  }
  if (result != code::kOk && sqlite3_get_autocommit(db_) == 0) {
    rollback_.Step();
    rollback_.Reset();
  }
  // Cursors read ahead of what may just have been rolled back.
  ++write_epoch_;
  return result;
}

ResultCode SqliteDatabase::HandOver() {
  if (engine_->is_network() || locks_ == nullptr) return code::kOk;
  locks_.reset();
  return code::kOk;
}

ResultCode SqliteDatabase::TakeBack(std::string* detail) {
  if (locks_ != nullptr) return code::kOk;
  std::string holder;
  const ResultCode rc =
      LockFile::Open(directory_ + "/" + std::string(kLockFileName), engine_->is_network(),
                     engine_->user_name(), &locks_, &holder);
  if (rc == code::kOk) {
    // What the cursors read before may have been changed by the other program.
    ++write_epoch_;
    return rc;
  }
  locks_.reset();
  lock_holder_ = holder;
  SetDetail(detail, "the database in " + directory_ + " is in use" +
                        (holder.empty() ? std::string() : " by " + holder));
  return rc;
}

ResultCode SqliteDatabase::RunReading(const std::function<ResultCode()>& work) {
  if (in_transaction_ || sqlite3_get_autocommit(db_) == 0) return work();
  const EndsBusyWait end_wait{this};
  int rc = begin_reading_.Step();
  begin_reading_.Reset();
  if (rc != SQLITE_DONE) return FromSqlite(rc);
  const ResultCode result = work();
  // A transaction that only read ends without writing anything; should the end fail, the
  // rollback ends it all the same.
  rc = commit_.Step();
  commit_.Reset();
  if (rc != SQLITE_DONE && sqlite3_get_autocommit(db_) == 0) {
    rollback_.Step();
    rollback_.Reset();
  }
  return result;
}

ResultCode SqliteDatabase::PrepareTable(const TableLayout& layout, std::string* detail) {
  std::string problem;
  ResultCode rc = CheckTableSchema(db_, layout, &problem);
  if (rc != code::kOk) {
    SetDetail(detail, problem.empty() ? ErrorReportText(rc) : problem);
    return rc;
  }
  rc = EnsureBookkeeping(layout.name);
  if (rc != code::kOk) {
    SetDetail(detail, "cannot create the engine's bookkeeping for " + std::string(layout.name) +
                          ": " + sqlite3_errmsg(db_));
  }
  return rc;
}

ResultCode SqliteDatabase::NewCursor(const TableLayout& layout, std::unique_ptr<Cursor>* out,
                                     std::string* detail) {
  std::unique_ptr<SqliteCursor> cursor(new SqliteCursor(*this, layout));
  const ResultCode rc = cursor->Prepare();
  if (rc != code::kOk) {
    SetDetail(detail, std::string("cannot prepare the cursor: ") + sqlite3_errmsg(db_));
    return rc;
  }
  *out = std::move(cursor);
  return code::kOk;
}

ResultCode SqliteDatabase::TakeTableLock(int table) {
  std::string holder;
  const ResultCode rc =
      WhileOthersWrite([&](bool* writing) { return locks_->LockTable(table, &holder, writing); });
  if (rc != code::kOk) lock_holder_ = holder;
  return rc;
}

void SqliteDatabase::DropTableLock(int table) { locks_->UnlockTable(table); }

ResultCode SqliteDatabase::TakeRowLock(std::uint64_t row) {
  std::string holder;
  const ResultCode rc =
      WhileOthersWrite([&](bool* writing) { return locks_->LockRow(row, &holder, writing); });
  if (rc != code::kOk) lock_holder_ = holder;
  return rc;
}

void SqliteDatabase::DropRowLock(std::uint64_t row) { locks_->UnlockRow(row); }

ResultCode SqliteDatabase::RowLockedByOther(std::uint64_t row, bool* locked) {
  std::string holder;
  const ResultCode rc = locks_->RowLockedByOther(row, locked, &holder);
  if (rc == code::kOk && *locked) lock_holder_ = holder;
  return rc;
}

std::string SqliteDatabase::where() const {
  return directory_ + "/" + std::string(kDatabaseFileName);
}

ResultCode SqliteDatabase::OpenStoredFile(std::string_view /*name*/, bool /*create*/,
                                          std::unique_ptr<StoredFile>* out) {
  out->reset();
  return code::kMisuse;
}

ResultCode SqliteDatabase::ListStoredFiles(std::vector<std::string>* names) {
  names->clear();
  return code::kOk;
}

ResultCode SqliteDatabase::RemoveStoredFile(std::string_view /*name*/) { return code::kMisuse; }

}  // namespace tables
