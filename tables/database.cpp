#include "tables/database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "tables/cursor.h"
#include "tables/layouts.h"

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

void SetDetail(std::string* detail, std::string text) {
  if (detail != nullptr) *detail = std::move(text);
}

// Writable for somebody and for us. Root passes access() on anything, so a file or directory
// marked read-only for everybody counts as read-only, as its owner meant.
bool Writable(const std::string& path, const struct stat& st) {
  return (st.st_mode & 0222) != 0 && access(path.c_str(), W_OK) == 0;
}

}  // namespace

Database::~Database() {
  EndBusyWait();
  for (Cursor* cursor : std::set<Cursor*>(cursors_)) cursor->Close();
  cursors_.clear();
  counter_.Finalize();
  begin_.Finalize();
  begin_reading_.Finalize();
  commit_.Finalize();
  rollback_.Finalize();
  journal_mode_.Finalize();
  if (db_ != nullptr) sqlite3_close_v2(db_);
  locks_.reset();
  --engine_->open_databases_;
}

ResultCode Database::Open(Engine& engine, const std::string& directory,
                          std::unique_ptr<Database>* out, std::string* detail) {
  const std::string dir = directory.empty() ? std::string(".") : directory;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) {
    SetDetail(detail, "directory " + dir + " does not exist");
    return code::kDirectoryNotFound;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetDetail(detail, dir + " is not a directory");
    return code::kNotADirectory;
  }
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

  std::unique_ptr<Database> database(new Database(engine));
  ++engine.open_databases_;
  database->directory_ = dir;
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
  sqlite3_busy_handler(database->db_, &Database::OnBusy, database.get());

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

int Database::OnBusy(void* self, int attempts) {
  auto* database = static_cast<Database*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (!database->busy_waiting_) {
    database->busy_waiting_ = true;
    database->busy_told_ = false;
    database->busy_since_ = now;
    if (database->locks_ != nullptr) database->locks_->SetWaiting(true);
  }
  const Engine& engine = *database->engine_;
  const auto waited = now - database->busy_since_;
  if (waited >= engine.busy_limit_) return 0;  // SQLite gives up: kDatabaseBusy
  if (waited >= Engine::kBusyNoticeAfter && engine.busy_watcher_.waiting &&
      (!database->busy_told_ || now - database->busy_last_notice_ >= Engine::kBusyNoticeEvery)) {
    database->busy_told_ = true;
    database->busy_last_notice_ = now;
    engine.busy_watcher_.waiting(database->busy_since_);
  }
  std::this_thread::sleep_for(
      std::chrono::milliseconds(std::min(1 + attempts, kLongestBusyPauseMs)));
  return 1;
}

void Database::EndBusyWait() {
  if (!busy_waiting_) return;
  busy_waiting_ = false;
  if (locks_ != nullptr) locks_->SetWaiting(false);
  if (busy_told_ && engine_->busy_watcher_.ended) engine_->busy_watcher_.ended();
  busy_told_ = false;
}

void Database::GiveWaitersAChance() {
  if (locks_ == nullptr || busy_waiting_ || !locks_->OthersWaiting()) return;
  const auto until = std::chrono::steady_clock::now() + kGiveWayLimit;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (locks_->OthersWaiting() && std::chrono::steady_clock::now() < until);
}

ResultCode Database::WhileOthersWrite(const std::function<ResultCode(bool* writing)>& request) {
  const auto until = std::chrono::steady_clock::now() + engine_->busy_limit_;
  for (;;) {
    bool writing = false;
    const ResultCode rc = request(&writing);
    if (rc == code::kOk || !writing || std::chrono::steady_clock::now() >= until) return rc;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

ResultCode Database::CheckJournalMode() {
  // The connection follows the file's header at every transaction it begins, so after BEGIN the
  // pragma tells what another client may have switched meanwhile.
  const int rc = journal_mode_.Step();
  const bool wal = rc == SQLITE_ROW && journal_mode_.ColumnText(0) == "wal";
  journal_mode_.Reset();
  if (rc != SQLITE_ROW) return FromSqlite(rc);
  return wal ? code::kWriteAheadLog : code::kOk;
}

ResultCode Database::EnsureBookkeeping(std::string_view table) {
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

ResultCode Database::ReadChangeCounter(int table_index, std::int64_t* counter) {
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

ResultCode Database::BeginTransaction() {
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

ResultCode Database::FinishTransaction(bool commit) {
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

ResultCode Database::RunInTransaction(const std::function<ResultCode()>& work) {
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

ResultCode Database::HandOver() {
  if (engine_->is_network() || locks_ == nullptr) return code::kOk;
  locks_.reset();
  return code::kOk;
}

ResultCode Database::TakeBack(std::string* detail) {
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

ResultCode Database::RunReading(const std::function<ResultCode()>& work) {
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

ResultCode Database::OpenCursor(std::string_view table, std::unique_ptr<Cursor>* out,
                                std::string* detail) {
  const EndsBusyWait end_wait{this};
  const TableLayout* layout = FindLayout(table);
  if (layout == nullptr) {
    SetDetail(detail, "the engine knows no table " + std::string(table));
    return code::kUnknownTable;
  }
  if (engine_->open_cursors_ >= engine_->max_tables_) {
    SetDetail(detail, "the engine's limit of open tables is reached");
    return code::kTooManyTables;
  }
  if (engine_->open_cursors_ >= engine_->max_record_buffers_) {
    SetDetail(detail, "the engine's limit of record buffers is reached");
    return code::kTooManyRecordBuffers;
  }
  std::string problem;
  ResultCode rc = CheckTableSchema(db_, *layout, &problem);
  if (rc != code::kOk) {
    SetDetail(detail, problem.empty() ? ErrorReportText(rc) : problem);
    return rc;
  }
  rc = EnsureBookkeeping(table);
  if (rc != code::kOk) {
    SetDetail(detail, "cannot create the engine's bookkeeping for " + std::string(table) + ": " +
                          sqlite3_errmsg(db_));
    return rc;
  }
  std::unique_ptr<Cursor> cursor(new Cursor(*this, *layout));
  ++engine_->open_cursors_;
  cursors_.insert(cursor.get());
  rc = cursor->Prepare();
  if (rc != code::kOk) {
    SetDetail(detail, std::string("cannot prepare the cursor: ") + sqlite3_errmsg(db_));
    return rc;
  }
  *out = std::move(cursor);
  return code::kOk;
}

ResultCode Database::OpenStoredFile(std::string_view /*name*/, bool /*create*/,
                                    std::unique_ptr<StoredFile>* out) {
  out->reset();
  return code::kMisuse;
}

}  // namespace tables
