// Reading only some fields, values converted when they are got, the one-statement pass over a
// table, and the title index's log of what any SQLite client writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/streams/cp866.h"
#include "tables/cursor.h"
#include "tables/text_matcher.h"
#include "tables/title_index.h"
#include "tables/word_index.h"
#include "test_support.h"

namespace tables {
namespace {

using namespace streams::literals;
using testing::AddCard;
using testing::CurrentCard;

// Small Latin letters as capitals, every other byte as it is.
FoldMap UpperCase() {
  FoldMap fold{};
  for (int b = 0; b < 256; ++b) {
    fold[static_cast<std::size_t>(b)] =
        static_cast<std::uint8_t>(b >= 'a' && b <= 'z' ? b - 32 : b);
  }
  return fold;
}

// A database of one local station with a cursor on "carts".
class ScanTest : public testing::OnEachEngine {
 protected:
  void SetUp() override {
    OnEachEngine::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(station_.Open(testing::LocalSettings(), db_->dir()), code::kOk);
    ASSERT_NE(carts_ = station_.OpenCursor("carts"), nullptr);
  }
  void Sql(const std::string& sql) { ASSERT_EQ(db_->Sql(sql), "") << sql; }

  // Everything a get gives of the buffer's eight fields, as text, for comparing two reads.
  std::vector<std::string> Gets() {
    std::vector<std::string> out;
    const Record& r = carts_->record();
    bool blank = false;
    std::int16_t topic = 0;
    std::int32_t number = 0;
    std::string text;
    Date date;
    auto code_of = [](ResultCode rc) { return "code " + std::to_string(rc); };
    ResultCode rc = r.GetInt16(1, &topic, &blank);
    out.push_back(rc == code::kOk ? std::to_string(topic) : code_of(rc));
    rc = r.GetInt32(2, &number, &blank);
    out.push_back(rc == code::kOk ? std::to_string(number) : code_of(rc));
    for (int f = 3; f <= 7; ++f) {
      rc = r.GetText(f, &text, &blank);
      out.push_back(rc == code::kOk ? text + (blank ? " (blank)" : "") : code_of(rc));
    }
    rc = r.GetDate(8, &date, &blank);
    out.push_back(rc == code::kOk ? std::to_string(date.year) + "-" + std::to_string(date.month) +
                                        "-" + std::to_string(date.day) + (blank ? " (blank)" : "")
                                  : code_of(rc));
    return out;
  }

  testing::Station station_;
  std::unique_ptr<Cursor> carts_;
};

// Rows another program stored, with every kind of odd value the fields can hold: in a file,
// where a column takes any type, and on a server, where a text column holds well-formed text.
constexpr char kOddRowsOnServer[] =
    "INSERT INTO carts VALUES (1, 1, 'Иван Петров', 'цена €5', '', 'ab', NULL, '1994-02-28');"
    "INSERT INTO carts VALUES (1, 2, 5, NULL, 'AB', 'z', 'y', '1994-02-30');"
    "INSERT INTO carts VALUES (1, 3, 'a😀b', NULL, NULL, NULL, NULL, 19940309);"
    "INSERT INTO carts VALUES (2, -4, 'a\uFFFDb', 'x', 'y', NULL, NULL, 'soon');"
    "INSERT INTO carts VALUES (99999, 5, 'big topic', NULL, NULL, NULL, NULL, NULL);"
    "INSERT INTO carts VALUES (3, 6, "
    "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxЖЖ',"
    " NULL, NULL, NULL, NULL, '2001-05-17');";
constexpr char kOddRows[] =
    "INSERT INTO carts VALUES (1, 1, 'Иван Петров', 'цена €5', '', 'ab', NULL, '1994-02-28');"
    "INSERT INTO carts VALUES (1, 2, 5, NULL, X'4142', 'z', 'y', '1994-02-30');"
    "INSERT INTO carts VALUES (1, 3, 'a😀b', NULL, NULL, NULL, NULL, 19940309);"
    "INSERT INTO carts VALUES (2, -4, CAST(X'61FF62' AS TEXT), 'x', 'y', NULL, NULL, 'soon');"
    "INSERT INTO carts VALUES (99999, 5, 'big topic', NULL, NULL, NULL, NULL, NULL);"
    "INSERT INTO carts VALUES (3, 6, "
    "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxЖЖ',"
    " NULL, NULL, NULL, NULL, '2001-05-17');";

TEST_P(ScanTest, FieldsGotLaterGiveWhatAReadOfEveryFieldGives) {
  Sql(on_server() ? kOddRowsOnServer : kOddRows);
  std::vector<std::vector<std::string>> whole;
  ASSERT_EQ(carts_->GoToBegin(), code::kOk);
  while (carts_->Next() == code::kOk) {
    ASSERT_EQ(carts_->ReadCurrent(), code::kOk);
    whole.push_back(Gets());
  }
  ASSERT_EQ(whole.size(), 6u);
  EXPECT_EQ(whole[0][3], std::string("цена ?5"_cp));
  EXPECT_EQ(whole[1][4], "AB");  // a blob reads as its bytes

  // The pass gives the same values, and so does a second read of each row by its key.
  std::vector<std::vector<std::string>> passed, again;
  EXPECT_EQ(carts_->ScanRows({1, 2, 3, 4, 5, 6, 7, 8},
                             [&] {
                               passed.push_back(Gets());
                               EXPECT_EQ(carts_->ReadCurrent(), code::kOk);
                               again.push_back(Gets());
                               return true;
                             }),
            code::kEndOfTable);
  EXPECT_EQ(passed, whole);
  EXPECT_EQ(again, whole);
}

TEST_P(ScanTest, ReadingSomeFieldsBringsThemAndTheKeyAndNeverStoresTheRest) {
  Sql(on_server() ? kOddRowsOnServer : kOddRows);
  ASSERT_EQ(carts_->ReadOnlyFields({3}), code::kOk);
  ASSERT_EQ(carts_->GoToBegin(), code::kOk);
  ASSERT_EQ(carts_->Next(), code::kOk);
  ASSERT_EQ(carts_->ReadCurrent(), code::kOk);
  const std::vector<std::string> some = Gets();
  const std::string not_read = "code " + std::to_string(code::kFieldNotRead);
  const std::vector<std::string> expected = {
      "1", "1", std::string("Иван Петров"_cp), not_read, not_read, not_read, not_read, not_read};
  EXPECT_EQ(some, expected);
  // A record read in part never overwrites what it did not read; put in full, it may.
  EXPECT_EQ(carts_->UpdateCurrent(), code::kFieldNotRead);
  ASSERT_EQ(carts_->record().PutText(3, "Иван"_cp), code::kOk);
  EXPECT_EQ(carts_->UpdateCurrent(), code::kFieldNotRead);
  EXPECT_EQ(db_->SqlValue("SELECT Info1 FROM carts WHERE ArticleNo = 1"), "цена €5");
  // A second read of the record brings every field.
  ASSERT_EQ(carts_->ReadCurrent(), code::kOk);
  EXPECT_EQ(Gets()[3], std::string("цена ?5"_cp));
  EXPECT_EQ(carts_->UpdateCurrent(), code::kOk);

  EXPECT_EQ(carts_->ReadOnlyFields({9}), code::kBadFieldNumber);
  carts_->ReadAllFields();
  ASSERT_EQ(carts_->GoToBegin(), code::kOk);
  ASSERT_EQ(carts_->Next(), code::kOk);
  ASSERT_EQ(carts_->ReadCurrent(), code::kOk);
  EXPECT_EQ(Gets()[7], "1994-2-28");
}

TEST_P(ScanTest, APassSeesEveryRowOnceInKeyOrderAlsoWithWritesBetweenRows) {
  std::vector<std::pair<int, int>> expected;
  std::string sql = "BEGIN;";
  for (int topic = -2; topic <= 27; ++topic) {
    for (int article = 1; article <= 50; ++article) {
      sql += "INSERT INTO carts (Topic, ArticleNo, Title) VALUES (" + std::to_string(topic) + "," +
             std::to_string(article) + ", 'card');";
      expected.emplace_back(topic, article);
    }
  }
  Sql(sql + "COMMIT;");
  std::unique_ptr<Cursor> writer = station_.OpenCursor("carts");
  std::vector<std::pair<int, int>> seen;
  int rows = 0;
  ASSERT_EQ(carts_->ScanRows({2},
                             [&] {
                               std::int16_t topic = 0;
                               std::int32_t article = 0;
                               bool blank = false;
                               EXPECT_EQ(carts_->record().GetInt16(1, &topic, &blank), code::kOk);
                               EXPECT_EQ(carts_->record().GetInt32(2, &article, &blank), code::kOk);
                               seen.emplace_back(topic, article);
                               // A write through the database makes the pass go on anew
                               // after this row, in the middle of a topic or at its end.
                               if (++rows % 37 == 0 || article == 50) {
                                 EXPECT_EQ(AddCard(*writer, 100, rows, "later"), code::kOk);
                               }
                               return topic < 100;
                             }),
            code::kOk);
  // The cards written meanwhile come after the others, and the first of them stops the pass.
  ASSERT_GT(seen.size(), expected.size());
  EXPECT_EQ(std::vector(seen.begin(), seen.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(seen.back().first, 100);
  // The cursor stands on the row the pass stopped at.
  EXPECT_EQ(CurrentCard(*carts_), seen.back());
  ASSERT_EQ(carts_->Next(), code::kOk);
  EXPECT_EQ(CurrentCard(*carts_).first, 100);
}

TEST_P(ScanTest, APassGivesOnlyTheRowsTheMatcherCannotRuleOutAndCountsTheOthers) {
  std::string sql = "BEGIN;";
  int hits = 0;
  for (int i = 0; i < 3000; ++i) {
    const bool hit = i % 29 == 0;
    hits += hit ? 1 : 0;
    sql += "INSERT INTO carts (Topic, ArticleNo, Title) VALUES (1, " + std::to_string(i) + ", '" +
           (hit ? std::string("запись Needle ") : std::string("запись ")) + std::to_string(i) +
           "');";
  }
  Sql(sql + "COMMIT;");
  TextMatcher matcher(UpperCase(), "NEEDLE");
  int handed = 0, held = 0;
  std::int64_t passed = 0;
  ASSERT_EQ(carts_->ScanRows(
                {3},
                [&] {
                  ++handed;
                  bool holds = false;
                  EXPECT_EQ(carts_->record().TextHolds(3, matcher, &holds), code::kOk);
                  held += holds ? 1 : 0;
                  return true;
                },
                {3, &matcher}, &passed),
            code::kEndOfTable);
  EXPECT_EQ(held, hits);
  EXPECT_EQ(handed + passed, 3000);
  EXPECT_GT(passed, 2000);  // once the matcher has chosen what to look for
  EXPECT_EQ(carts_->ScanRows({3}, [] { return true; }, {1, &matcher}), code::kBadFieldNumber);
}

TEST_P(ScanTest, OnlyADatabaseFileKeepsSearchIndexesAndOnAServerNoneIsOpened) {
  Database& database = *station_.database;
  EXPECT_EQ(database.keeps_search_indexes(), !on_server());
  std::unique_ptr<TitleIndex> titles;
  EXPECT_EQ(TitleIndex::Open(database, UpperCase(), &titles), code::kIndexMissing);
  EXPECT_EQ(TitleIndex::Create(database, UpperCase()),
            on_server() ? code::kIndexNotAvailable : code::kOk);
  EXPECT_EQ(TitleIndex::Exists(database), !on_server());
  std::unique_ptr<WordIndex> words;
  EXPECT_EQ(WordIndex::Open(database, "words", &words), code::kIndexMissing);
  EXPECT_EQ(WordIndex::Create(database, "words"),
            on_server() ? code::kIndexNotAvailable : code::kOk);
}

class TitleIndexTest : public ScanTest {
 protected:
  void SetUp() override {
    ScanTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(TitleIndex::Create(*station_.database, UpperCase()), code::kOk);
    ASSERT_EQ(TitleIndex::Open(*station_.database, UpperCase(), &index_), code::kOk);
  }
  std::vector<CardKey> Candidates(const std::string& text) {
    std::vector<CardKey> keys;
    EXPECT_EQ(index_->Update(), code::kOk);
    EXPECT_EQ(index_->Candidates(text, &keys), code::kOk);
    return keys;
  }

  std::unique_ptr<TitleIndex> index_;
};

TEST_P(TitleIndexTest, WritesOfAnyClientAreLoggedAndTakenInBeforeTheIndexAnswers) {
  ASSERT_EQ(AddCard(*carts_, 1, 1, "Alpha one"), code::kOk);
  Sql("INSERT INTO carts (Topic, ArticleNo, Title) VALUES (1, 2, 'alpha two'), (1, 3, 'beta'),"
      " (2, -4, 'withdrawn alpha'), ('x', 5, 'alpha of a text key'), (-3, 6, 'alpha below'),"
      " (99999, 7, 'alpha far');");
  std::int64_t pending = 0;
  ASSERT_EQ(index_->Pending(&pending), code::kOk);
  EXPECT_EQ(pending, 6);  // the text key is no card a search can find, so it is not logged
  // Withdrawn cards and keys outside the fields' ranges are not in the index.
  EXPECT_EQ(Candidates("ALPHA"), (std::vector<CardKey>{{-3, 6}, {1, 1}, {1, 2}}));
  ASSERT_EQ(index_->Pending(&pending), code::kOk);
  EXPECT_EQ(pending, 0);

  // A changed title, a changed key and a deleted card; a change of the marks is not logged.
  Sql("UPDATE carts SET Title = 'gamma' WHERE ArticleNo = 1;"
      "UPDATE carts SET ArticleNo = 8 WHERE ArticleNo = 2;"
      "UPDATE carts SET Title = 'alpha three' WHERE ArticleNo = 3;"
      "DELETE FROM carts WHERE ArticleNo = 6;");
  Sql("UPDATE carts SET MarkFirst = 'x'");
  ASSERT_EQ(index_->Pending(&pending), code::kOk);
  EXPECT_EQ(pending, 5);
  EXPECT_EQ(Candidates("ALPHA"), (std::vector<CardKey>{{1, 3}, {1, 8}}));
  EXPECT_EQ(Candidates("GAMMA"), (std::vector<CardKey>{{1, 1}}));
  IndexReport report;
  ASSERT_EQ(index_->Verify(&report), code::kOk);
  EXPECT_TRUE(report.problems.empty()) << report.problems.front();
  EXPECT_EQ(report.documents, 3);
}

TEST_P(TitleIndexTest, AFourCharacterTextNamesEveryCardHoldingItAndMayNameMore) {
  Sql("INSERT INTO carts (Topic, ArticleNo, Title) VALUES (1, 1, 'abcd'), (1, 2, 'bcd abc'),"
      " (1, 3, 'xabcdx'), (1, 4, 'ab cd');");
  const std::vector<CardKey> keys = Candidates("ABCD");
  // Card 2 holds every trigram of the text but not the text: a candidate the caller tests.
  EXPECT_EQ(keys, (std::vector<CardKey>{{1, 1}, {1, 2}, {1, 3}}));
  EXPECT_EQ(Candidates("AB CD"), (std::vector<CardKey>{{1, 4}}));
  std::vector<CardKey> none;
  EXPECT_EQ(index_->Candidates("AB", &none), code::kMisuse);
}

TEST_P(TitleIndexTest, AnIndexOutOfStepWithTheTableIsReportedByItsCheck) {
  Sql("INSERT INTO carts (Topic, ArticleNo, Title) VALUES (1, 1, 'alpha'), (1, 2, 'beta');");
  ASSERT_EQ(index_->Update(), code::kOk);
  // Writes behind the triggers' back, as a client that dropped them would make.
  Sql("DROP TRIGGER engine_carts_titles_update; DROP TRIGGER engine_carts_titles_insert;"
      "UPDATE carts SET Title = 'gamma' WHERE ArticleNo = 1;"
      "INSERT INTO carts (Topic, ArticleNo, Title) VALUES (1, 3, 'delta');"
      "DELETE FROM engine_titles WHERE rowid = 4294967298;");
  IndexReport report;
  ASSERT_EQ(index_->Verify(&report), code::kOk);
  EXPECT_EQ(report.problems.size(), 3u);
  // Without its triggers the index is not used at all; made anew it is whole again.
  std::unique_ptr<TitleIndex> reopened;
  EXPECT_EQ(TitleIndex::Open(*station_.database, UpperCase(), &reopened), code::kIndexMissing);
  ASSERT_EQ(TitleIndex::Create(*station_.database, UpperCase()), code::kOk);
  ASSERT_EQ(TitleIndex::Open(*station_.database, UpperCase(), &reopened), code::kOk);
  ASSERT_EQ(reopened->Update(), code::kOk);
  IndexReport clean;
  ASSERT_EQ(reopened->Verify(&clean), code::kOk);
  EXPECT_TRUE(clean.problems.empty());
  EXPECT_EQ(clean.documents, 3);
}

TEST_P(TitleIndexTest, AnIndexFoldedOtherwiseOrMissingIsNotOpened) {
  FoldMap other = UpperCase();
  other['p'] = 0x90;
  std::unique_ptr<TitleIndex> index;
  EXPECT_EQ(TitleIndex::Open(*station_.database, other, &index), code::kIndexOutOfDate);
  EXPECT_TRUE(TitleIndex::Exists(*station_.database));
  Sql("DROP TABLE engine_titles");
  EXPECT_EQ(TitleIndex::Open(*station_.database, UpperCase(), &index), code::kIndexMissing);
  EXPECT_FALSE(TitleIndex::Exists(*station_.database));
}

VANTARO_ON_EACH_ENGINE(ScanTest);
// The title index lives in a database file only.
INSTANTIATE_TEST_SUITE_P(, TitleIndexTest, ::testing::Values(testing::EngineKind::kFile),
                         testing::EngineKindName);

}  // namespace
}  // namespace tables
