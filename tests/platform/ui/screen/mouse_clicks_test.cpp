/*
 * Checks the press and release tracker by feeding it hand-made events with explicit times, so no
 * real clock is involved. Note takes each event and may mark a press as a double click in place.
 * MsUntilAuto and TakeAuto then tell when a held button is due to repeat and hand out that repeat.
 * Each test starts with a fresh tracker, because earlier presses influence later answers.
 */
#include "platform/ui/screen/mouse_clicks.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

InputEvent Mouse(InputEvent::Kind kind, int x, int y, std::uint8_t buttons) {
  InputEvent event;
  event.kind = kind;
  event.x = x;
  event.y = y;
  event.buttons = buttons;
  return event;
}

InputEvent Down(int x, int y, std::uint8_t buttons = kButtonLeft) {
  return Mouse(InputEvent::Kind::kMouseDown, x, y, buttons);
}
// The buttons argument holds what is still down after the release, so the default 0 means that no
// button remains held.
InputEvent Up(int x, int y, std::uint8_t buttons = 0) {
  return Mouse(InputEvent::Kind::kMouseUp, x, y, buttons);
}

TEST(MouseClicks, MarksASecondQuickPressAtTheSameCellAsADoubleClick) {
  struct Press {
    std::int64_t ms;
    int x;
    std::uint8_t button;
    bool double_click;
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
  };
  // The limit is inclusive: a gap of 400 ms still pairs, 401 ms does not. A completed pair is used
  // up, so presses at 0, 100, 200 and 300 give single, double, single, double.
  const Case cases[] = {
      {"quick pair", {{0, 5, kButtonLeft, false}, {300, 5, kButtonLeft, true}}},
      {"at the limit", {{0, 5, kButtonLeft, false}, {400, 5, kButtonLeft, true}}},
      {"too slow", {{0, 5, kButtonLeft, false}, {401, 5, kButtonLeft, false}}},
      {"another cell", {{0, 5, kButtonLeft, false}, {100, 6, kButtonLeft, false}}},
      {"another button", {{0, 5, kButtonLeft, false}, {100, 5, kButtonRight, false}}},
      {"third press starts anew",
       {{0, 5, kButtonLeft, false},
        {100, 5, kButtonLeft, true},
        {200, 5, kButtonLeft, false},
        {300, 5, kButtonLeft, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MouseClicks clicks;
    for (const Press& p : c.presses) {
      InputEvent down = Down(p.x, 1, p.button);
      clicks.Note(&down, p.ms);
      EXPECT_EQ(down.double_click, p.double_click) << "at " << p.ms << " ms";
      // The release comes 10 ms after the press, yet the gap runs from press to press. Measured
      // from the release, the 401 ms case would be 391 ms and wrongly count as a double click.
      InputEvent up = Up(p.x, 1);
      clicks.Note(&up, p.ms + 10);
    }
  }
}

TEST(MouseClicks, RepeatsAHeldButtonAfterADelayUntilItIsReleased) {
  MouseClicks clicks;
  InputEvent event;
  // With no button held there is nothing to wait for, which is reported as -1 rather than 0.
  EXPECT_EQ(clicks.MsUntilAuto(0), -1);
  InputEvent down = Down(3, 4);
  clicks.Note(&down, 1000);
  EXPECT_EQ(clicks.MsUntilAuto(1000), MouseClicks::kAutoDelayMs);
  EXPECT_FALSE(clicks.TakeAuto(1399, &event));
  ASSERT_TRUE(clicks.TakeAuto(1400, &event));
  EXPECT_EQ(event.kind, InputEvent::Kind::kMouseAuto);
  EXPECT_EQ(event.buttons, kButtonLeft);
  EXPECT_EQ(event.x, 3);
  EXPECT_EQ(clicks.MsUntilAuto(1400), MouseClicks::kAutoRepeatMs);

  // A drag moves where the repeats happen.
  InputEvent move = Mouse(InputEvent::Kind::kMouseMove, 8, 9, kButtonLeft);
  clicks.Note(&move, 1420);
  // The move at 1420 changes the position but does not restart the wait: the repeat counted from
  // 1400 is still due by 1450.
  ASSERT_TRUE(clicks.TakeAuto(1450, &event));
  EXPECT_EQ(event.x, 8);
  EXPECT_EQ(event.y, 9);

  // After a long stall one repeat comes, not a burst to catch up.
  ASSERT_TRUE(clicks.TakeAuto(5000, &event));
  EXPECT_FALSE(clicks.TakeAuto(5001, &event));
  EXPECT_EQ(clicks.MsUntilAuto(5000), MouseClicks::kAutoRepeatMs);

  InputEvent up = Up(8, 9);
  clicks.Note(&up, 5010);
  EXPECT_EQ(clicks.MsUntilAuto(5010), -1);
  EXPECT_FALSE(clicks.TakeAuto(9000, &event));
}

TEST(MouseClicks, KeepsRepeatingWhileAnotherButtonIsStillHeld) {
  MouseClicks clicks;
  InputEvent left = Down(0, 0, kButtonLeft);
  clicks.Note(&left, 0);
  InputEvent both = Down(0, 0, kButtonLeft | kButtonRight);
  clicks.Note(&both, 10);
  EXPECT_FALSE(both.double_click) << "the second button is another button";
  // Only the right button goes up here. The left one stays in the mask, so the repeats must go on
  // and carry just that button.
  InputEvent up = Up(0, 0, kButtonLeft);
  clicks.Note(&up, 20);
  InputEvent event;
  ASSERT_TRUE(clicks.TakeAuto(1000, &event));
  EXPECT_EQ(event.buttons, kButtonLeft);
}

}  // namespace
}  // namespace ui
