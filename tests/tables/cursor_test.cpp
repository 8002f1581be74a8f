/*
 * Pins down how a table cursor searches, scans, reads, writes and notices changes, over the
 * engines that the fixture's parameter selects. Tests fill the cursor's record buffer by field
 * number, call an operation, and judge the result code together with the record the cursor then
 * stands on. Writes meant to come from another program go through db_ as plain SQL, which bypasses
 * the cursor and so shows what it takes from the stored data and the bookkeeping. Moving and
 * reading are separate steps: Next or Search sets the position, and ReadCurrent then loads the
 * buffer.
 */
#include "tables/cursor.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/streams/cp866.h"
#include "test_support.h"

namespace tables {
namespace {

using namespace streams::literals;
using testing::AddCard;
using testing::CurrentCard;

// Gives a test one open station and a cursor on carts, whose key is field 1 (Topic) and field 2
// (ArticleNo). The member order matters: carts_ is declared after station_, so it is destroyed
// first, while its database still exists.
class CursorTest : public testing::OnEachEngine {
 protected:
  void SetUp() override {
    OnEachEngine::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before db_ is used.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(station_.Open(testing::LocalSettings(), db_->dir()), code::kOk);
    carts_ = station_.OpenCursor("carts");
    ASSERT_NE(carts_, nullptr);
  }
  // Returns void because ASSERT macros need that; cards are stored in the order given, which need
  // not be key order.
  void AddCards(const std::vector<std::pair<int, int>>& cards) {
    for (auto [topic, article] : cards) {
      ASSERT_EQ(AddCard(*carts_, static_cast<std::int16_t>(topic), article, "t"), code::kOk);
    }
  }
  // Starts before the first record, so the first Next lands on it. The loop stops at any code
  // other than kOk, so a scan broken off early shows up as a list that is too short.
  std::vector<std::pair<int, int>> ScanAll() {
    std::vector<std::pair<int, int>> seen;
    EXPECT_EQ(carts_->GoToBegin(), code::kOk);
    while (carts_->Next() == code::kOk) seen.push_back(CurrentCard(*carts_));
    return seen;
  }
  testing::Station station_;
  std::unique_ptr<Cursor> carts_;
};

// Runs one table of searches over the same six cards and checks the code, last_result() and the
// position after each search. Both engines' answers have to agree with the same rows.
TEST_P(CursorTest, SearchGivesTheCodesAndCursorPositionsOfTheKeyRules) {
  // The gaps are deliberate: topic 3 has no cards, topic 1 has no article 4, and nothing follows
  // (4, 2).
  AddCards({{1, -5}, {1, 3}, {1, 7}, {2, 1}, {2, 4}, {4, 2}});
  // Neither marker is the key of a card added above, so they can share the row column with real
  // positions.
  constexpr std::pair<int, int> kUnmoved{-1, -1};
  constexpr std::pair<int, int> kAfterLast{-2, -2};
  struct Case {
    int mode;
    int fields;
    int topic;
    int article;
    ResultCode expected;
    std::pair<int, int> row;  // where the cursor stands afterwards
  };
  // Mode 0 wants an exact match on the given key fields and leaves the cursor alone when there is
  // none. Mode 2 goes to the first record at or after the key: (1, 4) lands on (1, 7) and (1, 8)
  // runs on into the next topic at (2, 1), both with kRecordNotFound because the key itself is
  // absent. Past the last card, as with (4, 3), the code is kEndOfTable.
  const Case cases[] = {
      {0, 1, 1, 0, code::kOk, {1, -5}},  // withdrawn cards sort first in their topic
      {0, 1, 2, 0, code::kOk, {2, 1}},
      {0, 1, 3, 0, code::kRecordNotFound, kUnmoved},
      {0, 1, 9, 0, code::kRecordNotFound, kUnmoved},
      {0, 2, 1, 3, code::kOk, {1, 3}},
      {0, 2, 1, 4, code::kRecordNotFound, kUnmoved},
      {0, 2, 4, 2, code::kOk, {4, 2}},
      {2, 1, 0, 0, code::kRecordNotFound, {1, -5}},
      {2, 1, 2, 0, code::kOk, {2, 1}},
      {2, 1, 3, 0, code::kRecordNotFound, {4, 2}},
      {2, 1, 5, 0, code::kEndOfTable, kAfterLast},
      {2, 2, 1, 4, code::kRecordNotFound, {1, 7}},
      {2, 2, 1, 8, code::kRecordNotFound, {2, 1}},
      {2, 2, 2, 1, code::kOk, {2, 1}},
      {2, 2, 1, -6, code::kRecordNotFound, {1, -5}},
      {2, 2, 4, 3, code::kEndOfTable, kAfterLast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " fields " << c.fields << " key ("
                                      << c.topic << ", " << c.article << ")");
    // Start every case from a known record, so "does not move" can be seen.
    carts_->record().Clear();
    // The known record is (2, 4), which is what kUnmoved is turned into further down.
    ASSERT_EQ(carts_->record().PutInt16(1, 2), code::kOk);
    ASSERT_EQ(carts_->record().PutInt32(2, 4), code::kOk);
    ASSERT_EQ(carts_->Search(0, 2), code::kOk);

    carts_->record().Clear();
    ASSERT_EQ(carts_->record().PutInt16(1, static_cast<std::int16_t>(c.topic)), code::kOk);
    // With one key field the article stays blank, so the search has to go by the topic alone.
    if (c.fields == 2) {
      ASSERT_EQ(carts_->record().PutInt32(2, c.article), code::kOk);
    }
    EXPECT_EQ(carts_->Search(c.mode, c.fields), c.expected);
    EXPECT_EQ(carts_->last_result(), c.expected);
    // After the last record there is nothing to read and Next cannot move on, which sets this
    // position apart from standing on (4, 2).
    if (c.row == kAfterLast) {
      EXPECT_EQ(carts_->ReadCurrent(), code::kNoCurrentRecord);
      EXPECT_EQ(carts_->Next(), code::kEndOfTable);
    } else {
      const std::pair<int, int> expected = c.row == kUnmoved ? std::pair{2, 4} : c.row;
      EXPECT_EQ(CurrentCard(*carts_), expected);
    }
  }
}

// The cards are added out of order, so the expected list can only come from the key. The one-field
// search lands on the first card of topic 1, and Next then crosses into topics 2 and 4 without
// being held to the searched topic.
TEST_P(CursorTest, NextAfterASearchGoesOnInKeyOrder) {
  AddCards({{2, 4}, {1, 7}, {4, 2}, {1, 3}});
  carts_->record().Clear();
  ASSERT_EQ(carts_->record().PutInt16(1, 1), code::kOk);
  ASSERT_EQ(carts_->Search(0, 1), code::kOk);
  std::vector<std::pair<int, int>> seen{CurrentCard(*carts_)};
  while (carts_->Next() == code::kOk) seen.push_back(CurrentCard(*carts_));
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 3}, {1, 7}, {2, 4}, {4, 2}}));
}

// Mode 1 lies between the two modes used elsewhere and is still refused. The field count has to be
// 1 or 2 here, because the key of carts has two fields.
TEST_P(CursorTest, SearchRefusesOtherModesAndFieldCounts) {
  AddCards({{1, 1}});
  carts_->record().Clear();
  ASSERT_EQ(carts_->record().PutInt16(1, 1), code::kOk);
  EXPECT_EQ(carts_->Search(1, 1), code::kBadSearchMode);
  EXPECT_EQ(carts_->Search(0, 0), code::kBadKeyFieldCount);
  EXPECT_EQ(carts_->Search(0, 3), code::kBadKeyFieldCount);
}

// GoToBegin stands before the first record, hence no current record until Next. Running into the
// end is repeatable and does not lose the position, so a caller may still read the last record
// after its loop.
TEST_P(CursorTest, NextAtTheEndGivesNonZeroAndStaysOnTheLastRecord) {
  AddCards({{1, 1}, {1, 2}});
  ASSERT_EQ(carts_->GoToBegin(), code::kOk);
  EXPECT_EQ(carts_->ReadCurrent(), code::kNoCurrentRecord);
  ASSERT_EQ(carts_->Next(), code::kOk);
  ASSERT_EQ(carts_->Next(), code::kOk);
  EXPECT_EQ(carts_->Next(), code::kEndOfTable);
  EXPECT_EQ(carts_->Next(), code::kEndOfTable);
  EXPECT_EQ(CurrentCard(*carts_), (std::pair{1, 2}));
}

TEST_P(CursorTest, AnEmptyTableHasNoFirstRecord) {
  ASSERT_EQ(carts_->GoToBegin(), code::kOk);
  EXPECT_EQ(carts_->Next(), code::kEndOfTable);
  EXPECT_EQ(carts_->ReadCurrent(), code::kNoCurrentRecord);
  // Starts at -1 so that the 0 expected below must have been written by the call.
  std::int32_t count = -1;
  ASSERT_EQ(carts_->RecordCount(&count), code::kOk);
  EXPECT_EQ(count, 0);
}

TEST_P(CursorTest, ScanOfManyRowsSeesEveryRowOnceInOrder) {
  std::vector<std::pair<int, int>> expected;
  // One transaction around the 3000 inserts avoids a commit for each row.
  std::string sql = "BEGIN;";
  for (int topic = 1; topic <= 30; ++topic) {
    for (int article = 1; article <= 100; ++article) {
      sql += "INSERT INTO carts (Topic, ArticleNo) VALUES (" + std::to_string(topic) + "," +
             std::to_string(article) + ");";
      // Topic is the outer loop and article the inner one, so this list is already in key order.
      expected.emplace_back(topic, article);
    }
  }
  ASSERT_EQ(db_->Sql(sql + "COMMIT;"), "");
  EXPECT_EQ(ScanAll(), expected);
  std::int32_t count = 0;
  ASSERT_EQ(carts_->RecordCount(&count), code::kOk);
  EXPECT_EQ(count, 3000);
}

TEST_P(CursorTest, RecordCountFollowsWritesOfThisAndOtherProgramsWithoutAScan) {
  AddCards({{1, 1}, {1, 2}, {2, 1}});
  std::int32_t count = 0;
  ASSERT_EQ(carts_->RecordCount(&count), code::kOk);
  EXPECT_EQ(count, 3);
  // Three cards plus (5, 5) minus the two of topic 1 leaves 2; the UPDATE must not alter the
  // count.
  ASSERT_EQ(db_->Sql("INSERT INTO carts (Topic, ArticleNo) VALUES (5, 5);"
                     "DELETE FROM carts WHERE Topic = 1;"
                     "UPDATE carts SET Title = 'x' WHERE Topic = 2;"),
            "");
  ASSERT_EQ(carts_->RecordCount(&count), code::kOk);
  EXPECT_EQ(count, 2);
  // Bookkeeping that keeps no row count (made by an older build) falls back to counting.
  ASSERT_EQ(db_->Sql("UPDATE engine_changes SET Rows = NULL;"
                     "INSERT INTO carts (Topic, ArticleNo) VALUES (6, 6);"),
            "");
  ASSERT_EQ(carts_->RecordCount(&count), code::kOk);
  // The rows left are (2, 1), (5, 5) and (6, 6).
  EXPECT_EQ(count, 3);
}

TEST_P(CursorTest, ValuesAreStoredAsUtf8TextsIsoDatesAndNullBlanks) {
  carts_->record().Clear();
  // The reference stays bound to the cursor's own buffer, so it shows whatever a later ReadCurrent
  // loads.
  Record& r = carts_->record();
  ASSERT_EQ(r.PutInt16(1, 3), code::kOk);
  ASSERT_EQ(r.PutInt32(2, 12), code::kOk);
  ASSERT_EQ(r.PutText(3, "Карточка"_cp), code::kOk);
  ASSERT_EQ(r.PutText(6, "\xFF"), code::kOk);  // a blank mark read back is written back blank
  // Date is given as day, month, year, and is stored as the ISO text 1994-03-09 checked below.
  ASSERT_EQ(r.PutDate(8, Date{9, 3, 1994}), code::kOk);
  ASSERT_EQ(carts_->Append(), code::kOk);

  EXPECT_EQ(db_->SqlValue("SELECT Title FROM carts"), "Карточка");
  EXPECT_EQ(db_->SqlValue("SELECT Date FROM carts"), "1994-03-09");
  EXPECT_EQ(db_->SqlValue("SELECT Info1 FROM carts"), "NULL");
  EXPECT_EQ(db_->SqlValue("SELECT MarkFirst FROM carts"), "NULL");
  EXPECT_EQ(db_->SqlValue("SELECT MarkSecond FROM carts"), "NULL");

  // Emptied first, so that the values checked afterwards come from the table and are not left over
  // from the writing.
  carts_->record().Clear();
  ASSERT_EQ(carts_->GoToBegin(), code::kOk);
  ASSERT_EQ(carts_->Next(), code::kOk);
  ASSERT_EQ(carts_->ReadCurrent(), code::kOk);
  std::string text;
  bool blank = true;
  ASSERT_EQ(r.GetText(3, &text, &blank), code::kOk);
  EXPECT_EQ(text, "Карточка"_cp);
  ASSERT_EQ(r.GetText(6, &text, &blank), code::kOk);
  EXPECT_EQ(text, "\xFF");
  EXPECT_TRUE(blank);
  // Field 7 was never put, yet reads back just like field 6: a blank mark is the one byte FF with
  // the blank flag set.
  ASSERT_EQ(r.GetText(7, &text, &blank), code::kOk);
  EXPECT_EQ(text, "\xFF");
  EXPECT_TRUE(blank);
  Date date;
  ASSERT_EQ(r.GetDate(8, &date, &blank), code::kOk);
  EXPECT_EQ(date, (Date{9, 3, 1994}));
}

// Stores values that the cursor's own setters did not check. Texts are made to fit, by cutting or
// replacing, while dates and numbers that cannot be represented are refused. The refusal comes
// from the getter of that field: Next and ReadCurrent still succeed, so one bad value does not
// block a scan.
TEST_P(CursorTest, ValuesWrittenByOtherProgramsAreCutReplacedOrRefused) {
  ASSERT_EQ(db_->Sql("INSERT INTO carts VALUES (1, 1, '" + std::string(70, 'x') +
                     "', 'цена €5', NULL, 'ab', NULL, '1994-02-30');"
                     "INSERT INTO carts VALUES (1, 2, 5, NULL, NULL, NULL, NULL, 'soon');"
                     "INSERT INTO carts VALUES (1, 3, 'a', NULL, NULL, NULL, NULL, 19940309);"
                     "INSERT INTO carts VALUES (99999, 4, 'big topic', NULL, NULL, NULL,"
                     " NULL, NULL);"),
            "");
  Record& r = carts_->record();
  std::string text;
  bool blank = false;
  Date date;
  std::int16_t topic = 0;
  ASSERT_EQ(carts_->GoToBegin(), code::kOk);

  ASSERT_EQ(carts_->Next(), code::kOk);
  ASSERT_EQ(carts_->ReadCurrent(), code::kOk);
  ASSERT_EQ(r.GetText(3, &text, &blank), code::kOk);
  // 70 characters were stored and 60 are kept.
  EXPECT_EQ(text, std::string(60, 'x'));
  ASSERT_EQ(r.GetText(4, &text, &blank), code::kOk);
  // The euro sign has no place in code page 866 and becomes one question mark; the Cyrillic
  // letters around it survive.
  EXPECT_EQ(text, "цена ?5"_cp);
  ASSERT_EQ(r.GetText(6, &text, &blank), code::kOk);
  EXPECT_EQ(text, "a");
  // 30 February has the right shape but is no calendar day, so the form of the text alone is not
  // enough.
  EXPECT_EQ(r.GetDate(8, &date, &blank), code::kStoredValueInvalid);

  ASSERT_EQ(carts_->Next(), code::kOk);
  ASSERT_EQ(carts_->ReadCurrent(), code::kOk);
  ASSERT_EQ(r.GetText(3, &text, &blank), code::kOk);
  EXPECT_EQ(text, "5");
  EXPECT_EQ(r.GetDate(8, &date, &blank), code::kStoredValueInvalid);

  ASSERT_EQ(carts_->Next(), code::kOk);
  ASSERT_EQ(carts_->ReadCurrent(), code::kOk);
  // The date was given as the number 19940309, which is not accepted as a date either, though its
  // digits could be read as one.
  EXPECT_EQ(r.GetDate(8, &date, &blank), code::kStoredValueInvalid);

  ASSERT_EQ(carts_->Next(), code::kOk);
  ASSERT_EQ(carts_->ReadCurrent(), code::kOk);
  // 99999 is above 32767, the largest 16-bit value, and is reported instead of being wrapped.
  EXPECT_EQ(r.GetInt16(1, &topic, &blank), code::kValueOutOfRange);
}

TEST_P(CursorTest, StoredTextsThatAreNotCodePage866BecomeQuestionMarks) {
  struct Case {
    const char* what;
    std::string sql_value;
    std::string expected;
    bool file_only;  // a server stores nothing but well-formed UTF-8
  };
  // A bad sequence becomes one question mark however many bytes it has: the three bytes ED A0 80
  // give a single one. In the last case 59 x's and two Ж are cut to 60 characters, leaving one Ж,
  // which is 86 in code page 866. The limit therefore counts characters, since 60 bytes of UTF-8
  // would split that letter.
  const Case all_cases[] = {
      {"four-byte character", "'a😀b'", "a?b", false},
      {"malformed byte", "CAST(X'61FF62' AS TEXT)", "a?b", true},
      {"cut lead byte", "CAST(X'61D0' AS TEXT)", "a?", true},
      {"surrogate", "CAST(X'61EDA080' AS TEXT)", "a?", true},
      {"box drawing", "'╔═╗'", std::string("\xC9\xCD\xBB"), false},
      {"cut after a wide character", "'" + std::string(59, 'x') + "ЖЖ'",
       std::string(59, 'x') + "\x86", false},
  };
  std::vector<Case> cases;
  for (const Case& c : all_cases) {
    // The CAST of raw bytes to TEXT puts malformed UTF-8 into an SQLite file, which a server would
    // reject at the INSERT.
    if (!c.file_only || !on_server()) cases.push_back(c);
  }
  int article = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(db_->Sql("INSERT INTO carts (Topic, ArticleNo, Title) VALUES (1, " +
                       std::to_string(++article) + ", " + c.sql_value + ")"),
              "")
        << c.what;
  }
  ASSERT_EQ(carts_->GoToBegin(), code::kOk);
  for (const Case& c : cases) {
    ASSERT_EQ(carts_->Next(), code::kOk);
    ASSERT_EQ(carts_->ReadCurrent(), code::kOk);
    std::string title;
    bool blank = true;
    ASSERT_EQ(carts_->record().GetText(3, &title, &blank), code::kOk);
    EXPECT_EQ(title, c.expected) << c.what;
  }
}

TEST_P(CursorTest, ReadingTheSameRecordTwiceGivesItBothTimes) {
  AddCards({{1, 1}});
  ASSERT_EQ(carts_->GoToBegin(), code::kOk);
  ASSERT_EQ(carts_->Next(), code::kOk);
  EXPECT_EQ(CurrentCard(*carts_), (std::pair{1, 1}));
  // Emptying the buffer between the reads proves that the second result is loaded again.
  carts_->record().Clear();
  EXPECT_EQ(CurrentCard(*carts_), (std::pair{1, 1}));
}

// Covers two ways a write is refused on account of its key: the key is taken, or a part of it is
// blank. The count of 1 at the end shows that neither attempt left a row.
TEST_P(CursorTest, AppendOfAnExistingKeyIsAKeyViolationAndBlankKeysAreRefused) {
  AddCards({{1, 1}});
  EXPECT_EQ(AddCard(*carts_, 1, 1, "again"), code::kKeyViolation);
  carts_->record().Clear();
  ASSERT_EQ(carts_->record().PutInt16(1, 1), code::kOk);
  EXPECT_EQ(carts_->Insert(), code::kBlankKeyField);
  std::int32_t count = 0;
  ASSERT_EQ(carts_->RecordCount(&count), code::kOk);
  EXPECT_EQ(count, 1);
}

// -7 sorts before 3, so the update moves the record from the middle of topic 1 to its start. Next
// must then give (1, 3); a cursor that had kept the old place after (1, 7) would go to (2, 1).
TEST_P(CursorTest, UpdateThatChangesTheKeyMovesTheCursorWithTheRecord) {
  AddCards({{1, 3}, {1, 7}, {2, 1}});
  carts_->record().Clear();
  ASSERT_EQ(carts_->record().PutInt16(1, 1), code::kOk);
  ASSERT_EQ(carts_->record().PutInt32(2, 7), code::kOk);
  ASSERT_EQ(carts_->Search(0, 2), code::kOk);
  ASSERT_EQ(carts_->ReadCurrent(), code::kOk);
  // Withdraw the card: its number with the sign changed.
  ASSERT_EQ(carts_->record().PutInt32(2, -7), code::kOk);
  ASSERT_EQ(carts_->UpdateCurrent(), code::kOk);
  EXPECT_EQ(CurrentCard(*carts_), (std::pair{1, -7}));
  ASSERT_EQ(carts_->Next(), code::kOk);
  EXPECT_EQ(CurrentCard(*carts_), (std::pair{1, 3}));
  EXPECT_EQ(ScanAll(), (std::vector<std::pair<int, int>>{{1, -7}, {1, 3}, {2, 1}}));
}

// Deleting leaves a gap and not a new current record, so reading or deleting again fails until
// Next moves on. That makes it possible to delete in a loop without skipping the follower or
// removing it by mistake.
TEST_P(CursorTest, DeleteLeavesTheCursorBeforeTheFollowingRecord) {
  AddCards({{1, 3}, {1, 7}, {2, 1}});
  carts_->record().Clear();
  ASSERT_EQ(carts_->record().PutInt16(1, 1), code::kOk);
  ASSERT_EQ(carts_->record().PutInt32(2, 7), code::kOk);
  ASSERT_EQ(carts_->Search(0, 2), code::kOk);
  ASSERT_EQ(carts_->DeleteCurrent(), code::kOk);
  EXPECT_EQ(carts_->ReadCurrent(), code::kNoCurrentRecord);
  EXPECT_EQ(carts_->DeleteCurrent(), code::kNoCurrentRecord);
  ASSERT_EQ(carts_->Next(), code::kOk);
  EXPECT_EQ(CurrentCard(*carts_), (std::pair{2, 1}));
}

TEST_P(CursorTest, CursorKeepsItsPositionAcrossWritesByAnotherCursor) {
  AddCards({{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}});
  std::unique_ptr<Cursor> other = station_.OpenCursor("carts");
  ASSERT_EQ(carts_->GoToBegin(), code::kOk);
  ASSERT_EQ(carts_->Next(), code::kOk);
  ASSERT_EQ(carts_->Next(), code::kOk);  // on (1, 2), with the rest read ahead
  // The other cursor deletes the current and the next record and adds one between.
  for (int article : {2, 3}) {
    other->record().Clear();
    ASSERT_EQ(other->record().PutInt16(1, 1), code::kOk);
    ASSERT_EQ(other->record().PutInt32(2, article), code::kOk);
    ASSERT_EQ(other->Search(0, 2), code::kOk);
    ASSERT_EQ(other->DeleteCurrent(), code::kOk);
  }
  ASSERT_EQ(AddCard(*other, 1, 3, "back"), code::kOk);
  EXPECT_EQ(carts_->ReadCurrent(), code::kRecordDeleted);
  // The position is still the key (1, 2) although that record is gone, so Next takes the first key
  // above it, which is the newly added (1, 3).
  ASSERT_EQ(carts_->Next(), code::kOk);
  EXPECT_EQ(CurrentCard(*carts_), (std::pair{1, 3}));
  ASSERT_EQ(carts_->Next(), code::kOk);
  EXPECT_EQ(CurrentCard(*carts_), (std::pair{1, 4}));
}

TEST_P(CursorTest, RefreshShowsWhatAnotherProgramChanged) {
  AddCards({{1, 1}, {1, 2}, {1, 3}});
  ASSERT_EQ(carts_->GoToBegin(), code::kOk);
  ASSERT_EQ(carts_->Next(), code::kOk);
  // Set to the opposite of the expected answer, so a call that leaves it alone fails the test.
  bool changed = true;
  ASSERT_EQ(carts_->HasChanged(&changed), code::kOk);
  EXPECT_FALSE(changed);
  ASSERT_EQ(db_->Sql("DELETE FROM carts WHERE ArticleNo = 2;"
                     "UPDATE carts SET Title = 'new' WHERE ArticleNo = 1;"),
            "");
  ASSERT_EQ(carts_->HasChanged(&changed), code::kOk);
  EXPECT_TRUE(changed);
  // Refresh takes the present state as the new point of comparison and keeps the cursor on (1, 1),
  // so the read below finds the new title and Next passes over the deleted card 2.
  ASSERT_EQ(carts_->Refresh(), code::kOk);
  ASSERT_EQ(carts_->HasChanged(&changed), code::kOk);
  EXPECT_FALSE(changed);
  ASSERT_EQ(carts_->ReadCurrent(), code::kOk);
  std::string title;
  bool blank = true;
  ASSERT_EQ(carts_->record().GetText(3, &title, &blank), code::kOk);
  EXPECT_EQ(title, "new");
  ASSERT_EQ(carts_->Next(), code::kOk);
  EXPECT_EQ(CurrentCard(*carts_), (std::pair{1, 3}));
}

// The card is added through carts_ itself, and no Refresh comes between the write and the
// question.
TEST_P(CursorTest, OwnWritesDoNotCountAsChangesSinceTheLastRefresh) {
  AddCards({{1, 1}});
  bool changed = true;
  ASSERT_EQ(carts_->HasChanged(&changed), code::kOk);
  EXPECT_FALSE(changed);
}

// A title with bytes that a bulk format has to carry: a tab, a line feed, a backslash, Cyrillic.
constexpr std::string_view kOddTitle = "Т\tа\\б\nв "_cp;

// Cards (topic 7, article n) for AppendAll, n = first .. last, titled kOddTitle and n; every
// third one blank.
std::function<bool()> CardsToAppend(Cursor& carts, int first, int last) {
  // The counter n lives in the closure and moves on with each record given, so the function can be
  // used for one run only. Returning true means the buffer holds the next record to store; false
  // ends the run. The cursor is captured by reference and must outlive the function.
  return [&carts, first, last, n = first]() mutable {
    if (n > last) return false;
    Record& r = carts.record();
    r.Clear();
    // EXPECT and not ASSERT, because the lambda returns a bool.
    EXPECT_EQ(r.PutInt16(1, 7), code::kOk);
    EXPECT_EQ(r.PutInt32(2, n), code::kOk);
    if (n % 3 != 0) {
      EXPECT_EQ(r.PutText(3, std::string(kOddTitle) + std::to_string(n)), code::kOk);
      // The day is 1 + n % 28, so it stays within 1 to 28 and is valid for any n; n = 30 would
      // give 3.
      EXPECT_EQ(r.PutDate(8, Date{static_cast<std::uint8_t>(1 + n % 28), 3, 2024}), code::kOk);
    }
    ++n;
    return true;
  };
}

TEST_P(CursorTest, AppendAllStoresEveryRecordAsAppendWould) {
  const int last = Cursor::kAppendBatch + 7;  // more than one batch
  std::int64_t appended = 0;
  ASSERT_EQ(carts_->AppendAll(CardsToAppend(*carts_, 1, last), &appended), code::kOk);
  EXPECT_EQ(appended, last);
  // As after single appends, the cursor ends on the record stored last.
  EXPECT_EQ(CurrentCard(*carts_), std::make_pair(7, last));
  std::int32_t count = 0;
  ASSERT_EQ(carts_->RecordCount(&count), code::kOk);
  EXPECT_EQ(count, last);
  bool changed = true;
  ASSERT_EQ(carts_->HasChanged(&changed), code::kOk);
  EXPECT_FALSE(changed);

  // Samples a titled card, a blank one, and one from beyond the first batch.
  for (int n : {1, 3, last}) {
    carts_->record().Clear();
    ASSERT_EQ(carts_->record().PutInt16(1, 7), code::kOk);
    ASSERT_EQ(carts_->record().PutInt32(2, n), code::kOk);
    ASSERT_EQ(carts_->Search(0, 2), code::kOk) << n;
    ASSERT_EQ(carts_->ReadCurrent(), code::kOk);
    std::string title;
    bool blank = false;
    ASSERT_EQ(carts_->record().GetText(3, &title, &blank), code::kOk);
    Date date{};
    bool date_blank = false;
    ASSERT_EQ(carts_->record().GetDate(8, &date, &date_blank), code::kOk);
    if (n % 3 == 0) {
      EXPECT_TRUE(blank && date_blank) << n;
    } else {
      EXPECT_EQ(title, std::string(kOddTitle) + std::to_string(n));
      EXPECT_FALSE(date_blank);
      EXPECT_EQ(date.day, 1 + n % 28);
    }
  }
}

// The taken key lies past the first full batch, so that batch is complete before the violation
// appears. The transaction has to undo it as well, leaving only the card titled "taken".
TEST_P(CursorTest, AppendAllInATransactionKeepsNoneWhenOneKeyIsTaken) {
  ASSERT_EQ(AddCard(*carts_, 7, Cursor::kAppendBatch + 3, "taken"), code::kOk);
  std::int64_t appended = 0;
  const ResultCode rc = station_.database->RunInTransaction([&] {
    return carts_->AppendAll(CardsToAppend(*carts_, 1, Cursor::kAppendBatch + 5), &appended);
  });
  EXPECT_EQ(rc, code::kKeyViolation);
  std::int32_t count = 0;
  ASSERT_EQ(carts_->RecordCount(&count), code::kOk);
  EXPECT_EQ(count, 1);
  // A record that is none to store is refused before anything is written.
  bool given = false;
  // Offers one record whose key fields are blank. The second call would end the run.
  EXPECT_EQ(carts_->AppendAll([&] {
    if (given) return false;
    given = true;
    carts_->record().Clear();
    return true;
  }),
            code::kBlankKeyField);
}

TEST_P(CursorTest, TextKeysSortAscendingAndSearchClosest) {
  std::unique_ptr<Cursor> names = station_.OpenCursor("filename");
  ASSERT_NE(names, nullptr);
  for (auto [name, number] : std::vector<std::pair<std::string_view, int>>{
           {"беда"_cp, 3}, {"alpha"_cp, 1}, {"Арбуз"_cp, 2}, {"zeta"_cp, 4}}) {
    names->record().Clear();
    ASSERT_EQ(names->record().PutText(1, name), code::kOk);
    ASSERT_EQ(names->record().PutInt32(2, number), code::kOk);
    ASSERT_EQ(names->Append(), code::kOk);
  }
  struct Case {
    std::string_view key;
    int mode;
    ResultCode expected;
    int number;  // of the record the cursor stands on; 0 for none
  };
  // The stored order is alpha, zeta, Арбуз, беда: Latin before Cyrillic and capitals before small
  // letters, as in code page 866. So the closest record to "b" is zeta, number 4, and nothing
  // follows "я".
  const Case cases[] = {
      {"alpha"_cp, 0, code::kOk, 1},           {"беда"_cp, 0, code::kOk, 3},
      {"бед"_cp, 0, code::kRecordNotFound, 0}, {"бед"_cp, 2, code::kRecordNotFound, 3},
      {"b"_cp, 2, code::kRecordNotFound, 4},   {"я"_cp, 2, code::kEndOfTable, 0},
      {"Арбуз"_cp, 2, code::kOk, 2},
  };
  for (const Case& c : cases) {
    // Keys are held in code page 866 and are converted so that a failure message is readable.
    SCOPED_TRACE(streams::Cp866ToUtf8(c.key));
    names->record().Clear();
    ASSERT_EQ(names->record().PutText(1, c.key), code::kOk);
    ASSERT_EQ(names->Search(c.mode, 1), c.expected);
    if (c.number != 0) {
      ASSERT_EQ(names->ReadCurrent(), code::kOk);
      std::int32_t number = 0;
      bool blank = true;
      ASSERT_EQ(names->record().GetInt32(2, &number, &blank), code::kOk);
      EXPECT_EQ(number, c.number);
    }
  }
}

// A cursor may outlive its database. Its calls then answer kCursorClosed, and destroying it
// afterwards must still work, which is why carts_ is reset explicitly at the end.
TEST_P(CursorTest, ClosingTheDatabaseClosesItsCursors) {
  AddCards({{1, 1}});
  station_.database.reset();
  EXPECT_EQ(carts_->GoToBegin(), code::kCursorClosed);
  EXPECT_EQ(carts_->Next(), code::kCursorClosed);
  EXPECT_EQ(carts_->Append(), code::kCursorClosed);
  carts_.reset();
}

// Parameterized tests do not run until their suite is instantiated.
VANTARO_ON_EACH_ENGINE(CursorTest);

}  // namespace
}  // namespace tables
