#include "model/topic_card_set.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/table_lock.h"
#include "platform/streams/collection_header.h"
#include "platform/streams/cp866.h"
#include "platform/streams/string_collection.h"
#include "tables/net_locks.h"

namespace model {
namespace {

using namespace streams::literals;
using model::CardRecord;
using tables::ResultCode;
namespace code = tables::code;

// Field numbers of "carts".
enum CartsField {
  kTopic = 1,
  kArticleNo = 2,
  kTitle = 3,
  kInfo1 = 4,
  kInfo2 = 5,
  kMarkFirst = 6,
  kMarkSecond = 7,
  kDate = 8,
};

constexpr int kListLimit = 8;
constexpr int kListDelta = 8;

// The number with its sign changed, when that is a 32-bit number (a stored -2^31 is not).
// Whether a read failed on a value stored in a wrong form (another program's doing), so that
// only that row is lost, not the rest of the table.
bool IsUnreadableValue(ResultCode rc) {
  return rc == code::kStoredValueInvalid || rc == code::kValueOutOfRange;
}

constexpr std::string_view kCardWord = "Карточка"_cp;
constexpr std::string_view kUnreadableCard =
    " не читается и пропущена: в ней значение неверного вида."_cp;
constexpr std::string_view kCardsLeftOut = "\nПропущено карточек: "_cp;

// The rows of one load that could not be read, told once at its end.
class UnreadableCards {
 public:
  void Note(const tables::Record& record) {
    if (count_++ > 0) return;
    bool blank = true;
    std::int32_t number = 0;
    if (record.GetInt32(kArticleNo, &number, &blank) == code::kOk && !blank) first_ = number;
  }
  void Report(const Reporter& reporter) const {
    if (count_ == 0) return;
    std::string text(kCardWord);
    if (first_) text += " " + std::to_string(*first_);
    text += kUnreadableCard;
    if (count_ > 1) text += std::string(kCardsLeftOut) + std::to_string(count_) + ".";
    reporter.Notice(text);
  }

 private:
  int count_ = 0;
  std::optional<std::int32_t> first_;
};

std::optional<std::int32_t> Negated(std::int32_t number) {
  if (number == std::numeric_limits<std::int32_t>::min()) return std::nullopt;
  return -number;
}

}  // namespace

TopicCardSet::TopicCardSet(tables::Cursor& cursor, std::int16_t topic, const Reporter& reporter)
    : cursor_(cursor), topic_(topic), reporter_(reporter) {}

std::int32_t TopicCardSet::RowCount() {
  std::int32_t count = 0;
  if (ShowEngineError(cursor_, cursor_.RecordCount(&count)) != code::kOk) return 0;
  return count;
}

std::unique_ptr<CardRecord> TopicCardSet::ReadCard(std::int16_t topic, bool* withdrawn,
                                                   ResultCode* error) {
  return CardOfRecord(cursor_.ReadCurrent(), topic, withdrawn, error);
}

std::unique_ptr<CardRecord> TopicCardSet::CardInBuffer(std::int16_t topic, bool* withdrawn,
                                                       ResultCode* error) {
  return CardOfRecord(code::kOk, topic, withdrawn, error);
}

std::unique_ptr<CardRecord> TopicCardSet::CardOfRecord(ResultCode rc, std::int16_t topic,
                                                       bool* withdrawn, ResultCode* error) {
  *withdrawn = false;
  if (error != nullptr) *error = code::kOk;
  auto card = std::make_unique<CardRecord>();
  const tables::Record& record = cursor_.record();
  bool blank = false;
  std::int16_t stored_topic = 0;
  if (rc == code::kOk) rc = record.GetInt16(kTopic, &stored_topic, &blank);
  if (rc == code::kOk && stored_topic != topic) return nullptr;
  std::int32_t number = 0;
  std::string title, info1, info2, mark_first, mark_second;
  tables::Date date;
  bool date_blank = true;
  if (rc == code::kOk) rc = record.GetInt32(kArticleNo, &number, &blank);
  if (rc == code::kOk) rc = record.GetText(kTitle, &title, &blank);
  if (rc == code::kOk) rc = record.GetText(kInfo1, &info1, &blank);
  if (rc == code::kOk) rc = record.GetText(kInfo2, &info2, &blank);
  if (rc == code::kOk) rc = record.GetText(kMarkFirst, &mark_first, &blank);
  if (rc == code::kOk) rc = record.GetText(kMarkSecond, &mark_second, &blank);
  if (rc == code::kOk) rc = record.GetDate(kDate, &date, &date_blank);
  if (rc != code::kOk) {
    if (error != nullptr) {
      *error = rc;
    } else {
      (void)ShowEngineError(cursor_, rc);
    }
    return nullptr;
  }
  card->SetTopic(stored_topic);
  card->SetArticleNo(number);
  card->SetTitle(title);
  card->SetInfo1(info1);
  card->SetInfo2(info2);
  card->SetMarkFirst(mark_first);
  card->SetMarkSecond(mark_second);
  if (!date_blank) card->SetDate({date.day, date.month, date.year});
  *withdrawn = number < 0;
  return card;
}

std::unique_ptr<CardList> TopicCardSet::LoadCards(Progress& progress) {
  progress.Start("Загрузка..."_cp, RowCount());
  TableLock lock(cursor_, 2);
  if (!lock.held()) {
    progress.Finish();
    return nullptr;
  }
  tables::RefreshIfChanged(cursor_);
  auto list = std::make_unique<CardList>(kListLimit, kListDelta, &cursor_);

  // The cards are collected in table order and sorted once: inserting 16,000 cards one by one
  // into the sorted list would move half the list each time. A stable sort keeps equal titles in
  // table order, and the list puts each of them in front of the equal ones inserted before it,
  // so the result is the same as inserting in table order: the one read later first.
  std::vector<std::unique_ptr<CardRecord>> read;
  bool full = false;
  ResultCode rc = cursor_.GoToBegin();
  cursor_.record().Clear();
  if (rc == code::kOk) rc = cursor_.record().PutInt16(kTopic, topic_);
  if (rc == code::kOk) rc = cursor_.Search(static_cast<int>(tables::SearchMode::kFirstMatch), 1);
  UnreadableCards unreadable;
  if (ShowEngineError(cursor_, rc) == code::kOk) {
    bool withdrawn = false;
    ResultCode error = code::kOk;
    for (;;) {
      auto card = ReadCard(topic_, &withdrawn, &error);
      if (card == nullptr && error == code::kOk) break;  // the next topic's rows
      if (card == nullptr && !IsUnreadableValue(error)) {
        (void)ShowEngineError(cursor_, error);
        break;
      }
      progress.Step();
      if (card == nullptr) {
        unreadable.Note(cursor_.record());
      } else if (!withdrawn) {
        if (read.size() == static_cast<std::size_t>(streams::kMaxCollectionSize)) {
          // The list keeps the cards read first, as inserting in table order would.
          full = true;
          break;
        }
        read.push_back(std::move(card));
      }
      if (cursor_.Next() != code::kOk) break;
    }
  }
  // The titles are taken out once: a card finds its title through its image on every call.
  std::vector<std::pair<std::string_view, std::size_t>> order;
  order.reserve(read.size());
  for (std::size_t i = 0; i < read.size(); ++i) order.emplace_back(read[i]->Title(), i);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return streams::CompareBytes(a.first, b.first) < 0;
  });
  for (const auto& [title, i] : order) {
    const CardList::InsertResult result = list->Insert(read[i]);
    if (!result.status.ok()) {
      full = true;
      break;
    }
  }
  if (full) reporter_.Warning(kListLimitWarning);
  unreadable.Report(reporter_);
  list->ApplyMarks();
  progress.Finish();
  return list;
}

bool TopicCardSet::AddCard(CardRecord& card) {
  const std::unique_ptr<CardRecord> copy = card.Clone();
  copy->SetTopic(topic_);
  TableLock lock(cursor_, 1);
  if (!lock.held()) return false;
  tables::RefreshIfChanged(cursor_);

  std::int32_t number = 0;
  bool reuse = false;
  const ResultCode found = SearchCard(*copy, 1);
  if (found == code::kOk) {
    bool withdrawn = false;
    const std::unique_ptr<CardRecord> other = ReadCard(topic_, &withdrawn);
    if (other == nullptr) return false;
    if (withdrawn) {
      if (const std::optional<std::int32_t> taken = Negated(other->ArticleNo())) {
        number = *taken;
        reuse = true;
      }
    }
  } else if (found != code::kRecordNotFound) {
    ShowEngineError(cursor_, found);
    return false;
  }
  if (!reuse) {
    const std::int32_t count = RowCount();
    if (cursor_.last_result() != code::kOk) return false;
    if (count == std::numeric_limits<std::int32_t>::max()) {
      ShowEngineError(cursor_, code::kValueOutOfRange);
      return false;
    }
    number = count + 1;
  }
  copy->SetArticleNo(number);
  ResultCode rc = PutCard(*copy);
  if (rc == code::kOk) rc = reuse ? cursor_.UpdateCurrent() : cursor_.Append();
  if (ShowEngineError(cursor_, rc) != code::kOk) return false;
  card.SetTopic(topic_);
  card.SetArticleNo(number);
  return true;
}

bool TopicCardSet::RemoveCard(const CardRecord& card) {
  // The engine error comes after the transaction: a box waiting for the user must not keep
  // other stations from writing.
  return ShowEngineError(cursor_, cursor_.RunInTransaction([&] { return Withdraw(card); })) ==
         code::kOk;
}

tables::ResultCode TopicCardSet::Withdraw(const CardRecord& card) {
  const std::optional<std::int32_t> negated = Negated(card.ArticleNo());
  // Not a live card: negating it would bring a withdrawn card back.
  if (card.ArticleNo() <= 0 || !negated) return code::kRecordNotFound;
  ResultCode rc = SearchCard(card, 2);
  if (rc != code::kOk) return rc;
  const std::unique_ptr<CardRecord> withdrawn = card.Clone();
  withdrawn->SetArticleNo(*negated);
  // A card moved away from a topic and back again finds its earlier withdrawn row there, under
  // the very key it is to take: that older row goes, or the withdrawal would fail on the key and
  // the move would leave the card in both topics.
  const ResultCode twin = SearchCard(*withdrawn, 2);
  if (twin == code::kOk) {
    rc = cursor_.DeleteCurrent();
    if (rc == code::kOk) rc = SearchCard(card, 2);
    if (rc != code::kOk) return rc;
  } else if (twin != code::kRecordNotFound) {
    return twin;
  }
  rc = PutCard(*withdrawn);
  if (rc == code::kOk) rc = cursor_.UpdateCurrent();
  return rc;
}

bool TopicCardSet::UpdateCard(const CardRecord& card) {
  TableLock lock(cursor_, 1);
  if (!lock.held()) return false;
  tables::RefreshIfChanged(cursor_);
  const ResultCode found = SearchCard(card, 2);
  if (found == code::kRecordNotFound) return false;
  if (ShowEngineError(cursor_, found) != code::kOk) return false;
  // The search has left the card in the buffer; it becomes the row.
  return ShowEngineError(cursor_, cursor_.UpdateCurrent()) == code::kOk;
}

bool TopicCardSet::AppendCard(const CardRecord& card) {
  TableLock lock(cursor_, 1);
  if (!lock.held()) return false;
  tables::RefreshIfChanged(cursor_);
  ResultCode rc = PutCard(card);
  if (rc == code::kOk) rc = cursor_.Append();
  return ShowEngineError(cursor_, rc) == code::kOk;
}

bool TopicCardSet::MoveCard(const CardRecord& card, const CardRecord& moved) {
  TableLock lock(cursor_, 1);
  if (!lock.held()) return false;
  tables::RefreshIfChanged(cursor_);
  const ResultCode rc = cursor_.RunInTransaction([&] {
    ResultCode step = PutCard(moved);
    if (step == code::kOk) step = cursor_.Append();
    if (step == code::kOk) step = Withdraw(card);
    return step;
  });
  return ShowEngineError(cursor_, rc) == code::kOk;
}

tables::ResultCode TopicCardSet::PutCard(const CardRecord& card) {
  tables::Record& record = cursor_.record();
  record.Clear();
  ResultCode rc = record.PutInt16(kTopic, card.Topic());
  if (rc == code::kOk) rc = record.PutInt32(kArticleNo, card.ArticleNo());
  if (rc == code::kOk) rc = record.PutText(kTitle, card.Title());
  if (rc == code::kOk) rc = record.PutText(kInfo1, card.Info1());
  if (rc == code::kOk) rc = record.PutText(kInfo2, card.Info2());
  if (rc == code::kOk) rc = record.PutText(kMarkFirst, card.MarkFirst());
  if (rc == code::kOk) rc = record.PutText(kMarkSecond, card.MarkSecond());
  const model::CardDate date = card.Date();
  const tables::Date stored{date.day, date.month, date.year};
  if (rc == code::kOk && tables::IsValidDate(stored)) rc = record.PutDate(kDate, stored);
  return rc;
}

tables::ResultCode TopicCardSet::SearchCard(const CardRecord& card, int fields) {
  const ResultCode rc = PutCard(card);
  if (rc != code::kOk) return rc;
  return cursor_.Search(static_cast<int>(tables::SearchMode::kFirstMatch), fields);
}

}  // namespace model
