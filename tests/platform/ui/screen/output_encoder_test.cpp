/*
 * Compares the exact escape sequences the encoder produces for a small frame. The fixture keeps
 * one frame and one encoder for the whole test, and each Encode call yields only what differs from
 * the frame sent before it. Most tests therefore send a first full frame, change a few cells and
 * look at the second result. Cursor state and colours also carry over between calls, so the order
 * of calls matters.
 */
#include "platform/ui/screen/output_encoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace ui {
namespace {

// Makes escape bytes readable in failure messages.
std::string Visible(const std::string& bytes) {
  std::string out;
  for (char c : bytes) out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
  return out;
}

class OutputEncoderTest : public ::testing::Test {
 protected:
  // Sends the frame and returns the bytes.
  std::string Encode(CursorShape shape = CursorShape::kHidden, int cx = 0, int cy = 0) {
    std::string out;
    sent_ = encoder_.Encode(frame_, cx, cy, shape, &out);
    return Visible(out);
  }
  void Set(int x, int y, std::uint8_t ch, std::uint8_t attr) { frame_.At(x, y) = Cell{ch, attr}; }

  // Four columns by two rows, so a full redraw counts 8 cells.
  CellGrid frame_{4, 2};
  OutputEncoder encoder_;
  int sent_ = 0;
};

TEST_F(OutputEncoderTest, FirstFrameSendsEveryCellWithItsColours) {
  Set(0, 0, 'A', 0x1E);  // yellow on blue
  Set(1, 0, 'B', 0x1E);
  Set(2, 0, 'C', 0x4F);  // white on red
  Set(3, 0, 'D', 0xF0);  // black on bright white
  // The low half of the attribute is the foreground and the high half the background. The colour
  // bits are in a different order from the terminal's: 0x1E has background 1, blue, which is sent
  // as 44, and foreground 14, bright yellow, sent as 93. Untouched cells are blanks in 0x07, hence
  // 37;40 on row two.
  EXPECT_EQ(Encode(),
            "\\e[?25l\\e[1;1H\\e[93;44mAB\\e[97;41mC\\e[30;107mD"
            "\\e[2;1H\\e[37;40m    ");
  EXPECT_EQ(sent_, 8);
}

TEST_F(OutputEncoderTest, UnchangedFrameSendsNothing) {
  Encode();
  EXPECT_EQ(Encode(), "");
  EXPECT_EQ(sent_, 0);
}

TEST_F(OutputEncoderTest, OneChangedCellCostsAMoveAndACharacter) {
  Encode();
  Set(2, 1, 'x', 0x07);
  // Terminal positions start at 1 and name the row first, so cell (2, 1) becomes 2;3. No colour is
  // sent, because 0x07 is still in effect from the first frame.
  EXPECT_EQ(Encode(), "\\e[2;3Hx");
  Set(0, 1, 'y', 0x07);
  Set(3, 1, 'z', 0x70);
  EXPECT_EQ(Encode(), "\\e[1Gy\\e[4G\\e[30;47mz") << "a move within the row is shorter";
  EXPECT_EQ(sent_, 2);
}

TEST_F(OutputEncoderTest, ChangesOnlyTheHalfOfTheColourThatDiffers) {
  Encode();
  Set(0, 0, 'a', 0x0F);
  Set(1, 0, 'b', 0x1F);
  // Going from 0x07 to 0x0F alters just the foreground, and from 0x0F to 0x1F just the background.
  // No move is needed before b, since writing a already advanced the cursor.
  EXPECT_EQ(Encode(), "\\e[1;1H\\e[97ma\\e[44mb");
}

TEST_F(OutputEncoderTest, SendsBoxAndCyrillicCharactersAsUtf8) {
  Encode();
  Set(0, 0, 0xC9, 0x07);  // ╔
  Set(1, 0, 0x8E, 0x07);  // О
  Set(2, 0, 0x10, 0x07);  // ► (a control byte's glyph)
  EXPECT_EQ(Encode(), "\\e[1;1H╔О►");
}

TEST_F(OutputEncoderTest, MovesExplicitlyAfterTheLastColumn) {
  Encode();
  Set(3, 0, 'x', 0x07);
  Set(0, 1, 'y', 0x07);
  // Where the cursor stands after a character in the last column depends on the terminal's
  // wrapping, so the next row gets a full move.
  EXPECT_EQ(Encode(), "\\e[1;4Hx\\e[2;1Hy");
}

TEST_F(OutputEncoderTest, HidesTheCursorWhileDrawingAndShowsItInItsShape) {
  EXPECT_EQ(Encode(CursorShape::kUnderline, 1, 1).substr(0, 7), "\\e[?25l");
  EXPECT_EQ(Encode(CursorShape::kUnderline, 1, 1), "") << "nothing changed";
  Set(0, 0, 'x', 0x07);
  // The visible cursor is hidden first, then moved, reshaped and shown after the drawing.
  EXPECT_EQ(Encode(CursorShape::kBlock, 2, 1), "\\e[?25l\\e[1;1Hx\\e[2;3H\\e[2 q\\e[?25h");
  Set(0, 0, 'y', 0x07);
  EXPECT_EQ(Encode(CursorShape::kBlock, 2, 1), "\\e[?25l\\e[1;1Hy\\e[2;3H\\e[?25h")
      << "the shape is still set";
  // With no cell to draw, the cursor can stay visible and only its shape is sent.
  EXPECT_EQ(Encode(CursorShape::kUnderline, 2, 1), "\\e[4 q");
  EXPECT_EQ(Encode(CursorShape::kUnderline, 9, 9), "\\e[?25l") << "outside the frame";
  EXPECT_EQ(Encode(CursorShape::kHidden, 0, 0), "");
  // The underline shape was set before the cursor was hidden, so it is not sent again.
  EXPECT_EQ(Encode(CursorShape::kUnderline, 0, 0), "\\e[1;1H\\e[?25h");
}

TEST_F(OutputEncoderTest, InvalidateAndResizeResendEverything) {
  Encode();
  encoder_.Invalidate();
  Encode();
  EXPECT_EQ(sent_, 8);
  frame_.Resize(3, 3);
  Encode();
  EXPECT_EQ(sent_, 9);
}

TEST_F(OutputEncoderTest, WithoutColoursUsesBoldReverseAndUnderline) {
  struct Case {
    ScreenMode mode;
    std::uint8_t attr;
    const char* sgr;
  };
  const Case cases[] = {
      {ScreenMode::kBlackWhite, 0x07, "\\e[0m"},     {ScreenMode::kBlackWhite, 0x0F, "\\e[0;1m"},
      {ScreenMode::kBlackWhite, 0x70, "\\e[0;7m"},   {ScreenMode::kBlackWhite, 0x7F, "\\e[0;1;7m"},
      {ScreenMode::kBlackWhite, 0x01, "\\e[0m"},     {ScreenMode::kMonochrome, 0x01, "\\e[0;4m"},
      {ScreenMode::kMonochrome, 0x09, "\\e[0;1;4m"},
  };
  // Each sequence starts with 0, which clears the earlier attributes, so it stands on its own.
  // Attribute 0x01 gives underline only in monochrome mode, and 0x09 adds bold to it.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "attr " << int{c.attr});
    OutputEncoder encoder(c.mode);
    CellGrid frame(1, 1);
    frame.At(0, 0) = Cell{'x', c.attr};
    std::string out;
    encoder.Encode(frame, 0, 0, CursorShape::kHidden, &out);
    EXPECT_EQ(Visible(out), std::string("\\e[?25l\\e[1;1H") + c.sgr + "x");
  }
}

}  // namespace
}  // namespace ui
