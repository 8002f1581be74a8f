// The article view's commands in the running program: the private addition opens in a window of
// its own titled after the article, the external editor named in "C:\Morvalen.cfg" edits the
// stored text, and command 109 asks for its file name once.
#include "viewer/article_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/text_store.h"
#include "platform/ui/desktop.h"
#include "shell/article_window.h"
#include "shell/topic_card_lists.h"
#include "tests/shell/shell_fixture.h"
#include "tests/tables/test_support.h"
#include "viewer/store_text_source.h"

namespace shell::testing {
namespace {

constexpr std::int32_t kArticle = 1;

// Starts the whole program on a temporary directory with one stored article. SetUp queues the
// steps that close the About dialog and open the article; each test appends its own steps and then
// calls RunScript, which runs them in order.
class ArticleCommandsInProgram : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The current directory belongs to the whole process, so it is remembered before the change
    // and put back in TearDown. Otherwise later tests would resolve relative paths against this
    // test's directory.
    old_directory_ = std::filesystem::current_path();
    // The program works in its directory; the editor's work file goes there.
    std::filesystem::current_path(dir_);
    app_ = MakeApp();
    ASSERT_TRUE(app_->Start()) << app_->exit_message();
    InstallArticleWindows(*app_);
    // The article is a single line without links, titled Alpha. The tests rely on both: the title
    // shows up in the window captions, and a link found later can only come from the editor.
    const streams::Status saved =
        model::SaveText(std::vector<std::string>{"Open the editor now."}, kArticle,
                        &app_->cursor(Table::kTexts), TextsFile(), "Alpha");
    ASSERT_TRUE(saved.ok()) << saved.ToString();
    ASSERT_EQ(tables::testing::Sql((dir_ / "morvalen.db").string(),
                                   "INSERT INTO filename VALUES ('b', 2)"),
              0);
    app_->Then([this] { screen_.PushKey(ui::kKeyEnter); });  // the About dialog
    app_->Then([this] {
      ArticleOpening opening;
      opening.cursor = &app_->cursor(Table::kTexts);
      opening.texts_file = TextsFile();
      opening.article_no = kArticle;
      opening.help_ctx = kTextsHelpCtx;
      app_->hooks().open_article(opening);
    });
  }
  void TearDown() override { std::filesystem::current_path(old_directory_); }

  std::string TextsFile() const { return (dir_ / "texts.res").string(); }
  void Command(std::uint16_t command) { app_->PutEvent(ui::Event::Command(command)); }
  // Counts rows, not occurrences: a text that appears twice on one row adds 1.
  int RowsShowing(std::string_view utf8) const {
    int rows = 0;
    for (int y = 0; y < screen_.Rows(); ++y)
      rows += screen_.Text(y).find(utf8) != std::string::npos;
    return rows;
  }

  std::filesystem::path old_directory_;
  std::unique_ptr<App> app_;
};

TEST_F(ArticleCommandsInProgram, PrivateAdditionOpensInFrontTitledAfterTheArticle) {
  // Declared outside the steps because one step sets it and a later one reads it.
  ui::View* first = nullptr;
  app_->Then([&] {
    EXPECT_TRUE(Shows("Alpha"));
    // Taken before the command runs, since opening the addition makes its view the current one.
    first = app_->state().current_article_view;
    Command(viewer::article_cm::kOpenAddition);
  });
  app_->Then([&] {
    auto* front = dynamic_cast<ArticleWindow*>(app_->desktop()->current());
    // A failed ASSERT leaves only this lambda, not the test; it keeps the lines below from using a
    // null pointer.
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->view()->text().container_name(), viewer::kPrivateContainer);
    EXPECT_EQ(front->view()->text().title(), std::string("Дополнение к \"Alpha\""_cp));
    EXPECT_TRUE(Shows("Дополнение к \"Alpha\""));
    EXPECT_EQ(app_->state().current_article_view, front->view());
    // The article's own view keeps its title.
    auto* article = dynamic_cast<viewer::ArticleView*>(first);
    ASSERT_NE(article, nullptr);
    EXPECT_NE(article, front->view());
    EXPECT_EQ(article->text().title(), "Alpha");
  });
  app_->RunScript();
}

TEST_F(ArticleCommandsInProgram, ExternalEditorNamedInMorvalenCfgEditsTheStoredText) {
  const std::string editor = std::string(VANTARO_TEST_DATA) + "/viewer/stand_in_editor.sh";
  // The line ends in CR LF, as in a DOS text file, and the program must still find the editor by
  // this path.
  WriteFile("c/Morvalen.cfg", editor + "\r\n");
  app_->Then([this] { Command(viewer::article_cm::kExternalEditor); });
  app_->Then([this] {
    auto* front = dynamic_cast<ArticleWindow*>(app_->desktop()->current());
    ASSERT_NE(front, nullptr);
    // The stored line had no link, so a count of 1 shows that the open window has taken over the
    // edited text.
    EXPECT_EQ(front->view()->text().link_index().link_count(), 1);
    EXPECT_FALSE(screen_.Suspended());
  });
  app_->RunScript();
  // Reads the text back from the store, because the view alone would not prove that the edit was
  // saved.
  EXPECT_EQ(model::LoadText(kArticle, &app_->cursor(Table::kTexts), TextsFile()),
            (std::vector<std::string>{"Open the {editor|b} now."}));
  // The work file and its backup are made in the current directory, which SetUp set to dir_, and
  // must be gone after editing.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "~1.tmp"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "~1.BAK"));
}

TEST_F(ArticleCommandsInProgram, SavingTheClipboardAsksForTheFileNameOnce) {
  app_->Then([this] { Command(viewer::article_cm::kSaveClipboard); });
  app_->Then([this] {
    EXPECT_EQ(RowsShowing("ведите полное имя файла"), 1);
    screen_.PushKey(ui::kKeyEsc);
  });
  // Esc must end the command; a prompt still showing at this step would mean the name is asked for
  // a second time.
  app_->Then([this] { EXPECT_EQ(RowsShowing("ведите полное имя файла"), 0); });
  app_->RunScript();
}

}  // namespace
}  // namespace shell::testing
