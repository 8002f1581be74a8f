// Temporary database directories and engines for the table engine's tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/engine_settings.h"
#include "tables/create_database.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/engine.h"
#include "tests/tables/station_settings.h"

namespace tables::testing {

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantaro-tables-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// An engine, its database and cursors on one directory: one station.
struct Station {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Database> database;

  ResultCode Open(const common::EngineSettings& settings, const std::string& dir) {
    ResultCode rc = Engine::Open(settings, &engine);
    if (rc != code::kOk) return rc;
    return Database::Open(*engine, dir, &database);
  }
  std::unique_ptr<tables::Cursor> OpenCursor(const char* table) {
    std::unique_ptr<tables::Cursor> c;
    EXPECT_EQ(database->OpenCursor(table, &c), code::kOk) << table;
    return c;
  }
};

inline void MustCreate(const std::string& dir) {
  std::string detail;
  ASSERT_EQ(CreateDatabase(dir, &detail), code::kOk) << detail;
}

// Puts a card and appends it.
inline ResultCode AddCard(Cursor& carts, std::int16_t topic, std::int32_t article,
                          std::string_view title) {
  carts.record().Clear();
  ResultCode rc = carts.record().PutInt16(1, topic);
  if (rc == code::kOk) rc = carts.record().PutInt32(2, article);
  if (rc == code::kOk) rc = carts.record().PutText(3, title);
  if (rc == code::kOk) rc = carts.Append();
  return rc;
}

// The (Topic, ArticleNo) of the record the cursor stands on, read through the buffer.
inline std::pair<int, int> CurrentCard(Cursor& carts) {
  std::int16_t topic = 0;
  std::int32_t article = 0;
  bool blank = false;
  EXPECT_EQ(carts.ReadCurrent(), code::kOk);
  EXPECT_EQ(carts.record().GetInt16(1, &topic, &blank), code::kOk);
  EXPECT_EQ(carts.record().GetInt32(2, &article, &blank), code::kOk);
  return {topic, article};
}

}  // namespace tables::testing

#include <sqlite3.h>

namespace tables::testing {

// Runs SQL on a database file the way another program would; returns SQLite's code.
inline int Sql(const std::string& db_path, const std::string& sql) {
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, 2000);
    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  return rc;
}

// The first column of the first row of a query, as text ("NULL" for a null, "" for no row).
inline std::string SqlValue(const std::string& db_path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(st, 0);
      out = text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

inline std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    fclose(f);
  }
  return bytes;
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

}  // namespace tables::testing
