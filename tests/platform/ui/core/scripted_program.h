// A program for headless tests: each step runs when the loop has handled every queued input and
// goes idle, so a step can read the screen (flushed just before it) and queue the next keys. When
// the steps run out, the program cancels whatever dialog is open and quits, so a test that forgot
// to finish cannot hang.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/commands.h"
#include "platform/ui/program.h"
#include "platform/ui/status_line.h"

namespace ui::testing {

// Base is Program or a program class derived from it.
template <typename Base = Program>
class Scripted : public Base {
 public:
  using Base::Base;

  // Adds a step; steps run in order, one per idle call.
  Scripted& Then(std::function<void()> step) {
    steps_.push_back(std::move(step));
    return *this;
  }
  int idle_calls() const { return idle_calls_; }
  // True when the program had to end the run itself because the steps ran out.
  bool ran_out() const { return ran_out_; }

  void Idle() override {
    Base::Idle();
    ++idle_calls_;
    if (next_ < steps_.size()) {
      this->Flush();
      steps_[next_++]();
      return;
    }
    ran_out_ = true;
    if (++winding_down_ > 1000) {
      std::fprintf(stderr, "ScriptedProgram: the run does not end\n");
      std::abort();
    }
    // Alternately end a modal dialog and the program itself.
    this->PutEvent(Event::Command(winding_down_ % 2 == 1 ? kCmCancel : kCmQuit));
  }

  // Runs the steps and then quits: the usual end of a test script.
  std::uint16_t RunScript() {
    Then([this] { this->PutEvent(Event::Command(kCmQuit)); });
    return this->Run();
  }

 private:
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
  int idle_calls_ = 0;
  int winding_down_ = 0;
  bool ran_out_ = false;
};

using ScriptedProgram = Scripted<Program>;

// Program parts with a status line of type Line (StatusLine or a derived one) on the bottom row.
template <typename Line = StatusLine>
Program::Parts PartsWithStatusLine(std::vector<StatusDef> defs) {
  Program::Parts parts;
  parts.status_line = [defs = std::move(defs)](Rect r) {
    r.a.y = r.b.y - 1;
    return std::make_unique<Line>(r, defs);
  };
  return parts;
}

}  // namespace ui::testing
