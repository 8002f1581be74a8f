/*
 * Checks how the screen mode is chosen from the values of TERM, NO_COLOR and COLORTERM. They are
 * passed as arguments, with a null pointer for an unset variable, so the test never touches the
 * real environment.
 */
#include "platform/ui/screen/terminal_screen.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(TerminalScreen, ChoosesTheScreenModeFromTheEnvironment) {
  struct Case {
    const char* term;
    const char* no_color;
    const char* colorterm;
    ScreenMode mode;
  };
  // The rows pin the precedence: a terminal without colours stays monochrome even when NO_COLOR is
  // set, and a non-empty NO_COLOR wins over COLORTERM. COLORTERM can in turn give colour to a name
  // such as vt220.
  const Case cases[] = {
      {"xterm-256color", nullptr, nullptr, ScreenMode::kColor},
      {"screen", nullptr, nullptr, ScreenMode::kColor},
      {"tmux-256color", "", nullptr, ScreenMode::kColor},  // an empty NO_COLOR does not count
      {"xterm-256color", "1", nullptr, ScreenMode::kBlackWhite},
      {"linux", "yes", "truecolor", ScreenMode::kBlackWhite},
      {"dumb", nullptr, nullptr, ScreenMode::kMonochrome},
      {"dumb", "1", nullptr, ScreenMode::kMonochrome},  // no colours beats no colour wanted
      {nullptr, nullptr, nullptr, ScreenMode::kMonochrome},
      {"", nullptr, nullptr, ScreenMode::kMonochrome},
      {"vt100", nullptr, nullptr, ScreenMode::kMonochrome},
      {"vt220", nullptr, "truecolor", ScreenMode::kColor},
      {"xterm-mono", nullptr, nullptr, ScreenMode::kMonochrome},
      {"linux-m", nullptr, nullptr, ScreenMode::kMonochrome},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.term ? c.term : "(no TERM)")
                                    << " NO_COLOR=" << (c.no_color ? c.no_color : "(unset)"));
    EXPECT_EQ(DetectScreenMode(c.term, c.no_color, c.colorterm), c.mode);
  }
}

}  // namespace
}  // namespace ui
