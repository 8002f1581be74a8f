#include "tables/pg_database.h"

#include <algorithm>
#include <thread>

#include "tables/pg_cursor.h"
#include "tables/pg_schema.h"
#include "tables/pg_stored_file.h"
#include "tables/server_setting.h"

namespace tables {
namespace {

// Between two tries at a lock that only other stations' writes hold.
constexpr std::chrono::microseconds kWriterPause{200};

std::uint32_t High(std::uint64_t key) { return static_cast<std::uint32_t>(key >> 32); }
std::uint32_t Low(std::uint64_t key) { return static_cast<std::uint32_t>(key & 0xFFFFFFFFu); }

}  // namespace

PgDatabase::~PgDatabase() {
  EndBusyWait();
  CloseCursors();
  // The server drops a session's locks once it sees the connection closed, a moment after it
  // closes; let go of them first, so that whoever opens the database next (the program that
  // handed it over, waiting for this one to end) finds them free.
  if (conn_ != nullptr && !conn_->lost()) (void)conn_->Exec("SELECT pg_advisory_unlock_all()");
  conn_.reset();
}

ResultCode PgDatabase::Open(Engine& engine, const std::string& dir, const std::string& conninfo,
                            std::unique_ptr<Database>* out, std::string* detail) {
  if (engine.open_databases_ + 1 > engine.max_files_) {
    SetDetail(detail, "the engine's limit of open files is reached");
    return code::kTooManyFiles;
  }
  std::unique_ptr<PgDatabase> database(new PgDatabase(engine, dir, conninfo));
  std::string why;
  ResultCode rc = pg::Connection::Connect(conninfo, pg::EncodeStationName(engine.user_name()),
                                          &database->conn_, &why);
  if (rc != code::kOk) {
    SetDetail(detail,
              "cannot connect to the database server (" + ShownConnection(conninfo) + "): " + why);
    return rc;
  }
  std::string holder;
  rc = database->StartSession(&holder);
  if (rc != code::kOk) {
    database->lock_holder_ = holder;
    if (rc == code::kDatabaseInUse || rc == code::kDatabaseInUseByLocalEngine) {
      SetDetail(detail, "the database " + database->where() + " is in use" +
                            (holder.empty() ? std::string() : " by " + holder));
    } else {
      SetDetail(detail, database->where() + ": " + database->conn().message());
    }
    return rc;
  }
  // A connection lost while the station holds nothing of its session is made anew: the server
  // restarted, or the network was down for a while. One that held locks or a transaction stays
  // lost, so that nobody goes on as if they were still there.
  PgDatabase* self = database.get();
  database->conn().set_reconnect(
      [self] {
        return !self->in_transaction_ && !self->transaction_open_ && !self->handed_over_ &&
               !self->holds_locks();
      },
      [self] {
        std::string holder;
        const ResultCode started = self->StartSession(&holder);
        if (started != code::kOk) self->lock_holder_ = holder;
        ++self->write_epoch_;  // whatever was read before may have changed meanwhile
        return started;
      });
  *out = std::move(database);
  return code::kOk;
}

ResultCode PgDatabase::StartSession(std::string* holder) {
  const ResultCode rc =
      conn().Exec("SET lock_timeout = '" + std::to_string(kLockTimeoutMs) + "ms'");
  return rc != code::kOk ? rc : TakeModeLock(holder);
}

pg::Statement& PgDatabase::Cached(const char* sql) {
  auto it = cached_.find(std::string_view(sql));
  if (it == cached_.end()) it = cached_.emplace(sql, pg::Statement{sql, ""}).first;
  return it->second;
}

std::string PgDatabase::where() const { return "on the server " + ShownConnection(conninfo_); }

ResultCode PgDatabase::TakeModeLock(std::string* holder) {
  pg::Statement st{engine_->is_network() ? "SELECT pg_try_advisory_lock_shared($1::int, $2::int)"
                                         : "SELECT pg_try_advisory_lock($1::int, $2::int)",
                   ""};
  params_.Clear();
  params_.AddInt(kLockSpace);
  params_.AddInt(kModeLock);
  pg::Result result;
  ResultCode rc = conn().Query(st.sql, params_, &result);
  if (rc != code::kOk) return rc;
  if (result.Int64(0, 0) == 1) return code::kOk;
  bool found = false;
  rc = FindHolder(kLockSpace, kModeLock, 2, true, &found, holder);
  if (rc != code::kOk) return rc;
  return engine_->is_network() ? code::kDatabaseInUseByLocalEngine : code::kDatabaseInUse;
}

ResultCode PgDatabase::FindHolder(std::uint32_t classid, std::uint32_t objid, int objsubid,
                                  bool any_mode, bool* found, std::string* name) {
  pg::Params params;
  params.AddInt(classid);
  params.AddInt(objid);
  params.AddInt(objsubid);
  params.AddText(any_mode ? "t" : "f");
  pg::Result result;
  const ResultCode rc = conn().Run(holder_, params, &result);
  if (rc != code::kOk) return rc;
  *found = result.rows() > 0;
  name->clear();
  if (*found && !result.IsNull(0, 0)) *name = pg::DecodeStationName(result.Text(0, 0));
  return code::kOk;
}

ResultCode PgDatabase::TakeAdvisory(pg::Statement& st, const pg::Params& params,
                                    std::uint32_t classid, std::uint32_t objid, int objsubid,
                                    ResultCode refusal) {
  for (;;) {
    pg::Result result;
    ResultCode rc = conn().Run(st, params, &result);
    if (rc != code::kOk) return rc;
    if (result.Int64(0, 0) == 1) return code::kOk;
    bool found = false;
    std::string name;
    rc = FindHolder(classid, objid, objsubid, false, &found, &name);
    if (rc != code::kOk) return rc;
    if (found) {
      lock_holder_ = name;
      return refusal;
    }
    // Only other stations' writes in the way (their brackets), or a holder that just let go:
    // they end within a write.
    if (!KeepWaiting()) {
      lock_holder_.clear();
      return refusal;
    }
    std::this_thread::sleep_for(kWriterPause);
  }
}

ResultCode PgDatabase::TakeTableLock(int table) {
  pg::Params params;
  params.AddInt(kLockSpace + 1);
  params.AddInt(table);
  return TakeAdvisory(take_table_, params, kLockSpace + 1, static_cast<std::uint32_t>(table), 2,
                      code::kTableLocked);
}

void PgDatabase::DropTableLock(int table) {
  pg::Params params;
  params.AddInt(kLockSpace + 1);
  params.AddInt(table);
  (void)conn().Run(drop_table_, params);
}

ResultCode PgDatabase::TakeRowLock(std::uint64_t row) {
  pg::Params params;
  params.AddInt(static_cast<std::int64_t>(row));
  return TakeAdvisory(take_row_, params, High(row), Low(row), 1, code::kRecordLocked);
}

void PgDatabase::DropRowLock(std::uint64_t row) {
  pg::Params params;
  params.AddInt(static_cast<std::int64_t>(row));
  (void)conn().Run(drop_row_, params);
}

ResultCode PgDatabase::RowLockedByOther(std::uint64_t row, bool* locked) {
  std::string name;
  const ResultCode rc = FindHolder(High(row), Low(row), 1, false, locked, &name);
  if (rc == code::kOk && *locked) lock_holder_ = name;
  return rc;
}

ResultCode PgDatabase::ReadChangeCounter(int table_index, std::int64_t* counter) {
  params_.Clear();
  params_.AddText(AllLayouts()[static_cast<std::size_t>(table_index)].name);
  pg::Result result;
  const ResultCode rc = conn().Run(counter_, params_, &result);
  *counter = rc == code::kOk && result.rows() > 0 ? result.Int64(0, 0) : 0;
  return rc;
}

ResultCode PgDatabase::Write(int table, const std::uint64_t* row,
                             const std::function<ResultCode()>& body) {
  for (;;) {
    const bool own = own_transaction();
    ResultCode result = conn().Exec(own ? "BEGIN" : "SAVEPOINT engine_write");
    if (result != code::kOk) return result;
    if (own) transaction_open_ = true;
    if (engine_->is_network() && table >= 0) {
      pg::Params params;
      params.AddInt(kLockSpace + 1);
      params.AddInt(table);
      pg::Result granted;
      result = conn().Run(bracket_table_, params, &granted);
      bool found = false;
      std::string name;
      if (result == code::kOk && granted.Int64(0, 0) != 1) {
        result =
            FindHolder(kLockSpace + 1, static_cast<std::uint32_t>(table), 2, false, &found, &name);
        if (result == code::kOk) result = code::kTableLocked;
      } else if (result == code::kOk && row != nullptr) {
        params.Clear();
        params.AddInt(static_cast<std::int64_t>(*row));
        result = conn().Run(bracket_row_, params, &granted);
        if (result == code::kOk && granted.Int64(0, 0) != 1) {
          result = FindHolder(High(*row), Low(*row), 1, false, &found, &name);
          if (result == code::kOk) result = code::kRecordLocked;
        }
      }
      if (result == code::kTableLocked || result == code::kRecordLocked) lock_holder_ = name;
    }
    if (result == code::kOk) result = body();
    if (result == code::kOk) {
      result = conn().Exec(own ? "COMMIT" : "RELEASE SAVEPOINT engine_write");
    } else if (!conn().lost()) {
      if (own) {
        (void)conn().Exec("ROLLBACK");
      } else {
        (void)conn().Exec("ROLLBACK TO SAVEPOINT engine_write");
        (void)conn().Exec("RELEASE SAVEPOINT engine_write");
      }
    }
    if (own) transaction_open_ = false;
    ++write_epoch_;
    // Another transaction held a row this write needs (or chose it as a deadlock's victim): it
    // was undone whole, so it can run again.
    if (result == code::kDatabaseBusy && KeepWaiting()) continue;
    return result;
  }
}

ResultCode PgDatabase::WriteStatement(int table, const std::uint64_t* row, pg::Statement& st,
                                      const pg::Params& params,
                                      const std::function<ResultCode(bool*)>& row_exists,
                                      int* affected, std::int64_t* counter) {
  pg::Params counter_params;
  counter_params.AddText(AllLayouts()[static_cast<std::size_t>(table)].name);
  for (;;) {
    const bool own = own_transaction();
    pg::Result changed;
    pg::Result count;
    ResultCode rc;
    if (own) {
      // One implicit transaction: the bracket lasts until its commit. A session lost before it
      // is made anew first, as for any statement.
      rc = conn().Ready();
      if (rc != code::kOk) return rc;
      transaction_open_ = true;
      rc = conn().RunTogether(
          {{&st, &params, nullptr, &changed}, {&counter_, &counter_params, nullptr, &count}});
      transaction_open_ = false;
    } else {
      rc = conn().RunTogether({{nullptr, nullptr, "SAVEPOINT engine_write", nullptr},
                               {&st, &params, nullptr, &changed},
                               {&counter_, &counter_params, nullptr, &count},
                               {nullptr, nullptr, "RELEASE SAVEPOINT engine_write", nullptr}});
      if (rc != code::kOk && !conn().lost()) {
        (void)conn().Exec("ROLLBACK TO SAVEPOINT engine_write; RELEASE SAVEPOINT engine_write");
      }
    }
    ++write_epoch_;
    if (rc == code::kDatabaseBusy && KeepWaiting()) continue;
    if (rc != code::kOk) return rc;
    *affected = changed.Affected();
    *counter = count.rows() > 0 ? count.Int64(0, 0) : 0;
    if (*affected > 0 || !engine_->is_network()) return code::kOk;
    // Nothing changed: a lock of another station's, or no such row (any more).
    bool found = false;
    std::string name;
    rc = FindHolder(kLockSpace + 1, static_cast<std::uint32_t>(table), 2, false, &found, &name);
    if (rc == code::kOk && found) {
      lock_holder_ = name;
      return code::kTableLocked;
    }
    if (rc == code::kOk && row != nullptr) {
      rc = FindHolder(High(*row), Low(*row), 1, false, &found, &name);
      if (rc == code::kOk && found) {
        lock_holder_ = name;
        return code::kRecordLocked;
      }
    }
    if (rc != code::kOk) return rc;
    if (row != nullptr) {
      bool exists = false;
      rc = row_exists(&exists);
      if (rc != code::kOk || !exists) return rc;
    }
    // The holder let go between the statement and the look: run it again.
    if (!KeepWaiting()) return row != nullptr ? code::kRecordLocked : code::kTableLocked;
  }
}

ResultCode PgDatabase::RunInTransaction(const std::function<ResultCode()>& work) {
  if (in_transaction_) return code::kMisuse;
  const EndsBusyWait end_wait{this};
  ResultCode result = conn().Exec("BEGIN");
  if (result != code::kOk) return result;
  in_transaction_ = true;
  transaction_open_ = true;  // until the commit: a session made anew must not commit nothing
  result = work();
  in_transaction_ = false;
  if (result == code::kOk) {
    // A failure outside the writes' savepoints (a read) aborted the transaction: COMMIT would
    // only roll it back.
    if (PQtransactionStatus(conn().get()) == PQTRANS_INERROR) {
      result = code::kServerError;
    } else {
      // The commit adds the transaction's counts to engine_changes (pg_schema.h): it may wait
      // for another station's commit of the same counter as long as a write would.
      result = conn().Exec(
          "SET LOCAL lock_timeout = '" +
          std::to_string(std::max<std::int64_t>(engine_->busy_limit().count(), kLockTimeoutMs)) +
          "ms'");
      if (result == code::kOk) result = conn().Exec("COMMIT");
    }
  }
  if (result != code::kOk && !conn().lost() && conn().in_transaction()) {
    (void)conn().Exec("ROLLBACK");
  }
  transaction_open_ = false;
  // Cursors read ahead of what may just have been rolled back.
  ++write_epoch_;
  return result;
}

ResultCode PgDatabase::RunReading(const std::function<ResultCode()>& work) {
  if (in_transaction_ || conn().in_transaction()) return work();
  const EndsBusyWait end_wait{this};
  ResultCode rc = conn().Exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  if (rc != code::kOk) return rc;
  transaction_open_ = true;
  const ResultCode result = work();
  rc = conn().Exec("COMMIT");
  if (rc != code::kOk && !conn().lost() && conn().in_transaction()) (void)conn().Exec("ROLLBACK");
  transaction_open_ = false;
  return result;
}

ResultCode PgDatabase::HandOver() {
  if (engine_->is_network() || handed_over_) return code::kOk;
  pg::Params params;
  params.AddInt(kLockSpace);
  params.AddInt(kModeLock);
  const ResultCode rc =
      conn().Query("SELECT pg_advisory_unlock($1::int, $2::int)", params, nullptr);
  if (rc == code::kOk) handed_over_ = true;
  return rc;
}

ResultCode PgDatabase::TakeBack(std::string* detail) {
  if (!handed_over_) return code::kOk;
  std::string holder;
  const ResultCode rc = TakeModeLock(&holder);
  if (rc == code::kOk) {
    handed_over_ = false;
    // What the cursors read before may have been changed by the other program.
    ++write_epoch_;
    return rc;
  }
  lock_holder_ = holder;
  SetDetail(detail, "the database " + where() + " is in use" +
                        (holder.empty() ? std::string() : " by " + holder));
  return rc;
}

ResultCode PgDatabase::PrepareTable(const TableLayout& layout, std::string* detail) {
  std::string problem;
  ResultCode rc = pg::CheckTableSchema(conn(), layout, &problem);
  if (rc != code::kOk) {
    SetDetail(detail, problem.empty() ? ErrorReportText(rc) : problem);
    return rc;
  }
  bool present = false;
  rc = pg::HasBookkeeping(conn(), layout, &present);
  bool pending = true;
  if (rc == code::kOk && present) rc = pg::HasPendingCounts(conn(), &pending);
  if (rc == code::kOk && !pending) {
    // A database made before engine_pending: the functions are made anew and the table and its
    // trigger added, without touching the tables' own triggers. A station that fails to (no
    // right to create) goes on: the old function counts every write at once.
    const bool own = own_transaction();
    if (conn().Exec(std::string(own ? "BEGIN;" : "SAVEPOINT engine_bookkeeping;") +
                    pg::BookkeepingTablesSql() +
                    (own ? "COMMIT;" : "RELEASE SAVEPOINT engine_bookkeeping;")) != code::kOk &&
        !conn().lost() && conn().in_transaction()) {
      (void)conn().Exec(own ? "ROLLBACK"
                            : "ROLLBACK TO SAVEPOINT engine_bookkeeping;"
                              "RELEASE SAVEPOINT engine_bookkeeping");
    }
    if (conn().lost()) return code::kServerConnectionLost;
  }
  if (rc == code::kOk && !present) {
    // Made once, by the first station that finds it missing (vantdb create makes it at once).
    const bool own = own_transaction();
    rc = conn().Exec(std::string(own ? "BEGIN;" : "SAVEPOINT engine_bookkeeping;") +
                     pg::BookkeepingTablesSql() + pg::BookkeepingSql(layout) +
                     (own ? "COMMIT;" : "RELEASE SAVEPOINT engine_bookkeeping;"));
    if (rc != code::kOk) {
      SetDetail(detail, "cannot create the engine's bookkeeping for " + std::string(layout.name) +
                            ": " + conn().message());
      if (!conn().lost() && conn().in_transaction()) {
        (void)conn().Exec(own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT engine_bookkeeping");
      }
      return rc == code::kServerConnectionLost ? rc : code::kBookkeepingFailed;
    }
  }
  if (rc != code::kOk) SetDetail(detail, conn().message());
  return rc;
}

ResultCode PgDatabase::NewCursor(const TableLayout& layout, std::unique_ptr<Cursor>* out,
                                 std::string* detail) {
  std::unique_ptr<PgCursor> cursor(new PgCursor(*this, layout));
  const ResultCode rc = cursor->Prepare();
  if (rc != code::kOk) {
    SetDetail(detail, "cannot prepare the cursor: " + conn().message());
    return rc;
  }
  *out = std::move(cursor);
  return code::kOk;
}

ResultCode PgDatabase::OpenStoredFile(std::string_view name, bool create,
                                      std::unique_ptr<StoredFile>* out) {
  const EndsBusyWait end_wait{this};
  return PgStoredFile::Open(*this, name, create, out);
}

ResultCode PgDatabase::ListStoredFiles(std::vector<std::string>* names) {
  names->clear();
  pg::Result result;
  const ResultCode rc = conn().Exec("SELECT name FROM engine_store_files ORDER BY name", &result);
  if (rc != code::kOk) return rc;
  for (int i = 0; i < result.rows(); ++i) names->emplace_back(result.Text(i, 0));
  return code::kOk;
}

ResultCode PgDatabase::RemoveStoredFile(std::string_view name) {
  const EndsBusyWait end_wait{this};
  bool existed = false;
  const ResultCode rc = Write(-1, nullptr, [&] {
    pg::Params params;
    params.AddText(name);
    pg::Result result;
    ResultCode step = conn().Query("DELETE FROM engine_store_pages WHERE name = $1", params);
    if (step == code::kOk) {
      step = conn().Query("DELETE FROM engine_store_files WHERE name = $1", params, &result);
    }
    existed = step == code::kOk && result.Affected() > 0;
    return step;
  });
  if (rc != code::kOk) return rc;
  return existed ? code::kOk : code::kCannotOpenFile;
}

}  // namespace tables
