/*
 * Finds an executable file and runs it as a child process while the caller waits. RunChild
 * resolves the name through FindProgram before it touches the terminal, then forks, learns over a
 * pipe whether exec worked, and reaps the child. Once suspend has been called, both ways out of
 * the parent call resume first, so the terminal comes back even after a failed start.
 */
#include "platform/os/child_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace os {
namespace {

// Directories usually carry the execute bit too and would pass access alone, hence the test for a
// regular file.
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string BinaryDirectory() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "Vekodra.exe" gives "Vekodra.exe" and "vekodra"; a lower-case name without the suffix gives one
// entry, which saves a second look-up.
std::vector<std::string> Spellings(const std::string& name) {
  std::vector<std::string> result{name};
  std::string lower;
  for (char c : name)
    lower.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
  if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0) {
    lower.resize(lower.size() - 4);
  }
  if (lower != name) result.push_back(lower);
  return result;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  std::vector<std::string> directories{"."};
  if (std::string own = BinaryDirectory(); !own.empty()) directories.push_back(own);
  if (const char* path = std::getenv("PATH")) {
    std::string entries = path;
    std::size_t start = 0;
    // With <=, a trailing colon still yields one last empty entry, which means the current
    // directory.
    while (start <= entries.size()) {
      const std::size_t colon = entries.find(':', start);
      const std::string dir =
          entries.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      directories.push_back(dir.empty() ? "." : dir);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  // Directories form the outer loop, so either spelling in an earlier directory wins over both in
  // a later one.
  for (const std::string& dir : directories) {
    for (const std::string& spelling : Spellings(name)) {
      const std::string candidate = dir + "/" + spelling;
      if (IsExecutableFile(candidate)) return candidate;
    }
  }
  return {};
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::function<void()>& suspend, const std::function<void()>& resume) {
  ChildResult result;
  const std::string path = FindProgram(program);
  if (path.empty()) {
    result.error = "program not found: " + program;
    return result;
  }
  std::vector<std::string> argv_strings{path};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer to the strings in argv_strings, which must stay unchanged until exec.
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  // A pipe closed on exec tells the parent whether exec succeeded.
  int status_pipe[2];
  if (pipe2(status_pipe, O_CLOEXEC) != 0) {
    result.error = std::string("cannot start ") + program + ": " + std::strerror(errno);
    return result;
  }
  if (suspend) suspend();
  const pid_t pid = fork();
  if (pid == 0) {
    close(status_pipe[0]);
    execv(path.c_str(), argv.data());
    const int error = errno;
    (void)!write(status_pipe[1], &error, sizeof error);
    // _exit skips the exit handlers and stream buffers inherited from the parent, which must not
    // run or be flushed twice.
    _exit(127);
  }
  // The parent's write end must be closed before the read below, or that read would never see end
  // of file after a successful exec.
  close(status_pipe[1]);
  if (pid < 0) {
    close(status_pipe[0]);
    result.error = std::string("cannot start ") + program + ": " + std::strerror(errno);
    if (resume) resume();
    return result;
  }
  int exec_error = 0;
  ssize_t got;
  do {
    got = read(status_pipe[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  close(status_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (resume) resume();
  // A whole int is the errno of a failed exec; after a successful one the read returns 0.
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    result.error = std::string("cannot start ") + program + ": " + std::strerror(exec_error);
    return result;
  }
  result.started = true;
  // A child killed by signal 9 gives 137, as in a shell.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace os
