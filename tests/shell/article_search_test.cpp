// The card title search (F3), the previous results (F4), "search.col" and the result loop, on a
// real database driven headless.
#include "shell/article_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/search_folding.h"
#include "platform/streams/collection_header.h"
#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "platform/ui/key_codes.h"
#include "tables/create_database.h"
#include "tables/title_index.h"
#include "tests/common/pg_test_database.h"
#include "tests/shell/search_fixture.h"

namespace shell::testing {
namespace {

// Counts what a progress window would be told.
struct CountingProgress : model::Progress {
  void Start(std::string_view t, std::int32_t n) override {
    title = std::string(t);
    total = n;
  }
  void Step() override { ++steps; }
  void Finish() override { ++finished; }
  std::string title;
  std::int32_t total = -1;
  int steps = 0;
  int finished = 0;
};

// Turns the CP866 titles into UTF-8 so that expectations can be plain literals. List order is
// kept, so one comparison checks the sorting too.
std::vector<std::string> Titles(const model::CardList& list) {
  std::vector<std::string> titles;
  for (std::size_t i = 0; i < list.size(); ++i) {
    titles.push_back(streams::Cp866ToUtf8(list.At(i).Title()));
  }
  return titles;
}

// Each row is topic, article number, title; a negative number marks a withdrawn card. The rows are
// picked to collide: "Рыба" stands in two topics, "Apple" in two cases, "Пончик" once withdrawn
// and once not, "Репа" only withdrawn. The progress checks rely on the count of ten, so a row
// added here changes them.
const std::vector<CardRow>& MixedCards() {
  static const std::vector<CardRow> rows = {
      {1, 1, "Рыба"}, {1, 2, "рыбалка"}, {1, 3, "Apple"},  {1, 4, "APPLE"}, {2, 1, "Рыба"},
      {2, 2, "Хлеб"}, {2, -3, "Пончик"}, {3, 1, "Пончик"}, {3, -2, "Репа"}, {3, 3, "Молоко"},
  };
  return rows;
}

// Equal titles are those with equal bytes, not those equal after folding: "Apple" and "APPLE" are
// both listed, while the two "Рыба" cards give one entry. The expected order follows the CP866
// byte values, with capitals before small letters and Latin before Cyrillic: "APPLE", "Apple",
// "Рыба", "рыбалка".
TEST_F(SearchTest, CardSearchFoldsBothSidesDropsWithdrawnCardsAndKeepsTheFirstOfEqualTitles) {
  AddCards(MixedCards());
  auto app = MakeApp();
  ASSERT_TRUE(app->Start()) << app->exit_message();
  struct Case {
    std::string text;  // UTF-8
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      // Latin p and P are the Cyrillic Er: both cases of "Р", and both of "Apple".
      {"p", {"APPLE", "Apple", "Рыба", "рыбалка"}},
      {"P", {"APPLE", "Apple", "Рыба", "рыбалка"}},
      {"apple", {"APPLE", "Apple"}},
      {"РЫБ", {"Рыба", "рыбалка"}},
      {"ПОН", {"Пончик"}},  // the withdrawn one of topic 2 is not the one listed
      {"репа", {}},         // withdrawn only
      {"хлеб", {"Хлеб"}},
      {"нет такого", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    CountingProgress progress;
    auto list =
        model::SearchCards(app->cursor(Table::kCarts), streams::Utf8ToCp866(c.text), progress);
    EXPECT_EQ(Titles(*list), c.titles) << c.text;
    EXPECT_FALSE(list->duplicates());
    if (!c.text.empty()) {
      EXPECT_EQ(progress.title, "Поиск..."_cp);
      // The search walks the whole table: the total and the steps are ten for "репа" with no hits
      // just as for "p" with four, so withdrawn and repeated cards count as well.
      EXPECT_EQ(progress.total, 10);
      EXPECT_EQ(progress.steps, 10) << c.text;
      EXPECT_EQ(progress.finished, 1);
    }
  }
  // The first "Рыба" met in table order (topic 1) is the one kept; the topic is left at 0.
  auto list = model::SearchCards(app->cursor(Table::kCarts), "РЫБА"_cp);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(list->At(0).ArticleNo(), 1);
  EXPECT_EQ(list->At(0).Topic(), 0);
  EXPECT_EQ(list->At(0).Info1(), "i1");
  EXPECT_EQ(list->At(0).Date(), (model::CardDate{17, 5, 2001}));
}

TEST_F(SearchTest, HitsBeyondTheListLimitAreWarnedAboutOnceAndTheFirstMetAreKept) {
  const int limit = streams::kMaxCollectionSize;
  std::string sql = "BEGIN;";
  // Titles in reverse order of the table, so that the kept ones are not simply the first sorted.
  for (int i = 1; i <= limit + 20; ++i) {
    // Row 1 gets "Hit 99999", row 2 "Hit 99998" and so on down. While i stays at or below 90000
    // the numbers have five digits, so text order equals number order and the checks at the end
    // can name the first and last entry.
    sql += "INSERT INTO carts VALUES (1, " + std::to_string(i) + ", 'Hit " +
           std::to_string(100000 - i) + "', NULL, NULL, NULL, NULL, NULL);";
  }
  sql += "COMMIT;";
  ASSERT_EQ(tables::testing::Sql(Database(), sql), 0);
  auto app = MakeApp();
  ASSERT_TRUE(app->Start()) << app->exit_message();
  std::vector<std::string> warnings;
  const model::Reporter reporter{{}, [&](std::string_view t) { warnings.emplace_back(t); }};
  auto list = model::SearchCards(app->cursor(Table::kCarts), "HIT", model::NoProgress(), reporter);
  ASSERT_EQ(list->size(), static_cast<std::size_t>(limit));
  // Twenty rows go beyond the limit, yet the vector must hold one element: the warning is not
  // repeated for each refused hit.
  EXPECT_EQ(warnings, std::vector<std::string>{model::kListLimitWarning});
  // Table order met 1..limit first: their titles run from 100000 - limit up to 99999.
  EXPECT_EQ(list->At(0).Title(), "Hit " + std::to_string(100000 - limit));
  // Row 1 sorts last. Had the list kept the lowest titles instead of the first met, it would run
  // from 100000 - (limit + 20) to "Hit 99979".
  EXPECT_EQ(list->At(list->size() - 1).Title(), "Hit 99999");
}

TEST_F(SearchTest, SearchResultsSurviveTheirFileAndAShorterListLeavesNoOldBytes) {
  AddCards(MixedCards());
  auto app = MakeApp();
  ASSERT_TRUE(app->Start()) << app->exit_message();
  const std::string path = (drive_c_ / "search.col").string();
  // The long list is saved first and the short one over it: four titles, then one. If the file
  // were not shortened, bytes of the old list would remain behind the new one.
  auto many = model::SearchCards(app->cursor(Table::kCarts), "p"_cp);
  ASSERT_TRUE(model::SaveSearchResults(*many, path).ok());
  const std::size_t long_size = ReadFile(path).size();
  auto few = model::SearchCards(app->cursor(Table::kCarts), "ХЛЕБ"_cp);
  ASSERT_TRUE(model::SaveSearchResults(*few, path).ok());

  // The same list written to memory gives the exact bytes expected, so the comparison catches a
  // leftover tail that a reader stopping after the first object would not notice.
  streams::MemoryStream expected;
  expected.WriteObject(*few);
  EXPECT_EQ(ReadFile(path), std::string(expected.data()));
  EXPECT_LT(ReadFile(path).size(), long_size);
  auto read = model::ReadSearchResults(path, Registry());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Titles(*read), std::vector<std::string>{"Хлеб"});

  // A file cut short anywhere, or missing, gives no list, never a partial one.
  streams::Status status;
  const std::string whole = ReadFile(path);
  // Cuts at each length from 0, the empty file, to one byte short of the whole; the full length is
  // left out because it reads correctly, as checked above.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    WriteFile("damaged.col", whole.substr(0, n));
    EXPECT_EQ(model::ReadSearchResults((dir_ / "damaged.col").string(), Registry(), &status),
              nullptr)
        << n;
    EXPECT_FALSE(status.ok()) << n;
  }
  EXPECT_EQ(model::ReadSearchResults((dir_ / "missing.col").string(), Registry(), &status),
            nullptr);
  EXPECT_FALSE(status.ok());
}

TEST_F(SearchTest, F3ShowsTheHitsAndKeepsThemInSearchCol) {
  AddCards(MixedCards());
  auto app = Started();
  // The list exists only while its dialog runs, so the steps copy what they see into these
  // variables and the checks follow after RunScript.
  std::vector<std::string> shown;
  bool prompt_shown = false;
  app->Then([&] { screen_.PushKey(ui::kKeyF3); });
  app->Then([&] {
    prompt_shown = Shows("Поиск статей") && Shows("Введите текст:");
    screen_.PushText("p");
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] {
    shown = ListedTitles(*app);
    EXPECT_TRUE(Shows("Рыба"));
    EXPECT_TRUE(Shows("рыбалка"));
    screen_.PushKey(ui::kKeyEsc);
  });
  app->RunScript();
  EXPECT_TRUE(prompt_shown);
  EXPECT_EQ(shown, (std::vector<std::string>{"APPLE", "Apple", "Рыба", "рыбалка"}));
  EXPECT_EQ(app->state().search_text, "p");
  auto kept = model::ReadSearchResults((drive_c_ / "search.col").string(), Registry());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(Titles(*kept), shown);
  EXPECT_TRUE(openings_.empty());
}

TEST_F(SearchTest, F3WithoutHitsWarnsAndF4ShowsTheLastSearchThatFoundSomething) {
  AddCards(MixedCards());
  auto app = Started();
  bool warned = false;
  std::vector<std::string> previous;
  // The first search finds a card and fills search.col; the second finds none and must leave that
  // file alone, or F4 could not show "Хлеб" again.
  app->Then([&] { Search("хлеб"); });
  app->Then([&] { screen_.PushKey(ui::kKeyEsc); });
  app->Then([&] { Search("нет такого"); });
  app->Then([&] {
    warned = Shows("Нет статей с таким контекстом.");
    screen_.PushKey(ui::kKeyEsc);
  });
  app->Then([&] { screen_.PushKey(ui::kKeyF4); });
  app->Then([&] {
    previous = ListedTitles(*app);
    screen_.PushKey(ui::kKeyEsc);
  });
  app->RunScript();
  EXPECT_TRUE(warned);
  EXPECT_EQ(previous, std::vector<std::string>{"Хлеб"});
  // The prompt keeps the text of the last search, found or not.
  EXPECT_EQ(app->state().search_text, "нет такого"_cp);
}

TEST_F(SearchTest, F4WithoutSearchColShowsString206AndLeavesTheKeyToTheViews) {
  auto app = Started();
  bool shown = false;
  app->Then([&] { screen_.PushKey(ui::kKeyF4); });
  app->Then([&] {
    shown = Shows("No previous results");
    EXPECT_EQ(RunningList(*app), nullptr);
    screen_.PushKey(ui::kKeyEsc);
  });
  app->RunScript();
  EXPECT_TRUE(shown);
  // Called directly, after the run: false means that the key was not used and may travel on to the
  // views.
  EXPECT_FALSE(HandleSearchKey(*app, ui::kKeyF4));
}

TEST_F(SearchTest, AWorkingDirectoryWithoutBackslashPutsSearchColBesideIt) {
  AddCards(MixedCards());
  // The file name is joined to the configured path as it stands: "C:\notes" and "search.col" give
  // "C:\notessearch.col". With a backslash at the end the file would lie inside the directory.
  WriteFile("c/Working.cfg", "C:\\notes\r\n");
  std::filesystem::create_directories(drive_c_ / "notes");
  auto app = Started();
  app->Then([&] { Search("хлеб"); });
  app->Then([&] { screen_.PushKey(ui::kKeyEsc); });
  app->RunScript();
  EXPECT_TRUE(std::filesystem::exists(drive_c_ / "notessearch.col"));
  EXPECT_FALSE(std::filesystem::exists(drive_c_ / "notes" / "search.col"));
  EXPECT_FALSE(std::filesystem::exists(drive_c_ / "search.col"));
}

TEST_F(SearchTest, F3WorksInsideAnyOtherModalDialog) {
  AddCards(MixedCards());
  auto app = MakeApp();
  ASSERT_TRUE(app->Start()) << app->exit_message();
  // The hook is stored in the application itself, so it captures a plain pointer and leaves
  // ownership with `app`.
  App* raw = app.get();
  app->hooks().search_key = [raw](std::uint16_t key) { return HandleSearchKey(*raw, key); };
  std::vector<std::string> found;
  bool about_after = false;
  // The About dialog is up when the first step runs.
  app->Then([&] { Search("хлеб"); });
  app->Then([&] {
    found = ListedTitles(*app);
    screen_.PushKey(ui::kKeyEsc);
  });
  // The Esc of the step before closed just the result list. The About dialog underneath must still
  // be there, and it takes the Enter that ends it.
  app->Then([&] {
    about_after = Shows("About");
    screen_.PushKey(ui::kKeyEnter);
  });
  app->RunScript();
  EXPECT_EQ(found, std::vector<std::string>{"Хлеб"});
  EXPECT_TRUE(about_after);
}

TEST_F(SearchTest, F3InsideARunningCardListDialogStartsNoSecondSearch) {
  AddCards(MixedCards());
  auto app = Started();
  // Starts as true, the failing value, so that a step which never runs can't pass for a search
  // that did not start.
  bool second_prompt = true;
  app->Then([&] { Search("хлеб"); });
  app->Then([&] {
    ASSERT_NE(RunningList(*app), nullptr);
    screen_.PushKey(ui::kKeyF3);
  });
  app->Then([&] {
    second_prompt = Shows("Поиск статей");
    EXPECT_NE(RunningList(*app), nullptr);
    screen_.PushKey(ui::kKeyEsc);
  });
  app->RunScript();
  EXPECT_FALSE(second_prompt);
}

TEST_F(SearchTest, F4InsideARunningCardListDialogOpensNoSecondList) {
  AddCards(MixedCards());
  auto app = Started();
  bool closed_by_one_esc = false;
  app->Then([&] { Search("хлеб"); });
  app->Then([&] {
    ASSERT_NE(RunningList(*app), nullptr);
    // Each extra list would need an Esc of its own, so the single Esc in the next step tells
    // whether one of these presses opened something.
    screen_.PushKey(ui::kKeyF4);
    screen_.PushKey(ui::kKeyF4);
  });
  app->Then([&] { screen_.PushKey(ui::kKeyEsc); });
  app->Then([&] {
    closed_by_one_esc = RunningList(*app) == nullptr;
    if (!closed_by_one_esc) {
      for (int i = 0; i < 3; ++i) screen_.PushKey(ui::kKeyEsc);
    }
  });
  app->RunScript();
  EXPECT_TRUE(closed_by_one_esc);
}

TEST_F(SearchTest, OpeningAHitAsksForItsArticleOfTextsResWithoutAListToReturnTo) {
  AddCards(MixedCards());
  auto app = Started();
  app->Then([&] { Search("p"); });
  app->Then([&] {
    // The focus begins on the first hit, "APPLE"; two moves down pass "Apple" and reach "Рыба".
    screen_.PushKey(ui::kKeyDown);
    screen_.PushKey(ui::kKeyDown);
    screen_.PushKey(ui::kKeyEnter);
  });
  app->RunScript();
  ASSERT_EQ(openings_.size(), 1u);
  const ArticleOpening& o = openings_[0];
  EXPECT_EQ(o.article_no, 1);  // "Рыба" of topic 1, the third hit
  EXPECT_EQ(o.cursor, &app->cursor(Table::kTexts));
  EXPECT_EQ(std::filesystem::path(o.texts_file).filename(), "texts.res");
  EXPECT_FALSE(o.return_to_list);
  EXPECT_EQ(o.topic_command, 0);
  EXPECT_EQ(o.help_ctx, kTextsHelpCtx);
}

TEST_F(SearchTest, SearchInTextsMakesTheIndexOnceListsTheCardsAndOpensWhereTheWordsStand) {
  // Article numbers link the cards to the texts stored below. Article 1 has cards in two topics
  // and is listed once; article 2 is listed for its text, though its title lacks the word; text 3
  // has no match; text 4 matches, but its card is withdrawn.
  AddCards({{1, 1, "Рыба"}, {2, 1, "Рыба"}, {1, 2, "Хлеб"}, {1, 3, "Молоко"}, {2, -4, "Снята"}});
  auto app = Started();
  StoreText(*app, 1, {std::string("Ловим {рыбу|fish} сетью"_cp)});
  StoreText(*app, 2, {std::string("Пеку хлеб,"_cp), std::string("ловлю РЫБУ"_cp)});
  StoreText(*app, 3, {"milk"});
  StoreText(*app, 4, {std::string("рыба"_cp)});
  bool prompt = false, told = false, told_again = true, none = false;
  std::vector<std::string> listed, previous;
  app->Then([&] { screen_.PushKey(ui::kKeyShiftF3); });
  app->Then([&] {
    prompt = Shows("Поиск в текстах") && Shows("Введите слова:");
    screen_.PushText("рыб");
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] {
    told = Shows("Индекс текстов ещё не построен.");
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] {
    listed = ListedTitles(*app);
    screen_.PushKey(ui::kKeyEnter);  // "Рыба", of topic 1 first in table order
  });
  // A link's target is not its visible text; the index, made now, is not made again.
  app->Then([&] {
    screen_.PushKey(ui::kKeyShiftF3);
    // Ctrl-Y clears the words kept from the last search; without it "fish" could join "рыб".
    screen_.PushKey(ui::kKeyCtrlY);
    screen_.PushText("fish");
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] {
    told_again = Shows("Индекс текстов ещё не построен.");
    // "fish" stands only behind the bar in {рыбу|fish}, so the search finds nothing, and the list
    // of the earlier words stays the one F4 shows.
    none = Shows("Нет статей с такими словами.");
    screen_.PushKey(ui::kKeyEsc);
  });
  app->Then([&] { screen_.PushKey(ui::kKeyF4); });
  app->Then([&] {
    previous = ListedTitles(*app);
    screen_.PushKey(ui::kKeyDown);
    screen_.PushKey(ui::kKeyEnter);
  });
  app->RunScript();
  EXPECT_TRUE(prompt);
  EXPECT_TRUE(told);
  EXPECT_FALSE(told_again);
  EXPECT_TRUE(none);
  EXPECT_EQ(listed, (std::vector<std::string>{"Рыба", "Хлеб"}));
  EXPECT_EQ(previous, listed);
  ASSERT_EQ(openings_.size(), 2u);
  EXPECT_EQ(openings_[0].article_no, 1);
  // The words handed on with the opening are folded: "рыб" was typed, "РЫБ" arrives.
  EXPECT_EQ(openings_[0].hit_words, std::vector<std::string>{std::string("РЫБ"_cp)});
  EXPECT_EQ(openings_[1].article_no, 2);
  EXPECT_EQ(openings_[1].hit_words, openings_[0].hit_words);  // F4 keeps the words
  EXPECT_EQ(app->state().text_search_words, "fish");
}

// A database on a server keeps no search indexes: both searches read what they need and list
// the same cards, without a word about an index.
TEST_F(SearchTest, OnAServerBothSearchesReadTheTablesAndTextsAndFindTheSameCards) {
  test_support::PgTestDatabase server;
  VANTARO_REQUIRE_PG(server);
  std::string detail;
  ASSERT_EQ(tables::CreateServerDatabase(server.conninfo(), &detail), tables::code::kOk) << detail;
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the program starts.
  std::ofstream(dir_ / "morvalen.pg") << server.conninfo() << "\n";
  auto app = Started();
  ASSERT_TRUE(app->database()->keeps_store_files());
  for (const CardRow& row : std::vector<CardRow>{
           {1, 1, "Рыба"}, {2, 1, "Рыба"}, {1, 2, "Хлеб"}, {1, 3, "Молоко"}, {2, -4, "Снята"}}) {
    ASSERT_EQ(
        tables::testing::AddCard(app->cursor(Table::kCarts), static_cast<std::int16_t>(row.topic),
                                 row.number, streams::Utf8ToCp866(row.title)),
        tables::code::kOk);
  }
  StoreText(*app, 1, {std::string("Ловим {рыбу|fish} сетью"_cp)});
  StoreText(*app, 2, {std::string("Пеку хлеб,"_cp), std::string("ловлю РЫБУ"_cp)});
  StoreText(*app, 3, {"milk"});
  StoreText(*app, 4, {std::string("рыба"_cp)});
  bool told = true;
  std::vector<std::string> by_words, by_title;
  app->Then([&] {
    screen_.PushKey(ui::kKeyShiftF3);
    screen_.PushText("рыб");
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] {
    told = Shows("Индекс текстов ещё не построен.");
    by_words = ListedTitles(*app);
    screen_.PushKey(ui::kKeyEsc);
  });
  app->Then([&] { Search("рыб"); });
  app->Then([&] {
    by_title = ListedTitles(*app);
    screen_.PushKey(ui::kKeyEsc);
  });
  app->RunScript();
  EXPECT_FALSE(told);
  EXPECT_EQ(by_words, (std::vector<std::string>{"Рыба", "Хлеб"}));
  // "Хлеб" has the word in its text and not in its title, so the title search leaves it out.
  EXPECT_EQ(by_title, std::vector<std::string>{"Рыба"});
  EXPECT_FALSE(std::filesystem::exists(dir_ / "texts.res")) << "the server keeps the texts";
}

TEST_F(SearchTest, F3ThroughTheTitleIndexFindsACardAnotherClientWroteMeanwhile) {
  AddCards(MixedCards());
  {
    // The index is made from the ten cards, and the scope then ends this program, so "Рыбный день"
    // is written after the index was built.
    auto app = MakeApp();
    ASSERT_TRUE(app->Start()) << app->exit_message();
    ASSERT_EQ(tables::TitleIndex::Create(*app->database(), model::SearchFoldTable()),
              tables::code::kOk);
  }
  AddCards({{4, 1, "Рыбный день"}});
  auto app = Started();
  std::vector<std::string> shown;
  app->Then([&] { Search("рыб"); });
  app->Then([&] {
    shown = ListedTitles(*app);
    screen_.PushKey(ui::kKeyEsc);
  });
  app->RunScript();
  EXPECT_EQ(shown, (std::vector<std::string>{"Рыба", "Рыбный день", "рыбалка"}));
  std::int64_t pending = -1;
  std::unique_ptr<tables::TitleIndex> index = model::OpenTitleIndex(*app->database());
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->Pending(&pending), tables::code::kOk);
  // By the end of the search the new card has been taken into the index and nothing is left
  // waiting. Starting at -1 keeps an untouched variable from looking like that.
  EXPECT_EQ(pending, 0);
}

TEST_F(SearchTest, CommandsReachingTheResultListRebuildItUntilOpenOrCancel) {
  AddCards(MixedCards());
  auto app = Started();
  std::vector<int> focus;
  app->Then([&] { Search("p"); });
  app->Then([&] {
    screen_.PushKey(ui::kKeyDown);
    screen_.PushKey(ui::kKeyDown);
  });
  // A command the shell does not act on shows the list again, from its first card.
  app->Then([&] { app->PutEvent(ui::Event::Command(119)); });
  app->Then([&] {
    // The two Down keys had moved the focus to 2; a 0 here shows that the list was built anew and
    // not just redrawn.
    focus.push_back(FocusedIndex(*app));
    screen_.PushKey(ui::kKeyEsc);
  });
  // -1 stands for no running list, which tells a closed dialog from one rebuilt with the focus at
  // 0.
  app->Then([&] { focus.push_back(RunningList(*app) == nullptr ? -1 : FocusedIndex(*app)); });
  app->RunScript();
  EXPECT_EQ(focus, (std::vector<int>{0, -1}));
  EXPECT_TRUE(openings_.empty());
}

}  // namespace
}  // namespace shell::testing
