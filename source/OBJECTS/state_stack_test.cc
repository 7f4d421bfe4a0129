/*
 * Checks that StateStack gives threads separate stacks, lets them grow and stops registering at
 * its limit. Labels are pushed and popped on the same thread, since a stack is looked up by the
 * calling thread's id. The worker threads report through atomics or a captured string, and the
 * results are read after join.
 */
#include "OBJECTS/state_stack.h"

#include <atomic>
#include <barrier>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr const char* kNoStack = "No state stack for this thread";

TEST(StateStack, PopsInReverseOrderPerThread) {
  StateStack s;
  std::string first;
  std::thread t([&s, &first] { first = s.pop(); });  // never pushed
  t.join();
  EXPECT_EQ(first, kNoStack);

  s.push("CIndexJob::doAdd()");
  s.push("TextDB::openAt()");
  EXPECT_STREQ(s.pop(), "TextDB::openAt()");
  EXPECT_STREQ(s.pop(), "CIndexJob::doAdd()");
  EXPECT_EQ(s.pop(), nullptr);
  // The thread that called pop without a push was not registered, so the count is 1.
  EXPECT_EQ(s.threadCount(), 1);
}

TEST(StateStack, StacksOfThreadsAreSeparateAndGrow) {
  StateStack s;
  // The stack hands back the pointer it was given, so the labels are shared constants and can be
  // compared by address.
  static const char* const kLabels[] = {"a", "b"};
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&s, &good, t] {
      for (int i = 0; i < 100; ++i) s.push(kLabels[t]);  // past the first block of 32
      int n = 0;
      while (const char* l = s.pop()) {
        // Without this check a thread that had no stack would loop forever, because pop gives it
        // the message and not null.
        if (std::strcmp(l, kNoStack) == 0 || l != kLabels[t]) return;
        ++n;
      }
      if (n == 100) ++good;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(good, 2);
  EXPECT_EQ(s.threadCount(), 2);
}

TEST(StateStack, AtMostFortyNineThreadsGetAStack) {
  StateStack s;
  constexpr int kThreads = 50;
  // Two meeting points for all 50 threads: the first makes the registrations compete, the second
  // holds back the pops until all pushes are done.
  std::barrier start(kThreads), registered(kThreads);
  std::atomic<int> withStack{0}, without{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&] {
      start.arrive_and_wait();  // every thread registers at the same moment
      s.push("outer");
      s.push("inner");
      registered.arrive_and_wait();  // all alive, so no thread id is reused
      const char* a = s.pop();
      const char* b = s.pop();
      // Null on the third pop shows that the stack held exactly the two labels of this thread.
      const char* c = s.pop();
      if (std::strcmp(a, "inner") == 0 && std::strcmp(b, "outer") == 0 && c == nullptr)
        ++withStack;
      else if (std::strcmp(a, kNoStack) == 0 && std::strcmp(b, kNoStack) == 0)
        ++without;
    });
  for (auto& t : threads) t.join();
  // Registration is refused once 49 entries exist, because 49 + 1 reaches kEntries. Of 50 threads
  // one is left out, whichever comes last.
  EXPECT_EQ(withStack, StateStack::kMaxThreads);
  EXPECT_EQ(without, 1);
  EXPECT_EQ(s.threadCount(), 49);
}

TEST(StateStack, TheEngineHasOne) {
  // The pop below takes the label off again, so the shared stack is left as it was found.
  theStateStack().push("x");
  EXPECT_STREQ(theStateStack().pop(), "x");
  EXPECT_EQ(&theStateStack(), &theStateStack());
}

}  // namespace
