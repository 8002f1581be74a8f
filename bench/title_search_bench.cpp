// The card title search must cost about what SQLite itself needs to step over the same titles:
// one cursor step and read per row, one fold and one substring test. Searches 1,000,000 cards
// with SearchCards, its progress window on a headless screen, and steps one plain SQLite
// statement over the same titles in table order, folding each and testing the same folded text;
// prints both times and their ratio. The search begins with the row count for the progress
// window's total, which is timed with it. Exits 1 when the search takes more than 1.5 times the
// plain statement. VANTARO_BENCH_ROWS changes the number of rows (default 1,000,000).
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench/store_bench_support.h"
#include "model/search_folding.h"
#include "platform/streams/cp866.h"
#include "platform/ui/program.h"
#include "platform/ui/screen/test_screen.h"
#include "shell/article_search.h"
#include "widgets/message_boxes.h"

namespace {

using namespace store_bench;
using namespace streams::literals;

constexpr double kMaxRatio = 1.5;
constexpr int kCardsPerTopic = 16000;

// `rows` cards in topics of 16,000, every 50th withdrawn, titles of random numbers, so that
// "777" is found in a few thousand of them.
void MakeCards(const std::string& dir, int rows) {
  MakeDatabase(dir,
               "INSERT INTO carts VALUES (?1, ?2, ?3, 'раздел', 'info', NULL, NULL, "
               "'2001-05-17')",
               [rows](sqlite3_stmt* st) {
                 std::mt19937 random(11);
                 for (int i = 0; i < rows; ++i) {
                   const std::string title =
                       "Карточка " + std::to_string(random() % 1000000) + " о поиске";
                   const int number = 1 + i % kCardsPerTopic;
                   sqlite3_bind_int(st, 1, 1 + i / kCardsPerTopic);
                   sqlite3_bind_int(st, 2, number % 50 == 0 ? -number : number);
                   sqlite3_bind_text(st, 3, title.c_str(), -1, SQLITE_TRANSIENT);
                   StepInsert(st);
                 }
               });
}

// The same titles through one statement: folded and tested, live cards with a new title counted.
std::size_t PlainSearch(sqlite3* db, const std::string& folded_text) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT ArticleNo, Title FROM carts ORDER BY Topic, ArticleNo", -1, &st,
                     nullptr);
  std::vector<std::string> hits;
  std::string folded;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    const std::string title = streams::Utf8ToCp866(
        std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(st, 1))));
    folded.resize(title.size());
    std::transform(title.begin(), title.end(), folded.begin(), [](char c) {
      return static_cast<char>(model::FoldCharForSearch(static_cast<std::uint8_t>(c)));
    });
    if (folded.find(folded_text) == std::string::npos || sqlite3_column_int(st, 0) < 0) continue;
    hits.push_back(title);
  }
  sqlite3_finalize(st);
  std::sort(hits.begin(), hits.end());
  return static_cast<std::size_t>(std::unique(hits.begin(), hits.end()) - hits.begin());
}

}  // namespace

int main() {
  const char* rows_env = std::getenv("VANTARO_BENCH_ROWS");
  const int rows = rows_env != nullptr ? std::max(1000, std::atoi(rows_env)) : 1000000;
  program_name = "title_search_bench";
  const std::string dir = MakeTempDirectory("vantaro-title-search");
  MakeCards(dir, rows);

  auto both = std::make_unique<CartsOnBothSides>(dir);
  tables::Cursor& carts = *both->carts;
  sqlite3* plain = both->plain;

  ui::TestScreen screen(80, 25);
  ui::Program program(screen);
  const std::string text = "777";
  std::size_t found = 0;
  std::size_t expected = 0;
  // The two are timed in turns, so that a busy machine slows both alike.
  double search_seconds = 1e9;
  double plain_seconds = 1e9;
  for (int round = 0; round < 5; ++round) {
    search_seconds = std::min(search_seconds, Best(1, [&] {
                                widgets::WindowProgress progress;
                                found = shell::SearchCards(carts, text, progress)->size();
                              }));
    plain_seconds = std::min(plain_seconds, Best(1, [&] { expected = PlainSearch(plain, text); }));
  }
  const int flushes = screen.FlushCount();
  Check(found == expected && found > 0, "same hits");

  both.reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);

  const double ratio = search_seconds / plain_seconds;
  const bool ok = ratio <= kMaxRatio;
  std::printf(
      "title_search_bench: %zu hits in %d rows: SearchCards with its progress window %.4f s"
      " (%d screen flushes in 5 runs), plain SQLite %.4f s, ratio %.2f (target: at most %.1f) %s\n",
      found, rows, search_seconds, flushes, plain_seconds, ratio, kMaxRatio,
      ok ? "ok" : "TOO SLOW");
  return ok ? 0 : 1;
}
