/*
 * Runs TopicCardSet against a database table of cards, where a card's key is its topic and number
 * and a withdrawn card is a row whose number is negated. Tests put rows in with plain SQL, act
 * through a set built on an open cursor, then read the table back with SQL, so stored results are
 * checked apart from the class under test. Messages meant for the user collect in boxes_, and
 * tests compare them as strictly as the rows, an empty box included. A second fixture opens two
 * stations on the table to exercise locks and changes made elsewhere.
 */
#include "model/topic_card_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/streams/cp866.h"
#include "tests/model/store_database.h"

namespace model {
namespace {

using namespace streams::literals;
using model::CardRecord;
using testing::EngineErrorBox;
namespace code = tables::code;

// Records what a progress window would show.
class RecordedProgress : public Progress {
 public:
  void Start(std::string_view title, std::int32_t total) override {
    title_ = title;
    total_ = total;
    ++starts_;
  }
  void Step() override { ++steps_; }
  void Finish() override { ++finishes_; }

  std::string title_;
  // Starts at -1 so that a total of 0 can be told from Start never having been called.
  std::int32_t total_ = -1;
  int starts_ = 0;
  int steps_ = 0;
  int finishes_ = 0;
};

class TopicCardSetTest : public testing::StoreDatabaseTest {
 protected:
  // A fatal failure in the base SetUp returns from that function alone, so it has to be tested
  // here before station_ is used.
  void SetUp() override {
    StoreDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    carts_ = station_.OpenCursor("carts");
  }

  // A stored row written as another program would write it.
  void Row(int topic, int number, const std::string& title_utf8,
           const char* rest = "NULL, NULL, NULL, NULL, NULL") {
    // The title goes between quotes unescaped, so it must not contain a single quote. The rest
    // argument is raw SQL for the last five columns in table order: Info1, Info2, MarkFirst,
    // MarkSecond, Date.
    Sql("INSERT INTO carts VALUES (" + std::to_string(topic) + ", " + std::to_string(number) +
        ", '" + title_utf8 + "', " + rest + ")");
  }
  std::string Count() { return SqlValue("SELECT count(*) FROM carts"); }

  // Keeps the list's order, so one comparison checks both which cards were loaded and how they
  // were sorted.
  static std::vector<std::int32_t> Numbers(const CardList& list) {
    std::vector<std::int32_t> numbers;
    for (std::size_t i = 0; i < list.size(); ++i) numbers.push_back(list.At(i).ArticleNo());
    return numbers;
  }

  // Sets are built on a reference to this cursor. Owned by the fixture, it outlives the sets made
  // in a test body.
  std::unique_ptr<tables::Cursor> carts_;
};

TEST_F(TopicCardSetTest, ReadCardGivesEveryFieldOfTheRowAndNothingForAnotherTopic) {
  Row(3, 7, "Заголовок", "'Первое', 'second', NULL, 'Б', '1999-12-31'");
  TopicCardSet set(*carts_, 3, reporter_);
  // ReadCard takes the row the cursor stands on, so the test first positions it by a key with just
  // the topic filled in.
  carts_->record().Clear();
  ASSERT_EQ(carts_->record().PutInt16(1, 3), code::kOk);
  ASSERT_EQ(carts_->Search(0, 1), code::kOk);

  // Starts as true so that the false expected below proves ReadCard wrote the flag.
  bool withdrawn = true;
  const std::unique_ptr<CardRecord> card = set.ReadCard(3, &withdrawn);
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(withdrawn);
  EXPECT_EQ(card->Topic(), 3);
  EXPECT_EQ(card->ArticleNo(), 7);
  EXPECT_EQ(card->Title(), "Заголовок"_cp);
  EXPECT_EQ(card->Info1(), "Первое"_cp);
  EXPECT_EQ(card->Info2(), "second");
  EXPECT_EQ(card->MarkFirst(), "\xFF") << "a blank mark reads as the byte 0xFF";
  EXPECT_EQ(card->MarkSecond(), "Б"_cp);
  EXPECT_EQ(card->Date(), (model::CardDate{31, 12, 1999}));

  // The cursor still stands on the row of topic 3. Asking for topic 4 gives null with no message:
  // a row of another topic is an ordinary outcome, not an error.
  EXPECT_EQ(set.ReadCard(4, &withdrawn), nullptr);
  EXPECT_FALSE(withdrawn);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TopicCardSetTest, LoadCardsSortsByTitleBytesWithTheCardReadLaterFirstAmongEqualTitles) {
  Row(1, 1, "beta");
  Row(1, 2, "Альфа");  // Cyrillic bytes are above Latin ones in code page 866
  Row(1, 3, "alpha");
  Row(1, 4, "beta");
  Row(1, 5, "alph");  // a prefix sorts first
  Row(1, 6, "beta");
  Row(2, 7, "aaa");  // another topic
  TopicCardSet set(*carts_, 1, reporter_);
  const std::unique_ptr<CardList> list = set.LoadCards();
  ASSERT_NE(list, nullptr);
  // The "beta" cards are read as 1, 4, 6 and come out as 6, 4, 1, because a card goes in ahead of
  // those with an equal title. "alph" and "alpha" precede them and the Cyrillic title ends the
  // list.
  EXPECT_EQ(Numbers(*list), (std::vector<std::int32_t>{5, 3, 6, 4, 1, 2}));
  EXPECT_TRUE(list->duplicates());
  EXPECT_EQ(list->cursor(), carts_.get());
  EXPECT_EQ(list->min_attribute(), 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TopicCardSetTest, LoadCardsLeavesOutWithdrawnCardsAndAnAllWithdrawnTopicIsEmptyWithoutABox) {
  Row(1, -1, "withdrawn");
  Row(1, 2, "live");
  Row(1, -3, "also withdrawn");
  Row(1, 4, "also live");
  Row(2, -5, "gone");
  Row(2, -6, "gone too");

  std::unique_ptr<CardList> list = TopicCardSet(*carts_, 1, reporter_).LoadCards();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Numbers(*list), (std::vector<std::int32_t>{4, 2}));

  // Topic 2 has rows, though all are withdrawn, so the load stays silent. A topic with no rows at
  // all shows an error box instead.
  list = TopicCardSet(*carts_, 2, reporter_).LoadCards();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->empty());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TopicCardSetTest, AnUnreadableRowIsLeftOutWithOneNoticeAndTheRowsAfterItStillLoad) {
  Row(1, 1, "alpha");
  // Month 13 makes this date unreadable, and row 4 holds text that is no date at all. Both rows
  // have to be skipped without ending the load.
  Row(1, 2, "bad date", "NULL, NULL, NULL, NULL, '2024-13-45'");
  Row(1, 3, "gamma");
  Row(1, 4, "no date", "NULL, NULL, NULL, NULL, 'yesterday'");
  Row(1, 5, "delta");
  Row(2, 1, "other topic");
  TopicCardSet set(*carts_, 1, reporter_);
  std::unique_ptr<CardList> list = set.LoadCards();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Numbers(*list), (std::vector<std::int32_t>{1, 5, 3}));
  ASSERT_EQ(boxes_.notices.size(), 1u);
  EXPECT_NE(boxes_.notices[0].find("Карточка 2 не читается"_cp), std::string::npos);
  // Two rows failed but one notice covers both. The 2 in the line above is the number of the first
  // unreadable card, while the 2 here is how many were skipped.
  EXPECT_NE(boxes_.notices[0].find("Пропущено карточек: 2."_cp), std::string::npos);
  EXPECT_TRUE(boxes_.errors.empty());
}

TEST_F(TopicCardSetTest, ATopicWithoutRowsShowsRecordNotFoundAndLoadsEmpty) {
  Row(1, 1, "one");
  const std::unique_ptr<CardList> list = TopicCardSet(*carts_, 9, reporter_).LoadCards();
  // The error box does not turn the result into null: callers get an empty list here, and null
  // when the table is locked.
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->empty());
  EXPECT_EQ(boxes_.errors, std::vector<std::string>{EngineErrorBox(code::kRecordNotFound)});
}

TEST_F(TopicCardSetTest, LoadCardsReportsProgressOverAllRowsOfTheTableOneStepPerRowOfTheTopic) {
  Row(1, -1, "withdrawn");
  Row(1, 2, "live");
  Row(2, 3, "other");
  Row(3, 4, "other");
  RecordedProgress progress;
  ASSERT_NE(TopicCardSet(*carts_, 1, reporter_).LoadCards(progress), nullptr);
  EXPECT_EQ(progress.title_, "Загрузка..."_cp);
  // The total counts the table's four rows, but steps come from the two rows of topic 1, the
  // withdrawn one included. Progress may therefore finish well short of its total.
  EXPECT_EQ(progress.total_, 4);
  EXPECT_EQ(progress.steps_, 2);
  EXPECT_EQ(progress.starts_, 1);
  EXPECT_EQ(progress.finishes_, 1);
}

TEST_F(TopicCardSetTest, AFullListKeepsTheCardsReadFirstAndWarnsOnce) {
  // Three rows more than a list can hold, so the three read last must be dropped.
  const int kCards = streams::kMaxCollectionSize + 3;
  std::string sql = "BEGIN;";
  // Titles run against the numbers, so that the cards read first sort last.
  for (int i = 1; i <= kCards; ++i) {
    sql += "INSERT INTO carts (Topic, ArticleNo, Title) VALUES (1, " + std::to_string(i) +
           ", 'card " + std::to_string(100000 - i) + "');";
  }
  // One transaction around all the inserts spares a commit per row.
  Sql(sql + "COMMIT;");
  const std::unique_ptr<CardList> list = TopicCardSet(*carts_, 1, reporter_).LoadCards();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), static_cast<std::size_t>(streams::kMaxCollectionSize));
  // Titles count down from "card 99999" for number 1, and all have five digits, so byte order
  // matches numeric order. The last card kept has the lowest title and comes first. Had the limit
  // been applied after sorting, the three highest numbers would have led the list.
  EXPECT_EQ(list->At(0).ArticleNo(), streams::kMaxCollectionSize);
  EXPECT_EQ(list->At(list->size() - 1).ArticleNo(), 1);
  EXPECT_EQ(boxes_.warnings, std::vector<std::string>{kListLimitWarning});
}

TEST_F(TopicCardSetTest, AddingTheFirstCardOfATopicNumbersItOneAboveTheRowsOfTheTable) {
  Row(1, 1, "one");
  Row(1, 2, "two");
  Row(2, -3, "withdrawn elsewhere");
  CardRecord card(/*topic=*/0, /*number=*/99);
  card.SetTitle("Новая"_cp);
  ASSERT_TRUE(TopicCardSet(*carts_, 5, reporter_).AddCard(card));
  EXPECT_EQ(card.Topic(), 5);
  // Three rows are stored across all topics, withdrawn ones included, so the new number is 3 + 1 =
  // 4. The topic 0 and number 99 that the card came with are overwritten.
  EXPECT_EQ(card.ArticleNo(), 4);
  EXPECT_EQ(SqlValue("SELECT Title FROM carts WHERE Topic = 5 AND ArticleNo = 4"), "Новая");

  // A topic whose first row is live appends too.
  CardRecord second(5, 0);
  ASSERT_TRUE(TopicCardSet(*carts_, 5, reporter_).AddCard(second));
  EXPECT_EQ(second.ArticleNo(), 5);
  EXPECT_EQ(Count(), "5");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TopicCardSetTest, AnAddedCardTakesOverTheRowAndNumberOfTheTopicsWithdrawnCard) {
  Row(1, 1, "one");
  Row(1, 2, "two");
  Row(1, 3, "three");
  TopicCardSet set(*carts_, 1, reporter_);
  CardRecord two(1, 2);
  two.SetTitle("two");
  // Removing keeps the row and turns its number from 2 into -2, which is what a later AddCard
  // looks for.
  ASSERT_TRUE(set.RemoveCard(two));
  EXPECT_EQ(SqlValue("SELECT count(*) FROM carts WHERE ArticleNo = -2"), "1");

  CardRecord fresh(1, 0);
  fresh.SetTitle("fresh");
  fresh.SetInfo1("info");
  ASSERT_TRUE(set.AddCard(fresh));
  // Numbering by row count would have given 4. Getting 2, with the count still at 3, shows the
  // withdrawn row was reused.
  EXPECT_EQ(fresh.ArticleNo(), 2);
  EXPECT_EQ(Count(), "3");
  EXPECT_EQ(SqlValue("SELECT Title || '/' || Info1 FROM carts WHERE Topic = 1 AND ArticleNo = 2"),
            "fresh/info");
  const std::unique_ptr<CardList> list = set.LoadCards();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Numbers(*list), (std::vector<std::int32_t>{2, 1, 3}));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TopicCardSetTest, WithdrawingACardThatCameBackReplacesItsOlderWithdrawnRow) {
  // The Mover's move out of topic 1 and back: topic 1 holds the withdrawn -4 and the live 4.
  Row(1, -4, "old");
  Row(1, 4, "back");
  Row(1, 5, "other");
  TopicCardSet set(*carts_, 1, reporter_);
  CardRecord back(1, 4);
  back.SetTitle("back");
  // Withdrawing 4 needs the key -4, which the older row still occupies, so that row has to give
  // way or the keys would clash.
  ASSERT_TRUE(set.RemoveCard(back));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(SqlValue("SELECT group_concat(ArticleNo || ':' || Title, ' ') FROM "
                     "(SELECT * FROM carts ORDER BY ArticleNo)"),
            "-4:back 5:other");
  // The number is free for the next card of the topic, once.
  CardRecord fresh(1, 0);
  ASSERT_TRUE(set.AddCard(fresh));
  // Two rows remain after the removal, so numbering by row count would give 3. The 4 comes from
  // taking over row -4.
  EXPECT_EQ(fresh.ArticleNo(), 4);
}

TEST_F(TopicCardSetTest, RemovingACardThatIsNotStoredShowsRecordNotFoundAndChangesNothing) {
  Row(1, 1, "one");
  TopicCardSet set(*carts_, 1, reporter_);
  // In turn: a number not stored, a stored number under the wrong topic, the negation of live card
  // 1, and zero, which is its own negation. None of them may touch the live row.
  const CardRecord cases[] = {CardRecord(1, 2), CardRecord(2, 1), CardRecord(1, -1),
                              CardRecord(1, 0)};
  for (const CardRecord& card : cases) {
    boxes_.clear();
    EXPECT_FALSE(set.RemoveCard(card)) << card.Topic() << "/" << card.ArticleNo();
    EXPECT_EQ(boxes_.errors, std::vector<std::string>{EngineErrorBox(code::kRecordNotFound)});
  }
  EXPECT_EQ(SqlValue("SELECT ArticleNo FROM carts"), "1");
}

TEST_F(TopicCardSetTest, UpdateCardRewritesOnlyAStoredCardAndKeepsABlankMarkBlank) {
  Row(1, 1, "one", "NULL, NULL, NULL, 'x', '2000-01-02'");
  TopicCardSet set(*carts_, 1, reporter_);
  std::unique_ptr<CardList> list = set.LoadCards();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 1u);
  std::unique_ptr<CardRecord> card = list->CloneAt(0);
  card->SetTitle("renamed");
  card->SetMarkSecond("Я"_cp);
  // The query below wraps MarkFirst in ifnull because joining a NULL with || would make the whole
  // result NULL.
  ASSERT_TRUE(set.UpdateCard(*card));
  // The blank mark came in as 0xFF and goes back as NULL, not as a no-break space.
  EXPECT_EQ(SqlValue("SELECT Title || '/' || ifnull(MarkFirst, 'NULL') || '/' || MarkSecond || "
                     "'/' || Date FROM carts"),
            "renamed/NULL/Я/2000-01-02");
  EXPECT_EQ(list->CloneAt(0)->MarkFirst(), "\xFF");

  CardRecord absent(1, 42);
  // Updating a card that is not stored returns false without a message, unlike RemoveCard, which
  // shows an error box.
  EXPECT_FALSE(set.UpdateCard(absent));
  EXPECT_EQ(Count(), "1");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TopicCardSetTest, AppendCardStoresTheCardAsItIsAndAKeyClashIsAnEngineError) {
  CardRecord card(7, 12);
  card.SetTitle("copied");
  // The order is day, month, year, so this is stored as 2007-06-05.
  card.SetDate({5, 6, 2007});
  TopicCardSet set(*carts_, 1, reporter_);
  // The set is for topic 1, yet the card keeps topic 7 and number 12. AppendCard neither renumbers
  // nor retargets, unlike AddCard.
  ASSERT_TRUE(set.AppendCard(card));
  EXPECT_EQ(SqlValue("SELECT Topic || '/' || ArticleNo || '/' || Title || '/' || Date FROM carts"),
            "7/12/copied/2007-06-05");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(set.AppendCard(card));
  EXPECT_EQ(boxes_.errors, std::vector<std::string>{EngineErrorBox(code::kKeyViolation)});
  EXPECT_EQ(Count(), "1");
}

TEST_F(TopicCardSetTest, AddCardWhoseNewNumberIsTakenShowsTheErrorAndLeavesTheCardAlone) {
  // Rows deleted by another program leave RowCount + 1 in use.
  Row(1, 2, "two");
  CardRecord card(0, 77);
  // One row is stored, so the new number would be 2, which is taken. The caller's card must still
  // read topic 0 and number 77 after the failure.
  EXPECT_FALSE(TopicCardSet(*carts_, 1, reporter_).AddCard(card));
  EXPECT_EQ(card.ArticleNo(), 77);
  EXPECT_EQ(card.Topic(), 0);
  EXPECT_EQ(boxes_.errors, std::vector<std::string>{EngineErrorBox(code::kKeyViolation)});
}

TEST_F(TopicCardSetTest, MoveCardAppendsToThisTopicAndWithdrawsFromTheOther) {
  Row(1, -3, "withdrawn before");
  Row(1, 3, "moving");
  Row(2, 9, "there");
  TopicCardSet target(*carts_, 2, reporter_);
  CardRecord card(1, 3);
  card.SetTitle("moving");
  const std::unique_ptr<CardRecord> moved = card.Clone();
  moved->SetTopic(2);
  // The set belongs to the receiving topic. The first card names the row to withdraw and the
  // second is what gets stored here, keeping number 3 instead of taking the next free one. The
  // older -3 row of topic 1 is replaced, as in a plain removal.
  ASSERT_TRUE(target.MoveCard(card, *moved));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(SqlValue("SELECT group_concat(Topic || ':' || ArticleNo || ':' || Title, ' ') FROM "
                     "(SELECT * FROM carts ORDER BY Topic, ArticleNo)"),
            "1:-3:moving 2:3:moving 2:9:there");
}

TEST_F(TopicCardSetTest, AMoveThatCannotWithdrawTheCardAppendsNothing) {
  // The card is gone from its topic (another station withdrew it): appending it would make a
  // second live card, so the whole move is undone and only then the error shown.
  Row(1, 4, "stays");
  Row(2, 9, "there");
  TopicCardSet target(*carts_, 2, reporter_);
  CardRecord gone(1, 3);
  gone.SetTitle("gone");
  const std::unique_ptr<CardRecord> moved = gone.Clone();
  moved->SetTopic(2);
  EXPECT_FALSE(target.MoveCard(gone, *moved));
  EXPECT_EQ(boxes_.errors, std::vector<std::string>{EngineErrorBox(code::kRecordNotFound)});
  EXPECT_EQ(SqlValue("SELECT group_concat(Topic || ':' || ArticleNo, ' ') FROM "
                     "(SELECT * FROM carts ORDER BY Topic, ArticleNo)"),
            "1:4 2:9");

  // A target that holds the number already: nothing is withdrawn.
  boxes_.clear();
  CardRecord stays(1, 4);
  stays.SetTitle("stays");
  const std::unique_ptr<CardRecord> clash = stays.Clone();
  clash->SetTopic(2);
  // The key of topic 2 and number 9 is already stored, so the append fails, and card 4 has to stay
  // live in topic 1.
  clash->SetArticleNo(9);
  EXPECT_FALSE(target.MoveCard(stays, *clash));
  EXPECT_EQ(boxes_.errors, std::vector<std::string>{EngineErrorBox(code::kKeyViolation)});
  EXPECT_EQ(SqlValue("SELECT group_concat(Topic || ':' || ArticleNo, ' ') FROM "
                     "(SELECT * FROM carts ORDER BY Topic, ArticleNo)"),
            "1:4 2:9");
}

class TopicCardSetNetworkTest : public TopicCardSetTest {
 protected:
  void SetUp() override {
    // Calls the base fixture directly, passing over TopicCardSetTest::SetUp, because carts_ must
    // come from boris_ here and not from station_.
    testing::StoreDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(OpenNetworkStations());
    anna_carts_ = anna_.OpenCursor("carts");
    carts_ = boris_.OpenCursor("carts");
  }
  std::unique_ptr<tables::Cursor> anna_carts_;
};

TEST_F(TopicCardSetNetworkTest, ALockHeldByAnotherStationStopsEveryChangeAndTheLoad) {
  Row(1, 1, "one");
  ASSERT_EQ(anna_carts_->LockTable(1), code::kOk);
  TopicCardSet set(*carts_, 1, reporter_);
  RecordedProgress progress;
  EXPECT_EQ(set.LoadCards(progress), nullptr);
  // Finish has to come even when the load fails, or a progress window would be left open.
  EXPECT_EQ(progress.finishes_, 1);

  CardRecord card(1, 0);
  EXPECT_FALSE(set.AddCard(card));
  // The number stays 0 after the refused add, so the same card can be added again once the lock is
  // gone.
  EXPECT_EQ(card.ArticleNo(), 0);
  CardRecord one(1, 1);
  one.SetTitle("changed");
  EXPECT_FALSE(set.UpdateCard(one));
  EXPECT_FALSE(set.AppendCard(CardRecord(1, 5)));
  EXPECT_FALSE(TopicCardSet(*carts_, 2, reporter_).MoveCard(one, CardRecord(2, 1)));
  // One warning for each refused call: load, add, update, append and move.
  EXPECT_EQ(boxes_.warnings, std::vector<std::string>(5, "\x03Locked by other user"));
  EXPECT_EQ(SqlValue("SELECT count(*) || '/' || max(Title) FROM carts"), "1/one");

  ASSERT_EQ(anna_carts_->UnlockTable(1), code::kOk);
  EXPECT_TRUE(set.AddCard(card));
  const std::unique_ptr<CardList> list = set.LoadCards();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->size(), 2u);
}

TEST_F(TopicCardSetNetworkTest, CardsAddedByAnotherStationShowAtTheNextLoad) {
  Row(1, 1, "one");
  TopicCardSet set(*carts_, 1, reporter_);
  ASSERT_EQ(set.LoadCards()->size(), 1u);
  CardRecord card(1, 0);
  ASSERT_TRUE(TopicCardSet(*anna_carts_, 1, reporter_).AddCard(card));
  // The same set sees the new row with no refresh call, because LoadCards reads the table again
  // and builds a new list.
  EXPECT_EQ(set.LoadCards()->size(), 2u);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace model
