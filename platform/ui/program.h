// The program: the root group that owns the screen. It holds the desktop, the menu bar and the
// status line, turns the back end's input into events, runs the main event loop with idle
// processing, and draws into the back end.
//
// A program is built on a back end it does not own (the terminal or the test screen) and with
// factories for its three standard views, each of which may return null:
//
//   ui::Program::Parts parts;
//   parts.status_line = [](ui::Rect r) { r.a.y = r.b.y - 1; return MakeMyStatusLine(r); };
//   ui::Program program(screen, std::move(parts));
//   program.Run();
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "platform/ui/back_end.h"
#include "platform/ui/group.h"

namespace ui {

class Desktop;

// What the application asks of its status line beyond being a view: to follow the help context
// in focus (and the enabled commands) on every idle step, redrawing only when they changed. The
// program also calls Update() just before it shows the status line a key or a press, so the key
// is matched against the context now in focus.
class StatusLineBase : public View {
 public:
  using View::View;
  virtual void Update() = 0;
};

class Program : public Group {
 public:
  // Each factory gets the whole screen's extent and returns its view with its own bounds.
  struct Parts {
    std::function<std::unique_ptr<StatusLineBase>(Rect)> status_line;
    std::function<std::unique_ptr<View>(Rect)> menu_bar;
    // Default: a Desktop between the menu bar's row and the status line's row.
    std::function<std::unique_ptr<Desktop>(Rect)> desktop;
  };

  // The back end must outlive the program. Only one program exists at a time.
  Program(BackEnd& back_end, Parts parts);
  explicit Program(BackEnd& back_end) : Program(back_end, Parts{}) {}
  ~Program() override;

  // The running program, or null.
  static Program* Instance() { return instance_; }

  BackEnd& back_end() const { return back_end_; }
  ScreenMode screen_mode() const { return back_end_.Mode(); }
  Desktop* desktop() const { return desktop_; }
  View* menu_bar() const { return menu_bar_; }
  StatusLineBase* status_line() const { return status_line_; }

  // Draws everything and runs the event loop until EndModal (the quit command does that);
  // returns the ending command.
  virtual std::uint16_t Run();
  // Runs a view modally on the desktop (on the program when there is none); returns its ending
  // command, kCmCancel when it is not valid. The view stays owned by the caller.
  std::uint16_t ExecuteDialog(View* dialog);
  // Inserts a window into the desktop when it is valid; destroys it and returns null otherwise.
  View* InsertWindow(std::unique_ptr<View> window);

  // Called whenever no event is waiting. The default updates the status line and broadcasts
  // kCmCommandSetChanged after a change of the enabled commands. Overrides call it first.
  virtual void Idle();
  void GetEvent(Event& event) override;
  // Queues the event; events put in one step come back in the order they were put.
  void PutEvent(const Event& event) override;
  // For a long operation that runs in its own loop: whether the user has pressed Esc. Reads the
  // input that is waiting, without waiting for more; every other event is kept, in order, for
  // the event loop, so nothing typed meanwhile is lost. The Esc itself is taken.
  bool EscPressed();
  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;
  // Blanks the cells no view covers (after a menu bar went, say), then draws the views.
  void Draw() override;

  // Replaces the menu bar (the old one is destroyed; null leaves the program without one). The
  // desktop keeps its bounds. Returns the new menu bar.
  View* SetMenuBar(std::unique_ptr<View> menu_bar);

  // Hands the terminal to a child program and takes it back, redrawing everything.
  void Suspend();
  void Resume();
  // Relays out for a new screen size (grow modes) and redraws.
  void SetScreenSize(int columns, int rows);

  // Sends what was drawn to the terminal, with the cursor of the focused view.
  void Flush();

  // How long the loop blocks in the back end when idle, in milliseconds. Every event is followed
  // by an idle step anyway; this only paces what changes by itself (the free memory shown), so
  // an idle program wakes twice a second. The back end keeps its own timers (Esc, mouse repeat).
  static constexpr int kIdleWaitMs = 500;

 private:
  static bool ToEvent(const InputEvent& in, Event* out);

  static Program* instance_;
  BackEnd& back_end_;
  Desktop* desktop_ = nullptr;
  View* menu_bar_ = nullptr;
  StatusLineBase* status_line_ = nullptr;
  // Events put back by views, taken before new input, oldest first.
  std::deque<Event> pending_;
};

}  // namespace ui
