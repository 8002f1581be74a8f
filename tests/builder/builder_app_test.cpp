// The builder headless on the test screen, with the demo's own builder dialogs compiled from
// resources/builder_dialogs.vrs into the "Morvalen.stl" of a small database: the topic tree, a
// new article through its three dialogs with its text from the editor, and an article's cards.
#include "builder/builder_app.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "builder/topic_table.h"
#include "model/text_store.h"
#include "platform/streams/cp866.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "tests/platform/ui/core/scripted_program.h"
#include "tests/source_file.h"
#include "tests/tables/test_support.h"
#include "tools/vantres/script_compiler.h"

namespace builder {
namespace {

using namespace streams::literals;
using App = ui::testing::Scripted<BuilderApp>;
using tables::testing::SqlValue;

// The registry is built on the first call by the lambda and kept for the whole process. It is
// never deleted, so the pointer that Started puts into the options stays valid for each app a test
// creates. A failed registration is recorded against the test that happens to call first.
const streams::TypeRegistry& Registry() {
  static streams::TypeRegistry* registry = [] {
    auto* r = new streams::TypeRegistry;
    EXPECT_TRUE(RegisterBuilderTypes(*r).ok());
    return r;
  }();
  return *registry;
}

using testing_support::ReadSourceFile;

class BuilderAppTest : public ::testing::Test {
 protected:
  // Everything the builder reads must be on disk before Started is called: the tables, the
  // compiled dialogs, the topic files and the directory that plays drive C. The ASSERT checks end
  // the setup at the first failure, as each later step builds on the earlier ones.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(tables::testing::MustCreate(dir_.path()));
    vantres::CompiledScript compiled;
    // The three sources are joined and compiled as one script, because the result goes into a
    // single "Morvalen.stl".
    const std::string script = ReadSourceFile("resources/morvalen_stl.vrs") +
                               ReadSourceFile("resources/card_list_dialog.vrs") +
                               ReadSourceFile("resources/builder_dialogs.vrs");
    const vantres::ScriptStatus status =
        vantres::CompileScript(script, vantres::ScriptKinds::Default(), &compiled);
    ASSERT_TRUE(status.ok()) << status.ToString("stl.vrs");
    ASSERT_TRUE(vantres::WriteCompiled(compiled, dir_.File("Morvalen.stl")).ok());

    // Topics 0 and 3 leave 1 and 2 free. The topic test relies on that gap: 1 is the number it
    // gets offered, and the new line lands between these two.
    TopicTable topics;
    ASSERT_EQ(topics.Add(0, "About", "about"), "");
    ASSERT_EQ(topics.Add(3, std::string("Ссылки"_cp), "links"), "");
    ASSERT_TRUE(topics.Write(dir_.path()).ok());

    // One article with a name, a text and a card, stored before the builder opens the tables.
    tables::testing::Station station;
    // The station and its cursors are local, so they are destroyed when SetUp returns, the cursors
    // before the station they came from. The builder then opens the tables itself.
    ASSERT_EQ(station.Open(tables::testing::LocalSettings(), dir_.path()), tables::code::kOk);
    std::unique_ptr<tables::Cursor> texts = station.OpenCursor("texts");
    ASSERT_TRUE(model::SaveText(std::vector<std::string>{"The markup."}, 16, texts.get(),
                                dir_.File("texts.res"), "Markup")
                    .ok());
    std::unique_ptr<tables::Cursor> carts = station.OpenCursor("carts");
    // The card puts article 16 under topic 3. This is the one card that later makes the removal of
    // topic 3 fail, and 16 is the number from which the next free one, 17, follows.
    ASSERT_EQ(tables::testing::AddCard(*carts, 3, 16, "Markup"), tables::code::kOk);
    // The link name is stored in both directions, name to number and number to name. The link
    // "{the markup|markup}" in the first test finds its target through this name.
    ASSERT_EQ(tables::testing::Sql(db(),
                                   "INSERT INTO filename VALUES ('markup', 16); "
                                   "INSERT INTO numfile VALUES (16, 'markup')"),
              0);

    // The variable maps drive C to the "c" directory of the temporary database, so the builder's
    // "C:\Morvalen.cfg" is the file "c/Morvalen.cfg" that a test writes.
    std::filesystem::create_directories(dir_.File("c"));
    ::setenv("VANTARO_DRIVE_C", dir_.File("c").c_str(), 1);
  }
  // The environment belongs to the process, not to the fixture, so the drive mapping has to be
  // removed before another test runs.
  void TearDown() override { ::unsetenv("VANTARO_DRIVE_C"); }

  // Starts an app on the fixture's screen and directory. Tests that need an editor must write its
  // configuration before they begin their script.
  std::unique_ptr<App> Started() {
    BuilderOptions options;
    options.directory = dir_.path();
    options.registry = &Registry();
    // The date is fixed as day, month, year, so a stored card can be compared with the literal
    // 2026-12-21 whatever day the test runs.
    options.today = [] { return model::CardDate{21, 12, 2026}; };
    auto app = std::make_unique<App>(screen_, options);
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns a pointer.
    EXPECT_TRUE(app->Start()) << app->exit_message();
    return app;
  }

  // Whether some row of the screen holds `text` (UTF-8).
  bool Shows(const std::string& text) const {
    // Rows are searched one at a time, so a text that is broken over two rows is not found.
    // Callers therefore look for a piece that fits on one row.
    for (int y = 0; y < screen_.Rows(); ++y) {
      if (screen_.Text(y).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Screen() const { return screen_.Dump(); }

  void Keys(std::initializer_list<ui::KeyCode> keys) {
    // The keys are pushed together within one step, so nothing on the screen can be checked
    // between them.
    for (ui::KeyCode key : keys) screen_.PushKey(key);
  }

  std::string db() const { return dir_.File("morvalen.db"); }

  // The directory and the screen belong to the fixture and outlive the app, which is local to a
  // test. The files can still be inspected after the app is destroyed.
  tables::testing::TempDir dir_;
  ui::TestScreen screen_;
};

// Follows one article from the keyboard to the tables. Each step checks the screen left by the
// step before it and then pushes the keys that lead to the next, so the order of the steps cannot
// be changed.
TEST_F(BuilderAppTest, ANewArticleComesThroughItsThreeDialogsWithItsTextFromTheEditor) {
  // The editor of "C:\Morvalen.cfg" writes the text, a link to the existing article included.
  const std::string editor = dir_.File("editor.sh");
  {
    std::ofstream script(editor);
    // The shell's printf repeats its format for each argument, so three arguments give three lines
    // ended by CR LF, the middle one empty. "$1" is the path of the work file that the builder
    // passes to the editor.
    script << "#!/bin/sh\nprintf '%s\\r\\n' 'Written in the editor.' '' "
              "'See {the markup|markup}.' > \"$1\"\n";
  }
  // The builder runs the file as a program, so it needs the execute permission, which a newly
  // written file does not have.
  std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
  {
    std::ofstream config(dir_.File("c/Morvalen.cfg"));
    config << editor << "\r\n";
  }
  auto app = Started();
  app->Then([&] {
    EXPECT_TRUE(Shows("Новая статья")) << Screen();
    screen_.PushKey(ui::kKeyF3);
  });
  app->Then([&] {
    EXPECT_TRUE(Shows("Новая статья: карточка")) << Screen();
    // An empty title is refused, and the dialog comes back.
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] {
    EXPECT_TRUE(Shows("Введите заголовок статьи.")) << Screen();
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] {
    // The tab moves from the title to the next field. The second word ends up in the Info1 column,
    // as the query at the end shows.
    screen_.PushText("Статья о редакторе\tПервое");
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] {
    EXPECT_TRUE(Shows("0 About")) << Screen();
    EXPECT_TRUE(Shows("3 Ссылки")) << Screen();
    // Enter on two topics puts both into the line; Tab to the line, Enter is OK.
    Keys({ui::kKeyDown, ui::kKeyEnter, ui::kKeyHome, ui::kKeyEnter, ui::kKeyTab});
  });
  app->Then([&] {
    // The line keeps the order of picking, not of the numbers: Down and Enter took topic 3 first,
    // then Home and Enter took topic 0.
    EXPECT_TRUE(Shows("3 Ссылки;0 About;")) << Screen();
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] {
    // The next free number and a name from the title are offered.
    EXPECT_TRUE(Shows("17")) << Screen();
    // The name is the title in Latin letters with hyphens between the words. It is offered without
    // a number at its end because the only name stored so far is "markup".
    EXPECT_TRUE(Shows("statya-o-redaktore")) << Screen();
    // The text in the editor: the third of the radio buttons.
    Keys({ui::kKeyTab, ui::kKeyTab, ui::kKeyDown, ui::kKeyDown, ui::kKeyEnter});
  });
  app->Then([&] {
    // The start of the message is enough here, as Shows needs a text that stands on one row.
    EXPECT_TRUE(Shows("Статья 17 записана, карточки в")) << Screen();
    screen_.PushKey(ui::kKeyEnter);
  });
  // The steps above are only handed over as lambdas; they are played here. They capture by
  // reference, so whatever they use must live until this call returns.
  app->RunScript();
  // The app is destroyed before the tables are opened again below, so the checks see what it left
  // on disk and not what it holds in memory.
  app.reset();

  // One row is expected for each picked topic, with the same title, first info field and date in
  // both.
  EXPECT_EQ(SqlValue(db(),
                     "SELECT group_concat(Topic || ':' || Title || ':' || Info1 || ':' || "
                     "Date, ' ') FROM carts WHERE ArticleNo = 17"),
            "0:Статья о редакторе:Первое:2026-12-21 3:Статья о редакторе:Первое:2026-12-21");
  EXPECT_EQ(SqlValue(db(), "SELECT ArticleNo FROM filename WHERE FileName = 'statya-o-redaktore'"),
            "17");
  // The link in the typed text was resolved when the article was stored: the name "markup" leads
  // to article 16, which becomes the target.
  EXPECT_EQ(SqlValue(db(), "SELECT TargetNo FROM infto WHERE ArticleNo = 17"), "16");
  tables::testing::Station station;
  ASSERT_EQ(station.Open(tables::testing::LocalSettings(), dir_.path()), tables::code::kOk);
  std::unique_ptr<tables::Cursor> texts = station.OpenCursor("texts");
  const std::optional<std::vector<std::string>> lines =
      model::LoadText(17, texts.get(), dir_.File("texts.res"));
  // ASSERT is needed, since the next check dereferences the optional.
  ASSERT_TRUE(lines.has_value());
  // The empty line comes back as one blank, which keeps the number of lines at three. The brackets
  // of the link are stored as typed.
  EXPECT_EQ(*lines,
            (std::vector<std::string>{"Written in the editor.", " ", "See {the markup|markup}."}));
  // The work file is gone.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("~17.tmp")));
}

// The editor writes part of a text and then fails. The partial text must reach neither the cards
// nor the texts, yet must stay available to the user under another name.
TEST_F(BuilderAppTest, AnEditorThatFailsStoresNothingAndKeepsWhatWasTyped) {
  const std::string editor = dir_.File("editor.sh");
  {
    std::ofstream script(editor);
    // The exit code 3 is chosen so that it can be recognised in the message, and the half line so
    // that the kept file has contents to compare.
    script << "#!/bin/sh\nprintf 'Half a text\\r\\n' > \"$1\"\nexit 3\n";
  }
  std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
  {
    std::ofstream config(dir_.File("c/Morvalen.cfg"));
    config << editor << "\r\n";
  }
  auto app = Started();
  app->Then([&] {
    // F3 and the typing go into one step. The first dialog takes the title, and the line feed at
    // the end of the text acts as Enter.
    screen_.PushKey(ui::kKeyF3);
    screen_.PushText("Aborted\n");
  });
  // Enter picks the topic under the cursor, Tab goes to the line of picked topics, and the second
  // Enter accepts it.
  app->Then([&] { Keys({ui::kKeyEnter, ui::kKeyTab, ui::kKeyEnter}); });
  app->Then([&] { Keys({ui::kKeyTab, ui::kKeyTab, ui::kKeyDown, ui::kKeyDown, ui::kKeyEnter}); });
  app->Then([&] {
    EXPECT_TRUE(Shows("Редактор завершился с ошибкой (код 3)")) << Screen();
    EXPECT_TRUE(Shows("~17.kept.txt")) << Screen();
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] {
    // Back in the dialog of the number, name and text; the user gives up.
    EXPECT_TRUE(Shows("Новая статья: номер, имя и текст")) << Screen();
    Keys({ui::kKeyEsc, ui::kKeyEsc, ui::kKeyEsc});
  });
  app->RunScript();
  app.reset();
  // Cards and texts are separate tables, so each is checked for leftovers of article 17.
  EXPECT_EQ(SqlValue(db(), "SELECT count(*) FROM carts WHERE ArticleNo = 17"), "0");
  EXPECT_EQ(SqlValue(db(), "SELECT count(*) FROM texts WHERE ArticleNo = 17"), "0");
  // The kept file holds the editor's own bytes, line end included, and not the converted lines
  // that would have been stored.
  EXPECT_EQ(tables::testing::ReadFileBytes(dir_.File("~17.kept.txt")), "Half a text\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("~17.tmp")));
}

// Adds a topic in the gap, then tries to remove one that is in use, and finally reads the files
// back to see that just the first change was made.
TEST_F(BuilderAppTest, TheTopicTreeAddsATopicAndRefusesToRemoveOneWithCards) {
  auto app = Started();
  app->Then([&] { screen_.PushKey(ui::kKeyF2); });
  app->Then([&] {
    EXPECT_TRUE(Shows("3 Ссылки")) << Screen();
    screen_.PushKey(ui::kKeyAltL);  // "Добавить..."
  });
  app->Then([&] {
    EXPECT_TRUE(Shows("Новая тема")) << Screen();
    // Tab leaves the number field as it was offered. The new topic gets 1, the first number free
    // between 0 and 3.
    screen_.PushKey(ui::kKeyTab);
    screen_.PushText("Редактор\n");
  });
  app->Then([&] {
    EXPECT_TRUE(Shows("1 Редактор")) << Screen();
    // The new topic's line is focused; one down is "3 Ссылки".
    Keys({ui::kKeyDown, ui::kKeyAltE});  // "Удалить"
  });
  app->Then([&] {
    EXPECT_TRUE(Shows("Удалить тему 3")) << Screen();
    screen_.PushText("y");
  });
  app->Then([&] {
    // The count in the message is the single card that SetUp stored under topic 3.
    EXPECT_TRUE(Shows("есть карточки (1)")) << Screen();
    screen_.PushKey(ui::kKeyEnter);
  });
  // Leaving the tree with Esc does not discard the added topic; the checks below find it in the
  // files.
  app->Then([&] { screen_.PushKey(ui::kKeyEsc); });
  app->RunScript();
  app.reset();

  TopicTable topics;
  ASSERT_TRUE(TopicTable::Read(dir_.path(), Registry(), &topics).ok());
  // Topic 3 is still there because its removal was refused, and 1 has joined the list.
  EXPECT_EQ(topics.Numbers(), (std::vector<int>{0, 1, 3}));
  // The tildes mark the hot key. None was typed, so the first letter was taken.
  EXPECT_EQ(topics.MenuText(1), std::string("~Р~едактор"_cp));
  // The file string was not typed either; it was derived from the name of the topic.
  EXPECT_EQ(topics.FileString(1), "redaktor");
  EXPECT_TRUE(std::filesystem::exists(dir_.File("Morvalen.mnu")));
}

TEST_F(BuilderAppTest, AnArticleFoundByTypingGetsItsNewTitleInEveryTopic) {
  {
    // The block closes the cursors and the station before the app starts, as at the end of SetUp.
    tables::testing::Station station;
    ASSERT_EQ(station.Open(tables::testing::LocalSettings(), dir_.path()), tables::code::kOk);
    std::unique_ptr<tables::Cursor> carts = station.OpenCursor("carts");
    // A second card puts article 16 under topic 0 too, so the new title has two rows to reach.
    // Article 5 shares topic 0 and must keep its own title.
    ASSERT_EQ(tables::testing::AddCard(*carts, 0, 16, "Markup"), tables::code::kOk);
    ASSERT_EQ(tables::testing::AddCard(*carts, 0, 5, "Another"), tables::code::kOk);
  }
  auto app = Started();
  app->Then([&] { screen_.PushKey(ui::kKeyF4); });
  app->Then([&] {
    EXPECT_TRUE(Shows("Another")) << Screen();
    // Typed in small letters, found all the same.
    screen_.PushText("mar");
  });
  // The typed letters have moved the cursor past "Another" to "Markup", so Enter opens article 16.
  app->Then([&] { screen_.PushKey(ui::kKeyEnter); });
  app->Then([&] {
    EXPECT_TRUE(Shows("Статья 16, темы 0, 3")) << Screen();
    // The typed title replaces the old one without deleting it first; otherwise the rows read
    // below would hold both.
    screen_.PushText("Markup renamed");
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] {
    EXPECT_TRUE(Shows("Карточки статьи 16 изменены.")) << Screen();
    screen_.PushKey(ui::kKeyEnter);
  });
  app->RunScript();
  app.reset();
  EXPECT_EQ(SqlValue(db(),
                     "SELECT group_concat(Topic || ':' || Title, ' ') FROM carts "
                     "WHERE ArticleNo = 16"),
            "0:Markup renamed 3:Markup renamed");
  // The title is also stored with the text, so a change of the cards has to reach this table as
  // well.
  EXPECT_EQ(SqlValue(db(), "SELECT Title FROM texts WHERE ArticleNo = 16"), "Markup renamed");
  EXPECT_EQ(SqlValue(db(), "SELECT Title FROM carts WHERE ArticleNo = 5"), "Another");
}

}  // namespace
}  // namespace builder
