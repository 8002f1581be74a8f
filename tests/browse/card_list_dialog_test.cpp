// The card list dialog and its views, headless: titles in order with the count line, the
// incremental search in either keyboard layout, marks typed in the mark columns, the endings of
// the dialog, the focusing rule, the command states the builder sets and the stored forms.
#include "browse/card_list_dialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browse/card_count_view.h"
#include "browse/card_list_types.h"
#include "browse/card_mark_list.h"
#include "browse/card_search_line.h"
#include "browse/card_title_list.h"
#include "model/text_view_mode.h"
#include "platform/streams/cp866.h"
#include "platform/ui/desktop.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/scroll_bar.h"
#include "tests/platform/ui/core/scripted_program.h"
#include "tests/platform/ui/lists/list_fixture.h"

namespace browse {
namespace {

using namespace streams::literals;
using ui::testing::ScriptedProgram;

struct CardData {
  std::string_view title;  // code page 866
  char first;
  char second;
  model::CardDate date;
};

// In title order (bytes of code page 866: Latin before Cyrillic).
const std::vector<CardData>& SampleCards() {
  static const std::vector<CardData> cards = {
      {"Python", 'A', '\xFF', {2, 3, 2001}},          // 0
      {"Zebra", '\xFF', '\xFF', {1, 1, 1990}},        // 1
      {"Алгебра"_cp, '\xFF', 'B', {15, 11, 1999}},    // 2
      {"Бином"_cp, '\xFF', '\xFF', {1, 1, 1990}},     // 3
      {"Геометрия"_cp, 'C', '\xFF', {31, 12, 2020}},  // 4
      {"Рекурсия"_cp, '\xFF', '\xFF', {1, 1, 1990}},  // 5
  };
  return cards;
}

std::unique_ptr<model::CardList> MakeList(const std::vector<CardData>& data) {
  auto list = std::make_unique<model::CardList>(8, 8);
  std::int32_t number = 1;
  for (const CardData& d : data) {
    auto card = model::CardRecord::Create(3, number++);
    card->SetTitle(d.title);
    card->SetMarkFirst(std::string(1, d.first));
    card->SetMarkSecond(std::string(1, d.second));
    card->SetDate(d.date);
    EXPECT_TRUE(list->Insert(card).inserted);
  }
  return list;
}

// A dialog at (0, 0) of 60 x 20: the title list 30 x `rows` at (2, 2), the two mark columns at
// (33, 2) and (35, 2) with one scroll bar for all three, the search line and the count line.
struct CodeDialog {
  explicit CodeDialog(bool with_marks = true, int rows = 10)
      : dialog(ui::Rect(0, 0, 60, 20), std::string("Карточки"_cp)) {
    bar = dialog.Insert(std::make_unique<ui::ScrollBar>(ui::Rect(37, 2, 38, 2 + rows)));
    titles = dialog.Insert(std::make_unique<CardTitleList>(ui::Rect(2, 2, 32, 2 + rows), 1, bar));
    if (with_marks) {
      first = dialog.Insert(std::make_unique<CardMarkList>(ui::Rect(33, 2, 34, 2 + rows),
                                                           CardMarkList::Column::kFirst, bar));
      second = dialog.Insert(std::make_unique<CardMarkList>(ui::Rect(35, 2, 36, 2 + rows),
                                                            CardMarkList::Column::kSecond, bar));
    }
    search = dialog.Insert(std::make_unique<CardSearchLine>(ui::Rect(2, 14, 32, 15), 60));
    count = dialog.Insert(std::make_unique<CardCountView>(ui::Rect(1, 17, 59, 18)));
    dialog.SetLists(titles, first, second);
    titles->Select();
  }
  ui::Point TitleCell(int row) const { return titles->MakeGlobal({1, row}); }

  CardListDialog dialog;
  ui::ScrollBar* bar = nullptr;
  CardTitleList* titles = nullptr;
  CardMarkList* first = nullptr;
  CardMarkList* second = nullptr;
  CardSearchLine* search = nullptr;
  CardCountView* count = nullptr;
};

// A code-built dialog over `data`, focused on `index`, on a headless program of 80 x 25.
struct Running {
  Running(const std::vector<CardData>& data, int index, bool with_marks = true)
      : program(screen), d(with_marks), list(MakeList(data)) {
    PrepareCardListDialog(d.dialog, list.get(), nullptr, index, 0);
  }
  ui::TestScreen screen{80, 25};
  ScriptedProgram program;
  CodeDialog d;
  std::unique_ptr<model::CardList> list;
};

// The row of the screen from column x on, `n` code page 866 bytes.
std::string Row(const ui::TestScreen& screen, ui::Point at, std::size_t n) {
  return screen.TextCp866(at.y).substr(static_cast<std::size_t>(at.x), n);
}

TEST(CardListDialog, ShowsTheCardsInTitleOrderWithTheCountLine) {
  Running r(SampleCards(), 0);
  auto& [screen, program, d, list] = r;
  std::vector<std::string> rows;
  std::string count_line;
  std::uint8_t count_attr = 0;
  program.Then([&] {
    for (int row = 0; row < 7; ++row) rows.push_back(Row(screen, d.TitleCell(row), 12));
    const ui::Point at = d.count->MakeGlobal({0, 0});
    count_line = Row(screen, at, 58);
    count_attr = screen.CellAt(at.x, at.y).attr;
  });
  program.ExecuteDialog(&d.dialog);
  ASSERT_EQ(rows.size(), 7u);
  for (std::size_t i = 0; i < SampleCards().size(); ++i) {
    EXPECT_EQ(rows[i].substr(0, SampleCards()[i].title.size()), SampleCards()[i].title) << i;
  }
  EXPECT_EQ(rows[6], std::string(12, ' '));
  EXPECT_EQ(count_line, std::string(33, ' ') + std::string("          Всего статей: 6"_cp));
  EXPECT_EQ(count_attr, CardCountView::kCountAttr);
}

TEST(CardListDialog, AnEmptyListShowsNoCardsUntilACardIsFocused) {
  Running r(std::vector<CardData>{}, 0);
  auto& [screen, program, d, empty] = r;
  std::string shown;
  std::uint8_t attr = 0;
  program.Then([&] {
    const ui::Point at = d.count->MakeGlobal({0, 0});
    shown = Row(screen, at, 20);
    attr = screen.CellAt(at.x, at.y).attr;
  });
  program.ExecuteDialog(&d.dialog);
  EXPECT_EQ(shown, std::string("   Нет карточек"_cp) + std::string(5, ' '));
  EXPECT_EQ(attr, CardCountView::kNoCardsAttr);
  EXPECT_EQ(d.count->date_text(), nullptr);

  // The first focused card switches the line to the count, and an empty list later keeps it.
  auto list = MakeList(SampleCards());
  d.titles->SetCardList(list.get(), 4);
  ASSERT_NE(d.count->date_text(), nullptr);
  EXPECT_EQ(*d.count->date_text(), "31/12/2020");
  d.titles->SetCardList(empty.get(), 0);
  EXPECT_EQ(d.count->Text(), std::string(33, ' ') + std::string("          Всего статей: 0"_cp));
}

TEST(CardListDialog, TypingTheStartOfATitleFocusesItInAnyCase) {
  struct Case {
    const char* typed;  // UTF-8, as the keyboard gives it
    int focused;
  };
  const Case cases[] = {
      {"гео", 4},     // Cyrillic small letters find the capitals
      {"ГЕОМ", 4},    //
      {"б", 3},       //
      {"zeb", 1},     // Latin small letters
      {"zebras", 2},  // a title that is a prefix of the text lies below it
      {"PY", 0},      // Latin capitals
      {"py", 0},      // Latin p and P are the Cyrillic Р to the search, in either case
      {"рy", 0},      // so a Cyrillic р then a Latin y finds "Python"
      {"рек", 5},     //
      {"Ю", 5},       // past every title: the last card
      {"А", 2},       // between Latin and Cyrillic titles: the first one not below
  };
  for (const Case& c : cases) {
    Running r(SampleCards(), 1);
    auto& [screen, program, d, list] = r;
    d.search->Select();
    screen.PushText(c.typed);
    program.ExecuteDialog(&d.dialog);
    EXPECT_EQ(d.titles->focused(), c.focused) << c.typed;
    // The mark columns follow the title list through their shared scroll bar.
    EXPECT_EQ(d.first->focused(), c.focused) << c.typed;
    EXPECT_EQ(*d.count->date_text(),
              CardTitleList::DateText(SampleCards()[static_cast<std::size_t>(c.focused)].date))
        << c.typed;
  }
}

TEST(CardListDialog, TypingFindsATitleWhoseFoldedFormIsOutOfTheListOrder) {
  // In byte order small Latin titles come before the Cyrillic ones and small Cyrillic ones after
  // them, but folding moves them: "pascal" folds to "РASCAL", above every Cyrillic capital but
  // Р to Я, and "аист" to "АИСТ", below them all. Every title is still found.
  const std::vector<CardData> cards = {
      {"pascal", '\xFF', '\xFF', {1, 1, 1990}},      // 0
      {"zebra", '\xFF', '\xFF', {1, 1, 1990}},       // 1
      {"Алгебра"_cp, '\xFF', '\xFF', {1, 1, 1990}},  // 2
      {"Бета"_cp, '\xFF', '\xFF', {1, 1, 1990}},     // 3
      {"Радуга"_cp, '\xFF', '\xFF', {1, 1, 1990}},   // 4
      {"аист"_cp, '\xFF', '\xFF', {1, 1, 1990}},     // 5
  };
  struct Case {
    const char* typed;
    int focused;
  };
  const Case cases[] = {
      {"z", 1}, {"бе", 3}, {"А", 2}, {"рад", 4}, {"аи", 5},  // the first title starting so
      {"p", 0},  // "pascal" and "Радуга" both start so
      {"Ю", 5},  // none starts so: the first not below, or the last
  };
  for (const Case& c : cases) {
    Running r(cards, 0);
    auto& [screen, program, d, list] = r;
    d.search->Select();
    screen.PushText(c.typed);
    program.ExecuteDialog(&d.dialog);
    EXPECT_EQ(d.titles->focused(), c.focused) << c.typed;
  }
}

TEST(CardListDialog, ASearchTextThatStartsWithNoLetterSearchesNothing) {
  for (const char* typed : {"1Гео", " Гео", "@Гео", "-Zebra"}) {
    Running r(SampleCards(), 2);
    auto& [screen, program, d, list] = r;
    d.search->Select();
    screen.PushText(typed);
    program.ExecuteDialog(&d.dialog);
    EXPECT_EQ(d.titles->focused(), 2) << typed;
  }
  EXPECT_FALSE(CardSearchLine::StartsSearch(64));
  EXPECT_TRUE(CardSearchLine::StartsSearch(65));
  EXPECT_TRUE(CardSearchLine::StartsSearch(239));
  EXPECT_FALSE(CardSearchLine::StartsSearch(240));  // Ё and the signs after it
}

TEST(CardListDialog, AMarkTypedInAMarkColumnEndsTheDialogAndTheCardCarriesIt) {
  struct Case {
    const char* typed;
    bool second_column;
    char stored;
  };
  const Case cases[] = {
      {"ф", false, 'a'},     // Russian layout: the Latin letter of the same key
      {"Ф", false, 'A'},     //
      {"a", false, 'a'},     // the same mark typed in the Latin layout
      {"я", true, 'z'},      //
      {"Z", true, 'Z'},      //
      {"7", false, '7'},     //
      {" ", true, ' '},      //
      {"ж", false, '\xA6'},  // a key with a sign on the Latin layout keeps the letter
  };
  for (const Case& c : cases) {
    Running r(SampleCards(), 3);
    auto& [screen, program, d, list] = r;
    (c.second_column ? d.second : d.first)->Select();
    screen.PushText(c.typed);
    std::string drawn;
    program.Then([&] {
      drawn = Row(screen, (c.second_column ? d.second : d.first)->MakeGlobal({0, 3}), 1);
    });
    const std::uint16_t ended = program.ExecuteDialog(&d.dialog);
    EXPECT_EQ(ended, kCmCardMarked) << c.typed;
    const model::CardRecord& card = list->At(3);
    EXPECT_EQ(c.second_column ? card.MarkSecond() : card.MarkFirst(), std::string(1, c.stored))
        << c.typed;
    EXPECT_EQ(c.second_column ? card.MarkFirst() : card.MarkSecond(), "\xFF") << c.typed;
    EXPECT_EQ(card.Title(), "Бином"_cp);
  }
}

TEST(CardListDialog, ZeroAndOtherKeysInAMarkColumnLeaveTheMark) {
  for (const char* typed : {"0", "!", "ё", "№"}) {
    Running r(SampleCards(), 0);
    auto& [screen, program, d, list] = r;
    d.first->Select();
    screen.PushText(typed);
    EXPECT_EQ(program.ExecuteDialog(&d.dialog), ui::kCmCancel) << typed;
    EXPECT_EQ(list->At(0).MarkFirst(), "A") << typed;
  }
  // Down is the list's own: the next card gets the focus in all three columns.
  Running r(SampleCards(), 0);
  auto& [screen, program, d, list] = r;
  d.first->Select();
  screen.PushKey(ui::kKeyDown);
  program.ExecuteDialog(&d.dialog);
  EXPECT_EQ(d.first->focused(), 1);
  EXPECT_EQ(d.titles->focused(), 1);
  EXPECT_EQ(d.second->focused(), 1);
}

TEST(CardListDialog, AMarkColumnDrawsTheMarkAtTheCellStartWithoutADivider) {
  Running r(SampleCards(), 0);
  auto& [screen, program, d, list] = r;
  d.first->Select();
  std::vector<ui::Cell> cells;
  std::uint8_t normal = 0, focused = 0, selected = 0, inactive = 0;
  program.Then([&] {
    for (int row = 0; row < 7; ++row) {
      const ui::Point at = d.first->MakeGlobal({0, row});
      cells.push_back(screen.CellAt(at.x, at.y));
    }
    normal = d.first->MapColor(1);
    focused = d.first->MapColor(3);
    // The list entries of the dialog's palette, as the mark list's palette names them.
    EXPECT_EQ(normal, d.dialog.MapColor(28));
    EXPECT_EQ(d.first->MapColor(2), d.dialog.MapColor(28));
    EXPECT_EQ(focused, ui::kErrorAttr);  // entry 65 lies past the dialog's 32
    selected = d.dialog.MapColor(30);
    inactive = d.dialog.MapColor(28);
    d.titles->Select();
  });
  std::uint8_t unfocused_attr = 0;
  program.Then([&] {
    const ui::Point at = d.first->MakeGlobal({0, 0});
    unfocused_attr = screen.CellAt(at.x, at.y).attr;
  });
  program.ExecuteDialog(&d.dialog);
  ASSERT_EQ(cells.size(), 7u);
  const std::string marks =
      "A\xFF\xFF\xFF"
      "C\xFF ";
  for (std::size_t row = 0; row < cells.size(); ++row) {
    EXPECT_EQ(cells[row].ch, static_cast<std::uint8_t>(marks[row])) << row;
  }
  EXPECT_EQ(cells[0].attr, focused);
  EXPECT_EQ(cells[1].attr, normal);
  EXPECT_EQ(cells[6].attr, normal);  // past the cards
  // Once the titles have the focus, the focused card shows selected in the mark column.
  EXPECT_EQ(unfocused_attr, selected);
  EXPECT_NE(selected, inactive);
}

TEST(CardListDialog, EnterOrADoubleClickOnATitleEndsTheDialogWith128) {
  {
    Running r(SampleCards(), 0);
    auto& [screen, program, d, list] = r;
    screen.PushKey(ui::kKeyDown);
    screen.PushKey(ui::kKeyEnter);
    EXPECT_EQ(program.ExecuteDialog(&d.dialog), kCmCardOpen);
    EXPECT_EQ(d.titles->focused(), 1);
  }
  {
    Running r(SampleCards(), 0);
    auto& [screen, program, d, list] = r;
    const ui::Point at = d.TitleCell(4);
    screen.DoubleClick(at.x, at.y);
    EXPECT_EQ(program.ExecuteDialog(&d.dialog), kCmCardOpen);
    EXPECT_EQ(d.titles->focused(), 4);
  }
  {
    // An empty list opens nothing: Enter goes on to the dialog (no default button here).
    Running r(std::vector<CardData>{}, 0);
    auto& [screen, program, d, list] = r;
    screen.PushKey(ui::kKeyEnter);
    EXPECT_EQ(program.ExecuteDialog(&d.dialog), ui::kCmCancel);
  }
}

TEST(CardListDialog, ADialogWithoutMarkListsWorksWithTheTitleListAlone) {
  Running r(SampleCards(), 0, /*with_marks=*/false);
  auto& [screen, program, d, list] = r;
  d.search->Select();
  screen.PushText("рек");
  screen.PushKey(ui::kKeyTab);  // the count line takes no focus: round to the title list
  std::string row;
  program.Then([&] { row = Row(screen, d.TitleCell(5), 8); });
  program.Then([&] { screen.PushKey(ui::kKeyEnter); });
  EXPECT_EQ(program.ExecuteDialog(&d.dialog), kCmCardOpen);
  EXPECT_EQ(d.titles->focused(), 5);
  EXPECT_EQ(row, "Рекурсия"_cp);
}

TEST(CardListDialog, EndsOnItsCommandsAndAnswersItsQuery) {
  CodeDialog d;
  EXPECT_EQ(ui::Message(&d.dialog, ui::kEvBroadcast, kCmCardListQuery), &d.dialog);
  EXPECT_EQ(ui::Message(&d.dialog, ui::kEvBroadcast, 1056), nullptr);
  for (std::uint16_t command :
       {118, 119, 120, 124, 125, 126, 128, 129, 130, 132, 133, 1057, 3079, 3082, 3091}) {
    ui::TestScreen screen(80, 25);
    ScriptedProgram program(screen);
    CodeDialog run;
    program.Then([&] { program.PutEvent(ui::Event::Command(command)); });
    EXPECT_EQ(program.ExecuteDialog(&run.dialog), command) << command;
  }
  for (std::uint16_t command : {117, 121, 127, 131, 134, 1055, 3080}) {
    EXPECT_FALSE(CardListDialog::EndsDialog(command)) << command;
  }
}

TEST(CardListDialog, ASearchNoTitleListTakesIsNotPassedRoundForEver) {
  ui::TestScreen screen(80, 25);
  ScriptedProgram program(screen);
  CardListDialog dialog(ui::Rect(0, 0, 40, 10), "Search");
  auto* search = dialog.Insert(std::make_unique<CardSearchLine>(ui::Rect(2, 2, 30, 3), 30));
  search->Select();
  screen.PushText("Гео");
  int steps = 0;
  program.Then([&] { ++steps; });
  program.ExecuteDialog(&dialog);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(search->text(), "Гео"_cp);
}

// The focused title's date goes round the dialog; a search line that takes broadcasts (a stored
// mask may say so), with no count line ahead of it to take the date, hears it and must not search
// again in answer.
TEST(CardListDialog, ASearchEndsWhenTheSearchLineHearsTheDate) {
  ui::TestScreen screen(80, 25);
  ScriptedProgram program(screen);
  CardListDialog dialog(ui::Rect(0, 0, 40, 16), "Search");
  auto* titles = dialog.Insert(std::make_unique<CardTitleList>(ui::Rect(2, 2, 32, 12), 1, nullptr));
  auto* search = dialog.Insert(std::make_unique<CardSearchLine>(ui::Rect(2, 13, 32, 14), 30));
  search->SetEventMask(search->event_mask() | ui::kEvBroadcast);
  dialog.SetLists(titles, nullptr, nullptr);
  auto list = MakeList(SampleCards());
  PrepareCardListDialog(dialog, list.get(), nullptr, 0, 0);
  search->Select();
  screen.PushText("рек");
  program.ExecuteDialog(&dialog);
  EXPECT_EQ(titles->focused(), 5);
  EXPECT_EQ(search->text(), "рек"_cp);
}

TEST(CardListViews, SetCardListFocusesTheIndexAndKeepsItOffTheBottomRow) {
  struct Case {
    int rows;
    int cards;
    int index;
    int focused;
    int top;
  };
  const Case cases[] = {
      {10, 6, 3, 3, 0},      // all cards fit
      {10, 30, 3, 3, 0},     // index not beyond half the height
      {10, 30, 6, 6, 5},     // half the height below index: the top moves down by 5
      {10, 30, 15, 15, 11},  // scrolled to show 15 at the bottom, then down by 5
      {10, 30, 25, 25, 16},  // too few cards after the index: the focused one stays at the bottom
      {10, 30, 20, 20, 11},  // exactly the height after it: no move
      {10, 30, 30, 0, 0},    // index past the cards: nothing focused anew
      {10, 30, -1, 0, 0},    //
      {1, 30, 5, 5, 5},      // one row: half the height is 0
  };
  for (const Case& c : cases) {
    std::vector<CardData> data;
    std::vector<std::string> titles;
    for (int i = 0; i < c.cards; ++i) titles.push_back("T" + std::to_string(100 + i));
    for (const std::string& t : titles) data.push_back({t, 'A', 'B', {}});
    auto list = MakeList(data);
    // Alone, and as the builder gives it to three lists that share one scroll bar.
    CodeDialog alone(/*with_marks=*/false, c.rows);
    alone.titles->SetCardList(list.get(), c.index);
    CodeDialog d(/*with_marks=*/true, c.rows);
    PrepareCardListDialog(d.dialog, list.get(), nullptr, c.index, 0);
    for (const ui::ListViewer* view :
         {static_cast<ui::ListViewer*>(alone.titles), static_cast<ui::ListViewer*>(d.titles),
          static_cast<ui::ListViewer*>(d.first), static_cast<ui::ListViewer*>(d.second)}) {
      EXPECT_EQ(view->range(), c.cards);
      EXPECT_EQ(view->focused(), c.focused) << c.rows << " " << c.cards << " " << c.index;
      EXPECT_EQ(view->top_item(), c.top) << c.rows << " " << c.cards << " " << c.index;
    }
  }
  CodeDialog none;
  none.titles->SetCardList(nullptr, 0);
  EXPECT_EQ(none.titles->range(), 0);
  EXPECT_EQ(none.titles->GetText(0, 60), "");
}

TEST(CardListViews, TheBuilderSetsTheCommandStatesAndTheCardSet) {
  struct Case {
    bool empty;
    std::uint8_t min_attribute;
    std::uint16_t mode;
    bool cards_on;
    bool prune_on;
    bool end_list_on;
  };
  const Case cases[] = {
      {false, 0, model::text_view_mode::kMarkMayBeLink, true, false, true},
      {false, 0, 2991, true, false, false},
      {true, 0, model::text_view_mode::kMarkMayBeLink, false, false, false},
      {true, 3, 0, false, true, false},
      {false, 1, 0, true, true, false},
  };
  for (const Case& c : cases) {
    ui::View::ResetCommands();
    CodeDialog d;
    auto list = MakeList(c.empty ? std::vector<CardData>{} : SampleCards());
    list->set_min_attribute(c.min_attribute);
    PrepareCardListDialog(d.dialog, list.get(), nullptr, 0, c.mode);
    for (std::uint16_t command : {119, 120, 125, 126, 128, 129, 130}) {
      EXPECT_EQ(ui::View::CommandEnabled(command), c.cards_on) << command;
    }
    EXPECT_EQ(ui::View::CommandEnabled(132), c.prune_on);
    EXPECT_EQ(ui::View::CommandEnabled(124), c.end_list_on);
    EXPECT_EQ(d.titles->card_set(), nullptr);
  }
  ui::View::ResetCommands();
  // The set is only carried; a dialog without lists takes the call too.
  CardListDialog bare(ui::Rect(0, 0, 20, 5), "Bare");
  PrepareCardListDialog(bare, nullptr, nullptr, 0, 0);
  EXPECT_FALSE(ui::View::CommandEnabled(128));
  ui::View::ResetCommands();
}

TEST(CardListViews, TheDateTextHasNoLeadingZeros) {
  EXPECT_EQ(CardTitleList::DateText({1, 1, 1990}), "1/1/1990");
  EXPECT_EQ(CardTitleList::DateText({9, 10, 5}), "9/10/5");
  EXPECT_EQ(CardTitleList::DateText({31, 12, 2020}), "31/12/2020");
}

class StoredCardListTypes : public ::testing::Test {
 protected:
  StoredCardListTypes() { EXPECT_TRUE(RegisterCardListViewTypes(types_.registry()).ok()); }
  std::string Store(const streams::Streamable& object) { return types_.Store(object); }
  template <typename T>
  std::unique_ptr<T> Load(const std::string& bytes, streams::Status* status = nullptr) {
    return types_.Load<T>(bytes, status);
  }
  ui::testing::FrameworkRegistry types_;
};

TEST_F(StoredCardListTypes, RegisteringTwiceIsRefused) {
  EXPECT_EQ(RegisterCardListViewTypes(types_.registry()).code(),
            streams::StatusCode::kDuplicateType);
  for (std::uint16_t id : {2301, 2303, 2304, 2305, 2306, 657}) {
    EXPECT_TRUE(types_.registry().Contains(id)) << id;
  }
}

TEST_F(StoredCardListTypes, ViewsStoreAsTheirBasesUnderTheirOwnIds) {
  struct Case {
    std::uint16_t id;
    std::unique_ptr<ui::View> view;
    std::unique_ptr<ui::View> base;
  };
  std::vector<Case> cases;
  cases.push_back({2303, std::make_unique<CardTitleList>(ui::Rect(0, 0, 20, 5), 1, nullptr),
                   std::make_unique<ui::ListBox>(ui::Rect(0, 0, 20, 5), 1, nullptr)});
  cases.push_back(
      {2305,
       std::make_unique<CardMarkList>(ui::Rect(0, 0, 1, 5), CardMarkList::Column::kFirst, nullptr),
       std::make_unique<ui::ListBox>(ui::Rect(0, 0, 1, 5), 1, nullptr)});
  cases.push_back(
      {2306,
       std::make_unique<CardMarkList>(ui::Rect(0, 0, 1, 5), CardMarkList::Column::kSecond, nullptr),
       std::make_unique<ui::ListBox>(ui::Rect(0, 0, 1, 5), 1, nullptr)});
  cases.push_back({2304, std::make_unique<CardSearchLine>(ui::Rect(0, 0, 20, 1), 40),
                   std::make_unique<ui::InputLine>(ui::Rect(0, 0, 20, 1), 40)});
  for (Case& c : cases) {
    const std::string bytes = Store(*c.view);
    EXPECT_EQ(bytes.substr(0, 2),
              std::string({static_cast<char>(c.id & 0xFF), static_cast<char>(c.id >> 8)}))
        << c.id;
    EXPECT_EQ(bytes.substr(2), Store(*c.base).substr(2)) << c.id;
    std::unique_ptr<ui::View> back = Load<ui::View>(bytes);
    ASSERT_NE(back, nullptr) << c.id;
    EXPECT_EQ(back->TypeId(), c.id);
    EXPECT_EQ(Store(*back), bytes) << c.id;
  }
  // The count line is a plain view with broadcasts on.
  CardCountView count(ui::Rect(0, 0, 58, 1));
  const std::string bytes = Store(count);
  EXPECT_EQ(bytes.size(), 2u + 22u);
  std::unique_ptr<CardCountView> back = Load<CardCountView>(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->event_mask() & ui::kEvBroadcast, 0);
}

TEST_F(StoredCardListTypes, AStoredDialogFindsItsListsAndRunsAgain) {
  CodeDialog d;
  const std::string bytes = Store(d.dialog);
  streams::Status status;
  std::unique_ptr<CardListDialog> back = Load<CardListDialog>(bytes, &status);
  ASSERT_NE(back, nullptr) << status.ToString();
  ASSERT_NE(back->title_list(), nullptr);
  ASSERT_NE(back->first_marks(), nullptr);
  ASSERT_NE(back->second_marks(), nullptr);
  EXPECT_EQ(back->IndexOf(back->title_list()), d.dialog.IndexOf(d.titles));
  EXPECT_EQ(back->first_marks()->column(), CardMarkList::Column::kFirst);
  EXPECT_EQ(back->second_marks()->column(), CardMarkList::Column::kSecond);
  EXPECT_EQ(Store(*back), bytes);

  ui::TestScreen screen(80, 25);
  ScriptedProgram program(screen);
  auto list = MakeList(SampleCards());
  PrepareCardListDialog(*back, list.get(), nullptr, 0, 0);
  back->title_list()->Select();
  std::string row, count;
  program.Then([&] {
    row = Row(screen, back->title_list()->MakeGlobal({1, 2}), 7);
    count = screen.TextCp866(back->MakeGlobal({0, 17}).y);
  });
  screen.PushText("алг");  // typed into the title list, not the search line: no search
  program.Then([&] {
    EXPECT_EQ(back->title_list()->focused(), 0);
    back->first_marks()->Select();
    screen.PushText("в");
  });
  EXPECT_EQ(program.ExecuteDialog(back.get()), kCmCardMarked);
  EXPECT_EQ(row, "Алгебра"_cp);
  EXPECT_NE(count.find("Всего статей: 6"_cp), std::string::npos);
  EXPECT_EQ(list->At(0).MarkFirst(), "d");
}

// A damaged dialog the fuzzer found: its search line stands where the date broadcast reaches it.
TEST_F(StoredCardListTypes, ADamagedDialogWhoseSearchLineHearsTheDateTakesKeysToTheEnd) {
  std::ifstream in(
      std::string(VANTARO_TEST_DATA) + "/fuzz-regressions/card_list_dialog_search_loop.bin",
      std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  streams::Status status;
  std::unique_ptr<CardListDialog> loaded = Load<CardListDialog>(bytes, &status);
  ASSERT_NE(loaded, nullptr) << status.ToString();

  ui::TestScreen screen(80, 25);
  ScriptedProgram program(screen);
  auto list = MakeList(SampleCards());
  PrepareCardListDialog(*loaded, list.get(), nullptr, 3, model::text_view_mode::kMarkMayBeLink);
  CardListDialog* dialog = loaded.get();
  ui::View* placed = program.desktop()->Insert(std::move(loaded));
  for (int turn = 0; turn < 6; ++turn) {
    for (ui::KeyCode key : {ui::MakeKey(0x21, 0xA0), ui::MakeKey(0x1E, 'a'), ui::kKeyDown,
                            ui::kKeyEnd, ui::kKeyBack, ui::kKeyHome, ui::kKeyTab}) {
      ui::Event event = ui::Event::Key(key);
      dialog->HandleEvent(event);
    }
  }
  program.desktop()->Destroy(placed);
  ui::View::ResetCommands();
}

TEST_F(StoredCardListTypes, ADialogWithoutListsLoadsAndAWrongReferenceIsRefused) {
  CodeDialog d(/*with_marks=*/false);
  std::string bytes = Store(d.dialog);
  std::unique_ptr<CardListDialog> back = Load<CardListDialog>(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->title_list(), nullptr);
  EXPECT_EQ(back->first_marks(), nullptr);
  EXPECT_EQ(back->second_marks(), nullptr);

  struct Case {
    std::size_t from_end;  // the reference's low byte, counted from the end
    const ui::View* target;
  };
  const Case cases[] = {
      {6, d.search},  // the title list reference on the search line
      {4, d.titles},  // mark list First on the title list
      {2, d.count},   // mark list Second on the count line
  };
  for (const Case& c : cases) {
    std::string damaged = bytes;
    damaged[damaged.size() - c.from_end] = static_cast<char>(d.dialog.IndexOf(c.target));
    streams::Status status;
    EXPECT_EQ(Load<CardListDialog>(damaged, &status), nullptr) << c.from_end;
    EXPECT_EQ(status.code(), streams::StatusCode::kWrongType) << c.from_end;
  }
  // A reference past the subviews and a cut record fail too, without a crash.
  std::string past = bytes;
  past[past.size() - 6] = 100;
  streams::Status status;
  EXPECT_EQ(Load<CardListDialog>(past, &status), nullptr);
  EXPECT_FALSE(status.ok());
  for (std::size_t cut = 1; cut < bytes.size(); cut += 7) {
    EXPECT_EQ(Load<CardListDialog>(bytes.substr(0, bytes.size() - cut), &status), nullptr) << cut;
  }
}

TEST(CardListTypes, RegisterTheCardListWithItsDialogAndRefuseASecondTime) {
  streams::TypeRegistry registry;
  ASSERT_TRUE(RegisterCardListTypes(registry).ok());
  for (std::uint16_t id : {658, 659, 2301, 657}) EXPECT_TRUE(registry.Contains(id)) << id;
  EXPECT_EQ(RegisterCardListTypes(registry).code(), streams::StatusCode::kDuplicateType);
}

}  // namespace
}  // namespace browse
