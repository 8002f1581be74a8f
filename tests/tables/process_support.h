// Other stations as real processes: a forked child runs a function and reports through a pipe.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace tables::testing {

class ChildProcess {
 public:
  // Runs `body` in a child; it may call Report() to send one line to the parent and then go on.
  // The child's exit code is what body returns.
  explicit ChildProcess(const std::function<int(ChildProcess&)>& body) {
    int to_parent[2];
    int to_child[2];
    if (pipe(to_parent) != 0 || pipe(to_child) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(to_parent[0]);
      close(to_child[1]);
      write_fd_ = to_parent[1];
      read_fd_ = to_child[0];
      const int rc = body(*this);
      _exit(rc);
    }
    close(to_parent[1]);
    close(to_child[0]);
    read_fd_ = to_parent[0];
    write_fd_ = to_child[1];
  }
  ~ChildProcess() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (read_fd_ >= 0) close(read_fd_);
    if (write_fd_ >= 0) close(write_fd_);
  }

  // Child: sends a line. Parent: Receive() reads it (empty when the other side ended).
  void Report(const std::string& line) {
    const std::string s = line + "\n";
    ssize_t ignored = write(write_fd_, s.data(), s.size());
    (void)ignored;
  }
  std::string Receive() {
    std::string line;
    char c;
    while (read(read_fd_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }
  // Parent: tells the child to go on (it waits with Receive()).
  void Release() { Report("go"); }

  void Kill() { kill(pid_, SIGKILL); }
  // Exit code, or 128 + signal.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int read_fd_ = -1;
  int write_fd_ = -1;
  bool waited_ = false;
};

}  // namespace tables::testing
