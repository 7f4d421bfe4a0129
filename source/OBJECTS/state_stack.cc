#include "OBJECTS/state_stack.h"

#include <mutex>

#include "platform/system_info.h"

namespace {
// Registration of a new thread. Lookups need no lock: an entry is complete
// before the count that publishes it grows, and each thread changes only its
// own entry afterwards.
std::mutex& registrationLock() {
  static std::mutex m;
  return m;
}
}  // namespace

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
    std::lock_guard<std::mutex> guard(registrationLock());
    int32_t n = count_.load(std::memory_order_relaxed);
    if (n + 1 >= kEntries) return;  // 49 threads at most
    e = &entries_[n];
    e->threadId = id;
    e->labels.clear();
    e->labels.reserve(32);
    count_.store(n + 1, std::memory_order_release);
  }
  if (e->labels.size() == e->labels.capacity()) e->labels.reserve(e->labels.size() + 32);
  e->labels.push_back(label);
}

const char* StateStack::pop() {
  Entry* e = find(lx::currentThreadId());
  if (!e) return "No state stack for this thread";
  if (e->labels.empty()) return nullptr;
  const char* top = e->labels.back();
  e->labels.pop_back();
  return top;
}

StateStack& theStateStack() {
  static StateStack stack;
  return stack;
}
