/*
 * Creates and checks the tables, either in a SQLite file or in a PostgreSQL database. Both
 * creators first look for something already there, then send tables and bookkeeping as one script
 * from BEGIN to COMMIT, so a failure leaves no half-made set. Both checkers collect lines in a
 * SchemaReport and return the code of the first problem; later problems add only text, and notes
 * leave the result alone. The layouts from AllLayouts drive all four paths. Repair acts on the
 * database itself, while a plain check of an interrupted SQLite write works on a temporary copy.
 */
#include "tables/create_database.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tables/layouts.h"
#include "tables/pg_connection.h"
#include "tables/pg_schema.h"
#include "tables/server_setting.h"
#include "tables/sqlite_statement.h"

namespace tables {
namespace {

// An empty directory means the current one, so the path then starts with a dot and a slash.
std::string DatabasePath(const std::string& directory) {
  return (directory.empty() ? std::string(".") : directory) + "/" + std::string(kDatabaseFileName);
}

}  // namespace

ResultCode CreateDatabase(const std::string& directory, std::string* detail) {
  const std::string dir = directory.empty() ? std::string(".") : directory;
  struct stat st;
  // SQLite creates a missing file but not a missing directory, so this case gets its own code
  // before the open is tried.
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *detail = "directory " + dir + " does not exist";
    return code::kDirectoryNotFound;
  }
  const std::string path = DatabasePath(dir);
  // lstat does not follow a symbolic link, so a link that points nowhere also counts as existing
  // and nothing is created through it.
  if (lstat(path.c_str(), &st) == 0) {
    *detail = path + " already exists; it was not touched";
    return code::kDatabaseExists;
  }
  sqlite3* db = nullptr;
  // A failed open normally still hands back a handle, which is why the failure branch below closes
  // db as well.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string sql = "BEGIN;\n";
  for (const TableLayout& layout : AllLayouts()) {
    sql += std::string(layout.create_sql) + ";\n" + BookkeepingSql(layout);
  }
  sql += "COMMIT;\n";
  // This has to run before the script: SQLite cannot change into or out of a write-ahead log
  // inside a transaction, and the script opens one.
  if (rc == SQLITE_OK) rc = Execute(db, "PRAGMA journal_mode = DELETE");
  if (rc == SQLITE_OK) rc = Execute(db, sql);
  // The message belongs to the handle, so it is read before the close. db is null only when SQLite
  // could not allocate it; the text then comes from the code alone.
  if (rc != SQLITE_OK) {
    *detail =
        "cannot create " + path + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // Closing first rolls back a transaction the script left open and lets go of the file before
    // it is removed.
    sqlite3_close(db);
    unlink(path.c_str());  // ours, and unusable
    return FromSqlite(rc);
  }
  // The result of the close is the result of the whole call, so success is reported only once the
  // handle is really gone.
  rc = sqlite3_close(db);
  return FromSqlite(rc);
}

namespace {

constexpr int kBusyMilliseconds = 60000;  // as long as the engine waits for other stations
// Compared with the number of problems already in the report, not with a counter of its own.
constexpr int kIntegrityLinesShown = 10;

// A database and its journal copied into a fresh temporary directory, to be rolled back there
// without touching the original. Removes the directory when it goes.
class RolledBackCopy {
 public:
  RolledBackCopy() = default;
  // Not copyable, because two objects with the same dir_ would both remove it, the first while the
  // other still used it.
  RolledBackCopy(const RolledBackCopy&) = delete;
  RolledBackCopy& operator=(const RolledBackCopy&) = delete;
  ~RolledBackCopy() {
    std::error_code ignored;
    // dir_ is empty until Make has a directory, so an unused object removes nothing. A failed
    // removal is ignored, as a destructor has nobody to return it to.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  // Copies `path` and `path`-journal; false (and *problem) when they cannot be copied, or kept
  // changing while they were copied (another program is recovering the database meanwhile).
  bool Make(const std::string& path, std::string* problem) {
    // mkdtemp replaces the six X characters in place, so pattern holds the real directory name
    // afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "vantdb-check-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      *problem = "cannot make a temporary directory for a copy of " + path;
      return false;
    }
    // Set before anything is copied, so that the destructor also removes the directory when a copy
    // fails halfway.
    dir_ = pattern;
    // SQLite looks for a journal under the database's own name plus -journal, so the copied pair
    // must keep that relation for the rollback to happen.
    copy_ = dir_ + "/" + std::string(kDatabaseFileName);
    for (int attempt = 0; attempt < 3; ++attempt) {
      // Equal stamps before and after mean that neither file changed in between, so the two copies
      // belong together. A different stamp means another try, which overwrites both copies, up to
      // three in all.
      const std::string before = Stamp(path);
      std::error_code error;
      const auto overwrite = std::filesystem::copy_options::overwrite_existing;
      std::filesystem::copy_file(path, copy_, overwrite, error);
      if (!error)
        std::filesystem::copy_file(path + "-journal", copy_ + "-journal", overwrite, error);
      // A copy error ends the attempts at once. That includes a journal that has disappeared
      // because another program just finished the recovery.
      if (error) {
        *problem = "cannot copy " + path + " and its journal: " + error.message();
        return false;
      }
      if (Stamp(path) == before) return true;
    }
    *problem = path + " kept changing while it was copied";
    return false;
  }
  const std::string& path() const { return copy_; }

 private:
  // Size and modification time of the database and of its journal.
  static std::string Stamp(const std::string& path) {
    std::string stamp;
    // Both files go into one string: a database of 8192 bytes and a journal of 512 give 8192:time
    // followed by 512:time, so a change in either shows. A missing file gives a text of its own,
    // which differs from the stamp of a pair that exists.
    for (const std::string& file : {path, path + "-journal"}) {
      struct stat st;
      if (stat(file.c_str(), &st) != 0) return "missing " + file;
      stamp += std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
               std::to_string(st.st_mtim.tv_nsec) + " ";
    }
    return stamp;
  }

  std::string dir_;
  std::string copy_;
};

// Opens and reads the schema; SQLite's code (extended) of the first failure.
int OpenAndProbe(const std::string& path, int flags, sqlite3** db) {
  // Opening alone does not read the file. The SELECT below makes SQLite read the header and the
  // schema, and that is where a foreign file or a hot journal shows up.
  int rc = sqlite3_open_v2(path.c_str(), db, flags, nullptr);
  if (rc != SQLITE_OK) return rc;
  // Without extended codes a read-only open of a database with a hot journal would give plain
  // SQLITE_READONLY, and CheckDatabase could not recognise SQLITE_READONLY_ROLLBACK.
  sqlite3_extended_result_codes(*db, 1);
  sqlite3_busy_timeout(*db, kBusyMilliseconds);
  Statement probe;
  rc = probe.Prepare(*db, "SELECT count(*) FROM sqlite_master");
  // count(*) gives a row even for an empty schema, so anything but SQLITE_ROW is an error.
  if (rc == SQLITE_OK) rc = probe.Step() == SQLITE_ROW ? SQLITE_OK : sqlite3_extended_errcode(*db);
  return rc;
}

// The lines of SQLite's integrity check other than "ok".
std::vector<std::string> IntegrityProblems(sqlite3* db) {
  std::vector<std::string> lines;
  Statement check;
  int rc = check.Prepare(db, "PRAGMA integrity_check");
  if (rc == SQLITE_OK) {
    while ((rc = check.Step()) == SQLITE_ROW) {
      const std::string line = check.ColumnString(0);
      if (line != "ok") lines.push_back(line);
    }
  }
  // A check that ran to its end leaves SQLITE_DONE. Any other code, from preparing or from
  // stepping, becomes a line of its own, so a check that broke off does not pass as one without
  // findings.
  if (rc != SQLITE_DONE) lines.push_back(sqlite3_errmsg(db));
  return lines;
}

// A journal with content beside the database (a hot one, or one of a write going on now).
bool HasJournal(const std::string& path) {
  struct stat st;
  // An empty journal file holds nothing to roll back and does not count.
  return stat((path + "-journal").c_str(), &st) == 0 && st.st_size > 0;
}

bool UsesWal(sqlite3* db) {
  Statement mode;
  return mode.Prepare(db, "PRAGMA journal_mode") == SQLITE_OK && mode.Step() == SQLITE_ROW &&
         mode.ColumnText(0) == "wal";
}

}  // namespace

ResultCode CheckDatabase(const std::string& directory, SchemaReport* report, bool repair) {
  const std::string path = DatabasePath(directory);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    report->problems.push_back(path + " does not exist");
    return code::kDatabaseNotFound;
  }
  ResultCode first = code::kOk;
  // Keeps the code of the first problem only, so the order of the checks below decides what the
  // caller gets back.
  auto problem = [&](ResultCode c, std::string text) {
    report->problems.push_back(std::move(text));
    if (first == code::kOk) first = c;
  };
  // Has to be asked before the open: with repair the probe rolls the journal back and removes it,
  // and the note below depends on the difference.
  const bool journal_before = HasJournal(path);
  sqlite3* db = nullptr;
  int rc = OpenAndProbe(path, repair ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, &db);
  // Lives until the function returns, after db is closed, so the copy's directory is not removed
  // under an open connection.
  RolledBackCopy copy;
  if (rc == SQLITE_READONLY_ROLLBACK) {
    // A hot journal: a read-only open may not roll it back. The copy shows what the next open
    // will find.
    sqlite3_close(db);
    db = nullptr;
    std::string why;
    if (!copy.Make(path, &why)) {
      problem(code::kCannotOpenFile, why);
      return first;
    }
    // Opened for writing even without repair, since only then may SQLite roll the journal back.
    // The writing touches the copy alone.
    rc = OpenAndProbe(copy.path(), SQLITE_OPEN_READWRITE, &db);
    report->notes.push_back(path +
                            " needs recovery: a write was interrupted; the next station that "
                            "opens the database rolls it back, or vantdb check --repair does it "
                            "now. Checked as the rollback leaves it:");
  } else if (repair && rc == SQLITE_OK && journal_before && !HasJournal(path)) {
    report->notes.push_back(path + ": the journal of an interrupted write was rolled back");
  }
  if (rc != SQLITE_OK) {
    problem(code::kDatabaseDamaged, path + " is not a usable database: " + sqlite3_errstr(rc));
    sqlite3_close(db);
    return first;
  }
  for (const std::string& line : IntegrityProblems(db)) {
    // With an empty report at the start and 12 bad lines, the first 10 are listed, the 11th is
    // replaced by the closing line and the rest is dropped.
    if (static_cast<int>(report->problems.size()) == kIntegrityLinesShown) {
      problem(code::kDatabaseDamaged, "integrity check: more problems follow");
      break;
    }
    problem(code::kDatabaseDamaged, "integrity check: " + line);
  }
  for (const TableLayout& layout : AllLayouts()) {
    std::string text;
    const ResultCode c = CheckTableSchema(db, layout, &text);
    if (c == code::kOk) continue;
    // A missing table that the layout does not require stays a note, so it does not affect the
    // returned code.
    if (c == code::kTableNotFound && !layout.required) {
      report->notes.push_back(text + "; private additions cannot be stored");
      continue;
    }
    problem(c, text.empty() ? ErrorReportText(c) : text);
  }
  if (UsesWal(db)) {
    if (repair && Execute(db, "PRAGMA journal_mode = DELETE") == SQLITE_OK && !UsesWal(db)) {
      report->notes.push_back("switched from a write-ahead log back to the rollback journal");
    } else {
      problem(code::kWriteAheadLog,
              "the database uses a write-ahead log; the network engine needs a rollback journal" +
                  std::string(repair ? " (the switch failed: stop every station and try again)"
                                     : "; stop every station and run vantdb check --repair"));
    }
  }
  sqlite3_close(db);
  return first;
}

namespace {

constexpr char kToolName[] = "vantdb";

// A connection for the tool; *problem names the server (a password masked) on failure.
ResultCode ConnectTool(const std::string& conninfo, std::unique_ptr<pg::Connection>* conn,
                       std::string* problem) {
  std::string why;
  const ResultCode rc = pg::Connection::Connect(conninfo, kToolName, conn, &why);
  if (rc != code::kOk) {
    *problem = "cannot connect to the database server (" + ShownConnection(conninfo) + "): " + why;
  }
  return rc;
}

}  // namespace

ResultCode CreateServerDatabase(const std::string& conninfo, std::string* detail) {
  std::unique_ptr<pg::Connection> conn;
  ResultCode rc = ConnectTool(conninfo, &conn, detail);
  if (rc != code::kOk) return rc;
  const std::string where = "the database " + ShownConnection(conninfo);
  // Anything of ours there already: refused before anything is written.
  pg::Params names;
  // Builds a PostgreSQL array literal such as {a,b,engine_changes}, passed as one text parameter
  // and cast to text[]. Each layout name brings its own comma, so the fixed names can follow
  // directly.
  std::string list = "{";
  for (const TableLayout& layout : AllLayouts()) list += std::string(layout.name) + ",";
  list += "engine_changes,engine_pending,engine_store_files,engine_store_pages}";
  names.AddText(list);
  pg::Result found;
  // to_regclass gives NULL for a name that does not exist, so only names already present are left
  // to join.
  rc = conn->Query(
      "SELECT string_agg(n, ', ' ORDER BY n) FROM unnest($1::text[]) n"
      " WHERE to_regclass(quote_ident(n)) IS NOT NULL",
      names, &found);
  if (rc != code::kOk) {
    *detail = where + ": " + conn->message();
    return rc;
  }
  // string_agg over no names still returns one row, holding NULL. The NULL, not the row count,
  // therefore means that nothing is there yet.
  if (found.rows() > 0 && !found.IsNull(0, 0)) {
    *detail = where + " already holds " + std::string(found.Text(0, 0)) + "; it was not touched";
    return code::kDatabaseExists;
  }
  std::string sql = "BEGIN;\n" + pg::BookkeepingTablesSql() + pg::StoreTablesSql();
  for (const TableLayout& layout : AllLayouts()) {
    // The table comes before its bookkeeping, because PostgreSQL can only put triggers on a table
    // that exists.
    sql += pg::CreateTableSql(layout) + ";\n" + pg::BookkeepingSql(layout);
  }
  sql += "COMMIT;\n";
  rc = conn->Exec(sql);
  if (rc != code::kOk) {
    *detail = "cannot create the tables in " + where + ": " + conn->message();
    // An error inside the script leaves the transaction open but failed until it is rolled back.
    // rc keeps the code of the original failure, and a lost connection has nothing left to roll
    // back.
    if (!conn->lost() && conn->in_transaction()) (void)conn->Exec("ROLLBACK");
  }
  return rc;
}

ResultCode CheckServerDatabase(const std::string& conninfo, SchemaReport* report, bool repair) {
  ResultCode first = code::kOk;
  auto problem = [&](ResultCode c, std::string text) {
    report->problems.push_back(std::move(text));
    if (first == code::kOk) first = c;
  };
  std::unique_ptr<pg::Connection> conn;
  std::string why;
  if (const ResultCode rc = ConnectTool(conninfo, &conn, &why); rc != code::kOk) {
    problem(rc, why);
    return first;
  }
  bool pending = false;
  ResultCode checked = pg::HasPendingCounts(*conn, &pending);
  if (checked == code::kOk && !pending) {
    if (!repair) {
      problem(code::kBookkeepingFailed,
              "the engine's pending counts (engine_pending) are missing, so a long transaction"
              " slows down write by write; vantdb check --repair makes them");
    } else {
      // The same SQL is sent again for each table repaired below, so it has to put up with tables
      // that already exist.
      checked = conn->Exec("BEGIN;" + pg::BookkeepingTablesSql() + "COMMIT;");
      if (checked == code::kOk) {
        report->notes.push_back("made the engine's pending counts (engine_pending)");
      } else if (!conn->lost() && conn->in_transaction()) {
        (void)conn->Exec("ROLLBACK");
      }
    }
  }
  if (checked != code::kOk) problem(checked, "engine_pending: " + conn->message());
  for (const TableLayout& layout : AllLayouts()) {
    std::string text;
    const ResultCode c = pg::CheckTableSchema(*conn, layout, &text);
    if (c == code::kTableNotFound && !layout.required) {
      report->notes.push_back(text + "; private additions cannot be stored");
      continue;
    }
    if (c != code::kOk) {
      problem(c, text.empty() ? ErrorReportText(c) : text);
      continue;
    }
    const std::string table(layout.name);
    bool present = false;
    ResultCode rc = pg::HasBookkeeping(*conn, layout, &present);
    if (rc == code::kOk && !present) {
      if (!repair) {
        problem(code::kBookkeepingFailed,
                "table " + table +
                    ": the engine's bookkeeping is missing; vantdb check --repair makes it");
        // Without its bookkeeping the table has no record count to compare, so the count check is
        // skipped.
        continue;
      }
      rc = conn->Exec("BEGIN;" + pg::BookkeepingTablesSql() + pg::BookkeepingSql(layout) +
                      "COMMIT;");
      if (rc == code::kOk) {
        report->notes.push_back("table " + table + ": made the engine's bookkeeping");
      } else if (!conn->lost() && conn->in_transaction()) {
        (void)conn->Exec("ROLLBACK");
      }
    }
    if (rc != code::kOk) {
      problem(rc, "table " + table + ": " + conn->message());
      continue;
    }
    // The count the cursors give without a scan must be the table's.
    pg::Params params;
    params.AddText(table);
    pg::Result counts;
    // One statement reads the recorded count and counts the table, so both come from the same
    // snapshot and a write by another station in between cannot look like a mismatch.
    rc = conn->Query("SELECT \"rows\", (SELECT count(*) FROM " + pg::Quoted(table) +
                         ") FROM engine_changes WHERE tablename = $1",
                     params, &counts);
    if (rc != code::kOk || counts.rows() == 0) {
      problem(rc != code::kOk ? rc : code::kBookkeepingFailed,
              "table " + table + ": " + (rc != code::kOk ? conn->message() : "no change counter"));
      continue;
    }
    const std::int64_t actual = counts.Int64(0, 1);
    // A NULL count never agrees. A recorded 41 against 42 records is a problem without repair;
    // with repair it is recounted.
    if (!counts.IsNull(0, 0) && counts.Int64(0, 0) == actual) continue;
    const std::string said = counts.IsNull(0, 0) ? "none" : std::string(counts.Text(0, 0));
    if (!repair) {
      problem(code::kBookkeepingFailed, "table " + table + " holds " + std::to_string(actual) +
                                            " records, its bookkeeping says " + said +
                                            "; vantdb check --repair puts it right");
      continue;
    }
    // Counts again inside the UPDATE instead of storing the number read above, as records may have
    // come or gone since. The counter moves too, so the correction shows as a change.
    rc = conn->Query("UPDATE engine_changes SET \"rows\" = (SELECT count(*) FROM " +
                         pg::Quoted(table) + "), counter = counter + 1 WHERE tablename = $1",
                     params);
    if (rc == code::kOk) {
      report->notes.push_back("table " + table + ": the record count (" + said + ") is now " +
                              std::to_string(actual));
    } else {
      problem(rc, "table " + table + ": " + conn->message());
    }
  }
  pg::Result store;
  // Asked even when tables above had problems, so one run reports everything it can reach.
  const ResultCode rc = conn->Exec(
      "SELECT to_regclass('engine_store_files') IS NOT NULL AND"
      " to_regclass('engine_store_pages') IS NOT NULL",
      &store);
  if (rc != code::kOk) {
    problem(rc, conn->message());
  } else if (store.Int64(0, 0) != 1) {
    if (repair && conn->Exec(pg::StoreTablesSql()) == code::kOk) {
      report->notes.push_back("made the store's tables engine_store_files and engine_store_pages");
    } else {
      problem(code::kTableNotFound,
              std::string("the store's tables engine_store_files and engine_store_pages are "
                          "missing: texts cannot be stored") +
                  (repair ? " (" + conn->message() + ")" : "; vantdb check --repair makes them"));
    }
  }
  return first;
}

}  // namespace tables
