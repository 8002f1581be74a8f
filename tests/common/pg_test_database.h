// A fresh database on the tests' throwaway PostgreSQL server, for one test.
//
// The server is started by ctest (cmake/pg_scratch.cmake) for every test binary declared with
// POSTGRES, which finds its connection string in VANTARO_TEST_PG. Each PgTestDatabase makes a
// database of a name no other test uses and drops it at the end, whatever connections are left
// on it (a forked station killed meanwhile). Run without VANTARO_TEST_PG (the binary started by
// hand), a test that needs it skips itself:
//
//   TEST(Store, KeepsTextsOnAServer) {
//     test_support::PgTestDatabase pg;
//     VANTARO_REQUIRE_PG(pg);
//     ... pg.conninfo() ...
//   }
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>

namespace test_support {

class PgTestDatabase {
 public:
  // The environment variable that holds the server's connection string.
  static constexpr const char* kVariable = "VANTARO_TEST_PG";

  PgTestDatabase() {
    const char* server = std::getenv(kVariable);
    if (server == nullptr || *server == '\0') {
      why_ = std::string(kVariable) +
             " is not set: this test needs the throwaway PostgreSQL server that ctest starts"
             " (or scripts/pg-scratch start DIR and VANTARO_TEST_PG='host=DIR user=vantaro"
             " dbname=postgres')";
      return;
    }
    configured_ = true;
    server_ = server;
    static std::atomic<int> counter{0};
    const auto clock = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    // Only digits, letters and '_': the name is spliced into CREATE DATABASE as an identifier.
    name_ = "vantaro_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
            std::to_string(clock % 1000000007ull);
    if (!Run("CREATE DATABASE \"" + name_ + "\" ENCODING 'UTF8' TEMPLATE template0")) return;
    created_ = true;
    conninfo_ = server_ + " dbname=" + name_;
  }
  ~PgTestDatabase() {
    if (created_) Run("DROP DATABASE IF EXISTS \"" + name_ + "\" WITH (FORCE)");
  }
  PgTestDatabase(const PgTestDatabase&) = delete;
  PgTestDatabase& operator=(const PgTestDatabase&) = delete;

  // Whether VANTARO_TEST_PG names a server.
  bool configured() const { return configured_; }
  // Whether the database was made.
  bool available() const { return created_; }
  // Why not, in a line.
  const std::string& why() const { return why_; }
  // A libpq connection string of the fresh database.
  const std::string& conninfo() const { return conninfo_; }
  // The connection string of the server's maintenance database.
  const std::string& server() const { return server_; }
  const std::string& name() const { return name_; }

 private:
  // Runs one statement on the maintenance database; false (and why_) on failure.
  bool Run(const std::string& sql) {
    PGconn* conn = PQconnectdb(server_.c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
      PGresult* result = PQexec(conn, sql.c_str());
      ok = PQresultStatus(result) == PGRES_COMMAND_OK;
      if (!ok) why_ = sql + ": " + PQresultErrorMessage(result);
      PQclear(result);
    } else {
      why_ = std::string("cannot reach the test server: ") + PQerrorMessage(conn);
    }
    PQfinish(conn);
    return ok;
  }

  bool configured_ = false;
  bool created_ = false;
  std::string server_;
  std::string name_;
  std::string conninfo_;
  std::string why_;
};

}  // namespace test_support

// Skips the test when no test server is configured; fails it when the one configured cannot
// give it a database.
#define VANTARO_REQUIRE_PG(pg)                          \
  do {                                                  \
    if (!(pg).configured()) GTEST_SKIP() << (pg).why(); \
    ASSERT_TRUE((pg).available()) << (pg).why();        \
  } while (0)
