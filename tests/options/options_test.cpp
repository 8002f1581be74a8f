// vantset headless: the dialog's layout, and what OK, Cancel and bad values do to the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "options/options_app.h"
#include "options/options_dialog.h"
#include "platform/streams/cp866.h"
#include "platform/ui/button.h"
#include "platform/ui/commands.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/static_text.h"
#include "tests/platform/ui/core/scripted_program.h"

namespace options {
namespace {

using namespace streams::literals;
using App = ui::testing::Scripted<OptionsApp>;

// Gives each test its own temporary directory, so a settings file left by one test is not seen by
// another. Most tests write the file, drive the dialog by script steps and then compare the file
// byte for byte.
class OptionsTest : public ::testing::Test {
 protected:
  OptionsTest() {
    // mkdtemp replaces the X characters in place, so it needs a writable buffer of our own rather
    // than a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "vantset-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~OptionsTest() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path file() const { return dir_ / "morvalen.env"; }
  // The temporary stream closes at the end of the statement, before the program opens the file.
  // Binary mode matters on both sides, as the comparisons include the \r\n ends.
  void WriteFile(const std::string& bytes) { std::ofstream(file(), std::ios::binary) << bytes; }
  std::string ReadFile() const {
    std::ifstream in(file(), std::ios::binary);
    // The empty braces are the end iterator. A file that cannot be opened reads as an empty
    // string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The row of the screen that holds text, or -1.
  int RowWith(std::string_view utf8) const {
    // Searches from the top and gives the first match. The tests use >= 0 for "is shown" and -1
    // for "is gone".
    for (int y = 0; y < screen.Rows(); ++y) {
      if (screen.Text(y).find(utf8) != std::string::npos) return y;
    }
    return -1;
  }

  std::filesystem::path dir_;
  ui::TestScreen screen{80, 25};
};

// The eight lines are the mode, five numbers in the order of the dialog's fields, the network path
// and the texts path. The mode 5 is deliberately none of the values the dialog writes, which makes
// a rewrite of the file visible.
constexpr std::string_view kSample =
    "5\r\n128\r\n10\r\n64\r\n32\r\n40\r\nC:\\NET\r\nD:\\TEXTS\\\r\n";

TEST_F(OptionsTest, TheDialogHoldsItsControlsAtTheirBoundsInTabOrder) {
  OptionsControls c;
  std::unique_ptr<ui::Dialog> d = MakeOptionsDialog(&c);
  EXPECT_EQ(d->size(), (ui::Point{60, 21}));
  EXPECT_EQ(d->title(), "Опции"_cp);
  // Apart from the two buttons at the end, the entries come in pairs: a control, then the label
  // that belongs to it.
  struct Case {
    ui::Rect bounds;
    std::string_view label;  // for labels: the text; for the rest: empty
  } cases[] = {
      {{2, 3, 20, 6}, ""},    {{1, 2, 20, 3}, "~Т~ип настройки"_cp},
      {{52, 3, 58, 4}, ""},   {{24, 3, 50, 4}, "~Р~азмер буфера (8 - 256)"_cp},
      {{52, 5, 58, 6}, ""},   {{24, 5, 50, 6}, "~О~ткрытых таблиц (1 - 64)"_cp},
      {{52, 7, 58, 8}, ""},   {{2, 7, 50, 8}, "~М~аксимальное число открытых записей (1 - 512)"_cp},
      {{52, 9, 58, 10}, ""},  {{2, 9, 50, 10}, "~Ч~исло lock записей на таблицу (1 - 128)"_cp},
      {{52, 11, 58, 12}, ""}, {{2, 11, 50, 12}, "Макс. ч~и~сло открытых файлов (3 - 255)"_cp},
      {{3, 14, 58, 15}, ""},  {{2, 13, 50, 14}, "~П~уть к директории, содержащую сетевой файл"_cp},
      {{3, 16, 58, 17}, ""},  {{2, 15, 50, 16}, "Путь к ресурсу текстов"_cp},
      {{5, 18, 30, 20}, ""},  {{30, 18, 55, 20}, ""},
  };
  // Insertion order is back to front after the frame, which was inserted first.
  std::vector<ui::View*> order = d->Subviews();
  // The 18 cases and the frame make 19 views. Asserted first because the index arithmetic below
  // relies on it.
  ASSERT_EQ(order.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Walks from the back to the front: with 19 views, case 0 is order[17], just before the frame
    // at order[18], and case 17, the Cancel button, is order[0].
    ui::View* v = order[order.size() - 2 - i];
    EXPECT_EQ(v->GetBounds(), cases[i].bounds) << "control " << i + 1;
    if (auto* label = dynamic_cast<ui::Label*>(v)) {
      EXPECT_EQ(label->text(), cases[i].label) << "control " << i + 1;
      // A label must link to the view inserted right before it, one index higher in this list:
      // label case 1 is order[16] and links to order[17].
      EXPECT_EQ(label->link(), order[order.size() - 1 - i]) << "label " << i + 1;
    } else {
      // Catches a view that was expected to be a label but is of another type; without this the
      // cast above would skip the text check silently.
      EXPECT_TRUE(cases[i].label.empty()) << "control " << i + 1 << " should be a label";
    }
  }
  auto* ok = dynamic_cast<ui::Button*>(order[1]);
  auto* cancel = dynamic_cast<ui::Button*>(order[0]);
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(ok->title(), "~O~k");
  EXPECT_EQ(ok->command(), ui::kCmOK);
  EXPECT_EQ(ok->flags() & ui::kBfDefault, ui::kBfDefault);
  EXPECT_EQ(cancel->title(), "~О~тменить"_cp);
  EXPECT_EQ(cancel->command(), ui::kCmCancel);
  // Each limit fits the largest value in digits: 256 needs three, 64 needs two. The path may be
  // longer than the 55 columns its field shows, as it can hold 72 characters.
  EXPECT_EQ(c.buffer_size->max_length(), 3);
  EXPECT_EQ(c.max_tables->max_length(), 2);
  EXPECT_EQ(c.texts_path->max_length(), 72);
}

TEST_F(OptionsTest, OkWithoutChangesRewritesTheSameValuesWithTheModeNormalised) {
  WriteFile(std::string(kSample));
  App app(screen, dir_);
  // Posting the command opens the dialog without going through the menu. The next step runs while
  // the dialog is open.
  app.Then([&] { app.PutEvent(ui::Event::Command(kCmOptions)); });
  app.Then([&] {
    EXPECT_GE(RowWith("Опции"), 0);
    EXPECT_TRUE(screen.Dump().find("128") != std::string::npos);
    screen.PushKey(ui::kKeyEnter);  // the default button
  });
  EXPECT_EQ(app.RunScript(), ui::kCmQuit);
  // Only the first line differs from the sample: mode 5 comes back as 1. The numbers and paths
  // must survive the trip through the fields unchanged.
  EXPECT_EQ(ReadFile(), "1\r\n128\r\n10\r\n64\r\n32\r\n40\r\nC:\\NET\r\nD:\\TEXTS\\\r\n");
  EXPECT_EQ(app.exit_code(), 0);
}

TEST_F(OptionsTest, AValueOutOfRangeShowsTheRangeMessageAndKeepsTheDialogOpen) {
  WriteFile(std::string(kSample));
  App app(screen, dir_);
  app.Then([&] { app.PutEvent(ui::Event::Command(kCmOptions)); });
  app.Then([&] {
    screen.PushKey(ui::kKeyTab);  // from the radio buttons to the buffer size
    screen.PushText("300");       // replaces the selected text
    screen.PushKey(ui::kKeyEnter);
  });
  app.Then([&] {
    EXPECT_GE(RowWith("Value not in the range 8 to 256"), 0) << screen.Dump();
    screen.PushKey(ui::kKeyEnter);  // closes the error box
  });
  app.Then([&] {
    // The refused value closes only the error box. Esc then leaves the dialog, and 300 must not
    // have reached the file.
    EXPECT_EQ(RowWith("Value not in the range 8 to 256"), -1);
    EXPECT_GE(RowWith("Опции"), 0);  // still open
    screen.PushKey(ui::kKeyEsc);
  });
  app.RunScript();
  EXPECT_FALSE(app.ran_out());
  EXPECT_EQ(ReadFile(), kSample);
}

TEST_F(OptionsTest, CancelAfterEditingLeavesTheFileUnchanged) {
  struct Case {
    const char* what;
    ui::KeyCode key;  // 0: a click on the Cancel button
  } cases[] = {{"Esc", ui::kKeyEsc}, {"Cancel button", 0}};
  for (const Case& c : cases) {
    // Written anew for each case, so the second does not depend on what the first left behind.
    WriteFile(std::string(kSample));
    ui::TestScreen s(80, 25);
    App app(s, dir_);
    app.Then([&] { app.PutEvent(ui::Event::Command(kCmOptions)); });
    app.Then([&] {
      s.PushKey(ui::kKeyDown);  // network -> local
      s.PushKey(ui::kKeyTab);
      s.PushText("64");
      if (c.key != 0) {
        s.PushKey(c.key);
      } else {
        // Screen (45, 20) is (35, 18) inside the dialog, which lies within the Cancel button's 30
        // to 55 by 18 to 20.
        s.Click(45, 20);  // the dialog is centred: (10, 2) on the screen
      }
    });
    app.RunScript();
    EXPECT_EQ(ReadFile(), kSample) << c.what;
  }
}

TEST_F(OptionsTest, AMissingFileShowsZerosAndOkCreatesItOnceTheValuesAreInRange) {
  // No file is written beforehand, so the fields start at zero and the final comparison also
  // proves that OK created the file.
  App app(screen, dir_);
  app.Then([&] { app.PutEvent(ui::Event::Command(kCmOptions)); });
  app.Then([&] {
    screen.PushKey(ui::kKeyEnter);  // zeros are out of range
  });
  app.Then([&] {
    EXPECT_GE(RowWith("Value not in the range 8 to 256"), 0);
    screen.PushKey(ui::kKeyEnter);
  });
  app.Then([&] {
    // The error box selected the buffer field; type over it and the rest.
    screen.PushText("64\t1\t1\t1\t3");
    // The tabs in the text moved from field to field, giving the lowest allowed values in the last
    // four: 1, 1, 1 and 3.
    screen.PushKey(ui::kKeyEnter);
  });
  app.RunScript();
  // The untouched mode is written as 0, and the empty paths still take a line each, so the file
  // keeps its eight lines.
  EXPECT_EQ(ReadFile(), "0\r\n64\r\n1\r\n1\r\n1\r\n3\r\n\r\n\r\n");
}

TEST_F(OptionsTest, AMalformedNumberLineEndsTheProgramWithCode106) {
  WriteFile("0\r\nbig\r\n");
  App app(screen, dir_);
  app.Then([&] { app.PutEvent(ui::Event::Command(kCmOptions)); });
  // One step is enough: the command makes the program read the file, and the bad second line ends
  // the run. The file must stay as it was.
  app.Run();
  EXPECT_EQ(app.exit_code(), 106);
  EXPECT_FALSE(app.ran_out());
  EXPECT_EQ(ReadFile(), "0\r\nbig\r\n");
}

TEST_F(OptionsTest, AFileThatCannotBeWrittenEndsTheProgramWithTheErrorNumber) {
  App app(screen, dir_ / "no-such-directory" / "morvalen.env");
  app.Then([&] { app.PutEvent(ui::Event::Command(kCmOptions)); });
  app.Then([&] {
    // The leading tab leaves the radio buttons, where the focus starts. The values are all in
    // range, so that OK gets past the checks and as far as the write.
    screen.PushText("\t64\t1\t1\t1\t3");
    screen.PushKey(ui::kKeyEnter);
  });
  app.Run();
  EXPECT_FALSE(app.ran_out());
  // The exit code is the system's error number itself; ENOENT because the directory does not
  // exist.
  EXPECT_EQ(app.exit_code(), ENOENT);
}

TEST_F(OptionsTest, ALongPathLeftAsShownIsWrittenBackWhole) {
  // 3 + 100 = 103 characters against a field limit of 72, so writing back the field's own text
  // would lose 31 of them.
  std::string long_path = "D:\\" + std::string(100, 'x');
  WriteFile("0\r\n64\r\n1\r\n1\r\n1\r\n3\r\n\r\n" + long_path + "\r\n");
  App app(screen, dir_);
  app.Then([&] { app.PutEvent(ui::Event::Command(kCmOptions)); });
  app.Then([&] {
    // The number in the message is the line of the file, counted from 1; the texts path is the
    // last of the eight.
    EXPECT_GE(RowWith("Строка 8: путь длиннее поля"), 0) << screen.Dump();
    screen.PushKey(ui::kKeyEnter);  // closes the message
  });
  app.Then([&] {
    EXPECT_GE(RowWith("Опции"), 0);
    screen.PushKey(ui::kKeyEnter);  // OK
  });
  app.RunScript();
  EXPECT_FALSE(app.ran_out());
  EXPECT_EQ(ReadFile(), "0\r\n64\r\n1\r\n1\r\n1\r\n3\r\n\r\n" + long_path + "\r\n");
}

TEST_F(OptionsTest, NumbersTheFieldsCannotShowAreNamedWhenTheDialogOpens) {
  // 70000 keeps only its low 16 bits (4464), which the three-digit field would show as "446".
  WriteFile("0\r\n70000\r\n0\r\n-5\r\n1\r\n3\r\n\r\n\r\n");
  App app(screen, dir_);
  app.Then([&] { app.PutEvent(ui::Event::Command(kCmOptions)); });
  app.Then([&] {
    EXPECT_GE(RowWith("Строка 2: 70000 (допустимо 8..256)"), 0) << screen.Dump();
    // The box names all offending lines at once, so both messages are looked for in the same step.
    EXPECT_GE(RowWith("Строка 4: -5 (допустимо 1..512)"), 0) << screen.Dump();
    EXPECT_EQ(RowWith("Строка 3"), -1);  // 0 keeps the engine's default
    screen.PushKey(ui::kKeyEnter);
  });
  app.Then([&] {
    EXPECT_EQ(RowWith("Строка 2"), -1);
    EXPECT_GE(RowWith("Опции"), 0);
    screen.PushKey(ui::kKeyEsc);
  });
  app.RunScript();
  EXPECT_FALSE(app.ran_out());
  // Esc must not write: neither the cut 4464 nor a corrected value may replace what the file held.
  EXPECT_EQ(ReadFile(), "0\r\n70000\r\n0\r\n-5\r\n1\r\n3\r\n\r\n\r\n");
}

TEST_F(OptionsTest, TheMenuItemOpensTheDialogAndAltXEndsTheProgram) {
  WriteFile(std::string(kSample));
  App app(screen, dir_);
  app.Then([&] {
    // Only plain spaces stand before the word, so the byte offset 2 is also its column.
    EXPECT_EQ(screen.Text(0).find("Опции"), 2u);
    EXPECT_EQ(screen.Text(24).find("Alt-XExit  F1Help  F10Menu"), 1u);
    screen.PushKey(ui::kKeyF10);
    screen.PushKey(ui::kKeyEnter);
  });
  app.Then([&] {
    // Looks for a label inside the dialog, since the word "Опции" is in the menu bar as well and
    // would be found with the dialog closed.
    EXPECT_GE(RowWith("Тип настройки"), 0);
    screen.PushKey(ui::kKeyEsc);
  });
  app.Then([&] {
    EXPECT_EQ(RowWith("Тип настройки"), -1);
    screen.PushKey(ui::kKeyAltX);
  });
  EXPECT_EQ(app.Run(), ui::kCmQuit);
  EXPECT_FALSE(app.ran_out());
  EXPECT_EQ(app.exit_code(), 0);
  EXPECT_EQ(ReadFile(), kSample);
}

}  // namespace
}  // namespace options
