// The free memory view and the program's menu bar type 741.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/streams/memory_stream.h"
#include "platform/ui/screen/test_screen.h"
#include "tests/platform/ui/core/scripted_program.h"
#include "widgets/free_memory_view.h"
#include "widgets/program_menu_bar.h"

namespace widgets {
namespace {

using ui::testing::ScriptedProgram;

// The width passed is 9 characters, unit letter included. Division by 1024 drops the remainder:
// 1234567890 / 1024 is about 1205632.7 and gives 1205632K. 12345678901234 would need 11 digits in
// kilobytes, so it is divided twice and fits as 11773756M. A negative amount shows as 0.
TEST(FreeMemoryView, ShowsTheAmountRightAlignedAndInUnitsWhenItDoesNotFit) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0"},
      {123456789, "123456789"},
      {1234567890, "1205632K"},       // 10 digits: kilobytes
      {12345678901234, "11773756M"},  // still too wide in kilobytes
      {-5, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FreeMemoryView::Format(c.bytes, 9), c.text) << c.bytes;
  }
}

TEST(FreeMemoryView, RedrawsOnAnIdleStepOnlyAfterTheAmountChanged) {
  ui::TestScreen screen(80, 25);
  ScriptedProgram program(screen);
  std::int64_t free_bytes = 4096;
  // The view is 9 columns wide on the bottom row, so 4096 appears after five blanks. The lambda
  // reads free_bytes by reference, which lets a later step change what the view sees.
  auto* view = program.Insert(
      std::make_unique<FreeMemoryView>(ui::Rect(71, 24, 80, 25), [&] { return free_bytes; }));
  int flushes = 0;
  program.Then([&] {
    EXPECT_EQ(screen.TextCp866(24).substr(71), "     4096");
    EXPECT_EQ(screen.CellAt(79, 24).attr, view->MapColor(2));
    EXPECT_EQ(view->shown(), 4096);
    // Baseline for the next step, which needs a further flush to have happened; without one, a
    // count of zero cells would prove nothing.
    flushes = screen.FlushCount();
    view->Refresh();
  });
  program.Then([&] {
    // Nothing changed: the idle step sent no cell.
    EXPECT_GT(screen.FlushCount(), flushes);
    EXPECT_EQ(screen.LastFlushCells(), 0);
    free_bytes = 1000;  // memory was taken
    view->Refresh();
  });
  program.Then([&] {
    EXPECT_EQ(screen.TextCp866(24).substr(71), "     1000");
    EXPECT_EQ(view->shown(), 1000);
  });
  program.RunScript();
}

TEST(ProgramMenuBar, StoresInTheMenuBarLayoutUnderItsOwnId) {
  std::vector<ui::MenuItem> items;
  items.push_back(ui::MenuItem::Command("~Q~uit", 1, 0x2D00));
  ProgramMenuBar bar(ui::Rect(0, 0, 80, 1), std::make_unique<ui::Menu>(std::move(items)));
  streams::MemoryStream out;
  out.WriteObject(bar);
  const std::string bytes(out.data());
  // The type id comes first, low byte first: 0x02E5 is 741.
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xE5\x02", 2));

  std::vector<ui::MenuItem> same;
  same.push_back(ui::MenuItem::Command("~Q~uit", 1, 0x2D00));
  ui::MenuBar plain(ui::Rect(0, 0, 80, 1), std::make_unique<ui::Menu>(std::move(same)));
  streams::MemoryStream plain_out;
  plain_out.WriteObject(plain);
  // Past the two id bytes the data must equal that of a plain MenuBar with the same bounds and
  // menu.
  EXPECT_EQ(bytes.substr(2), std::string(plain_out.data()).substr(2));

  streams::TypeRegistry registry;
  ASSERT_TRUE(RegisterProgramMenuBar(registry).ok());
  EXPECT_EQ(RegisterProgramMenuBar(registry).code(), streams::StatusCode::kDuplicateType);
  streams::MemoryStream in(streams::Borrowed{bytes});
  in.set_registry(registry);
  auto loaded = in.ReadObjectAs<ui::MenuBar>();
  ASSERT_NE(loaded, nullptr) << in.status().ToString();
  // Read through the base type, yet the id shows that the registry built the derived class.
  EXPECT_EQ(loaded->TypeId(), ProgramMenuBar::kTypeId);
  ASSERT_EQ(loaded->menu()->items.size(), 1u);
  EXPECT_EQ(loaded->menu()->items[0].key_code, 0x2D00);
}

}  // namespace
}  // namespace widgets
