// Kills article saves and card imports at random moments and checks that nothing was lost.
//
// Each scenario runs the program's own code in child processes: SaveText on a real database
// (an in-place-sized save of a 500 KB article, a save that outgrows its room, a private
// addition), or the `vantdb cards import` binary. The parent waits until the child is about to
// start, lets it run for a random time within what one unhurried run takes, and kills it with
// SIGKILL. After every trial it opens the database as the program does (which rolls back a hot
// journal) and checks: `pragma integrity_check` is ok, `vantdb texts check` is clean, no two rows
// of a store share bytes, every article reads back whole as its old or its new text, an import
// is there wholly or not at all. A last scenario fills the disk: a save under a file size limit
// must fail, say so, and keep the old text.
//
//   crash_saves [--trials N] [--seed S]
//
// One line of figures per scenario; exit code 1 on any loss, damage or unexpected message.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/engine_settings.h"
#include "model/lines_collection.h"
#include "model/text_store.h"
#include "tables/create_database.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/engine.h"
#include "tests/crash/crash_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;
using model::ArticleNo;

constexpr ArticleNo kBigArticle = 1;
constexpr int kCardsPerImport = 2000;

std::mt19937 random_engine;
// --server: the databases on the PostgreSQL server of VANTARO_TEST_PG (crash_support.h).
bool on_server = false;

// What a scenario counts (kills: those that ended a child before its save returned); any lost or
// damaged item, unexpected message or failed check is a fault.
struct Figures {
  int trials = 0;
  int kills = 0;
  int messages = 0;
  int lost = 0;
  int damaged = 0;
  std::vector<std::string> faults;

  void Fault(const std::string& what) { faults.push_back(what); }
};

// A fresh directory; removed at the end unless a fault was found there.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "crash-saves-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::perror("mkdtemp");
    path_ = pattern;
  }
  ~ScratchDir() {
    if (!keep_) std::filesystem::remove_all(path_);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Keep() { keep_ = true; }

 private:
  std::string path_;
  bool keep_ = false;
};

// One line from the child over a pipe; nullopt at the end.
std::optional<std::string> ReadLineFrom(int fd) {
  std::string line;
  char c;
  ssize_t got;
  while ((got = read(fd, &c, 1)) == 1 && c != '\n') line.push_back(c);
  if (got != 1 && line.empty()) return std::nullopt;
  return line;
}

void WriteLine(int fd, std::string line) {
  for (char& c : line) {
    if (c == '\n') c = '|';
  }
  line += '\n';
  ssize_t ignored = write(fd, line.data(), line.size());
  (void)ignored;
}

// A child process that says "ready" on its pipe when it is about to start the work.
class Child {
 public:
  // `body` runs in the child with the pipe's write end; its result is the exit code.
  explicit Child(const std::function<int(int fd)>& body) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      _exit(body(fds[1]));
    }
    close(fds[1]);
    fd_ = fds[0];
  }
  ~Child() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Waits for "ready"; false when the child ended first.
  bool WaitReady() {
    const std::optional<std::string> line = ReadLineFrom(fd_);
    return line.has_value() && *line == "ready";
  }
  // Kills the child after `delay` (never when nullopt) and reaps it; true when the kill ended it.
  bool KillAfter(std::optional<std::chrono::microseconds> delay) {
    if (delay.has_value()) {
      std::this_thread::sleep_for(*delay);
      kill(pid_, SIGKILL);
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  // The next line the child says; nullopt once it has ended.
  std::optional<std::string> ReadLine() { return ReadLineFrom(fd_); }
  // What the child said after "ready", up to its end.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    while (std::optional<std::string> line = ReadLineFrom(fd_)) lines.push_back(*line);
    return lines;
  }
  int exit_code() const { return exit_code_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool reaped_ = false;
  int exit_code_ = 0;
};

// Runs a program and collects what it writes; returns its exit code.
int RunProgram(const std::vector<std::string>& args, std::string* output) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buffer[4096];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) output->append(buffer, got);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The engine and database of a directory, opened as the program opens them.
struct Station {
  std::unique_ptr<tables::Engine> engine;
  std::unique_ptr<tables::Database> database;

  // A killed station's hold on the database lasts until its server notices (within a second);
  // a database file's, not at all. Meanwhile the open is tried again.
  bool Open(const std::string& dir, std::string* detail) {
    if (tables::Engine::Open(common::EngineSettings{}, &engine, detail) != tables::code::kOk) {
      return false;
    }
    const auto until = Clock::now() + std::chrono::seconds(1);
    tables::ResultCode rc;
    while ((rc = tables::Database::Open(*engine, dir, &database, detail)) ==
               tables::code::kDatabaseInUse &&
           Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return rc == tables::code::kOk;
  }
  std::unique_ptr<tables::Cursor> Cursor(const std::string& table) {
    std::unique_ptr<tables::Cursor> cursor;
    if (database->OpenCursor(table, &cursor) != tables::code::kOk) cursor.reset();
    return cursor;
  }
};

// A text of `count` lines of `width` characters, told apart by `tag`.
Lines Text(const std::string& tag, int count, int width) {
  Lines lines;
  for (int i = 0; i < count; ++i) {
    std::string line = tag + " line " + std::to_string(i) + " ";
    line.resize(static_cast<std::size_t>(width), static_cast<char>('a' + i % 26));
    lines.push_back(std::move(line));
  }
  return lines;
}

std::int64_t RecordSize(const Lines& lines) {
  model::LinesCollection collection;
  for (const std::string& line : lines) (void)collection.Insert(line);
  return model::TextStore::SizeOf(collection);
}

// A store and what each of its articles may read back as: its text, or while a save of it was
// interrupted, its old or its new text.
struct Store {
  std::string index;  // "texts" or "privtexts"
  std::string file;   // the store file's name in the directory
  std::map<ArticleNo, std::vector<Lines>> texts;
};

// Stores every text of `store` in the parent, before the trials.
bool Fill(const std::string& dir, const Store& store) {
  Station station;
  std::string detail;
  if (!station.Open(dir, &detail)) {
    std::fprintf(stderr, "crash_saves: %s\n", detail.c_str());
    return false;
  }
  std::unique_ptr<tables::Cursor> index = station.Cursor(store.index);
  for (const auto& [article, texts] : store.texts) {
    if (index == nullptr ||
        !model::SaveText(texts.front(), article, index.get(), dir + "/" + store.file, "title")
             .ok()) {
      std::fprintf(stderr, "crash_saves: article %d could not be stored\n", article);
      return false;
    }
  }
  return true;
}

// The checks after a trial. Each article's text becomes the one it read back as.
void Verify(const std::string& dir, std::vector<Store>* stores, Figures* figures) {
  {
    Station station;
    std::string detail;
    if (!station.Open(dir, &detail)) {
      figures->Fault("the database does not open: " + detail);
      return;
    }
    const std::string integrity = crash::IntegrityCheck(dir);
    if (integrity != "ok") figures->Fault("the integrity check: " + integrity);

    for (Store& store : *stores) {
      std::unique_ptr<tables::Cursor> index = station.Cursor(store.index);
      std::vector<model::StoredRow> rows;
      if (index == nullptr || model::ReadStoredRows(*index, &rows) != tables::code::kOk) {
        figures->Fault("the index " + store.index + " cannot be read");
        continue;
      }
      for (const model::RowOverlap& overlap : model::FindOverlaps(rows)) {
        figures->Fault(store.index + ": articles " + std::to_string(overlap.first) + " and " +
                       std::to_string(overlap.second) + " overlap");
      }
      for (auto& [article, texts] : store.texts) {
        int notices = 0;
        model::Reporter reporter{[&](std::string_view) { ++notices; },
                                 [&](std::string_view) { ++notices; }};
        const std::optional<Lines> loaded =
            model::LoadText(article, index.get(), dir + "/" + store.file, reporter);
        const Lines* match = nullptr;
        for (const Lines& text : texts) {
          if (loaded.has_value() && *loaded == text) match = &text;
        }
        if (match != nullptr && notices == 0) {
          texts = {*match};
          continue;
        }
        const bool gone = notices == 0 && loaded == Lines{" "};
        ++(gone ? figures->lost : figures->damaged);
        figures->Fault(store.index + " article " + std::to_string(article) +
                       (gone ? ": lost" : ": neither its old nor its new text"));
      }
    }
  }
  std::string output;
  if (RunProgram({VANTDB_BINARY, "texts", "check", dir}, &output) != 0) {
    figures->Fault("vantdb texts check: " + output);
  }
}

// What a trial does in the child once the database is open.
using Work = std::function<void(int fd, tables::Cursor& index, const std::string& store_file,
                                const model::Reporter& reporter)>;

// Opens the database in a child, says "ready" and does `work`; messages the user would see,
// and the outcome, go back over the pipe.
std::unique_ptr<Child> StartSave(const std::string& dir, const Store& store, const Work& work) {
  return std::make_unique<Child>([&](int fd) {
    const auto send = [fd](std::string_view text) {
      WriteLine(fd, "message " + std::string(text));
    };
    Station station;
    std::string detail;
    if (!station.Open(dir, &detail)) {
      WriteLine(fd, "message " + detail);
      return 1;
    }
    station.engine->set_net_reporter({send, send});
    std::unique_ptr<tables::Cursor> index = station.Cursor(store.index);
    if (index == nullptr) return 1;
    const model::Reporter reporter{send, send};
    WriteLine(fd, "ready");
    work(fd, *index, dir + "/" + store.file, reporter);
    return 0;
  });
}

void SaveWork(const Lines& text, ArticleNo article, int fd, tables::Cursor& index,
              const std::string& store_file, const model::Reporter& reporter) {
  const bool saved = model::SaveText(text, article, &index, store_file, "title", reporter).ok();
  WriteLine(fd, saved ? "saved" : "not saved");
}

// One save trial: the child saves `text` as `article` of stores[store] and is killed after
// `delay` (never when nullopt). Returns how long it ran.
std::chrono::microseconds SaveTrial(const std::string& dir, std::vector<Store>* stores,
                                    std::size_t store, ArticleNo article, const Lines& text,
                                    std::optional<std::chrono::microseconds> delay,
                                    Figures* figures) {
  Store& target = (*stores)[store];
  std::unique_ptr<Child> child =
      StartSave(dir, target,
                [&](int fd, tables::Cursor& index, const std::string& store_file,
                    const model::Reporter& reporter) {
                  SaveWork(text, article, fd, index, store_file, reporter);
                });
  if (!child->WaitReady()) {
    const std::vector<std::string> said = child->Lines();
    figures->Fault("the child did not start" + (said.empty() ? std::string() : ": " + said[0]));
    child->KillAfter(std::nullopt);
    return {};
  }
  // Without a kill, the save's own length is timed up to its outcome, not to the end of the
  // process.
  const auto start = Clock::now();
  std::vector<std::string> said;
  std::chrono::microseconds ran{};
  if (!delay.has_value()) {
    while (std::optional<std::string> line = child->ReadLine()) {
      said.push_back(*line);
      if (*line == "saved" || *line == "not saved") break;
    }
    ran = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  }
  const bool killed = child->KillAfter(delay);
  for (const std::string& line : child->Lines()) said.push_back(line);
  ++figures->trials;
  bool saved = false;
  bool ended = false;
  for (const std::string& line : said) {
    if (line.rfind("message ", 0) == 0) {
      ++figures->messages;
      figures->Fault("a message reached the user: " + line.substr(8));
    }
    saved = saved || line == "saved";
    ended = ended || saved || line == "not saved";
  }
  // Only a kill before the save returned counts.
  if (killed && !ended) ++figures->kills;
  if (!killed && !saved) figures->Fault("a save that was not killed did not save");

  // A save that returned must have stored the new text; one that was killed, either.
  if (saved) {
    target.texts[article] = {text};
  } else {
    target.texts[article].push_back(text);
  }
  Verify(dir, stores, figures);
  return ran;
}

void Print(const std::string& scenario, const Figures& figures, const std::string& note) {
  std::printf("crash_saves: %s: %d trials, %d kills, %d errors shown, %d lost, %d damaged%s\n",
              scenario.c_str(), figures.trials, figures.kills, figures.messages, figures.lost,
              figures.damaged, note.c_str());
  for (const std::string& fault : figures.faults) {
    std::fprintf(stderr, "crash_saves: %s: %s\n", scenario.c_str(), fault.c_str());
  }
}

// No fault? Else the scenario's directory is kept for a look.
bool Passed(const Figures& figures, ScratchDir* dir) {
  if (figures.faults.empty()) return true;
  dir->Keep();
  std::fprintf(stderr, "crash_saves: the database is kept in %s\n", dir->path().c_str());
  return false;
}

std::string FileSize(const std::string& dir, const std::string& name) {
  if (on_server) {
    const std::vector<std::string> size =
        crash::Rows(dir, "SELECT size FROM engine_store_files WHERE name = '" + name + "'");
    return size.empty() ? "?" : std::to_string(std::atoll(size[0].c_str()) / 1024) + " KB";
  }
  std::error_code error;
  const auto size = std::filesystem::file_size(dir + "/" + name, error);
  return error ? "?" : std::to_string(size / 1024) + " KB";
}

// A database with a 500 KB article between small ones in texts.res, and private additions.
std::vector<Store> MakeStores(const std::string& dir) {
  std::vector<Store> stores = {{"texts", "texts.res", {}}, {"privtexts", "private.res", {}}};
  for (ArticleNo article : {2, 3}) stores[0].texts[article] = {Text("small", 3 + article, 60)};
  stores[0].texts[kBigArticle] = {Text("first", 2000, 250)};
  for (ArticleNo article : {4, 5, 6}) stores[0].texts[article] = {Text("small", article, 80)};
  stores[1].texts[2] = {Text("note", 10, 100)};
  stores[1].texts[kBigArticle] = {Text("note", 400, 250)};
  std::string detail;
  if (!crash::MakeDatabase(dir, on_server, &detail)) {
    std::fprintf(stderr, "crash_saves: %s\n", detail.c_str());
    return {};
  }
  for (const Store& store : stores) {
    if (!Fill(dir, store)) return {};
  }
  return stores;
}

// Kill trials of saves of one article; `next` makes trial n's new text from the old one.
bool SaveScenario(const std::string& name, int trials, std::size_t store,
                  const std::function<Lines(int trial, const Lines& old)>& next) {
  ScratchDir dir;
  std::vector<Store> stores = MakeStores(dir.path());
  if (stores.empty()) return false;
  Figures figures;
  const auto current = [&] { return stores[store].texts[kBigArticle].front(); };
  // Three saves that run to their end tell how long a save takes here (the middle one, so that
  // one slow run does not stretch the window).
  std::vector<std::chrono::microseconds> lengths;
  for (int run = 0; run < 3; ++run) {
    lengths.push_back(SaveTrial(dir.path(), &stores, store, kBigArticle,
                                next(1000 + run, current()), std::nullopt, &figures));
  }
  std::sort(lengths.begin(), lengths.end());
  const std::chrono::microseconds length = lengths[1];
  figures.trials = 0;
  // Kills land anywhere in the save, and a few after it.
  const auto window = std::max<std::int64_t>(length.count() * 5 / 4, 1000);
  std::uniform_int_distribution<std::int64_t> delay(0, window);
  for (int trial = 1; trial <= trials && figures.faults.empty(); ++trial) {
    // The text read back after the last trial is the old one now.
    SaveTrial(dir.path(), &stores, store, kBigArticle, next(trial, current()),
              std::chrono::microseconds(delay(random_engine)), &figures);
  }
  Print(name, figures,
        "; a save takes " + std::to_string(length.count() / 1000) + " ms; " + stores[store].file +
            " " + FileSize(dir.path(), stores[store].file));
  return Passed(figures, &dir);
}

// Kill trials of `vantdb cards import` of 2,000 cards, each trial into a topic of its own.
bool ImportScenario(int trials) {
  ScratchDir dir;
  std::vector<Store> stores = MakeStores(dir.path());
  if (stores.empty()) return false;
  Figures figures;
  // Topic -> the cards it must hold; nullopt while a killed import may or may not have committed.
  std::map<int, std::optional<int>> expected;
  const auto run_import = [&](int topic, std::optional<std::chrono::microseconds> delay) {
    const std::string file = dir.File("cards.tsv");
    {
      std::ofstream out(file, std::ios::binary);
      out << "Topic\tArticleNo\tTitle\tInfo1\tInfo2\tMarkFirst\tMarkSecond\tDate\n";
      for (int card = 1; card <= kCardsPerImport; ++card) {
        out << topic << "\t" << card << "\tКарточка " << card << "\tinfo\t\tA\t\t2024-01-0"
            << 1 + card % 9 << "\n";
      }
    }
    Child child([&](int fd) {
      WriteLine(fd, "ready");
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(fd, 2);
      // A kill during a sanitizer build's leak check at exit makes its helper complain; that
      // is no message of the program's.
      const char* options = getenv("ASAN_OPTIONS");
      const std::string asan = std::string(options != nullptr ? options : "") + ":detect_leaks=0";
      setenv("ASAN_OPTIONS", asan.c_str(), 1);
      execl(VANTDB_BINARY, VANTDB_BINARY, "cards", "import", file.c_str(), dir.path().c_str(),
            static_cast<char*>(nullptr));
      return 127;
    });
    if (!child.WaitReady()) return std::chrono::microseconds{};
    const auto start = Clock::now();
    const bool killed = child.KillAfter(delay);
    const auto ran = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    ++figures.trials;
    if (killed) ++figures.kills;
    for (const std::string& line : child.Lines()) {
      ++figures.messages;
      figures.Fault("vantdb said: " + line);
    }
    if (!killed && child.exit_code() != 0) figures.Fault("the import failed");
    expected[topic] = killed ? std::nullopt : std::optional<int>(kCardsPerImport);

    Verify(dir.path(), &stores, &figures);
    std::map<int, int> counts;
    for (const std::string& row :
         crash::Rows(dir.path(), "SELECT Topic, count(*) FROM carts GROUP BY Topic")) {
      counts[std::atoi(row.c_str())] = std::atoi(row.c_str() + row.find('|') + 1);
    }
    for (auto& [t, cards] : expected) {
      const int held = counts[t];
      const bool whole = cards.has_value() ? held == *cards : held == 0 || held == kCardsPerImport;
      if (!whole) {
        ++(held < cards.value_or(0) ? figures.lost : figures.damaged);
        figures.Fault("topic " + std::to_string(t) + " holds " + std::to_string(held) + " cards");
      }
      cards = held;  // what a later trial must still find
    }
    return ran;
  };
  const std::chrono::microseconds length = run_import(1000, std::nullopt);
  figures.trials = 0;
  std::uniform_int_distribution<std::int64_t> delay(0,
                                                    std::max<std::int64_t>(length.count(), 1000));
  for (int trial = 1; trial <= trials && figures.faults.empty(); ++trial) {
    run_import(1000 + trial, std::chrono::microseconds(delay(random_engine)));
  }
  Print("card import of 2,000 cards", figures,
        "; an import takes " + std::to_string(length.count() / 1000) + " ms");
  return Passed(figures, &dir);
}

// Saves that need more file than the limit allows: each must fail with the message and keep
// the old text and the file as they were.
bool DiskFullScenario(int trials) {
  if (on_server) {
    std::printf("save on a full disk: left out on a server, whose disk is the server's\n");
    return true;
  }
  ScratchDir dir;
  std::vector<Store> stores = MakeStores(dir.path());
  if (stores.empty()) return false;
  Figures figures;
  int refused = 0;
  const std::string store_file = dir.File("texts.res");
  const std::string no_room(model::text_store_messages::kNotSavedNoRoom);
  for (int trial = 1; trial <= trials && figures.faults.empty(); ++trial) {
    const Lines old = stores[0].texts[kBigArticle].front();
    Lines grown = old;
    for (const std::string& line : Text("grown", 100, 250)) grown.push_back(line);
    const auto size_before = std::filesystem::file_size(store_file);
    std::uniform_int_distribution<std::int64_t> extra(0, RecordSize(grown));
    const auto limit = static_cast<rlim_t>(size_before + extra(random_engine));
    std::unique_ptr<Child> child =
        StartSave(dir.path(), stores[0],
                  [&](int fd, tables::Cursor& index, const std::string& file,
                      const model::Reporter& reporter) {
                    signal(SIGXFSZ, SIG_IGN);
                    rlimit fsize{limit, limit};
                    setrlimit(RLIMIT_FSIZE, &fsize);
                    SaveWork(grown, kBigArticle, fd, index, file, reporter);
                  });
    if (!child->WaitReady()) {
      figures.Fault("the child did not start");
      break;
    }
    child->KillAfter(std::nullopt);
    ++figures.trials;
    bool told = false;
    bool saved = false;
    for (const std::string& line : child->Lines()) {
      std::string expected = "message " + no_room;
      for (char& c : expected) {
        if (c == '\n') c = '|';
      }
      told = told || line == expected;
      saved = saved || line == "saved";
    }
    if (saved) {
      figures.Fault("a save passed the file size limit");
      stores[0].texts[kBigArticle] = {grown};
    } else if (!told) {
      figures.Fault("a failed save did not say that the disk is full");
    } else {
      ++refused;
    }
    if (std::filesystem::file_size(store_file) != size_before) {
      figures.Fault("the failed save left the store file at another length");
    }
    Verify(dir.path(), &stores, &figures);
  }
  Print("save on a full disk", figures,
        "; " + std::to_string(refused) + " refused with the message, the old text kept");
  return Passed(figures, &dir);
}

}  // namespace

int main(int argc, char** argv) {
  int trials = 10;
  std::uint32_t seed = std::random_device{}();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--trials" || arg == "--seed") && i + 1 < argc) {
      const long value = std::strtol(argv[++i], nullptr, 10);
      if (arg == "--trials") trials = static_cast<int>(value);
      if (arg == "--seed") seed = static_cast<std::uint32_t>(value);
    } else if (arg == "--server") {
      on_server = true;
    } else {
      std::fprintf(stderr, "usage: crash_saves [--trials N] [--seed S] [--server]\n");
      return 2;
    }
  }
  random_engine.seed(seed);
  std::printf("crash_saves: seed %u, %d trials per scenario, on %s\n", seed, trials,
              on_server ? "a PostgreSQL server" : "database files");

  bool ok = true;
  // About the same size as before (a last line 20 bytes shorter every other time): a text that
  // fits the article's room.
  ok &= SaveScenario("in-place save of a 500 KB article", trials, 0, [](int trial, const Lines&) {
    Lines text = Text("trial" + std::to_string(trial % 10), 2000, 250);
    text.back().resize(250 - 20 * static_cast<std::size_t>(trial % 2));
    return text;
  });
  ok &= SaveScenario("grown save of a 500 KB article", trials, 0, [](int trial, const Lines& old) {
    Lines grown = old;
    for (const std::string& line : Text("grown" + std::to_string(trial), 4, 250)) {
      grown.push_back(line);
    }
    return grown;
  });
  ok &= SaveScenario("private addition of 100 KB", trials, 1, [](int trial, const Lines&) {
    return Text("note" + std::to_string(trial), 400 + (trial % 3) * 40, 250);
  });
  ok &= ImportScenario(trials);
  ok &= DiskFullScenario(std::max(1, trials / 2));
  return ok ? 0 : 1;
}
