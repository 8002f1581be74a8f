/*
 * Writes text, fills and attributes into short one-line cell buffers, then reads the characters
 * back through Chars and the attributes by index.
 */
#include "platform/ui/draw_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace ui {
namespace {

std::string Chars(const DrawBuffer& b) {
  std::string s;
  for (const Cell& c : b.Cells()) s += static_cast<char>(c.ch);
  return s;
}

TEST(DrawBuffer, MoveCStrShowsTheMarkedPartInTheHighAttribute) {
  DrawBuffer b(8);
  b.MoveCStr(1, "~O~k", 0x4E17);
  EXPECT_EQ(Chars(b), " Ok     ");
  EXPECT_EQ(b[1].attr, 0x4E);
  EXPECT_EQ(b[2].attr, 0x17);
  EXPECT_EQ(b[0].attr, 0x07);
}

TEST(DrawBuffer, DropsWhatFallsOutsideTheLine) {
  DrawBuffer b(4);
  // Starting at -2 loses "ab", so "cdef" lands in columns 0 to 3.
  b.MoveStr(-2, "abcdef", 0x1F);
  EXPECT_EQ(Chars(b), "cdef");
  b.MoveChar(3, 'x', 0, 10);
  b.PutChar(4, 'y');
  b.PutAttribute(-1, 0x70);
  // Tildes take no column: 'l' and 'o' go to columns 2 and 3 in the high byte's attribute, and
  // "ng" falls past the end.
  b.MoveCStr(2, "~lo~ng", 0x0102);
  EXPECT_EQ(Chars(b), "cdlo");
  EXPECT_EQ(b[3].attr, 0x01);
}

TEST(DrawBuffer, ZeroCharacterOrAttributeKeepsWhatIsThere) {
  DrawBuffer b(3);
  b.MoveStr(0, "abc", 0x1F);
  b.MoveChar(0, 0, 0x70, 2);
  b.MoveChar(2, 'z', 0, 1);
  EXPECT_EQ(Chars(b), "abz");
  EXPECT_EQ(b[0].attr, 0x70);
  EXPECT_EQ(b[2].attr, 0x1F);
}

TEST(DrawBuffer, CStrLenCountsOnlyShownCharacters) {
  EXPECT_EQ(CStrLen("~A~lt-X Exit"), 10);
  EXPECT_EQ(CStrLen(""), 0);
  EXPECT_EQ(CStrLen("~~"), 0);
}

}  // namespace
}  // namespace ui
