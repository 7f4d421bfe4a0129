/*
 * Runs a test body in a forked child that writes to a log file, and puts a wait status into words.
 */
#include "support/logged_child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace lxtest {

pid_t startLoggedChild(const std::string& log, const std::function<void()>& body) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
      if (out > 2) close(out);
    }
    body();
    // Skips the exit handlers and stdio buffers copied from the parent, so body must flush what it
    // printed.
    _exit(0);
  }
  return pid;
}

std::string exitText(int status) {
  return WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                             : "exit " + std::to_string(WEXITSTATUS(status));
}

}  // namespace lxtest
