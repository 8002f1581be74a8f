// The desktop picture: reading "Back.bin" and drawing it on screens of any size.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/ui/desktop.h"
#include "shell/app_palette.h"
#include "tests/shell/shell_fixture.h"

namespace shell::testing {
namespace {

using PictureTest = ShellTest;

// Checks the way of the desktop picture from file to screen, and the palette that colours what it
// leaves uncovered. Reading fills a fixed buffer of 3680 bytes, which is 23 rows of 80 cells with
// two bytes each, character then attribute. The shell draws that buffer from the desktop's top
// left corner, and cells beyond it get character 0xB0 in the palette's first colour.
TEST_F(PictureTest, ReadingTakesExactlyTheFirst3680BytesAndFillsAShortFileWith26) {
  struct Case {
    const char* name;
    std::size_t size;  // of the file
  } cases[] = {
      {"exact", kPictureBytes}, {"short", 100}, {"empty", 0}, {"long", kPictureBytes + 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes(c.size, '\0');
    // The pattern restarts every 251 bytes, out of step with the 160 bytes of a row, so shifted
    // data would show.
    for (std::size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<char>(i % 251);
    WriteFile("Back.bin", bytes);
    PictureBuffer picture;
    ASSERT_EQ(ReadDesktopPicture(dir_ / "Back.bin", &picture), 0);
    for (std::size_t i = 0; i < kPictureBytes; ++i) {
      // For "short", bytes 0 to 99 come from the file and 100 to 3679 are the fill; a short or
      // empty file still returns 0.
      const std::uint8_t expected = i < c.size ? static_cast<std::uint8_t>(i % 251) : kPictureFill;
      ASSERT_EQ(picture[i], expected) << "byte " << i;
    }
  }
}

TEST_F(PictureTest, AMissingPictureGivesTheErrnoOfTheFailure) {
  PictureBuffer picture;
  EXPECT_EQ(ReadDesktopPicture(dir_ / "Back.bin", &picture), ENOENT);
  // POSIX lets a directory be opened for reading and fails the read with EISDIR, so this is a
  // different failure from a missing file.
  EXPECT_EQ(ReadDesktopPicture(dir_, &picture), EISDIR);
}

TEST_F(PictureTest, On80By25ThePictureFillsTheDesktopExactly) {
  auto app = MakeApp();
  ASSERT_EQ(app->desktop()->GetBounds(), ui::Rect(0, 1, 80, 24));
  app->Then([&] {
    // The About dialog covers the middle; check the corners and the left edge.
    for (int y : {0, 1, 21, 22}) {
      for (int x : {0, 1, 78, 79}) {
        // The last cell, x 79 and y 22, gives (22 * 80 + 79) * 2 = 3678, the buffer's final pair;
        // on screen it is row 23, below the top line.
        const std::size_t at = (static_cast<std::size_t>(y) * 80 + x) * 2;
        EXPECT_EQ(screen_.CellAt(x, y + 1), (ui::Cell{picture_[at], picture_[at + 1]}))
            << x << "," << y;
      }
    }
    screen_.PushKey(ui::kKeyEnter);
  });
  ASSERT_TRUE(app->Start());
  app->RunScript();
}

TEST_F(PictureTest, ALargerScreenShowsThePlainBackgroundBeyondThePicture) {
  ui::TestScreen big(100, 30);
  ui::testing::Scripted<ShellApplication> app(big, picture_, Options());
  ASSERT_TRUE(app.Start());
  const std::uint8_t plain = ShellPalette(ui::ScreenMode::kColor)[0];
  app.Then([&] {
    EXPECT_EQ(big.CellAt(79, 1), (ui::Cell{picture_[79 * 2], 0x1E}));
    // Column 80 is the first one right of the picture.
    EXPECT_EQ(big.CellAt(80, 1), (ui::Cell{0xB0, plain}));
    EXPECT_EQ(big.CellAt(0, 24), (ui::Cell{0xB0, plain}));  // row 23 of the desktop
    EXPECT_EQ(big.CellAt(99, 28), (ui::Cell{0xB0, plain}));
    big.PushKey(ui::kKeyEnter);
  });
  app.RunScript();
}

TEST_F(PictureTest, APaletteOf81EntriesForEachScreenMode) {
  struct Case {
    ui::ScreenMode mode;
    std::uint8_t first, e63, e64, last;
  } cases[] = {{ui::ScreenMode::kColor, 0x71, 0x00, 0x31, 0x1E},
               {ui::ScreenMode::kBlackWhite, 0x70, 0x00, 0x07, 0x70},
               {ui::ScreenMode::kMonochrome, 0x70, 0x00, 0x07, 0x70}};
  for (const Case& c : cases) {
    ui::Palette p = ShellPalette(c.mode);
    ASSERT_EQ(p.size(), 81u);
    EXPECT_EQ(static_cast<std::uint8_t>(p[0]), c.first);
    // Entries are counted from one in the field names, so entry 63 is index 62 and the last, 81,
    // is index 80.
    EXPECT_EQ(static_cast<std::uint8_t>(p[62]), c.e63);
    EXPECT_EQ(static_cast<std::uint8_t>(p[63]), c.e64);
    EXPECT_EQ(static_cast<std::uint8_t>(p[80]), c.last);
  }
  EXPECT_EQ(static_cast<std::uint8_t>(ShellPalette(ui::ScreenMode::kColor)[71]), 0x1C);  // 72
}

}  // namespace
}  // namespace shell::testing
