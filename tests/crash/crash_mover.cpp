// The Mover copying and moving many cards in a child process — the real window, card sets and
// engine on a headless screen — killed with SIGKILL at a random moment, or stopped by another
// station's table lock at a random moment.
//
// After every trial the database is opened as the next station would open it (rolling back what
// the kill interrupted) and checked: SQLite's integrity check; after a move every card live in
// exactly one of the two topics, after a copy every card still live in its topic and at most
// once in the other; after a move stopped by a lock, the numbers the Mover showed ("Перенесено
// карточек: N." and "Осталось: M.") match what is stored. A trial without a kill measures how
// long the whole operation takes, so that the kills fall inside it.
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "model/card_record.h"
#include "model/reporter.h"
#include "mover/mover_window.h"
#include "platform/streams/collection_types.h"
#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/string_collection.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "tests/crash/crash_support.h"
#include "tests/platform/ui/core/scripted_program.h"

namespace {

using namespace std::chrono_literals;
using namespace streams::literals;

constexpr char kProgram[] = "crash_mover";
constexpr std::int16_t kSource = 0;
constexpr std::int16_t kTarget = 1;

enum class Kind { kMeasure, kKill, kLock };

bool WriteObject(const std::string& path, const streams::Streamable& object) {
  streams::MemoryStream out;
  out.WriteObject(object);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const std::string bytes(out.data());
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// A database with `cards` cards in topic 0 ("card 0001"...), one card in topic 1 (numbered one
// above them: a topic without cards would show "Record not found" when it loads), and the two
// topic files. With `server`, the database is a fresh one on the server.
bool MakeTemplate(const std::string& dir, int cards, bool server) {
  std::string detail;
  if (!crash::MakeDatabase(dir, server, &detail)) {
    crash::Finding("cannot create the database: " + detail);
    return false;
  }
  streams::StringCollection files(2, 2);
  streams::StringCollection names(2, 2);
  files.AppendLoaded("source");
  files.AppendLoaded("target");
  names.AppendLoaded(std::string("~И~сточник"_cp));
  names.AppendLoaded(std::string("~Ц~ель"_cp));
  if (!WriteObject(dir + "/FileCol.col", files) || !WriteObject(dir + "/NameCol.col", names)) {
    return false;
  }
  crash::Station station;
  if (station.Open(crash::NetworkSettings(dir, "maker"), dir) != tables::code::kOk) return false;
  std::unique_ptr<tables::Cursor> carts = station.Cursor("carts");
  if (carts == nullptr) return false;
  const tables::ResultCode rc = carts->RunInTransaction([&] {
    for (int n = 1; n <= cards; ++n) {
      char title[32];
      std::snprintf(title, sizeof title, "card %04d", n);
      tables::Record& r = carts->record();
      r.Clear();
      tables::ResultCode put = r.PutInt16(1, kSource);
      if (put == tables::code::kOk) put = r.PutInt32(2, n);
      if (put == tables::code::kOk) put = r.PutText(3, title);
      if (put == tables::code::kOk) put = carts->Append();
      if (put != tables::code::kOk) return put;
    }
    tables::Record& r = carts->record();
    r.Clear();
    tables::ResultCode put = r.PutInt16(1, kTarget);
    if (put == tables::code::kOk) put = r.PutInt32(2, cards + 1);
    if (put == tables::code::kOk) put = r.PutText(3, "zz target");
    if (put == tables::code::kOk) put = carts->Append();
    return put;
  });
  return rc == tables::code::kOk;
}

bool CopyDirectory(const std::string& from, const std::string& to) {
  std::error_code error;
  for (const char* name : {"morvalen.db", "FileCol.col", "NameCol.col"}) {
    std::filesystem::copy_file(from + "/" + name, to + "/" + name,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) return false;
  }
  return true;
}

// The number after `label` in `text`, if any.
std::optional<int> NumberAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return std::nullopt;
  return std::atoi(text.c_str() + at + label.size());
}

// The child: a station with the Mover open on both topics, every source card marked, copying or
// moving them all. It says "R moving" as the operation begins, "R finished" when it returns,
// "S <done> <left>" for the box of an operation that stopped, and "U <text>" for every box the
// card layer or the engine shows.
int RunMover(crash::Child& self, const std::string& dir, bool move) {
  crash::Station station;
  if (station.Open(crash::NetworkSettings(dir, "mover"), dir) != tables::code::kOk) {
    self.Say("U cannot open: " + station.detail);
    return 1;
  }
  auto say = [&self](std::string_view text) { self.Say("U " + streams::Cp866ToUtf8(text)); };
  station.engine->set_net_reporter({say, say});
  std::unique_ptr<tables::Cursor> carts = station.Cursor("carts");
  if (carts == nullptr) return 2;
  streams::TypeRegistry registry;
  if (!streams::RegisterCollectionTypes(registry).ok() ||
      !model::RegisterCardRecord(registry).ok()) {
    return 3;
  }
  const model::Reporter reporter{say, say};
  mover::MoverServices services;
  services.carts = carts.get();
  services.topic_directory = dir;
  services.registry = &registry;
  services.reporter = &reporter;

  ui::TestScreen screen(80, 25);
  ui::testing::ScriptedProgram program(screen);
  program.Then([&] {
    mover::MoverWindow* window = mover::MoverWindow::Open(*program.desktop(), services);
    if (!window->LoadTopic(kSource) || !window->LoadTopic(kTarget)) {
      self.Say("U the topics did not load");
      return;
    }
    mover::CardListPane* pane = window->left_pane();
    for (int i = 0; i < pane->item_count(); ++i) pane->SetMarked(i, true);
    screen.PushText("y");
    self.Say("R moving");
    if (move) {
      window->MoveCards();
    } else {
      window->CopyCards();
    }
    self.Say("R finished");
  });
  // The boxes an operation may end with: the lock holder's name, then the unfinished notice.
  for (int box = 0; box < 4; ++box) {
    program.Then([&] {
      const std::string shown = screen.Dump();
      if (shown.find("остановлен") != std::string::npos) {
        const std::optional<int> done = NumberAfter(shown, "карточек: ");
        const std::optional<int> left = NumberAfter(shown, "Осталось: ");
        self.Say("S " + std::to_string(done.value_or(-1)) + " " +
                 std::to_string(left.value_or(-1)));
      }
      screen.PushKey(ui::kKeyEnter);
    });
  }
  program.RunScript();
  return 0;
}

// Another station that takes the "carts" table lock of kind 1 when told to and keeps it.
int RunLocker(crash::Child& self, const std::string& dir) {
  crash::Station station;
  if (station.Open(crash::NetworkSettings(dir, "locker"), dir) != tables::code::kOk) return 1;
  std::unique_ptr<tables::Cursor> carts = station.Cursor("carts");
  if (carts == nullptr) return 2;
  self.Say("L ready");
  self.Heard();
  // The Mover holds the same lock for each card it moves: try until it lets go.
  while (carts->LockTable(1) != tables::code::kOk) crash::Sleep(200us);
  self.Say("L locked");
  pause();
  return 0;
}

struct Trial {
  Kind kind;
  bool move;
};

class MoverCrash {
 public:
  MoverCrash(const crash::Options& options, int cards)
      : options_(options), cards_(cards), random_(options.seed) {}

  int Run() {
    std::printf("%s: %d cards, %d trials, seed %u\n", kProgram, cards_, options_.trials,
                options_.seed);
    std::printf("%s: on %s\n", kProgram,
                options_.server ? "a PostgreSQL server" : "a database file");
    if (!options_.server && !MakeTemplate(template_.path(), cards_, false)) {
      crash::Finding("the template database could not be made");
      return 1;
    }
    for (int t = 0; t < options_.trials; ++t) {
      // First a full move to measure, then kills of copies and moves, every fourth a lock.
      Trial trial{Kind::kKill, t % 2 == 1};
      if (t == 0) trial = {Kind::kMeasure, true};
      if (t % 4 == 3) trial = {Kind::kLock, true};
      RunTrial(t, trial);
    }
    return figures_.Print(kProgram);
  }

 private:
  void Heard(const std::string& line, std::optional<std::pair<int, int>>* summary,
             std::chrono::steady_clock::time_point* finished) {
    if (line.rfind("U ", 0) == 0) {
      if (line.find("Locked by other user") != std::string::npos ||
          line.find("Name user causing the error") != std::string::npos) {
        ++figures_.lock_refusals;
      } else {
        ++figures_.user_errors;
        crash::Finding("shown to the user: " + line.substr(2));
      }
    } else if (line.rfind("S ", 0) == 0) {
      int done = -1;
      int left = -1;
      std::sscanf(line.c_str(), "S %d %d", &done, &left);
      *summary = std::make_pair(done, left);
    } else if (line == "R finished") {
      *finished = std::chrono::steady_clock::now();
    }
  }

  void RunTrial(int t, const Trial& trial) {
    crash::TempDir dir;
    // A database file is copied; a server's trial gets a fresh database made alike.
    if (options_.server ? !MakeTemplate(dir.path(), cards_, true)
                        : !CopyDirectory(template_.path(), dir.path())) {
      crash::Finding("cannot copy the template");
      ++figures_.damaged;
      return;
    }
    ++figures_.trials;
    std::unique_ptr<crash::Child> locker;
    if (trial.kind == Kind::kLock) {
      locker = std::make_unique<crash::Child>(
          [&](crash::Child& self) { return RunLocker(self, dir.path()); });
      if (!locker->WaitFor("L ready", 30s, [](const std::string&) {})) {
        crash::Finding("the locking station did not start");
        ++figures_.user_errors;
        return;
      }
    }
    std::optional<std::pair<int, int>> summary;
    std::chrono::steady_clock::time_point finished{};
    auto heard = [&](const std::string& line) { Heard(line, &summary, &finished); };
    crash::Child mover([&](crash::Child& self) { return RunMover(self, dir.path(), trial.move); });
    if (!mover.WaitFor("R moving", 120s, heard)) {
      crash::Finding("trial " + std::to_string(t) + ": the Mover did not start");
      ++figures_.user_errors;
      return;
    }
    const auto began = std::chrono::steady_clock::now();
    bool killed = false;
    std::chrono::microseconds& duration = duration_[trial.move ? 1 : 0];
    if (trial.kind == Kind::kMeasure) {
      mover.WaitFor("R finished", 600s, heard);
      duration = std::chrono::duration_cast<std::chrono::microseconds>(finished - began);
      duration_[0] = duration / 2;  // a copy writes once per card, a move more
      std::printf("  a move of %d cards takes %.1f s\n", cards_, duration.count() / 1e6);
    } else {
      const auto delay = std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(
          0, std::max<std::int64_t>(duration.count(), 1000))(random_));
      crash::Sleep(delay);
      if (trial.kind == Kind::kKill) {
        for (const std::string& line : mover.Lines()) heard(line);
        if (finished == std::chrono::steady_clock::time_point{}) {
          mover.Kill();
          killed = true;
          ++figures_.kills;
        }
      } else {
        locker->Send("go");
        locker->WaitFor("L locked", 60s, [](const std::string&) {});
      }
    }
    if (!killed) {
      mover.WaitFor("R finished", 600s, heard);
      // A kill that came too late: the next one of the kind falls within what it took.
      if (trial.kind == Kind::kKill) {
        duration = std::chrono::duration_cast<std::chrono::microseconds>(finished - began);
      }
    }
    mover.Wait();
    for (const std::string& line : mover.Lines()) heard(line);
    if (locker != nullptr) locker->Kill();
    Check(t, trial, dir.path(), killed, summary);
  }

  void Check(int t, const Trial& trial, const std::string& dir, bool killed,
             const std::optional<std::pair<int, int>>& summary) {
    const std::string name = "trial " + std::to_string(t) + (trial.move ? " (move" : " (copy") +
                             (killed                      ? ", killed)"
                              : trial.kind == Kind::kLock ? ", lock)"
                                                          : ")");
    const std::string integrity = crash::IntegrityCheck(dir);
    if (integrity != "ok") {
      crash::Finding(name + ": integrity check: " + integrity);
      ++figures_.damaged;
    }
    std::vector<int> in_source(static_cast<std::size_t>(cards_) + 1, 0);
    std::vector<int> in_target(static_cast<std::size_t>(cards_) + 1, 0);
    for (const std::string& row :
         crash::Rows(dir, "SELECT Topic, ArticleNo FROM carts WHERE ArticleNo > 0")) {
      int topic = -1;
      int number = -1;
      std::sscanf(row.c_str(), "%d|%d", &topic, &number);
      if (topic == kTarget && number == cards_ + 1) continue;  // the target's own card
      if (number < 1 || number > cards_ || (topic != kSource && topic != kTarget)) {
        crash::Finding(name + ": a card nobody made: " + row);
        ++figures_.damaged;
        continue;
      }
      ++(topic == kSource ? in_source : in_target)[static_cast<std::size_t>(number)];
    }
    int lost = 0;
    int doubled = 0;
    int moved = 0;
    for (int n = 1; n <= cards_; ++n) {
      const int s = in_source[static_cast<std::size_t>(n)];
      const int g = in_target[static_cast<std::size_t>(n)];
      moved += g;
      if (trial.move) {
        lost += s + g == 0 ? 1 : 0;
        doubled += s + g > 1 ? 1 : 0;
      } else {
        lost += s == 0 ? 1 : 0;
        doubled += s > 1 || g > 1 ? 1 : 0;
      }
    }
    if (lost > 0) crash::Finding(name + ": " + std::to_string(lost) + " cards live in no topic");
    if (doubled > 0) {
      crash::Finding(name + ": " + std::to_string(doubled) + " cards live twice (" +
                     (trial.move ? "in both topics" : "in one topic") + ")");
    }
    figures_.lost += lost;
    figures_.damaged += doubled;
    if (trial.kind == Kind::kLock && summary) {
      // What the Mover said must be what happened.
      if (summary->first != moved || summary->second != cards_ - moved) {
        crash::Finding(name + ": the Mover said " + std::to_string(summary->first) + " done, " +
                       std::to_string(summary->second) + " left; stored: " + std::to_string(moved) +
                       " moved of " + std::to_string(cards_));
        ++figures_.damaged;
      } else {
        std::printf("  %s: stopped by the lock after %d of %d cards, and said so\n", name.c_str(),
                    moved, cards_);
      }
    } else if (killed) {
      std::printf("  %s: %d of %d cards in the target topic after the kill\n", name.c_str(), moved,
                  cards_);
    } else if (moved != cards_) {
      crash::Finding(name + ": finished, but only " + std::to_string(moved) + " of " +
                     std::to_string(cards_) + " cards are in the target topic");
      ++figures_.lost;
    }
  }

  crash::Options options_;
  int cards_;
  std::mt19937_64 random_;
  crash::TempDir template_;
  crash::Figures figures_;
  // How long a copy [0] and a move [1] of all cards take, as last seen.
  std::chrono::microseconds duration_[2] = {std::chrono::microseconds(100000),
                                            std::chrono::microseconds(200000)};
};

}  // namespace

int main(int argc, char** argv) {
  const crash::Options options = crash::ParseOptions(argc, argv, 0, 20, 0, 5);
  return MoverCrash(options, options.short_run ? 200 : 2000).Run();
}
