/*
 * Exercises the in-memory screen that other tests use in place of a terminal. Output goes through
 * Put and SetCursor and becomes readable only after Flush, which also records how many cells and
 * bytes it sent. Input goes the other way: helpers such as PushText, Click and Resize queue
 * events, and WaitEvent takes them out in order.
 */
#include "platform/ui/screen/test_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/streams/cp866.h"

namespace ui {
namespace {

using namespace streams::literals;

// Gives every character the same attribute. The input must already be in code page 866, where one
// byte is one cell; UTF-8 Cyrillic would yield two cells per letter.
std::vector<Cell> CellsOf(std::string_view cp866, std::uint8_t attr) {
  std::vector<Cell> cells;
  for (char c : cp866) cells.push_back(Cell{static_cast<std::uint8_t>(c), attr});
  return cells;
}

// The loop ends because WaitEvent returns false on an empty queue, even with the timeout -1. The
// queue is empty afterwards.
std::vector<InputEvent> Drain(TestScreen& screen) {
  std::vector<InputEvent> events;
  InputEvent event;
  while (screen.WaitEvent(&event, -1)) events.push_back(event);
  return events;
}

TEST(TestScreen, ShowsOnlyWhatWasFlushed) {
  TestScreen screen(10, 3);
  const auto cells = CellsOf("Опции"_cp, 0x1E);
  screen.Put(2, 1, cells);
  EXPECT_EQ(screen.Text(1), "          ") << "nothing is shown before Flush";
  screen.Flush();
  EXPECT_EQ(screen.Text(1), "  Опции   ");
  EXPECT_EQ(screen.TextCp866(1), "  " + std::string("Опции"_cp) + "   ");
  // 0x8E is the code page 866 byte for the capital О that starts the word.
  EXPECT_EQ(screen.CellAt(2, 1), (Cell{0x8E, 0x1E}));
  EXPECT_EQ(screen.CellAt(1, 1), Cell{});
  EXPECT_EQ(screen.Text(3), "") << "a row outside the screen";
}

TEST(TestScreen, ClipsPutAtEveryEdge) {
  TestScreen screen(4, 2);
  const auto cells = CellsOf("abcdef", 0x07);
  // Starting at column -2 drops a and b, so cdef fills columns 0 to 3. On row 1, starting at
  // column 3 leaves room for a alone.
  screen.Put(-2, 0, cells);
  screen.Put(3, 1, cells);
  screen.Put(0, 2, cells);
  screen.Put(0, -1, cells);
  screen.Put(-100, 1, cells);
  // The smallest and largest int guard the clipping arithmetic: negating the first, or adding the
  // length 6 to the second, would overflow.
  screen.Put(-2147483647 - 1, 1, cells);
  screen.Put(2147483647, 1, cells);
  screen.Flush();
  EXPECT_EQ(screen.Text(0), "cdef");
  EXPECT_EQ(screen.Text(1), "   a");
}

TEST(TestScreen, ShowsControlBytesAndBoxCharactersAsTheirGlyphs) {
  TestScreen screen(4, 1);
  // Bytes below 0x20 are glyphs here, not control codes: 0x01 is a face, while 0x00 shows as a
  // blank.
  const std::vector<Cell> cells = {{0x01, 7}, {0xC9, 7}, {0xCD, 7}, {0x00, 7}};
  screen.Put(0, 0, cells);
  screen.Flush();
  EXPECT_EQ(screen.Text(0), "☺╔═ ");
}

TEST(TestScreen, CountsTheCellsEachFlushChanges) {
  TestScreen screen(80, 25);
  screen.Flush();
  EXPECT_EQ(screen.LastFlushCells(), 80 * 25) << "the first Flush sends everything";
  screen.Flush();
  EXPECT_EQ(screen.LastFlushCells(), 0);
  EXPECT_EQ(screen.LastFlushBytes(), 0u);
  const auto one = CellsOf("x", 0x07);
  screen.Put(5, 5, one);
  screen.Flush();
  EXPECT_EQ(screen.LastFlushCells(), 1);
  EXPECT_LE(screen.LastFlushBytes(), 16u);
  screen.Invalidate();
  screen.Flush();
  EXPECT_EQ(screen.LastFlushCells(), 80 * 25);
  // A Flush that sends nothing counts too, so the total is 4 although only three of them changed
  // cells.
  EXPECT_EQ(screen.FlushCount(), 4);
}

TEST(TestScreen, ShowsTheCursorOnlyInsideTheScreen) {
  TestScreen screen(10, 5);
  screen.SetCursor(3, 4, CursorShape::kUnderline);
  EXPECT_EQ(screen.Cursor(), CursorShape::kHidden) << "not flushed yet";
  screen.Flush();
  EXPECT_EQ(screen.CursorX(), 3);
  EXPECT_EQ(screen.CursorY(), 4);
  EXPECT_EQ(screen.Cursor(), CursorShape::kUnderline);
  // Columns run from 0 to 9, so 10 is the first one outside. The cursor is then hidden rather than
  // moved to the edge.
  screen.SetCursor(10, 4, CursorShape::kBlock);
  screen.Flush();
  EXPECT_EQ(screen.Cursor(), CursorShape::kHidden);
}

TEST(TestScreen, WaitEventOnAnEmptyQueueReturnsAtOnce) {
  TestScreen screen;
  InputEvent event;
  EXPECT_FALSE(screen.WaitEvent(&event, -1));
  EXPECT_FALSE(screen.WaitEvent(&event, 1000000));
}

TEST(TestScreen, TypesTextAsTheKeysThatTypeIt) {
  TestScreen screen;
  // A key code holds the key's scan code in the high byte and the character in the low byte. So й
  // becomes 0x10A9: byte 0xA9 in code page 866, typed on the key that also gives Q, 0x1051.
  screen.PushText("aQй1\n\t\x01€ё");
  const auto events = Drain(screen);
  std::vector<KeyCode> codes;
  for (const auto& e : events) {
    EXPECT_EQ(e.kind, InputEvent::Kind::kKey);
    codes.push_back(e.key_code);
  }
  // € is not in code page 866 and the control character is not text: both are dropped.
  EXPECT_EQ(codes,
            (std::vector<KeyCode>{0x1E61, 0x1051, 0x10A9, 0x0231, kKeyEnter, kKeyTab, 0x29F1}));
  screen.PushTextCp866("Ч"_cp);
  ASSERT_EQ(screen.PendingEvents(), 1u);
  InputEvent event;
  ASSERT_TRUE(screen.WaitEvent(&event, 0));
  // Ч is byte 0x97 and sits on the X key, whose scan code is 0x2D.
  EXPECT_EQ(event.key_code, 0x2D97);
}

TEST(TestScreen, QueuesMouseEventsWithTheButtonsHeld) {
  TestScreen screen;
  screen.Click(1, 2);
  // Queues two full press and release pairs, four events, with only the second press marked as
  // double.
  screen.DoubleClick(3, 4, kButtonRight);
  screen.Press(5, 6);
  screen.Drag(7, 8);
  screen.Auto(7, 8);
  screen.Release(7, 8);
  screen.Wheel(0, 0, -3);
  using K = InputEvent::Kind;
  struct Expected {
    K kind;
    std::uint8_t buttons;
    bool double_click;
    int x, y;
  };
  // A release shows 0 because no button is held any more, while moves and repeats between Press
  // and Release keep the left button in the mask.
  const Expected expected[] = {
      {K::kMouseDown, kButtonLeft, false, 1, 2},  {K::kMouseUp, 0, false, 1, 2},
      {K::kMouseDown, kButtonRight, false, 3, 4}, {K::kMouseUp, 0, false, 3, 4},
      {K::kMouseDown, kButtonRight, true, 3, 4},  {K::kMouseUp, 0, false, 3, 4},
      {K::kMouseDown, kButtonLeft, false, 5, 6},  {K::kMouseMove, kButtonLeft, false, 7, 8},
      {K::kMouseAuto, kButtonLeft, false, 7, 8},  {K::kMouseUp, 0, false, 7, 8},
      {K::kMouseWheel, 0, false, 0, 0},
  };
  const auto events = Drain(screen);
  ASSERT_EQ(events.size(), std::size(expected));
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].kind, expected[i].kind);
    EXPECT_EQ(events[i].buttons, expected[i].buttons);
    EXPECT_EQ(events[i].double_click, expected[i].double_click);
    EXPECT_EQ(events[i].x, expected[i].x);
    EXPECT_EQ(events[i].y, expected[i].y);
  }
  // The request for -3 arrives as a single event that carries only the direction, -1.
  EXPECT_EQ(events.back().wheel, -1);
}

TEST(TestScreen, ResizeBlanksTheScreenAndQueuesAResizeEvent) {
  TestScreen screen(10, 2);
  const auto cells = CellsOf("abc", 0x07);
  screen.Put(0, 0, cells);
  screen.Flush();
  screen.Resize(20, 5);
  EXPECT_EQ(screen.Columns(), 20);
  EXPECT_EQ(screen.Rows(), 5);
  InputEvent event;
  ASSERT_TRUE(screen.WaitEvent(&event, 0));
  EXPECT_EQ(event.kind, InputEvent::Kind::kResize);
  screen.Flush();
  // The new size is 20 by 5, and all 100 cells are sent although nothing was put since the resize.
  EXPECT_EQ(screen.LastFlushCells(), 100);
  EXPECT_EQ(screen.Text(0), std::string(20, ' '));
}

TEST(TestScreen, ResumeRedrawsEverything) {
  TestScreen screen(10, 2);
  screen.Flush();
  screen.Suspend();
  EXPECT_TRUE(screen.Suspended());
  screen.Resume();
  EXPECT_FALSE(screen.Suspended());
  EXPECT_EQ(screen.LastFlushCells(), 20);
}

}  // namespace
}  // namespace ui
