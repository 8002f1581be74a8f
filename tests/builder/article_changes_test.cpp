// The builder's changes on a real database: a new article with its text, names, references and
// cards; the cards of an article in every topic; the topic files; and what a refusal, a failure
// half way and another station's lock leave behind (nothing).
#include "builder/article_changes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "builder/builder_tables.h"
#include "builder/topic_table.h"
#include "model/references.h"
#include "model/text_store.h"
#include "platform/streams/cp866.h"
#include "platform/streams/string_collection.h"
#include "tests/tables/test_support.h"

namespace builder {
namespace {

using namespace streams::literals;
using tables::testing::SqlValue;
namespace code = tables::code;

// The order matters: Open assigns the cursors to tables_ by their index in this list.
constexpr const char* kTables[] = {"carts", "texts", "infto", "filename", "numfile"};

class BuilderChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    // MustCreate reports its failures as fatal, but that only leaves MustCreate itself; the
    // wrapper stops the set-up as well.
    ASSERT_NO_FATAL_FAILURE(tables::testing::MustCreate(dir_.path()));
    (void)registry_.Register<streams::StringCollection>(streams::StringCollection::kTypeId,
                                                        "string collection");
  }

  // Each test calls this first, because Existing and the functions under test work through the
  // pointers it fills in. It is kept out of SetUp so that a test can choose network settings.
  void Open(const common::EngineSettings& settings = tables::testing::LocalSettings()) {
    ASSERT_EQ(station_.Open(settings, dir_.path()), code::kOk);
    for (int i = 0; i < 5; ++i) cursors_[i] = station_.OpenCursor(kTables[i]);
    // tables_ borrows the database and the cursors; station_ and cursors_ keep owning them.
    tables_.database = station_.database.get();
    tables_.carts = cursors_[0].get();
    tables_.texts = cursors_[1].get();
    tables_.infto = cursors_[2].get();
    tables_.filename = cursors_[3].get();
    tables_.numfile = cursors_[4].get();
    tables_.store_file = dir_.File("texts.res");
  }

  // An existing article: its text, its name and a card in `topic`.
  void Existing(ArticleNo number, const std::string& name, std::int16_t topic,
                const std::string& title) {
    // The article is put into texts, filename, numfile and carts, but not into infto, so a test
    // that finds a row there knows that it came from the change or from its own SQL. A failed
    // ASSERT here leaves just this helper, and the test goes on.
    ASSERT_TRUE(model::SaveText(std::vector<std::string>{"text"}, number, tables_.texts,
                                tables_.store_file, title)
                    .ok());
    // The name is pasted into the SQL as it is, so it must not hold a quote.
    ASSERT_EQ(tables::testing::Sql(db(), "INSERT INTO filename VALUES ('" + name + "', " +
                                             std::to_string(number) +
                                             "); INSERT INTO numfile "
                                             "VALUES (" +
                                             std::to_string(number) + ", '" + name + "')"),
              0);
    ASSERT_EQ(tables::testing::AddCard(*tables_.carts, topic, number, title), code::kOk);
  }

  // A valid article that refers to the name "old", so tests which expect the reference to be
  // stored first create article 16 under that name. The refusal cases spoil one field of it at a
  // time.
  NewArticle Article(ArticleNo number) const {
    NewArticle article;
    article.number = number;
    // Text handed to the builder is in code page 866, while SqlValue gives UTF-8; that is why the
    // checks compare with plain literals.
    article.title = std::string("Новая статья"_cp);
    article.info1 = "one";
    article.info2 = "two";
    article.link_name = "new-article";
    article.topics = {5, 2};
    // In a link the part before the bar is the shown text and the part after it the target's name.
    // The line with a single space checks that blank lines come back unchanged.
    article.lines = {"See {the old one|old}.", " "};
    article.date = model::CardDate{21, 12, 2026};
    return article;
  }

  std::string db() const { return dir_.File("morvalen.db"); }
  std::string Count(const std::string& table, const std::string& where) const {
    // The count comes back as text, so callers compare it with "0" or "2" in quotes.
    return SqlValue(db(), "SELECT count(*) FROM " + table + " WHERE " + where);
  }

  // Members are destroyed in reverse order, so the cursors go before the station they were opened
  // from, and the directory goes last, when the database in it is closed.
  tables::testing::TempDir dir_;
  tables::testing::Station station_;
  std::unique_ptr<tables::Cursor> cursors_[5];
  BuilderTables tables_;
  streams::TypeRegistry registry_;
};

TEST_F(BuilderChanges, ANewArticleGetsItsTextNamesReferencesAndACardInEachTopic) {
  Open();
  Existing(16, "old", 3, "Old");
  // The highest number in use is 16, so the next one is 17; after the article is created the same
  // call gives 18.
  EXPECT_EQ(NextFreeArticleNumber(tables_), 17);

  const ChangeOutcome outcome = CreateArticle(tables_, Article(17));
  ASSERT_TRUE(outcome.done) << streams::Cp866ToUtf8(outcome.message);
  EXPECT_EQ(outcome.message, "");

  const std::optional<std::vector<std::string>> lines =
      model::LoadText(17, tables_.texts, tables_.store_file);
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines, (std::vector<std::string>{"See {the old one|old}.", " "}));
  EXPECT_EQ(SqlValue(db(), "SELECT Title FROM texts WHERE ArticleNo = 17"), "Новая статья");
  // The name is stored in both directions, name to number in filename and number to name in
  // numfile, and the two must agree.
  EXPECT_EQ(SqlValue(db(), "SELECT ArticleNo FROM filename WHERE FileName = 'new-article'"), "17");
  EXPECT_EQ(SqlValue(db(), "SELECT FileName FROM numfile WHERE ArticleNo = 17"), "new-article");
  // The link gives a name, not a number: "old" is looked up and stored as target 16, with the
  // title of the referring article beside it.
  EXPECT_EQ(SqlValue(db(), "SELECT Title FROM infto WHERE TargetNo = 16 AND ArticleNo = 17"),
            "Новая статья");
  for (int topic : {5, 2}) {
    SCOPED_TRACE(topic);
    // Joining the columns checks a whole card with one comparison. A NULL in any of them would
    // make the entire result NULL and fail the test. The date 21, 12, 2026 is stored year first.
    EXPECT_EQ(SqlValue(db(),
                       "SELECT Title || '|' || Info1 || '|' || Info2 || '|' || Date FROM "
                       "carts WHERE ArticleNo = 17 AND Topic = " +
                           std::to_string(topic)),
              "Новая статья|one|two|2026-12-21");
  }
  EXPECT_EQ(NextFreeArticleNumber(tables_), 18);
  // What it refers to lists it.
  const model::ReferenceItems referrers =
      model::CollectReferrers(*tables_.infto, *tables_.texts, 16);
  ASSERT_EQ(referrers.size(), 1);
  EXPECT_EQ(referrers[0].article, 17);
}

TEST_F(BuilderChanges, ATakenNumberOrNameOrAnEmptyPartIsRefusedAndNothingIsWritten) {
  Open();
  Existing(16, "old", 3, "Old");
  // A withdrawn card keeps its article number negated. Number 30 has no row in texts, but this
  // card alone must be enough to make it taken.
  ASSERT_EQ(tables::testing::AddCard(*tables_.carts, 4, -30, "withdrawn"), code::kOk);
  struct Case {
    const char* what;
    std::function<void(NewArticle&)> change;
    const char* message;  // a part of the refusal, UTF-8
  } cases[] = {
      {"texts row", [](NewArticle& a) { a.number = 16; }, "занят статьёй"},
      {"withdrawn card", [](NewArticle& a) { a.number = 30; }, "занят карточкой"},
      {"zero", [](NewArticle& a) { a.number = 0; }, "от 1 до"},
      {"name taken", [](NewArticle& a) { a.link_name = "old"; }, "уже есть у статьи 16"},
      {"name with a bar", [](NewArticle& a) { a.link_name = "a|b"; }, "{ | }"},
      {"no topic", [](NewArticle& a) { a.topics.clear(); }, "хотя бы одну тему"},
      {"blank title", [](NewArticle& a) { a.title = "  "; }, "заголовок"},
      {"long line", [](NewArticle& a) { a.lines = {std::string(256, 'x')}; }, "длиннее 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewArticle article = Article(17);
    // Each case starts from a fresh valid article and changes a single field, so the refusal can
    // come from that field only. The message is searched for a part that tells the reasons apart.
    c.change(article);
    const ChangeOutcome outcome = CreateArticle(tables_, article);
    EXPECT_FALSE(outcome.done);
    EXPECT_NE(streams::Cp866ToUtf8(outcome.message).find(c.message), std::string::npos)
        << streams::Cp866ToUtf8(outcome.message);
    // The conditions leave out the rows the test put in itself, article 16 and card -30, so a
    // count above zero means that a refused change wrote something. Existing adds nothing to
    // infto, so there every row counts.
    EXPECT_EQ(Count("texts", "ArticleNo <> 16"), "0");
    EXPECT_EQ(Count("filename", "FileName <> 'old'"), "0");
    EXPECT_EQ(Count("numfile", "ArticleNo <> 16"), "0");
    EXPECT_EQ(Count("carts", "ArticleNo NOT IN (16, -30)"), "0");
    EXPECT_EQ(Count("infto", "1"), "0");
  }
}

TEST_F(BuilderChanges, AWriteThatFailsHalfWayUndoesEveryRowOfTheArticle) {
  Open();
  Existing(16, "old", 3, "Old");
  // Another program makes the last step, the cards, fail.
  ASSERT_EQ(tables::testing::Sql(db(),
                                 "CREATE TRIGGER no_cards BEFORE INSERT ON carts "
                                 "BEGIN SELECT RAISE(ABORT, 'no new cards'); END"),
            0);
  // The trigger's ABORT undoes just the failing insert. The text, name and reference rows written
  // before it would stay, so CreateArticle has to roll them back itself for the counts below to be
  // 0.
  const ChangeOutcome outcome = CreateArticle(tables_, Article(17));
  EXPECT_FALSE(outcome.done);
  EXPECT_FALSE(outcome.message.empty());
  EXPECT_EQ(Count("texts", "ArticleNo = 17"), "0");
  EXPECT_EQ(Count("filename", "ArticleNo = 17"), "0");
  EXPECT_EQ(Count("numfile", "ArticleNo = 17"), "0");
  EXPECT_EQ(Count("infto", "ArticleNo = 17"), "0");
  EXPECT_EQ(Count("carts", "ArticleNo = 17"), "0");

  // The bytes the store wrote are nobody's; the next try stores the article whole.
  ASSERT_EQ(tables::testing::Sql(db(), "DROP TRIGGER no_cards"), 0);
  // The same number and link name are used again; a row left over from the failed try would make
  // this one refused as taken.
  ASSERT_TRUE(CreateArticle(tables_, Article(17)).done);
  const std::optional<std::vector<std::string>> lines =
      model::LoadText(17, tables_.texts, tables_.store_file);
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(lines->front(), "See {the old one|old}.");
  EXPECT_EQ(Count("carts", "ArticleNo = 17"), "2");
}

TEST_F(BuilderChanges, ReferencesThatAFormerArticleOfTheNumberLeftAreReplaced) {
  Open();
  Existing(16, "old", 3, "Old");
  ASSERT_EQ(
      tables::testing::Sql(db(), "INSERT INTO infto VALUES (16, 17, 'gone'), (9, 17, 'gone')"), 0);
  // Article 17 has no text yet, but two references are stored under its number. The row for 9 must
  // go, as the new text has no link to it, and the row for 16 must carry the new title.
  ASSERT_TRUE(CreateArticle(tables_, Article(17)).done);
  EXPECT_EQ(SqlValue(db(),
                     "SELECT group_concat(TargetNo || ':' || Title) FROM infto "
                     "WHERE ArticleNo = 17"),
            "16:Новая статья");
}

TEST_F(BuilderChanges, LinksToNamesNobodyHasAreTold) {
  Open();
  Existing(16, "old", 3, "Old");
  // "old" is in filename, and "own" is passed as the article's own name, so a link to itself is no
  // error even before it is stored. "missing" is linked from both lines but is told once.
  const std::vector<std::string> lines = {"{a|old} {b|missing} {c|own}", "{d|missing} {e|other}"};
  EXPECT_EQ(UnknownLinkTargets(*tables_.filename, lines, "own"),
            (std::vector<std::string>{"missing", "other"}));
}

TEST_F(BuilderChanges, CardsChangeInEveryTopicAndComeIntoMoreTopicsWithTheNewTitle) {
  Open();
  Existing(16, "old", 3, "Old");
  ASSERT_EQ(tables::testing::AddCard(*tables_.carts, 1, 16, "Old"), code::kOk);
  // The mark shows whether an existing card is updated in place: a card deleted and inserted anew
  // would lose it.
  ASSERT_EQ(tables::testing::Sql(db(), "UPDATE carts SET MarkFirst = 'A' WHERE Topic = 1"), 0);
  // Topic 4 holds just the withdrawn card of this article, so it still counts as a topic to add,
  // and the negative card must stay as it was.
  ASSERT_EQ(tables::testing::AddCard(*tables_.carts, 4, -16, "withdrawn there"), code::kOk);
  // Here 16 is the article that refers, and infto keeps a copy of its title, which has to follow
  // the renaming.
  ASSERT_EQ(tables::testing::Sql(db(), "INSERT INTO infto VALUES (9, 16, 'Old')"), 0);

  CardChange change;
  change.title = "Renamed";
  change.info1 = "i1";
  change.info2 = "i2";
  change.date = model::CardDate{5, 3, 2024};
  change.more_topics = {3, 4};  // 3 holds it already
  const ChangeOutcome outcome = ChangeArticleCards(tables_, 16, change);
  ASSERT_TRUE(outcome.done) << streams::Cp866ToUtf8(outcome.message);
  // Topic 1 keeps its mark, topic 3 still has one card although it was asked for again, and topic
  // 4 gets a new card without a mark, shown as a dash. The inner query sorts by topic so that the
  // joined text comes in a fixed order.
  EXPECT_EQ(SqlValue(db(),
                     "SELECT group_concat(Topic || ':' || Title || ':' || Info1 || ':' || "
                     "Date || ':' || ifnull(MarkFirst, '-'), ' ') FROM (SELECT * FROM carts "
                     "WHERE ArticleNo = 16 ORDER BY Topic)"),
            "1:Renamed:i1:2024-03-05:A 3:Renamed:i1:2024-03-05:- 4:Renamed:i1:2024-03-05:-");
  EXPECT_EQ(SqlValue(db(), "SELECT Title FROM carts WHERE ArticleNo = -16"), "withdrawn there");
  EXPECT_EQ(SqlValue(db(), "SELECT Title FROM texts WHERE ArticleNo = 16"), "Renamed");
  EXPECT_EQ(SqlValue(db(), "SELECT Title FROM infto WHERE ArticleNo = 16"), "Renamed");

  // A blank title and an article that does not exist are both refused, and the title set before
  // must survive both tries.
  change.title = " ";
  EXPECT_FALSE(ChangeArticleCards(tables_, 16, change).done);
  change.title = "x";
  EXPECT_FALSE(ChangeArticleCards(tables_, 99, change).done);
  EXPECT_EQ(SqlValue(db(), "SELECT Title FROM texts WHERE ArticleNo = 16"), "Renamed");
}

TEST_F(BuilderChanges, AnotherStationsCartsLockRefusesEveryChangeAndIsNamed) {
  Open(tables::testing::NetworkSettings(dir_.path(), "builder"));
  Existing(16, "old", 3, "Old");
  tables::testing::Station other;
  // Each station opens the shared directory under its own user name; this one is what the refusal
  // must show.
  ASSERT_EQ(other.Open(tables::testing::NetworkSettings(dir_.path(), std::string("Иван"_cp)),
                       dir_.path()),
            code::kOk);
  std::unique_ptr<tables::Cursor> other_carts = other.OpenCursor("carts");
  // The lock is on carts alone, yet it must stop all three changes, including the one to the
  // topics, which are kept in files.
  ASSERT_EQ(other_carts->LockTable(1), code::kOk);

  CardChange change;
  change.title = "Renamed";
  const ChangeOutcome outcomes[] = {
      CreateArticle(tables_, Article(17)),
      ChangeArticleCards(tables_, 16, change),
      ChangeTopics(tables_, dir_.path(), registry_,
                   [](TopicTable& topics) { return topics.Add(0, "Topic", ""); }),
  };
  for (const ChangeOutcome& outcome : outcomes) {
    EXPECT_FALSE(outcome.done);
    // The fixed text comes first and the name of the lock's holder on a line of its own, the same
    // for each kind of change.
    EXPECT_EQ(outcome.message, "\x03Locked by other user\n\x03" + std::string("Иван"_cp));
  }
  EXPECT_EQ(Count("texts", "ArticleNo = 17"), "0");
  EXPECT_EQ(SqlValue(db(), "SELECT Title FROM carts WHERE ArticleNo = 16"), "Old");
  // The topics had no file before, so a refused change must not leave one behind.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("NameCol.col")));

  // Once it lets go, the same change goes through, and takes the locks vantaro takes.
  ASSERT_EQ(other_carts->UnlockTable(1), code::kOk);
  EXPECT_TRUE(ChangeArticleCards(tables_, 16, change).done);
  EXPECT_TRUE(CreateArticle(tables_, Article(17)).done);
  EXPECT_EQ(Count("carts", "ArticleNo = 17"), "2");
  // Every lock was given back: the other station may take them all.
  for (const char* table : kTables) {
    SCOPED_TRACE(table);
    std::unique_ptr<tables::Cursor> cursor = other.OpenCursor(table);
    // The other station has released its own lock by now, so a refusal here would mean that one of
    // the changes above kept a lock on the table.
    EXPECT_EQ(cursor->LockTable(2), code::kOk);
    EXPECT_EQ(cursor->UnlockTable(2), code::kOk);
  }
}

TEST_F(BuilderChanges, TopicsAreAddedRenamedAndRemovedOnlyWithoutLiveCards) {
  Open();
  ASSERT_EQ(tables::testing::AddCard(*tables_.carts, 1, 7, "live"), code::kOk);
  ASSERT_EQ(tables::testing::AddCard(*tables_.carts, 2, -8, "withdrawn"), code::kOk);
  // The function given to edit changes the table and returns a string, which is the refusal if it
  // is not empty. ChangeTopics does the reading, writing and locking around it.
  const auto edit = [&](const std::function<std::string(TopicTable&)>& change) {
    return ChangeTopics(tables_, dir_.path(), registry_, change);
  };
  ASSERT_TRUE(edit([](TopicTable& t) { return t.Add(0, "Zero", "zero"); }).done);
  ASSERT_TRUE(edit([](TopicTable& t) { return t.Add(1, "One", ""); }).done);
  ASSERT_TRUE(edit([](TopicTable& t) { return t.Add(2, "Two", ""); }).done);
  // Number 1 is taken by "One", so the second Add is refused and must leave that name alone.
  EXPECT_FALSE(edit([](TopicTable& t) { return t.Add(1, "Again", ""); }).done);

  // Article 7 has a live card in topic 1, which blocks the removal. Topic 2 holds only card -8,
  // and a negative number does not count as live.
  const ChangeOutcome live = edit(RemoveTopicEdit(*tables_.carts, 1));
  EXPECT_FALSE(live.done);
  EXPECT_NE(streams::Cp866ToUtf8(live.message).find("(1)"), std::string::npos);
  EXPECT_TRUE(edit(RemoveTopicEdit(*tables_.carts, 2)).done);  // withdrawn cards only
  EXPECT_TRUE(edit([](TopicTable& t) { return t.Rename(0, "Nought"); }).done);

  // The table is read anew from the directory, so the checks see what was written to the files and
  // not what an edit held in memory.
  TopicTable topics;
  ASSERT_TRUE(TopicTable::Read(dir_.path(), registry_, &topics).ok());
  EXPECT_EQ(topics.Numbers(), (std::vector<int>{0, 1}));
  // The tildes mark the menu's shortcut letter and were not in the name given to Rename. The file
  // string "zero" is a separate value, and renaming the topic leaves it unchanged.
  EXPECT_EQ(topics.MenuText(0), "~N~ought");
  EXPECT_EQ(topics.FileString(0), "zero");
  // The menu's topic items were rebuilt from the names, as vekodra rebuilds them.
  EXPECT_TRUE(std::filesystem::exists(dir_.File("Morvalen.mnu")));
}

}  // namespace
}  // namespace builder
