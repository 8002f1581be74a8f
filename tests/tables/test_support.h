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
#include "tests/common/pg_test_database.h"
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
    std::string detail;
    EXPECT_EQ(database->OpenCursor(table, &c, &detail), code::kOk) << table << ": " << detail;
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

#include <libpq-fe.h>
#include <sqlite3.h>

#include <fstream>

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

// The two engines the tests run on: a database file, and a database on the tests' PostgreSQL
// server (tests/common/pg_test_database.h) that the directory's morvalen.pg names.
enum class EngineKind { kFile, kServer };

inline void PrintTo(EngineKind kind, std::ostream* out) {
  *out << (kind == EngineKind::kFile ? "file" : "server");
}

inline std::string EngineKindName(const ::testing::TestParamInfo<EngineKind>& info) {
  return info.param == EngineKind::kFile ? "File" : "Server";
}

// A database directory for one test on either engine, removed (and the server's database
// dropped) at the end.
class TestDatabase {
 public:
  explicit TestDatabase(EngineKind kind) : kind_(kind) {
    if (kind == EngineKind::kServer) pg_ = std::make_unique<test_support::PgTestDatabase>();
  }

  EngineKind kind() const { return kind_; }
  bool on_server() const { return kind_ == EngineKind::kServer; }
  // Whether the engine can be tried here (no test server configured: skip), and whether it was.
  bool configured() const { return pg_ == nullptr || pg_->configured(); }
  bool available() const { return pg_ == nullptr || pg_->available(); }
  std::string why() const { return pg_ != nullptr ? pg_->why() : std::string(); }

  // The directory stations open.
  const std::string& dir() const { return dir_.path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  // The connection string of the server's database (empty for a file).
  std::string conninfo() const { return pg_ != nullptr ? pg_->conninfo() : std::string(); }

  // Makes the tables and the bookkeeping; on a server the directory's morvalen.pg names it.
  ResultCode Create(std::string* detail) {
    if (pg_ == nullptr) return CreateDatabase(dir(), detail);
    const ResultCode rc = CreateServerDatabase(pg_->conninfo(), detail);
    if (rc == code::kOk) PointAtServer();
    return rc;
  }
  // Only morvalen.pg, for a test that makes the tables itself.
  void PointAtServer() const {
    std::ofstream(File("morvalen.pg")) << "# the tests' server\n" << pg_->conninfo() << "\n";
  }

  // Runs SQL the way another program would (several statements may follow each other); the
  // error, or "" on success.
  std::string Sql(const std::string& sql) const {
    if (pg_ == nullptr) {
      const int rc = testing::Sql(File("morvalen.db"), sql);
      return rc == SQLITE_OK ? std::string() : "SQLite error " + std::to_string(rc);
    }
    PGconn* conn = PQconnectdb(pg_->conninfo().c_str());
    std::string error;
    if (PQstatus(conn) != CONNECTION_OK) {
      error = PQerrorMessage(conn);
    } else {
      PGresult* r = PQexec(conn, sql.c_str());
      if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
        error = PQresultErrorMessage(r);
      }
      PQclear(r);
    }
    PQfinish(conn);
    return error;
  }
  // The first column of the first row of a query, as text ("NULL" for a null, "" for no row).
  std::string SqlValue(const std::string& sql) const {
    if (pg_ == nullptr) return testing::SqlValue(File("morvalen.db"), sql);
    PGconn* conn = PQconnectdb(pg_->conninfo().c_str());
    std::string out;
    if (PQstatus(conn) == CONNECTION_OK) {
      PGresult* r = PQexec(conn, sql.c_str());
      if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) {
        out = PQgetisnull(r, 0, 0) ? "NULL" : PQgetvalue(r, 0, 0);
      }
      PQclear(r);
    }
    PQfinish(conn);
    return out;
  }

 private:
  EngineKind kind_;
  TempDir dir_;
  std::unique_ptr<test_support::PgTestDatabase> pg_;
};

// A fixture whose tests run once on each engine; db_ is made (tables and all) before the test.
// A derived SetUp calls this one first and returns when IsSkipped().
class OnEachEngine : public ::testing::TestWithParam<EngineKind> {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(GetParam());
    if (!db_->configured()) GTEST_SKIP() << db_->why();
    ASSERT_TRUE(db_->available()) << db_->why();
    if (!make_tables_) {
      if (on_server()) db_->PointAtServer();
      return;
    }
    std::string detail;
    ASSERT_EQ(db_->Create(&detail), code::kOk) << detail;
  }
  bool on_server() const { return db_->on_server(); }

  std::unique_ptr<TestDatabase> db_;
  bool make_tables_ = true;  // false: the test makes what it needs (a server's is empty)
};

}  // namespace tables::testing

// Runs the tests of a fixture derived from OnEachEngine on both engines:
// "Fixture.Test/File" and "Fixture.Test/Server".
#define VANTARO_ON_EACH_ENGINE(fixture)                                               \
  INSTANTIATE_TEST_SUITE_P(, fixture,                                                 \
                           ::testing::Values(::tables::testing::EngineKind::kFile,    \
                                             ::tables::testing::EngineKind::kServer), \
                           ::tables::testing::EngineKindName)
