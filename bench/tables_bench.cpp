// The table engine against plain SQLite on the same realistic rows (titles of 30 to 60
// characters, both Info fields filled, marks set), in one process and one run:
//  - a full cursor scan of the "carts" table (go to begin, next, read, eight gets per row) against
//    one statement stepping the same rows, reading the same eight columns and converting the
//    texts and dates with the engine's own conversions, allocating nothing per row (the lean
//    floor without the conversions is printed beside it: converting three texts of 20 to 60
//    characters per row is work every reading of the engine does and plain SQLite does not);
//  - key searches on (Topic, ArticleNo) against the same look-ups through a prepared statement;
//  - opening the engine, the database and the five cursors on a large and on a small database.
// Exits 1 when a target is missed, 2 when the benchmark itself fails. VANTARO_BENCH_ROWS changes
// the number of rows (default 1,000,000).
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/store_bench_support.h"
#include "common/engine_settings.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/engine.h"
#include "tables/field_conversion.h"
#include "tables/layouts.h"

namespace {

using namespace store_bench;

constexpr int kArticlesPerTopic = 1000;

// A database of `rows` realistic cards, made with plain SQLite (the engine adds its bookkeeping
// on open).
void MakeCards(const std::string& dir, int rows) {
  RealisticCards cards(3);
  MakeDatabase(dir, kInsertCard,
               [&](sqlite3_stmt* st) { cards.Fill(st, rows, kArticlesPerTopic); });
}

struct Station {
  std::unique_ptr<tables::Engine> engine;
  std::unique_ptr<tables::Database> database;
  std::vector<std::unique_ptr<tables::Cursor>> cursors;
};

Station OpenStation(const std::string& dir) {
  Station s;
  Check(tables::Engine::Open(common::EngineSettings{}, &s.engine) == tables::code::kOk, "engine");
  Check(tables::Database::Open(*s.engine, dir, &s.database) == tables::code::kOk, "database");
  for (const char* table : {"carts", "texts", "infto", "filename", "numfile"}) {
    std::unique_ptr<tables::Cursor> c;
    Check(s.database->OpenCursor(table, &c) == tables::code::kOk, "cursor");
    s.cursors.push_back(std::move(c));
  }
  return s;
}

sqlite3* OpenPlain(const std::string& dir) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2((dir + "/morvalen.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK,
        "plain open");
  const std::string cache =
      "PRAGMA cache_size = -" + std::to_string(tables::Engine::kDefaultBufferKilobytes);
  sqlite3_exec(db, cache.c_str(), nullptr, nullptr, nullptr);
  return db;
}

// The lean floor: one statement stepping the rows, reading the eight columns, allocating
// nothing per row. With `convert`, it also turns the five texts into code page 866 and the date
// into a number with the engine's own conversions, as every reading of the engine must: the work
// the engine's scan is compared with.
long PlainScan(sqlite3* db, bool convert) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT Topic, ArticleNo, Title, Info1, Info2, MarkFirst, MarkSecond, Date"
                     " FROM carts ORDER BY Topic, ArticleNo",
                     -1, &st, nullptr);
  constexpr std::size_t kWidths[] = {60, 30, 30, 1, 1};
  std::string text;
  long rows = 0;
  long sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    sum += sqlite3_column_int(st, 0) + sqlite3_column_int(st, 1);
    for (int c = 2; c <= 7; ++c) {
      const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(st, c));
      sum += static_cast<long>(size);
      if (!convert || bytes == nullptr) continue;
      if (c < 7) {
        tables::Utf8ToCp866Cut(std::string_view(bytes, size), kWidths[c - 2], &text);
        sum += static_cast<long>(text.size());
      } else {
        std::int64_t date = 0;
        sum += tables::ParseDate(std::string_view(bytes, size), &date) ? 1 : 0;
      }
    }
    ++rows;
  }
  sqlite3_finalize(st);
  return rows + (sum & 1) * 0;
}

std::vector<std::pair<int, int>> RandomKeys(int rows, int n) {
  std::mt19937 random(42);
  std::uniform_int_distribution<int> pick(0, rows - 1);
  std::vector<std::pair<int, int>> keys;
  for (int i = 0; i < n; ++i) {
    const int row = pick(random);
    // Every 50th card of a topic is withdrawn: its number is negative.
    const int number = 1 + row % kArticlesPerTopic;
    keys.emplace_back(1 + row / kArticlesPerTopic, number % 50 == 0 ? -number : number);
  }
  return keys;
}

void PlainSearches(sqlite3* db, const std::vector<std::pair<int, int>>& keys) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT Topic, ArticleNo, Title, Info1, Info2, MarkFirst, MarkSecond, Date"
                     " FROM carts WHERE Topic = ?1 AND ArticleNo = ?2",
                     -1, &st, nullptr);
  for (auto [topic, article] : keys) {
    sqlite3_bind_int(st, 1, topic);
    sqlite3_bind_int(st, 2, article);
    Check(sqlite3_step(st) == SQLITE_ROW, "plain search");
    for (int c = 2; c <= 7; ++c) sqlite3_column_text(st, c);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
}

}  // namespace

int main() {
  int rows = 1000000;
  if (const char* env = getenv("VANTARO_BENCH_ROWS")) rows = std::max(1000, atoi(env));
  program_name = "tables_bench";
  const std::string root = MakeTempDirectory("vantaro-bench");
  const std::string big = root + "/big";
  const std::string small = root + "/small";
  std::filesystem::create_directory(big);
  std::filesystem::create_directory(small);
  MakeCards(big, rows);
  MakeCards(small, 1000);

  bool ok = true;
  {
    Station station = OpenStation(big);
    tables::Cursor& carts = *station.cursors[0];
    sqlite3* plain = OpenPlain(big);
    long engine_rows = 0;
    long plain_rows = 0;
    long lean_rows = 0;
    double engine = 1e9, direct = 1e9, lean = 1e9;
    for (int round = 0; round < 3; ++round) {  // in turns, so that a busy machine slows all alike
      engine = std::min(engine, Best(1, [&] { engine_rows = ScanEveryField(carts); }));
      direct = std::min(direct, Best(1, [&] { plain_rows = PlainScan(plain, true); }));
      lean = std::min(lean, Best(1, [&] { lean_rows = PlainScan(plain, false); }));
    }
    Check(engine_rows == rows && plain_rows == rows && lean_rows == rows, "row counts");
    const std::string what = "scan of " + std::to_string(rows) + " carts rows";
    ok &= ReportRatio(what.c_str(), engine, direct, 1.5);
    std::printf("%-50s (the lean floor, texts left unconverted: %.4f s, engine / floor %.2f)\n", "",
                lean, engine / lean);

    const auto keys = RandomKeys(rows, 100000);
    const double engine_search = Best(3, [&] { SearchKeys(carts, keys, false); });
    const double plain_search = Best(3, [&] { PlainSearches(plain, keys); });
    ok &= ReportRatio("100000 key searches", engine_search, plain_search, 1.5);
    sqlite3_close(plain);
  }
  {
    // Warm both (the first open adds the engine's bookkeeping), then time repeated opens.
    OpenStation(big);
    OpenStation(small);
    const double open_big = Best(20, [&] { OpenStation(big); });
    const double open_small = Best(20, [&] { OpenStation(small); });
    const std::string what = "open engine and 5 cursors, " + std::to_string(rows) + " vs 1000 rows";
    ok &= ReportRatio(what.c_str(), open_big, open_small, 1.5);
  }
  std::filesystem::remove_all(root);
  std::printf("%s\n", ok ? "all targets met" : "some targets MISSED");
  return ok ? 0 : 1;
}
