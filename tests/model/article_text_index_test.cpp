// The word index of the article texts: what it finds, how every write reaches it, what its check
// finds, on a real database and store file.
#include "model/article_text_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/card_search.h"
#include "model/text_words.h"
#include "platform/streams/cp866.h"
#include "tests/model/store_database.h"

namespace model {
namespace {

using namespace streams::literals;
using tables::CardKey;
namespace code = tables::code;
using Lines = std::vector<std::string>;

// Link markup {visible|target} shown as its visible text, as the viewer shows it (only links on
// one line, enough here).
void ShowSimpleLinks(std::vector<std::string>& lines) {
  for (std::string& line : lines) {
    for (std::size_t open; (open = line.find('{')) != std::string::npos;) {
      const std::size_t bar = line.find('|', open);
      const std::size_t close = line.find('}', bar);
      if (bar == std::string::npos || close == std::string::npos) break;
      line = line.substr(0, open) + line.substr(open + 1, bar - open - 1) + line.substr(close + 1);
    }
  }
}

class ArticleTextIndexTest : public testing::StoreDatabaseTest {
 protected:
  void SetUp() override {
    StoreDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    Open(station_);
  }
  void Open(tables::testing::Station& station) {
    texts_ = station.OpenCursor("texts");
    carts_ = station.OpenCursor("carts");
    file_ = dir_.File("texts.res");
    const tables::ResultCode rc =
        ArticleTextIndex::Open(*station.database, *texts_, file_, ShowSimpleLinks, &index_);
    if (rc == code::kIndexMissing) {
      ASSERT_EQ(ArticleTextIndex::Create(*station.database), code::kOk);
      ASSERT_EQ(ArticleTextIndex::Open(*station.database, *texts_, file_, ShowSimpleLinks, &index_),
                code::kOk);
    } else {
      ASSERT_EQ(rc, code::kOk);
    }
  }

  void Save(const std::vector<std::string>& utf8_lines, ArticleNo article) {
    Lines lines;
    for (const std::string& line : utf8_lines) lines.push_back(streams::Utf8ToCp866(line));
    ASSERT_TRUE(SaveText(lines, article, texts_.get(), file_, "title", reporter_).ok());
  }
  // The card keys of the articles holding `text`'s words, after the index took in the log.
  std::vector<CardKey> Find(const std::string& utf8) {
    std::vector<CardKey> keys;
    EXPECT_EQ(index_->Update(), code::kOk);
    EXPECT_EQ(index_->Cards(SearchWords(streams::Utf8ToCp866(utf8)), &keys), code::kOk);
    return keys;
  }
  std::int64_t Pending() {
    std::int64_t count = -1;
    EXPECT_EQ(index_->Pending(&count), code::kOk);
    return count;
  }
  tables::IndexReport Check() {
    tables::IndexReport report;
    EXPECT_EQ(index_->Update(), code::kOk);
    EXPECT_EQ(index_->Verify(&report), code::kOk);
    return report;
  }

  std::unique_ptr<tables::Cursor> texts_;
  std::unique_ptr<tables::Cursor> carts_;
  std::string file_;
  std::unique_ptr<ArticleTextIndex> index_;
};

struct WordCase {
  std::string words;
  std::vector<CardKey> cards;
};

class ArticleWordsTest : public ArticleTextIndexTest {
 protected:
  // Three texts and their cards, and what searches for words find in them.
  std::vector<WordCase> SaveTextsAndCards() {
    Save({"Таблица карточек и {ссылки|Кошка}", "вторая строка: printing-press"}, 1);
    Save({"ТАБЛИЦЫ тем", "Кошка"}, 2);
    Save({"нет ничего общего"}, 3);
    Sql("INSERT INTO carts (Topic, ArticleNo, Title) VALUES (1, 1, 'a'), (2, 1, 'b'), (1, 2, 'c'),"
        " (2, -2, 'withdrawn'), (3, 3, 'd'), (4, 9, 'no text');");
    return {
        {"таблиц", {{1, 1}, {1, 2}, {2, 1}}},  // a word's beginning, in any case
        {"ТАБЛИЦ тем", {{1, 2}}},              // every word
        {"ссылк", {{1, 1}, {2, 1}}},           // the visible text of a link
        {"кошка", {{1, 2}}},                   // not its target
        {"PRESS", {{1, 1}, {2, 1}}},           // words split at a hyphen
        {"рrint", {{1, 1}, {2, 1}}},           // Cyrillic р for the Latin p
        {"аблица", {}},                        // a word's inside
        {"общего таблица", {}},
    };
  }
};

TEST_F(ArticleWordsTest, FindsTheCardsOfArticlesHoldingAWordBeginningWithEachWordGiven) {
  for (const WordCase& c : SaveTextsAndCards()) EXPECT_EQ(Find(c.words), c.cards) << c.words;
  EXPECT_TRUE(Check().problems.empty());
}

// What a database without a word index does: the same cards, from reading every text.
TEST_F(ArticleWordsTest, ReadingEveryTextFindsTheSameCardsAsTheIndex) {
  std::vector<WordCase> cases = SaveTextsAndCards();
  // A damaged text has no words either way.
  Sql("INSERT INTO texts VALUES (4, 0, 3, 3, 'damaged');"
      "INSERT INTO carts (Topic, ArticleNo, Title) VALUES (5, 4, 'e');");
  cases.push_back({"таблица", {{1, 1}, {2, 1}}});
  const auto cards = [](const CardList& list) {
    std::vector<std::pair<std::string, std::int32_t>> titles;
    for (std::size_t i = 0; i < list.size(); ++i)
      titles.emplace_back(list.At(i).Title(), list.At(i).ArticleNo());
    return titles;
  };
  for (const WordCase& c : cases) {
    const std::vector<std::string> words = SearchWords(streams::Utf8ToCp866(c.words));
    ASSERT_EQ(index_->Update(), code::kOk);
    const auto indexed = SearchCardsByWords(*carts_, *index_, words, NoProgress(), reporter_);
    const auto read = SearchCardsInTexts(*carts_, *texts_, file_, ShowSimpleLinks, words,
                                         NoProgress(), reporter_);
    EXPECT_EQ(cards(*read), cards(*indexed)) << c.words;
    EXPECT_EQ(read->size(), c.cards.size()) << c.words;
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ArticleTextIndexTest, EveryWriteOfATextRowIsTakenInByTheNextUpdate) {
  Sql("INSERT INTO carts (Topic, ArticleNo, Title) VALUES (1, 1, 'a'), (1, 2, 'b');");
  Save({"старый текст"}, 1);
  EXPECT_EQ(Find("старый"), (std::vector<CardKey>{{1, 1}}));
  // Rewritten in place with the same size: only the write of its row tells.
  Save({"старое тесто"}, 1);
  EXPECT_EQ(Pending(), 1);
  EXPECT_EQ(Find("старый"), std::vector<CardKey>{});
  EXPECT_EQ(Find("тесто"), (std::vector<CardKey>{{1, 1}}));
  // A client that moves a row to another number, or deletes it.
  Save({"второй"}, 2);
  Sql("UPDATE texts SET ArticleNo = 5 WHERE ArticleNo = 1;");
  EXPECT_EQ(Find("тесто"), std::vector<CardKey>{});
  Sql("UPDATE carts SET ArticleNo = 5 WHERE ArticleNo = 1;");
  EXPECT_EQ(Find("тесто"), (std::vector<CardKey>{{1, 5}}));
  Sql("DELETE FROM texts WHERE ArticleNo = 2;");
  EXPECT_EQ(Find("второй"), std::vector<CardKey>{});
  const tables::IndexReport report = Check();
  EXPECT_TRUE(report.problems.empty());
  EXPECT_EQ(report.documents, 1);
  // Words saved again unchanged (a link made or removed) keep their document; changed ones
  // leave the old one behind, which the check counts.
  ASSERT_NE(report.notes.size(), 0u);
}

TEST_F(ArticleTextIndexTest, TheCheckFindsWordsOutOfStepWithTheTexts) {
  Save({"первый"}, 1);
  Save({"второй"}, 2);
  Save({"третий"}, 3);
  EXPECT_TRUE(Check().problems.empty());
  Sql("DROP TRIGGER engine_texts_words_update; DROP TRIGGER engine_texts_words_insert;"
      "DROP TRIGGER engine_texts_words_delete;");
  Save({"иной"}, 1);
  Save({"новый"}, 4);
  Sql("DELETE FROM texts WHERE ArticleNo = 3;");
  const tables::IndexReport report = Check();
  EXPECT_EQ(report.problems,
            (std::vector<std::string>{"the text index holds old words of article 1",
                                      "the text index holds article 3, which texts lacks",
                                      "article 4 is missing from the text index"}));
  // Without its triggers it is not opened; made anew it is whole again.
  EXPECT_EQ(ArticleTextIndex::Open(*station_.database, *texts_, file_, ShowSimpleLinks, &index_),
            code::kIndexMissing);
  ASSERT_EQ(ArticleTextIndex::Create(*station_.database), code::kOk);
  ASSERT_EQ(ArticleTextIndex::Open(*station_.database, *texts_, file_, ShowSimpleLinks, &index_),
            code::kOk);
  EXPECT_TRUE(Check().problems.empty());
  EXPECT_EQ(Find("новый"), std::vector<CardKey>{});  // no card of article 4
}

TEST_F(ArticleTextIndexTest, SearchingByWordsListsTheirCardsAsTheTitleSearchDoes) {
  Save({"слово"}, 1);
  Save({"слова"}, 2);
  Sql("INSERT INTO carts VALUES (2, 1, 'Одно', 'x', NULL, NULL, NULL, NULL),"
      " (1, 1, 'Одно', 'y', NULL, NULL, NULL, NULL), (1, 2, 'Другое', NULL, NULL, NULL, NULL,"
      " NULL);");
  ASSERT_EQ(index_->Update(), code::kOk);
  const auto list =
      SearchCardsByWords(*carts_, *index_, SearchWords("слов"_cp), NoProgress(), reporter_);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(list->At(0).Title(), "Другое"_cp);
  EXPECT_EQ(list->At(1).Info1(), "y");  // of equal titles the first in table order
  EXPECT_EQ(list->At(1).Topic(), 0);
}

class ArticleTextIndexNetworkTest : public ArticleTextIndexTest {
 protected:
  void SetUp() override {
    StoreDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(OpenNetworkStations());
    Open(boris_);
    anna_texts_ = anna_.OpenCursor("texts");
  }
  std::unique_ptr<tables::Cursor> anna_texts_;
};

TEST_F(ArticleTextIndexNetworkTest, ATextAnotherStationHoldsIsTakenInOnceItIsFree) {
  Save({"первый"}, 1);
  ASSERT_EQ(index_->Update(), code::kOk);
  Save({"второй"}, 1);
  anna_texts_->record().Clear();
  ASSERT_EQ(anna_texts_->record().PutInt32(1, 1), code::kOk);
  ASSERT_EQ(anna_texts_->Search(0, 1), code::kOk);
  std::uint16_t handle = 0;
  ASSERT_EQ(anna_texts_->LockRecord(&handle), code::kOk);
  ASSERT_EQ(index_->Update(), code::kOk);
  EXPECT_EQ(Pending(), 1);
  EXPECT_TRUE(boxes_.empty());  // the index reads quietly
  ASSERT_EQ(anna_texts_->UnlockRecord(handle), code::kOk);
  Sql("INSERT INTO carts (Topic, ArticleNo, Title) VALUES (1, 1, 'a')");
  EXPECT_EQ(Find("второй"), (std::vector<CardKey>{{1, 1}}));
  EXPECT_EQ(Pending(), 0);
}

}  // namespace
}  // namespace model
