// The real terminal: raw mode on the controlling terminal, the alternate screen, UTF-8 output of
// the cells that changed, the xterm SGR mouse, application keypad, resizing. A small termios
// layer of our own (see README.md for why not curses).
//
// The terminal is given back on every way out: the destructor, exit(), SIGTERM, SIGINT, SIGHUP,
// SIGQUIT and the crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), after which the
// signal takes its earlier course (a crash still dumps core or reaches a sanitizer's report).
// SIGTSTP gives the terminal back and stops; SIGCONT takes it again and redraws.
//
// Only one TerminalScreen may be open at a time: the signal handlers share one saved state.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>

#include "platform/ui/back_end.h"
#include "platform/ui/screen/cell_grid.h"
#include "platform/ui/screen/input_parser.h"
#include "platform/ui/screen/mouse_clicks.h"
#include "platform/ui/screen/output_encoder.h"

namespace ui {

// The screen mode for a terminal of type term (the TERM variable) with the NO_COLOR and
// COLORTERM variables as given (nullptr when unset): kMonochrome when the terminal has no
// colours (no TERM, "dumb", the VT terminals, names ending in "-m", "-mono" or "-bw", unless
// COLORTERM says otherwise), else kBlackWhite when NO_COLOR is set and not empty, else kColor.
ScreenMode DetectScreenMode(const char* term, const char* no_color, const char* colorterm);

class TerminalScreen final : public BackEnd {
 public:
  // Takes over the terminal on standard input and output. Returns nullptr and sets *error when
  // they are not a terminal or another TerminalScreen is open.
  static std::unique_ptr<TerminalScreen> Open(std::string* error);

  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;
  // Gives the terminal back as it was found.
  ~TerminalScreen() override;

  int Columns() const override { return drawn_.Columns(); }
  int Rows() const override { return drawn_.Rows(); }
  ScreenMode Mode() const override { return encoder_.Mode(); }
  void Put(int x, int y, std::span<const Cell> cells) override;
  void SetCursor(int x, int y, CursorShape shape) override;
  void Flush() override;
  void Invalidate() override { encoder_.Invalidate(); }
  // Blocks in poll() while there is nothing to do, so an idle program uses no CPU. A lone Esc is
  // delivered about InputParser::kEscTimeoutMs after it was typed.
  bool WaitEvent(InputEvent* out, int timeout_ms) override;
  // Gives the terminal back (cooked mode, main screen) for a child program. While suspended,
  // SIGINT and SIGQUIT typed at the child do not end this program, and Flush draws nothing.
  void Suspend() override;
  void Resume() override;

  // Bytes written by the last Flush.
  std::size_t LastFlushBytes() const { return last_flush_bytes_; }

 private:
  TerminalScreen(int in_fd, int out_fd, const termios& saved, ScreenMode mode);
  void Enter();
  void Leave();
  // Writes all of bytes; false when the terminal did not take them.
  bool Write(std::string_view bytes);
  // Reads the terminal's size; true when the grids were resized (always, when force).
  bool UpdateSize(bool force);
  // Queues kResize with the new size in x and y.
  void QueueResize();
  void HandleWakeups();
  void ReadInput(std::int64_t now_ms);
  void Queue(std::vector<InputEvent>& events, std::int64_t now_ms);

  int in_fd_;
  int out_fd_;
  bool active_ = false;  // raw mode and the alternate screen are on
  bool input_closed_ = false;
  CellGrid drawn_;
  OutputEncoder encoder_;
  InputParser parser_;
  MouseClicks clicks_;
  std::deque<InputEvent> queue_;
  std::int64_t last_input_ms_ = 0;
  int cursor_x_ = 0;
  int cursor_y_ = 0;
  CursorShape cursor_shape_ = CursorShape::kHidden;
  std::size_t last_flush_bytes_ = 0;
};

}  // namespace ui
