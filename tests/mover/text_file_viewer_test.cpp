// The text file viewer headless: lines of a file or of the caller, the fixed colour, the scroll
// limits and scrolling, the error box of a missing file, damaged and oversized input.
#include "mover/text_file_viewer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/streams/cp866.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "tests/common/scratch_dir.h"
#include "tests/platform/ui/core/scripted_program.h"

namespace mover {
namespace {

using namespace streams::literals;
using ui::testing::ScriptedProgram;

// A window of 40 x 12 at (0, 0) holding a viewer of 20 x 5 at (2, 2) with its two bars.
struct Viewing {
  // Only the program exists after construction. The three pointers stay null until a script step
  // calls Make.
  explicit Viewing(ui::TestScreen& screen) : program(screen) {}
  // The trailing arguments go on to the viewer's constructor, so one helper serves both forms used
  // here: a path, or a title with ready lines.
  template <typename... Args>
  TextFileViewer* Make(Args&&... args) {
    auto window = std::make_unique<ui::Dialog>(ui::Rect(0, 0, 40, 12), "View");
    v_bar = window->Insert(std::make_unique<ui::ScrollBar>(ui::Rect(22, 2, 23, 8)));
    h_bar = window->Insert(std::make_unique<ui::ScrollBar>(ui::Rect(2, 7, 22, 8)));
    // The right and bottom edges are exclusive: 22 - 2 gives 20 columns and 7 - 2 gives 5 rows.
    // The bars are made first because the viewer takes them as arguments, the horizontal one
    // before the vertical one.
    viewer = window->Insert(std::make_unique<TextFileViewer>(ui::Rect(2, 2, 22, 7), h_bar, v_bar,
                                                             std::forward<Args>(args)...));
    // Ownership of the window, and with it the bars and the viewer, moves to the desktop. The raw
    // pointers kept here don't own anything.
    program.desktop()->Insert(std::move(window));
    return viewer;
  }
  // Row r of the viewer on the screen (code page 866); the desktop is the whole screen.
  std::string Row(const ui::TestScreen& screen, int r) const {
    // The window stands at (0, 0), so viewer row r is screen row r + 2. Code page 866 has one byte
    // for each cell, which lets substr count columns; UTF-8 text would not allow that.
    return screen.TextCp866(2 + r).substr(2, 20);
  }
  ScriptedProgram program;
  ui::ScrollBar* v_bar = nullptr;
  ui::ScrollBar* h_bar = nullptr;
  TextFileViewer* viewer = nullptr;
};

class TextFileViewerTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = dir_.path() / name;
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the path is handed out. Binary mode keeps \r\n and broken bytes as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  test_support::ScratchDir dir_;
  ui::TestScreen screen_{80, 25};
};

TEST_F(TextFileViewerTest, ShowsTheFileLinesInBlackOnCyanWithTheirLimits) {
  // Mixed line ends and UTF-8 text: the \r must vanish from the first line, and the Cyrillic word
  // must arrive in code page 866.
  const std::string path = File("a.txt", "first\r\nsecond line\nЮникод\n");
  Viewing v(screen_);
  v.program.Then([&] { v.Make(path); });
  v.program.Then([&] {
    EXPECT_TRUE(v.viewer->valid());
    EXPECT_EQ(v.viewer->lines(),
              (std::vector<std::string>{"first", "second line", std::string("Юникод"_cp)}));
    // x is the longest line, "second line" with 11 characters, and y the number of lines. The
    // newline at the end does not open a fourth, empty line.
    EXPECT_EQ(v.viewer->limit(), (ui::Point{11, 3}));
    EXPECT_EQ(v.Row(screen_, 0), "first" + std::string(15, ' '));
    EXPECT_EQ(v.Row(screen_, 2).substr(0, 6), std::string("Юникод"_cp));
    EXPECT_EQ(v.Row(screen_, 4), std::string(20, ' '));
    // All 100 cells are checked, so the colour must also fill the blanks after short lines and the
    // rows below the last line.
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 20; ++x) EXPECT_EQ(screen_.CellAt(2 + x, 2 + y).attr, 0x30);
    }
  });
  v.program.RunScript();
}

TEST_F(TextFileViewerTest, AnEmptyFileShowsAnEmptyViewWithZeroLimits) {
  const std::string path = File("empty.txt", "");
  Viewing v(screen_);
  v.program.Then([&] { v.Make(path); });
  v.program.Then([&] {
    EXPECT_TRUE(v.viewer->valid());
    // An empty file has no lines at all, rather than one empty line, so y is 0 too.
    EXPECT_EQ(v.viewer->limit(), (ui::Point{0, 0}));
    EXPECT_EQ(v.h_bar->max(), 0);
    EXPECT_EQ(v.v_bar->max(), 0);
    EXPECT_EQ(v.Row(screen_, 0), std::string(20, ' '));
  });
  v.program.RunScript();
}

TEST_F(TextFileViewerTest, AMissingFileShowsTheErrorBoxAndIsNotValid) {
  const std::string path = (dir_.path() / "none.txt").string();
  Viewing v(screen_);
  // Filled in one step and read in a later one, so it lives outside the lambdas, which capture it
  // by reference.
  std::string box;
  v.program.Then([&] { v.Make(path); });  // the box waits
  // The box is still open here, so this step only copies the screen and queues the Enter that
  // closes it. The viewer is looked at in the next step.
  v.program.Then([&] {
    box = screen_.Dump();
    screen_.PushKey(ui::kKeyEnter);
  });
  v.program.Then([&] {
    EXPECT_NE(box.find("Cannot open file"), std::string::npos) << box;
    EXPECT_NE(box.find("none.txt."), std::string::npos) << box;
    EXPECT_FALSE(v.viewer->valid());
    EXPECT_FALSE(v.viewer->Valid(ui::kCmValid));
    EXPECT_TRUE(v.viewer->lines().empty());
  });
  v.program.RunScript();
}

TEST_F(TextFileViewerTest, ADirectoryIsNoFileToShow) {
  Viewing v(screen_);
  std::string box;
  // On Linux a directory can be opened for reading and only the read fails, so a successful open
  // alone does not prove that there is a file to show.
  v.program.Then([&] { v.Make(dir_.path().string()); });
  v.program.Then([&] {
    box = screen_.Dump();
    screen_.PushKey(ui::kKeyEnter);
  });
  v.program.Then([&] {
    EXPECT_NE(box.find("Cannot open file"), std::string::npos) << box;
    EXPECT_FALSE(v.viewer->valid());
  });
  v.program.RunScript();
}

TEST_F(TextFileViewerTest, BytesThatAreNoTextShowAsTheyDecode) {
  // Broken UTF-8, a NUL, a lone CR inside a line, no newline at the end.
  static constexpr char kJunk[] = "\xFF\xC3ok\0x\ry\n\xE2\x82";
  // The explicit length keeps the NUL inside the data, where a plain C string would end; the - 1
  // drops only the terminator of the literal.
  const std::string path = File("junk.txt", std::string(kJunk, sizeof kJunk - 1));
  Viewing v(screen_);
  v.program.Then([&] { v.Make(path); });
  v.program.Then([&] {
    EXPECT_TRUE(v.viewer->valid());
    // Only \n splits here: the lone \r stays within line one, and the unfinished tail counts as
    // line two. ASSERT leaves the step before lines()[0] could index an empty list.
    ASSERT_EQ(v.viewer->lines().size(), 2u);
    EXPECT_NE(v.viewer->lines()[0].find("ok"), std::string::npos);
    EXPECT_LE(v.viewer->limit().x, 255);
  });
  v.program.RunScript();
}

TEST_F(TextFileViewerTest, ALongLineScrollsSidewaysUpToItsLengthAndKeysStayInTheLimits) {
  std::string longest(60, 'x');
  // The marker takes columns 50 to 52, so its place on the screen later shows how far the view has
  // scrolled.
  longest.replace(50, 3, "END");
  std::vector<std::string> lines = {"short", longest};
  for (int i = 0; i < 10; ++i) lines.push_back("line " + std::to_string(i));
  Viewing v(screen_);
  v.program.Then([&] {
    v.Make("card", lines);
    // The viewer must be the selected view for the queued keys to reach it.
    v.viewer->Select();
    screen_.PushKey(ui::kKeyEnd);
    screen_.PushKey(ui::kKeyCtrlPgDn);
  });
  v.program.Then([&] {
    EXPECT_EQ(v.viewer->limit(), (ui::Point{60, 12}));
    EXPECT_EQ(v.viewer->delta(), (ui::Point{40, 7}));  // 60 - 20 and 12 - 5
    EXPECT_EQ(v.h_bar->max(), 40);
    EXPECT_EQ(v.v_bar->max(), 7);
    // Right and Down are pressed at the far corner and must not move past it. Ctrl-PgUp then takes
    // y to 0 without touching x, and the last Down makes it 1.
    screen_.PushKey(ui::kKeyRight);
    screen_.PushKey(ui::kKeyDown);
    screen_.PushKey(ui::kKeyCtrlPgUp);
    screen_.PushKey(ui::kKeyDown);
  });
  v.program.Then([&] {
    EXPECT_EQ(v.viewer->delta(), (ui::Point{40, 1}));
    // With y at 1 the top row shows the long line, and with x at 40 the marker from column 50
    // appears at 50 - 40 = 10.
    EXPECT_EQ(v.Row(screen_, 0).substr(10, 3), "END");
    screen_.PushKey(ui::kKeyHome);
    // Left at column 0 must have no effect.
    screen_.PushKey(ui::kKeyLeft);
  });
  v.program.Then([&] { EXPECT_EQ(v.viewer->delta(), (ui::Point{0, 1})); });
  v.program.RunScript();
}

TEST_F(TextFileViewerTest, LinesAreCutAt255AndReadingStopsAtTheLineLimit) {
  std::string bytes = std::string(300, 'a') + "\n";
  // With the long line in front the file has kMaxLines + 6 lines, six more than the viewer may
  // keep.
  for (std::size_t i = 0; i < TextFileViewer::kMaxLines + 5; ++i) bytes += "l\n";
  const std::string path = File("big.txt", bytes);
  Viewing v(screen_);
  v.program.Then([&] { v.Make(path); });
  v.program.Then([&] {
    ASSERT_EQ(v.viewer->lines().size(), TextFileViewer::kMaxLines);
    EXPECT_EQ(v.viewer->lines()[0].size(), 255u);
    EXPECT_EQ(v.viewer->limit().x, 255);
  });
  v.program.RunScript();
}

TEST_F(TextFileViewerTest, CodePage866FilesAreReadByteForByteWhenAskedFor) {
  // The file holds the raw code page 866 bytes. The variable is set before the viewer reads them
  // and removed at the end, so that later tests in this process read UTF-8 again.
  const std::string path = File("cp.txt", std::string("Юникод"_cp) + "\n");
  ::setenv("VANTARO_CHARSET", "cp866", 1);
  Viewing v(screen_);
  v.program.Then([&] { v.Make(path); });
  v.program.Then(
      [&] { EXPECT_EQ(v.viewer->lines(), (std::vector<std::string>{std::string("Юникод"_cp)})); });
  v.program.RunScript();
  ::unsetenv("VANTARO_CHARSET");
}

TEST_F(TextFileViewerTest, AnswersTheQueryBroadcast) {
  Viewing v(screen_);
  v.program.Then([&] {
    v.Make("card", std::vector<std::string>{"a"});
    // The answer to the broadcast is the viewer itself, which lets a sender find it without
    // knowing the window.
    EXPECT_EQ(ui::Message(v.program.desktop(), ui::kEvBroadcast, mover_cm::kQueryTextViewer),
              v.viewer);
  });
  v.program.RunScript();
}

}  // namespace
}  // namespace mover
