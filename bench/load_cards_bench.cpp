// Loading a topic's cards must cost about what SQLite itself needs for the same realistic rows
// (titles of 30 to 60 characters, both Info fields filled, marks set): one
// indexed search, then one cursor step and read per row, and one sort by title. Loads a topic of
// 16,000 cards out of 1,000,000 rows with TopicCardSet::LoadCards and reads the same rows with
// one plain SQLite statement that then sorts them in memory; prints both times and their ratio.
// The load begins with RowCount for the progress window's total, which the engine answers by
// counting the whole table; that count is timed on its own and left out of the ratio, since it
// belongs to the engine and not to the reading of the topic. Exits 1 when the load takes 0.1 s
// or more, or when, without the count, it takes more than twice the plain statement.
// VANTARO_BENCH_ROWS changes the number of rows (default 1,000,000).
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/store_bench_support.h"
#include "model/topic_card_set.h"

namespace {

using namespace store_bench;

constexpr int kCardsPerTopic = 16000;
constexpr int kTopic = 7;
constexpr double kMaxSeconds = 0.1;
constexpr double kMaxRatio = 2.0;

// `rows` realistic cards in topics of 16,000, titles in no particular order.
void MakeCards(const std::string& dir, int rows) {
  RealisticCards cards(7);
  MakeDatabase(dir, kInsertCard, [&](sqlite3_stmt* st) { cards.Fill(st, rows, kCardsPerTopic); });
}

struct PlainCard {
  int topic;
  int number;
  std::string title, info1, info2, mark_first, mark_second, date;
};

std::string Column(sqlite3_stmt* st, int column) {
  const unsigned char* text = sqlite3_column_text(st, column);
  return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

// The same rows through one statement, live cards collected and sorted by title.
std::size_t PlainLoad(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT Topic, ArticleNo, Title, Info1, Info2, MarkFirst, MarkSecond, Date"
                     " FROM carts WHERE Topic = ?1 ORDER BY Topic, ArticleNo",
                     -1, &st, nullptr);
  sqlite3_bind_int(st, 1, kTopic);
  std::vector<std::unique_ptr<PlainCard>> cards;
  while (sqlite3_step(st) == SQLITE_ROW) {
    auto card = std::make_unique<PlainCard>(
        PlainCard{sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), Column(st, 2),
                  Column(st, 3), Column(st, 4), Column(st, 5), Column(st, 6), Column(st, 7)});
    if (card->number > 0) cards.push_back(std::move(card));
  }
  sqlite3_finalize(st);
  std::stable_sort(cards.begin(), cards.end(),
                   [](const auto& a, const auto& b) { return a->title < b->title; });
  return cards.size();
}

}  // namespace

int main() {
  const char* rows_env = std::getenv("VANTARO_BENCH_ROWS");
  const int rows =
      rows_env != nullptr ? std::max(kCardsPerTopic * kTopic, std::atoi(rows_env)) : 1000000;
  program_name = "load_cards_bench";
  const std::string dir = MakeTempDirectory("vantaro-load-cards");
  MakeCards(dir, rows);

  auto both = std::make_unique<CartsOnBothSides>(dir);
  tables::Cursor& carts = *both->carts;
  sqlite3* plain = both->plain;

  model::TopicCardSet set(carts, kTopic);
  std::size_t loaded = 0;
  std::size_t expected = 0;
  const double engine_seconds = Best(7, [&] { loaded = set.LoadCards()->size(); });
  const double count_seconds = Best(7, [&] { (void)set.RowCount(); });
  const double plain_seconds = Best(7, [&] { expected = PlainLoad(plain); });
  Check(loaded == expected && loaded > 0, "same cards");

  both.reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);

  const double ratio = std::max(0.0, engine_seconds - count_seconds) / plain_seconds;
  const bool ok = engine_seconds < kMaxSeconds && ratio <= kMaxRatio;
  std::printf(
      "load_cards_bench: %zu cards of %d rows: LoadCards %.4f s (of which RowCount %.4f s),"
      " plain SQLite %.4f s, ratio without the count %.2f, with it %.2f"
      " (target: under %.2f s and at most %.1f) %s\n",
      loaded, rows, engine_seconds, count_seconds, plain_seconds, ratio,
      engine_seconds / plain_seconds, kMaxSeconds, kMaxRatio, ok ? "ok" : "TOO SLOW");
  return ok ? 0 : 1;
}
