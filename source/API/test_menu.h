// TestMenu: the engine's table of built-in tests. Each entry is a function
// of the context (what a console user would type) and the output stream
// that answers 0 (passed) or -1 (failed); the automatic ones are run
// together by runAutoTests, the others one by one by their key.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

struct TestMenuItem {
  using TestFunction = int32_t (*)(std::istream& context, std::ostream& out);

  const char* label;  // its first character is the entry's key
  TestFunction test;  // null for "X Exit"
  bool automatic;
};

class TestMenu {
 public:
  TestMenu(std::istream& context, std::ostream& out);
  TestMenu(const TestMenu&) = delete;
  TestMenu& operator=(const TestMenu&) = delete;

  // Every automatic test in table order; writes "\nPassed: " and the
  // passes, and after failures "\nFAILED: ", their number and
  // "**** Auto tests FAILED ****". 0, or -1 after any failure.
  int32_t runAutoTests();
  // The entry of that key (either case); -1 when there is none or it has
  // no test.
  int32_t runEntry(char key);

  const std::vector<TestMenuItem>& items() const { return items_; }

 private:
  std::istream& context_;
  std::ostream& out_;
  std::vector<TestMenuItem> items_;
};
