// What the crash and load programs share: their options, their figures, child processes that
// run the program's real code and talk through pipes, and a fresh directory per trial.
//
// A program is `crash_<what> [--short] [--seconds N] [--trials N] [--seed N]`. It prints its
// figures as one line per kind and exits 0 only when nothing was lost or damaged and no error
// reached a user; `--short` is the quick version that `make check` runs.
#pragma once

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/engine_settings.h"
#include "tables/create_database.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/engine.h"
#include "tables/server_setting.h"
#include "tests/tables/station_settings.h"

namespace crash {

struct Options {
  bool short_run = false;
  bool server =
      false;  // --server: the trials' databases on the PostgreSQL server of VANTARO_TEST_PG
  int seconds = 0;
  int trials = 0;
  unsigned seed = 0;
};

// Reads the options; `seconds` and `trials` default to the full or the short run's values.
inline Options ParseOptions(int argc, char** argv, int full_seconds, int full_trials,
                            int short_seconds, int short_trials) {
  Options o;
  o.seed = static_cast<unsigned>(std::random_device{}());
  int seconds = -1;
  int trials = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--short") {
      o.short_run = true;
    } else if (arg == "--server") {
      o.server = true;
    } else if (arg == "--seconds" && has_value) {
      seconds = std::atoi(argv[++i]);
    } else if (arg == "--trials" && has_value) {
      trials = std::atoi(argv[++i]);
    } else if (arg == "--seed" && has_value) {
      o.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      std::fprintf(stderr, "usage: %s [--short] [--server] [--seconds N] [--trials N] [--seed N]\n",
                   argv[0]);
      std::exit(2);
    }
  }
  o.seconds = seconds >= 0 ? seconds : (o.short_run ? short_seconds : full_seconds);
  o.trials = trials >= 0 ? trials : (o.short_run ? short_trials : full_trials);
  return o;
}

// The figures every program prints; any loss, damage or user error fails the run.
struct Figures {
  int trials = 0;
  int kills = 0;
  int user_errors = 0;    // error boxes a user would have seen (busy, damaged, ...)
  int lock_refusals = 0;  // "Locked by other user": the lock protocol, not a fault
  int lost = 0;
  int damaged = 0;

  int Print(const char* program) const {
    std::printf(
        "%s: trials %d, kills %d, errors reaching the user %d, lock refusals %d, "
        "lost items %d, damaged items %d\n",
        program, trials, kills, user_errors, lock_refusals, lost, damaged);
    const bool ok = user_errors == 0 && lost == 0 && damaged == 0;
    std::printf("%s: %s\n", program, ok ? "passed" : "FAILED");
    std::fflush(stdout);
    return ok ? 0 : 1;
  }
};

// Prints a finding at once (figures come at the end).
inline void Finding(const std::string& text) {
  std::printf("  %s\n", text.c_str());
  std::fflush(stdout);
}

// A fresh directory, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantaro-crash-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(2);
    }
    path_ = pattern;
  }
  // VANTARO_CRASH_KEEP=1 keeps every directory for a look afterwards.
  ~TempDir() {
    if (const char* keep = std::getenv("VANTARO_CRASH_KEEP"); keep != nullptr && *keep == '1') {
      std::printf("  kept %s\n", path_.c_str());
      return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// A child process running `body`, with a pipe each way for lines. The child's end: Say() and
// Heard(); the parent's: Send() and Lines().
class Child {
 public:
  explicit Child(const std::function<int(Child&)>& body) {
    int up[2];
    int down[2];
    if (pipe(up) != 0 || pipe(down) != 0) {
      std::perror("pipe");
      std::exit(2);
    }
    std::fflush(stdout);
    pid_ = fork();
    if (pid_ == 0) {
      close(up[0]);
      close(down[1]);
      write_fd_ = up[1];
      read_fd_ = down[0];
      _exit(body(*this));
    }
    close(up[1]);
    close(down[0]);
    read_fd_ = up[0];
    write_fd_ = down[1];
    fcntl(read_fd_, F_SETFL, fcntl(read_fd_, F_GETFL) | O_NONBLOCK);
  }
  ~Child() {
    if (!waited_) {
      Kill();
      Wait();
    }
    close(read_fd_);
    close(write_fd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Child side: one line to the parent; a blocking read of one line from it ("" at its end).
  void Say(const std::string& line) {
    const std::string s = line + "\n";
    std::size_t done = 0;
    while (done < s.size()) {
      const ssize_t n = write(write_fd_, s.data() + done, s.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  std::string Heard() {
    std::string line;
    char c;
    while (read(read_fd_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }
  // Child side: has the parent sent anything? Does not wait.
  bool HasWord() {
    pollfd p{read_fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }

  // Parent side.
  void Send(const std::string& line) {
    const std::string s = line + "\n";
    ssize_t ignored = write(write_fd_, s.data(), s.size());
    (void)ignored;
  }
  // The complete lines the child has sent since the last call; waits up to `wait` for the first.
  std::vector<std::string> Lines(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) {
    pollfd p{read_fd_, POLLIN, 0};
    poll(&p, 1, static_cast<int>(wait.count()));
    char buffer[4096];
    ssize_t n;
    while ((n = read(read_fd_, buffer, sizeof buffer)) > 0) {
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
    if (n == 0) closed_ = true;
    std::vector<std::string> lines;
    std::size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      lines.push_back(pending_.substr(0, end));
      pending_.erase(0, end + 1);
    }
    return lines;
  }
  // Waits for a line that begins with `prefix`, for at most `limit`; every line read meanwhile
  // goes to `seen`. False when the child ended or the time ran out.
  bool WaitFor(std::string_view prefix, std::chrono::milliseconds limit,
               const std::function<void(const std::string&)>& seen) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      bool found = false;
      for (const std::string& line : Lines(std::chrono::milliseconds(20))) {
        seen(line);
        if (line.compare(0, prefix.size(), prefix) == 0) found = true;
      }
      if (found) return true;
      if (closed_) return false;
    }
    return false;
  }
  bool closed() const { return closed_; }

  void Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
  }
  // Exit code, or 128 + signal.
  int Wait() {
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int read_fd_ = -1;
  int write_fd_ = -1;
  bool waited_ = false;
  bool closed_ = false;
  std::string pending_;
};

using tables::testing::NetworkSettings;

// One station: an engine and its database.
struct Station {
  std::unique_ptr<tables::Engine> engine;
  std::unique_ptr<tables::Database> database;
  std::string detail;

  tables::ResultCode Open(const common::EngineSettings& settings, const std::string& dir) {
    tables::ResultCode rc = tables::Engine::Open(settings, &engine, &detail);
    if (rc == tables::code::kOk) rc = tables::Database::Open(*engine, dir, &database, &detail);
    return rc;
  }
  std::unique_ptr<tables::Cursor> Cursor(std::string_view table) {
    std::unique_ptr<tables::Cursor> cursor;
    if (database->OpenCursor(table, &cursor, &detail) != tables::code::kOk) return nullptr;
    return cursor;
  }
};

// The engine of a program's trials: database files, or (--server) databases on the PostgreSQL
// server whose maintenance database VANTARO_TEST_PG names, each trial's a fresh one that the
// trial directory's morvalen.pg names, so that every station and vantdb opening the directory
// use it. The databases made are dropped when the program ends.
class ServerDatabases {
 public:
  static ServerDatabases& Get() {
    static ServerDatabases instance;
    return instance;
  }
  // A fresh database with the tables, named by `dir`/morvalen.pg. False with *detail.
  bool Make(const std::string& dir, std::string* detail) {
    const char* server = std::getenv("VANTARO_TEST_PG");
    if (server == nullptr || *server == '\0') {
      *detail = "--server needs VANTARO_TEST_PG, the connection string of a server's database";
      return false;
    }
    server_ = server;
    // Only digits, letters and '_': the name stands in CREATE DATABASE as it is.
    const std::string name =
        "vantaro_crash_" + std::to_string(getpid()) + "_" + std::to_string(names_.size());
    if (!Run("CREATE DATABASE " + name + " ENCODING 'UTF8' TEMPLATE template0", detail)) {
      return false;
    }
    names_.push_back(name);
    const std::string conninfo = server_ + " dbname=" + name;
    if (tables::CreateServerDatabase(conninfo, detail) != tables::code::kOk) return false;
    std::ofstream(dir + "/" + std::string(tables::Database::kServerSettingFile))
        << conninfo << "\n";
    return true;
  }
  ~ServerDatabases() {
    if (getpid() != owner_) return;  // a forked child leaves them to the parent
    std::string ignored;
    for (const std::string& name : names_)
      Run("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", &ignored);
  }

 private:
  ServerDatabases() : owner_(getpid()) {}
  bool Run(const std::string& sql, std::string* detail) const {
    PGconn* conn = PQconnectdb(server_.c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
      PGresult* r = PQexec(conn, sql.c_str());
      ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      if (!ok) *detail = sql + ": " + PQresultErrorMessage(r);
      PQclear(r);
    } else {
      *detail = std::string("cannot reach the server: ") + PQerrorMessage(conn);
    }
    PQfinish(conn);
    return ok;
  }

  pid_t owner_;
  std::string server_;
  std::vector<std::string> names_;
};

// Makes the database of a trial in `dir`: a file, or with `server` a fresh database on the
// server. False with *detail.
inline bool MakeDatabase(const std::string& dir, bool server, std::string* detail) {
  if (server) return ServerDatabases::Get().Make(dir, detail);
  return tables::CreateDatabase(dir, detail) == tables::code::kOk;
}

// The connection string in `dir`/morvalen.pg; empty for a database file.
inline std::string ServerOf(const std::string& dir) {
  std::string conninfo;
  std::string detail;
  (void)tables::FindServerSetting(dir, &conninfo, &detail);
  return conninfo;
}

// The integrity check of the database in `dir`: "ok" or what it found. A file gets SQLite's,
// opened read-write as the next station would (so a hot journal is rolled back first); a
// database on a server vantdb check's: every table, its columns, its bookkeeping and the store.
inline std::string IntegrityCheck(const std::string& dir) {
  if (const std::string conninfo = ServerOf(dir); !conninfo.empty()) {
    tables::SchemaReport report;
    (void)tables::CheckServerDatabase(conninfo, &report);
    std::string result;
    for (const std::string& problem : report.problems)
      result += (result.empty() ? "" : "; ") + problem;
    return result.empty() ? "ok" : result;
  }
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2((dir + "/morvalen.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    result = "cannot open";
  } else {
    sqlite3_busy_timeout(db, 60000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) {
      result = sqlite3_errmsg(db);
    } else {
      while (sqlite3_step(st) == SQLITE_ROW) {
        if (!result.empty()) result += "; ";
        result += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      }
      if (result.empty()) result = sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return result;
}

// The rows of a query on the database in `dir`, columns joined by '|' (NULL as "NULL"), one
// string per row. Write SQL both engines take (names of columns as they are; no "offset").
inline std::vector<std::string> Rows(const std::string& dir, const std::string& sql) {
  std::vector<std::string> rows;
  if (const std::string conninfo = ServerOf(dir); !conninfo.empty()) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) == CONNECTION_OK) {
      PGresult* r = PQexec(conn, sql.c_str());
      if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        for (int i = 0; i < PQntuples(r); ++i) {
          std::string row;
          for (int c = 0; c < PQnfields(r); ++c) {
            if (c > 0) row += '|';
            row += PQgetisnull(r, i, c) ? "NULL" : PQgetvalue(r, i, c);
          }
          rows.push_back(row);
        }
      }
      PQclear(r);
    }
    PQfinish(conn);
    return rows;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir + "/morvalen.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
      SQLITE_OK) {
    sqlite3_busy_timeout(db, 60000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
          if (i > 0) row += '|';
          const auto* text = sqlite3_column_text(st, i);
          row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
        }
        rows.push_back(row);
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return rows;
}

inline void Sleep(std::chrono::microseconds t) { std::this_thread::sleep_for(t); }

}  // namespace crash
