// The database of a directory on SQLite: the file "morvalen.db" and, beside it, the lock file
// "morvalen.lck" (tables/README.md). Private to tables/; callers hold a Database.
//
// Busy databases. Every operation, opening included, that finds SQLite's lock taken by another
// station waits and tries again, for up to the engine's busy limit; it holds the waiting mark of
// the lock file meanwhile. A station about to begin a transaction lets marked stations go first
// (for a few milliseconds at most), so a station that writes in a loop cannot starve the others.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>

#include "tables/database.h"
#include "tables/lock_file.h"
#include "tables/sqlite_statement.h"

namespace tables {

class SqliteDatabase final : public Database {
 public:
  ~SqliteDatabase() override;

  // Opens `directory`/morvalen.db; Database::Open's contract.
  static ResultCode Open(Engine& engine, const std::string& directory,
                         std::unique_ptr<Database>* out, std::string* detail);

  ResultCode RunInTransaction(const std::function<ResultCode()>& work) override;
  ResultCode HandOver() override;
  ResultCode TakeBack(std::string* detail = nullptr) override;
  bool handed_over() const override { return locks_ == nullptr; }
  ResultCode RunReading(const std::function<ResultCode()>& work) override;
  bool keeps_store_files() const override { return false; }
  ResultCode OpenStoredFile(std::string_view name, bool create,
                            std::unique_ptr<StoredFile>* out) override;
  ResultCode ListStoredFiles(std::vector<std::string>* names) override;
  ResultCode RemoveStoredFile(std::string_view name) override;
  bool keeps_search_indexes() const override { return true; }
  std::string where() const override;

 private:
  friend class SqliteCursor;
  explicit SqliteDatabase(Engine& engine, std::string directory)
      : Database(engine, std::move(directory)) {}

  ResultCode PrepareTable(const TableLayout& layout, std::string* detail) override;
  ResultCode NewCursor(const TableLayout& layout, std::unique_ptr<Cursor>* out,
                       std::string* detail) override;
  ResultCode ReadChangeCounter(int table_index, std::int64_t* counter) override;
  ResultCode TakeTableLock(int table) override;
  void DropTableLock(int table) override;
  ResultCode TakeRowLock(std::uint64_t row) override;
  void DropRowLock(std::uint64_t row) override;
  ResultCode RowLockedByOther(std::uint64_t row, bool* locked) override;
  void BusyWaitBegins() override;
  void BusyWaitEnds() override;
  sqlite3* sqlite_connection() const override { return db_; }

  ResultCode EnsureBookkeeping(std::string_view table);
  ResultCode BeginTransaction();
  // Commits (or rolls back) a write's own transaction; the commit's result, kOk when rolled
  // back as asked or inside RunInTransaction.
  ResultCode FinishTransaction(bool commit);
  // SQLite's busy handler: waits a little and says whether to try again.
  static int OnBusy(void* database, int attempts);
  // While another station waits for the database, lets it go first (a few milliseconds at most).
  void GiveWaitersAChance();
  // Runs a lock request again while it is refused only because another station is writing
  // (its bracket lasts one write), up to the busy limit; the last result otherwise.
  ResultCode WhileOthersWrite(const std::function<ResultCode(bool* writing)>& request);
  // kWriteAheadLog when another client has switched the database to a write-ahead log.
  ResultCode CheckJournalMode();

  sqlite3* db_ = nullptr;
  std::unique_ptr<LockFile> locks_;  // network and local engines alike
  Statement counter_;
  Statement begin_;
  Statement begin_reading_;
  Statement commit_;
  Statement rollback_;
  Statement journal_mode_;
};

}  // namespace tables
