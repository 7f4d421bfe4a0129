/*
 * Starts child processes from an argument list and collects their exit status. spawnWith launches
 * for all three ways of starting and returns a pid, or -1 with errno set. runProcessOutput reads
 * standard output through a pipe and then waits, while spawnDetached returns at once and lists the
 * pid under a mutex. Finished detached children are collected only by a later spawnDetached call.
 */
#include "platform/process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

extern char** environ;

namespace lx {
namespace {

struct Detached {
  std::mutex mutex;
  std::vector<pid_t> running;  // guarded by mutex
};

Detached& detached() {
  static Detached d;
  return d;
}

// Starts argv with the file actions given (may be null).
pid_t spawnWith(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions) {
  if (argv.empty() || argv[0].empty()) {
    errno = EINVAL;
    return -1;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers borrow argv's strings, which outlive the spawn call; the cast only suits the C
  // signature.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The child starts with no blocked signals and default handling of the
  // ones a parent commonly ignores.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int r = posix_spawnp(&pid, args[0], actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (r != 0) {
    // posix_spawnp returns its error instead of setting errno, so it is copied for the callers.
    errno = r;
    return -1;
  }
  return pid;
}

}  // namespace

pid_t spawnProcess(const std::vector<std::string>& argv) { return spawnWith(argv, nullptr); }

int runProcessOutput(const std::vector<std::string>& argv, std::string* output) {
  output->clear();
  int fds[2];
  // O_CLOEXEC closes both pipe ends in the child, while the copy dup2 makes on standard output
  // stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  pid_t pid = spawnWith(argv, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // Without this close the parent would hold a write end itself and the read loop would never see
  // end of file.
  close(fds[1]);
  if (pid < 0) {
    int saved = errno;
    close(fds[0]);
    errno = saved;
    return -1;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) {
      output->append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  // Waiting comes after draining, since a child blocked on a full pipe would never exit.
  return waitProcess(pid);
}

int waitProcess(pid_t pid) {
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, 0) == pid) break;
    if (errno != EINTR) return -1;
  }
  // Death by signal gives -1, the same as a failed wait.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool spawnDetached(const std::vector<std::string>& argv) {
  Detached& d = detached();
  std::lock_guard<std::mutex> guard(d.mutex);
  for (size_t i = 0; i < d.running.size();) {
    int status;
    pid_t r = waitpid(d.running[i], &status, WNOHANG);
    // A result of 0 means still running; ECHILD means the child was already collected elsewhere.
    if (r == d.running[i] || (r < 0 && errno == ECHILD)) {
      // The last pid fills the gap and i stays put, so the moved pid is checked next.
      d.running[i] = d.running.back();
      d.running.pop_back();
    } else {
      ++i;
    }
  }
  pid_t pid = spawnProcess(argv);
  if (pid < 0) return false;
  d.running.push_back(pid);
  return true;
}

}  // namespace lx
