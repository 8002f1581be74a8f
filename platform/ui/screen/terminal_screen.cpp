#include "platform/ui/screen/terminal_screen.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace ui {
namespace {

// Alternate screen, no line wrapping (so the last cell never scrolls), cursor hidden,
// application keypad, mouse buttons with drag in the SGR form, bracketed paste.
constexpr std::string_view kEnterSequence =
    "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b=\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?2004h\x1b[0m\x1b[2J";
// Everything above undone, in reverse order, and the cursor back in the terminal's own shape.
constexpr std::string_view kLeaveSequence =
    "\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b>\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

// A terminal reporting more than this is broken; the grids stay a sane size.
constexpr int kMaxColumns = 2000;
constexpr int kMaxRows = 1000;

constexpr int kFatalSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGBUS,  SIGFPE, SIGILL, SIGABRT};

// What the signal handlers need, kept where they can reach it without locks. Written only
// while no handler is installed or with the relevant flag telling the handler to keep off.
struct SignalState {
  volatile sig_atomic_t raw = 0;        // the terminal is in our mode and must be given back
  volatile sig_atomic_t suspended = 0;  // a child program has the terminal
  int in_fd = -1;
  int out_fd = -1;
  termios saved{};
  int wake_read = -1;
  int wake_write = -1;
  struct sigaction old[NSIG] {};
  bool installed[NSIG]{};
};
SignalState g_state;
bool g_open = false;
bool g_atexit_registered = false;

// Async-signal-safe: write() and tcsetattr() only.
void GiveTerminalBack() {
  if (!g_state.raw) return;
  g_state.raw = 0;
  ssize_t ignored = write(g_state.out_fd, kLeaveSequence.data(), kLeaveSequence.size());
  (void)ignored;
  tcsetattr(g_state.in_fd, TCSANOW, &g_state.saved);
}

void Wake(char what) {
  const int saved_errno = errno;
  ssize_t ignored = write(g_state.wake_write, &what, 1);
  (void)ignored;
  errno = saved_errno;
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
  // While a child program runs, a typed Ctrl+C or Ctrl+\ is meant for it alone.
  if ((sig == SIGINT || sig == SIGQUIT) && g_state.suspended) return;
  const int saved_errno = errno;
  GiveTerminalBack();
  sigaction(sig, &g_state.old[sig], nullptr);
  const bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
  // Returning from a real fault runs the faulting instruction again, now under the earlier
  // handler; a signal that was sent must be sent again.
  if (!fault || info == nullptr || info->si_code <= 0) raise(sig);
  errno = saved_errno;
}

void OnStopSignal(int) {
  const int saved_errno = errno;
  GiveTerminalBack();
  raise(SIGSTOP);
  errno = saved_errno;
}

void OnContinueSignal(int) { Wake('c'); }
void OnResizeSignal(int) { Wake('w'); }

void Install(int sig, void (*handler)(int), void (*action)(int, siginfo_t*, void*)) {
  struct sigaction old {};
  sigaction(sig, nullptr, &old);
  // A signal the user chose to ignore (nohup) stays ignored.
  if (old.sa_handler == SIG_IGN && action != nullptr) return;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  if (action != nullptr) {
    sa.sa_sigaction = action;
    sa.sa_flags = SA_SIGINFO;
  } else {
    sa.sa_handler = handler;
    sa.sa_flags = SA_RESTART;
  }
  g_state.old[sig] = old;
  g_state.installed[sig] = true;
  sigaction(sig, &sa, nullptr);
}

void InstallHandlers() {
  for (int sig : kFatalSignals) Install(sig, nullptr, OnFatalSignal);
  Install(SIGTSTP, OnStopSignal, nullptr);
  Install(SIGCONT, OnContinueSignal, nullptr);
  Install(SIGWINCH, OnResizeSignal, nullptr);
}

void RemoveHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!g_state.installed[sig]) continue;
    sigaction(sig, &g_state.old[sig], nullptr);
    g_state.installed[sig] = false;
  }
}

std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

termios RawMode(termios mode) {
  mode.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // ISIG off: Ctrl+C, Ctrl+Z and Ctrl+\ are keys of the program, as they were under DOS.
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  mode.c_cflag |= CS8;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

}  // namespace

ScreenMode DetectScreenMode(const char* term, const char* no_color, const char* colorterm) {
  const std::string_view name = term != nullptr ? term : "";
  const bool says_colour = colorterm != nullptr && *colorterm != 0;
  const bool colourless = name.empty() || name == "dumb" || name.substr(0, 2) == "vt" ||
                          EndsWith(name, "-m") || EndsWith(name, "-mono") || EndsWith(name, "-bw");
  if (colourless && !says_colour) return ScreenMode::kMonochrome;
  if (no_color != nullptr && *no_color != 0) return ScreenMode::kBlackWhite;
  return ScreenMode::kColor;
}

std::unique_ptr<TerminalScreen> TerminalScreen::Open(std::string* error) {
  if (g_open) {
    *error = "the terminal is already in use by another screen";
    return nullptr;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "standard input and output must be a terminal";
    return nullptr;
  }
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) {
    *error = "cannot read the terminal's settings";
    return nullptr;
  }
  int wake[2];
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    *error = "cannot create a pipe for signals";
    return nullptr;
  }
  g_state.wake_read = wake[0];
  g_state.wake_write = wake[1];
  const ScreenMode mode =
      DetectScreenMode(std::getenv("TERM"), std::getenv("NO_COLOR"), std::getenv("COLORTERM"));
  return std::unique_ptr<TerminalScreen>(
      new TerminalScreen(STDIN_FILENO, STDOUT_FILENO, saved, mode));
}

TerminalScreen::TerminalScreen(int in_fd, int out_fd, const termios& saved, ScreenMode mode)
    : in_fd_(in_fd), out_fd_(out_fd), encoder_(mode) {
  g_open = true;
  g_state.in_fd = in_fd;
  g_state.out_fd = out_fd;
  g_state.saved = saved;
  g_state.suspended = 0;
  if (!g_atexit_registered) {
    // exit() from anywhere, without this object being destroyed, still gives the terminal back.
    std::atexit(GiveTerminalBack);
    g_atexit_registered = true;
  }
  InstallHandlers();
  Enter();
  UpdateSize(/*force=*/true);
}

TerminalScreen::~TerminalScreen() {
  Leave();
  RemoveHandlers();
  close(g_state.wake_read);
  close(g_state.wake_write);
  g_state.wake_read = g_state.wake_write = -1;
  g_open = false;
}

void TerminalScreen::Enter() {
  // Marked first, so a signal arriving half-way still gives the terminal back.
  g_state.raw = 1;
  const termios raw = RawMode(g_state.saved);
  tcsetattr(in_fd_, TCSAFLUSH, &raw);
  Write(kEnterSequence);
  active_ = true;
  encoder_.Invalidate();
}

void TerminalScreen::Leave() {
  if (!active_) return;
  active_ = false;
  Write(kLeaveSequence);
  // Input not read yet (mouse reports, keys typed ahead) would land in the shell; drop it.
  tcsetattr(in_fd_, TCSAFLUSH, &g_state.saved);
  g_state.raw = 0;
}

bool TerminalScreen::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(out_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // Someone sharing the terminal made it non-blocking; wait until it takes more.
      pollfd out{out_fd_, POLLOUT, 0};
      if (poll(&out, 1, 1000) > 0) continue;
      return false;
    }
    if (n <= 0) return false;  // the terminal is gone
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool TerminalScreen::UpdateSize(bool force) {
  winsize ws{};
  int columns = drawn_.Columns() > 0 ? drawn_.Columns() : 80;
  int rows = drawn_.Rows() > 0 ? drawn_.Rows() : 25;
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    columns = std::min<int>(ws.ws_col, kMaxColumns);
    rows = std::min<int>(ws.ws_row, kMaxRows);
  }
  if (!force && columns == drawn_.Columns() && rows == drawn_.Rows()) return false;
  drawn_.Resize(columns, rows);
  encoder_.Resize(columns, rows);
  return true;
}

void TerminalScreen::QueueResize() {
  InputEvent event;
  event.kind = InputEvent::Kind::kResize;
  event.x = drawn_.Columns();
  event.y = drawn_.Rows();
  queue_.push_back(event);
}

void TerminalScreen::Put(int x, int y, std::span<const Cell> cells) { drawn_.Put(x, y, cells); }

void TerminalScreen::SetCursor(int x, int y, CursorShape shape) {
  cursor_x_ = x;
  cursor_y_ = y;
  cursor_shape_ = shape;
}

void TerminalScreen::Flush() {
  if (!active_) return;
  std::string bytes;
  encoder_.Encode(drawn_, cursor_x_, cursor_y_, cursor_shape_, &bytes);
  // What did not arrive is not shown; the next Flush sends everything again.
  if (!Write(bytes)) encoder_.Invalidate();
  last_flush_bytes_ = bytes.size();
}

void TerminalScreen::Suspend() {
  if (!active_) return;
  g_state.suspended = 1;
  Leave();
}

void TerminalScreen::Resume() {
  if (active_) return;
  Enter();
  g_state.suspended = 0;
  if (UpdateSize(/*force=*/false)) QueueResize();
  Flush();
}

void TerminalScreen::HandleWakeups() {
  char buffer[64];
  bool resized = false;
  bool continued = false;
  ssize_t n;
  while ((n = read(g_state.wake_read, buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      resized |= buffer[i] == 'w';
      continued |= buffer[i] == 'c';
    }
  }
  if (continued && active_) {
    // Back from a stop: the shell had the terminal in its own mode meanwhile.
    Enter();
    resized = true;
  }
  if (!resized || !active_) return;
  if (UpdateSize(/*force=*/false)) {
    QueueResize();
  } else {
    // Same size, but the terminal may have reflowed or cleared what it showed.
    encoder_.Invalidate();
    Flush();
  }
}

void TerminalScreen::Queue(std::vector<InputEvent>& events, std::int64_t now_ms) {
  for (InputEvent& event : events) {
    clicks_.Note(&event, now_ms);
    queue_.push_back(event);
  }
  events.clear();
}

void TerminalScreen::ReadInput(std::int64_t now_ms) {
  char buffer[4096];
  const ssize_t n = read(in_fd_, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    // The terminal hung up. Stop polling it, or every wait would return at once.
    input_closed_ = true;
    return;
  }
  std::vector<InputEvent> events;
  parser_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), &events);
  Queue(events, now_ms);
  last_input_ms_ = now_ms;
}

bool TerminalScreen::WaitEvent(InputEvent* out, int timeout_ms) {
  const std::int64_t start = NowMs();
  bool polled = false;  // even a zero timeout looks at the input once
  for (;;) {
    const std::int64_t now = NowMs();
    if (parser_.Waiting() && now - last_input_ms_ >= InputParser::kEscTimeoutMs) {
      std::vector<InputEvent> events;
      parser_.Timeout(&events);
      Queue(events, now);
    }
    if (queue_.empty()) {
      InputEvent repeat;
      if (clicks_.TakeAuto(now, &repeat)) queue_.push_back(repeat);
    }
    if (!queue_.empty()) {
      *out = queue_.front();
      queue_.pop_front();
      return true;
    }
    if (polled && timeout_ms >= 0 && now - start >= timeout_ms) return false;
    // The poll waits for whichever comes first: input, a signal, the caller's timeout, the end
    // of an Esc's silence, the next mouse repeat. With none of these it blocks indefinitely.
    std::int64_t wait = -1;
    if (timeout_ms >= 0) {
      wait = std::max<std::int64_t>(start + timeout_ms - now, 0);
    }
    const auto sooner = [&wait](std::int64_t ms) {
      if (ms >= 0 && (wait < 0 || ms < wait)) wait = ms;
    };
    if (parser_.Waiting()) {
      sooner(std::max<std::int64_t>(last_input_ms_ + InputParser::kEscTimeoutMs - now, 0));
    }
    sooner(clicks_.MsUntilAuto(now));
    pollfd fds[2] = {{g_state.wake_read, POLLIN, 0}, {in_fd_, POLLIN, 0}};
    const nfds_t count = input_closed_ || !active_ ? 1 : 2;
    const int ready = poll(fds, count, static_cast<int>(std::min<std::int64_t>(wait, 1 << 30)));
    polled = true;
    if (ready < 0 && errno != EINTR) return false;
    if (fds[0].revents & POLLIN) HandleWakeups();
    if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) ReadInput(NowMs());
  }
}

}  // namespace ui
