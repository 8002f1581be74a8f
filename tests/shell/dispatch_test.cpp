// The command dispatch of vantaro: what each command number and broadcast does when it reaches
// the application, the translations of fetched events, the help guard, the pop-up menus, the
// builders, and idle processing of the history commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/help_file.h"
#include "platform/ui/static_text.h"
#include "shell/about_dialog.h"
#include "shell/exit_codes.h"
#include "shell/menu_resources.h"
#include "tests/shell/shell_fixture.h"

namespace shell::testing {
namespace {

class DispatchTest : public ShellTest {
 protected:
  // Starts the program and dismisses the About dialog; steps added afterwards run next.
  std::unique_ptr<App> Started() {
    auto app = MakeApp();
    EXPECT_TRUE(app->Start()) << app->exit_message();
    app->Then([this] { screen_.PushKey(ui::kKeyEnter); });
    return app;
  }
  template <typename T>
  static T* Add(App& app, std::unique_ptr<T> view) {
    // The desktop takes ownership; the pointer returned is for looking at the view while it stays
    // inserted.
    return app.desktop()->Insert(std::move(view));
  }
  static void Command(App& app, std::uint16_t command) {
    // The event is queued, not handled here, so its effect is to be looked for in a later step.
    app.PutEvent(ui::Event::Command(command));
  }
  // "Morvalen.hlp" with a topic for the desktop's help context.
  void WriteHelpFile() {
    ui::HelpFileWriter writer;
    ui::HelpTopic topic;
    topic.paragraphs.push_back({"The desktop holds the windows.", true});
    ASSERT_TRUE(writer.AddTopic(kDesktopHelpCtx, topic).ok());
    std::string bytes;
    ASSERT_TRUE(writer.Build(&bytes).ok());
    WriteFile("Morvalen.hlp", bytes);
  }
};

TEST_F(DispatchTest, ArticleViewCommandsGoToTheViewAnsweringQuery3174) {
  auto app = Started();
  Answerer* article = nullptr;
  app->Then([&] {
    // The answerer plays an article window: it answers the query by which the shell finds its
    // target and records the events it gets. 109 arrives as a command; 170, 171 and 3073 are
    // turned into broadcasts.
    article = Add(*app, std::make_unique<Answerer>(viewer::article_cm::kQueryArticleView));
    Command(*app, 109);
  });
  app->Then([&] { Command(*app, 170); });
  app->Then([&] { Command(*app, 171); });
  app->Then([&] { Command(*app, 3073); });
  app->Then([&] {
    EXPECT_TRUE(article->Got(ui::kEvCommand, 109));
    EXPECT_TRUE(article->Got(ui::kEvBroadcast, 170));
    EXPECT_TRUE(article->Got(ui::kEvBroadcast, 171));
    EXPECT_TRUE(article->Got(ui::kEvBroadcast, 3073));
    EXPECT_EQ(app->state().current_article_view, article);
  });
  app->RunScript();
}

TEST_F(DispatchTest, MoverCommandsGoToTheMoverWindowAndAreDroppedWithoutOne) {
  auto app = Started();
  Answerer* mover = nullptr;
  std::vector<int> topics;
  app->hooks().show_topic_list = [&](int topic) { topics.push_back(topic); };
  app->Then([&] { Command(*app, 143); });    // nobody answers 4003: dropped
  app->Then([&] { Command(*app, 10000); });  // no Mover: the topic list of topic 0
  app->Then([&] {
    mover = Add(*app, std::make_unique<Answerer>(mover::mover_cm::kQuery));
    Command(*app, 143);
  });
  app->Then([&] { Command(*app, 10005); });
  app->Then([&] {
    EXPECT_TRUE(mover->Got(ui::kEvBroadcast, 143));
    EXPECT_TRUE(mover->Got(ui::kEvCommand, 10005));
    // Still one entry: 10000 came before the Mover window and fell back to the topic list with 0;
    // 10005 came after it and went to the window instead.
    EXPECT_EQ(topics, std::vector<int>{0});
    // Command 11 reaching the application closes the Mover window found at the last command.
    Command(*app, ui::kCmCancel);
  });
  app->Then([&] {
    EXPECT_EQ(app->state().current_mover_window, nullptr);
    EXPECT_EQ(ui::Message(app->desktop(), ui::kEvBroadcast, mover::mover_cm::kQuery), nullptr);
  });
  app->RunScript();
}

TEST_F(DispatchTest, TopicCommandsWithoutAHandlerAndCommand9999AreIgnored) {
  auto app = Started();
  app->Then([&] { Command(*app, 10003); });
  app->Then([&] { Command(*app, cm::kEmptyMenu); });
  app->Then([&] { EXPECT_TRUE(Shows("File")) << screen_.Dump(); });
  app->RunScript();
  EXPECT_EQ(app->exit_code(), kExitNormal);
}

TEST_F(DispatchTest, Commands172And173BecomeTheKeysF3AndF4) {
  auto app = Started();
  std::vector<std::uint16_t> keys;
  // Returning true takes the key. The third entry expected below comes from a real F3, which shows
  // that the command and the key meet in the same hook.
  app->hooks().search_key = [&](std::uint16_t key) {
    keys.push_back(key);
    return true;
  };
  app->Then([&] { Command(*app, cm::kSearch); });
  app->Then([&] { Command(*app, cm::kPreviousResults); });
  app->Then([&] { screen_.PushKey(ui::kKeyF3); });
  app->Then([&] {
    EXPECT_EQ(keys, (std::vector<std::uint16_t>{ui::kKeyF3, ui::kKeyF4, ui::kKeyF3}));
  });
  app->RunScript();
}

TEST_F(DispatchTest, TheTextViewModeFollowsCommand107AndThePopReferBroadcasts) {
  // `mode` and `sent` are independent: 's' changes the mode and sends 3094, 'r' sends 4023 and
  // leaves the mode at 0, 'n' sets a mode and sends nothing. 'c' stands twice because its outcome
  // depends on the answer: no leaves the mode at 0, yes sets it and sends 2072.
  struct Case {
    char hot_key;        // of the PopRefer item
    bool answer_yes;     // for the confirmation of 1053
    std::uint16_t mode;  // TextViewMode afterwards (from 0)
    std::uint16_t sent;  // broadcast the article view gets, 0: none
  } cases[] = {
      {'n', false, model::text_view_mode::kMarkMayBeLink, 0},
      {'a', false, model::text_view_mode::kMarkCopied, 0},
      {'m', false, model::text_view_mode::kCopyMode, 0},
      {'s', false, model::text_view_mode::kDeleteLinks, 3094},
      {'r', false, 0, 4023},
      {'c', false, 0, 0},
      {'c', true, model::text_view_mode::kDeleteLinks, 2072},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.hot_key) + (c.answer_yes ? " yes" : ""));
    auto app = Started();
    Answerer* article = nullptr;
    bool confirmed = false;
    app->Then([&] {
      article = Add(*app, std::make_unique<Answerer>(viewer::article_cm::kQueryArticleView));
      Command(*app, cm::kPopRefer);
    });
    app->Then([&] { screen_.PushText(std::string(1, c.hot_key)); });
    // Only 'c' brings up a question, so only it gets the extra step; for the others the letter
    // typed there would go to whatever is in front.
    if (c.hot_key == 'c') {
      app->Then([&] {
        confirmed = Shows("Really switch?");
        screen_.PushText(c.answer_yes ? "y" : "n");
      });
    }
    app->Then([&] {
      EXPECT_EQ(app->state().text_view_mode, c.mode);
      std::vector<std::pair<std::uint16_t, std::uint16_t>> expected;
      if (c.sent != 0) expected.emplace_back(ui::kEvBroadcast, c.sent);
      // The whole record is compared, so a broadcast too many fails the case as well as a missing
      // one.
      EXPECT_EQ(article->received, expected);
    });
    app->RunScript();
    if (c.hot_key == 'c') {
      EXPECT_TRUE(confirmed);
    }
  }
  auto app = Started();
  app->Then([&] { Command(*app, cm::kSetCopyMode); });
  app->Then([&] { EXPECT_EQ(app->state().text_view_mode, model::text_view_mode::kCopyMode); });
  app->RunScript();
}

TEST_F(DispatchTest, PopConfigSendsTheChosenCommandToTheApplication) {
  auto app = Started();
  app->Then([&] { Command(*app, cm::kPopConfig); });
  app->Then([&] { screen_.PushText("w"); });  // "~W~orking": command 176
  app->Then([&] {
    EXPECT_TRUE(Shows("Рабочая директория...")) << screen_.Dump();
    screen_.PushKey(ui::kKeyEsc);
  });
  app->RunScript();
  EXPECT_TRUE(std::filesystem::exists(drive_c_ / "Working.cfg"));
}

TEST_F(DispatchTest, AMissingPopUpMenuShowsAnErrorBoxInsteadOfFailing) {
  WriteStrings(DefaultStrings(), {"Window"});
  auto app = Started();
  app->Then([&] { Command(*app, cm::kPopWindow); });
  app->Then([&] {
    EXPECT_TRUE(Shows("\"Window\" is missing")) << screen_.Dump();
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] { EXPECT_FALSE(Shows("missing")); });
  app->RunScript();
  EXPECT_EQ(app->exit_code(), kExitNormal);
}

TEST_F(DispatchTest, F1OpensOneHelpWindowHoweverOftenItIsPressed) {
  WriteHelpFile();
  auto app = Started();
  int windows = 0;
  std::uint16_t context = 0;
  // This hook runs a modal dialog, so it has not returned when the second F1 comes. If the program
  // let that key through, the hook would be entered again and the count would reach 2.
  app->hooks().run_help = [&](const std::filesystem::path&, std::uint16_t help_ctx) {
    ++windows;
    context = help_ctx;
    ui::Dialog help(ui::Rect(5, 3, 60, 15), "Help");
    app->ExecuteDialog(&help);
  };
  app->Then([&] { screen_.PushKey(ui::kKeyF1); });
  app->Then([&] {
    EXPECT_TRUE(Shows("Help")) << screen_.Dump();
    screen_.PushKey(ui::kKeyF1);
  });
  app->Then([&] { screen_.PushKey(ui::kKeyEsc); });
  app->Then([&] { EXPECT_EQ(windows, 1); });
  app->RunScript();
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(context, kDesktopHelpCtx);
}

TEST_F(DispatchTest, TheHelpWindowShowsTheTopicOfTheFocusedHelpContext) {
  WriteHelpFile();
  auto app = Started();
  app->Then([&] { screen_.PushKey(ui::kKeyF1); });
  app->Then([&] {
    EXPECT_TRUE(Shows("Help")) << screen_.Dump();
    EXPECT_TRUE(Shows("The desktop holds the windows.")) << screen_.Dump();
    // The flag is up while the window is open and must fall when it closes, which the next step
    // checks.
    EXPECT_TRUE(app->state().help_in_use);
    screen_.PushKey(ui::kKeyEsc);
  });
  app->Then([&] {
    EXPECT_FALSE(Shows("The desktop holds the windows.")) << screen_.Dump();
    EXPECT_FALSE(app->state().help_in_use);
  });
  app->RunScript();
}

TEST_F(DispatchTest, HelpWithoutAUsableHelpFileShowsString205) {
  for (const char* bytes : {"", "FBHF"}) {
    SCOPED_TRACE(bytes);
    // The first round runs with no file at all, the second with a four-byte one that can't be
    // used. The order matters: both rounds share one directory, so a file once written would stay.
    if (*bytes != '\0') WriteFile("Morvalen.hlp", bytes);  // damaged
    auto app = Started();
    app->Then([&] { screen_.PushKey(ui::kKeyF1); });
    app->Then([&] {
      EXPECT_TRUE(Shows("No help file")) << screen_.Dump();
      screen_.PushKey(ui::kKeyEnter);
    });
    app->Then([&] {
      EXPECT_FALSE(Shows("No help file"));
      EXPECT_FALSE(app->state().help_in_use);
    });
    app->RunScript();
  }
}

TEST_F(DispatchTest, AMissingBuilderReportsNothingAndTheMenuBarIsReloaded) {
  auto app = Started();
  app->Then([&] {
    // The menu resource is changed before the command is sent, so the reload that follows the
    // failed attempt to run a builder can be seen in row 0.
    WriteMenu("~R~ebuilt");
    Command(*app, cm::kMenuBuilder);
  });
  app->Then([&] {
    EXPECT_NE(screen_.Text(0).find("Rebuilt"), std::string::npos) << screen_.Text(0);
    EXPECT_FALSE(screen_.Suspended());
    std::filesystem::remove(dir_ / "Morvalen.mnu");
    Command(*app, cm::kTreeBuilder);
  });
  app->Then([&] {
    // "Menu" is gone: the program goes on without a menu bar.
    EXPECT_EQ(screen_.Text(0).find("Rebuilt"), std::string::npos) << screen_.Text(0);
    EXPECT_FALSE(app->menu_bar()->GetState(ui::kSfVisible));
  });
  app->RunScript();
  EXPECT_EQ(app->exit_code(), kExitNormal);
}

TEST_F(DispatchTest, ABuilderRunsWithAnEmptyCommandLineAndTheTerminalHandedOver) {
  // "Vekodra.exe" is found as "vekodra" on PATH; it records its arguments and rewrites the menu.
  const std::filesystem::path bin = dir_ / "bin";
  std::filesystem::create_directories(bin);
  const std::filesystem::path marker = dir_ / "ran";
  // `$#` is the number of arguments, so the marker holds 0 when the builder got none. The quotes
  // around the path keep a directory name with blanks in one piece.
  WriteFile("bin/vekodra", "#!/bin/sh\necho \"$#\" > '" + marker.string() + "'\n");
  std::filesystem::permissions(bin / "vekodra", std::filesystem::perms::owner_all);
  // PATH belongs to the whole process, so it is saved here and put back after the run; later tests
  // would otherwise still search this directory. The new directory goes in front to win over a
  // program of the same name elsewhere.
  const std::string old_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  auto app = Started();
  app->Then([&] {
    // The step itself writes the new menu before the command; the script only leaves its marker.
    // "New bar" thus shows the reload that comes with running a builder.
    WriteMenu("~N~ew bar");
    Command(*app, cm::kMenuBuilder);
  });
  app->Then([&] {
    EXPECT_FALSE(screen_.Suspended());
    EXPECT_NE(screen_.Text(0).find("New bar"), std::string::npos) << screen_.Text(0);
  });
  app->RunScript();
  ::setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(ReadFile(marker), "0\n");
}

TEST_F(DispatchTest, ATreeBuilderUsesTheDatabaseOfALocalEngineWhileTheProgramWaits) {
  // "Tulmeso.exe" is found as "tulmeso" on PATH: a program that opens the tables with an engine
  // of its own and writes a card.
  const std::filesystem::path bin = dir_ / "bin";
  std::filesystem::create_directories(bin);
  // The link gives the helper program the name the command looks for. It takes its orders from the
  // environment variables set below, since a builder is started without arguments.
  std::filesystem::create_symlink(VANTARO_DATABASE_CHILD, bin / "tulmeso");
  const std::filesystem::path marker = dir_ / "child";
  ::setenv("VANTARO_TEST_MARKER", marker.c_str(), 1);
  ::setenv("VANTARO_TEST_DATABASE", dir_.c_str(), 1);
  const std::string old_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  auto app = Started();
  app->Then([&] { Command(*app, cm::kTreeBuilder); });
  app->Then([&] {
    // The program has the database back: another local engine is refused again, and what the
    // builder wrote reads through the program's own cursor.
    EXPECT_FALSE(app->database()->handed_over());
    common::EngineSettings local;
    std::unique_ptr<tables::Engine> engine;
    std::unique_ptr<tables::Database> database;
    // Opening a second engine succeeds; it is opening the database with it that is refused. The
    // helper did the same while the builder ran and was let in, so the database was handed over
    // for that time only.
    ASSERT_EQ(tables::Engine::Open(local, &engine), tables::code::kOk);
    EXPECT_EQ(tables::Database::Open(*engine, dir_.string(), &database),
              tables::code::kDatabaseInUse);
    tables::Cursor& carts = app->cursor(Table::kCarts);
    // The builder's card has 9 in field 1, and the key sets just that field. Finding it shows that
    // the program's cursor works after the hand-over and sees the new row.
    carts.record().Clear();
    ASSERT_EQ(carts.record().PutInt16(1, 9), tables::code::kOk);
    EXPECT_EQ(carts.Search(0, 1), tables::code::kOk);
  });
  app->RunScript();
  ::setenv("PATH", old_path.c_str(), 1);
  ::unsetenv("VANTARO_TEST_MARKER");
  ::unsetenv("VANTARO_TEST_DATABASE");
  EXPECT_EQ(ReadFile(marker), "written\n");
  EXPECT_EQ(app->exit_code(), kExitNormal);
}

TEST_F(DispatchTest, IdleEnablesTheHistoryCommandsFromTheArticleViewInFront) {
  // Back is enabled unless the view is at its first entry, forward unless it is at its last:
  // {false, true} gives back alone, {false, false} both.
  struct Case {
    HistoryPosition at;
    bool card_list_running;
    bool back_enabled, forward_enabled;
  } cases[] = {
      {{true, true}, false, false, false},  // a single entry
      {{false, true}, false, true, false},
      {{true, false}, false, false, true},
      {{false, false}, false, true, true},
      {{true, true}, true, true, true},  // a card list dialog runs: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.at_first << c.at.at_last << c.card_list_running);
    auto app = Started();
    app->hooks().history_of = [&](ui::View&) { return std::optional<HistoryPosition>(c.at); };
    app->Then([&] {
      // Both commands are switched on beforehand, so a disabled one must be the work of idle
      // processing, and in the last case, where idle leaves them alone, both stay on. They are set
      // through the class, not through this program, so each case has to set them again.
      ui::View::EnableCommand(viewer::article_cm::kBack);
      ui::View::EnableCommand(viewer::article_cm::kForward);
      Add(*app, std::make_unique<Answerer>(viewer::article_cm::kQueryArticleView));
      if (c.card_list_running) Add(*app, std::make_unique<Answerer>(browse::kCmCardListQuery));
    });
    app->Then([&] {
      EXPECT_EQ(ui::View::CommandEnabled(viewer::article_cm::kBack), c.back_enabled);
      EXPECT_EQ(ui::View::CommandEnabled(viewer::article_cm::kForward), c.forward_enabled);
    });
    app->RunScript();
  }
}

TEST_F(DispatchTest, TheClipboardWindowIsMadeHiddenAndCommand105ShowsIt) {
  auto app = MakeApp();
  ui::Window* made = nullptr;
  // The hook must be in place before Start, which makes the window. Ownership goes to the program;
  // `made` only watches it.
  app->hooks().make_clipboard_window = [&](const ui::Rect& bounds) {
    auto window = std::make_unique<ui::Window>(bounds, "Clipboard", ui::kWnNoNumber);
    made = window.get();
    return window;
  };
  ASSERT_TRUE(app->Start());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(app->state().clipboard_window, made);
  EXPECT_FALSE(made->GetState(ui::kSfVisible));
  EXPECT_EQ(made->help_ctx(), kClipboardHelpCtx);
  EXPECT_EQ(made->GetBounds(), app->desktop()->GetExtent());
  app->Then([&] { screen_.PushKey(ui::kKeyEnter); });
  app->Then([&] { Command(*app, cm::kShowClipboard); });
  app->Then([&] {
    EXPECT_TRUE(made->GetState(ui::kSfVisible));
    EXPECT_TRUE(Shows("Clipboard")) << screen_.Dump();
  });
  app->RunScript();
}

TEST_F(DispatchTest, TheStatusLineShowsTheHintOfTheFocusedHelpContext) {
  auto app = Started();
  // Context 3 has a hint and 4 has none: the old hint must be wiped when the context changes, not
  // left in the last row.
  app->Then([&] { app->desktop()->SetHelpCtx(3); });
  app->Then([&] {
    EXPECT_NE(screen_.Text(24).find("Hint of context 3"), std::string::npos) << screen_.Text(24);
    app->desktop()->SetHelpCtx(4);
  });
  app->Then(
      [&] { EXPECT_EQ(screen_.Text(24).find("Hint"), std::string::npos) << screen_.Text(24); });
  app->RunScript();
  // The numbers don't follow from the context by an offset: 32 and 33 give 317 and 318, but 34 and
  // 35 go back to 315 and 316. 0 stands for no hint. The first pair is spelled out to give the
  // braced list its element type.
  for (auto [ctx, number] : {std::pair{3, 300},
                             {32, 317},
                             {33, 318},
                             {34, 315},
                             {35, 316},
                             {36, 319},
                             {37, 320},
                             {38, 0},
                             {0, 0}}) {
    EXPECT_EQ(HintStringFor(static_cast<std::uint16_t>(ctx)), number) << ctx;
  }
}

TEST_F(DispatchTest, RunningOutOfMemoryShowsString208AndTheProgramGoesOn) {
  auto app = Started();
  // Throwing from the hook takes the place of real exhaustion. The exception unwinds out of the
  // command, so it has to be caught further out for the program to go on.
  app->hooks().open_mover = [] { throw std::bad_alloc(); };
  app->Then([&] { Command(*app, cm::kOpenMover); });
  app->Then([&] {
    EXPECT_TRUE(Shows("Out of memory")) << screen_.Dump();
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] { EXPECT_FALSE(Shows("Out of memory")); });
  app->RunScript();
  EXPECT_EQ(app->exit_code(), kExitNormal);
}

TEST_F(DispatchTest, AltXEndsTheRunWithExitCodeZero) {
  auto app = Started();
  app->Then([&] { screen_.PushKey(ui::kKeyAltX); });
  // Run is used here because the command that ended the loop is checked. `ran_out` being false
  // then shows that Alt-X ended it and not the end of the script.
  EXPECT_EQ(app->Run(), ui::kCmQuit);
  EXPECT_FALSE(app->ran_out());
  EXPECT_EQ(app->exit_code(), kExitNormal);
}

TEST(AboutDialog, Is50By13WithEightLinesAndTheDefaultButtonAtColumns20To30) {
  std::unique_ptr<ui::Dialog> about = MakeAboutDialog();
  EXPECT_EQ(about->size(), (ui::Point{50, 13}));
  EXPECT_EQ(about->title(), "About");
  bool found_button = false;
  for (ui::View* v : about->Subviews()) {
    if (auto* b = dynamic_cast<ui::Button*>(v)) {
      found_button = true;
      EXPECT_EQ(b->GetBounds(), ui::Rect(20, 10, 30, 12));
      EXPECT_EQ(b->title(), "O~K");
      EXPECT_EQ(b->command(), ui::kCmOK);
      EXPECT_NE(b->flags() & ui::kBfDefault, 0);
    } else if (auto* t = dynamic_cast<ui::StaticText*>(v)) {
      EXPECT_EQ(t->GetBounds(), ui::Rect(1, 1, 49, 9));
      // Seven returns separate eight lines, one for each row of the bounds above. The text sought
      // next is split after \x03 because a hex escape takes in the hex digits that follow it, and
      // the "A" would become part of the escape.
      EXPECT_EQ(std::count(t->text().begin(), t->text().end(), '\r'), 7);
      // Every line that is not empty starts with the centring byte and then its words.
      EXPECT_NE(t->text().find("\r\x03"
                               "Articles"),
                std::string::npos)
          << t->text();
      EXPECT_EQ(t->text().find(':', t->text().find("Version")), std::string::npos);
    }
  }
  // Without this a dialog that has no button would pass, as the button checks above would not run.
  EXPECT_TRUE(found_button);
}

TEST(ProgramTypes, RegisterInOrderAndRefuseAnIdTakenBefore) {
  streams::TypeRegistry registry;
  ASSERT_TRUE(RegisterProgramTypes(registry).ok());
  for (std::uint16_t id :
       {1, 10, 40, 42, 50, 51, 52, 741, 697, 658, 659, 12001, 2101, 2102, 10000, 2113}) {
    EXPECT_TRUE(registry.Contains(id)) << id;
  }
  streams::TypeRegistry taken;
  // The registry already holds one of the types, so registering the whole set meets a duplicate;
  // that has to come back as a status and not go through unnoticed.
  ASSERT_TRUE(widgets::RegisterProgramMenuBar(taken).ok());
  streams::Status status = RegisterProgramTypes(taken);
  EXPECT_EQ(status.code(), streams::StatusCode::kDuplicateType) << status.ToString();
}

}  // namespace
}  // namespace shell::testing
