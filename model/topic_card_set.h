// The cards of one topic: the "carts" rows whose Topic is the topic's number.
//
// A TopicCardSet reads the topic's rows into a CardList sorted by title, and adds, updates,
// appends and withdraws single cards. A withdrawn card stays in the table with its ArticleNo
// negated (so it sorts first within its topic) and its row and number are taken over by the
// next card added to the same topic.
//
// Locks (tables/net_locks.h, nothing on a local engine): loading holds table lock kind 2, adding,
// updating, appending and moving hold kind 1, each after a refresh when the table changed;
// withdrawing takes no lock. A refused lock has been reported by the lock operation and changes
// nothing. Withdrawing and moving are one engine transaction each: a crash or a failure leaves
// every card as it was or as it is meant to be, never half-way.
// Engine errors are shown through ShowEngineError (model/reporter.h), the card list's limit
// through the Reporter.
//
// The set borrows the cursor and the reporter; both must outlive it. Every operation moves the
// cursor and overwrites its record buffer.
#pragma once

#include <cstdint>
#include <memory>

#include "model/card_list.h"
#include "model/card_record.h"
#include "model/progress.h"
#include "model/reporter.h"
#include "tables/cursor.h"

namespace model {

// The two centred lines shown once when a card list is full.
inline constexpr char kListLimitWarning[] = "\x03Sorry.\n\x03The range of list has limit.";

class TopicCardSet {
 public:
  // REQUIRES: `cursor` is a cursor on "carts".
  TopicCardSet(tables::Cursor& cursor, std::int16_t topic, const Reporter& reporter = NoReporter());
  TopicCardSet(const TopicCardSet&) = delete;
  TopicCardSet& operator=(const TopicCardSet&) = delete;

  std::int16_t topic() const { return topic_; }
  tables::Cursor& cursor() const { return cursor_; }

  // The number of rows in "carts", all topics and withdrawn cards included. An engine error is
  // shown and gives 0.
  std::int32_t RowCount();

  // The card of the cursor's current row when it belongs to `topic`, else nullptr (also when the
  // row cannot be read). A read error is shown, unless `error` is given: then it goes to *error
  // (kOk when the row was read or belongs to another topic) and nothing is shown. *withdrawn
  // tells whether its ArticleNo is negative; the card keeps the negative number. A blank Date
  // leaves the card's default date; a blank mark reads as the byte 0xFF.
  std::unique_ptr<model::CardRecord> ReadCard(std::int16_t topic, bool* withdrawn,
                                              tables::ResultCode* error = nullptr);
  // The same for the record the cursor's buffer holds already (read in full), without reading
  // it again.
  std::unique_ptr<model::CardRecord> CardInBuffer(std::int16_t topic, bool* withdrawn,
                                                  tables::ResultCode* error = nullptr);

  // The topic's live cards sorted by title, equal titles the one read later first; duplicates
  // on, no settings file. `progress` gets the title "Загрузка..." and RowCount() as its total, and
  // one step per row of the topic. A topic without rows shows the engine error 89 and gives an
  // empty list. A row of the topic that cannot be read (a value another program stored in a
  // wrong form) is left out, and the load goes on with the rows after it; one notice per load
  // names the first such card and how many there were. The list holds at most
  // streams::kMaxCollectionSize cards: the cards read first; for the rest the limit warning is
  // shown once. nullptr only when the table lock is refused.
  std::unique_ptr<CardList> LoadCards(Progress& progress = NoProgress());

  // Stores `card` in this set's topic: in the first withdrawn row of the topic, whose number
  // (made positive) it takes, or else as a new row numbered RowCount() + 1. On success the card's
  // Topic and ArticleNo are the stored ones and the result is true; on failure (lock refused,
  // engine error shown) the card is unchanged and the result false.
  bool AddCard(model::CardRecord& card);

  // Withdraws the stored card with `card`'s Topic and ArticleNo: its row is rewritten from
  // `card` with the number negated. An older withdrawn row of the same topic and number (the
  // card was withdrawn there before and came back) is deleted first, so the withdrawal cannot
  // fail on the key. No lock, no refresh. A card that is not stored (89) or is withdrawn already
  // gives the engine error and false.
  bool RemoveCard(const model::CardRecord& card);

  // Rewrites the stored card with `card`'s Topic and ArticleNo from `card`; true when there was
  // one and it was rewritten.
  bool UpdateCard(const model::CardRecord& card);

  // Appends `card` as a new row as it is (its own Topic and ArticleNo); true when stored.
  bool AppendCard(const model::CardRecord& card);

  // Moves the stored card `card` (of its own Topic) here as `moved` (the same card, with this
  // set's topic): appends `moved` as AppendCard does and withdraws `card` as RemoveCard does, in
  // one transaction, so the card is live in exactly one of the two topics however it ends.
  // True when both happened; otherwise nothing has changed (a refused lock has been reported, an
  // engine error shown once the transaction was undone).
  bool MoveCard(const model::CardRecord& card, const model::CardRecord& moved);

 private:
  // The card of the buffer after a read that gave `rc`.
  std::unique_ptr<model::CardRecord> CardOfRecord(tables::ResultCode rc, std::int16_t topic,
                                                  bool* withdrawn, tables::ResultCode* error);
  // Clears the record buffer and puts the eight fields of `card`. A date that is no calendar
  // date leaves the field blank.
  tables::ResultCode PutCard(const model::CardRecord& card);
  // Puts `card` and searches on its first `fields` key fields in mode 0.
  tables::ResultCode SearchCard(const model::CardRecord& card, int fields);
  // RemoveCard's writes, inside the caller's transaction; shows nothing.
  tables::ResultCode Withdraw(const model::CardRecord& card);

  tables::Cursor& cursor_;
  std::int16_t topic_;
  const Reporter& reporter_;
};

}  // namespace model
