// Eight network stations at work on one database for a while — cards added, moved and listed,
// references added and removed, articles saved and read, all through the program's card sets,
// reference operations and text store — while one of them is killed with SIGKILL every few
// seconds and started again, as a user would restart a crashed station. Saves alternate between
// texts that grow and texts rewritten in place.
//
// Each station tells the parent what it is about to do ("B ...") and what it did ("E ..." or
// "F ..."), so the parent knows every change that was confirmed and, for a killed station, the
// one change that may or may not have happened. Stations check what they read against what they
// wrote ("D ..." when it differs) and pass on every box the program would show ("U ..."). At the
// end the parent checks SQLite's integrity, vantdb texts check, and that the stored cards,
// references and texts are exactly the confirmed ones (the uncertain ones either way). A busy
// database must never reach a user: every "U" line but the lock protocol's own refusal counts as
// an error reaching the user.
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/card_list.h"
#include "model/card_record.h"
#include "model/references.h"
#include "model/reporter.h"
#include "model/text_store.h"
#include "model/topic_card_set.h"
#include "platform/streams/cp866.h"
#include "tests/crash/crash_support.h"
#include "tools/vantdb/vantdb.h"

namespace {

using namespace std::chrono_literals;

constexpr char kProgram[] = "crash_stations";
constexpr int kStations = 8;
constexpr int kTextsPerStation = 4;

// What belongs to station s: two topics, one referring article, a few texts.
std::int16_t TopicA(int s) { return static_cast<std::int16_t>(100 + s); }
std::int16_t TopicB(int s) { return static_cast<std::int16_t>(200 + s); }
model::ArticleNo ReferringArticle(int s) { return 50000 + s; }
model::ArticleNo TextArticle(int s, int k) { return 1000 * (s + 1) + k; }
std::string Prefix(int s) { return "st" + std::to_string(s) + "-"; }

// Version v of text k of station s. An odd version is longer than the one before by more than
// the spare room of a stored record (a grown save, written elsewhere); an even one is as long as
// the one before, give or take a digit (a save in place).
std::vector<std::string> TextLines(int s, int k, int v) {
  std::vector<std::string> lines;
  lines.push_back("station " + std::to_string(s) + " text " + std::to_string(k) + " version " +
                  std::to_string(v));
  for (int i = 0; i < (v + 1) / 2; ++i) {
    lines.push_back("line " + std::to_string(i) + " of version " + std::to_string(v) + " " +
                    std::string(60, static_cast<char>('a' + (i + v) % 26)));
  }
  return lines;
}
int VersionOf(const std::vector<std::string>& lines) {
  if (lines.empty()) return 0;
  const std::size_t at = lines[0].find(" version ");
  return at == std::string::npos ? 0 : std::atoi(lines[0].c_str() + at + 9);
}

struct StationStart {
  int station = 0;
  int next_card = 0;  // sequence numbers of titles and references not used before
  int next_ref = 0;
  unsigned seed = 0;
};

// One station's life: opens the database, learns what it owns from what is stored, and works
// until the parent says "stop" (or kills it).
int RunStation(crash::Child& self, const std::string& dir, const StationStart& start) {
  const int s = start.station;
  auto say_box = [&self](std::string_view text) { self.Say("U " + streams::Cp866ToUtf8(text)); };
  crash::Station station;
  if (station.Open(crash::NetworkSettings(dir, "station" + std::to_string(s)), dir) !=
      tables::code::kOk) {
    self.Say("U the database did not open: " + station.detail);
    return 1;
  }
  station.engine->set_net_reporter({say_box, say_box});
  const model::Reporter reporter{say_box, say_box};
  std::unique_ptr<tables::Cursor> carts = station.Cursor("carts");
  std::unique_ptr<tables::Cursor> texts = station.Cursor("texts");
  std::unique_ptr<tables::Cursor> infto = station.Cursor("infto");
  if (carts == nullptr || texts == nullptr || infto == nullptr) {
    self.Say("U a table did not open: " + station.detail);
    return 1;
  }
  const std::string store = dir + "/texts.res";
  model::TopicCardSet sets[2] = {model::TopicCardSet(*carts, TopicA(s), reporter),
                                 model::TopicCardSet(*carts, TopicB(s), reporter)};

  // Title -> (topic index 0/1, number), as this station stored them.
  struct Place {
    int side;
    std::int32_t number;
  };
  std::map<std::string, Place> cards;
  auto load = [&](int side) -> std::unique_ptr<model::CardList> { return sets[side].LoadCards(); };
  for (int side = 0; side < 2; ++side) {
    std::unique_ptr<model::CardList> list;
    // A load refused by another station's lock is tried again, as a user would.
    while ((list = load(side)) == nullptr) crash::Sleep(2ms);
    for (std::size_t i = 0; i < list->size(); ++i) {
      cards[std::string(list->At(i).Title())] = {side, list->At(i).ArticleNo()};
    }
  }
  int versions[kTextsPerStation] = {};
  for (int k = 0; k < kTextsPerStation; ++k) {
    const auto lines = model::LoadText(TextArticle(s, k), texts.get(), store, reporter);
    if (lines) versions[k] = VersionOf(*lines);
  }
  std::vector<int> refs;  // added in this life
  int next_card = start.next_card;
  int next_ref = start.next_ref;
  std::mt19937 random(start.seed);
  auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

  while (!self.HasWord()) {
    const int choice = pick(100);
    if (choice < 25) {
      const std::string title = Prefix(s) + std::to_string(next_card++);
      model::CardRecord card(TopicA(s), 0);
      card.SetTitle(title);
      self.Say("B add " + title);
      const bool ok = sets[0].AddCard(card);
      if (ok) cards[title] = {0, card.ArticleNo()};
      self.Say((ok ? "E add " : "F add ") + title);
    } else if (choice < 40) {
      // A card of topic A that is no anchor, to topic B, when its number is free there. (Cards
      // moved back and forth leave twin withdrawn rows, which the card set deletes; the table
      // then counts fewer rows than numbers were given out, and a new card may be numbered like
      // one that is there: a key violation that would count as an error here.)
      std::vector<std::string> movable;
      for (const auto& [title, place] : cards) {
        if (title.find("anchor") != std::string::npos || place.side != 0) continue;
        bool taken = false;
        for (const auto& [other, where] : cards) {
          taken = taken || (where.side != place.side && where.number == place.number);
        }
        if (!taken) movable.push_back(title);
      }
      if (movable.empty()) continue;
      const std::string title =
          movable[static_cast<std::size_t>(pick(static_cast<int>(movable.size())))];
      const Place from = cards[title];
      model::CardRecord card(from.side == 0 ? TopicA(s) : TopicB(s), from.number);
      card.SetTitle(title);
      const std::unique_ptr<model::CardRecord> moved = card.Clone();
      moved->SetTopic(from.side == 0 ? TopicB(s) : TopicA(s));
      const std::string to = from.side == 0 ? "B" : "A";
      self.Say("B move " + title + " " + to);
      const bool ok = sets[1 - from.side].MoveCard(card, *moved);
      if (ok) cards[title].side = 1 - from.side;
      self.Say((ok ? "E move " : "F move ") + title + " " + to);
    } else if (choice < 50) {
      const int side = pick(2);
      const std::unique_ptr<model::CardList> list = load(side);
      if (list == nullptr) continue;  // refused by a lock: shown, and tried again later
      std::set<std::string> listed;
      for (std::size_t i = 0; i < list->size(); ++i) listed.emplace(list->At(i).Title());
      std::set<std::string> expected;
      for (const auto& [title, place] : cards) {
        if (place.side == side) expected.insert(title);
      }
      if (listed != expected) {
        self.Say("D topic " + std::to_string(side == 0 ? TopicA(s) : TopicB(s)) + " lists " +
                 std::to_string(listed.size()) + " cards, " + std::to_string(expected.size()) +
                 " stored");
      }
    } else if (choice < 62) {
      const int seq = next_ref++;
      self.Say("B ref+ " + std::to_string(seq));
      const tables::ResultCode rc =
          model::AddReference(*infto, ReferringArticle(s), "station " + std::to_string(s), seq);
      if (rc == tables::code::kOk) refs.push_back(seq);
      self.Say((rc == tables::code::kOk ? "E ref+ " : "F ref+ ") + std::to_string(seq) + " " +
               std::to_string(rc));
    } else if (choice < 70) {
      if (refs.empty()) continue;
      const std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(refs.size())));
      const int seq = refs[i];
      self.Say("B ref- " + std::to_string(seq));
      model::RemoveReference(*infto, ReferringArticle(s), seq);
      refs.erase(refs.begin() + static_cast<std::ptrdiff_t>(i));
      self.Say("E ref- " + std::to_string(seq));
    } else if (choice < 85) {
      const int k = pick(kTextsPerStation);
      const int v = versions[k] + 1;
      self.Say("B save " + std::to_string(k) + " " + std::to_string(v));
      const streams::Status status =
          model::SaveText(TextLines(s, k, v), TextArticle(s, k), texts.get(), store,
                          "station " + std::to_string(s) + " text " + std::to_string(k), reporter);
      if (status.ok()) versions[k] = v;
      self.Say((status.ok() ? "E save " : "F save ") + std::to_string(k) + " " + std::to_string(v));
    } else {
      const int k = pick(kTextsPerStation);
      const auto lines = model::LoadText(TextArticle(s, k), texts.get(), store, reporter);
      if (lines && versions[k] > 0 && *lines != TextLines(s, k, versions[k])) {
        self.Say("D text " + std::to_string(TextArticle(s, k)) + " reads as version " +
                 std::to_string(VersionOf(*lines)) + ", saved " + std::to_string(versions[k]));
      }
    }
    crash::Sleep(std::chrono::microseconds(pick(3000)));
  }
  self.Say("X stopped");
  return 0;
}

// What the parent knows of one station's changes.
struct Ledger {
  std::map<std::string, char> cards;      // title -> 'A' or 'B', confirmed
  std::set<std::string> uncertain_cards;  // an add or a move cut short by a kill
  std::set<int> refs;
  std::set<int> uncertain_refs;
  int versions[kTextsPerStation] = {};
  std::set<std::pair<int, int>> uncertain_versions;  // (text, version)
  std::string pending;                               // the "B" line not answered yet
  int max_card = -1;
  int max_ref = -1;
  int operations = 0;
};

class StationsCrash {
 public:
  explicit StationsCrash(const crash::Options& options)
      : options_(options), random_(options.seed) {}

  int Run() {
    std::printf("%s: %d stations, %d s, seed %u\n", kProgram, kStations, options_.seconds,
                options_.seed);
    if (!Prepare()) return figures_.Print(kProgram) | 1;
    for (int s = 0; s < kStations; ++s) Start(s);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options_.seconds);
    const auto kill_every = options_.short_run ? 1500ms : 4000ms;
    auto next_kill = std::chrono::steady_clock::now() + kill_every;
    while (std::chrono::steady_clock::now() < end) {
      for (int s = 0; s < kStations; ++s) Drain(s);
      crash::Sleep(5ms);
      if (std::chrono::steady_clock::now() >= next_kill) {
        KillAndRestart(std::uniform_int_distribution<int>(0, kStations - 1)(random_));
        next_kill += kill_every;
      }
    }
    for (int s = 0; s < kStations; ++s) children_[s]->Send("stop");
    for (int s = 0; s < kStations; ++s) {
      Child& child = *children_[s];
      child.WaitFor("X stopped", 120s, [&](const std::string& line) { Heard(s, line); });
      child.Wait();
      for (const std::string& line : child.Lines()) Heard(s, line);
    }
    // The checks open the database as vantdb does, for themselves.
    probe_carts_.reset();
    probe_texts_.reset();
    prober_.database.reset();
    Verify();
    int operations = 0;
    for (const Ledger& l : ledgers_) operations += l.operations;
    std::printf(
        "%s: %d operations in %d station lives on %s; a killed station's locks gone "
        "within %lld ms\n",
        kProgram, operations, figures_.trials,
        options_.server ? "a PostgreSQL server" : "a database file",
        static_cast<long long>(longest_lock_.count()));
    return figures_.Print(kProgram);
  }

 private:
  using Child = crash::Child;

  bool Prepare() {
    std::string detail;
    if (!crash::MakeDatabase(dir_.path(), options_.server, &detail)) {
      crash::Finding("cannot create the database: " + detail);
      return false;
    }
    // One anchor card in each topic: a topic without cards shows "Record not found" on loading.
    crash::Station station;
    if (station.Open(crash::NetworkSettings(dir_.path(), "maker"), dir_.path()) !=
        tables::code::kOk) {
      crash::Finding("cannot open the database: " + station.detail);
      return false;
    }
    std::unique_ptr<tables::Cursor> carts = station.Cursor("carts");
    for (int s = 0; s < kStations; ++s) {
      for (int side = 0; side < 2; ++side) {
        const std::string title = Prefix(s) + "anchor" + (side == 0 ? "A" : "B");
        model::CardRecord card(0, 0);
        card.SetTitle(title);
        if (!model::TopicCardSet(*carts, side == 0 ? TopicA(s) : TopicB(s)).AddCard(card)) {
          crash::Finding("cannot add the anchor cards");
          return false;
        }
        ledgers_[s].cards[title] = side == 0 ? 'A' : 'B';
      }
    }
    if (prober_.Open(crash::NetworkSettings(dir_.path(), "prober"), dir_.path()) !=
        tables::code::kOk) {
      crash::Finding("cannot open the prober: " + prober_.detail);
      return false;
    }
    probe_carts_ = prober_.Cursor("carts");
    probe_texts_ = prober_.Cursor("texts");
    return probe_carts_ != nullptr && probe_texts_ != nullptr;
  }

  // Whether killed station `s` still holds a table lock: table lock kind 2 on "carts" and
  // "texts" is asked for, and a refusal that names it says so. ("infto" is left alone: a
  // reference refused by the probe's lock would be a failure the program shows nobody.)
  bool HoldsLocks(int s) {
    const std::string name = "station" + std::to_string(s);
    for (tables::Cursor* cursor : {probe_carts_.get(), probe_texts_.get()}) {
      if (cursor->LockTable(2) == tables::code::kOk) {
        (void)cursor->UnlockTable(2);
      } else if (cursor->lock_holder() == name) {
        return true;
      }
    }
    return false;
  }

  void Start(int s) {
    StationStart start;
    start.station = s;
    start.next_card = ledgers_[s].max_card + 1;
    start.next_ref = ledgers_[s].max_ref + 1;
    start.seed = static_cast<unsigned>(random_());
    const std::string dir = dir_.path();
    children_[s] =
        std::make_unique<Child>([dir, start](Child& self) { return RunStation(self, dir, start); });
    ++figures_.trials;
  }

  void Drain(int s) {
    for (const std::string& line : children_[s]->Lines()) Heard(s, line);
  }

  void Heard(int s, const std::string& line) {
    Ledger& l = ledgers_[s];
    std::istringstream in(line);
    std::string tag, what;
    in >> tag >> what;
    if (tag == "U") {
      if (line.find("Locked by other user") != std::string::npos) {
        ++figures_.lock_refusals;
      } else {
        ++figures_.user_errors;
        crash::Finding("station " + std::to_string(s) + " showed: " + line.substr(2));
      }
      return;
    }
    if (tag == "D") {
      ++figures_.damaged;
      crash::Finding("station " + std::to_string(s) + ": " + line.substr(2));
      return;
    }
    if (tag == "B") {
      l.pending = line;
      if (what == "add") l.max_card = std::max(l.max_card, SequenceOf(line));
      if (what == "ref+") {
        int seq = 0;
        in >> seq;
        l.max_ref = std::max(l.max_ref, seq);
      }
      return;
    }
    if (tag != "E" && tag != "F") return;
    l.pending.clear();
    ++l.operations;
    if (tag == "F" && what == "ref+") {
      // The program shows nothing here, so a failure is a link silently not made.
      ++figures_.user_errors;
      crash::Finding("station " + std::to_string(s) + ": a reference was not added: " + line);
    }
    if (tag == "F") return;
    if (what == "add") {
      std::string title;
      in >> title;
      l.cards[title] = 'A';
      l.uncertain_cards.erase(title);
    } else if (what == "move") {
      std::string title, to;
      in >> title >> to;
      l.cards[title] = to[0];
      l.uncertain_cards.erase(title);
    } else if (what == "ref+" || what == "ref-") {
      int seq = 0;
      in >> seq;
      if (what == "ref+") {
        l.refs.insert(seq);
      } else {
        l.refs.erase(seq);
      }
      l.uncertain_refs.erase(seq);
    } else if (what == "save") {
      int k = 0, v = 0;
      in >> k >> v;
      l.versions[k] = v;
      for (auto it = l.uncertain_versions.begin(); it != l.uncertain_versions.end();) {
        it = it->first == k ? l.uncertain_versions.erase(it) : std::next(it);
      }
    }
  }

  static int SequenceOf(const std::string& line) {
    const std::size_t dash = line.rfind('-');
    return dash == std::string::npos ? -1 : std::atoi(line.c_str() + dash + 1);
  }

  void KillAndRestart(int s) {
    Child& child = *children_[s];
    Drain(s);
    child.Kill();
    child.Wait();
    // Its locks end with it: another station may take them within a second.
    const auto killed = std::chrono::steady_clock::now();
    bool holds = HoldsLocks(s);
    while (holds && std::chrono::steady_clock::now() - killed < 1s) {
      crash::Sleep(2ms);
      holds = HoldsLocks(s);
    }
    const auto lasted = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - killed);
    longest_lock_ = std::max(longest_lock_, lasted);
    if (holds) {
      crash::Finding("station " + std::to_string(s) + "'s locks outlived it by more than 1 s");
      ++figures_.damaged;
    }
    Drain(s);  // what it said before it died
    ++figures_.kills;
    Ledger& l = ledgers_[s];
    if (!l.pending.empty()) {
      std::istringstream in(l.pending);
      std::string tag, what;
      in >> tag >> what;
      if (what == "add" || what == "move") {
        std::string title;
        in >> title;
        l.uncertain_cards.insert(title);
      } else if (what == "ref+" || what == "ref-") {
        int seq = 0;
        in >> seq;
        l.uncertain_refs.insert(seq);
      } else if (what == "save") {
        int k = 0, v = 0;
        in >> k >> v;
        l.uncertain_versions.insert({k, v});
      }
      l.pending.clear();
    }
    // The next station finds the database as the kill left it: it must be whole.
    const std::string integrity = crash::IntegrityCheck(dir_.path());
    if (integrity != "ok") {
      crash::Finding("after killing station " + std::to_string(s) + ": " + integrity);
      ++figures_.damaged;
    }
    Start(s);
  }

  void Verify() {
    const std::string& dir = dir_.path();
    const std::string integrity = crash::IntegrityCheck(dir);
    if (integrity != "ok") {
      crash::Finding("integrity check: " + integrity);
      ++figures_.damaged;
    }
    std::ostringstream out, err;
    if (vantdb::Run({"texts", "check", dir}, out, err) != 0) {
      crash::Finding("vantdb texts check: " + err.str());
      ++figures_.damaged;
    }
    // Cards: title -> the topics it is live in.
    std::map<std::string, std::vector<int>> live;
    for (const std::string& row :
         crash::Rows(dir, "SELECT Topic, Title FROM carts WHERE ArticleNo > 0")) {
      const std::size_t bar = row.find('|');
      live[row.substr(bar + 1)].push_back(std::atoi(row.c_str()));
    }
    for (int s = 0; s < kStations; ++s) VerifyStation(s, live);
    for (const auto& [title, topics] : live) {
      if (!title.empty()) {
        crash::Finding("a card nobody confirmed: " + title);
        ++figures_.damaged;
      }
    }
  }

  void VerifyStation(int s, std::map<std::string, std::vector<int>>& live) {
    Ledger& l = ledgers_[s];
    const std::string who = "station " + std::to_string(s) + ": ";
    std::set<std::string> titles;
    for (const auto& [title, side] : l.cards) titles.insert(title);
    titles.insert(l.uncertain_cards.begin(), l.uncertain_cards.end());
    for (const std::string& title : titles) {
      const auto found = live.find(title);
      const std::vector<int> topics = found != live.end() ? found->second : std::vector<int>{};
      if (found != live.end()) live.erase(found);
      const bool uncertain = l.uncertain_cards.count(title) > 0;
      const auto confirmed = l.cards.find(title);
      if (topics.size() > 1) {
        crash::Finding(who + title + " is live " + std::to_string(topics.size()) + " times");
        ++figures_.damaged;
      } else if (topics.empty()) {
        if (confirmed != l.cards.end()) {
          crash::Finding(who + title + " is lost");
          ++figures_.lost;
        }
      } else if (confirmed != l.cards.end() && !uncertain) {
        const int expected = confirmed->second == 'A' ? TopicA(s) : TopicB(s);
        if (topics[0] != expected) {
          crash::Finding(who + title + " is in topic " + std::to_string(topics[0]) +
                         ", confirmed in " + std::to_string(expected));
          ++figures_.damaged;
        }
      }
    }
    std::set<int> stored;
    for (const std::string& row :
         crash::Rows(dir_.path(), "SELECT TargetNo FROM infto WHERE ArticleNo = " +
                                      std::to_string(ReferringArticle(s)))) {
      stored.insert(std::atoi(row.c_str()));
    }
    for (int seq = 0; seq <= l.max_ref; ++seq) {
      if (l.uncertain_refs.count(seq) > 0) continue;
      const bool expected = l.refs.count(seq) > 0;
      if (expected != (stored.count(seq) > 0)) {
        crash::Finding(who + "reference " + std::to_string(seq) +
                       (expected ? " is lost" : " is there though it was removed"));
        ++(expected ? figures_.lost : figures_.damaged);
      }
    }
    crash::Station reader;
    if (reader.Open(crash::NetworkSettings(dir_.path(), "reader"), dir_.path()) !=
        tables::code::kOk) {
      ++figures_.damaged;
      return;
    }
    std::unique_ptr<tables::Cursor> texts = reader.Cursor("texts");
    std::vector<std::string> boxes;
    const model::Reporter reporter{[&](std::string_view t) { boxes.emplace_back(t); },
                                   [&](std::string_view t) { boxes.emplace_back(t); }};
    for (int k = 0; k < kTextsPerStation; ++k) {
      const auto lines =
          model::LoadText(TextArticle(s, k), texts.get(), dir_.path() + "/texts.res", reporter);
      const int v = lines ? VersionOf(*lines) : -1;
      const bool whole = lines && (v == 0 || *lines == TextLines(s, k, v));
      const bool expected = v == l.versions[k] || l.uncertain_versions.count({k, v}) > 0;
      if (!whole || !expected || !boxes.empty()) {
        crash::Finding(who + "text " + std::to_string(TextArticle(s, k)) + " reads as version " +
                       std::to_string(v) + (whole ? "" : " (damaged)") + ", confirmed " +
                       std::to_string(l.versions[k]));
        ++(whole ? figures_.lost : figures_.damaged);
        boxes.clear();
      }
    }
  }

  crash::Options options_;
  std::mt19937_64 random_;
  crash::TempDir dir_;
  crash::Figures figures_;
  Ledger ledgers_[kStations];
  std::unique_ptr<Child> children_[kStations];
  // A station of the parent's that asks for the locks of a killed one.
  crash::Station prober_;
  std::unique_ptr<tables::Cursor> probe_carts_, probe_texts_;
  std::chrono::milliseconds longest_lock_{0};
};

}  // namespace

int main(int argc, char** argv) {
  const crash::Options options = crash::ParseOptions(argc, argv, 60, 0, 8, 0);
  return StationsCrash(options).Run();
}
