// Runs the terminal probe inside a private tmux server and drives it as a user would: keys,
// mouse, resizing, signals. Skipped where tmux is not installed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

std::string Shell(const std::string& command) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return output;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
    output.append(buffer.data(), n);
  return output;
}

class TerminalSmokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    char dir_template[] = "/tmp/vantaro_tmux_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    tmux_ = "tmux -f /dev/null -S " + dir_ + "/socket ";
    // A shell around the probe tells how it ended and keeps the pane open for inspection.
    const std::string start = tmux_ + "new-session -d -x 80 -y 25 -e TERM=tmux-256color \"sh -c '" +
                              std::string(VANTARO_TERMINAL_PROBE) + "; echo exit=\\$?; sleep 60'\"";
    ASSERT_EQ(system(start.c_str()), 0);
    // Everything the probe writes from here on, to check how it leaves the terminal.
    Shell(tmux_ + "pipe-pane -o 'cat >> " + dir_ + "/output'");
    ASSERT_TRUE(WaitFor(1, "ready")) << Screen();
  }

  void TearDown() override {
    if (tmux_.empty()) return;
    Shell(tmux_ + "kill-server 2>/dev/null");
    Shell("rm -rf '" + dir_ + "'");
  }

  std::string Screen() { return Shell(tmux_ + "capture-pane -p"); }
  std::string Row(int y) {
    const std::string all = Screen();
    std::size_t start = 0;
    for (int i = 0; i < y && start != std::string::npos; ++i) {
      start = all.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return "";
    return all.substr(start, all.find('\n', start) - start);
  }
  std::string Format(const std::string& format) {
    std::string value = Shell(tmux_ + "display-message -p '" + format + "'");
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  // Polls row y until it starts with the text, for up to two seconds.
  bool WaitFor(int y, const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (Row(y).rfind(text, 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Waits up to two seconds for the probe to end; returns its exit status as the shell tells
  // it ("0", "143" after SIGTERM, ...), "" when it does not end.
  std::string WaitForExit() {
    for (int i = 0; i < 200; ++i) {
      const std::string all = Screen();
      const std::size_t at = all.find("exit=");
      if (at != std::string::npos) return all.substr(at + 5, all.find('\n', at) - at - 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  }
  void Send(const std::string& keys) { Shell(tmux_ + "send-keys " + keys); }
  // Sends bytes as they are, escapes included (printf decodes \033).
  void SendBytes(const std::string& printf_text) {
    Shell(tmux_ + "send-keys -l \"$(printf '" + printf_text + "')\"");
  }

  // After the program ends the terminal must be as the shell left it.
  void ExpectTerminalGivenBack() {
    EXPECT_EQ(Format("#{alternate_on}"), "0");
    EXPECT_EQ(Format("#{mouse_any_flag}"), "0");
    EXPECT_EQ(Format("#{keypad_flag}"), "0");
    // The cursor shown again, wrapping back on and the main screen after the last drawing.
    const std::string output = Output();
    const std::size_t leave = output.rfind("\x1b[?25h\x1b[?7h\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos);
    const std::size_t enter = output.rfind("\x1b[?1049h");  // may precede the capture
    EXPECT_TRUE(enter == std::string::npos || enter < leave);
  }
  // The probe's process, the child of the shell around it.
  std::string ProbePid() {
    std::string pid = Shell("pgrep -P " + Format("#{pane_pid}"));
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    return pid;
  }
  bool WaitForFormat(const std::string& format, const std::string& value) {
    for (int i = 0; i < 200; ++i) {
      if (Format(format) == value) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::string Output() { return Shell("cat '" + dir_ + "/output'"); }

  std::string dir_;
  std::string tmux_;
};

TEST_F(TerminalSmokeTest, DrawsBoxAndCyrillicCharactersInTheAlternateScreen) {
  EXPECT_EQ(Row(0).substr(0, std::string("╔═ Опции ═╗").size()), "╔═ Опции ═╗");
  EXPECT_EQ(Format("#{alternate_on}"), "1");
  EXPECT_EQ(Format("#{mouse_sgr_flag}"), "1");
  EXPECT_EQ(Format("#{keypad_flag}"), "1");
}

TEST_F(TerminalSmokeTest, DeliversKeysAsTheirClassicCodes) {
  struct Case {
    const char* keys;  // as tmux send-keys names them
    const char* row;
  };
  const Case cases[] = {
      {"F1", "key 3b00"},    {"F12", "key 8600"},
      {"Up", "key 4800"},    {"C-Left", "key 7300 shift 04"},
      {"IC", "key 5200"},    {"DC", "key 5300"},
      {"BTab", "key 0f00"},  {"M-x", "key 2d00"},
      {"KP+", "key 4e2b"},   {"+", "key 0d2b"},
      {"Enter", "key 1c0d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // A key that repeats the last one would not show; a plain key in between tells them apart.
    Send("a");
    ASSERT_TRUE(WaitFor(2, "key 1e61"));
    Send(c.keys);
    EXPECT_TRUE(WaitFor(2, c.row)) << Row(2);
  }
  Send("-l й");
  EXPECT_TRUE(WaitFor(2, "key 10a9")) << Row(2);
  Send("Escape");
  EXPECT_TRUE(WaitFor(2, "key 011b")) << "a lone Esc arrives after a short silence";
  Send("C-q");  // the probe ends on Ctrl+Q
  EXPECT_EQ(WaitForExit(), "0");
  EXPECT_NE(Screen().find("probe ended"), std::string::npos) << Screen();
  ExpectTerminalGivenBack();
}

TEST_F(TerminalSmokeTest, DeliversMouseClicksAndDoubleClicks) {
  SendBytes("\\033[<0;5;3M");
  EXPECT_TRUE(WaitFor(2, "mouse 2 at 4,2 buttons 1 double 0")) << Row(2);
  SendBytes("\\033[<0;5;3m\\033[<0;5;3M");
  EXPECT_TRUE(WaitFor(2, "mouse 2 at 4,2 buttons 1 double 1")) << Row(2);
  EXPECT_TRUE(WaitFor(2, "mouse 5 at 4,2 buttons 1")) << "a held button repeats: " << Row(2);
  SendBytes("\\033[<0;5;3m");
  EXPECT_TRUE(WaitFor(2, "mouse 3 at 4,2 buttons 0")) << Row(2);
}

TEST_F(TerminalSmokeTest, ReportsANewSizeAndRedraws) {
  Shell(tmux_ + "resize-window -x 100 -y 30");
  EXPECT_TRUE(WaitFor(2, "resize 100x30")) << Row(2);
  EXPECT_TRUE(WaitFor(1, "ready"));
}

TEST_F(TerminalSmokeTest, GivesTheTerminalBackOnSigterm) {
  const std::string pid = ProbePid();
  ASSERT_FALSE(pid.empty());
  Shell("kill -TERM " + pid);
  EXPECT_EQ(WaitForExit(), "143") << "the signal still ends the program";
  ExpectTerminalGivenBack();
}

TEST_F(TerminalSmokeTest, GivesTheTerminalBackWhenStoppedAndTakesItAgainWhenContinued) {
  const std::string pid = ProbePid();
  ASSERT_FALSE(pid.empty());
  Shell("kill -TSTP " + pid);
  EXPECT_TRUE(WaitForFormat("#{alternate_on}", "0"));
  EXPECT_EQ(Format("#{mouse_any_flag}"), "0");
  Shell("kill -CONT " + pid);
  EXPECT_TRUE(WaitForFormat("#{alternate_on}", "1"));
  EXPECT_TRUE(WaitFor(0, "╔═ Опции ═╗")) << "everything is drawn again: " << Screen();
  Send("F3");
  EXPECT_TRUE(WaitFor(2, "key 3d00"));
}

TEST_F(TerminalSmokeTest, GivesTheTerminalBackOnACrash) {
  Send("C-k");
  const std::string status = WaitForExit();
  EXPECT_NE(status, "") << "the crash still ends the program";
  EXPECT_NE(status, "0");
  ExpectTerminalGivenBack();
}

TEST_F(TerminalSmokeTest, HandsTheTerminalToAChildAndRedrawsAfterwards) {
  Send("C-s");
  ASSERT_TRUE(WaitFor(1, "ready"));
  for (int i = 0; i < 200 && Output().find("child ran") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string output = Output();
  const std::size_t child = output.find("child ran");
  ASSERT_NE(child, std::string::npos);
  EXPECT_LT(output.rfind("\x1b[?1049l", child), child) << "the main screen for the child";
  EXPECT_NE(output.find("\x1b[?1049h", child), std::string::npos) << "then the program's again";
  EXPECT_TRUE(WaitForFormat("#{alternate_on}", "1"));
  EXPECT_TRUE(WaitFor(0, "╔═ Опции ═╗")) << "everything is drawn again: " << Screen();
  Send("F2");
  EXPECT_TRUE(WaitFor(2, "key 3c00")) << "and keys arrive again";
}

}  // namespace
