// The help window driven headless: opened at a context, references selected with Tab and the
// mouse, followed with Enter and double clicks, closed with Esc and the close box.
#include "platform/ui/help_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/streams/memory_stream.h"
#include "platform/ui/commands.h"
#include "platform/ui/desktop.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "tests/platform/ui/core/scripted_program.h"

namespace ui {
namespace {

using testing::ScriptedProgram;

// Application palette entries 69, 70 and 71 of the colour palette.
constexpr std::uint8_t kNormalAttr = 0x30;
// Shares the background nibble 3 with kNormalAttr, so an unselected reference differs from plain
// text in its foreground alone.
constexpr std::uint8_t kKeywordAttr = 0x3E;
// Keeps the reference's foreground nibble E on another background, which lets the tests tell
// selected from unselected references by this byte.
constexpr std::uint8_t kSelectedAttr = 0x1E;

constexpr std::uint16_t kStart = 10;
constexpr std::uint16_t kKeys = 20;
constexpr std::uint16_t kLong = 30;
// Lies between kKeys (20) and kLong (30), so the lookup misses inside the range of stored contexts
// and not just past its end.
constexpr std::uint16_t kNone = 25;  // no topic

struct Link {
  std::string text;  // the first occurrence of it in the topic's text is the reference
  std::uint16_t topic;
};

// Turns each link into an offset and a length within the topic's joined text, so the tests need no
// counted positions. In the start topic "Keys" is found at offset 47 and "Long" at 60, both 4
// characters long. The casts bound what it can build: offsets must fit 16 bits and link texts 255
// characters.
HelpTopic MakeTopic(std::vector<HelpParagraph> paragraphs, const std::vector<Link>& links) {
  HelpTopic topic;
  topic.paragraphs = std::move(paragraphs);
  // Taken after the paragraphs are in place, because the reference offsets count through this
  // text.
  const std::string text = topic.Text();
  for (const Link& link : links) {
    const std::size_t at = text.find(link.text);
    EXPECT_NE(at, std::string::npos) << link.text;
    topic.cross_refs.push_back(
        {link.topic, static_cast<std::uint16_t>(at), static_cast<std::uint8_t>(link.text.size())});
  }
  return topic;
}

// Writes the topics to bytes and opens them again through a stream, so every test reads the stored
// form. The start topic leads to both others and each of them leads back, which lets a test follow
// a reference there and return.
std::unique_ptr<HelpFile> SampleFile() {
  HelpFileWriter writer;
  EXPECT_TRUE(writer
                  .AddTopic(kStart, MakeTopic({{"The help window shows one topic at a time. See "
                                                "Keys and the Long topic.\n",
                                                true},
                                               {"\n", false},
                                               {" Esc    close\n F1     help\n", false}},
                                              {{"Keys", kKeys}, {"Long", kLong}}))
                  .ok());
  EXPECT_TRUE(writer
                  .AddTopic(kKeys, MakeTopic({{"Tab selects. Back to the start.", true}},
                                             {{"start", kStart}}))
                  .ok());
  std::string lines;
  // Forty unwrapped lines push the single reference to line index 40, well below what the viewer
  // can show at once.
  for (int i = 1; i <= 40; ++i) lines += " Line " + std::to_string(i) + "\n";
  lines += " Up to the start\n";
  EXPECT_TRUE(writer.AddTopic(kLong, MakeTopic({{lines, false}}, {{"start", kStart}})).ok());
  std::string bytes;
  EXPECT_TRUE(writer.Build(&bytes).ok());
  std::unique_ptr<HelpFile> file;
  EXPECT_TRUE(HelpFile::Open(std::make_unique<streams::MemoryStream>(bytes), &file).ok());
  return file;
}

class HelpWindowTest : public ::testing::Test {
 protected:
  // Only constructs the window; it has no place on the screen until Run executes it, so checks of
  // rows and attributes belong in queued steps.
  void Open(std::uint16_t context) { window = std::make_unique<HelpWindow>(*file, context); }
  // The window runs modally; the steps queued with program.Then run while it is open.
  std::uint16_t Run() {
    program.Then([] {});  // the last step's keys are handled before the script ends
    return program.ExecuteDialog(window.get());
  }
  // The viewer's row y on screen, its width of text.
  std::string ViewerRow(int y) const {
    const Point at = window->viewer()->MakeGlobal({0, y});
    // Code page 866 has one byte per cell, so a screen column can be used directly as an index
    // into this string.
    std::string row = screen.TextCp866(at.y);
    return row.substr(static_cast<std::size_t>(at.x),
                      static_cast<std::size_t>(window->viewer()->size().x));
  }
  std::uint8_t ViewerAttr(int x, int y) const {
    const Point at = window->viewer()->MakeGlobal({x, y});
    return screen.CellAt(at.x, at.y).attr;
  }
  // Where cross reference i shows on screen now.
  Point RefOnScreen(int i) const {
    const HelpViewer& v = *window->viewer();
    return v.MakeGlobal(v.CrossRefPosition(i) - v.delta());
  }

  // The order of these members matters: program is built on screen and window is opened from file.
  // Destruction runs in reverse, so the window goes first.
  TestScreen screen{80, 25};
  ScriptedProgram program{screen};
  std::unique_ptr<HelpFile> file = SampleFile();
  std::unique_ptr<HelpWindow> window;
};

TEST_F(HelpWindowTest, OpensAtTheContextTitledHelpWithWrappedAndUnwrappedParagraphs) {
  Open(kStart);
  program.Then([&] {
    const Rect bounds = window->GetBounds();
    EXPECT_EQ(bounds.Size(), HelpWindow::kSize);
    const std::string frame = screen.TextCp866(window->MakeGlobal({0, 0}).y);
    EXPECT_NE(frame.find(" Help "), std::string::npos) << frame;
    // 46 columns: the wrapped paragraph reflows, the unwrapped lines stay as they are.
    EXPECT_EQ(window->viewer()->size().x, 46);
    // This text is exactly 46 characters and fills the row, so "Keys" opens row 1 at column 0 and
    // "Long" starts at column 13 there.
    EXPECT_EQ(ViewerRow(0), "The help window shows one topic at a time. See" + std::string());
    EXPECT_EQ(ViewerRow(1).substr(0, 24), "Keys and the Long topic.");
    // The paragraph holding nothing but a line break takes a row of its own.
    EXPECT_EQ(ViewerRow(2), std::string(46, ' '));
    EXPECT_EQ(ViewerRow(3).substr(0, 14), " Esc    close ");
    EXPECT_EQ(ViewerRow(4).substr(0, 14), " F1     help  ");
    // The first reference is selected, the second shows as a reference, the rest as text.
    EXPECT_EQ(ViewerAttr(0, 1), kSelectedAttr);
    EXPECT_EQ(ViewerAttr(3, 1), kSelectedAttr);
    // "Keys" covers columns 0 to 3; column 4 is the blank after it and must not take the
    // selection's colour.
    EXPECT_EQ(ViewerAttr(4, 1), kNormalAttr);
    EXPECT_EQ(ViewerAttr(13, 1), kKeywordAttr);
    EXPECT_EQ(ViewerAttr(0, 0), kNormalAttr);
    // The text ends at row 4, so this cell checks the colour of the empty area below it.
    EXPECT_EQ(ViewerAttr(40, 6), kNormalAttr);
    // The active frame draws in entry 65.
    EXPECT_EQ(screen.CellAt(window->MakeGlobal({0, 0}).x, window->MakeGlobal({0, 0}).y).attr, 0x39);
    screen.PushKey(kKeyEsc);
  });
  EXPECT_EQ(Run(), kCmCancel);
}

TEST_F(HelpWindowTest, TabAndShiftTabMoveTheSelectionRoundTheReferences) {
  Open(kStart);
  struct Step {
    KeyCode key;
    int selected;
  };
  // With two references, the second Tab wraps from 1 to 0 and the first Shift+Tab wraps from 0
  // back to 1.
  const std::vector<Step> steps = {
      {kKeyTab, 1}, {kKeyTab, 0}, {kKeyShiftTab, 1}, {kKeyShiftTab, 0}};
  for (const Step& s : steps) {
    // The step runs later, inside Run, when the loop variable is gone, so s is captured by value.
    // The check gets its own step because the key is handled after the step that pushed it.
    program.Then([&, s] { screen.PushKey(s.key); });
    program.Then([&, s] {
      EXPECT_EQ(window->viewer()->selected(), s.selected);
      const Point keys = RefOnScreen(0);
      const Point longer = RefOnScreen(1);
      EXPECT_EQ(screen.CellAt(keys.x, keys.y).attr, s.selected == 0 ? kSelectedAttr : kKeywordAttr);
      EXPECT_EQ(screen.CellAt(longer.x, longer.y).attr,
                s.selected == 1 ? kSelectedAttr : kKeywordAttr);
    });
  }
  program.Then([&] { screen.PushKey(kKeyEsc); });
  EXPECT_EQ(Run(), kCmCancel);
}

TEST_F(HelpWindowTest, EnterFollowsTheSelectedReferenceAndTheNewTopicScrollsToIt) {
  Open(kStart);
  program.Then([&] {
    screen.PushKey(kKeyTab);  // "Long"
    screen.PushKey(kKeyEnter);
  });
  program.Then([&] {
    EXPECT_EQ(window->viewer()->context(), kLong);
    // The long topic's only reference is on its 41st line; the viewer scrolled to show it.
    EXPECT_EQ(window->viewer()->selected(), 0);
    EXPECT_EQ(window->viewer()->delta().y, 41 - 16);
    EXPECT_EQ(ViewerRow(15).substr(0, 16), " Up to the start");
    // " Up to the " is 11 characters, so column 10 is still plain text and the reference begins at
    // column 11.
    EXPECT_EQ(ViewerAttr(10, 15), kNormalAttr);
    EXPECT_EQ(ViewerAttr(11, 15), kSelectedAttr);
    EXPECT_EQ(ViewerRow(0).substr(0, 9), " Line 26 ");
    screen.PushKey(kKeyEnter);  // back to the start
  });
  program.Then([&] {
    EXPECT_EQ(window->viewer()->context(), kStart);
    // The offset of 25 from the long topic must not carry over to this short one.
    EXPECT_EQ(window->viewer()->delta(), (Point{0, 0}));
    EXPECT_EQ(ViewerRow(0).substr(0, 8), "The help");
    screen.PushKey(kKeyEsc);
  });
  EXPECT_EQ(Run(), kCmCancel);
}

TEST_F(HelpWindowTest, AClickSelectsAReferenceAndADoubleClickFollowsIt) {
  Open(kStart);
  program.Then([&] {
    const Point longer = RefOnScreen(1);
    // Aims at the third letter of "Long", so the hit has to count for the whole reference and not
    // just its first cell.
    screen.Click(longer.x + 2, longer.y);
  });
  program.Then([&] {
    EXPECT_EQ(window->viewer()->selected(), 1);
    EXPECT_EQ(window->viewer()->context(), kStart);
    // A click on plain text changes nothing.
    const Point at = window->viewer()->MakeGlobal({1, 0});
    screen.DoubleClick(at.x, at.y);
  });
  program.Then([&] {
    EXPECT_EQ(window->viewer()->context(), kStart);
    EXPECT_EQ(window->viewer()->selected(), 1);
    const Point keys = RefOnScreen(0);
    // Reference 1 is still selected here, so reaching kKeys shows that the reference under the
    // mouse is followed, not the one selected before.
    screen.DoubleClick(keys.x, keys.y);
  });
  program.Then([&] {
    EXPECT_EQ(window->viewer()->context(), kKeys);
    screen.PushKey(kKeyEsc);
  });
  EXPECT_EQ(Run(), kCmCancel);
}

TEST_F(HelpWindowTest, AContextWithoutATopicShowsTheNoHelpMessageAndEnterDoesNothing) {
  Open(kNone);
  program.Then([&] {
    EXPECT_EQ(ViewerRow(0).substr(0, kNoHelpText.size()), kNoHelpText);
    // -1 stands for no selection, as this text has no references; Tab then has nothing to move to
    // and Enter nothing to follow.
    EXPECT_EQ(window->viewer()->selected(), -1);
    screen.PushKey(kKeyTab);
    screen.PushKey(kKeyEnter);
  });
  program.Then([&] {
    EXPECT_EQ(window->viewer()->context(), kNone);
    EXPECT_EQ(ViewerRow(0).substr(0, kNoHelpText.size()), kNoHelpText);
    screen.PushKey(kKeyEsc);
  });
  EXPECT_EQ(Run(), kCmCancel);
}

TEST_F(HelpWindowTest, ArrowKeysScrollAndTheCloseBoxEndsTheModalRun) {
  Open(kLong);
  program.Then([&] {
    screen.PushKey(kKeyCtrlPgUp);
    screen.PushKey(kKeyDown);
    screen.PushKey(kKeyDown);
  });
  program.Then([&] {
    EXPECT_EQ(window->viewer()->delta().y, 2);
    EXPECT_EQ(ViewerRow(0).substr(0, 8), " Line 3 ");
    const Point close_box = window->MakeGlobal({3, 0});
    screen.Click(close_box.x, close_box.y);
  });
  EXPECT_EQ(Run(), kCmCancel);
  // ExecuteDialog was given a plain pointer and the fixture still owns the window, so its state
  // can be read after the run.
  EXPECT_FALSE(window->GetState(kSfModal));
}

TEST_F(HelpWindowTest, ANarrowerWindowReflowsWrappedParagraphsAndKeepsReferencesInPlace) {
  Open(kStart);
  program.Then([&] {
    window->Locate(Rect(0, 0, 30, 18));
    // ViewerAttr reads cells off the screen, so the resized window has to be drawn before the
    // attribute checks below.
    program.Flush();
    // 26 columns now.
    EXPECT_EQ(window->viewer()->LineText(0), "The help window shows one");
    EXPECT_EQ(window->viewer()->LineText(1), "topic at a time. See Keys");
    EXPECT_EQ(window->viewer()->LineText(2), "and the Long topic.");
    EXPECT_EQ(window->viewer()->LineText(4), " Esc    close");
    EXPECT_EQ(window->viewer()->CrossRefPosition(0), (Point{21, 1}));
    EXPECT_EQ(window->viewer()->CrossRefPosition(1), (Point{8, 2}));
    EXPECT_EQ(ViewerAttr(21, 1), kSelectedAttr);
    EXPECT_EQ(ViewerAttr(8, 2), kKeywordAttr);
    EXPECT_EQ(ViewerAttr(7, 2), kNormalAttr);
    screen.PushKey(kKeyEsc);
  });
  EXPECT_EQ(Run(), kCmCancel);
}

TEST_F(HelpWindowTest, EscClosesAWindowThatIsNotModal) {
  // The program takes ownership here and the window goes away when it closes, so the test keeps no
  // pointer and asks the desktop for its current view instead.
  program.InsertWindow(std::make_unique<HelpWindow>(*file, kStart));
  program.Then([&] {
    EXPECT_NE(program.desktop()->current(), nullptr);
    screen.PushKey(kKeyEsc);
  });
  program.Then([&] { EXPECT_EQ(program.desktop()->current(), nullptr); });
  program.RunScript();
}

}  // namespace
}  // namespace ui
