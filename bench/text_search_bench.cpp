// The search in the texts of the articles, on 100,000 articles of 50 lines (some with links) and
// 1,000,000 realistic cards, ten for each article, in one run:
//
//  - the search for two words through the word index (brought up to date first, the cards read
//    and listed as the title search lists them): under 100 ms.
//  - making the index: for all the articles against half of them, in turns. Target: at most 2.4
//    times as long for twice the text (linear in the size of the text, with a margin).
//  - the upkeep: saving an article (SaveText, each its own transaction) on a database with the
//    index against one without, and the same saves together with the index taking them in at
//    the next search. Target: at most twice as long.
//  - start-up: opening the engine, the database and the five cursors of the program on the large
//    database with both indexes against a small one. Target: at most 1.5 times as long.
//
// Exits 1 when a target is missed, 2 when the benchmark itself fails. VANTARO_BENCH_ARTICLES
// changes the number of articles (default 100,000; ten cards each).
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/store_bench_support.h"
#include "model/article_text_index.h"
#include "model/card_search.h"
#include "model/lines_collection.h"
#include "model/search_folding.h"
#include "model/text_store.h"
#include "model/text_words.h"
#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "viewer/link_markup.h"

namespace {

using namespace store_bench;

constexpr int kLines = 50;
constexpr int kCardsPerArticle = 10;
constexpr double kMaxSearchSeconds = 0.100;
constexpr double kMaxBuildRatio = 2.4;
constexpr double kMaxUpkeepRatio = 2.0;
constexpr double kMaxStartRatio = 1.5;
constexpr int kUpkeepSaves = 30;

// The lines of one article (code page 866): words of the titles' vocabulary, about 60
// characters a line, a link now and then.
std::vector<std::string> ArticleLines(RealisticCards& words, int article) {
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) {
    std::string line = words.Text(50, 70);
    if ((article + i) % 7 == 0) line += " {" + words.Word() + "|article" + std::to_string(i) + "}";
    lines.push_back(streams::Utf8ToCp866(line));
  }
  return lines;
}

// A database of `articles` articles in texts.res (written as the store writes them: each record
// followed by its 64 spare bytes) and ten realistic cards for each.
void MakeArticles(const std::string& dir, int articles) {
  RealisticCards cards(31);
  MakeDatabase(dir, kInsertCard, [&](sqlite3_stmt* st) {
    // Topic t holds a card of every article, so a topic is one tenth of the cards.
    for (int topic = 1; topic <= kCardsPerArticle; ++topic) {
      for (int article = 1; article <= articles; ++article) {
        const std::string title = cards.Text(30, 60);
        sqlite3_bind_int(st, 1, topic);
        sqlite3_bind_int(st, 2, article);
        sqlite3_bind_text(st, 3, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, "раздел", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, "справка", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 6, "A", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 7, "1", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 8, "2003-04-05", -1, SQLITE_STATIC);
        StepInsert(st);
      }
    }
  });
  sqlite3* db = nullptr;
  Check(sqlite3_open((dir + "/morvalen.db").c_str(), &db) == SQLITE_OK, "reopen");
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
  sqlite3_stmt* row = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO texts VALUES (?1, ?2, ?3, ?4, 'Статья')", -1, &row,
                           nullptr) == SQLITE_OK,
        "prepare texts");
  std::ofstream store(dir + "/texts.res", std::ios::binary);
  RealisticCards words(37);
  std::int64_t offset = 0;
  for (int article = 1; article <= articles; ++article) {
    model::LinesCollection lines;
    for (std::string& line : ArticleLines(words, article)) {
      Check(lines.Insert(std::move(line)).ok(), "line");
    }
    streams::MemoryStream record;
    record.WriteObject(lines);
    const std::string_view bytes = record.data();
    store.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    store << std::string(model::kSpareRoom, model::kSpareByte);
    sqlite3_bind_int(row, 1, article);
    sqlite3_bind_int64(row, 2, offset);
    sqlite3_bind_int64(row, 3, static_cast<std::int64_t>(bytes.size()));
    sqlite3_bind_int64(row, 4, static_cast<std::int64_t>(bytes.size()) + model::kSpareRoom);
    StepInsert(row);
    offset += static_cast<std::int64_t>(bytes.size()) + model::kSpareRoom;
  }
  Check(store.good(), "texts.res");
  sqlite3_finalize(row);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
  sqlite3_close(db);
}

// The program's tables of one database, as vantaro opens them at start-up.
struct Program {
  explicit Program(const std::string& dir) : store_file(dir + "/texts.res") {
    Check(tables::Engine::Open(common::EngineSettings{}, &engine) == tables::code::kOk, "engine");
    Check(tables::Database::Open(*engine, dir, &database) == tables::code::kOk, "database");
    for (const char* table : {"carts", "texts", "infto", "filename", "numfile"}) {
      std::unique_ptr<tables::Cursor> c;
      Check(database->OpenCursor(table, &c) == tables::code::kOk, "cursor");
      cursors.push_back(std::move(c));
    }
  }
  tables::Cursor& carts() { return *cursors[0]; }
  tables::Cursor& texts() { return *cursors[1]; }
  std::unique_ptr<model::ArticleTextIndex> OpenIndex() {
    std::unique_ptr<model::ArticleTextIndex> index;
    Check(model::ArticleTextIndex::Open(*database, texts(), store_file, viewer::ShowStoredLines,
                                        &index) == tables::code::kOk,
          "open the index");
    return index;
  }
  // Makes the index anew and fills it; its time in seconds.
  double Build() {
    return Best(1, [&] {
      Check(model::ArticleTextIndex::Create(*database) == tables::code::kOk, "create the index");
      Check(OpenIndex()->Update() == tables::code::kOk, "fill the index");
    });
  }

  std::string store_file;
  std::unique_ptr<tables::Engine> engine;
  std::unique_ptr<tables::Database> database;
  std::vector<std::unique_ptr<tables::Cursor>> cursors;
};

// Two words of the texts found together in 50 to 500 articles: the pair to look for.
std::vector<std::string> PickWords(model::ArticleTextIndex& index) {
  RealisticCards words(37);  // the texts' vocabulary
  const std::vector<std::string>& vocabulary = words.words();
  // Rarer words further down the vocabulary: the steps grow with the rank.
  for (std::size_t a = 40; a < 20000 && a < vocabulary.size();
       a += std::max<std::size_t>(7, a / 8)) {
    const std::size_t step = std::max<std::size_t>(11, a / 6);
    for (std::size_t b = a + 3; b < a + 6 * step && b < vocabulary.size(); b += step) {
      const std::vector<std::string> pair =
          model::SearchWords(streams::Utf8ToCp866(vocabulary[a] + " " + vocabulary[b]));
      if (pair.size() != 2 || pair[0].size() < 4 || pair[1].size() < 4) continue;
      std::vector<tables::CardKey> cards;
      Check(index.Cards(pair, &cards) == tables::code::kOk, "look up a pair");
      const std::size_t articles = cards.size() / kCardsPerArticle;
      if (articles >= 50 && articles <= 500) return pair;
    }
  }
  Check(false, "two words found together in 50 to 500 articles");
  return {};
}

// Saves articles 1 .. n anew, each with one word changed.
void SaveArticles(Program& program, int n, int round) {
  RealisticCards words(41);
  for (int article = 1; article <= n; ++article) {
    std::vector<std::string> lines = ArticleLines(words, article);
    lines[0] = streams::Utf8ToCp866("раунд " + std::to_string(round));
    Check(model::SaveText(lines, article, &program.texts(), program.store_file, "Статья").ok(),
          "save");
  }
}

}  // namespace

int main() {
  const char* articles_env = std::getenv("VANTARO_BENCH_ARTICLES");
  const int articles = articles_env != nullptr ? std::max(2000, std::atoi(articles_env)) : 100000;
  program_name = "text_search_bench";
  const std::string root = MakeTempDirectory("vantaro-text-search");
  const std::string big = root + "/big";
  const std::string half = root + "/half";
  for (const std::string& d : {big, half}) std::filesystem::create_directory(d);
  MakeArticles(big, articles);
  MakeArticles(half, articles / 2);

  double build_big = 1e9, build_half = 1e9;
  {
    Program big_program(big);
    Program half_program(half);
    for (int round = 0; round < 2; ++round) {
      build_half = std::min(build_half, half_program.Build());
      build_big = std::min(build_big, big_program.Build());
    }
  }
  std::uint64_t text_bytes = 0;
  std::error_code ignored;
  text_bytes = std::filesystem::file_size(big + "/texts.res", ignored);

  // The search, as Shift+F3 runs it once the words are typed.
  std::vector<std::string> words;
  std::size_t hits = 0;
  double search = 1e9;
  {
    Program program(big);
    std::unique_ptr<model::ArticleTextIndex> index = program.OpenIndex();
    words = PickWords(*index);
    search = Best(10, [&] {
      Check(index->Update() == tables::code::kOk, "update");
      hits = model::SearchCardsByWords(program.carts(), *index, words)->size();
    });
    Check(hits > 0, "hits");
  }

  // Upkeep: the same saves on two small databases alike but for the index.
  const std::string without_dir = root + "/without";
  const std::string with_dir = root + "/with";
  for (const std::string& d : {without_dir, with_dir}) {
    std::filesystem::create_directory(d);
    MakeArticles(d, 2000);
  }
  double save_plain = 1e9, save_logged = 1e9, save_taken_in = 1e9;
  {
    Program without(without_dir);
    Program with(with_dir);
    (void)with.Build();
    std::unique_ptr<model::ArticleTextIndex> small_index = with.OpenIndex();
    for (int round = 0; round < 5; ++round) {
      save_plain =
          std::min(save_plain, Best(1, [&] { SaveArticles(without, kUpkeepSaves, round); }));
      save_logged =
          std::min(save_logged, Best(1, [&] { SaveArticles(with, kUpkeepSaves, round); }));
      save_taken_in = std::min(save_taken_in, Best(1, [&] {
                                 SaveArticles(with, kUpkeepSaves, round + 10);
                                 Check(small_index->Update() == tables::code::kOk, "take in");
                               }));
    }
  }

  // Start-up: what vantaro opens, on the large database with its indexes and on a small one.
  (void)Program(big);
  (void)Program(without_dir);
  const double start_big = Best(20, [&] { (void)Program(big); });
  const double start_small = Best(20, [&] { (void)Program(without_dir); });

  std::filesystem::remove_all(root, ignored);
  std::printf(
      "text_search_bench: %d articles of %d lines (%.0f MB of text), %d cards; words "
      "\"%s\" \"%s\": %zu cards listed\n",
      articles, kLines, static_cast<double>(text_bytes) / 1e6, articles * kCardsPerArticle,
      streams::Cp866ToUtf8(words[0]).c_str(), streams::Cp866ToUtf8(words[1]).c_str(), hits);
  bool ok = true;
  ok &= Report("search for two words", search, "s", "< 0.100", search < kMaxSearchSeconds);
  char what[128];
  std::snprintf(what, sizeof what, "index made: %.1f s for all, %.1f s for half, ratio", build_big,
                build_half);
  ok &=
      Report(what, build_big / build_half, "x", "<= 2.4", build_big / build_half <= kMaxBuildRatio);
  std::snprintf(what, sizeof what, "%d article saves, index logging them / none", kUpkeepSaves);
  ok &= Report(what, save_logged / save_plain, "x", "<= 2",
               save_logged / save_plain <= kMaxUpkeepRatio);
  std::snprintf(what, sizeof what, "%d article saves taken in by the index / none", kUpkeepSaves);
  ok &= Report(what, save_taken_in / save_plain, "x", "<= 2",
               save_taken_in / save_plain <= kMaxUpkeepRatio);
  ok &= Report("start-up on the large database / on a small one", start_big / start_small, "x",
               "<= 1.5", start_big / start_small <= kMaxStartRatio);
  return ok ? 0 : 1;
}
