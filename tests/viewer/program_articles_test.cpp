// The article windows wired into the running program: Open article from the hook the topic
// lists and searches call, links resolved through "filename", back and forward enabled by the
// idle step from the view's history and dispatched to it, and private additions from
// "private.res" indexed by "privtexts".
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/commands.h"
#include "platform/ui/desktop.h"
#include "platform/ui/key_codes.h"
#include "shell/article_window.h"
#include "shell/topic_card_lists.h"
#include "tests/shell/shell_fixture.h"
#include "tests/tables/test_support.h"
#include "viewer/store_text_source.h"

namespace shell::testing {
namespace {

// Runs the real program on a scripted screen. Test steps are queued and each one sees what the
// steps before it brought about.
class ProgramArticlesTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    const std::string db = (dir_ / "morvalen.db").string();
    // Links name their target by text, so "second" needs a row that leads to article 2, and the
    // row below leads from the number back to the name. Both are written before the program is
    // started.
    ASSERT_EQ(tables::testing::Sql(db, "INSERT INTO filename VALUES ('second', 2)"), 0);
    ASSERT_EQ(tables::testing::Sql(db, "INSERT INTO numfile VALUES (2, 'second')"), 0);
  }

  // Starts the program with the article windows installed and dismisses the About dialog.
  std::unique_ptr<App> Started() {
    auto app = MakeApp();
    InstallArticleWindows(*app);
    // A non-fatal check, because the fatal form returns without a value and this function has to
    // return the program.
    EXPECT_TRUE(app->Start()) << app->exit_message();
    app->Then([this] { screen_.PushKey(ui::kKeyEnter); });
    return app;
  }

  void Store(App& app, viewer::ArticleNo article, std::vector<std::string> lines,
             const std::string& title) {
    // Uses the program's own cursor and the file that Opening names, so an article stored here is
    // the one the window reads. It must be stored before the window is opened.
    viewer::StoreTextSource texts(&app.cursor(Table::kTexts), (dir_ / "texts.res").string());
    ASSERT_TRUE(texts.SaveText(lines, article, title).ok());
  }

  ArticleOpening Opening(App& app, viewer::ArticleNo article) {
    ArticleOpening opening;
    opening.cursor = &app.cursor(Table::kTexts);
    opening.texts_file = (dir_ / "texts.res").string();
    opening.article_no = article;
    opening.help_ctx = kTextsHelpCtx;
    return opening;
  }

  ArticleWindow* Front(App& app) const {
    // Gives null when the window in front is of another type, which is why callers check the
    // result before using it.
    return dynamic_cast<ArticleWindow*>(app.desktop()->First());
  }
};

TEST_F(ProgramArticlesTest, OpensFollowsAndWalksTheHistoryThroughTheProgram) {
  auto app = Started();
  // Set by the first step and read by the later ones. The steps capture it by reference, and they
  // are done before this function returns.
  ArticleWindow* window = nullptr;
  app->Then([&] {
    Store(*app, 1, {"First, see {the second|second}."}, "First");
    Store(*app, 2, {"Second."}, "Second");
    app->hooks().open_article(Opening(*app, 1));
    window = Front(*app);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "First");
    EXPECT_EQ(window->help_ctx(), kTextsHelpCtx);
    EXPECT_EQ(app->state().current_article_view, window->view());
  });
  // Idle: a single entry disables both history commands.
  app->Then([&] {
    EXPECT_FALSE(ui::View::CommandEnabled(viewer::article_cm::kBack));
    EXPECT_FALSE(ui::View::CommandEnabled(viewer::article_cm::kForward));
    // Follows the link in the text to article 2. The key is handled after this step ends, so the
    // result is checked in the next one.
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] {
    EXPECT_EQ(window->article_number(), 2);
    EXPECT_EQ(window->title(), "Second");
    // The history is now 1, 2 with the second entry current, so there is something to go back to
    // and nothing ahead.
    EXPECT_TRUE(ui::View::CommandEnabled(viewer::article_cm::kBack));
    EXPECT_FALSE(ui::View::CommandEnabled(viewer::article_cm::kForward));
    app->PutEvent(ui::Event::Command(viewer::article_cm::kBack));
  });
  app->Then([&] {
    EXPECT_EQ(window->article_number(), 1);
    // Going back moves within the history and keeps the entry for article 2. The first entry is
    // current again, so the two commands have changed roles.
    EXPECT_FALSE(ui::View::CommandEnabled(viewer::article_cm::kBack));
    EXPECT_TRUE(ui::View::CommandEnabled(viewer::article_cm::kForward));
    app->PutEvent(ui::Event::Command(viewer::article_cm::kForward));
  });
  app->Then([&] { EXPECT_EQ(window->article_number(), 2); });
  // Runs the queued steps in order; until here no window has been opened.
  app->RunScript();
}

TEST_F(ProgramArticlesTest, APrivateAdditionOpensFromPrivateResWithItsOwnHelp) {
  auto app = Started();
  app->Then([&] {
    Store(*app, 1, {"An article."}, "Article");
    app->hooks().open_article(Opening(*app, 1));
    // Passed by address as the number of the article to which the addition belongs. It has to live
    // until the message has been handled, which is before the next line, where the new window is
    // already in front.
    std::int32_t number = 1;
    ui::Message(app->desktop(), ui::kEvBroadcast, viewer::article_cm::kOpenPrivateAddition,
                &number);
    ArticleWindow* addition = Front(*app);
    ASSERT_NE(addition, nullptr);
    EXPECT_EQ(addition->help_ctx(), kPrivateHelpCtx);
    EXPECT_FALSE(addition->return_to_list());
    // No addition has been stored for article 1 yet, so the window opens on a single line holding
    // one blank.
    EXPECT_EQ(addition->view()->text().lines(), std::vector<std::string>{" "});
    EXPECT_EQ(addition->view()->text().container_name(), viewer::kPrivateContainer);
    // Its source stores into "private.res" under "privtexts".
    auto* source = dynamic_cast<viewer::StoreTextSource*>(&addition->view()->text().source());
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->index(), nullptr);
    EXPECT_TRUE(source->SaveText({"my note"}, 1, "Note").ok());
    EXPECT_TRUE(std::filesystem::exists(dir_ / "private.res"));
  });
  app->RunScript();
  // Reads the row straight from the database after the program's run, so it proves that the title
  // was stored there and not just kept by the window.
  EXPECT_EQ(tables::testing::SqlValue((dir_ / "morvalen.db").string(),
                                      "SELECT Title FROM privtexts WHERE ArticleNo = 1"),
            "Note");
}

}  // namespace
}  // namespace shell::testing
