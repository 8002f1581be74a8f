// The article view driven headless in a window like the article window: drawing of links, found
// spans and the mark, the current link under Tab, Shift+Tab, the mouse and the arrow keys,
// following links, and the history with its positions.
#include "viewer/article_view.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/commands.h"
#include "platform/ui/desktop.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/core/scripted_program.h"
#include "tests/viewer/fake_text_source.h"
#include "tests/viewer/test_article_window.h"

namespace viewer {
namespace {

using ui::testing::ScriptedProgram;

// Application entries 69-73 of the colour palette.
constexpr std::uint8_t kNormal = 0x30;
constexpr std::uint8_t kLink = 0x3E;
constexpr std::uint8_t kCurrent = 0x1E;
constexpr std::uint8_t kMarked = 0x1C;
constexpr std::uint8_t kFound = 0x3F;

constexpr ArticleNo kA = 1;
constexpr ArticleNo kB = 2;
constexpr ArticleNo kC = 3;
constexpr ArticleNo kD = 4;
constexpr ArticleNo kLong = 5;
constexpr ArticleNo kPlain = 6;
constexpr ArticleNo kLocked = 7;
constexpr ArticleNo kWide = 8;

using testing::TestArticleWindow;

std::vector<std::string> NumberedLines(int count, const std::map<int, std::string>& replaced) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    auto it = replaced.find(i);
    lines.push_back(it != replaced.end() ? it->second : "line " + std::to_string(i));
  }
  return lines;
}

class ArticleViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source.texts[kA] = {"Article A: see {B|b} and {D|d}.", "{C|c} ends it."};
    source.titles[kA] = "Alpha";
    source.texts[kB] = {"Article B goes on to {C|c}."};
    source.titles[kB] = "Beta";
    source.texts[kC] = {"Article C, the last."};
    source.titles[kC] = "Gamma";
    source.texts[kD] = {"Article D."};
    source.titles[kD] = "Delta";
    source.texts[kLong] = NumberedLines(100, {{2, "two {first|a} link"},
                                              {10, "ten {second|b} link"},
                                              {30, "thirty {third|c} link"},
                                              {40, "forty {fourth|d} link"}});
    source.titles[kLong] = "Long";
    source.texts[kPlain] = {"No links at all here.", "Nor here."};
    source.texts[kLocked] = {"Never seen."};
    source.locked.insert(kLocked);
    source.texts[kWide] = {std::string(60, '.') + "{far|b} and {farther|c}"};
    names = {{"a", kA}, {"b", kB}, {"c", kC}, {"d", kD}, {"long", kLong}, {"locked", kLocked}};
  }

  // Opens article n in a new window on the desktop.
  void Open(ArticleNo n) {
    ArticleViewServices services;
    services.article_no_of_file = [this](std::string_view target) -> ArticleNo {
      auto it = names.find(std::string(target));
      return it == names.end() ? 0 : it->second;
    };
    services.report = [this](int number) { reports.push_back(number); };
    auto w = std::make_unique<TestArticleWindow>(
        ArticleText::Open(source, "texts.res", n, services.report), std::move(services));
    window = w.get();
    view = w->view;
    program.desktop()->Insert(std::move(w));
  }

  // Runs the steps queued with Then, then quits.
  void Run() { program.RunScript(); }
  ScriptedProgram& Then(std::function<void()> step) { return program.Then(std::move(step)); }

  // The view's row y as drawn (code page 866), its width of cells.
  std::string Row(int y) const {
    const ui::Point at = view->MakeGlobal({0, y});
    return screen.TextCp866(at.y).substr(static_cast<std::size_t>(at.x),
                                         static_cast<std::size_t>(view->size().x));
  }
  // The attributes of row y from cell x on, n cells.
  std::vector<std::uint8_t> Attrs(int x, int y, int n) const {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < n; ++i) {
      const ui::Point at = view->MakeGlobal({x + i, y});
      out.push_back(screen.CellAt(at.x, at.y).attr);
    }
    return out;
  }
  std::uint8_t Attr(int x, int y) const { return Attrs(x, y, 1)[0]; }
  // The screen cell of text column c (1-based) of view row y, at the present scroll offset.
  ui::Point Cell(int column, int y) const {
    return view->MakeGlobal({column - 1 - view->delta().x, y});
  }
  std::string Title() const { return screen.TextCp866(window->MakeGlobal({0, 0}).y); }
  void Key(ui::KeyCode key) { screen.PushKey(key); }

  ui::TestScreen screen{80, 25};
  ScriptedProgram program{screen};
  FakeTextSource source;
  std::map<std::string, ArticleNo> names;
  std::vector<int> reports;
  TestArticleWindow* window = nullptr;
  ArticleView* view = nullptr;
};

std::vector<std::uint8_t> Repeat(std::uint8_t attr, int n) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(n), attr);
}

TEST_F(ArticleViewTest, ShowsTheLinesWithLinksAndTheFirstLinkCurrent) {
  Open(kA);
  Then([&] {
    EXPECT_EQ(view->size(), ui::Point(74, 18));
    EXPECT_EQ(view->limit(), ui::Point(250, 2));
    EXPECT_EQ(Row(0).substr(0, 20), "Article A: see B and");
    EXPECT_EQ(Row(1).substr(0, 12), "C ends it.  ");
    EXPECT_EQ(Row(2), std::string(74, ' '));
    EXPECT_EQ(Attrs(14, 0, 3), (std::vector<std::uint8_t>{kNormal, kCurrent, kNormal}));
    EXPECT_EQ(Attr(21, 0), kLink);
    EXPECT_EQ(Attr(0, 1), kLink);
    EXPECT_EQ(Attr(1, 1), kNormal);
    EXPECT_EQ(Attr(40, 10), kNormal);
    EXPECT_NE(Title().find(" Alpha "), std::string::npos) << Title();
    EXPECT_TRUE(view->valid());
    EXPECT_TRUE(view->HistoryAtFirst());
    EXPECT_TRUE(view->HistoryAtLast());
  });
  Run();
}

TEST_F(ArticleViewTest, TextWithoutLinksIgnoresTabShiftTabAndEnter) {
  Open(kPlain);
  Then([&] {
    Key(ui::kKeyTab);
    Key(ui::kKeyShiftTab);
    Key(ui::kKeyEnter);
  });
  Then([&] {
    EXPECT_EQ(view->current_link(), 0);
    EXPECT_EQ(view->delta(), ui::Point(0, 0));
    EXPECT_EQ(view->article_history(), std::vector<ArticleNo>{kPlain});
    EXPECT_EQ(source.loads, std::vector<ArticleNo>{kPlain});
    EXPECT_EQ(Attrs(0, 0, 21), Repeat(kNormal, 21));
  });
  Run();
}

TEST_F(ArticleViewTest, TabAndShiftTabWrapRoundTheLinks) {
  Open(kA);
  struct Step {
    ui::KeyCode key;
    int current;
  };
  const std::vector<Step> steps = {{ui::kKeyTab, 1},      {ui::kKeyTab, 2},
                                   {ui::kKeyTab, 0},      {ui::kKeyShiftTab, 2},
                                   {ui::kKeyShiftTab, 1}, {ui::kKeyShiftTab, 0}};
  for (const Step& s : steps) {
    Then([&, s] { Key(s.key); });
    Then([&, s] {
      EXPECT_EQ(view->current_link(), s.current) << "after key " << s.key;
      // The redraw shows the new current link.
      const LinkSpan& l = view->text().link_index().links()[static_cast<std::size_t>(s.current)];
      const ui::Point at = Cell(l.start_column, l.line);
      EXPECT_EQ(screen.CellAt(at.x, at.y).attr, kCurrent);
    });
  }
  Run();
}

TEST_F(ArticleViewTest, TabScrollsALinkLeftOfTheViewToTheFirstColumn) {
  Open(kWide);
  // The links begin at columns 61 ("far") and 69 ("farther"): scrolled 65 columns right, the
  // second shows and the first lies left of the view.
  Then([&] {
    view->ScrollTo(65, 0);
    view->SetCurrentLink(1);
  });
  Then([&] { Key(ui::kKeyTab); });
  Then([&] {
    EXPECT_EQ(view->current_link(), 0);
    EXPECT_EQ(view->delta().x, 60);
    EXPECT_EQ(Row(0).substr(0, 3), "far");
    EXPECT_EQ(Attrs(0, 0, 4), (std::vector<std::uint8_t>{kCurrent, kCurrent, kCurrent, kNormal}));
  });
  Run();
}

TEST_F(ArticleViewTest, TabScrollsALinkBelowTheViewUpToItsLastRowAndBackToTheTop) {
  Open(kLong);
  Then([&] { Key(ui::kKeyTab); });  // line 10: in view already
  Then([&] {
    EXPECT_EQ(view->current_link(), 1);
    EXPECT_EQ(view->delta().y, 0);
    Key(ui::kKeyTab);  // line 30
  });
  Then([&] {
    EXPECT_EQ(view->current_link(), 2);
    EXPECT_EQ(view->delta().y, 30 - 18 + 1);
    EXPECT_EQ(Row(17).substr(0, 12), "thirty third");
    Key(ui::kKeyTab);
    Key(ui::kKeyTab);  // round to line 2, above the view
  });
  Then([&] {
    EXPECT_EQ(view->current_link(), 0);
    EXPECT_EQ(view->delta().y, 1);
    EXPECT_EQ(Row(1).substr(0, 9), "two first");
  });
  Run();
}

TEST_F(ArticleViewTest, FollowingFromTheMiddleOfTheHistoryDropsTheLaterEntries) {
  Open(kA);
  Then([&] { Key(ui::kKeyEnter); });  // A -> B
  Then([&] { Key(ui::kKeyEnter); });  // B -> C
  Then([&] {
    EXPECT_EQ(view->article_history(), (std::vector<ArticleNo>{kA, kB, kC}));
    EXPECT_EQ(view->history_index(), 2);
    EXPECT_NE(Title().find(" Gamma "), std::string::npos) << Title();
    EXPECT_FALSE(view->HistoryAtFirst());
    EXPECT_TRUE(view->HistoryAtLast());
    ui::Message(program.desktop(), ui::kEvBroadcast, article_cm::kBack);
    ui::Message(program.desktop(), ui::kEvBroadcast, article_cm::kBack);
  });
  Then([&] {
    EXPECT_EQ(view->history_index(), 0);
    EXPECT_FALSE(view->HistoryAtLast());
    EXPECT_EQ(Row(0).substr(0, 9), "Article A");
    Key(ui::kKeyTab);  // the link to D
    Key(ui::kKeyEnter);
  });
  Then([&] {
    EXPECT_EQ(view->article_history(), (std::vector<ArticleNo>{kA, kD}));
    EXPECT_EQ(view->history_index(), 1);
    EXPECT_EQ(view->position_history()[0], (ArticleView::Position{0, 1}));
    EXPECT_EQ(Row(0).substr(0, 10), "Article D.");
    EXPECT_NE(Title().find(" Delta "), std::string::npos) << Title();
    // Forward has nowhere to go.
    ui::Message(program.desktop(), ui::kEvBroadcast, article_cm::kForward);
    EXPECT_EQ(view->history_index(), 1);
  });
  Run();
}

TEST_F(ArticleViewTest, GoingBackRestoresTheTopLineAndCurrentLinkAndForwardReturns) {
  names["jump"] = kB;
  source.texts[kLong][50] = "fifty {jump|jump} there";
  Open(kLong);
  Then([&] {
    view->ScrollTo(0, 37);
    view->SetCurrentLink(4);  // line 50
  });
  Then([&] { Key(ui::kKeyEnter); });
  Then([&] {
    EXPECT_EQ(view->article_history(), (std::vector<ArticleNo>{kLong, kB}));
    EXPECT_EQ(view->delta(), ui::Point(0, 0));
    EXPECT_EQ(view->current_link(), 0);
    view->ScrollTo(3, 0);
    ui::Message(program.desktop(), ui::kEvBroadcast, article_cm::kBack);
  });
  Then([&] {
    EXPECT_EQ(view->history_index(), 0);
    EXPECT_EQ(view->delta(), ui::Point(0, 37));
    EXPECT_EQ(view->current_link(), 4);
    EXPECT_EQ(view->limit(), ui::Point(250, 100));
    EXPECT_EQ(Row(13).substr(0, 10), "fifty jump");
    EXPECT_EQ(Attr(6, 13), kCurrent);
    ui::Message(program.desktop(), ui::kEvBroadcast, article_cm::kForward);
  });
  Then([&] {
    EXPECT_EQ(view->history_index(), 1);
    // Forward starts at column 0 and the top line recorded when B was left.
    EXPECT_EQ(view->delta(), ui::Point(0, 0));
    EXPECT_EQ(view->position_history()[0], (ArticleView::Position{37, 4}));
  });
  Run();
}

TEST_F(ArticleViewTest, ALinkOverTwoLinesIsColouredToOneCellPastItsFirstLineAndOnTheNext) {
  // "abcd {over" + "two lines|b}": the visible text runs from column 6 of line 0 (length 9 after
  // the brace is gone) to column 9 of line 1.
  source.texts[kB + 100] = {"abcd {over", "two lines|b} rest"};
  Open(kB + 100);
  Then([&] {
    EXPECT_EQ(Row(0).substr(0, 9), "abcd over");
    EXPECT_EQ(Row(1).substr(0, 14), "two lines rest");
    // Columns 6-9 and the cell past the end of the line.
    EXPECT_EQ(Attrs(4, 0, 7), (std::vector<std::uint8_t>{kNormal, kCurrent, kCurrent, kCurrent,
                                                         kCurrent, kCurrent, kNormal}));
    EXPECT_EQ(Attrs(0, 1, 10),
              (std::vector<std::uint8_t>{kCurrent, kCurrent, kCurrent, kCurrent, kCurrent, kCurrent,
                                         kCurrent, kCurrent, kCurrent, kNormal}));
  });
  Run();
}

TEST_F(ArticleViewTest, ALinkThatBeginsAboveTheTopRowIsNotColouredWhereItContinues) {
  source.texts[kB + 100] = NumberedLines(
      30, {{0, "x"}, {1, "abcd {over"}, {2, "two lines|b} rest"}, {3, "{next|c} one"}});
  Open(kB + 100);
  Then([&] {
    view->ScrollTo(0, 2);
    view->SetCurrentLink(1);
  });
  Then([&] {
    EXPECT_EQ(Row(0).substr(0, 14), "two lines rest");
    EXPECT_EQ(Attrs(0, 0, 14), Repeat(kNormal, 14));
    EXPECT_EQ(Attrs(0, 1, 5),
              (std::vector<std::uint8_t>{kCurrent, kCurrent, kCurrent, kCurrent, kNormal}));
  });
  Run();
}

TEST_F(ArticleViewTest, ALinkPartlyLeftOfTheViewIsColouredFromTheFirstColumn) {
  Open(kWide);  // "far" at columns 61-63, "farther" at 69-75
  Then([&] { view->ScrollTo(62, 0); });
  Then([&] {
    EXPECT_EQ(Row(0).substr(0, 14), "r and farther ");
    EXPECT_EQ(Attrs(0, 0, 3), (std::vector<std::uint8_t>{kCurrent, kNormal, kNormal}));
    EXPECT_EQ(Attrs(6, 0, 8), (std::vector<std::uint8_t>{kLink, kLink, kLink, kLink, kLink, kLink,
                                                         kLink, kNormal}));
  });
  Run();
}

TEST_F(ArticleViewTest, TheWheelScrollsThreeLinesAndStopsAtTheTop) {
  Open(kLong);
  Then([&] {
    const ui::Point at = view->MakeGlobal({5, 5});
    screen.Wheel(at.x, at.y, +1);
    screen.Wheel(at.x, at.y, +1);
  });
  Then([&] {
    EXPECT_EQ(view->delta().y, 6);
    const ui::Point at = view->MakeGlobal({5, 5});
    screen.Wheel(at.x, at.y, -1);
    screen.Wheel(at.x, at.y, -1);
    screen.Wheel(at.x, at.y, -1);
  });
  Then([&] { EXPECT_EQ(view->delta().y, 0); });
  Run();
}

TEST_F(ArticleViewTest, FoundSpansShowOverLinksAndTheMarkOverBoth) {
  Open(kA);  // line 0: "Article A: see B and D."
  Then([&] {
    view->text().link_index().AddHit(FoundSpan{0, 1, 7, 0});    // "Article"
    view->text().link_index().AddHit(FoundSpan{0, 16, 16, 0});  // over the link "B"
    view->text().link_index().AddHit(FoundSpan{0, 22, 22, 0});  // over the link "D"
    view->SetMark(LinkSpan{0, 20, 23, "", 0});                  // "nd D": over D and its hit
  });
  Then([&] {
    EXPECT_EQ(Attrs(0, 0, 8), (std::vector<std::uint8_t>{kFound, kFound, kFound, kFound, kFound,
                                                         kFound, kFound, kNormal}));
    EXPECT_EQ(Attr(15, 0), kFound);
    EXPECT_EQ(Attrs(18, 0, 6),
              (std::vector<std::uint8_t>{kNormal, kMarked, kMarked, kMarked, kMarked, kNormal}));
    view->ClearMark();
  });
  Then([&] {
    EXPECT_EQ(Attrs(19, 0, 4), (std::vector<std::uint8_t>{kNormal, kNormal, kFound, kNormal}));
    EXPECT_EQ(Attr(0, 1), kLink);
  });
  Run();
}

TEST_F(ArticleViewTest, AMarkOverTwoLinesContinuesLikeALink) {
  Open(kA);  // "Article A: see B and D." (23) and "C ends it."
  Then([&] { view->SetMark(LinkSpan{0, 22, 23 + 3, "", 0}); });
  Then([&] {
    EXPECT_EQ(Attrs(21, 0, 3), (std::vector<std::uint8_t>{kMarked, kMarked, kMarked}));
    EXPECT_EQ(Attr(24, 0), kNormal);
    EXPECT_EQ(Attrs(0, 1, 4), (std::vector<std::uint8_t>{kMarked, kMarked, kMarked, kNormal}));
  });
  Run();
}

TEST_F(ArticleViewTest, ClickPicksTheLinkUnderTheReleaseAndADoubleClickFollowsIt) {
  source.texts[kB + 100] = {"abcd {over", "two lines|b} and {D|d}"};
  Open(kB + 100);
  Then([&] {
    const ui::Point d = Cell(15, 1);
    screen.Click(d.x, d.y);
  });
  Then([&] {
    EXPECT_EQ(view->current_link(), 1);
    EXPECT_EQ(Attr(14, 1), kCurrent);
    // Only the first line of a link takes the mouse; plain text changes nothing.
    const ui::Point second = Cell(3, 1);
    screen.Click(second.x, second.y);
    const ui::Point plain = Cell(2, 0);
    screen.Click(plain.x, plain.y);
  });
  Then([&] {
    EXPECT_EQ(view->current_link(), 1);
    EXPECT_EQ(view->article_history().size(), 1u);
    // Pressed on one link, released on another: the release picks.
    const ui::Point first = Cell(7, 0);
    const ui::Point d = Cell(15, 1);
    screen.Press(d.x, d.y);
    screen.Drag(first.x, first.y);
    screen.Release(first.x, first.y);
  });
  Then([&] {
    EXPECT_EQ(view->current_link(), 0);
    const ui::Point d = Cell(15, 1);
    screen.DoubleClick(d.x, d.y);
  });
  Then([&] {
    EXPECT_EQ(view->article_history(), (std::vector<ArticleNo>{kB + 100, kD}));
    EXPECT_EQ(Row(0).substr(0, 10), "Article D.");
  });
  Run();
}

TEST_F(ArticleViewTest, UpAndDownMoveTheCurrentLinkOnlyWhenItLeavesTheView) {
  // Links on lines 2, 10, 30 and 40 of 100; the view is 18 rows high.
  struct Case {
    int top;
    int current;
    ui::KeyCode key;
    int expected;
    int expected_top;  // the bar moves the text after the view
  };
  const std::vector<Case> cases = {
      {0, 0, ui::kKeyDown, 0, 1},    // line 2 still inside
      {20, 0, ui::kKeyDown, 2, 21},  // first link below the top: line 30
      {5, 0, ui::kKeyDown, 1, 6},    // line 10
      {50, 0, ui::kKeyDown, 0, 51},  // none below the top, the last one is above: no change
      {25, 0, ui::kKeyUp, 3, 24},    // last link on or above row h-2: line 40
      {0, 3, ui::kKeyUp, 1, 0},      // line 10
      {50, 0, ui::kKeyUp, 0, 49},    // the last one above row h-2 is above the top
      {23, 3, ui::kKeyUp, 2, 22},    // line 40 is on row h-1: not inside for Up, line 30 is
      {12, 3, ui::kKeyDown, 3, 13},  // line 40 below; line 30 on the last row: no change
  };
  Open(kLong);
  for (const Case& c : cases) {
    Then([&, c] {
      view->ScrollTo(0, c.top);
      view->SetCurrentLink(c.current);
    });
    Then([&, c] { Key(c.key); });
    Then([&, c] {
      EXPECT_EQ(view->current_link(), c.expected) << "top " << c.top << " key " << c.key;
      EXPECT_EQ(view->delta().y, c.expected_top) << "top " << c.top << " key " << c.key;
    });
  }
  Run();
}

TEST_F(ArticleViewTest, AMissingTargetOpensABlankArticleThatJoinsTheHistory) {
  source.texts[kB + 100] = {"{nowhere|unknown} and {none|}"};
  Open(kB + 100);
  Then([&] { Key(ui::kKeyEnter); });
  Then([&] {
    EXPECT_EQ(view->article_history(), (std::vector<ArticleNo>{kB + 100, 0}));
    EXPECT_EQ(view->text().lines(), std::vector<std::string>{" "});
    EXPECT_EQ(view->limit(), ui::Point(250, 1));
    EXPECT_EQ(Row(0), std::string(74, ' '));
    EXPECT_NE(Title().find(std::string(20, '\xCD')), std::string::npos) << Title();
    ui::Message(program.desktop(), ui::kEvBroadcast, article_cm::kBack);
    EXPECT_EQ(view->history_index(), 0);
  });
  Run();
}

TEST_F(ArticleViewTest, ALockedArticleReportsAndShowsThePresentEntryWhereItWasRecorded) {
  source.texts[kLong][50] = "fifty {locked|locked}";
  Open(kLong);
  Then([&] {
    view->ScrollTo(0, 37);
    view->SetCurrentLink(4);
  });
  Then([&] { Key(ui::kKeyEnter); });
  Then([&] {
    EXPECT_EQ(reports, std::vector<int>{kLockedTextMessage});
    EXPECT_EQ(view->article_history(), std::vector<ArticleNo>{kLong});
    EXPECT_EQ(view->history_index(), 0);
    // Back at the position of the history entry, which was recorded when it was opened.
    EXPECT_EQ(view->delta(), ui::Point(0, 0));
    EXPECT_EQ(view->current_link(), 0);
    EXPECT_EQ(source.loads, (std::vector<ArticleNo>{kLong, kLocked, kLong}));
    EXPECT_EQ(Row(2).substr(0, 9), "two first");
  });
  Run();
}

TEST_F(ArticleViewTest, ABackStepOntoALockedArticleStaysWhereItIs) {
  Open(kA);
  Then([&] { Key(ui::kKeyEnter); });  // A -> B
  Then([&] {
    source.locked.insert(kA);
    ui::Message(program.desktop(), ui::kEvBroadcast, article_cm::kBack);
  });
  Then([&] {
    EXPECT_EQ(reports, std::vector<int>{kLockedTextMessage});
    EXPECT_EQ(view->history_index(), 1);
    EXPECT_EQ(Row(0).substr(0, 9), "Article B");
  });
  Run();
}

TEST_F(ArticleViewTest, BroadcastsGoToAnArticleAndAnswerTheQuery) {
  Open(kA);
  Then([&] {
    std::int32_t number = kC;
    EXPECT_EQ(ui::Message(program.desktop(), ui::kEvBroadcast, article_cm::kGoToArticle, &number),
              view);
    EXPECT_EQ(view->article_history(), (std::vector<ArticleNo>{kA, kC}));
    EXPECT_EQ(ui::Message(program.desktop(), ui::kEvBroadcast, article_cm::kQueryArticleView),
              view);
    // Without a number there is nothing to go to.
    EXPECT_EQ(ui::Message(program.desktop(), ui::kEvBroadcast, article_cm::kGoToArticle), nullptr);
    EXPECT_EQ(view->article_history().size(), 2u);
  });
  Run();
}

TEST_F(ArticleViewTest, EscClosesTheWindow) {
  Open(kA);
  Then([&] { Key(ui::kKeyEsc); });
  Then([&] {
    EXPECT_EQ(ui::Message(program.desktop(), ui::kEvBroadcast, article_cm::kQueryArticleView),
              nullptr);
  });
  Run();
}

TEST_F(ArticleViewTest, ResizingKeepsTheScrollLimitWidth) {
  Open(kLong);
  Then([&] { window->Locate(ui::Rect(0, 0, 50, 12)); });
  Then([&] {
    EXPECT_EQ(view->size(), ui::Point(46, 10));
    EXPECT_EQ(view->limit(), ui::Point(250, 100));
    EXPECT_EQ(view->v_scroll_bar()->max(), 90);
  });
  Run();
}

TEST_F(ArticleViewTest, ArrowsAndPagesScrollThroughTheBars) {
  Open(kLong);
  Then([&] {
    Key(ui::kKeyPgDn);
    Key(ui::kKeyRight);
  });
  Then([&] {
    EXPECT_EQ(view->delta(), ui::Point(1, 17));
    // Page keys do not move the current link.
    EXPECT_EQ(view->current_link(), 0);
    EXPECT_EQ(Row(0).substr(0, 6), "ine 17");
  });
  Run();
}

}  // namespace
}  // namespace viewer
