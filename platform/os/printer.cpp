/*
 * Sends raw bytes to a device or to the standard input of a print command through one file
 * descriptor. Begin opens the target and sets fd_, and child_ too when it starts a command; Write
 * returns false unless a job is open; End closes the descriptor and then waits for the child. The
 * destructor and a new Begin end a job that is still open.
 */
#include "platform/os/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/child_program.h"

namespace os {

Printer::Printer() {
  const char* value = std::getenv("VANTARO_PRINTER");
  target_ = (value != nullptr && *value != '\0') ? value : "lp";
}

Printer::Printer(std::string target) : target_(std::move(target)) {}

Printer::~Printer() {
  if (fd_ >= 0) End();
}

bool Printer::IsDevice() const { return target_.rfind("/dev/", 0) == 0; }

// Quotes have no meaning here, so a word cannot contain a blank. Runs of blanks give no empty
// words.
std::vector<std::string> Printer::CommandWords() const {
  std::vector<std::string> words;
  std::string word;
  for (char c : target_) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

bool Printer::IsReady() const {
  if (IsDevice()) {
    // O_NONBLOCK keeps this check from hanging on a device that is not ready; Begin opens without
    // it, so that writes wait for the device.
    const int fd = open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    close(fd);
    return true;
  }
  const std::vector<std::string> words = CommandWords();
  return !words.empty() && !FindProgram(words[0]).empty();
}

bool Printer::Begin() {
  error_.clear();
  if (fd_ >= 0) End();
  if (IsDevice()) {
    fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) error_ = target_ + ": " + std::strerror(errno);
    return fd_ >= 0;
  }
  std::vector<std::string> words = CommandWords();
  const std::string path = words.empty() ? std::string() : FindProgram(words[0]);
  if (path.empty()) {
    error_ = "printer command not found: " + target_;
    return false;
  }
  int pipe_fds[2];
  // Close-on-exec matters for the write end: a command that kept its own copy would never see the
  // end of its input, and End would wait forever.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    error_ = std::string("printer: ") + std::strerror(errno);
    return false;
  }
  words[0] = path;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // dup2 leaves close-on-exec off on the copy, so standard input survives the exec.
    dup2(pipe_fds[0], STDIN_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      dup2(null_fd, STDOUT_FILENO);
      dup2(null_fd, STDERR_FILENO);
    }
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(pipe_fds[0]);
  if (pid < 0) {
    close(pipe_fds[1]);
    error_ = std::string("printer: ") + std::strerror(errno);
    return false;
  }
  child_ = pid;
  fd_ = pipe_fds[1];
  return true;
}

bool Printer::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  // A printer command that ended early must not kill us with SIGPIPE.
  struct sigaction ignore {
  }, previous{};
  // While the signal is ignored, a broken pipe shows up as a failed write. The setting covers the
  // whole process, so the previous one is put back afterwards.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  bool ok = true;
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = target_ + ": " + std::strerror(errno);
      ok = false;
      break;
    }
    // write may take only part of the bytes, so the loop goes on with what remains.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  sigaction(SIGPIPE, &previous, nullptr);
  return ok;
}

bool Printer::End() {
  bool ok = true;
  if (fd_ >= 0) {
    // Closing must come before the wait, because a command that reads to the end of its input
    // would otherwise never finish.
    if (close(fd_) != 0) ok = false;
    fd_ = -1;
  }
  if (child_ > 0) {
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    // Death by a signal counts as failure, and so does the 127 from a failed exec, which Begin
    // does not notice.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      error_ = "printer command failed: " + target_;
      ok = false;
    }
  }
  return ok;
}

}  // namespace os
