/*
 * Checks the progress window on a desktop and its view standing alone, mostly by the text of
 * single rows, in code page 866 bytes. The view turns a count and a total into a bar and optional
 * lines; RowText takes the row and the current time of day in seconds.
 */
#include "widgets/progress_window.h"

#include <gtest/gtest.h>

#include "platform/ui/desktop.h"
#include "platform/ui/program.h"
#include "platform/ui/screen/test_screen.h"

namespace widgets {
namespace {

TEST(ProgressWindow, BarOnlyIsThirtyTwoByFourWithABlankRowAndTheBar) {
  ui::TestScreen screen(80, 25);
  ui::Program program(screen);
  const std::size_t before = program.desktop()->SubviewCount();
  ProgressWindow* window = ProgressWindow::Open("Search...", 10);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->size().x, 32);
  EXPECT_EQ(window->size().y, 4);
  ProgressView* view = window->view();
  EXPECT_EQ(view->RowText(0, 0), " ");
  // The view is 30 columns wide: a blank, 28 bar cells and a blank. Cells change from DB to B0 as
  // work is done.
  EXPECT_EQ(view->RowText(1, 0), " " + std::string(28, '\xDB') + " ");
  window->Step(10);
  EXPECT_EQ(view->percent(), 100);
  EXPECT_EQ(view->RowText(1, 0), " " + std::string(28, '\xB0') + " ");
  ProgressWindow::Close(window);
  EXPECT_EQ(program.desktop()->SubviewCount(), before);
}

TEST(ProgressView, StepWrapsTakesMagnitudeAndTotalZeroStaysAtZero) {
  struct Case {
    std::int32_t total;
    std::int64_t step;
    std::int32_t current;
  };
  // The count is the step's magnitude modulo the total's magnitude plus one: 13 modulo 11 is 2,
  // while 10 stays 10, so a full bar can be reached. With total 0 the divisor is 1 and the result
  // is 0.
  const Case cases[] = {{10, 13, 2}, {10, -3, 3}, {0, 5, 0}, {-10, 4, 4}, {10, 10, 10}};
  for (const Case& c : cases) {
    ProgressView view(ui::Rect(0, 0, 30, 2), kProgressBar, c.total);
    view.SetCurrent(c.step);
    EXPECT_EQ(view.current(), c.current) << c.total << " " << c.step;
  }
  ProgressView empty(ui::Rect(0, 0, 30, 2), kProgressBar, 0);
  EXPECT_EQ(empty.RowText(1, 0), " " + std::string(28, '\xDB') + " ");
}

TEST(ProgressView, ElapsedTimeCrossesMidnight) {
  ProgressView view(ui::Rect(0, 0, 30, 3), kProgressTime, 5);
  // The start is second 86390 of the day and the row is asked for at second 5. Adding a day of
  // 86400 gives 15 instead of a negative time.
  view.SetStartTime(23 * 3600 + 59 * 60 + 50);
  EXPECT_EQ(view.RowText(1, 5), " Time       :00:00:15");
}

TEST(ProgressView, CountLinesFollowTheBarInOrder) {
  ProgressView view(ui::Rect(0, 0, 30, 5), kProgressBar | kProgressTotal | kProgressPercent, 200);
  view.SetCurrent(50);
  // The bar takes rows 0 and 1, so the lines start at row 2. 50 of 200 is 25 percent, and a row
  // past the last line is empty.
  EXPECT_EQ(view.RowText(2, 0), " Total        :     200");
  EXPECT_EQ(view.RowText(3, 0), " Percent      :      25");
  EXPECT_EQ(view.RowText(4, 0), "");
}

}  // namespace
}  // namespace widgets
