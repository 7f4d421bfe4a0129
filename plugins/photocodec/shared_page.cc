#include "plugins/photocodec/shared_page.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <new>

#include "plugins/photocodec/if_types.h"

namespace lx {

namespace {

// The child's word to the host, at the start of the mapping: it is set only
// after a decode that succeeded, so a child that dies or is reaped by
// someone else never counts as a success.
using StatusWord = std::atomic<uint32_t>;
constexpr uint32_t kDecoded = 0x50414745;
// Room for the status word that keeps the pixels aligned for the codec.
constexpr size_t kStatusBytes = 64;
static_assert(StatusWord::is_always_lock_free);

constexpr int kChildFailed = 1;

// Base and per-byte allowance of a child's decode.
constexpr int64_t kBaseTimeLimitMs = 10000;
constexpr int64_t kBytesPerMs = 10000;

StatusWord* statusOf(void* mapping) { return static_cast<StatusWord*>(mapping); }

// Makes the child end quietly on a fault: the faults' default actions
// instead of any handler the host set, no core file, and no output to the
// host's terminal or logs. It also ends with the host.
void quietChild(pid_t host) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != host) _exit(kChildFailed);
  struct rlimit noCore {
    0, 0
  };
  setrlimit(RLIMIT_CORE, &noCore);
  sigset_t faults;
  sigemptyset(&faults);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) {
    signal(sig, SIG_DFL);
    sigaddset(&faults, sig);
  }
  sigprocmask(SIG_UNBLOCK, &faults, nullptr);
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (null > STDERR_FILENO) close(null);
  }
}

// How a wait for a child ended.
enum class Wait { kEnded, kKilled, kUnwatched };

// Waits until the child has ended or timeLimitMs have passed, and kills it
// then. kUnwatched when the child cannot be watched without reaping it.
Wait awaitChild(pid_t pid, int32_t timeLimitMs) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return Wait::kUnwatched;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
  Wait result = Wait::kKilled;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd watch{pidfd, POLLIN, 0};
    int ready = poll(&watch, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready > 0) {
      result = Wait::kEnded;
      break;
    }
    if (ready == 0 || errno != EINTR) break;
  }
  if (result == Wait::kKilled) syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
  close(pidfd);
  return result;
}

}  // namespace

std::unique_ptr<SharedPage> SharedPage::create(size_t bytes) {
  if (bytes > SIZE_MAX - kStatusBytes) return nullptr;
  size_t mappingBytes = kStatusBytes + bytes;
  void* mapping = mmap(nullptr, mappingBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  return std::unique_ptr<SharedPage>(new (std::nothrow) SharedPage(mapping, mappingBytes, bytes));
}

SharedPage::SharedPage(void* mapping, size_t mappingBytes, size_t bytes)
    : m_mapping(mapping),
      m_mappingBytes(mappingBytes),
      m_pixels(static_cast<uint8_t*>(mapping) + kStatusBytes),
      m_size(bytes) {
  new (mapping) StatusWord(0);
}

SharedPage::~SharedPage() { munmap(m_mapping, m_mappingBytes); }

int32_t SharedPage::decodeInChild(const std::function<bool(uint8_t*)>& decode, int32_t timeLimitMs, int sharedFd) {
  StatusWord* status = statusOf(m_mapping);
  status->store(0, std::memory_order_relaxed);
  off_t position = sharedFd >= 0 ? lseek(sharedFd, 0, SEEK_CUR) : -1;
  pid_t host = getpid();
  pid_t pid = fork();
  if (pid < 0) return IF_ERROR;
  if (pid == 0) {
    quietChild(host);
    bool decoded = false;
    try {
      decoded = decode(m_pixels);
    } catch (...) {
    }
    if (decoded) status->store(kDecoded, std::memory_order_release);
    _exit(decoded ? 0 : kChildFailed);
  }

  Wait wait = awaitChild(pid, timeLimitMs);
  int wstatus = 0;
  pid_t reaped;
  do {
    reaped = waitpid(pid, &wstatus, 0);
  } while (reaped < 0 && errno == EINTR);
  if (position >= 0) lseek(sharedFd, position, SEEK_SET);
  // A host that ignores SIGCHLD or reaps its own children leaves no exit
  // status: the status word alone then tells.
  bool exitedWell = reaped == pid ? WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0 : true;
  bool decoded = status->load(std::memory_order_acquire) == kDecoded;
  return wait != Wait::kKilled && exitedWell && decoded ? IF_OK : IF_ERROR;
}

int32_t pageTimeLimitMs(size_t bytes) {
  int64_t limit = kBaseTimeLimitMs + static_cast<int64_t>(bytes / kBytesPerMs);
  return limit > INT32_MAX ? INT32_MAX : static_cast<int32_t>(limit);
}

}  // namespace lx
