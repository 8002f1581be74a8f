// The duplicate card prompt headless: its layout, the name's place, every way of answering it
// (in either keyboard layout), and the "All" answer that stops the questions.
#include "mover/duplicate_card_prompt.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/streams/cp866.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "tests/platform/ui/core/scripted_program.h"

namespace mover {
namespace {

using namespace streams::literals;
using ui::testing::ScriptedProgram;

// The prompt's rows as the screen shows them, from its left edge (40 columns, code page 866).
struct Shown {
  std::vector<std::string> rows;
  std::uint16_t result = 0;
  bool ask = true;
};

// Asks about `name` (code page 866) and answers with `keys` once the prompt is up.
Shown Ask(std::string_view name, const std::function<void(ui::TestScreen&)>& keys,
          bool ask = true) {
  ui::TestScreen screen(80, 25);
  ScriptedProgram program(screen);
  Shown shown;
  shown.ask = ask;
  program.Then([&] { shown.result = AskAboutDuplicate(name, &shown.ask); });
  program.Then([&] {
    // 40 x 10 centred on the 80 x 25 desktop: columns 20..59, rows 7..16.
    for (int y = 7; y < 17; ++y) {
      shown.rows.push_back(screen.TextCp866(y).substr(20, 40));
    }
    keys(screen);
  });
  program.RunScript();
  return shown;
}

TEST(DuplicateCardPrompt, ShowsTheNameCentredBetweenItsTextsAndTheThreeButtons) {
  const Shown shown = Ask("Bravo", [](ui::TestScreen& s) { s.PushKey(ui::kKeyEsc); });
  ASSERT_EQ(shown.rows.size(), 10u);
  EXPECT_NE(shown.rows[0].find("Внимание"_cp), std::string::npos);
  EXPECT_EQ(shown.rows[1].substr(16, 8), "The card");
  EXPECT_EQ(shown.rows[3].substr(17, 5), "Bravo");  // (40 - 5) / 2
  EXPECT_EQ(shown.rows[5].substr(12, 17), "is already exist.");
  EXPECT_EQ(shown.rows[6].substr(10, 29), "Do you wish to add one more ?");
  EXPECT_NE(shown.rows[7].find("Add"), std::string::npos) << shown.rows[7];
  EXPECT_NE(shown.rows[7].find("All"), std::string::npos) << shown.rows[7];
  EXPECT_NE(shown.rows[7].find("Skip"), std::string::npos) << shown.rows[7];
}

TEST(DuplicateCardPrompt, ALongNameStartsInColumnZeroAndIsCutAtColumn39) {
  const std::string name = "Very long card title that goes past the frame of the dialog";
  ASSERT_GE(name.size(), 40u);
  EXPECT_EQ(DuplicateCardPrompt::NameColumn(static_cast<int>(name.size())), 0);
  const Shown shown = Ask(name, [](ui::TestScreen& s) { s.PushKey(ui::kKeyEsc); });
  EXPECT_EQ(shown.rows[3].substr(0, 39), name.substr(0, 39));
  // Column 39 is the frame's, and the next row holds no part of the name.
  EXPECT_EQ(shown.rows[4].find("frame"), std::string::npos) << shown.rows[4];
}

struct AnswerCase {
  const char* name;
  std::function<void(ui::TestScreen&)> keys;
  std::uint16_t result;
  bool ask_after;
};

TEST(DuplicateCardPrompt, EveryAnswerGivesItsCommand) {
  const AnswerCase cases[] = {
      {"d adds", [](ui::TestScreen& s) { s.PushText("d"); }, kDuplicateAdd, true},
      {"Cyrillic в on the d key adds", [](ui::TestScreen& s) { s.PushText("в"); }, kDuplicateAdd,
       true},
      {"Alt+D adds", [](ui::TestScreen& s) { s.PushKey(ui::kKeyAltD); }, kDuplicateAdd, true},
      {"a adds all", [](ui::TestScreen& s) { s.PushText("a"); }, kDuplicateAll, false},
      {"Cyrillic ф on the a key adds all", [](ui::TestScreen& s) { s.PushText("ф"); },
       kDuplicateAll, false},
      {"k skips", [](ui::TestScreen& s) { s.PushText("k"); }, kDuplicateSkip, true},
      {"Enter skips", [](ui::TestScreen& s) { s.PushKey(ui::kKeyEnter); }, kDuplicateSkip, true},
      {"Esc skips", [](ui::TestScreen& s) { s.PushKey(ui::kKeyEsc); }, kDuplicateSkip, true},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Shown shown = Ask("Bravo", c.keys);
    EXPECT_EQ(shown.result, c.result);
    EXPECT_EQ(shown.ask, c.ask_after);
  }
}

TEST(DuplicateCardPrompt, AfterAllItAnswersAllWithoutShowingAnything) {
  ui::TestScreen screen(80, 25);
  ScriptedProgram program(screen);
  bool ask = false;
  std::uint16_t result = 0;
  std::string shown;
  // A prompt would wait for keys and be cancelled when the script runs out: Skip, not All.
  program.Then([&] { result = AskAboutDuplicate("Bravo", &ask); });
  program.Then([&] { shown = screen.Dump(); });
  program.RunScript();
  EXPECT_EQ(result, kDuplicateAll);
  EXPECT_FALSE(ask);
  EXPECT_EQ(shown.find("Внимание"), std::string::npos);
}

}  // namespace
}  // namespace mover
