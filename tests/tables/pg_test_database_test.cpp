// The tests' throwaway server gives each test a database of its own and takes it away after.
#include "tests/common/pg_test_database.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <string>

namespace {

// The first column of the first row, or the error.
std::string Value(const std::string& conninfo, const char* sql) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  std::string out;
  if (PQstatus(conn) != CONNECTION_OK) {
    out = PQerrorMessage(conn);
  } else {
    PGresult* r = PQexec(conn, sql);
    out = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0)
                                                                   : PQresultErrorMessage(r);
    PQclear(r);
  }
  PQfinish(conn);
  return out;
}

TEST(PgTestDatabase, GivesEachTestAnEmptyDatabaseOfItsOwnAndDropsItAtTheEnd) {
  std::string name;
  std::string server;
  {
    test_support::PgTestDatabase one;
    VANTARO_REQUIRE_PG(one);
    test_support::PgTestDatabase two;
    ASSERT_TRUE(two.available()) << two.why();
    EXPECT_NE(one.name(), two.name());
    EXPECT_EQ(Value(one.conninfo(), "SELECT current_database()"), one.name());
    EXPECT_EQ(Value(one.conninfo(),
                    "SELECT count(*) FROM pg_tables WHERE schemaname NOT IN"
                    " ('pg_catalog', 'information_schema')"),
              "0");
    name = one.name();
    server = one.server();
  }
  const std::string query = "SELECT count(*) FROM pg_database WHERE datname = '" + name + "'";
  EXPECT_EQ(Value(server, query.c_str()), "0");
}

}  // namespace
