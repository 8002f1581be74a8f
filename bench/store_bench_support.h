// What the store's benchmarks share: failing loudly, timing, and databases filled with plain
// SQLite in one transaction (the engine adds its bookkeeping when it opens them).
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/engine_settings.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/engine.h"
#include "tables/layouts.h"

namespace store_bench {

using Clock = std::chrono::steady_clock;

inline const char* program_name = "bench";

inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s: %s failed\n", program_name, what);
    std::exit(2);
  }
}

// Prints one measured value with its target, "ok" or "MISSED"; returns `ok`.
inline bool Report(const char* what, double value, const char* unit, const char* target, bool ok) {
  std::printf("%s: %-58s %9.4f %-2s (target %s) %s\n", program_name, what, value, unit, target,
              ok ? "ok" : "MISSED");
  return ok;
}

inline double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The shortest of `runs` runs of f, in seconds.
template <typename F>
double Best(int runs, F&& f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    best = std::min(best, Seconds(start));
  }
  return best;
}

// A full scan of "carts" through the cursor: go to begin, then per row next, read and the eight
// gets. Returns the number of rows.
inline long ScanEveryField(tables::Cursor& carts) {
  long rows = 0;
  long sum = 0;
  std::int16_t topic;
  std::int32_t article;
  tables::Date date;
  std::string text;
  bool blank;
  tables::Record& r = carts.record();
  Check(carts.GoToBegin() == tables::code::kOk, "begin");
  while (carts.Next() == tables::code::kOk) {
    Check(carts.ReadCurrent() == tables::code::kOk, "read");
    (void)r.GetInt16(1, &topic, &blank);
    (void)r.GetInt32(2, &article, &blank);
    sum += topic + article;
    for (int f = 3; f <= 7; ++f) {
      (void)r.GetText(f, &text, &blank);
      sum += static_cast<long>(text.size());
    }
    (void)r.GetDate(8, &date, &blank);
    sum += date.day;
    ++rows;
  }
  return rows + (sum & 1) * 0;
}

// Prints the engine's time against the plain one and their ratio; whether it met `target`.
inline bool ReportRatio(const char* what, double engine, double plain, double target) {
  const double ratio = engine / plain;
  const bool ok = ratio <= target;
  std::printf("%-50s engine %9.4f s  plain %9.4f s  ratio %5.2f  (target <= %.2f) %s\n", what,
              engine, plain, ratio, target, ok ? "ok" : "MISSED");
  return ok;
}

// Key searches on (Topic, ArticleNo) of "carts", each found; with `read`, each record is read
// and its eight fields got too.
inline void SearchKeys(tables::Cursor& carts, const std::vector<std::pair<int, int>>& keys,
                       bool read) {
  tables::Record& r = carts.record();
  std::string text;
  tables::Date date;
  std::int16_t topic = 0;
  std::int32_t article = 0;
  bool blank;
  for (auto [t, a] : keys) {
    r.Clear();
    (void)r.PutInt16(1, static_cast<std::int16_t>(t));
    (void)r.PutInt32(2, a);
    Check(carts.Search(0, 2) == tables::code::kOk, "search");
    if (!read) continue;
    Check(carts.ReadCurrent() == tables::code::kOk, "read");
    (void)r.GetInt16(1, &topic, &blank);
    (void)r.GetInt32(2, &article, &blank);
    for (int f = 3; f <= 7; ++f) (void)r.GetText(f, &text, &blank);
    (void)r.GetDate(8, &date, &blank);
  }
}

// A fresh directory under the system's temporary directory.
inline std::string MakeTempDirectory(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
  Check(mkdtemp(pattern.data()) != nullptr, "temporary directory");
  return pattern;
}

// Creates the tables in `dir`/morvalen.db, runs `fill` on the database inside one transaction
// with the statement `insert` prepared, and closes it.
template <typename Fill>
void MakeDatabase(const std::string& dir, const char* insert, Fill&& fill) {
  sqlite3* db = nullptr;
  Check(sqlite3_open((dir + "/morvalen.db").c_str(), &db) == SQLITE_OK, "create");
  std::string schema;
  for (const tables::TableLayout& layout : tables::AllLayouts()) {
    schema += std::string(layout.create_sql) + ";";
  }
  Check(sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, "schema");
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, insert, -1, &st, nullptr) == SQLITE_OK, "prepare");
  fill(st);
  sqlite3_finalize(st);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
  sqlite3_close(db);
}

// Steps an insert statement and makes it ready for the next row.
inline void StepInsert(sqlite3_stmt* st) {
  Check(sqlite3_step(st) == SQLITE_DONE, "insert");
  sqlite3_reset(st);
}

// Cards as a real catalogue holds them: titles of 30 to 60 characters made of words, mostly
// Cyrillic with some Latin, a few titles given twice; both Info fields filled; both marks set on
// most cards; a date on every card; every 50th card of a topic withdrawn.
class RealisticCards {
 public:
  explicit RealisticCards(unsigned seed) : random_(seed) {
    static constexpr const char* kConsonants[] = {"б", "в", "г", "д", "ж", "з", "к", "л", "м", "н",
                                                  "п", "р", "с", "т", "ф", "х", "ц", "ч", "ш", "щ"};
    static constexpr const char* kVowels[] = {"а", "е", "и", "о", "у", "ы", "э", "ю", "я", "ё"};
    static constexpr const char* kLatin[] = {"ba", "ce", "di", "fo", "gu", "ka", "le", "mi",
                                             "no", "pu", "ra", "se", "ti", "vo", "xa", "ze"};
    for (int i = 0; i < 50000; ++i) {
      std::string word;
      const int syllables = 1 + static_cast<int>(random_() % 4);
      for (int k = 0; k < syllables; ++k) {
        if (i % 10 == 9) {
          word += kLatin[random_() % 16];
        } else {
          word += kConsonants[random_() % 20];
          word += kVowels[random_() % 10];
        }
      }
      words_.push_back(word);
    }
  }

  // The words of the titles, a few very common and most rare (the weight of word k is 1/(k+10)).
  const std::string& Word() {
    // Inverse of the cumulative weights: k + 10 = 10 * ((n + 10) / 10)^u.
    const double u = std::uniform_real_distribution<double>(0, 1)(random_);
    const double n = static_cast<double>(words_.size());
    const auto k = static_cast<std::size_t>(10.0 * std::pow((n + 10.0) / 10.0, u) - 10.0);
    return words_[std::min(k, words_.size() - 1)];
  }

  // A text of words of about `min` to `max` characters, the first letter a capital.
  std::string Text(int min, int max) {
    const int length = min + static_cast<int>(random_() % static_cast<unsigned>(max - min + 1));
    std::string text;
    int characters = 0;
    while (characters < length) {
      const std::string& word = Word();
      if (!text.empty()) {
        text += ' ';
        ++characters;
      }
      text += word;
      characters += Utf8Length(word);
    }
    // Cut at a character's start within `max` characters.
    std::size_t at = 0;
    for (int c = 0; at < text.size() && c < max; ++c) {
      at += (static_cast<unsigned char>(text[at]) & 0x80) == 0 ? 1 : 2;
    }
    text.resize(at);
    return text;
  }

  // One card's values as the database holds them (texts UTF-8, a date 'YYYY-MM-DD').
  struct Card {
    int topic = 0;
    int number = 0;  // negative: withdrawn
    std::string title, info1, info2, mark_first;
    std::string mark_second;  // empty: blank
    std::string date;
  };

  // Card `i` of a table of cards in topics of `per_topic`, called for i = 0, 1, 2, ... in turn.
  Card Next(int i, int per_topic) {
    Card card;
    card.title = i % 97 == 0 && !previous_.empty() ? previous_ : Text(30, 60);
    previous_ = card.title;
    card.info1 = Text(20, 30);
    card.info2 = Text(20, 30);
    const int number = 1 + i % per_topic;
    card.mark_first = std::string(1, static_cast<char>('A' + random_() % 26));
    const std::string second(1, static_cast<char>('1' + random_() % 9));
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1990 + static_cast<int>(random_() % 35),
                  1 + static_cast<int>(random_() % 12), 1 + static_cast<int>(random_() % 28));
    card.date = date;
    card.topic = 1 + i / per_topic;
    card.number = number % 50 == 0 ? -number : number;
    if (i % 4 != 0) card.mark_second = second;
    return card;
  }

  // Binds and steps `insert` (kInsertCard) for `rows` cards in topics of `per_topic`.
  void Fill(sqlite3_stmt* insert, int rows, int per_topic) {
    for (int i = 0; i < rows; ++i) {
      const Card card = Next(i, per_topic);
      sqlite3_bind_int(insert, 1, card.topic);
      sqlite3_bind_int(insert, 2, card.number);
      sqlite3_bind_text(insert, 3, card.title.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 4, card.info1.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 5, card.info2.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 6, card.mark_first.c_str(), -1, SQLITE_TRANSIENT);
      if (card.mark_second.empty()) {
        sqlite3_bind_null(insert, 7);
      } else {
        sqlite3_bind_text(insert, 7, card.mark_second.c_str(), -1, SQLITE_TRANSIENT);
      }
      sqlite3_bind_text(insert, 8, card.date.c_str(), -1, SQLITE_TRANSIENT);
      StepInsert(insert);
    }
  }

  std::mt19937& random() { return random_; }
  const std::vector<std::string>& words() const { return words_; }

 private:
  static int Utf8Length(const std::string& text) {
    int n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
  }

  std::mt19937 random_;
  std::vector<std::string> words_;
  std::string previous_;  // the last title made
};

// The statement RealisticCards::Fill binds.
inline constexpr char kInsertCard[] = "INSERT INTO carts VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";

// The program's side of a benchmark database (a local engine with a "carts" cursor) and a plain
// read-only SQLite handle on the same file for the comparison. Closes both when it goes.
struct CartsOnBothSides {
  explicit CartsOnBothSides(const std::string& dir) {
    Check(tables::Engine::Open(common::EngineSettings{}, &engine) == tables::code::kOk, "engine");
    Check(tables::Database::Open(*engine, dir, &database) == tables::code::kOk, "database");
    Check(database->OpenCursor("carts", &carts) == tables::code::kOk, "cursor");
    Check(sqlite3_open_v2((dir + "/morvalen.db").c_str(), &plain, SQLITE_OPEN_READONLY, nullptr) ==
              SQLITE_OK,
          "plain open");
  }
  ~CartsOnBothSides() {
    sqlite3_close(plain);
    carts.reset();
    database.reset();
    engine.reset();
  }
  CartsOnBothSides(const CartsOnBothSides&) = delete;
  CartsOnBothSides& operator=(const CartsOnBothSides&) = delete;

  std::unique_ptr<tables::Engine> engine;
  std::unique_ptr<tables::Database> database;
  std::unique_ptr<tables::Cursor> carts;
  sqlite3* plain = nullptr;
};

}  // namespace store_bench
