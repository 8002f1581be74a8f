// The Mover inside vantaro: command 4002 opens it over the desktop, topic commands fill its
// panes, a copy asks through the real duplicate prompt, command 141 shows the focused card's
// article without its link markup, and Esc or the close box close it.
#include "shell/mover_hooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/text_store.h"
#include "mover/mover_window.h"
#include "mover/text_file_viewer.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/string_collection.h"
#include "platform/ui/desktop.h"
#include "tests/shell/shell_fixture.h"
#include "tests/tables/test_support.h"

namespace shell::testing {
namespace {

// Drives the Mover through a running shell, one scripted step at a time. SetUp puts the strings,
// topic files, cards and an article on disk first, and Started then builds the program on them and
// connects the hook that opens the window. A step posts commands or keys and a later step checks
// their effect, so that the program can handle them in between. Steps capture the test's locals by
// reference, and those must live until RunScript returns.
class MoverHooksTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    std::vector<std::pair<int, std::string>> strings = DefaultStrings();
    strings.insert(strings.end(), {{206, "No card to view"},
                                   {215, "Copy the cards?"},
                                   {216, "Move the cards?"},
                                   {217, "Delete the cards?"}});
    WriteStrings(strings);
    WriteTopic("FileCol.col", {"a:\\", "b:\\"});
    WriteTopic("NameCol.col", {"~F~irst", "~S~econd"});
    // The cards and one article, stored before the program takes the database.
    tables::testing::Station station;
    // The cursors are declared after the station, so they are destroyed before it, and all of them
    // are gone when SetUp returns, before a test builds the program.
    ASSERT_EQ(station.Open(tables::testing::LocalSettings(), dir_.string()), tables::code::kOk);
    std::unique_ptr<tables::Cursor> carts = station.OpenCursor("carts");
    std::unique_ptr<tables::Cursor> texts = station.OpenCursor("texts");
    // Topic 0 holds Alpha (1) and Bravo (2), topic 1 holds another Bravo (3); copying card 2 to
    // topic 1 therefore meets an equal title.
    ASSERT_EQ(tables::testing::AddCard(*carts, 0, 1, "Alpha"), tables::code::kOk);
    ASSERT_EQ(tables::testing::AddCard(*carts, 0, 2, "Bravo"), tables::code::kOk);
    ASSERT_EQ(tables::testing::AddCard(*carts, 1, 3, "Bravo"), tables::code::kOk);
    ASSERT_TRUE(model::SaveText(std::vector<std::string>{"See {the other one|bravo} too.", "End"},
                                1, texts.get(), (dir_ / "texts.res").string(), "Alpha")
                    .ok());
  }

  // Takes the entries by value because each string is moved into the list, which is then written
  // as one stream object.
  void WriteTopic(std::string_view name, std::vector<std::string> entries) {
    streams::StringCollection list(static_cast<int>(entries.size()), 8);
    for (std::string& e : entries) list.AppendLoaded(std::move(e));
    streams::MemoryStream out;
    out.WriteObject(list);
    WriteFile(name, out.data());
  }

  // Checks with EXPECT because ASSERT cannot be used in a function that returns a value.
  std::unique_ptr<App> Started() {
    auto app = MakeApp();
    EXPECT_TRUE(app->Start()) << app->exit_message();
    App* raw = app.get();
    // The hook is kept inside the program, so it holds a plain pointer; the address stays the same
    // when the unique_ptr is handed to the test.
    app->hooks().open_mover = [raw] { OpenMoverWindow(*raw, Registry()); };
    app->Then([this] { screen_.PushKey(ui::kKeyEnter); });  // the About dialog
    return app;
  }
  static void Command(App& app, std::uint16_t command) {
    app.PutEvent(ui::Event::Command(command));
  }
  // Finds the window by broadcasting a query; with no answer the cast gives null, which is how the
  // tests see that it is closed.
  static mover::MoverWindow* Mover(App& app) {
    return dynamic_cast<mover::MoverWindow*>(
        ui::Message(app.desktop(), ui::kEvBroadcast, mover::mover_cm::kQuery));
  }
  // Reads the table directly instead of trusting the panes. Topic 0 starts as "1:Alpha 2:Bravo";
  // the inner query sorts the rows before they are joined.
  std::string Stored(int topic) const {
    return tables::testing::SqlValue(
        (dir_ / "morvalen.db").string(),
        "SELECT group_concat(ArticleNo || ':' || Title, ' ') FROM (SELECT ArticleNo, Title FROM "
        "carts WHERE Topic = " +
            std::to_string(topic) + " ORDER BY ArticleNo)");
  }
};

TEST_F(MoverHooksTest, OpensOverTheDesktopFillsPanesAndCopiesThroughTheDuplicatePrompt) {
  auto app = Started();
  mover::MoverWindow* mover = nullptr;
  std::string question, prompt;
  app->Then([&] { Command(*app, 4002); });
  app->Then([&] {
    mover = Mover(*app);
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(app->state().current_mover_window, mover);
    // On an 80 by 23 desktop the extent 0,0,80,23 shrinks to 1,1,79,22, one free cell on each
    // side.
    ui::Rect expected = app->desktop()->GetExtent();
    expected.Grow(-1, -1);
    EXPECT_EQ(mover->GetBounds(), expected);
    EXPECT_TRUE(Shows("Mover"));
    Command(*app, 10000);
    Command(*app, 10001);
  });
  app->Then([&] {
    ASSERT_NE(mover->right_pane(), nullptr);
    EXPECT_TRUE(Shows("First"));
    EXPECT_TRUE(Shows("Second"));
    mover->left_pane()->FocusItem(1);  // Bravo, held by topic 1 too
    Command(*app, 142);
  });
  app->Then([&] {
    // The dialog is gone once answered, so its screen is saved here, before the key, and checked
    // in the last step.
    question = screen_.Dump();
    screen_.PushText("y");
  });
  app->Then([&] {
    prompt = screen_.Dump();
    screen_.PushText("d");
  });
  app->Then([&] {
    EXPECT_NE(question.find("Copy the cards?"), std::string::npos) << question;
    EXPECT_NE(prompt.find("is already exist."), std::string::npos) << prompt;
    // Both cards remain: the copy keeps its number 2 beside the 3 that was there, and the right
    // pane shows the two rows.
    EXPECT_EQ(Stored(1), "2:Bravo 3:Bravo");
    EXPECT_EQ(mover->right_pane()->item_count(), 2);
  });
  app->RunScript();
}

TEST_F(MoverHooksTest, Command141ShowsTheFocusedCardsArticleWithoutMarkup) {
  auto app = Started();
  mover::MoverWindow* mover = nullptr;
  app->Then([&] {
    Command(*app, 4002);
    // Relies on the commands being handled in the order posted, since the topic needs an open
    // window to fill.
    Command(*app, 10000);
  });
  app->Then([&] {
    mover = Mover(*app);
    ASSERT_NE(mover, nullptr);
    Command(*app, 141);
  });
  app->Then([&] {
    auto* viewer = dynamic_cast<mover::TextFileViewer*>(mover->text_viewer());
    ASSERT_NE(viewer, nullptr);
    // Of a link {shown|target} only the shown part is left, so "{the other one|bravo}" reads "the
    // other one".
    EXPECT_EQ(viewer->lines(), (std::vector<std::string>{"See the other one too.", "End"}));
    EXPECT_EQ(viewer->file_name(), "Alpha");
    // Turns the viewer's own top left cell into screen coordinates; the text there is 22
    // characters, one byte per column in code page 866.
    const ui::Point at = viewer->MakeGlobal({0, 0});
    EXPECT_EQ(screen_.TextCp866(at.y).substr(static_cast<std::size_t>(at.x), 22),
              "See the other one too.");
    EXPECT_EQ(screen_.CellAt(at.x, at.y).attr, mover::TextFileViewer::kAttribute);
    // The same command again takes the viewer away, as the next step checks.
    Command(*app, 141);
  });
  app->Then([&] {
    EXPECT_EQ(mover->text_viewer(), nullptr);
    EXPECT_FALSE(Shows("See the other one too."));
  });
  app->RunScript();
}

TEST_F(MoverHooksTest, EscClosesTheWindowAndASecondOpenBringsTheSameOneForward) {
  auto app = Started();
  mover::MoverWindow* mover = nullptr;
  app->Then([&] { Command(*app, 4002); });
  app->Then([&] {
    mover = Mover(*app);
    Command(*app, 4002);
  });
  app->Then([&] {
    // Counts the desktop's views because the query returns a single window and would not reveal a
    // second one.
    int movers = 0;
    for (ui::View* v : app->desktop()->Subviews()) {
      if (dynamic_cast<mover::MoverWindow*>(v) != nullptr) ++movers;
    }
    EXPECT_EQ(movers, 1);
    EXPECT_EQ(Mover(*app), mover);
    screen_.PushKey(ui::kKeyEsc);
  });
  app->Then([&] {
    EXPECT_EQ(Mover(*app), nullptr);
    // The program's own pointer has to be cleared with the window, or later commands would reach a
    // closed one.
    EXPECT_EQ(app->state().current_mover_window, nullptr);
    Command(*app, 143);  // dropped: no window
    Command(*app, 4002);
  });
  app->Then([&] {
    // Proves that a window is open again before the close command, so the nulls checked afterwards
    // mean something.
    ASSERT_NE(Mover(*app), nullptr);
    Command(*app, ui::kCmClose);  // the close box's command
  });
  app->Then([&] {
    EXPECT_EQ(Mover(*app), nullptr);
    EXPECT_EQ(app->state().current_mover_window, nullptr);
  });
  app->RunScript();
}

}  // namespace
}  // namespace shell::testing
