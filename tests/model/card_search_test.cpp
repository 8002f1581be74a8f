// The title search through the title index against the scan of every row, on generated
// databases; the scan's test of each title on its stored bytes against converting it.
#include "model/card_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/search_folding.h"
#include "model/topic_card_set.h"
#include "platform/streams/collection_header.h"
#include "platform/streams/cp866.h"
#include "tables/field_conversion.h"
#include "tables/text_matcher.h"
#include "tests/model/store_database.h"

namespace model {
namespace {

using namespace streams::literals;
namespace code = tables::code;

// What a result list shows of each card, in its order.
std::vector<std::string> Describe(const CardList& list) {
  std::vector<std::string> cards;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const CardRecord& card = list.At(i);
    cards.push_back(std::string(card.Title()) + " | " + std::to_string(card.ArticleNo()) + " | " +
                    std::string(card.Info1()) + " | " + std::string(card.MarkFirst()));
  }
  return cards;
}

// Letters that fold together and letters that look alike but do not, Cyrillic and Latin.
const std::vector<std::string>& Alphabet() {
  static const std::vector<std::string> letters = {"p", "P", "р", "Р", "a", "A", "а", "А", "ё", "Ё",
                                                   "к", "К", "k", "o", "о", "О", "с", "c", "т", "T",
                                                   " ", " ", "1", "-", "я", "Я", "ж", "€"};
  return letters;
}

std::string RandomText(std::mt19937& random, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += Alphabet()[random() % Alphabet().size()];
  return text;
}

class CardSearchTest : public testing::StoreDatabaseTest {
 protected:
  void SetUp() override {
    StoreDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    carts_ = station_.OpenCursor("carts");
  }

  // `count` cards in topics -1 to 3 as another program writes them: titles of 1 to 70
  // characters (longer ones are cut to 60 when read), one in ten the title of an earlier card,
  // one in seven withdrawn; *titles gets the titles (UTF-8).
  void Generate(int count, std::mt19937& random, std::vector<std::string>* titles) {
    std::string sql = "BEGIN;";
    for (int i = 0; i < count; ++i) {
      std::string title = !titles->empty() && random() % 10 == 0
                              ? (*titles)[random() % titles->size()]
                              : RandomText(random, 1 + static_cast<int>(random() % 70));
      titles->push_back(title);
      const int topic = -1 + i % 5;
      const int number = 1 + i / 5;
      sql += "INSERT INTO carts VALUES (" + std::to_string(topic) + ", " +
             std::to_string(number % 7 == 0 ? -number : number) + ", '" + title + "', 'i" +
             std::to_string(i) + "', NULL, '" + std::string(1, static_cast<char>('A' + i % 26)) +
             "', NULL, '2001-05-17');";
    }
    // Rows whose values no card of the program holds: a malformed title, a number as a title,
    // a key outside the fields' ranges, a date that is none.
    sql +=
        "INSERT INTO carts VALUES (1, 90001, CAST(X'D0A0FF61' AS TEXT), NULL, NULL, NULL, NULL,"
        " NULL);"
        "INSERT INTO carts VALUES (1, 90002, 1234, NULL, NULL, NULL, NULL, NULL);"
        "INSERT INTO carts VALUES (70000, 90003, 'рара', NULL, NULL, NULL, NULL, NULL);"
        "INSERT INTO carts VALUES (2, 90004, 'рара', NULL, NULL, NULL, NULL, 'soon');"
        "COMMIT;";
    Sql(sql);
  }

  // The texts to look for: pieces of titles, their letters' case and look-alikes changed, and
  // made-up texts, of 1 to 20 characters.
  std::vector<std::string> Texts(const std::vector<std::string>& titles, std::mt19937& random) {
    std::vector<std::string> texts;
    for (int length = 1; length <= 20; ++length) {
      for (int k = 0; k < 6; ++k) {
        const std::string title = streams::Utf8ToCp866(titles[random() % titles.size()]);
        if (static_cast<int>(title.size()) >= length) {
          std::string piece =
              title.substr(random() % (title.size() - static_cast<std::size_t>(length) + 1),
                           static_cast<std::size_t>(length));
          for (char& c : piece) {
            if (random() % 3 == 0)
              c = static_cast<char>(FoldCharForSearch(static_cast<std::uint8_t>(c)));
          }
          texts.push_back(piece);
        }
      }
      texts.push_back(streams::Utf8ToCp866(RandomText(random, length)));
    }
    return texts;
  }

  // Every text gives the same list through the index as through the scan; *found (when given)
  // counts the texts of three characters or more that found something.
  void ExpectSameHits(const std::vector<std::string>& texts, int* found = nullptr) {
    std::unique_ptr<tables::TitleIndex> index = OpenTitleIndex(*station_.database);
    ASSERT_NE(index, nullptr);
    for (const std::string& text : texts) {
      const std::vector<std::string> scanned = Describe(*SearchCards(*carts_, text));
      const std::vector<std::string> indexed =
          Describe(*SearchCards(*carts_, text, NoProgress(), NoReporter(), index.get()));
      EXPECT_EQ(indexed, scanned) << streams::Cp866ToUtf8(text);
      if (found != nullptr && text.size() >= 3 && !scanned.empty()) ++*found;
    }
  }

  void MakeIndex() {
    ASSERT_EQ(tables::TitleIndex::Create(*station_.database, SearchFoldTable()), code::kOk);
  }

  std::unique_ptr<tables::Cursor> carts_;
};

TEST_F(CardSearchTest, TheIndexFindsExactlyWhatTheScanFinds) {
  std::mt19937 random(20240611);
  std::vector<std::string> titles;
  Generate(3000, random, &titles);
  MakeIndex();
  const std::vector<std::string> texts = Texts(titles, random);
  int found = 0;
  ASSERT_NO_FATAL_FAILURE(ExpectSameHits(texts, &found));
  EXPECT_GT(found, 60);  // most texts of three characters and more, the index's own

  // Writes of the program and of another client between searches.
  TopicCardSet set(*carts_, 2, reporter_);
  auto card = CardRecord::Create(2, 0);
  card->SetTitle(streams::Utf8ToCp866(titles[5]));
  ASSERT_TRUE(set.AddCard(*card));
  ASSERT_TRUE(set.RemoveCard(*CardRecord::Create(2, 3)));
  Sql("UPDATE carts SET Title = 'Ррр кот' WHERE Topic = 1 AND ArticleNo < 40;"
      "DELETE FROM carts WHERE Topic = 3 AND ArticleNo < 60;"
      "UPDATE carts SET ArticleNo = -ArticleNo WHERE Topic = 0 AND ArticleNo BETWEEN 1 AND 99;"
      "INSERT INTO carts (Topic, ArticleNo, Title) VALUES (4, 1, 'PPP KOT'), (4, 2, 'ррр кот');");
  ASSERT_NO_FATAL_FAILURE(ExpectSameHits(texts));
  ASSERT_NO_FATAL_FAILURE(ExpectSameHits({std::string("РРР КОТ"_cp), "ppp"}));
}

TEST_F(CardSearchTest, ACardAnotherClientWritesIsFoundAtOnce) {
  MakeIndex();
  std::unique_ptr<tables::TitleIndex> index = OpenTitleIndex(*station_.database);
  ASSERT_NE(index, nullptr);
  EXPECT_TRUE(SearchCards(*carts_, "КИТ"_cp, NoProgress(), NoReporter(), index.get())->empty());
  Sql("INSERT INTO carts VALUES (3, 7, 'Синий кит', NULL, NULL, NULL, NULL, NULL)");
  const auto found = SearchCards(*carts_, "КИТ"_cp, NoProgress(), NoReporter(), index.get());
  EXPECT_EQ(Describe(*found),
            std::vector<std::string>{std::string("Синий кит | 7 |  | "_cp) + "\xFF"});
}

TEST_F(CardSearchTest, PastTheListsLimitBothKeepTheSameFirstCardsAndWarnOnce) {
  std::string sql = "BEGIN;";
  for (int i = 0; i < 16500; ++i) {
    sql += "INSERT INTO carts (Topic, ArticleNo, Title) VALUES (" + std::to_string(1 + i % 3) +
           ", " + std::to_string(1 + i) + ", 'карта " + std::to_string(16500 - i) + "');";
  }
  Sql(sql + "COMMIT;");
  MakeIndex();
  std::unique_ptr<tables::TitleIndex> index = OpenTitleIndex(*station_.database);
  const auto scanned = SearchCards(*carts_, "КАРТА"_cp, NoProgress(), reporter_);
  const auto indexed = SearchCards(*carts_, "КАРТА"_cp, NoProgress(), reporter_, index.get());
  EXPECT_EQ(scanned->size(), static_cast<std::size_t>(streams::kMaxCollectionSize));
  EXPECT_EQ(Describe(*indexed), Describe(*scanned));
  EXPECT_EQ(boxes_.warnings, std::vector<std::string>(2, kListLimitWarning));
}

TEST_F(CardSearchTest, WithoutAnIndexOrWithOneFoldedOtherwiseTheSearchReadsTheTable) {
  EXPECT_EQ(OpenTitleIndex(*station_.database), nullptr);
  tables::FoldMap other = SearchFoldTable();
  other['p'] = 'p';  // the folding before p and P were made the Cyrillic Er
  ASSERT_EQ(tables::TitleIndex::Create(*station_.database, other), code::kOk);
  EXPECT_EQ(OpenTitleIndex(*station_.database), nullptr);
}

// The scan tests a title on the UTF-8 the database holds before it converts it: the answer must
// always be the one converting, cutting to 60 and folding every title gives.
TEST(TitleMatcher, AgreesWithConvertingEveryTitle) {
  std::mt19937 random(7);
  const std::vector<std::string> odd = {"\xFF", "\xD0", "\xED\xA0\x80", "😀", "€", "?"};
  for (int round = 0; round < 40; ++round) {
    std::string needle =
        FoldForSearch(streams::Utf8ToCp866(RandomText(random, 1 + static_cast<int>(random() % 4))));
    if (round % 10 == 9) needle += '?';
    tables::TextMatcher matcher(SearchFoldTable(), needle);
    for (int row = 0; row < 1500; ++row) {
      std::string stored = RandomText(random, static_cast<int>(random() % 80));
      if (row % 5 == 0) stored.insert(random() % (stored.size() + 1), odd[random() % odd.size()]);
      std::string converted;
      tables::Utf8ToCp866Cut(stored, 60, &converted);
      const bool expected = FoldForSearch(converted).find(needle) != std::string::npos;
      ASSERT_EQ(matcher.HoldsStored(stored, 60), expected)
          << "needle " << streams::Cp866ToUtf8(needle) << ", title " << stored;
      if (!matcher.MayHoldStored(stored, 60)) {
        ASSERT_FALSE(expected) << "ruled out a title that holds it: " << stored;
      }
    }
  }
}

}  // namespace
}  // namespace model
