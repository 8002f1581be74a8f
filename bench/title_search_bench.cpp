// The card title search (F3) on 1,000,000 realistic cards (titles of 30 to 60 characters, both
// Info fields and the marks filled), measured in turns with what it is compared to, in one run:
//
//  - the scan (no title index), with its progress window on a headless screen, against the lean
//    floor: one sqlite3_step loop over SELECT ArticleNo, Title FROM carts that reads both
//    columns and allocates nothing per row. Target: at most 1.3 times the floor.
//  - the same search through the title index, for a word found in 100 to 1,000 titles: under
//    20 ms; and for a word found in 10 to 99 titles, as most searches are: at least 50 times
//    faster than the scan. With a thousand hits the speed-up is printed but no target: the index
//    then leaves a thousand rows to read one by one, which costs SQLite itself some 6 ms on
//    rows spread over the table, against a scan that costs little more than SQLite's own pass.
//    Scan, index and a plain statement that folds and tests every title give the same hits.
//  - the upkeep of the index: rewriting a card's title (each its own transaction) on a database
//    with the index against one without, and the same writes together with the index taking
//    them in at the next search. Target: at most twice as long.
//
// Exits 1 when a target is missed, 2 when the benchmark itself fails. VANTARO_BENCH_ROWS changes
// the number of cards (default 1,000,000).
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/store_bench_support.h"
#include "model/card_search.h"
#include "model/search_folding.h"
#include "platform/streams/cp866.h"
#include "platform/ui/program.h"
#include "platform/ui/screen/test_screen.h"
#include "tables/title_index.h"
#include "widgets/message_boxes.h"

namespace {

using namespace store_bench;

constexpr int kCardsPerTopic = 16000;
constexpr double kMaxScanRatio = 1.3;
constexpr double kMaxIndexedSeconds = 0.020;
constexpr double kMinIndexSpeedUp = 50;
constexpr double kMaxUpkeepRatio = 2.0;
constexpr int kUpkeepCards = 20000;
constexpr int kUpkeepWrites = 100;

// The lean floor: the two columns of every row, stepped and read, nothing kept.
long LeanFloor(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT ArticleNo, Title FROM carts", -1, &st, nullptr) == SQLITE_OK,
        "floor statement");
  long sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    sum += sqlite3_column_int64(st, 0);
    if (sqlite3_column_text(st, 1) != nullptr) sum += sqlite3_column_bytes(st, 1);
  }
  sqlite3_finalize(st);
  return sum;
}

// The hits as a plain statement finds them: every title folded and tested, live cards, each
// title once.
std::set<std::string> PlainHits(sqlite3* db, const std::string& folded_text) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT ArticleNo, Title FROM carts ORDER BY Topic, ArticleNo", -1, &st,
                     nullptr);
  std::set<std::string> hits;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    if (text == nullptr || sqlite3_column_int(st, 0) < 0) continue;
    const std::string title = streams::Utf8ToCp866(
        std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(st, 1))));
    if (model::FoldForSearch(title).find(folded_text) != std::string::npos) hits.insert(title);
  }
  sqlite3_finalize(st);
  return hits;
}

std::set<std::string> Titles(const model::CardList& list) {
  std::set<std::string> titles;
  for (std::size_t i = 0; i < list.size(); ++i) titles.insert(std::string(list.At(i).Title()));
  return titles;
}

// A word of the titles, at least four characters long, found in `least` to `most` of them.
std::string PickText(const RealisticCards& cards, sqlite3* db, std::size_t least,
                     std::size_t most) {
  const std::vector<std::string>& words = cards.words();
  for (std::size_t k = 300; k < words.size(); k += 97) {
    const std::string text = streams::Utf8ToCp866(words[k]);
    if (text.size() < 4) continue;
    const std::size_t hits = PlainHits(db, model::FoldForSearch(text)).size();
    if (hits >= least && hits <= most) return text;
  }
  Check(false, "a word with the hits wanted");
  return {};
}

// Rewrites the titles of `writes` cards of topic 1, each write its own transaction.
void WriteTitles(tables::Cursor& carts, int writes, int round) {
  tables::Record& r = carts.record();
  for (int i = 0; i < writes; ++i) {
    r.Clear();
    Check(r.PutInt16(1, 1) == tables::code::kOk, "put topic");
    Check(r.PutInt32(2, 1 + (i * 37) % 49) == tables::code::kOk, "put number");
    Check(carts.Search(0, 2) == tables::code::kOk, "find card");
    Check(carts.ReadCurrent() == tables::code::kOk, "read card");
    const std::string title = "Заголовок " + std::to_string(round) + " " + std::to_string(i);
    Check(r.PutText(3, streams::Utf8ToCp866(title)) == tables::code::kOk, "put title");
    Check(carts.UpdateCurrent() == tables::code::kOk, "write card");
  }
}

}  // namespace

int main() {
  const char* rows_env = std::getenv("VANTARO_BENCH_ROWS");
  const int rows = rows_env != nullptr ? std::max(10000, std::atoi(rows_env)) : 1000000;
  program_name = "title_search_bench";
  const std::string root = MakeTempDirectory("vantaro-title-search");
  const std::string dir = root + "/big";
  std::filesystem::create_directory(dir);
  RealisticCards cards(11);
  MakeDatabase(dir, kInsertCard, [&](sqlite3_stmt* st) { cards.Fill(st, rows, kCardsPerTopic); });

  auto both = std::make_unique<CartsOnBothSides>(dir);
  tables::Cursor& carts = *both->carts;
  sqlite3* plain = both->plain;
  ui::TestScreen screen(80, 25);
  ui::Program program(screen);

  // A word found in 100 to 1,000 titles, and a rarer one, as most searches are.
  const std::string text = PickText(cards, plain, 100, 1000);
  const std::string rare = PickText(cards, plain, 10, 99);
  const std::set<std::string> expected = PlainHits(plain, model::FoldForSearch(text));
  const std::set<std::string> rare_expected = PlainHits(plain, model::FoldForSearch(rare));

  // The scan and the floor, in turns, so that a busy machine slows both alike.
  std::set<std::string> scanned;
  double scan = 1e9;
  double floor = 1e9;
  for (int round = 0; round < 5; ++round) {
    scan = std::min(scan, Best(1, [&] {
                      widgets::WindowProgress progress;
                      scanned = Titles(*model::SearchCards(carts, text, progress));
                    }));
    floor = std::min(floor, Best(1, [&] { (void)LeanFloor(plain); }));
  }
  Check(scanned == expected, "the scan's hits");

  const double build = Best(1, [&] {
    Check(
        tables::TitleIndex::Create(*both->database, model::SearchFoldTable()) == tables::code::kOk,
        "create the index");
    std::unique_ptr<tables::TitleIndex> index = model::OpenTitleIndex(*both->database);
    Check(index != nullptr && index->Update() == tables::code::kOk, "fill the index");
  });
  std::unique_ptr<tables::TitleIndex> index = model::OpenTitleIndex(*both->database);
  Check(index != nullptr, "open the index");
  auto indexed_search = [&](const std::string& what, std::set<std::string>* hits) {
    widgets::WindowProgress progress;
    *hits = Titles(*model::SearchCards(carts, what, progress, model::NoReporter(), index.get()));
  };
  std::set<std::string> indexed, rare_indexed, rare_scanned;
  const double lookup = Best(20, [&] { indexed_search(text, &indexed); });
  const double rare_lookup = Best(20, [&] { indexed_search(rare, &rare_indexed); });
  Check(indexed == expected, "the index's hits");
  Check(rare_indexed == rare_expected, "the index's hits of the rarer word");
  const double rare_scan = Best(3, [&] {
    widgets::WindowProgress progress;
    rare_scanned = Titles(*model::SearchCards(carts, rare, progress));
  });
  Check(rare_scanned == rare_expected, "the scan's hits of the rarer word");
  index.reset();
  both.reset();

  // Upkeep, on two small databases alike but for the index.
  const std::string plain_dir = root + "/without";
  const std::string indexed_dir = root + "/with";
  for (const std::string& d : {plain_dir, indexed_dir}) {
    std::filesystem::create_directory(d);
    RealisticCards small(5);
    MakeDatabase(d, kInsertCard,
                 [&](sqlite3_stmt* st) { small.Fill(st, kUpkeepCards, kCardsPerTopic); });
  }
  CartsOnBothSides without(plain_dir);
  CartsOnBothSides with(indexed_dir);
  Check(tables::TitleIndex::Create(*with.database, model::SearchFoldTable()) == tables::code::kOk,
        "create the small index");
  std::unique_ptr<tables::TitleIndex> small_index = model::OpenTitleIndex(*with.database);
  Check(small_index != nullptr && small_index->Update() == tables::code::kOk, "fill it");
  double write_plain = 1e9, write_logged = 1e9, write_taken_in = 1e9;
  for (int round = 0; round < 5; ++round) {
    write_plain =
        std::min(write_plain, Best(1, [&] { WriteTitles(*without.carts, kUpkeepWrites, round); }));
    write_logged =
        std::min(write_logged, Best(1, [&] { WriteTitles(*with.carts, kUpkeepWrites, round); }));
    write_taken_in = std::min(write_taken_in, Best(1, [&] {
                                WriteTitles(*with.carts, kUpkeepWrites, round + 10);
                                Check(small_index->Update() == tables::code::kOk, "take in");
                              }));
  }
  small_index.reset();

  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);

  std::printf(
      "title_search_bench: %d cards; \"%s\" in %zu titles, \"%s\" in %zu; the index was made in "
      "%.1f s\n",
      rows, streams::Cp866ToUtf8(text).c_str(), expected.size(), streams::Cp866ToUtf8(rare).c_str(),
      rare_expected.size(), build);
  char what[128];
  bool ok = true;
  std::snprintf(what, sizeof what, "scan %.4f s / lean floor %.4f s", scan, floor);
  ok &= Report(what, scan / floor, "x", "<= 1.3", scan / floor <= kMaxScanRatio);
  std::snprintf(what, sizeof what, "search through the index, %zu hits", expected.size());
  ok &= Report(what, lookup, "s", "< 0.020", lookup < kMaxIndexedSeconds);
  std::snprintf(what, sizeof what, "scan / search through the index, %zu hits (not a target)",
                expected.size());
  (void)Report(what, scan / lookup, "x", "none", true);
  std::snprintf(what, sizeof what, "scan / search through the index, %zu hits",
                rare_expected.size());
  ok &= Report(what, rare_scan / rare_lookup, "x", ">= 50",
               rare_scan / rare_lookup >= kMinIndexSpeedUp);
  std::snprintf(what, sizeof what, "%d card writes, index logging them / none", kUpkeepWrites);
  ok &= Report(what, write_logged / write_plain, "x", "<= 2",
               write_logged / write_plain <= kMaxUpkeepRatio);
  std::snprintf(what, sizeof what, "%d card writes taken in by the index / none", kUpkeepWrites);
  ok &= Report(what, write_taken_in / write_plain, "x", "<= 2",
               write_taken_in / write_plain <= kMaxUpkeepRatio);
  return ok ? 0 : 1;
}
