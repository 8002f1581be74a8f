// Starting another program with the terminal handed over to it.
//
// Programs run directly (fork and exec, never through a shell), so a name or an argument can not
// change what is run. The caller's `suspend` and `resume` hand the terminal over and take it back.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace os {

struct ChildResult {
  bool started = false;
  int exit_code = -1;  // when started and it exited normally
  std::string error;   // when not started: one line, UTF-8
};

// Finds a program by a bare name as the builders are named ("Vekodra.exe"): in the current
// directory, in the directory of the running binary, then on PATH; each as given, then in lower
// case without ".exe". A name holding a slash is taken as a path. Empty when nothing is found.
std::string FindProgram(const std::string& name);

// Runs `program` (a path or a name for FindProgram) with `args`, waits for it to end.
// suspend() is called before the child starts and resume() after it ended (also when it failed
// to start after suspend).
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::function<void()>& suspend = {},
                     const std::function<void()>& resume = {});

}  // namespace os
