/*
 * Answers the builder's questions about article numbers, names and cards, and runs its changes
 * under table locks. The lookups share the cursors they are given: each moves the cursor and
 * overwrites its record buffer, so nothing read earlier from that buffer survives a call. Numbers
 * are compared by magnitude when a free one is sought, and with their sign when live cards are
 * wanted. RunLockedChange takes the locks, runs the work as one transaction, and folds notices and
 * errors into a single message.
 */
#include "builder/builder_tables.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "builder/messages.h"
#include "model/references.h"
#include "model/topic_card_set.h"
#include "platform/streams/cp866.h"
#include "tables/engine.h"
#include "tables/net_locks.h"

namespace builder {

namespace code = tables::code;

namespace {

constexpr int kFirstMatch = static_cast<int>(tables::SearchMode::kFirstMatch);

// Calls `visit` with the buffer holding each row of `cursor` in key order, until it returns
// false. A row that cannot be read is skipped.
void ForEachRow(tables::Cursor& cursor, const std::function<bool(const tables::Record&)>& visit) {
  // The cursor starts ahead of the first row, so Next comes before the first read.
  if (cursor.GoToBegin() != code::kOk) return;
  while (cursor.Next() == code::kOk) {
    if (cursor.ReadCurrent() != code::kOk) continue;
    if (!visit(cursor.record())) return;
  }
}

// A blank or unreadable field gives 0, which the callers treat as no article: it never raises the
// highest number and never counts as a live card.
std::int32_t Int32Field(const tables::Record& record, int field) {
  std::int32_t value = 0;
  bool blank = false;
  if (record.GetInt32(field, &value, &blank) != code::kOk || blank) return 0;
  return value;
}

// The magnitude of an article number as a 64-bit value (a withdrawn card carries it negated).
std::int64_t Magnitude(std::int32_t number) { return std::llabs(std::int64_t{number}); }

// Matches on the first key field alone and leaves the cursor moved, with its buffer changed.
bool HasKey(tables::Cursor& cursor, std::int32_t key) {
  cursor.record().Clear();
  return cursor.record().PutInt32(1, key) == code::kOk &&
         cursor.Search(kFirstMatch, 1) == code::kOk;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace

// Each line gets its own centring mark; without a known holder the second line is left out.
std::string LockedMessage(std::string_view holder) {
  std::string text = std::string(1, model::kCentre) + tables::kLockedByOtherUser;
  if (!holder.empty()) {
    text += '\n';
    text += model::kCentre;
    text += holder;
  }
  return text;
}

// Locks are taken in the order given. If one is refused, those already held are released and
// `work` does not run, so a change never starts with part of its locks.
ChangeOutcome RunLockedChange(
    tables::Database& database, const std::vector<NeededLock>& locks,
    const std::function<tables::ResultCode(const model::Reporter& reporter, std::string* refusal)>&
        work) {
  std::vector<NeededLock> taken;
  const auto release = [&taken] {
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
      (void)it->cursor->UnlockTable(it->kind);
    }
    taken.clear();
  };
  for (const NeededLock& lock : locks) {
    const tables::ResultCode rc = lock.cursor->LockTable(lock.kind);
    if (rc == code::kOk) {
      taken.push_back(lock);
      continue;
    }
    release();
    if (rc == code::kTableLocked) return {false, LockedMessage(lock.cursor->lock_holder())};
    return {false, std::string(1, model::kCentre) + tables::ErrorReportText(rc)};
  }

  std::vector<std::string> messages;
  model::Reporter collector;
  collector.notice = [&messages](std::string_view text) { messages.emplace_back(text); };
  collector.warning = collector.notice;
  tables::Engine& engine = database.engine();
  const tables::NetReporter shown = engine.net_reporter();
  // During the transaction the engine's network notices go into `messages` along with those of
  // `work`; the earlier reporter is put back before the locks are released.
  engine.set_net_reporter({collector.notice, collector.notice});
  std::string refusal;
  const tables::ResultCode rc =
      database.RunInTransaction([&] { return work(collector, &refusal); });
  engine.set_net_reporter(shown);
  release();

  ChangeOutcome outcome;
  outcome.done = rc == code::kOk;
  if (!outcome.done) {
    // The refusal stands first, ahead of notices gathered earlier. The general text for `rc` is
    // used only when nothing else explains the failure.
    if (!refusal.empty()) {
      messages.insert(messages.begin(), refusal);
    } else if (messages.empty()) {
      messages.push_back(std::string(1, model::kCentre) + tables::ErrorReportText(rc));
    }
    // A write that another station's lock stopped: say who that is.
    if ((rc == code::kTableLocked || rc == code::kRecordLocked) &&
        !database.lock_holder().empty()) {
      messages.push_back(LockedMessage(database.lock_holder()));
    }
  }
  outcome.message = Joined(messages);
  return outcome;
}

// Takes one more than the highest magnitude in the four tables, so gaps are not filled. With texts
// up to 120 and a withdrawn card at -125 the result is 126; with empty tables it is 1.
ArticleNo NextFreeArticleNumber(const BuilderTables& tables) {
  std::int64_t highest = 0;
  const auto note = [&highest](std::int32_t number) {
    highest = std::max(highest, Magnitude(number));
    return true;
  };
  ForEachRow(*tables.texts, [&](const tables::Record& r) { return note(Int32Field(r, 1)); });
  ForEachRow(*tables.numfile, [&](const tables::Record& r) { return note(Int32Field(r, 1)); });
  ForEachRow(*tables.filename, [&](const tables::Record& r) { return note(Int32Field(r, 2)); });
  ForEachRow(*tables.carts, [&](const tables::Record& r) { return note(Int32Field(r, 2)); });
  // Tested in 64 bits before the cast, because 2147483647 has no successor in 32 bits. The 0
  // returned then is a number ArticleNumberProblem refuses.
  if (highest >= INT32_MAX) return 0;
  return static_cast<ArticleNo>(highest + 1);
}

// An empty string means the number is free. Texts and numfile are searched by key; filename and
// carts hold the number in their second field, so they are scanned, and the first use found
// decides the message.
std::string ArticleNumberProblem(const BuilderTables& tables, ArticleNo number) {
  if (number <= 0) return std::string(text::kArticleNumberRange);
  if (HasKey(*tables.texts, number)) {
    return text::NumberTakenByText(number, model::ArticleTitle(*tables.texts, number));
  }
  if (HasKey(*tables.numfile, number)) return text::NumberTakenByNumfile(number);
  bool named = false;
  ForEachRow(*tables.filename, [&](const tables::Record& r) {
    named = Int32Field(r, 2) == number;
    return !named;
  });
  if (named) return text::NumberTakenByFilename(number);
  // -1 stands for no card found, so that topic 0 still counts as a hit.
  std::int32_t card_topic = -1;
  std::string card_title;
  ForEachRow(*tables.carts, [&](const tables::Record& r) {
    // A withdrawn card keeps its number taken: a row with -57 blocks 57.
    if (Magnitude(Int32Field(r, 2)) != number) return true;
    std::int16_t topic = 0;
    bool blank = false;
    (void)r.GetInt16(1, &topic, &blank);
    (void)r.GetText(3, &card_title, &blank);
    card_topic = topic;
    return false;
  });
  if (card_topic >= 0) return text::NumberTakenByCard(number, card_title, card_topic);
  return {};
}

// A name that is found but has a blank number gives 0, not nullopt.
std::optional<ArticleNo> ArticleOfName(tables::Cursor& filename, std::string_view name) {
  filename.record().Clear();
  if (filename.record().PutText(1, name) != code::kOk ||
      filename.Search(kFirstMatch, 1) != code::kOk || filename.ReadCurrent() != code::kOk) {
    return std::nullopt;
  }
  return Int32Field(filename.record(), 2);
}

// Works in two passes, because loading a card moves the same cursor the scan depends on. The first
// only collects topics; the exact comparison leaves out withdrawn cards, whose number is negative.
std::vector<std::unique_ptr<model::CardRecord>> CardsOfArticle(tables::Cursor& carts,
                                                               ArticleNo article) {
  std::vector<std::int16_t> topics;
  ForEachRow(carts, [&](const tables::Record& r) {
    std::int16_t topic = 0;
    bool blank = false;
    if (Int32Field(r, 2) == article && r.GetInt16(1, &topic, &blank) == code::kOk) {
      topics.push_back(topic);
    }
    return true;
  });
  std::vector<std::unique_ptr<model::CardRecord>> cards;
  for (std::int16_t topic : topics) {
    model::TopicCardSet set(carts, topic);
    // Both key fields are set, so the cursor stands on this article's card in the topic before
    // ReadCard; a row no longer found is skipped.
    carts.record().Clear();
    if (carts.record().PutInt16(1, topic) != code::kOk ||
        carts.record().PutInt32(2, article) != code::kOk ||
        carts.Search(kFirstMatch, 2) != code::kOk) {
      continue;
    }
    bool withdrawn = false;
    tables::ResultCode error = code::kOk;
    std::unique_ptr<model::CardRecord> card = set.ReadCard(topic, &withdrawn, &error);
    if (card != nullptr && !withdrawn) cards.push_back(std::move(card));
  }
  return cards;
}

// Rows of a topic lie together in key order, so counting begins at the first match and stops at
// the next topic. Rows (4,-12), (4,10), (4,15), (5,3) give 2 for topic 4.
int LiveCardCount(tables::Cursor& carts, std::int16_t topic) {
  carts.record().Clear();
  if (carts.record().PutInt16(1, topic) != code::kOk || carts.Search(kFirstMatch, 1) != code::kOk) {
    return 0;
  }
  int count = 0;
  do {
    // In a do-while, `continue` goes to the condition, so Next still moves past the unreadable
    // row.
    if (carts.ReadCurrent() != code::kOk) continue;
    std::int16_t row_topic = 0;
    bool blank = false;
    if (carts.record().GetInt16(1, &row_topic, &blank) != code::kOk || row_topic != topic) break;
    if (Int32Field(carts.record(), 2) > 0) ++count;
  } while (carts.Next() == code::kOk);
  return count;
}

// Lists one live card per article, the first readable one in key order: an article in topics 2 and
// 7 is shown by its card in topic 2. If the cursor cannot be rewound the list is empty, not null.
std::unique_ptr<model::CardList> ArticleCardList(tables::Cursor& carts) {
  auto list = std::make_unique<model::CardList>(8, 8, &carts);
  std::set<ArticleNo> listed;
  if (carts.GoToBegin() != code::kOk) return list;
  while (carts.Next() == code::kOk) {
    if (carts.ReadCurrent() != code::kOk) continue;
    std::int16_t topic = 0;
    bool blank = false;
    if (carts.record().GetInt16(1, &topic, &blank) != code::kOk) continue;
    const ArticleNo article = Int32Field(carts.record(), 2);
    if (article <= 0 || listed.count(article) != 0) continue;
    model::TopicCardSet set(carts, topic);
    bool withdrawn = false;
    tables::ResultCode error = code::kOk;
    std::unique_ptr<model::CardRecord> card = set.ReadCard(topic, &withdrawn, &error);
    if (card == nullptr || withdrawn) continue;
    // Marked only once the card has loaded, so after a failed read a card of the same article in a
    // later topic can take its place.
    listed.insert(article);
    if (!list->Insert(card).inserted) break;  // the list is full
  }
  return list;
}

}  // namespace builder
