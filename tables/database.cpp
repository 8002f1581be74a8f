/*
 * Holds the part of a database that does not depend on the engine behind it. The static open
 * functions validate their input, then hand over to the SQLite or PostgreSQL class, which builds
 * the object. OpenCursor checks the limits here and leaves the table check and the cursor itself
 * to that class's virtual methods. Retry loops share one wait state: KeepWaiting starts and times
 * it, EndBusyWait clears it.
 */
#include "tables/database.h"

#include <sys/stat.h>

#include "tables/cursor.h"
#include "tables/pg_database.h"
#include "tables/server_setting.h"
#include "tables/sqlite_database.h"

namespace tables {

Database::Database(Engine& engine, std::string directory)
    : engine_(&engine), directory_(std::move(directory)) {
  ++engine_->open_databases_;
}

Database::~Database() {
  // By now the derived part is destroyed, so BusyWaitEnds runs as the empty base version; a
  // watcher that was told of the wait still hears its end.
  EndBusyWait();
  CloseCursors();
  --engine_->open_databases_;
}

void Database::CloseCursors() {
  // Loops over a copy, so the iteration stays valid even if closing a cursor changes cursors_.
  for (Cursor* cursor : std::set<Cursor*>(cursors_)) cursor->Close();
  cursors_.clear();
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
  std::string conninfo;
  const ResultCode rc = FindServerSetting(dir, &conninfo, detail);
  if (rc != code::kOk) return rc;
  // An empty conninfo with kOk means no server is set, and the directory's SQLite file is used.
  if (!conninfo.empty()) return PgDatabase::Open(engine, dir, conninfo, out, detail);
  return SqliteDatabase::Open(engine, dir, out, detail);
}

ResultCode Database::OpenServer(Engine& engine, const std::string& conninfo,
                                std::unique_ptr<Database>* out, std::string* detail) {
  std::string problem;
  if (!ReadableConnection(conninfo, &problem)) {
    SetDetail(detail, "the database's connection string is none (" + problem + ")");
    return code::kBadServerSetting;
  }
  if (HoldsPassword(conninfo)) {
    SetDetail(detail,
              "the connection string gives a password; keep it in ~/.pgpass, a service file "
              "(service=NAME) or PGPASSWORD");
    return code::kBadServerSetting;
  }
  return PgDatabase::Open(engine, ".", conninfo, out, detail);
}

ResultCode Database::OpenCursor(std::string_view table, std::unique_ptr<Cursor>* out,
                                std::string* detail) {
  // Ends a wait begun further down on every return path, failures included.
  const EndsBusyWait end_wait{this};
  const TableLayout* layout = FindLayout(table);
  if (layout == nullptr) {
    SetDetail(detail, "the engine knows no table " + std::string(table));
    return code::kUnknownTable;
  }
  // The count belongs to the engine, so cursors of all its databases share the limit. Both limits
  // are tested before PrepareTable touches the database.
  if (engine_->open_cursors_ >= engine_->max_tables_) {
    SetDetail(detail, "the engine's limit of open tables is reached");
    return code::kTooManyTables;
  }
  if (engine_->open_cursors_ >= engine_->max_record_buffers_) {
    SetDetail(detail, "the engine's limit of record buffers is reached");
    return code::kTooManyRecordBuffers;
  }
  const ResultCode rc = PrepareTable(*layout, detail);
  if (rc != code::kOk) return rc;
  return NewCursor(*layout, out, detail);
}

bool Database::holds_locks() const {
  if (!row_locks_.empty()) return true;
  for (int kinds : table_lock_kinds_) {
    if (kinds != 0) return true;
  }
  return false;
}

bool Database::KeepWaiting() {
  const auto now = std::chrono::steady_clock::now();
  if (!busy_waiting_) {
    busy_waiting_ = true;
    busy_told_ = false;
    busy_since_ = now;
    BusyWaitBegins();
  }
  const auto waited = now - busy_since_;
  // The first call measures a wait of zero, so any positive limit allows at least one retry.
  if (waited >= engine_->busy_limit_) return false;
  const BusyWatcher& watcher = engine_->busy_watcher_;
  if (waited >= Engine::kBusyNoticeAfter && watcher.waiting &&
      (!busy_told_ || now - busy_last_notice_ >= Engine::kBusyNoticeEvery)) {
    busy_told_ = true;
    busy_last_notice_ = now;
    watcher.waiting(busy_since_);
  }
  return true;
}

void Database::EndBusyWait() {
  if (!busy_waiting_) return;
  busy_waiting_ = false;
  BusyWaitEnds();
  // The watcher hears an end only if it was told of the wait; short waits pass silently.
  if (busy_told_ && engine_->busy_watcher_.ended) engine_->busy_watcher_.ended();
  busy_told_ = false;
}

}  // namespace tables
