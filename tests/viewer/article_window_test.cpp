// The article window and Open article, headless: the window's shape and colours, its queries,
// the private addition broadcast, the box for an article that cannot be opened, and the way
// back to the topic list after closing.
#include "shell/article_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/streams/cp866.h"
#include "platform/ui/commands.h"
#include "platform/ui/desktop.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "tests/platform/ui/core/scripted_program.h"
#include "tests/viewer/fake_text_source.h"

namespace shell {
namespace {

using namespace streams::literals;
using ui::testing::ScriptedProgram;
using viewer::ArticleNo;
using viewer::FakeTextSource;

// One call of the return_to_list callback, kept as a value. The defaulted comparison lets a test
// check a whole vector of calls at once, their order and number included.
struct Return {
  std::uint16_t topic_command;
  int list_index;
  bool operator==(const Return&) const = default;
};

// Callbacks in context write what the window code asks of its owner into the vectors below, so the
// tests check requests and need no real topic list. The screen is declared before the program
// because the program is constructed on it.
class ArticleWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the link target "two" resolves, to article 2; other targets give 0. The link in article
    // 1 of Source() depends on this name.
    context.view.article_no_of_file = [](std::string_view target) -> ArticleNo {
      return target == "two" ? 2 : 0;
    };
    context.view.report = [this](int number) { reports.push_back(number); };
    context.return_to_list = [this](std::uint16_t command, int index) {
      returns.push_back({command, index});
    };
    context.open_private_addition = [this](ArticleNo n) { private_opened.push_back(n); };
  }

  // Each call builds a fresh source, which OpenArticle takes over, so no two windows share one.
  // Article 9 is locked and its load gives nullopt, while an article that is merely missing would
  // load as a single blank line.
  std::unique_ptr<FakeTextSource> Source() {
    auto source = std::make_unique<FakeTextSource>();
    source->texts[1] = {"First article, see {the second|two}."};
    source->titles[1] = "First";
    source->texts[2] = {"Second article."};
    source->titles[2] = "Second";
    source->locked.insert(9);
    return source;
  }

  // The number n replaces whatever base.article holds, so a test names only the other origin
  // fields that matter to it.
  ArticleWindow* Open(ArticleNo n, const ArticleOrigin& base = {}) {
    ArticleOrigin origin = base;
    origin.article = n;
    return OpenArticle(*program.desktop(), Source(), "texts.res", origin, context);
  }

  // Returns the view that answered the broadcast, or nullptr when none did. The info pointer is
  // untyped, so it must point to the type that the receiver of the command reads.
  ui::View* Query(std::uint16_t command, void* info = nullptr) {
    return ui::Message(program.desktop(), ui::kEvBroadcast, command, info);
  }
  std::string ScreenText() const { return screen.Dump(); }

  ui::TestScreen screen{80, 25};
  ScriptedProgram program{screen};
  ArticleWindowContext context;
  std::vector<int> reports;
  std::vector<Return> returns;
  std::vector<ArticleNo> private_opened;
};

TEST_F(ArticleWindowTest, OpensCentredWithTheViewInsideTheStandardBarsAndTheArticleColours) {
  // Declared outside the steps because they run later, in RunScript, and share the pointer by
  // reference.
  ArticleWindow* window = nullptr;
  program.Then([&] { window = Open(1, {.help_ctx = kPrivateHelpCtx}); });
  program.Then([&] {
    ASSERT_NE(window, nullptr);
    const ui::Rect desk = program.desktop()->GetExtent();
    const ui::Rect bounds = window->GetBounds();
    EXPECT_EQ(bounds.Size(), ArticleWindow::kSize);
    // On a desktop 80 columns wide this gives (80 - 78) / 2 = 1. The division drops a remainder,
    // so with 23 rows the top would be 1 and two rows would stay free below.
    EXPECT_EQ(bounds.a.x, (desk.Size().x - 78) / 2);
    EXPECT_EQ(bounds.a.y, (desk.Size().y - 20) / 2);
    // In a window of 78 by 20 this leaves two columns at each side and one row above and below, so
    // the view is 74 by 18.
    EXPECT_EQ(window->view()->GetBounds(), ui::Rect(2, 1, 76, 19));
    EXPECT_EQ(window->number(), ui::kWnNoNumber);
    EXPECT_NE(window->options() & ui::kOfTileable, 0);
    EXPECT_NE(window->options() & ui::kOfSelectable, 0);
    EXPECT_EQ(window->help_ctx(), kPrivateHelpCtx);
    // The view has none of its own: help follows the window.
    EXPECT_EQ(window->GetHelpCtx(), kPrivateHelpCtx);
    EXPECT_EQ(window->title(), "First");
    ASSERT_NE(window->view()->v_scroll_bar(), nullptr);
    ASSERT_NE(window->view()->h_scroll_bar(), nullptr);
    // Post-processing gives the bars a turn at keys that the focused view has not used.
    EXPECT_NE(window->view()->v_scroll_bar()->options() & ui::kOfPostProcess, 0);
    EXPECT_NE(window->view()->h_scroll_bar()->options() & ui::kOfPostProcess, 0);
    // Frame (entry 65 while active), text (69), current link (71).
    const ui::Point corner = window->MakeGlobal({0, 0});
    EXPECT_EQ(screen.CellAt(corner.x, corner.y).attr, 0x39);
    const ui::Point text = window->view()->MakeGlobal({0, 0});
    EXPECT_EQ(screen.CellAt(text.x, text.y).attr, 0x30);
    // "First article, see " takes 19 characters, so offset 19 is where the link starts. It is
    // already the current link, with no key pressed.
    EXPECT_EQ(screen.CellAt(text.x + 19, text.y).attr, 0x1E);
    EXPECT_NE(screen.TextCp866(corner.y).find(" First "), std::string::npos);
    EXPECT_EQ(window->article_number(), 1);
  });
  program.RunScript();
}

TEST_F(ArticleWindowTest, AnswersItsQueriesAndPassesPrivateAdditionsOn) {
  ArticleWindow* window = nullptr;
  program.Then([&] {
    // With no article window open the query goes unanswered, so the answers below can come only
    // from the window opened next.
    EXPECT_EQ(Query(article_window_cm::kQueryArticleWindow), nullptr);
    window = Open(1);
    EXPECT_EQ(Query(article_window_cm::kQueryArticleWindow), window);
    EXPECT_EQ(Query(article_window_cm::kAcknowledge), window);
    EXPECT_EQ(Query(viewer::article_cm::kQueryArticleView), window->view());
    // The number travels by address as a 32-bit integer. The window answers the broadcast itself
    // and hands 77 to the callback, which is how the sender learns that someone took the request.
    std::int32_t number = 77;
    EXPECT_EQ(Query(viewer::article_cm::kOpenPrivateAddition, &number), window);
    EXPECT_EQ(private_opened, std::vector<ArticleNo>{77});
  });
  program.RunScript();
}

TEST_F(ArticleWindowTest, FollowingALinkRetitlesTheWindow) {
  ArticleWindow* window = nullptr;
  program.Then([&] { window = Open(1); });
  // Enter follows the current link: "two" resolves to 2, and the same window then shows that
  // article and takes its title from the source. The check waits for the next step, after the key
  // has been handled.
  program.Then([&] { screen.PushKey(ui::kKeyEnter); });
  program.Then([&] {
    EXPECT_EQ(window->article_number(), 2);
    EXPECT_EQ(window->title(), "Second");
    EXPECT_NE(screen.TextCp866(window->MakeGlobal({0, 0}).y).find(" Second "), std::string::npos);
  });
  program.RunScript();
}

TEST_F(ArticleWindowTest, ALockedArticleShowsNotFoundAndGoesBackToItsListOnly) {
  struct Case {
    bool return_to_list;
    std::vector<Return> returns;
  };
  // Both cases pass the same list index and topic command, so only the flag can explain why the
  // second makes no return call.
  const std::vector<Case> cases = {{true, {{10003, 4}}}, {false, {}}};
  for (const Case& c : cases) {
    // The callbacks still write to the fixture's vectors although each case has its own program,
    // so leftovers of the first case must go.
    returns.clear();
    reports.clear();
    ui::TestScreen case_screen{80, 25};
    ScriptedProgram case_program{case_screen};
    // Tells an open that has not returned yet (empty) from one that returned nullptr. A plain
    // pointer starting at null would pass even if OpenArticle never came back.
    std::optional<ArticleWindow*> window;
    case_program.Then([&] {
      window = OpenArticle(*case_program.desktop(), Source(), "texts.res",
                           {.article = 9,
                            .list_index = 4,
                            .topic_command = 10003,
                            .return_to_list = c.return_to_list},
                           context);
    });
    // The box runs while the open waits for it.
    case_program.Then([&] {
      EXPECT_NE(case_screen.Dump().find("Статья не найдена."), std::string::npos)
          << case_screen.Dump();
      EXPECT_NE(case_screen.Dump().find("Cancel"), std::string::npos);
      // Esc ends the box and lets OpenArticle return to the first step. Until then window is still
      // empty.
      case_screen.PushKey(ui::kKeyEsc);
    });
    case_program.Then([&] {
      ASSERT_TRUE(window.has_value());
      EXPECT_EQ(*window, nullptr);
      EXPECT_EQ(reports, std::vector<int>{viewer::kLockedTextMessage});
      EXPECT_EQ(returns, c.returns) << "return to list " << c.return_to_list;
      EXPECT_EQ(ui::Message(case_program.desktop(), ui::kEvBroadcast,
                            article_window_cm::kQueryArticleWindow),
                nullptr);
    });
    case_program.RunScript();
  }
}

TEST_F(ArticleWindowTest, ClosingAWindowFromATopicListBringsTheListBackAtItsCard) {
  ArticleWindow* first = nullptr;
  ArticleWindow* second = nullptr;
  program.Then([&] {
    // The two windows share a topic command and differ in index, 3 and 5, so each recorded return
    // shows which window was closed.
    first = Open(1, {.list_index = 3, .topic_command = 10002, .return_to_list = true});
    second = Open(2, {.list_index = 5, .topic_command = 10002, .return_to_list = true});
    Open(2);  // from a search: no list
    EXPECT_EQ(second->list_index(), 5);
    EXPECT_EQ(second->topic_command(), 10002);
    EXPECT_TRUE(second->return_to_list());
  });
  // Esc closes the window in front (the one from the search), then the second and the first.
  program.Then([&] { screen.PushKey(ui::kKeyEsc); });
  program.Then([&] {
    // Checked before the next Esc is pushed: closing the window without a list must record
    // nothing.
    EXPECT_TRUE(returns.empty());
    screen.PushKey(ui::kKeyEsc);
  });
  program.Then([&] {
    EXPECT_EQ(returns, (std::vector<Return>{{10002, 5}}));
    // The first window is closed by a command that names it, not by a key, so this route must
    // bring the list back too.
    ui::Message(program.desktop(), ui::kEvCommand, ui::kCmClose, first);
  });
  program.Then([&] {
    // The vector is not cleared between closings, so it also proves that the second window
    // returned just once and before the first.
    EXPECT_EQ(returns, (std::vector<Return>{{10002, 5}, {10002, 3}}));
    EXPECT_EQ(Query(article_window_cm::kQueryArticleWindow), nullptr);
  });
  program.RunScript();
}

}  // namespace
}  // namespace shell
