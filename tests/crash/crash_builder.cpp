// Kills the builder's changes at random moments and checks that nothing is half written.
//
// Each trial runs the builder's own code in a child process on a fresh database: a new article
// (a text of some 600 KB with a link, its names, its reference and cards in two topics) or a new
// topic (both topic files, then the menu). The first trial of each kind runs unhurried and tells
// how long a change takes; the others are killed with SIGKILL at a random moment within that
// time. Afterwards SQLite's integrity check is clean; the article is there with every one of its
// rows and its whole text, or with none of them; the topic files read as a whole list each, and
// a topic that "NameCol.col" holds has its file string in "FileCol.col" too.
//
//   crash_builder [--short] [--trials N] [--seed N]
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "builder/article_changes.h"
#include "builder/builder_tables.h"
#include "builder/topic_table.h"
#include "model/text_store.h"
#include "platform/streams/cp866.h"
#include "platform/streams/string_collection.h"
#include "tests/crash/crash_support.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kProgram = "crash_builder";
constexpr builder::ArticleNo kTarget = 16;
constexpr builder::ArticleNo kFirstNew = 100;

// The builder's tables on `station`; the cursors stay in `cursors`.
builder::BuilderTables TablesOf(crash::Station& station, const std::string& dir,
                                std::vector<std::unique_ptr<tables::Cursor>>* cursors) {
  for (const char* name : {"carts", "texts", "infto", "filename", "numfile"}) {
    cursors->push_back(station.Cursor(name));
  }
  builder::BuilderTables tables;
  tables.database = station.database.get();
  tables.carts = (*cursors)[0].get();
  tables.texts = (*cursors)[1].get();
  tables.infto = (*cursors)[2].get();
  tables.filename = (*cursors)[3].get();
  tables.numfile = (*cursors)[4].get();
  tables.store_file = dir + "/texts.res";
  return tables;
}

std::vector<std::string> BigText(builder::ArticleNo number) {
  std::vector<std::string> lines = {"Article " + std::to_string(number) + ", see {it|target}."};
  for (int i = 0; i < 3000; ++i) {
    std::string line = "line " + std::to_string(i) + " of " + std::to_string(number) + " ";
    line.resize(200, static_cast<char>('a' + i % 26));
    lines.push_back(std::move(line));
  }
  return lines;
}

const streams::TypeRegistry& Registry() {
  static streams::TypeRegistry* registry = [] {
    auto* r = new streams::TypeRegistry;
    (void)r->Register<streams::StringCollection>(streams::StringCollection::kTypeId,
                                                 "string collection");
    return r;
  }();
  return *registry;
}

// A database with the article the new one links to.
bool Prepare(const std::string& dir) {
  std::string detail;
  if (tables::CreateDatabase(dir, &detail) != tables::code::kOk) return false;
  crash::Station station;
  if (station.Open(common::EngineSettings{}, dir) != tables::code::kOk) return false;
  std::vector<std::unique_ptr<tables::Cursor>> cursors;
  const builder::BuilderTables tables = TablesOf(station, dir, &cursors);
  if (!model::SaveText(std::vector<std::string>{"The target."}, kTarget, tables.texts,
                       tables.store_file, "Target")
           .ok()) {
    return false;
  }
  tables::Record& name = tables.filename->record();
  name.Clear();
  tables::Record& number = tables.numfile->record();
  number.Clear();
  return name.PutText(1, "target") == tables::code::kOk &&
         name.PutInt32(2, kTarget) == tables::code::kOk &&
         tables.filename->Insert() == tables::code::kOk &&
         number.PutInt32(1, kTarget) == tables::code::kOk &&
         number.PutText(2, "target") == tables::code::kOk &&
         tables.numfile->Insert() == tables::code::kOk;
}

// The child: says "R ready", makes the change of trial `t`, says "R done" (or "U <message>").
int RunChange(crash::Child& self, const std::string& dir, int t, bool article) {
  crash::Station station;
  if (station.Open(common::EngineSettings{}, dir) != tables::code::kOk) {
    self.Say("U cannot open: " + station.detail);
    return 1;
  }
  std::vector<std::unique_ptr<tables::Cursor>> cursors;
  const builder::BuilderTables tables = TablesOf(station, dir, &cursors);
  builder::NewArticle made;
  made.number = kFirstNew + t;
  made.title = "Article " + std::to_string(made.number);
  made.link_name = "article-" + std::to_string(made.number);
  made.topics = {3, 5};
  made.lines = BigText(made.number);
  made.date = model::CardDate{1, 2, 2026};
  self.Say("R ready");
  const builder::ChangeOutcome outcome =
      article ? builder::CreateArticle(tables, made)
              : builder::ChangeTopics(tables, dir, Registry(), [&](builder::TopicTable& topics) {
                  return topics.Add(t, "Topic " + std::to_string(t), "file-" + std::to_string(t));
                });
  if (!outcome.message.empty()) self.Say("U " + streams::Cp866ToUtf8(outcome.message));
  self.Say(outcome.done ? "R done" : "R refused");
  return 0;
}

class BuilderCrash {
 public:
  explicit BuilderCrash(const crash::Options& options) : options_(options), random_(options.seed) {}

  int Run() {
    std::printf("%s: %d trials of each change, seed %u\n", kProgram, options_.trials,
                options_.seed);
    for (const bool article : {true, false}) {
      std::chrono::microseconds takes{0};
      for (int t = 0; t < options_.trials; ++t) RunTrial(t, article, &takes);
    }
    return figures_.Print(kProgram);
  }

 private:
  void RunTrial(int t, bool article, std::chrono::microseconds* takes) {
    crash::TempDir dir;
    if (!Prepare(dir.path())) {
      crash::Finding("the database could not be made");
      ++figures_.damaged;
      return;
    }
    ++figures_.trials;
    bool done = false;
    std::chrono::steady_clock::time_point finished{};
    const auto heard = [&](const std::string& line) {
      if (line == "R done") {
        done = true;
        finished = std::chrono::steady_clock::now();
      } else if (line.rfind("U ", 0) == 0 || line == "R refused") {
        ++figures_.user_errors;
        crash::Finding("trial " + std::to_string(t) + ": " + line);
      }
    };
    crash::Child child([&](crash::Child& self) { return RunChange(self, dir.path(), t, article); });
    if (!child.WaitFor("R ready", 60s, heard)) {
      crash::Finding("trial " + std::to_string(t) + ": the builder did not start");
      ++figures_.user_errors;
      return;
    }
    const auto began = std::chrono::steady_clock::now();
    bool killed = false;
    if (t == 0) {
      child.WaitFor("R done", 120s, heard);
      *takes = std::chrono::duration_cast<std::chrono::microseconds>(finished - began);
    } else {
      crash::Sleep(std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(
          0, std::max<std::int64_t>(takes->count(), 1000))(random_)));
      for (const std::string& line : child.Lines()) heard(line);
      if (!done) {
        child.Kill();
        killed = true;
        ++figures_.kills;
      }
    }
    child.Wait();
    for (const std::string& line : child.Lines()) heard(line);
    Check(t, article, dir.path(), killed);
  }

  void Check(int t, bool article, const std::string& dir, bool may_be_missing) {
    const std::string name = "trial " + std::to_string(t) + (article ? " (article)" : " (topic)");
    const std::string integrity = crash::IntegrityCheck(dir);
    if (integrity != "ok") {
      crash::Finding(name + ": integrity check: " + integrity);
      ++figures_.damaged;
    }
    if (!article) {
      builder::TopicTable topics;
      const streams::Status read = builder::TopicTable::Read(dir, Registry(), &topics);
      if (!read.ok()) {
        crash::Finding(name + ": the topic files: " + read.ToString());
        ++figures_.damaged;
      } else if (topics.Exists(t) && topics.FileString(t) != "file-" + std::to_string(t)) {
        crash::Finding(name + ": the topic has no file string");
        ++figures_.damaged;
      } else if (!topics.Exists(t) && !may_be_missing) {
        ++figures_.lost;
      }
      return;
    }
    const std::string n = std::to_string(kFirstNew + t);
    int rows[5] = {};
    const char* queries[5] = {
        "texts WHERE ArticleNo = ", "filename WHERE ArticleNo = ", "numfile WHERE ArticleNo = ",
        "infto WHERE ArticleNo = ", "carts WHERE ArticleNo = "};
    for (int i = 0; i < 5; ++i) {
      const std::vector<std::string> count =
          crash::Rows(dir, std::string("SELECT count(*) FROM ") + queries[i] + n);
      rows[i] = count.empty() ? -1 : std::atoi(count.front().c_str());
    }
    const bool none = rows[0] == 0 && rows[1] == 0 && rows[2] == 0 && rows[3] == 0 && rows[4] == 0;
    const bool whole = rows[0] == 1 && rows[1] == 1 && rows[2] == 1 && rows[3] == 1 && rows[4] == 2;
    if (!none && !whole) {
      crash::Finding(name + ": article " + n + " is half there");
      ++figures_.damaged;
      return;
    }
    if (none) {
      if (!may_be_missing) ++figures_.lost;
      return;
    }
    crash::Station station;
    if (station.Open(common::EngineSettings{}, dir) != tables::code::kOk) return;
    std::vector<std::unique_ptr<tables::Cursor>> cursors;
    const builder::BuilderTables tables = TablesOf(station, dir, &cursors);
    const std::optional<std::vector<std::string>> lines =
        model::LoadText(kFirstNew + t, tables.texts, tables.store_file);
    if (!lines.has_value() || *lines != BigText(kFirstNew + t)) {
      crash::Finding(name + ": the text of article " + n + " is not whole");
      ++figures_.damaged;
    }
  }

  crash::Options options_;
  std::mt19937 random_;
  crash::Figures figures_;
};

}  // namespace

int main(int argc, char** argv) {
  const crash::Options options = crash::ParseOptions(argc, argv, 0, 40, 0, 10);
  return BuilderCrash(options).Run();
}
