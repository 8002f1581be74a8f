// Opening an article must cost the same in a large store as in a small one: one indexed look-up
// in the index table and one read at the article's offset, never a scan of the table or of
// "texts.res". Builds a store of 100 articles and one of 100,000, loads random articles of each
// with LoadText and prints the time per load and the ratio of the two; exits 1 when the large
// store is more than 1.5 times slower.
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
#include "common/engine_settings.h"
#include "model/lines_collection.h"
#include "model/text_store.h"
#include "platform/streams/memory_stream.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/engine.h"

namespace {

using namespace store_bench;

constexpr int kSmall = 100;
constexpr int kLarge = 100000;
constexpr int kLoads = 2000;
constexpr double kMaxRatio = 1.5;

std::string FirstLine(int article) { return "Article " + std::to_string(article) + " begins here"; }

// A database and "texts.res" of `articles` texts of six lines each, written directly.
void MakeStore(const std::string& dir, int articles) {
  std::string file;
  MakeDatabase(dir, "INSERT INTO texts VALUES (?1, ?2, ?3, ?4, 'title')", [&](sqlite3_stmt* st) {
    for (int article = 1; article <= articles; ++article) {
      model::LinesCollection lines;
      Check(lines.Insert(FirstLine(article)).ok(), "line");
      for (int i = 0; i < 5; ++i) {
        Check(lines.Insert(std::string(40 + (article + i) % 20, 'a' + i)).ok(), "line");
      }
      streams::MemoryStream out;
      out.WriteObject(lines);
      const auto size = static_cast<int>(out.data().size());
      sqlite3_bind_int(st, 1, article);
      sqlite3_bind_int(st, 2, static_cast<int>(file.size()));
      sqlite3_bind_int(st, 3, size);
      sqlite3_bind_int(st, 4, size + model::kSpareRoom);
      StepInsert(st);
      file += out.data();
      file.append(model::kSpareRoom, model::kSpareByte);
    }
  });
  FILE* f = std::fopen((dir + "/texts.res").c_str(), "wb");
  Check(f != nullptr && std::fwrite(file.data(), 1, file.size(), f) == file.size(), "texts.res");
  std::fclose(f);
}

// One station on a store, loading random articles.
class OpenStore {
 public:
  OpenStore(const std::string& dir, int articles)
      : store_file_(dir + "/texts.res"), pick_(1, articles) {
    Check(tables::Engine::Open(common::EngineSettings{}, &engine_) == tables::code::kOk, "engine");
    Check(tables::Database::Open(*engine_, dir, &database_) == tables::code::kOk, "database");
    Check(database_->OpenCursor("texts", &texts_) == tables::code::kOk, "cursor");
  }

  // Microseconds per LoadText over one batch.
  double TimeBatch() {
    std::vector<int> chosen(kLoads);
    for (int& article : chosen) article = pick_(random_);
    const auto start = Clock::now();
    for (int article : chosen) {
      const auto lines = model::LoadText(article, texts_.get(), store_file_);
      Check(lines && lines->size() == 6 && (*lines)[0] == FirstLine(article), "load");
    }
    return Seconds(start) * 1e6 / kLoads;
  }

 private:
  std::unique_ptr<tables::Engine> engine_;
  std::unique_ptr<tables::Database> database_;
  std::unique_ptr<tables::Cursor> texts_;
  std::string store_file_;
  std::mt19937 random_{11};
  std::uniform_int_distribution<int> pick_;
};

}  // namespace

int main() {
  program_name = "text_store_bench";
  const std::string root = MakeTempDirectory("vantaro-text-store");
  const std::string small = root + "/small";
  const std::string large = root + "/large";
  std::filesystem::create_directory(small);
  std::filesystem::create_directory(large);
  MakeStore(small, kSmall);
  MakeStore(large, kLarge);

  double small_us = 1e9;
  double large_us = 1e9;
  {
    OpenStore small_store(small, kSmall);
    OpenStore large_store(large, kLarge);
    // Batches alternate, so that whatever else the machine does weighs on both alike.
    for (int batch = 0; batch < 7; ++batch) {
      small_us = std::min(small_us, small_store.TimeBatch());
      large_us = std::min(large_us, large_store.TimeBatch());
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);

  const double ratio = large_us / small_us;
  const bool ok = ratio <= kMaxRatio;
  std::printf(
      "text_store_bench: LoadText %.1f us in a store of %d articles, %.1f us in one of %d, "
      "ratio %.2f (target at most %.1f) %s\n",
      small_us, kSmall, large_us, kLarge, ratio, kMaxRatio, ok ? "ok" : "TOO SLOW");
  return ok ? 0 : 1;
}
