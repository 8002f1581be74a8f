// What the store's benchmarks share: failing loudly, timing, and databases filled with plain
// SQLite in one transaction (the engine adds its bookkeeping when it opens them).
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "common/engine_settings.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/engine.h"
#include "tables/layouts.h"

namespace store_bench {

using Clock = std::chrono::steady_clock;

inline const char* program_name = "bench";

inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s: %s failed\n", program_name, what);
    std::exit(2);
  }
}

inline double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The shortest of `runs` runs of f, in seconds.
template <typename F>
double Best(int runs, F&& f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    best = std::min(best, Seconds(start));
  }
  return best;
}

// A fresh directory under the system's temporary directory.
inline std::string MakeTempDirectory(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
  Check(mkdtemp(pattern.data()) != nullptr, "temporary directory");
  return pattern;
}

// Creates the tables in `dir`/morvalen.db, runs `fill` on the database inside one transaction
// with the statement `insert` prepared, and closes it.
template <typename Fill>
void MakeDatabase(const std::string& dir, const char* insert, Fill&& fill) {
  sqlite3* db = nullptr;
  Check(sqlite3_open((dir + "/morvalen.db").c_str(), &db) == SQLITE_OK, "create");
  std::string schema;
  for (const tables::TableLayout& layout : tables::AllLayouts()) {
    schema += std::string(layout.create_sql) + ";";
  }
  Check(sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, "schema");
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, insert, -1, &st, nullptr) == SQLITE_OK, "prepare");
  fill(st);
  sqlite3_finalize(st);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
  sqlite3_close(db);
}

// Steps an insert statement and makes it ready for the next row.
inline void StepInsert(sqlite3_stmt* st) {
  Check(sqlite3_step(st) == SQLITE_DONE, "insert");
  sqlite3_reset(st);
}

// The program's side of a benchmark database (a local engine with a "carts" cursor) and a plain
// read-only SQLite handle on the same file for the comparison. Closes both when it goes.
struct CartsOnBothSides {
  explicit CartsOnBothSides(const std::string& dir) {
    Check(tables::Engine::Open(common::EngineSettings{}, &engine) == tables::code::kOk, "engine");
    Check(tables::Database::Open(*engine, dir, &database) == tables::code::kOk, "database");
    Check(database->OpenCursor("carts", &carts) == tables::code::kOk, "cursor");
    Check(sqlite3_open_v2((dir + "/morvalen.db").c_str(), &plain, SQLITE_OPEN_READONLY, nullptr) ==
              SQLITE_OK,
          "plain open");
  }
  ~CartsOnBothSides() {
    sqlite3_close(plain);
    carts.reset();
    database.reset();
    engine.reset();
  }
  CartsOnBothSides(const CartsOnBothSides&) = delete;
  CartsOnBothSides& operator=(const CartsOnBothSides&) = delete;

  std::unique_ptr<tables::Engine> engine;
  std::unique_ptr<tables::Database> database;
  std::unique_ptr<tables::Cursor> carts;
  sqlite3* plain = nullptr;
};

}  // namespace store_bench
