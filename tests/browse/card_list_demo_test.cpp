// The demo's own card list: the dialog "Di" compiled from resources/card_list_dialog.vrs, over a
// topic of demo/cards.tsv imported into a real database and loaded by a TopicCardSet, run
// headless as the shell runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "browse/card_count_view.h"
#include "browse/card_list_dialog.h"
#include "browse/card_list_types.h"
#include "browse/card_mark_list.h"
#include "browse/card_title_list.h"
#include "model/text_view_mode.h"
#include "model/topic_card_set.h"
#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "platform/ui/screen/test_screen.h"
#include "tests/platform/ui/core/scripted_program.h"
#include "tests/platform/ui/lists/list_fixture.h"
#include "tests/source_file.h"
#include "tests/tables/test_support.h"
#include "tools/vantdb/card_exchange.h"
#include "tools/vantres/script_compiler.h"

namespace browse {
namespace {

using namespace streams::literals;
using ui::testing::ScriptedProgram;

using testing_support::ReadSourceFile;

// Runs the card list dialog end to end, from its script and the demo cards to the mark written
// back to the table. SetUp compiles the script to stored bytes and imports the cards into a
// temporary database, leaving a cursor on "carts". A test then loads a topic through that cursor,
// takes a fresh dialog from LoadDi and hands both to PrepareCardListDialog before ExecuteDialog.
// Keys come from the headless screen, and the outcome is read from the ending command, the focused
// title and the cards.
class DemoCardList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterCardListViewTypes(types_.registry()).ok());
    vantres::CompiledScript compiled;
    const vantres::ScriptStatus status =
        vantres::CompileScript(ReadSourceFile("resources/card_list_dialog.vrs"),
                               vantres::ScriptKinds::Default(), &compiled);
    ASSERT_TRUE(status.ok()) << status.ToString("card_list_dialog.vrs");
    ASSERT_EQ(compiled.objects.size(), 1u);
    ASSERT_EQ(compiled.objects[0].key, "Di");
    di_bytes_ = types_.Store(*compiled.objects[0].object);

    // A fatal assertion inside a helper returns only from that helper; the wrapper makes SetUp
    // stop as well.
    ASSERT_NO_FATAL_FAILURE(tables::testing::MustCreate(dir_.path()));
    std::istringstream cards(ReadSourceFile("demo/cards.tsv"));
    std::ostringstream out, err;
    ASSERT_EQ(vantdb::ImportCards(cards, "cards.tsv", dir_.path(), out, err), 0) << err.str();
    ASSERT_EQ(station_.Open(tables::testing::LocalSettings(), dir_.path()), tables::code::kOk);
    carts_ = station_.OpenCursor("carts");
  }

  // The dialog as the shell gets it: loaded afresh from its stored bytes.
  std::unique_ptr<CardListDialog> LoadDi() {
    streams::Status status;
    std::unique_ptr<CardListDialog> di = types_.Load<CardListDialog>(di_bytes_, &status);
    // ASSERT_NE needs a function returning void, so a failed load is only recorded here and each
    // caller asserts the pointer itself.
    EXPECT_NE(di, nullptr) << status.ToString();
    return di;
  }

  ui::testing::FrameworkRegistry types_;
  std::string di_bytes_;
  // Members are destroyed in reverse order: the cursor goes before its station, and the station
  // before the directory holding the database files.
  tables::testing::TempDir dir_;
  tables::testing::Station station_;
  std::unique_ptr<tables::Cursor> carts_;
};

TEST_F(DemoCardList, ATopicShowsInTitleOrderAndTypingFindsAndMarksACard) {
  model::TopicCardSet set(*carts_, 2);
  std::unique_ptr<model::CardList> list = set.LoadCards();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 6u);

  std::unique_ptr<CardListDialog> di = LoadDi();
  ASSERT_NE(di, nullptr);
  ASSERT_NE(di->title_list(), nullptr);
  ASSERT_NE(di->first_marks(), nullptr);
  ASSERT_NE(di->second_marks(), nullptr);

  ui::TestScreen screen(80, 25);
  ScriptedProgram program(screen);
  // The dialog gets plain pointers to the cards and the set; both are declared before `di`, so
  // they outlive it.
  PrepareCardListDialog(*di, list.get(), &set, 0, 0);
  EXPECT_EQ(di->title_list()->card_set(), &set);
  std::vector<std::string> titles;
  std::string count;
  program.Then([&] {
    for (int row = 0; row < 6; ++row) {
      const ui::Point at = di->title_list()->MakeGlobal({1, row});
      // Code page 866 has one byte per cell, so the screen column serves directly as a byte
      // offset.
      titles.push_back(screen.TextCp866(at.y).substr(static_cast<std::size_t>(at.x), 40));
    }
    count = screen.TextCp866(di->MakeGlobal({0, 18}).y);
    // The search line has the focus: typing finds a title in the Russian layout.
    screen.PushText("отм");
  });
  // Stays -1 if the second step never runs, which index 0 could not show.
  int found = -1;
  program.Then([&] {
    // Read in a step after the typing, once the search has moved the focus, and before the mark
    // ends the dialog.
    found = di->title_list()->focused();
    screen.PushKey(ui::kKeyTab);  // on to the title list
    screen.PushKey(ui::kKeyTab);  // the first mark column
    screen.PushText("ы");         // the key of the Latin "s"
  });
  EXPECT_EQ(program.ExecuteDialog(di.get()), kCmCardMarked);

  ASSERT_EQ(titles.size(), 6u);
  const char* expected[] = {
      "Mark columns and keyboard layouts", "Карточка статьи",           "Отметки в колонках",
      "Перенос карточек между темами",     "Поиск по началу заголовка", "Снятые карточки"};
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const std::string title = streams::Cp866ToUtf8(titles[i]);
    // Both sides are UTF-8 here, so the length is in bytes: "Карточка статьи" takes 29 for 15
    // characters. Comparing only the start ignores what follows the title in the 40 cells.
    EXPECT_EQ(title.substr(0, std::string(expected[i]).size()), expected[i]) << i;
  }
  EXPECT_NE(count.find("Всего статей: 6"_cp), std::string::npos) << streams::Cp866ToUtf8(count);
  EXPECT_EQ(found, 2);
  EXPECT_EQ(list->At(2).MarkFirst(), "s");

  // As the shell stores a marked card: the table then holds the Latin letter.
  ASSERT_TRUE(set.UpdateCard(list->At(2)));
  // A second load reads the table again, so the marks checked below are the stored ones, not those
  // still in `list`.
  std::unique_ptr<model::CardList> again = set.LoadCards();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->At(2).MarkFirst(), "s");
  EXPECT_EQ(again->At(2).MarkSecond(), "1");
}

TEST_F(DemoCardList, EnterOpensTheCardTheSearchFound) {
  model::TopicCardSet set(*carts_, 4);
  std::unique_ptr<model::CardList> list = set.LoadCards();
  ASSERT_NE(list, nullptr);
  std::unique_ptr<CardListDialog> di = LoadDi();
  ASSERT_NE(di, nullptr);
  ui::TestScreen screen(80, 25);
  ScriptedProgram program(screen);
  PrepareCardListDialog(*di, list.get(), &set, 0, model::text_view_mode::kMarkMayBeLink);
  // Command 124 is on only because the topic has cards and the mode is kMarkMayBeLink.
  EXPECT_TRUE(ui::View::CommandEnabled(124));
  screen.PushText("writ\r");  // Enter presses the default button, "Открыть"
  EXPECT_EQ(program.ExecuteDialog(di.get()), kCmCardOpen);
  EXPECT_EQ(list->At(static_cast<std::size_t>(di->title_list()->focused())).Title(),
            "Writing an article to a file");
  // Command states are static to ui::View and would otherwise carry over into the next test.
  ui::View::ResetCommands();
}

}  // namespace
}  // namespace browse
