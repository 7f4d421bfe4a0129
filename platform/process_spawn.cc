#include "platform/process_spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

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

}  // namespace

pid_t spawnProcess(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) {
    errno = EINVAL;
    return -1;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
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
  int r = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (r != 0) {
    errno = r;
    return -1;
  }
  return pid;
}

int waitProcess(pid_t pid) {
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, 0) == pid) break;
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool spawnDetached(const std::vector<std::string>& argv) {
  Detached& d = detached();
  std::lock_guard<std::mutex> guard(d.mutex);
  for (size_t i = 0; i < d.running.size();) {
    int status;
    pid_t r = waitpid(d.running[i], &status, WNOHANG);
    if (r == d.running[i] || (r < 0 && errno == ECHILD)) {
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
