// The engine on a PostgreSQL server against plain libpq, on the same realistic rows in one run,
// on a throwaway server this program starts (scripts/pg-scratch, a Unix socket) unless
// VANTARO_BENCH_PG names one (the connection string of its maintenance database):
//  - a full cursor scan of 1,000,000 "carts" rows (go to begin, next, read, eight gets per row)
//    against a plain libpq loop fetching the same rows with the same statements in the same
//    batch sizes (16 rows, doubling up to the cursor's largest batch), reading the same eight
//    columns and converting the texts and dates with the engine's own conversions (<= 1.5);
//  - 100,000 key searches (search, read, eight gets) against the same look-ups through one
//    prepared statement over one connection, with the same conversions (<= 1.5);
//  - opening a topic of 16,000 cards among the 1,000,000 (TopicCardSet::LoadCards, < 0.2 s).
// Exits 1 when a target is missed, 2 when the benchmark itself fails. VANTARO_BENCH_ROWS changes
// the number of rows (default 1,000,000).
#include <libpq-fe.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/store_bench_support.h"
#include "model/topic_card_set.h"
#include "tables/create_database.h"
#include "tables/cursor.h"
#include "tables/field_conversion.h"

namespace {

using namespace store_bench;

constexpr int kCardsPerTopic = 16000;
constexpr int kTopic = 7;
constexpr int kSearches = 100000;
constexpr double kMaxRatio = 1.5;
constexpr double kMaxTopicSeconds = 0.2;
// The batches of the cursor's Next (tables/cursor.h): 16 rows first, doubling up to 1024.
constexpr int kFirstBatch = 16;
constexpr int kLargestBatch = 1024;

// The server and the benchmark's database on it; a server this program started is stopped at
// exit, however the program ends.
std::string scratch_dir;
void StopScratchServer() {
  if (scratch_dir.empty()) return;
  const std::string command =
      std::string(VANTARO_SOURCE_DIR "/scripts/pg-scratch stop ") + scratch_dir + " >/dev/null";
  if (std::system(command.c_str()) != 0)
    std::fprintf(stderr, "pg_bench: the server did not stop\n");
  scratch_dir.clear();
}

// The maintenance database's connection string of the server to use.
std::string Server() {
  if (const char* given = std::getenv("VANTARO_BENCH_PG"); given != nullptr && *given != '\0') {
    return given;
  }
  // The socket's path must stay short: a directory right under /tmp.
  std::string pattern = "/tmp/vantaro-pg-bench-XXXXXX";
  Check(mkdtemp(pattern.data()) != nullptr, "server directory");
  scratch_dir = pattern;
  std::atexit(StopScratchServer);
  const std::string command =
      std::string(VANTARO_SOURCE_DIR "/scripts/pg-scratch start ") + scratch_dir + " 2>/dev/null";
  FILE* started = popen(command.c_str(), "r");
  Check(started != nullptr, "pg-scratch");
  std::string conninfo;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, started) != nullptr) conninfo = buffer;
  Check(pclose(started) == 0 && !conninfo.empty(), "starting the server (scripts/pg-scratch)");
  while (!conninfo.empty() && (conninfo.back() == '\n' || conninfo.back() == ' ')) {
    conninfo.pop_back();
  }
  return conninfo;
}

PGconn* Connect(const std::string& conninfo) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  Check(PQstatus(conn) == CONNECTION_OK, "connecting to the server");
  return conn;
}

void Exec(PGconn* conn, const std::string& sql) {
  PGresult* r = PQexec(conn, sql.c_str());
  const ExecStatusType status = PQresultStatus(r);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "pg_bench: %s: %s", sql.c_str(), PQresultErrorMessage(r));
  }
  PQclear(r);
  Check(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK, "a statement");
}

// A fresh database on the server with the tables, filled with `rows` realistic cards in topics of
// 16,000 (by COPY, as a bulk load would); its connection string.
std::string MakeDatabase(const std::string& server, int rows) {
  const std::string name = "vantaro_bench_" + std::to_string(getpid());
  PGconn* maintenance = Connect(server);
  Exec(maintenance, "DROP DATABASE IF EXISTS " + name);
  Exec(maintenance, "CREATE DATABASE " + name + " ENCODING 'UTF8' TEMPLATE template0");
  PQfinish(maintenance);
  const std::string conninfo = server + " dbname=" + name;
  std::string detail;
  Check(tables::CreateServerDatabase(conninfo, &detail) == tables::code::kOk, "the tables");

  PGconn* conn = Connect(conninfo);
  PGresult* r = PQexec(conn, "COPY carts FROM STDIN");
  Check(PQresultStatus(r) == PGRES_COPY_IN, "copy");
  PQclear(r);
  RealisticCards cards(7);
  std::string chunk;
  for (int i = 0; i < rows; ++i) {
    const RealisticCards::Card card = cards.Next(i, kCardsPerTopic);
    chunk += std::to_string(card.topic) + '\t' + std::to_string(card.number) + '\t' + card.title +
             '\t' + card.info1 + '\t' + card.info2 + '\t' + card.mark_first + '\t' +
             (card.mark_second.empty() ? std::string("\\N") : card.mark_second) + '\t' + card.date +
             '\n';
    if (chunk.size() > (1 << 20) || i + 1 == rows) {
      Check(PQputCopyData(conn, chunk.data(), static_cast<int>(chunk.size())) == 1, "copy data");
      chunk.clear();
    }
  }
  Check(PQputCopyEnd(conn, nullptr) == 1, "copy end");
  r = PQgetResult(conn);
  Check(PQresultStatus(r) == PGRES_COMMAND_OK, "copied rows");
  PQclear(r);
  while ((r = PQgetResult(conn)) != nullptr) PQclear(r);
  Exec(conn, "VACUUM ANALYZE");
  PQfinish(conn);
  return conninfo;
}

// A station's side: a local engine on a directory whose morvalen.pg names the database.
struct ServerStation {
  explicit ServerStation(const std::string& dir) {
    Check(tables::Engine::Open(common::EngineSettings{}, &engine) == tables::code::kOk, "engine");
    std::string detail;
    Check(tables::Database::Open(*engine, dir, &database, &detail) == tables::code::kOk,
          "database");
    Check(database->keeps_store_files(), "a database on the server");
    Check(database->OpenCursor("carts", &carts) == tables::code::kOk, "cursor");
  }
  ~ServerStation() {
    carts.reset();
    database.reset();
  }
  std::unique_ptr<tables::Engine> engine;
  std::unique_ptr<tables::Database> database;
  std::unique_ptr<tables::Cursor> carts;
};

constexpr char kColumns[] =
    "SELECT topic, articleno, title, info1, info2, markfirst, marksecond, \"date\" FROM carts";

// Reads the eight columns of row `row` as the engine's gets do: integers, texts converted to
// code page 866 and cut to their widths, the date parsed. Adds to *sum so nothing is left out.
void ReadRow(const PGresult* r, int row, std::string* text, long* sum) {
  constexpr std::size_t kWidths[] = {60, 30, 30, 1, 1};
  *sum += std::strtol(PQgetvalue(r, row, 0), nullptr, 10) +
          std::strtol(PQgetvalue(r, row, 1), nullptr, 10);
  for (int c = 2; c <= 7; ++c) {
    if (PQgetisnull(r, row, c)) continue;
    const std::string_view value(PQgetvalue(r, row, c),
                                 static_cast<std::size_t>(PQgetlength(r, row, c)));
    if (c < 7) {
      tables::Utf8ToCp866Cut(value, kWidths[c - 2], text);
      *sum += static_cast<long>(text->size());
    } else {
      std::int64_t date = 0;
      *sum += tables::ParseDate(value, &date) ? 1 : 0;
    }
  }
}

// The plain loop: batches by key, 16 rows first and doubling, as the cursor reads them.
long PlainScan(PGconn* conn) {
  static bool prepared = false;
  if (!prepared) {
    const std::string order = " ORDER BY topic, articleno";
    PQclear(PQprepare(conn, "first", (std::string(kColumns) + order + " LIMIT $1::bigint").c_str(),
                      0, nullptr));
    PQclear(
        PQprepare(conn, "after",
                  (std::string(kColumns) + " WHERE (topic, articleno) > ($1::bigint, $2::bigint)" +
                   order + " LIMIT $3::bigint")
                      .c_str(),
                  0, nullptr));
    prepared = true;
  }
  long rows = 0;
  long sum = 0;
  std::string text;
  std::string topic, article;
  int batch = kFirstBatch;
  for (bool first = true;; first = false) {
    const std::string limit = std::to_string(batch);
    const char* after[] = {topic.c_str(), article.c_str(), limit.c_str()};
    const char* from_begin[] = {limit.c_str()};
    PGresult* r = first ? PQexecPrepared(conn, "first", 1, from_begin, nullptr, nullptr, 0)
                        : PQexecPrepared(conn, "after", 3, after, nullptr, nullptr, 0);
    Check(PQresultStatus(r) == PGRES_TUPLES_OK, "plain batch");
    const int n = PQntuples(r);
    for (int i = 0; i < n; ++i) ReadRow(r, i, &text, &sum);
    rows += n;
    if (n > 0) {
      topic = PQgetvalue(r, n - 1, 0);
      article = PQgetvalue(r, n - 1, 1);
    }
    PQclear(r);
    if (n < batch) break;
    batch = std::min(batch * 2, kLargestBatch);
  }
  return rows + (sum & 1) * 0;
}

std::vector<std::pair<int, int>> RandomKeys(int rows) {
  std::mt19937 random(42);
  std::uniform_int_distribution<int> pick(0, rows - 1);
  std::vector<std::pair<int, int>> keys;
  for (int i = 0; i < kSearches; ++i) {
    const int row = pick(random);
    const int number = 1 + row % kCardsPerTopic;
    keys.emplace_back(1 + row / kCardsPerTopic, number % 50 == 0 ? -number : number);
  }
  return keys;
}

void PlainSearches(PGconn* conn, const std::vector<std::pair<int, int>>& keys) {
  static bool prepared = false;
  if (!prepared) {
    PQclear(PQprepare(
        conn, "one",
        (std::string(kColumns) + " WHERE topic = $1::bigint AND articleno = $2::bigint").c_str(), 0,
        nullptr));
    prepared = true;
  }
  std::string text;
  long sum = 0;
  for (auto [t, a] : keys) {
    const std::string topic = std::to_string(t);
    const std::string article = std::to_string(a);
    const char* values[] = {topic.c_str(), article.c_str()};
    PGresult* r = PQexecPrepared(conn, "one", 2, values, nullptr, nullptr, 0);
    Check(PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1, "plain search");
    ReadRow(r, 0, &text, &sum);
    PQclear(r);
  }
}

}  // namespace

int main() {
  int rows = 1000000;
  if (const char* env = getenv("VANTARO_BENCH_ROWS")) {
    rows = std::max(kCardsPerTopic * kTopic, atoi(env));
  }
  program_name = "pg_bench";
  const std::string server = Server();
  const std::string conninfo = MakeDatabase(server, rows);
  const std::string dir = MakeTempDirectory("vantaro-pg-bench-station");
  std::ofstream(dir + "/morvalen.pg") << conninfo << "\n";

  bool ok = true;
  {
    ServerStation station(dir);
    PGconn* plain = Connect(conninfo);
    long engine_rows = 0;
    long plain_rows = 0;
    double engine = 1e9, direct = 1e9;
    for (int round = 0; round < 3; ++round) {  // in turns, so that a busy machine slows both alike
      engine = std::min(engine, Best(1, [&] { engine_rows = ScanEveryField(*station.carts); }));
      direct = std::min(direct, Best(1, [&] { plain_rows = PlainScan(plain); }));
    }
    Check(engine_rows == rows && plain_rows == rows, "row counts");
    const std::string what = "scan of " + std::to_string(rows) + " carts rows on a server";
    ok &= ReportRatio(what.c_str(), engine, direct, kMaxRatio);

    const auto keys = RandomKeys(rows);
    double engine_search = 1e9, plain_search = 1e9;
    for (int round = 0; round < 2; ++round) {
      engine_search =
          std::min(engine_search, Best(1, [&] { SearchKeys(*station.carts, keys, true); }));
      plain_search = std::min(plain_search, Best(1, [&] { PlainSearches(plain, keys); }));
    }
    ok &= ReportRatio("100000 key searches on a server", engine_search, plain_search, kMaxRatio);
    PQfinish(plain);

    std::size_t cards = 0;
    const double topic = Best(3, [&] {
      model::TopicCardSet set(*station.carts, kTopic);
      const std::unique_ptr<model::CardList> list = set.LoadCards();
      Check(list != nullptr, "load cards");
      cards = list->size();
    });
    const bool topic_ok = topic < kMaxTopicSeconds;
    std::printf("%-50s %9.4f s  (%zu live cards; target < %.2f s) %s\n",
                "open a topic of 16000 cards among them", topic, cards, kMaxTopicSeconds,
                topic_ok ? "ok" : "MISSED");
    ok &= topic_ok;
  }
  {
    PGconn* maintenance = Connect(server);
    Exec(maintenance,
         "DROP DATABASE IF EXISTS vantaro_bench_" + std::to_string(getpid()) + " WITH (FORCE)");
    PQfinish(maintenance);
  }
  std::filesystem::remove_all(dir);
  std::printf("%s\n", ok ? "all targets met" : "some targets MISSED");
  return ok ? 0 : 1;
}
