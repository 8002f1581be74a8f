// A real database in a fresh directory for the card and text store tests, and a record of the
// message boxes the code under test would have shown.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/reporter.h"
#include "tables/create_database.h"
#include "tables/engine.h"
#include "tests/common/pg_test_database.h"
#include "tests/tables/test_support.h"

namespace model::testing {

// What the message boxes would show, in order, per kind of box.
struct Boxes {
  std::vector<std::string> notices;   // store warnings without buttons
  std::vector<std::string> warnings;  // store and lock warnings with a Cancel button
  std::vector<std::string> errors;    // engine errors

  Reporter StoreReporter() {
    return Reporter{[this](std::string_view t) { notices.emplace_back(t); },
                    [this](std::string_view t) { warnings.emplace_back(t); }};
  }
  tables::NetReporter EngineReporter() {
    return tables::NetReporter{[this](std::string_view t) { warnings.emplace_back(t); },
                               [this](std::string_view t) { errors.emplace_back(t); }};
  }
  bool empty() const { return notices.empty() && warnings.empty() && errors.empty(); }
  void clear() {
    notices.clear();
    warnings.clear();
    errors.clear();
  }
};

// The error box text of an engine result code.
inline std::string EngineErrorBox(tables::ResultCode code) {
  return std::string(1, kCentre) + tables::ErrorReportText(code);
}

// One station (local engine unless a test opens more) on a database made in a fresh directory;
// its engine reports to boxes_. The database is a file; a fixture that overrides Kind() puts it
// on the tests' PostgreSQL server instead, named by the directory's morvalen.pg, and its tests
// skip themselves when no server is configured.
class StoreDatabaseTest : public ::testing::Test {
 protected:
  virtual tables::testing::EngineKind Kind() const { return tables::testing::EngineKind::kFile; }
  bool on_server() const { return Kind() == tables::testing::EngineKind::kServer; }

  void SetUp() override {
    if (on_server()) {
      pg_ = std::make_unique<test_support::PgTestDatabase>();
      if (!pg_->configured()) GTEST_SKIP() << pg_->why();
      ASSERT_TRUE(pg_->available()) << pg_->why();
      std::string detail;
      ASSERT_EQ(tables::CreateServerDatabase(pg_->conninfo(), &detail), tables::code::kOk)
          << detail;
      std::ofstream(dir_.File("morvalen.pg")) << pg_->conninfo() << "\n";
    } else {
      ASSERT_NO_FATAL_FAILURE(tables::testing::MustCreate(dir_.path()));
    }
    ASSERT_NO_FATAL_FAILURE(OpenStation(station_, tables::testing::LocalSettings()));
    reporter_ = boxes_.StoreReporter();
  }

  void OpenStation(tables::testing::Station& station, const common::EngineSettings& settings) {
    ASSERT_EQ(station.Open(settings, dir_.path()), tables::code::kOk);
    station.engine->set_net_reporter(boxes_.EngineReporter());
  }

  // Puts two network stations, "anna" and "boris", in the place of the local one.
  void OpenNetworkStations() {
    station_.database.reset();
    station_.engine.reset();
    ASSERT_NO_FATAL_FAILURE(
        OpenStation(anna_, tables::testing::NetworkSettings(dir_.path(), "anna")));
    ASSERT_NO_FATAL_FAILURE(
        OpenStation(boris_, tables::testing::NetworkSettings(dir_.path(), "boris")));
  }

  std::string DatabaseFile() const { return dir_.File("morvalen.db"); }
  // Runs SQL on the database as another program would. Write a column "offset" so, quoted and
  // in small letters: both engines take it.
  void Sql(const std::string& sql) const {
    if (on_server()) {
      const std::string error = ServerSql(sql, nullptr);
      ASSERT_EQ(error, "") << sql;
      return;
    }
    ASSERT_EQ(tables::testing::Sql(DatabaseFile(), sql), 0) << sql;
  }
  std::string SqlValue(const std::string& sql) const {
    if (on_server()) {
      std::string value;
      EXPECT_EQ(ServerSql(sql, &value), "") << sql;
      return value;
    }
    return tables::testing::SqlValue(DatabaseFile(), sql);
  }

  // The bytes of the store file `name` ("texts.res"), in the directory or in the server's
  // database; "" when there is none.
  std::string StoreBytes(const std::string& name) {
    if (!on_server()) return tables::testing::ReadFileBytes(dir_.File(name));
    std::unique_ptr<tables::StoredFile> file;
    if (OpenDatabase().OpenStoredFile(name, false, &file) != tables::code::kOk) return "";
    std::uint64_t size = 0;
    std::string bytes;
    EXPECT_EQ(file->Size(&size), tables::code::kOk);
    EXPECT_EQ(file->ReadAt(0, static_cast<std::size_t>(size), &bytes), tables::code::kOk);
    return bytes;
  }
  // Makes the store file `name` hold exactly `bytes`.
  void PutStoreBytes(const std::string& name, const std::string& bytes) {
    if (!on_server()) {
      tables::testing::WriteFileBytes(dir_.File(name), bytes);
      return;
    }
    std::unique_ptr<tables::StoredFile> file;
    ASSERT_EQ(OpenDatabase().OpenStoredFile(name, true, &file), tables::code::kOk);
    ASSERT_EQ(file->Truncate(0), tables::code::kOk);
    ASSERT_EQ(file->WriteAt(0, bytes), tables::code::kOk);
    ASSERT_EQ(file->Sync(), tables::code::kOk);
  }
  bool StoreExists(const std::string& name) {
    if (!on_server()) return std::filesystem::exists(dir_.File(name));
    std::unique_ptr<tables::StoredFile> file;
    return OpenDatabase().OpenStoredFile(name, false, &file) == tables::code::kOk;
  }

  tables::testing::TempDir dir_;
  tables::testing::Station station_;
  tables::testing::Station anna_, boris_;  // after OpenNetworkStations()
  Boxes boxes_;
  Reporter reporter_;

 private:
  // The database of a station that is open.
  tables::Database& OpenDatabase() {
    return station_.database != nullptr ? *station_.database : *anna_.database;
  }
  // Runs `sql` on the server's database; *value (when given) gets the first column of its first
  // row ("NULL" for a null, "" for no row). The error, "" on success.
  std::string ServerSql(const std::string& sql, std::string* value) const {
    PGconn* conn = PQconnectdb(pg_->conninfo().c_str());
    std::string error;
    if (PQstatus(conn) != CONNECTION_OK) {
      error = PQerrorMessage(conn);
    } else {
      PGresult* r = PQexec(conn, sql.c_str());
      if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
        error = PQresultErrorMessage(r);
      } else if (value != nullptr && PQntuples(r) > 0) {
        *value = PQgetisnull(r, 0, 0) ? "NULL" : PQgetvalue(r, 0, 0);
      }
      PQclear(r);
    }
    PQfinish(conn);
    return error;
  }

  std::unique_ptr<test_support::PgTestDatabase> pg_;
};

// The tests of `Fixture` (a StoreDatabaseTest) once on a database file and once on the server:
// "Fixture.Test/File" and "Fixture.Test/Server" for TEST_P(Fixture, Test) and
// VANTARO_ON_EACH_ENGINE(Fixture).
template <class Base>
class OnEachEngine : public Base,
                     public ::testing::WithParamInterface<tables::testing::EngineKind> {
 protected:
  tables::testing::EngineKind Kind() const override { return this->GetParam(); }
};

}  // namespace model::testing
