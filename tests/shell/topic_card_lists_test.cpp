// Topic lists: the topic's cards under its name, equal titles all listed, withdrawn ones never,
// the results that end the list, storing a marked card, and coming back on the same card.
#include "shell/topic_card_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/streams/cp866.h"
#include "platform/ui/key_codes.h"
#include "shell/article_window.h"
#include "tests/shell/search_fixture.h"

namespace shell::testing {
namespace {

// Two topics, reached by commands 10000 and 10001, and cards given as topic, article number and
// title. Topic 1 lists by title, not by number: index 0 and 1 "Борщ", 2 "Уха" (article 5), 3 "Щи"
// (article 2). The key presses and expected indexes below depend on this order, so a new card in
// topic 1 shifts them.
class TopicListTest : public SearchTest {
 protected:
  void SetUp() override {
    // The base comes first: it makes the directory and the database that the next two calls fill.
    SearchTest::SetUp();
    WriteTopics({"~П~ервая", "~В~торая"});
    // The negative number marks a withdrawn card: "Окрошка" must not appear in topic 1.
    AddCards({{1, 1, "Борщ"},
              {1, 2, "Щи"},
              {1, 3, "Борщ"},
              {1, -4, "Окрошка"},
              {1, 5, "Уха"},
              {0, 1, "Другая тема"}});
  }

  std::unique_ptr<App> StartedWithTopics() {
    auto app = Started();
    // The hook is stored in the application it refers to, so a plain pointer is enough. It stays
    // valid after `app` is moved to the caller, because the object itself does not move.
    App* raw = app.get();
    app->hooks().show_topic_list = [raw](int topic) {
      // Topic 1 becomes command 10001 again; the final 0 is the index of the card to start on.
      ShowTopicListAndOpen(*raw, static_cast<std::uint16_t>(model::kTopicCommandFirst + topic), 0);
    };
    return app;
  }
  // The event is merely queued. The program handles it after the current step returns, so its
  // effect is looked at in the next step.
  static void Command(App& app, std::uint16_t command) {
    app.PutEvent(ui::Event::Command(command));
  }
};

TEST_F(TopicListTest, ShowsTheTopicsLiveCardsUnderItsNameWithEqualTitlesAll) {
  auto app = StartedWithTopics();
  std::vector<std::string> titles;
  std::string title;
  app->Then([&] { Command(*app, 10001); });
  app->Then([&] {
    titles = ListedTitles(*app);
    // Without a running list `title` stays empty and the comparison after the run fails, where a
    // null pointer would crash. Titles are CP866 and are converted to compare with the UTF-8
    // literal.
    if (RunningList(*app) != nullptr) title = streams::Cp866ToUtf8(RunningList(*app)->title());
    EXPECT_TRUE(Shows("Вторая"));
    screen_.PushKey(ui::kKeyEsc);
  });
  app->RunScript();
  EXPECT_EQ(titles, (std::vector<std::string>{"Борщ", "Борщ", "Уха", "Щи"}));
  EXPECT_EQ(title, "Вторая");
}

TEST_F(TopicListTest, AltXInsideATopicListEndsTheProgram) {
  auto app = StartedWithTopics();
  bool listed = false;
  app->Then([&] { Command(*app, 10001); });
  app->Then([&] {
    listed = RunningList(*app) != nullptr;
    screen_.PushKey(ui::kKeyAltX);
  });
  EXPECT_EQ(app->RunScript(), ui::kCmQuit);
  // Shows that Alt-X ended the program, not the end of the script.
  EXPECT_FALSE(app->ran_out());
  EXPECT_TRUE(listed);
  EXPECT_TRUE(openings_.empty());
}

TEST_F(TopicListTest, CancellingSetsTextViewMode2991AndOpensNothing) {
  auto app = StartedWithTopics();
  app->Then([&] {
    // Starts from a different mode, so the value seen after Esc must have been set by the
    // cancelling.
    app->state().text_view_mode = model::text_view_mode::kMarkMayBeLink;
    Command(*app, 10001);
  });
  app->Then([&] { screen_.PushKey(ui::kKeyEsc); });
  app->RunScript();
  EXPECT_EQ(app->state().text_view_mode, model::text_view_mode::kMarkCopied);
  EXPECT_TRUE(openings_.empty());
}

TEST_F(TopicListTest, OpeningACardAsksForItsArticleAndTheListComesBackOnTheSameCard) {
  auto app = StartedWithTopics();
  int focused_again = -1;
  app->Then([&] { Command(*app, 10001); });
  app->Then([&] {
    // Two steps down from index 0 reach index 2.
    screen_.PushKey(ui::kKeyDown);
    screen_.PushKey(ui::kKeyDown);
    screen_.PushKey(ui::kKeyEnter);  // "Уха"
  });
  app->Then([&] {
    EXPECT_EQ(RunningList(*app), nullptr);  // the list is gone before the article shows
    // Guards openings_[0] below. A failure leaves this step alone, so the check is repeated after
    // the run.
    ASSERT_EQ(openings_.size(), 1u);
    // What the article window does when it closes.
    ShowTopicListAndOpen(*app, openings_[0].topic_command, openings_[0].list_index);
  });
  app->Then([&] {
    focused_again = FocusedIndex(*app);
    screen_.PushKey(ui::kKeyEsc);
  });
  app->RunScript();
  // Still one opening: bringing the list back must not ask for an article by itself.
  ASSERT_EQ(openings_.size(), 1u);
  const ArticleOpening& o = openings_[0];
  EXPECT_EQ(o.article_no, 5);
  EXPECT_EQ(o.list_index, 2);
  EXPECT_EQ(o.topic_command, 10001);
  EXPECT_TRUE(o.return_to_list);
  EXPECT_EQ(o.help_ctx, kTextsHelpCtx);
  // Compares addresses: the opening must use the application's own cursor on the table, not a
  // second one.
  EXPECT_EQ(o.cursor, &app->cursor(Table::kTexts));
  EXPECT_EQ(std::filesystem::path(o.texts_file).filename(), "texts.res");
  EXPECT_EQ(focused_again, 2);
}

TEST_F(TopicListTest, TheListThatComesBackAfterAnArticleHasTheFocusWhereItWas) {
  // The dialog now starts in its search line, so focus on the titles after the return must come
  // from the code that restores it.
  WriteCardListDialog(/*search_line_focused=*/true);
  auto app = StartedWithTopics();
  bool search_focused_first = false;
  bool titles_focused_again = false;
  int moved_to = -1;
  app->Then([&] { Command(*app, 10001); });
  app->Then([&] {
    browse::CardListDialog* list = RunningList(*app);
    ASSERT_NE(list, nullptr);
    search_focused_first = list->current() != list->title_list();
    list->title_list()->Select();  // as Tab takes the user there
    screen_.PushKey(ui::kKeyDown);
    screen_.PushKey(ui::kKeyEnter);  // opens the second card
  });
  app->Then([&] {
    ASSERT_EQ(openings_.size(), 1u);
    ShowTopicListAndOpen(*app, openings_[0].topic_command, openings_[0].list_index);
  });
  app->Then([&] {
    browse::CardListDialog* list = RunningList(*app);
    ASSERT_NE(list, nullptr);
    titles_focused_again = list->current() == list->title_list();
    // The list returns on index 1, the card that was opened, and Down moves it to 2, which holds
    // just if the titles have the focus.
    screen_.PushKey(ui::kKeyDown);  // the list takes it at once, no Tab needed
  });
  app->Then([&] {
    moved_to = FocusedIndex(*app);
    screen_.PushKey(ui::kKeyEsc);
  });
  app->RunScript();
  EXPECT_TRUE(search_focused_first);
  EXPECT_TRUE(titles_focused_again);
  EXPECT_EQ(moved_to, 2);
}

TEST_F(TopicListTest, ClosingTheArticleWindowShowsTheSameListOnTheSameCardEveryTime) {
  auto app = StartedWithTopics();
  // From here on opening a card shows an article window, so closing it takes the real way back to
  // the list.
  InstallArticleWindows(*app);
  std::vector<bool> window_shown;
  std::vector<int> focused;
  app->Then([&] {
    // Article 5 is "Уха", the card at index 2; its text is stored first so that the window has
    // something to show.
    StoreText(*app, 5, {std::string("Уха из ерша"_cp)});
    Command(*app, 10001);
  });
  app->Then([&] {
    screen_.PushKey(ui::kKeyDown);
    screen_.PushKey(ui::kKeyDown);
    screen_.PushKey(ui::kKeyEnter);
  });
  // Each round queues two steps: see the article and close it, then see the list and press Enter.
  // The last Enter opens the article a third time, hence the extra close and Esc after the loop.
  for (int round = 0; round < 2; ++round) {
    app->Then([&] {
      // Both halves are needed: the text must show and the list must be gone.
      window_shown.push_back(RunningList(*app) == nullptr && Shows("Уха из ерша"));
      Command(*app, ui::kCmClose);
    });
    app->Then([&] {
      focused.push_back(FocusedIndex(*app));
      screen_.PushKey(ui::kKeyEnter);  // the same card again
    });
  }
  app->Then([&] { Command(*app, ui::kCmClose); });
  app->Then([&] { screen_.PushKey(ui::kKeyEsc); });
  app->RunScript();
  EXPECT_EQ(window_shown, (std::vector<bool>{true, true}));
  EXPECT_EQ(focused, (std::vector<int>{2, 2}));
  EXPECT_EQ(app->state().text_view_mode, model::text_view_mode::kMarkCopied);
}

TEST_F(TopicListTest, OnlyOkEndListOpenAndCancelCloseTheList) {
  struct Case {
    std::uint16_t command;
    bool ends;
  };
  const Case cases[] = {{ui::kCmOK, true}, {browse::kCmCardEndList, true},
                        {119, false},      {126, false},
                        {3091, false},     {1057, false}};
  for (const Case& c : cases) {
    // A new application for each case. The previous one is destroyed at the end of its round,
    // which frees the database for this start.
    auto app = StartedWithTopics();
    bool shown_again = false;
    app->Then([&] {
      app->state().text_view_mode =
          model::text_view_mode::kMarkMayBeLink;  // so that 124 is offered
      Command(*app, 10001);
    });
    app->Then([&] { Command(*app, c.command); });
    app->Then([&] {
      shown_again = RunningList(*app) != nullptr;
      // Esc is sent just when a list is there to take it.
      if (shown_again) screen_.PushKey(ui::kKeyEsc);
    });
    app->RunScript();
    EXPECT_EQ(shown_again, !c.ends) << c.command;
    EXPECT_TRUE(openings_.empty()) << c.command;
    // Checked for the ending commands alone: in the other cases the Esc above cancels the list and
    // so changes the mode.
    if (c.ends) {
      EXPECT_EQ(app->state().text_view_mode, model::text_view_mode::kMarkMayBeLink) << c.command;
    }
  }
}

TEST_F(TopicListTest, ACardNumberedZeroOpensNothing) {
  // Zero is not negative, so the card is listed like a live one; it is opening it that must do
  // nothing.
  AddCards({{0, 0, "Ноль"}});
  auto app = StartedWithTopics();
  app->Then([&] { Command(*app, 10000); });
  app->Then([&] {
    EXPECT_EQ(ListedTitles(*app), (std::vector<std::string>{"Другая тема", "Ноль"}));
    screen_.PushKey(ui::kKeyDown);
    screen_.PushKey(ui::kKeyEnter);
  });
  app->RunScript();
  EXPECT_TRUE(openings_.empty());
}

TEST_F(TopicListTest, AMarkTypedInTheListIsStoredInTheTableAndTheFocusStays) {
  auto app = StartedWithTopics();
  int focused = -1;
  app->Then([&] { Command(*app, 10001); });
  app->Then([&] {
    // Three steps down from index 0 reach index 3.
    screen_.PushKey(ui::kKeyDown);
    screen_.PushKey(ui::kKeyDown);
    screen_.PushKey(ui::kKeyDown);  // "Щи", article 2
    screen_.PushKey(ui::kKeyTab);   // the first mark column
    screen_.PushText("x");
  });
  app->Then([&] {
    focused = FocusedIndex(*app);
    screen_.PushKey(ui::kKeyEsc);
  });
  app->RunScript();
  EXPECT_EQ(focused, 3);
  // Asks the database, not the list, so a mark kept just in memory would fail.
  EXPECT_EQ(tables::testing::SqlValue(Database(),
                                      "SELECT MarkFirst FROM carts WHERE Topic=1 AND ArticleNo=2"),
            "x");
}

TEST_F(TopicListTest, ATopicBeyondTheTopicFilesIsIgnored) {
  auto app = StartedWithTopics();
  // Starts true, so a step that never ran would fail the test.
  bool listed = true;
  // Two topics take 10000 and 10001; 10002 is the first number past them.
  app->Then([&] { Command(*app, 10002); });
  app->Then([&] { listed = RunningList(*app) != nullptr; });
  app->RunScript();
  EXPECT_FALSE(listed);
  // Called directly, without the hook: it must return command 0 with no list to answer.
  EXPECT_EQ(RunTopicList(*app, 10007, 0).command, 0);
}

TEST_F(TopicListTest, OutputFromATopicListReadsTheTextsOfTheTextsPath) {
  std::filesystem::create_directories(dir_ / "data");
  // A relative path, which the next check expects to be resolved against the program's directory.
  // It is written before the start, when the settings are read.
  WriteFile("morvalen.env", "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n\r\ndata\r\n");
  auto app = StartedWithTopics();
  EXPECT_EQ(TopicTextsFile(*app), (dir_ / "data" / "texts.res").string());
  app->Then([&] {
    // Saves through the same cursor and file name that the output will read, as article 5.
    const streams::Status saved =
        model::SaveText(std::vector<std::string>{std::string("Уха из ерша"_cp)}, 5,
                        &app->cursor(Table::kTexts), TopicTextsFile(*app), "t");
    ASSERT_TRUE(saved.ok()) << saved.ToString();
    Command(*app, 10001);
  });
  app->Then([&] {
    screen_.PushKey(ui::kKeyDown);
    screen_.PushKey(ui::kKeyDown);
  });
  // One step each for the output command, the key and the file name: each needs what the one
  // before it brought up.
  app->Then([&] { Command(*app, browse::kCmCardOutput); });
  app->Then([&] { screen_.PushKey(ui::kKeyAltF); });
  app->Then([&] {
    screen_.PushText((dir_ / "out.txt").string());
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] {
    EXPECT_EQ(FocusedIndex(*app), 2);  // the list again, on the same card
    screen_.PushKey(ui::kKeyEsc);
  });
  app->RunScript();
  // The text was stored in CP866 and is compared with a UTF-8 literal, so the output file must be
  // UTF-8, its line ended by CR LF.
  EXPECT_EQ(ReadFile(dir_ / "out.txt"), "Уха из ерша\r\n");
}

}  // namespace
}  // namespace shell::testing
