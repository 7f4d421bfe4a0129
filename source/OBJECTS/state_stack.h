// Per-thread stacks of operation labels ("CIndexJob::doAdd()"), pushed and
// popped by jobs and shown when a failure is reported. At most 49 threads get
// a stack; pushes of further threads are dropped.
#pragma once

#include <atomic>
#include <cstdint>

#include "OBJECTS/array_v.h"

class StateStack {
 public:
  static constexpr int kEntries = 50;
  static constexpr int kMaxThreads = kEntries - 1;

  StateStack() = default;
  StateStack(const StateStack&) = delete;
  StateStack& operator=(const StateStack&) = delete;

  // Pushes a label (a text that outlives its use here) on the calling
  // thread's stack, registering the thread when it is new and room is left.
  void push(const char* label);

  // The calling thread's top label, removed; null when its stack is empty;
  // "No state stack for this thread" when the thread never got one.
  const char* pop();

  int32_t threadCount() const { return count_.load(std::memory_order_acquire); }

 private:
  struct Entry {
    uint32_t threadId = 0;
    ArrayV<const char*> labels{32, 0};  // the stack, top last; blocks of 32
  };
  Entry* find(uint32_t threadId);

  std::atomic<int32_t> count_{0};  // registered entries; entries below it are complete
  Entry entries_[kEntries];
};

// The engine's one state stack.
StateStack& theStateStack();
