// Article output from a result list: the print dialog, the file with its offered name, the
// printer with its readiness prompt, the external charset and the failures.
#include "shell/article_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/streams/cp866.h"
#include "platform/ui/button.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/static_text.h"
#include "tests/shell/search_fixture.h"

namespace shell::testing {
namespace {

// Stored lines with a link, and the lines the reader sees.
const std::vector<std::string>& StoredLines() {
  // Built on the first call and shared afterwards. The text is in code page 866, as the store
  // keeps it, and includes box characters, an empty line and a link to cover the special cases.
  static const std::vector<std::string> lines = {std::string("Первая строка ═╗ №"_cp), "",
                                                 std::string("См. {хлеб|ART2}."_cp)};
  return lines;
}
// The same lines as a reader sees them: the link {хлеб|ART2} shrinks to its visible word, and
// every line, the last one included, ends in CR LF.
constexpr std::string_view kShownUtf8 = "Первая строка ═╗ №\r\n\r\nСм. хлеб.\r\n";

// Adds two cards that match the search and gives article 2 a file name. That name is what the file
// prompt later offers as C:\ART2.TXT.
class ArticleOutputTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    AddCards({{2, 2, "Хлеб"}, {2, 3, "Хлебница"}});
    AddFileName(2, "ART2.TXT");
  }

  // Searches "хлеб", asks for the output of the first hit and then runs `then` with the print
  // dialog up; the result list comes back and is closed at the end.
  std::unique_ptr<App> OutputFirstHit() {
    auto app = Started();
    // The steps run after this function has returned and the unique_ptr has moved to the caller,
    // so they capture the plain pointer. A reference to the local variable would dangle.
    App* raw = app.get();
    app->Then([this, raw] {
      StoreText(*raw, 2, StoredLines());
      Search("хлеб");
    });
    // A step of its own, so that the result list from the search is up when the command arrives.
    // The caller adds its steps after this one and calls RunScript.
    app->Then([raw] { raw->PutEvent(ui::Event::Command(browse::kCmCardOutput)); });
    return app;
  }
};

TEST(OutputBytes, EndsEveryLineWithCrLfInTheExternalCharsetAndAJobWithAFormFeed) {
  struct Case {
    const char* charset;  // nullptr: unset
    bool form_feed;
    std::string expected;
  };
  // Without a charset the output is UTF-8. A job with a form feed ends in one more line that holds
  // only 0x0C, followed by its own CR LF.
  const Case cases[] = {
      {nullptr, false, "Щи\r\n\r\nok\r\n"},
      {nullptr, true, "Щи\r\n\r\nok\r\n\x0C\r\n"},
      {"cp866", false, std::string("Щи"_cp) + "\r\n\r\nok\r\n"},
      {"cp866", true, std::string("Щи"_cp) + "\r\n\r\nok\r\n\x0C\r\n"},
  };
  for (const Case& c : cases) {
    // The environment is shared by the whole process, so each case sets or clears the variable
    // itself instead of inheriting the previous case's value.
    if (c.charset != nullptr) {
      ::setenv("VANTARO_CHARSET", c.charset, 1);
    } else {
      ::unsetenv("VANTARO_CHARSET");
    }
    EXPECT_EQ(OutputBytes({std::string("Щи"_cp), "", "ok"}, c.form_feed), c.expected)
        << (c.charset ? c.charset : "default") << " " << c.form_feed;
  }
  ::unsetenv("VANTARO_CHARSET");
  // No lines and no form feed give no bytes at all, not even an empty line.
  EXPECT_EQ(OutputBytes({}, false), "");
}

TEST_F(ArticleOutputTest, ThePrintDialogOffersPrinterFileAndCancelWithThePrinterTheFocusedDefault) {
  std::unique_ptr<ui::Dialog> dialog = MakePrintDialog();
  EXPECT_EQ(dialog->title(), "Print dialog");
  EXPECT_EQ(dialog->size(), (ui::Point{38, 9}));
  EXPECT_NE(dialog->options() & ui::kOfCentered, 0);
  struct Expected {
    const char* title;
    std::uint16_t command;
    ui::Rect bounds;
  };
  const Expected buttons[] = {{"~P~rinter", ui::kCmYes, {2, 6, 12, 8}},
                              {"~F~ile", ui::kCmNo, {14, 6, 24, 8}},
                              {"~C~ancel", ui::kCmCancel, {26, 6, 36, 8}}};
  std::vector<const ui::Button*> found;
  bool has_text = false;
  for (ui::View* view : dialog->Subviews()) {
    if (auto* b = dynamic_cast<const ui::Button*>(view)) found.push_back(b);
    if (auto* t = dynamic_cast<const ui::StaticText*>(view)) {
      has_text = t->text() == "Write to ?" && t->GetBounds() == ui::Rect(14, 2, 25, 3);
    }
  }
  EXPECT_TRUE(has_text);
  ASSERT_EQ(found.size(), 3u);
  for (const Expected& e : buttons) {
    // Looks buttons up by title, so the order in which the dialog inserted them does not matter.
    auto it = std::find_if(found.begin(), found.end(),
                           [&](const ui::Button* b) { return b->title() == e.title; });
    ASSERT_NE(it, found.end()) << e.title;
    EXPECT_EQ((*it)->command(), e.command) << e.title;
    EXPECT_EQ((*it)->GetBounds(), e.bounds) << e.title;
    // Enter prints: the printer is the default button and has the focus, so Enter never writes
    // a file the user did not ask for.
    const bool printer = e.command == ui::kCmYes;
    EXPECT_EQ(((*it)->flags() & ui::kBfDefault) != 0, printer) << e.title;
    EXPECT_EQ(dialog->current() == *it, printer) << e.title;
  }
}

TEST_F(ArticleOutputTest, AFileGetsTheShownLinesWithCrLfUnderTheOfferedName) {
  // The cast gives both list elements the type const char*, which the braced list needs to deduce
  // one element type.
  for (const char* charset : {static_cast<const char*>(nullptr), "cp866"}) {
    SCOPED_TRACE(charset ? charset : "default");
    if (charset != nullptr) ::setenv("VANTARO_CHARSET", charset, 1);
    // Removes the file left by the previous round, so that the final comparison reads what this
    // round wrote.
    std::filesystem::remove(drive_c_ / "ART2.TXT");
    auto app = OutputFirstHit();
    // Starts as false and is checked after RunScript, so the test also fails when the step that
    // sets it never runs.
    bool offered = false;
    app->Then([&] {
      EXPECT_TRUE(Shows("Print dialog"));
      // Alt+F picks the File button by its marked letter.
      screen_.PushKey(ui::kKeyAltF);
    });
    app->Then([&] {
      offered = Shows("Введите полное имя файла:") && Shows("C:\\ART2.TXT");
      // Enter accepts the offered name unchanged.
      screen_.PushKey(ui::kKeyEnter);
    });
    app->Then([&] {
      EXPECT_NE(RunningList(*app), nullptr);  // the list again
      screen_.PushKey(ui::kKeyEsc);
    });
    app->RunScript();
    EXPECT_TRUE(offered);
    const std::string expected =
        charset != nullptr ? streams::Utf8ToCp866(kShownUtf8) : std::string(kShownUtf8);
    // Only the charset differs between the two rounds; lines and line ends are the same.
    EXPECT_EQ(ReadFile(drive_c_ / "ART2.TXT"), expected);
    ::unsetenv("VANTARO_CHARSET");
  }
}

TEST_F(ArticleOutputTest, AFileThatCannotBeCreatedShowsString213AndWritesNothing) {
  auto app = OutputFirstHit();
  bool refused = false;
  app->Then([&] { screen_.PushKey(ui::kKeyAltF); });
  app->Then([&] {
    // The directory C:\missing does not exist, so creating the file fails, and the check at the
    // end shows that the directory was not made either.
    screen_.PushText("C:\\missing\\out.txt");
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] {
    refused = Shows("Cannot create the file");
    // This Esc closes the message; the one in the next step closes the result list.
    screen_.PushKey(ui::kKeyEsc);
  });
  app->Then([&] { screen_.PushKey(ui::kKeyEsc); });
  app->RunScript();
  EXPECT_TRUE(refused);
  EXPECT_FALSE(std::filesystem::exists(drive_c_ / "missing"));
}

TEST(WriteLinesToFile, AFullDeviceGivesString214AfterWhatFitted) {
  // On Linux this device opens normally but refuses every write as if the disk were full. That
  // separates a failed write, 214, from a failed creation, 213.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string reason;
  EXPECT_EQ(WriteLinesToFile({"a", "b"}, "/dev/full", &reason), 214);
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(WriteLinesToFile({"a"}, "/no/such/dir/x", &reason), 213);
}

TEST_F(ArticleOutputTest, ThePrinterIsAskedForFirstAndGetsTheLinesAndAFormFeed) {
  // The printer setting is a command here: dd copies its standard input into this file, where the
  // test can read the job.
  const std::string printed = (dir_ / "printed.txt").string();
  ::setenv("VANTARO_PRINTER", ("dd status=none of=" + printed).c_str(), 1);
  auto app = OutputFirstHit();
  bool asked = false;
  app->Then([&] { screen_.PushKey(ui::kKeyAltP); });
  app->Then([&] {
    // The prompt comes before anything is printed, even though this printer works.
    asked = Shows("Printer not ready");
    screen_.PushKey(ui::kKeyEnter);  // OK: the printer is ready
  });
  app->Then([&] { screen_.PushKey(ui::kKeyEsc); });
  app->RunScript();
  EXPECT_TRUE(asked);
  // The printer gets the same lines as a file would, plus the closing form feed line.
  EXPECT_EQ(ReadFile(printed), std::string(kShownUtf8) + "\x0C\r\n");
}

TEST_F(ArticleOutputTest, APrinterThatIsNotReadyIsAskedForAgainUntilCancelled) {
  ::setenv("VANTARO_PRINTER", "/dev/vantaro-no-such-printer", 1);
  auto app = OutputFirstHit();
  // Collects the answer of each step: Enter tries again and meets the same prompt, Esc gives up
  // and returns to the list, hence true, true, false.
  std::vector<bool> asked;
  app->Then([&] { screen_.PushKey(ui::kKeyAltP); });
  app->Then([&] {
    asked.push_back(Shows("Printer not ready"));
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] {
    asked.push_back(Shows("Printer not ready"));
    screen_.PushKey(ui::kKeyEsc);
  });
  app->Then([&] {
    asked.push_back(Shows("Printer not ready"));
    EXPECT_NE(RunningList(*app), nullptr);
    screen_.PushKey(ui::kKeyEsc);
  });
  app->RunScript();
  EXPECT_EQ(asked, (std::vector<bool>{true, true, false}));
}

TEST_F(ArticleOutputTest, CancellingThePrintDialogWritesNothing) {
  ::setenv("VANTARO_PRINTER", ("dd status=none of=" + (dir_ / "printed.txt").string()).c_str(), 1);
  // The printer set above would work, so a missing output file at the end means that nothing was
  // sent, not that sending failed.
  auto app = OutputFirstHit();
  app->Then([&] { screen_.PushKey(ui::kKeyEsc); });
  app->Then([&] {
    EXPECT_FALSE(Shows("Printer not ready"));
    EXPECT_NE(RunningList(*app), nullptr);
    screen_.PushKey(ui::kKeyEsc);
  });
  app->RunScript();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "printed.txt"));
  EXPECT_FALSE(std::filesystem::exists(drive_c_ / "ART2.TXT"));
}

}  // namespace
}  // namespace shell::testing
