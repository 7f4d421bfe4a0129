// The engine lock. CriticalSection is a recursive mutex that one thread may
// enter again while it holds it; globalLock() is the engine's one instance,
// which guards the few pieces of process-wide state (pool free lists, debug
// log lines, input-source counters). LockGuard holds a section for the
// lifetime of a local object.
//
// Before a section is built, and after it is destroyed at process exit,
// entering and leaving it do nothing, so code run by static destructors may
// still take the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

class CriticalSection {
 public:
  CriticalSection() : initialised_(1) {}
  ~CriticalSection() { initialised_ = 0; }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void enter() {
    if (initialised_) mutex_.lock();
  }
  void leave() {
    if (initialised_) mutex_.unlock();
  }
  bool isInitialised() const { return initialised_ != 0; }

 private:
  std::recursive_mutex mutex_;        // the section
  std::atomic<int32_t> initialised_;  // 1 while the section may be used
};

// The engine-wide section, built on first call and destroyed at exit.
CriticalSection& globalLock();

class LockGuard {
 public:
  explicit LockGuard(CriticalSection& cs) : cs_(&cs), held_(cs.isInitialised()) {
    if (held_) cs_->enter();
  }
  ~LockGuard() {
    if (held_ && cs_->isInitialised()) cs_->leave();
  }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  CriticalSection* cs_;  // the section held
  bool held_;            // entered in the constructor
};
