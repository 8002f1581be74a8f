/*
 * Drives the message box, progress window and wait window helpers on a test screen. The helpers
 * are not handed a program or desktop, so each test creates the screen and then the program before
 * calling them. Windows are checked by counting the desktop's subviews before and after, and their
 * contents by searching the screen's rows.
 */
#include "widgets/message_boxes.h"

#include <gtest/gtest.h>

#include "platform/ui/desktop.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/program.h"
#include "platform/ui/screen/test_screen.h"

namespace widgets {
namespace {

// Rows are searched one at a time, so a text broken across two rows is not found.
bool ScreenShows(const ui::TestScreen& screen, const std::string& utf8) {
  for (int y = 0; y < screen.Rows(); ++y) {
    if (screen.Text(y).find(utf8) != std::string::npos) return true;
  }
  return false;
}

TEST(MessageBoxNetReporter, ShowsTheLockWarningUntilTheUserAnswers) {
  ui::TestScreen screen(80, 25);
  ui::Program program(screen);
  const tables::NetReporter reporter = MessageBoxNetReporter();
  // The box runs modally and takes the queued Esc as its answer.
  screen.PushKey(ui::kKeyEsc);
  reporter.warning("\x03Locked by other user");
  EXPECT_EQ(screen.PendingEvents(), 0u);
}

TEST(WindowProgress, OpensOnTheDesktopStepsAndCloses) {
  ui::TestScreen screen(80, 25);
  ui::Program program(screen);
  const std::size_t before = program.desktop()->SubviewCount();
  {
    WindowProgress progress;
    progress.Start("Loading", 4);
    EXPECT_EQ(program.desktop()->SubviewCount(), before + 1);
    for (int i = 0; i < 4; ++i) progress.Step();
    EXPECT_TRUE(ScreenShows(screen, std::string("░░░░")));
    progress.Finish();
    EXPECT_EQ(program.desktop()->SubviewCount(), before);
    // This second window is never finished, so leaving the block must close it through the
    // destructor.
    progress.Start("Again", 2);
  }
  EXPECT_EQ(program.desktop()->SubviewCount(), before);
}

TEST(WaitWindowBusyWatcher, ShowsTheWaitWindowOnceForAWaitAndRemovesItWhenTheWaitEnds) {
  ui::TestScreen screen(80, 25);
  ui::Program program(screen);
  const std::size_t before = program.desktop()->SubviewCount();
  const tables::BusyWatcher watcher = WaitWindowBusyWatcher();
  const auto since = std::chrono::steady_clock::now();
  watcher.ended();  // no wait shown: nothing to do
  // All three notices carry the same start time and belong to one wait, so only the first may open
  // a window.
  for (int notice = 0; notice < 3; ++notice) watcher.waiting(since);
  EXPECT_EQ(program.desktop()->SubviewCount(), before + 1);
  EXPECT_TRUE(ScreenShows(screen, "Wait please..."));
  EXPECT_TRUE(ScreenShows(screen, "База данных занята другой станцией"));
  watcher.ended();
  EXPECT_EQ(program.desktop()->SubviewCount(), before);
  EXPECT_FALSE(ScreenShows(screen, "Wait please..."));
}

}  // namespace
}  // namespace widgets
