// Headless behaviour of the menu bar, menu boxes, pop-up menus and the status line.
#include <gtest/gtest.h>

#include <memory>

#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "platform/ui/commands.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/menu_box.h"
#include "platform/ui/screen/key_map.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/status_line.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/core/scripted_program.h"

namespace ui {
namespace {

using namespace streams::literals;
using testing::ScriptedProgram;
using std::string_literals::operator""s;

// These are all 200 or above, the range that RecordingProgram records.
constexpr std::uint16_t kCmOptions = 201;
constexpr std::uint16_t kCmOpen = 300;
constexpr std::uint16_t kCmSave = 301;
constexpr std::uint16_t kCmAbout = 302;

// Records the commands that reach the program.
class RecordingProgram : public ScriptedProgram {
 public:
  using ScriptedProgram::ScriptedProgram;
  // The base class handles the event first, so only a command that nothing else has taken is
  // recorded. Commands below 200 pass by unrecorded, such as the 150 that DialogOpener waits for.
  // Clearing the event marks the recorded command as handled.
  void HandleEvent(Event& event) override {
    ScriptedProgram::HandleEvent(event);
    if (event.what == kEvCommand && event.message.command >= 200) {
      commands.push_back(event.message.command);
      ClearEvent(event);
    }
  }
  std::vector<std::uint16_t> commands;
};

// The order matters to the key tests: File comes first, the separator stands between Open and
// Save, and the last title is a plain command with no submenu, so that Left from File wraps round
// to an item that fires directly.
std::unique_ptr<Menu> TwoMenus() {
  auto file = std::make_unique<Menu>();
  file->items.push_back(MenuItem::Command("~O~pen", kCmOpen, kKeyF3, 0, "F3"));
  file->items.push_back(MenuItem::Separator());
  file->items.push_back(MenuItem::Command("~S~ave", kCmSave, kKeyF2, 0, "F2"));
  auto help = std::make_unique<Menu>();
  help->items.push_back(MenuItem::Command("~A~bout", kCmAbout));
  auto bar = std::make_unique<Menu>();
  bar->items.push_back(MenuItem::Sub("~F~ile", std::move(file)));
  bar->items.push_back(MenuItem::Sub("~H~elp", std::move(help)));
  bar->items.push_back(MenuItem::Command(std::string("~О~пции"_cp), kCmOptions));
  return bar;
}

// The definition for help context 7 comes first on purpose: at any other context the status line
// has to pass over it to reach the general one. The F5 item has no text, so it shows nothing but
// its key still works.
std::vector<StatusDef> StandardKeys() {
  StatusDef def;
  def.items.push_back({"~Alt-X~ Exit", kKeyAltX, kCmQuit});
  def.items.push_back({"~F10~ Menu", kKeyF10, kCmMenu});
  def.items.push_back({"", kKeyF5, 205});
  StatusDef other;
  other.min = 7;
  other.max = 7;
  other.items.push_back({"~F9~ Seven", kKeyF9, 207});
  return {other, def};
}

// Program parts with a menu bar over `menu` on the top row and the standard keys' status line.
Program::Parts BarAndStandardKeys(std::unique_ptr<Menu> menu) {
  Program::Parts parts = testing::PartsWithStatusLine(StandardKeys());
  // The shared pointer keeps the lambda copyable, which a captured unique_ptr would not. The menu
  // is moved out on the first call, so these parts can build only one menu bar; a second call
  // would pass a null menu.
  auto held = std::make_shared<std::unique_ptr<Menu>>(std::move(menu));
  parts.menu_bar = [held](Rect r) {
    // The lower bound is exclusive, so a rectangle over rows 0 to 25 shrinks to 0 to 1, the top
    // row alone.
    r.b.y = r.a.y + 1;
    return std::make_unique<MenuBar>(r, std::move(*held));
  };
  return parts;
}

class MenuTest : public ::testing::Test {
 protected:
  MenuTest() : program_(screen_, Parts()) {}

  static Program::Parts Parts() {
    Program::Parts parts;
    parts.menu_bar = [](Rect r) {
      r.b.y = r.a.y + 1;
      return std::make_unique<MenuBar>(r, TwoMenus());
    };
    parts.status_line = [](Rect r) {
      // Keeps the last row only: with a lower bound of 25 the line starts at 24, the row the tests
      // read and click.
      r.a.y = r.b.y - 1;
      return std::make_unique<StatusLine>(r, StandardKeys());
    };
    return parts;
  }

  // Queues keys, runs the program until they are handled, and quits.
  void RunKeys(std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) screen_.PushKey(k);
    program_.RunScript();
  }
  std::string Row(int y) {
    // Changes are drawn before the text is read; without the flush the row could still show an
    // earlier state.
    program_.Flush();
    return screen_.TextCp866(y);
  }

  // The screen must be declared before the program, which takes it in its constructor; members are
  // built in this order and destroyed in reverse, so the screen also outlives the program.
  TestScreen screen_{80, 25};
  RecordingProgram program_;
};

TEST_F(MenuTest, BarShowsItsItemsAndStatusLineItsKeys) {
  std::string bar, status;
  program_.Then([&] {
    bar = Row(0);
    status = Row(24);
  });
  program_.RunScript();
  // Two blanks, File at columns 2 to 5, two blanks, Help at 8 to 11, two blanks, then the Cyrillic
  // title from 14 with one byte per letter. The mouse tests rely on these columns.
  EXPECT_EQ(bar.substr(0, 22), "  File  Help  "s + std::string("Опции"_cp) + "   ");
  // Neither the definition for context 7 nor the F5 item without text leaves a trace here. "F10
  // Menu" takes columns 13 to 20.
  EXPECT_EQ(status.substr(0, 22), " Alt-X Exit  F10 Menu ");
}

TEST_F(MenuTest, F10AndEnterChooseTheFirstItemAndF10ThenArrowsMoveAlong) {
  // F10 lights File without opening it, so the first Enter opens the box and the second chooses.
  // With a box already open, Right opens the neighbour's box as well, which is why one Enter is
  // then enough to reach About.
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    std::vector<std::uint16_t> commands;
  } cases[] = {
      {"F10 Enter opens File, Enter chooses Open", {kKeyF10, kKeyEnter, kKeyEnter}, {kCmOpen}},
      {"Down skips the separator", {kKeyF10, kKeyEnter, kKeyDown, kKeyEnter}, {kCmSave}},
      {"Right moves to Help", {kKeyF10, kKeyRight, kKeyEnter, kKeyEnter}, {kCmAbout}},
      {"an item without submenu fires at once", {kKeyF10, kKeyLeft, kKeyEnter}, {kCmOptions}},
      {"Esc closes without a command", {kKeyF10, kKeyEnter, kKeyEsc, kKeyEsc}, {}},
      {"Alt+hot key opens the submenu", {kKeyAltH, kKeyEnter}, {kCmAbout}},
      {"a hot key letter in an open box", {kKeyAltF, 0x1F73 /* s */}, {kCmSave}},
      {"Right in an open box moves the bar", {kKeyAltF, kKeyRight, kKeyEnter}, {kCmAbout}},
      {"shortcut fires without opening", {kKeyF2}, {kCmSave}},
      {"shortcut works while a menu is open", {kKeyF10, kKeyF3}, {kCmOpen}},
  };
  // Each case has its own screen and program, so the command list starts empty and no open menu or
  // waiting key carries over from the case before.
  for (const Case& c : cases) {
    TestScreen screen(80, 25);
    RecordingProgram program(screen, Parts());
    for (KeyCode k : c.keys) screen.PushKey(k);
    program.RunScript();
    EXPECT_EQ(program.commands, c.commands) << c.name;
  }
}

TEST_F(MenuTest, CyrillicHotKeyWithAltFiresTheCommand) {
  // The letter is the Cyrillic one marked in the third title. That item has no submenu, so its
  // command fires at once and no Enter is needed.
  RunKeys({AltKeyOfChar("О"_cp[0])});
  EXPECT_EQ(program_.commands, std::vector<std::uint16_t>{kCmOptions});
}

TEST(MenuHotKeys, TheItemWhoseHotKeyIsTheLetterTypedWinsOverTheOtherLayoutsLetter) {
  // "Т" and "N" share a key: typing either letter picks its own item, wherever it stands.
  constexpr std::uint16_t kCmTopics = 310, kCmNewTopic = 311;
  const KeyCode te = KeyOfChar("т"_cp[0]);
  const KeyCode en = KeyOfChar('n');
  struct Case {
    bool cyrillic_first;
    KeyCode key;
    std::uint16_t command;
  } cases[] = {
      {true, en, kCmNewTopic},
      {true, te, kCmTopics},
      {false, te, kCmTopics},
      {false, en, kCmNewTopic},
  };
  // The first and third cases are the hard ones: the item of the other layout stands first, so a
  // single pass that accepted either letter of the key would choose it. An exact match has to be
  // looked for among all the items before the other layout's letter counts.
  for (const Case& c : cases) {
    auto topics = std::make_unique<Menu>();
    MenuItem cyrillic = MenuItem::Command(std::string("~Т~емы и карточки"_cp), kCmTopics);
    MenuItem latin = MenuItem::Command("~N~ew topic", kCmNewTopic);
    // The two conditions mirror each other, so each item is moved exactly once, whichever comes
    // first.
    topics->items.push_back(std::move(c.cyrillic_first ? cyrillic : latin));
    topics->items.push_back(std::move(c.cyrillic_first ? latin : cyrillic));
    auto bar = std::make_unique<Menu>();
    bar->items.push_back(MenuItem::Sub(std::string("~Т~емы"_cp), std::move(topics)));
    TestScreen screen(80, 25);
    RecordingProgram program(screen, BarAndStandardKeys(std::move(bar)));
    // F10 goes to the bar, the Cyrillic letter opens its only title, and the third key then
    // chooses inside the box.
    for (KeyCode k : {kKeyF10, te, c.key}) screen.PushKey(k);
    program.RunScript();
    EXPECT_EQ(program.commands, std::vector<std::uint16_t>{c.command})
        << "cyrillic first " << c.cyrillic_first << ", key " << std::hex << c.key;
  }
}

TEST_F(MenuTest, OpenBoxIsDrawnUnderItsTitleWithParametersAndSeparator) {
  std::vector<std::string> rows;
  screen_.PushKey(kKeyAltF);
  program_.Then([&] {
    // Five rows make the whole box: top edge, Open, separator, Save, bottom edge. The text is
    // collected while the box is open and checked after the run.
    for (int y = 1; y <= 5; ++y) rows.push_back(Row(y).substr(0, 16));
    screen_.PushKey(kKeyEsc);
  });
  program_.RunScript();
  ASSERT_EQ(rows.size(), 5u);
  // 14 wide from column 0, with the shadow (the background shows through it) at the right.
  EXPECT_EQ(rows[0].substr(0, 14), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  // The width of 14 is made of frame and blank on both sides (4), the name (4), a gap (4) and the
  // parameter (2).
  EXPECT_EQ(rows[1].substr(0, 14), "\xB3 Open    F3 \xB3");
  EXPECT_EQ(rows[2].substr(0, 14), "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4");
  EXPECT_EQ(rows[3].substr(0, 14), "\xB3 Save    F2 \xB3");
}

TEST_F(MenuTest, DropDownAndPopupBoxesCastTheShadowWindowsCast) {
  // The File box covers columns 0..13 and rows 1..5; its shadow falls two columns to the right
  // and one row below. The pop-up at (40, 10) is 10 wide and 4 high.
  struct Cell {
    int x, y;
    bool shadow;
  };
  // The shadow is the box moved by (2, 1), so it spans columns 2 to 15 and rows 2 to 6. Cells just
  // outside it, such as (16, 5), (1, 6) and (14, 1), are listed to catch a shadow that is too
  // large or starts too early.
  std::vector<Cell> file = {{14, 2, true}, {15, 5, true}, {16, 5, false}, {2, 6, true},
                            {15, 6, true}, {1, 6, false}, {14, 1, false}};
  // By the same shift, a box over columns 40 to 49 and rows 10 to 13 has its shadow over columns
  // 42 to 51 and rows 11 to 14.
  std::vector<Cell> popup = {{50, 11, true}, {51, 13, true}, {42, 14, true}, {41, 14, false}};
  auto check = [&](const std::vector<Cell>& cells, const char* what) {
    program_.Flush();
    for (const Cell& c : cells) {
      // Comparing the result of the test with the flag lets one loop check both the cells that
      // must be shaded and those that must not.
      EXPECT_EQ(screen_.CellAt(c.x, c.y).attr == 0x08, c.shadow)
          << what << " at " << c.x << "," << c.y;
    }
  };
  screen_.PushKey(kKeyAltF);
  program_.Then([&] {
    check(file, "drop-down");
    screen_.PushKey(kKeyEsc);
  });
  program_.Then([&] {
    EXPECT_NE(screen_.CellAt(14, 2).attr, 0x08) << "the shadow goes with the box";
    auto menu = std::make_unique<Menu>();
    menu->items.push_back(MenuItem::Command("~O~ne", 401));
    menu->items.push_back(MenuItem::Command("~T~wo", 402));
    // The call returns only when the pop-up closes, so this step is still unfinished while the
    // next one checks the cells. The Esc pushed there is what lets it return.
    PopupMenu(Point{40, 10}, std::move(menu));  // the next step runs while it is open
  });
  program_.Then([&] {
    check(popup, "pop-up");
    screen_.PushKey(kKeyEsc);
  });
  program_.RunScript();
}

// 62 topics, a line and "Выход": far more items than a 25-row screen has rows.
std::unique_ptr<Menu> TallMenu() {
  // Makes 64 items in all, with the separator at index 62 and the last command at index 63. The
  // row numbers expected by the tests are worked out from these positions.
  auto menu = std::make_unique<Menu>();
  for (int i = 0; i < 62; ++i) {
    menu->items.push_back(
        MenuItem::Command("Topic " + std::to_string(i), static_cast<std::uint16_t>(500 + i)));
  }
  menu->items.push_back(MenuItem::Separator());
  menu->items.push_back(MenuItem::Command(std::string("~В~ыход"_cp), 399));
  return menu;
}

class TallMenuTest : public ::testing::Test {
 protected:
  TallMenuTest() : program_(screen_, Parts()) {}

  static Program::Parts Parts() {
    auto bar = std::make_unique<Menu>();
    bar->items.push_back(MenuItem::Sub("~T~opics", TallMenu()));
    return BarAndStandardKeys(std::move(bar));
  }
  // Unlike the Row of MenuTest this does not flush; it reads what the program has already drawn by
  // the time a step runs.
  std::string Row(int y) { return screen_.TextCp866(y); }
  // The item text in a box row, after the frame and the blank before the name.
  std::string ItemAt(int y) { return Row(y).substr(2, 8); }
  // Whether the box row is highlighted (in the colour of the bar's open title).
  bool Lit(int y) { return screen_.CellAt(3, y).attr == screen_.CellAt(3, 0).attr; }
  char MarkAt(int y) { return Row(y)[7]; }  // the box is 14 wide: the mark's column is 7

  TestScreen screen_{80, 25};
  RecordingProgram program_;
};

TEST_F(TallMenuTest, ABoxTallerThanTheScreenStopsAboveTheStatusLineAndMarksWhatIsBelow) {
  screen_.PushKey(kKeyAltT);
  program_.Then([&] {
    EXPECT_EQ(ItemAt(2), "Topic 0 ");
    EXPECT_TRUE(Lit(2));
    // The box fills rows 1 to 23, which leaves 21 rows for items, from row 2 to row 22. Item 0 is
    // on row 2, so row 22 holds item 20.
    EXPECT_EQ(ItemAt(22), "Topic 20");
    EXPECT_EQ(Row(23).substr(0, 3), "\xC0\xC4\xC4");  // the bottom edge, on the screen
    EXPECT_EQ(MarkAt(23), '\x1F');
    EXPECT_EQ(MarkAt(1), '\xC4') << "nothing above";
    EXPECT_EQ(Row(24).substr(0, 11), " Alt-X Exit") << "the status line stays in sight";
    screen_.PushKey(kKeyUp);  // wraps to the last item
  });
  program_.Then([&] {
    EXPECT_EQ(ItemAt(22), std::string("Выход   "_cp));
    EXPECT_TRUE(Lit(22));
    EXPECT_EQ(Row(21)[0], '\xC3');  // the separator line
    // With the last of 64 items at the bottom, the first one in sight is 64 - 21 = 43; the
    // separator, item 62, then falls on row 2 + 19 = 21.
    EXPECT_EQ(ItemAt(2), "Topic 43");
    EXPECT_EQ(MarkAt(1), '\x1E');
    EXPECT_EQ(MarkAt(23), '\xC4') << "nothing below";
    screen_.PushKey(kKeyDown);  // wraps to the first again
  });
  program_.Then([&] {
    EXPECT_EQ(ItemAt(2), "Topic 0 ");
    EXPECT_EQ(MarkAt(1), '\xC4');
    // Starting from item 0, 25 steps light item 25. The box scrolls just far enough to show it on
    // the bottom row, which puts item 25 - 20 = 5 at the top.
    for (int i = 0; i < 25; ++i) screen_.PushKey(kKeyDown);
  });
  program_.Then([&] {
    EXPECT_EQ(ItemAt(22), "Topic 25") << "the highlighted item stays in sight";
    EXPECT_TRUE(Lit(22));
    EXPECT_EQ(ItemAt(2), "Topic 5 ");
    // End jumps to the last item, so Enter sends its command, 399.
    screen_.PushKey(kKeyEnd);
    screen_.PushKey(kKeyEnter);
  });
  program_.RunScript();
  EXPECT_EQ(program_.commands, std::vector<std::uint16_t>{399});
}

TEST_F(TallMenuTest, AButtonHeldOnAMarkScrollsAndReleasingThereChoosesNothing) {
  screen_.PushKey(kKeyAltT);
  program_.Then([&] {
    // The press scrolls by one item and the held button by one more, so the top goes from item 0
    // to item 2. The release on the mark must not count as a choice.
    screen_.Press(7, 23);
    screen_.Auto(7, 23);
    screen_.Release(7, 23);
  });
  program_.Then([&] {
    EXPECT_EQ(ItemAt(22), "Topic 22");
    EXPECT_EQ(ItemAt(2), "Topic 2 ");
    EXPECT_EQ(MarkAt(1), '\x1E');
    // One press on the upper mark goes back a single item, from 2 to 1.
    screen_.Press(7, 1);
    screen_.Release(7, 1);
  });
  program_.Then([&] {
    EXPECT_EQ(ItemAt(2), "Topic 1 ");
    screen_.PushKey(kKeyEsc);
    screen_.PushKey(kKeyEsc);
  });
  program_.RunScript();
  EXPECT_TRUE(program_.commands.empty());
}

TEST_F(TallMenuTest, APopupTallerThanTheScreenFitsOnIt) {
  Rect shown;
  program_.Then([&] {
    // Pushed before the pop-up opens, because PopupMenu does not return until it closes. The key
    // waits in the queue and then wraps the highlight from the first item to the last.
    screen_.PushKey(kKeyUp);
    PopupMenu(Point{75, 20}, TallMenu());  // the next step runs while it is open
  });
  program_.Then([&] {
    // The open pop-up is the program's first view, which gives the test its bounds without a
    // pointer to it.
    shown = program_.First()->GetBounds();
    EXPECT_EQ(Row(22).substr(shown.a.x + 2, 5), std::string("Выход"_cp));
    screen_.PushKey(kKeyEsc);
  });
  program_.RunScript();
  // A box 14 wide placed at column 75 would run past the right edge, so it moves left to 80 - 14 =
  // 66. It takes rows 0 to 23 and leaves row 24 to the status line.
  EXPECT_EQ(shown, Rect(66, 0, 80, 24));
}

TEST_F(MenuTest, MouseClickOnATitleOpensItAndOnAnItemChoosesIt) {
  screen_.Click(8, 0);                          // "Help"
  // The second click waits for its own step, because the box must be open before it can be hit.
  // Row 1 is the top edge, so row 2 is the first item.
  program_.Then([&] { screen_.Click(9, 2); });  // "About" in the box below
  program_.RunScript();
  EXPECT_EQ(program_.commands, std::vector<std::uint16_t>{kCmAbout});
}

TEST_F(MenuTest, ClickOutsideTheMenusClosesThem) {
  screen_.Click(2, 0);
  program_.Then([&] { screen_.Click(60, 12); });
  // Save must be the only command recorded, which shows that neither click chose anything. The
  // shortcut alone would not prove the menu closed, as shortcuts also work while one is open.
  program_.Then([&] { screen_.PushKey(kKeyF2); });
  program_.RunScript();
  EXPECT_EQ(program_.commands, std::vector<std::uint16_t>{kCmSave});
}

TEST_F(MenuTest, DisabledCommandsCannotBeChosen) {
  // The command set is changed through View and not through this program, so the command is
  // switched on again before the test ends, lest later tests find Save disabled.
  View::DisableCommand(kCmSave);
  // Tries both ways to Save: its shortcut, then its place in the open box, where Enter must choose
  // nothing. The final Esc closes what is still open.
  RunKeys({kKeyF2, kKeyAltF, kKeyDown, kKeyEnter, kKeyEsc});
  View::EnableCommand(kCmSave);
  EXPECT_TRUE(program_.commands.empty());
}

TEST_F(MenuTest, StatusLineKeysFireTheirCommandsEvenWithoutText) {
  // F5 belongs to the item with empty text in StandardKeys.
  RunKeys({kKeyF5});
  EXPECT_EQ(program_.commands, std::vector<std::uint16_t>{205});
}

TEST_F(MenuTest, StatusLineClickFiresTheItem) {
  screen_.Click(14, 24);  // "F10 Menu": opens the menu bar
  // The click only starts the bar, as F10 would. This Enter opens File and the next one chooses
  // Open, each in a step of its own.
  program_.Then([&] { screen_.PushKey(kKeyEnter); });
  program_.Then([&] { screen_.PushKey(kKeyEnter); });
  program_.RunScript();
  EXPECT_EQ(program_.commands, std::vector<std::uint16_t>{kCmOpen});
}

TEST_F(MenuTest, AltXQuitsThroughTheStatusLine) {
  screen_.PushKey(kKeyAltX);
  // Run is called directly because the command it ends with is what is checked. TwoMenus has no
  // item for Alt-X, so the key can only come from the status line.
  EXPECT_EQ(program_.Run(), kCmQuit);
  EXPECT_FALSE(program_.ran_out());
}

// The stored form of a menu view whose command items were all stored disabled, as a resource
// maker writes them when their commands were off at the time; read back into a view of type T.
template <typename T>
std::unique_ptr<T> LoadStoredDisabled(const Rect& bounds, std::vector<MenuItem> items) {
  auto menu = std::make_unique<Menu>();
  for (MenuItem& item : items) {
    item.disabled = !item.IsSubmenu() && !item.IsSeparator();
    if (item.IsSubmenu()) {
      // Goes one level down and flags whatever it finds there, so it suits submenus that hold
      // plain commands only.
      for (MenuItem& sub : item.submenu->items) sub.disabled = true;
    }
    menu->items.push_back(std::move(item));
  }
  streams::MemoryStream out;
  // The view that is stored is a temporary; the one returned is built from the bytes alone and
  // shares no state with it.
  T(bounds, std::move(menu)).Store(out);
  streams::MemoryStream in(out.TakeData());
  std::unique_ptr<T> view = T::Load(in);
  EXPECT_TRUE(in.ok()) << in.status().ToString();
  return view;
}

TEST(StoredMenus, ItemsStoredDisabledFollowTheCommandSetOnceItChanges) {
  TestScreen screen(80, 25);
  Program::Parts parts;
  parts.menu_bar = [](Rect r) {
    r.b.y = r.a.y + 1;
    auto window = std::make_unique<Menu>();
    window->items.push_back(MenuItem::Command("~C~lose", kCmClose, kKeyAltF3, 0, "Alt-F3"));
    std::vector<MenuItem> items;
    items.push_back(MenuItem::Sub("~W~indow", std::move(window)));
    items.push_back(MenuItem::Command("~S~ave", kCmSave, kKeyF2));
    return LoadStoredDisabled<MenuBar>(r, std::move(items));
  };
  RecordingProgram program(screen, std::move(parts));
  Window* window = nullptr;
  // This F2 is handled before the next step runs, while the items still carry their stored flags.
  program.Then([&] { screen.PushKey(kKeyF2); });
  program.Then([&] {
    // Until the command set changes, the stored flag holds: Save stays off although enabled.
    EXPECT_TRUE(program.commands.empty());
    // Inserting the window is what changes the command set, as Close becomes enabled. The desktop
    // owns the window from here on; the pointer is kept to look it up later.
    window = static_cast<Window*>(
        program.InsertWindow(std::make_unique<Window>(Rect(0, 0, 30, 10), "Article", 1)));
  });
  program.Then([&] {
    EXPECT_TRUE(View::CommandEnabled(kCmClose));
    screen.PushKey(kKeyF2);
    screen.PushKey(kKeyAltF3);
  });
  program.Then([&] {
    // One Save, not two: the first F2 came to nothing and only the second, after the window was
    // inserted, fired.
    EXPECT_EQ(program.commands, std::vector<std::uint16_t>{kCmSave});
    EXPECT_EQ(program.desktop()->IndexOf(window), 0) << "Alt-F3 closes the window";
  });
  program.RunScript();
}

TEST(StoredMenus, APopupLoadedAfterTheCommandSetChangedTakesItsStateWhenItRuns) {
  TestScreen screen(80, 25);
  RecordingProgram program(screen);
  std::vector<MenuItem> items;
  items.push_back(MenuItem::Command("~N~ext", kCmNext, kKeyF6, 0, "F6"));
  items.push_back(MenuItem::Command("~C~lose", kCmClose, kKeyAltF3, 0, "Alt-F3"));
  std::unique_ptr<MenuPopup> popup =
      LoadStoredDisabled<MenuPopup>(Rect(10, 5, 30, 9), std::move(items));
  std::uint16_t chosen = 0;
  // The pop-up is loaded but not yet inserted anywhere when the window goes in, and both its items
  // still carry the stored disabled flag. Close can only be chosen if the pop-up takes up the
  // command set at the time ExecView runs it.
  program.InsertWindow(std::make_unique<Window>(Rect(0, 0, 30, 10), "Article", 1));
  program.Then([&] {
    // Both keys are queued first because ExecView blocks until the pop-up closes. Should the
    // letter choose nothing, Esc still ends the pop-up and the test fails on the result instead of
    // waiting.
    screen.PushKey(KeyOfChar('c'));
    screen.PushKey(kKeyEsc);
    chosen = program.ExecView(popup.get());
  });
  program.RunScript();
  EXPECT_EQ(chosen, kCmClose);
}

// A status line with a hint for help context 0.
class HintLine : public StatusLine {
 public:
  using StatusLine::StatusLine;
  std::string Hint(std::uint16_t ctx) override { return ctx == 0 ? "Ready" : ""; }
};

TEST(StatusLine, ShowsTheHintRightOfTheItems) {
  TestScreen screen(80, 25);
  Program::Parts parts;
  parts.status_line = [](Rect r) {
    r.a.y = r.b.y - 1;
    StatusDef def;
    def.items.push_back({"~F1~ Help", kKeyF1, kCmHelp});
    return std::make_unique<HintLine>(r, std::vector<StatusDef>{def});
  };
  ScriptedProgram program(screen, std::move(parts));
  std::string row;
  program.Then([&] {
    program.Flush();
    row = screen.TextCp866(24);
  });
  program.RunScript();
  // The item takes columns 0 to 8 with its blanks, the divider is at 9, and the hint starts at 11
  // after one blank.
  EXPECT_EQ(row.substr(0, 18), " F1 Help \xB3 Ready  ");
}

// A status line whose hint runs past its end: with a right margin the hint stops before the
// margin, where another view (the program's free-memory figure) stands.
class LongHintLine : public StatusLine {
 public:
  using StatusLine::StatusLine;
  std::string Hint(std::uint16_t) override { return std::string(90, 'h'); }
};

TEST(StatusLine, AHintEndsBeforeTheRightMargin) {
  TestScreen screen(80, 25);
  Program::Parts parts;
  LongHintLine* line = nullptr;
  parts.status_line = [&line](Rect r) {
    r.a.y = r.b.y - 1;
    StatusDef def;
    def.items.push_back({"~F1~ Help", kKeyF1, kCmHelp});
    auto made = std::make_unique<LongHintLine>(r, std::vector<StatusDef>{def});
    // The program takes ownership of the line; this borrowed pointer lets the step below set the
    // margin and is valid only while the program keeps the view.
    line = made.get();
    return made;
  };
  ScriptedProgram program(screen, std::move(parts));
  std::string before, after;
  program.Then([&] {
    program.Flush();
    before = screen.TextCp866(24);
    line->SetRightMargin(10);
    program.Flush();
    after = screen.TextCp866(24);
  });
  program.RunScript();
  EXPECT_EQ(before.substr(11), std::string(69, 'h'));  // " F1 Help \xB3 " then the hint to the end
  // The hint starts at column 11 and the margin begins at 80 - 10 = 70, which leaves 59 columns
  // for it. The margin must be blanked as well, because the longer hint was drawn there before.
  EXPECT_EQ(after.substr(11), std::string(59, 'h') + std::string(10, ' '));
}

// Runs a dialog modally when command 150 reaches it, as a program's command handler would.
class DialogOpener : public View {
 public:
  // The view is empty and takes no room on the desktop. The post-process option lets it see
  // commands that the focused view has left unhandled.
  explicit DialogOpener(Dialog* dialog) : View(Rect(0, 0, 0, 0)), dialog_(dialog) {
    SetOptions(kOfPostProcess);
  }
  void HandleEvent(Event& event) override {
    if (event.what == kEvCommand && event.message.command == 150) {
      // Cleared before the dialog runs, since ExecuteDialog returns only after the dialog has
      // closed and the command must already count as handled by then.
      ClearEvent(event);
      Program::Instance()->ExecuteDialog(dialog_);
    }
  }

 private:
  // Borrowed, not owned: the dialog must exist for as long as the command can arrive.
  Dialog* dialog_;
};

TEST(StatusLine, AKeyTypedBehindTheKeyThatClosesADialogUsesTheKeysUnderneath) {
  TestScreen screen(80, 25);
  StatusDef question;  // the dialog's context: F8 means nothing there
  question.min = 50;
  question.max = 50;
  question.items.push_back({"~F1~ Help", kKeyF1, kCmHelp});
  StatusDef desk;
  desk.items.push_back({"~F8~ Delete", kKeyF8, 208});
  RecordingProgram program(screen, testing::PartsWithStatusLine({question, desk}));
  Dialog dialog(Rect(10, 5, 40, 12), "Question");
  dialog.SetHelpCtx(50);
  program.desktop()->Insert(std::make_unique<DialogOpener>(&dialog));
  // The command is queued rather than run here, so the dialog is opened by the event loop, and the
  // next step runs inside the dialog's modal loop.
  program.Then([&] { program.PutEvent(Event::Command(150)); });
  program.Then([&] {
    ASSERT_TRUE(dialog.GetState(kSfModal));
    EXPECT_EQ(screen.TextCp866(24).substr(0, 9), " F1 Help ");
    // Both keys in one read: no idle step comes between the dialog closing and F8.
    screen.PushKey(kKeyEsc);
    screen.PushKey(kKeyF8);
  });
  program.Then([&] {
    EXPECT_FALSE(dialog.GetState(kSfModal));
    // F8 is defined only for the desktop's context. If the status line changed its definition only
    // when idle, F8 would still be looked up among the dialog's keys and command 208 would be
    // lost.
    EXPECT_EQ(program.commands, std::vector<std::uint16_t>{208});
  });
  program.RunScript();
  EXPECT_FALSE(program.ran_out());
}

TEST(PopupMenu, ReturnsTheChosenCommandOrZero) {
  // The keys are queued before the call because PopupMenu runs its own event loop until the menu
  // closes. Down moves from the first item to the second, hence 402; Esc gives 0.
  for (bool choose : {true, false}) {
    TestScreen screen(80, 25);
    ScriptedProgram program(screen);
    auto menu = std::make_unique<Menu>();
    menu->items.push_back(MenuItem::Command("~O~ne", 401));
    menu->items.push_back(MenuItem::Command("~T~wo", 402));
    if (choose) {
      screen.PushKey(kKeyDown);
      screen.PushKey(kKeyEnter);
    } else {
      screen.PushKey(kKeyEsc);
    }
    EXPECT_EQ(PopupMenu(Point{70, 20}, std::move(menu)), choose ? 402 : 0);
  }
}

}  // namespace
}  // namespace ui
