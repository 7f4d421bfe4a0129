#include "OBJECTS/state_stack.h"

#include "OBJECTS/critical_section.h"
#include "platform/system_info.h"

// A new thread registers under the engine lock. Lookups need no lock: an
// entry is complete before the count that publishes it grows, and each thread
// changes only its own entry afterwards.

StateStack::Entry* StateStack::find(uint32_t threadId) {
  int32_t n = count_.load(std::memory_order_acquire);
  for (int32_t i = 0; i < n; ++i)
    if (entries_[i].threadId == threadId) return &entries_[i];
  return nullptr;
}

void StateStack::push(const char* label) {
  const uint32_t id = lx::currentThreadId();
  Entry* e = find(id);
  if (!e) {
    LockGuard guard(globalLock());
    int32_t n = count_.load(std::memory_order_relaxed);
    if (n + 1 >= kEntries) return;  // 49 threads at most
    e = &entries_[n];
    e->threadId = id;
    e->labels.setCount(0);
    count_.store(n + 1, std::memory_order_release);
  }
  e->labels.append(label);
}

const char* StateStack::pop() {
  Entry* e = find(lx::currentThreadId());
  if (!e) return "No state stack for this thread";
  const int32_t n = e->labels.getCount();
  if (n == 0) return nullptr;
  const char* top = e->labels.at(n - 1);
  e->labels.setCount(n - 1);
  return top;
}

StateStack& theStateStack() {
  static StateStack stack;
  return stack;
}
