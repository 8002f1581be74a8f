#include "model/card_search.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <unordered_set>
#include <utility>

#include "model/search_folding.h"
#include "model/store_file.h"
#include "model/text_words.h"
#include "model/topic_card_set.h"
#include "platform/streams/collection_header.h"
#include "platform/streams/cp866.h"
#include "platform/streams/file_stream.h"
#include "tables/text_matcher.h"

namespace model {
namespace {

using namespace streams::literals;
using tables::ResultCode;
namespace code = tables::code;

// Fields of a "carts" row.
constexpr int kCartsTopic = 1;
constexpr int kCartsArticleNo = 2;
constexpr int kCartsTitle = 3;

// A search result list grows one card at a time and keeps no equal titles.
constexpr int kResultLimit = 1;
constexpr int kResultDelta = 1;

constexpr std::string_view kSearchTitle = "Поиск..."_cp;

// The hits of one search, collected in table order and sorted once at the end: the first card
// met with a title is the one kept, as inserting each into the sorted list would keep it,
// without moving half the list for every hit.
class Hits {
 public:
  // A hit is a card whose folded title holds `folded_text` (every card when it is empty).
  Hits(tables::Cursor& carts, std::string folded_text, const Reporter& reporter)
      : carts_(carts), reporter_(reporter), matcher_(SearchFoldTable(), std::move(folded_text)) {}

  // The row in the cursor's buffer (read with at least Topic, ArticleNo and Title; in full when
  // `whole`): a hit when its folded title holds the text, its card is live and no equal title
  // came before.
  void Offer(bool whole) {
    const tables::Record& record = carts_.record();
    bool blank = false;
    bool holds = false;
    std::int32_t number = 0;
    std::int16_t topic = 0;
    // A value another program stored in the wrong form is no title to find.
    if (record.TextHolds(kCartsTitle, matcher_, &holds) != code::kOk || !holds) return;
    if (record.GetText(kCartsTitle, &title_, &blank) != code::kOk) return;
    if (record.GetInt32(kCartsArticleNo, &number, &blank) != code::kOk || number < 0) return;
    if (full_ || titles_.contains(title_)) return;
    if (hits_.size() == static_cast<std::size_t>(streams::kMaxCollectionSize)) {
      full_ = true;
      return;
    }
    if (record.GetInt16(kCartsTopic, &topic, &blank) != code::kOk) return;
    std::unique_ptr<CardRecord> card = ResultCard(topic, whole);
    if (card == nullptr) return;
    titles_.insert(title_);
    hits_.push_back(std::move(card));
  }

  bool full() const { return full_; }
  tables::TextMatcher& matcher() { return matcher_; }

  std::unique_ptr<CardList> Finish() {
    auto list = std::make_unique<CardList>(kResultLimit, kResultDelta, &carts_);
    list->set_duplicates(false);
    std::vector<std::pair<std::string_view, std::size_t>> order;
    order.reserve(hits_.size());
    for (std::size_t i = 0; i < hits_.size(); ++i) order.emplace_back(hits_[i]->Title(), i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
      return streams::CompareBytes(a.first, b.first) < 0;
    });
    for (const auto& entry : order) {
      const CardList::InsertResult inserted = list->Insert(hits_[entry.second]);
      if (!inserted.status.ok()) full_ = true;
    }
    if (full_) reporter_.Warning(kListLimitWarning);
    return list;
  }

 private:
  // The live card of the cursor's row, topic cleared; null when the row cannot be read again.
  std::unique_ptr<CardRecord> ResultCard(std::int16_t topic, bool whole) {
    TopicCardSet set(carts_, topic, reporter_);
    bool withdrawn = false;
    std::unique_ptr<CardRecord> card =
        whole ? set.CardInBuffer(topic, &withdrawn) : set.ReadCard(topic, &withdrawn);
    if (card == nullptr || withdrawn) return nullptr;
    card->SetTopic(0);
    return card;
  }

  tables::Cursor& carts_;
  const Reporter& reporter_;
  std::vector<std::unique_ptr<CardRecord>> hits_;
  std::unordered_set<std::string> titles_;
  bool full_ = false;
  tables::TextMatcher matcher_;
  std::string title_;
};

// Every row of the table, reading the three fields a hit is told by; the rows whose title the
// matcher rules out on the bytes the database holds are passed over unread.
void ScanTable(tables::Cursor& carts, Progress& progress, Hits* hits) {
  TopicCardSet all_topics(carts, 0);
  progress.Start(kSearchTitle, all_topics.RowCount());
  std::int64_t passed = 0;
  std::int64_t stepped = 0;
  auto step_to = [&](std::int64_t rows) {
    if (rows > stepped) progress.Advance(rows - stepped);
    stepped = std::max(stepped, rows);
  };
  std::int64_t handed = 0;
  const ResultCode rc = carts.ScanRows(
      {kCartsTopic, kCartsArticleNo, kCartsTitle},
      [&] {
        step_to(passed + ++handed);
        hits->Offer(false);
        return !hits->full();  // no later row can change a full list
      },
      {kCartsTitle, &hits->matcher()}, &passed);
  step_to(passed + handed);
  if (rc != code::kEndOfTable && rc != code::kOk) (void)ShowEngineError(carts, rc);
}

// The rows of `keys`, in their order, each looked up by its key; a key no card has any more is
// passed over. They are read within one read of the database, which makes each look-up a few
// microseconds. False when the engine failed (shown).
bool ReadRows(tables::Cursor& carts, const std::vector<tables::CardKey>& keys, Progress& progress,
              Hits* hits) {
  progress.Start(kSearchTitle, static_cast<std::int32_t>(std::min<std::size_t>(
                                   keys.size(), std::numeric_limits<std::int32_t>::max())));
  tables::Record& record = carts.record();
  auto read = [&]() -> ResultCode {
    for (const tables::CardKey& key : keys) {
      if (hits->full()) break;  // no later card can change a full list
      progress.Step();
      // A key outside the fields' ranges is no card a search can find.
      if (key.topic < std::numeric_limits<std::int16_t>::min() ||
          key.topic > std::numeric_limits<std::int16_t>::max() ||
          key.article < std::numeric_limits<std::int32_t>::min() ||
          key.article > std::numeric_limits<std::int32_t>::max()) {
        continue;
      }
      record.Clear();
      ResultCode rc = record.PutInt16(kCartsTopic, static_cast<std::int16_t>(key.topic));
      if (rc == code::kOk) {
        rc = record.PutInt32(kCartsArticleNo, static_cast<std::int32_t>(key.article));
      }
      if (rc == code::kOk) rc = carts.Search(static_cast<int>(tables::SearchMode::kFirstMatch), 2);
      if (rc == code::kRecordNotFound) continue;
      if (rc == code::kOk) rc = carts.ReadCurrent();
      if (rc == code::kRecordDeleted) continue;
      if (rc != code::kOk) return rc;
      hits->Offer(true);
    }
    return code::kOk;
  };
  tables::Database* database = carts.database();
  const ResultCode rc = database != nullptr ? database->RunReading(read) : code::kCursorClosed;
  return ShowEngineError(carts, rc) == code::kOk;
}

// The candidates of the title index, brought up to date first; false when it cannot give them.
bool IndexCandidates(tables::TitleIndex& index, std::string_view folded_text, Progress& progress,
                     std::vector<tables::CardKey>* keys) {
  {
    ProgressSteps steps(progress, "Индексация заголовков..."_cp);
    if (index.Update([&steps](std::int64_t done, std::int64_t total) { steps(done, total); }) !=
        code::kOk) {
      return false;
    }
  }
  return index.Candidates(folded_text, keys) == code::kOk;
}

}  // namespace

std::unique_ptr<tables::TitleIndex> OpenTitleIndex(tables::Database& database) {
  std::unique_ptr<tables::TitleIndex> index;
  if (tables::TitleIndex::Open(database, SearchFoldTable(), &index) != code::kOk) return nullptr;
  return index;
}

std::unique_ptr<CardList> SearchCards(tables::Cursor& carts, std::string_view text,
                                      Progress& progress, const Reporter& reporter,
                                      tables::TitleIndex* index) {
  const std::string folded_text = FoldForSearch(text);
  Hits hits(carts, folded_text, reporter);
  if (text.empty()) return hits.Finish();
  std::vector<tables::CardKey> keys;
  // The index answers only once it holds every change; whatever keeps it from answering (a
  // station holding the database for long, a damaged index) leaves the search to the scan.
  if (index != nullptr && folded_text.size() >= tables::TitleIndex::kShortestText &&
      IndexCandidates(*index, folded_text, progress, &keys)) {
    (void)ReadRows(carts, keys, progress, &hits);
  } else {
    ScanTable(carts, progress, &hits);
  }
  std::unique_ptr<CardList> list = hits.Finish();
  progress.Finish();
  return list;
}

std::unique_ptr<CardList> SearchCardsByWords(tables::Cursor& carts, ArticleTextIndex& index,
                                             const std::vector<std::string>& words,
                                             Progress& progress, const Reporter& reporter) {
  Hits hits(carts, std::string(), reporter);
  std::vector<tables::CardKey> keys;
  if (!words.empty()) {
    const ResultCode rc = index.Cards(words, &keys);
    if (rc == code::kOk) {
      (void)ReadRows(carts, keys, progress, &hits);
      progress.Finish();
    } else {
      (void)ShowEngineError(carts, rc);
    }
  }
  return hits.Finish();
}

namespace {

// Whether each of `words` begins a word of `held` (both folded).
bool HoldsEveryWord(const std::vector<std::string>& held, const std::vector<std::string>& words) {
  return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
    return std::any_of(held.begin(), held.end(),
                       [&](const std::string& mine) { return mine.starts_with(word); });
  });
}

// The articles of `texts` whose displayed text holds every one of `words`; false when the
// engine failed (shown).
bool ArticlesHolding(tables::Cursor& texts, const std::string& store_file,
                     const ArticleTextIndex::ShowLines& show, const std::vector<std::string>& words,
                     Progress& progress, std::unordered_set<ArticleNo>* found) {
  std::vector<StoredRow> rows;
  const ResultCode rc = ReadStoredRows(texts, &rows);
  if (rc != code::kOk) {
    (void)ShowEngineError(texts, rc);
    return false;
  }
  std::unique_ptr<StoreFile> file;
  std::uint64_t size = 0;
  // No store file: no article has a text.
  if (!StoreFile::Open(texts, store_file, StoreFile::Mode::kRead, StoreFile::Missing::kFail, &file)
           .ok() ||
      !file->Size(&size).ok()) {
    return true;
  }
  progress.Start(kSearchTitle, static_cast<std::int32_t>(std::min<std::size_t>(
                                   rows.size(), std::numeric_limits<std::int32_t>::max())));
  std::string record;
  for (const StoredRow& row : rows) {
    progress.Step();
    if (row.offset < 0 || row.size <= 0 ||
        static_cast<std::uint64_t>(row.offset) + static_cast<std::uint64_t>(row.size) > size ||
        !file->ReadAt(static_cast<std::uint64_t>(row.offset), static_cast<std::size_t>(row.size),
                      &record)
             .ok()) {
      continue;
    }
    const std::unique_ptr<streams::Streamable> object = ParseStoredRecord(record);
    if (object == nullptr) continue;
    std::vector<std::string> lines = LinesOf(*object);
    if (show) show(lines);
    if (HoldsEveryWord(FoldedWords(lines), words)) found->insert(row.article);
  }
  return true;
}

}  // namespace

std::unique_ptr<CardList> SearchCardsInTexts(tables::Cursor& carts, tables::Cursor& texts,
                                             const std::string& store_file,
                                             const ArticleTextIndex::ShowLines& show,
                                             const std::vector<std::string>& words,
                                             Progress& progress, const Reporter& reporter) {
  Hits hits(carts, std::string(), reporter);
  std::unordered_set<ArticleNo> articles;
  if (!words.empty() && ArticlesHolding(texts, store_file, show, words, progress, &articles) &&
      !articles.empty()) {
    TopicCardSet all_topics(carts, 0);
    progress.Start(kSearchTitle, all_topics.RowCount());
    const ResultCode rc = carts.ScanRows({kCartsTopic, kCartsArticleNo, kCartsTitle}, [&] {
      progress.Step();
      std::int32_t number = 0;
      bool blank = false;
      if (carts.record().GetInt32(kCartsArticleNo, &number, &blank) == code::kOk &&
          articles.contains(number)) {
        hits.Offer(false);
      }
      return !hits.full();
    });
    if (rc != code::kEndOfTable && rc != code::kOk) (void)ShowEngineError(carts, rc);
  }
  std::unique_ptr<CardList> list = hits.Finish();
  progress.Finish();
  return list;
}

streams::Status SaveSearchResults(const CardList& list, const std::string& native_path) {
  const std::string temp = native_path + ".new";
  streams::FileStream out(temp, streams::FileMode::kCreate);
  if (out.ok()) out.WriteObject(list);
  streams::Status status = out.Close();
  if (status.ok() && std::rename(temp.c_str(), native_path.c_str()) != 0) {
    status = streams::Status::IoError("cannot replace " + native_path, errno);
  }
  if (!status.ok()) std::remove(temp.c_str());
  return status;
}

std::unique_ptr<CardList> ReadSearchResults(const std::string& native_path,
                                            const streams::TypeRegistry& registry,
                                            streams::Status* status) {
  streams::FileStream in(native_path, streams::FileMode::kRead);
  in.set_registry(registry);
  std::unique_ptr<CardList> list;
  if (in.ok()) list = in.ReadObjectAs<CardList>();
  if (list == nullptr && in.ok())
    in.SetError(streams::Status::Corrupt(native_path + " holds no card list"));
  if (status != nullptr) *status = in.status();
  (void)in.Close();
  return list;
}

}  // namespace model
