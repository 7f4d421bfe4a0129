/*
 * Checks the stopwatch's arithmetic and text against a clock the tests move by hand. Each
 * fake-clock test points the registry variable at its own temporary directory, so the separators
 * do not depend on the machine's settings, then sets gNow around start, stop and accumulate. The
 * last test runs on the real clock.
 */
#include "OBJECTS/stopwatch.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/win_time.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

// Shared by the tests and not reset between them, so each one that uses the fake clock sets it
// first.
int64_t gNow = 0;
int64_t fakeClock() { return gNow; }

// Drives every stopwatch from gNow for one test.
class FakeClock {
 public:
  // Installing the fake returns the previous clock, which the destructor puts back even when a
  // test leaves early.
  FakeClock() : old_(lx::setMonotonicClock(&fakeClock)) {}
  ~FakeClock() { lx::setMonotonicClock(old_); }

 private:
  lx::MonotonicClock old_;
};

TEST(Stopwatch, TextWithDigits) {
  lxtest::TempDir reg;
  lxtest::ScopedEnv env("LEXCORE_REGISTRY", reg.path().c_str());
  FakeClock clock;
  gNow = 1000;
  Stopwatch w;
  w.start();
  // 3723500 ms is 1 h, 2 min, 3 s and 500 ms, so each digit count shows a different cut of "500";
  // 7 digits show no more than 3.
  gNow += 3723500;
  w.stop();
  EXPECT_EQ(w.elapsedMilliseconds(), 3723500);
  struct Case {
    int digits;
    const char* expected;
  } cases[] = {{0, "  1:02:03"}, {1, "  1:02:03.5"}, {2, "  1:02:03.50"}, {3, "  1:02:03.500"}, {7, "  1:02:03.500"}};
  char b[Stopwatch::kTextSize];
  for (const Case& c : cases) EXPECT_STREQ(w.text(b, c.digits), c.expected) << c.digits;
}

TEST(Stopwatch, AccumulateAddsRuns) {
  lxtest::TempDir reg;
  lxtest::ScopedEnv env("LEXCORE_REGISTRY", reg.path().c_str());
  FakeClock clock;
  gNow = 0;
  Stopwatch w;
  char b[Stopwatch::kTextSize];
  w.start();
  gNow = 40;
  w.stop();
  EXPECT_STREQ(w.text(b, 3), "  0:00:00.040");
  // Starts the second span at 40, so accumulate adds 100 - 40 = 60 to the 40 already held.
  w.start();
  gNow = 100;
  w.accumulate();  // 40 + 60
  EXPECT_EQ(w.elapsedMilliseconds(), 100);
  EXPECT_STREQ(w.text(b, 3), "  0:00:00.100");
}

TEST(Stopwatch, SeparatorsComeFromWinIni) {
  lxtest::TempDir reg;
  lxtest::ScopedEnv env("LEXCORE_REGISTRY", reg.path().c_str());
  // Both separators differ from the defaults, so a value not taken from the file would show in the
  // text.
  reg.write("WIN.INI", "[Intl]\nsDecimal=,\nsTime=.\n");
  FakeClock clock;
  gNow = 0;
  Stopwatch w;
  w.start();
  // 61250 ms is 1 min, 1 s and 250 ms; two digits leave "25".
  gNow = 61250;
  w.stop();
  char b[Stopwatch::kTextSize];
  EXPECT_STREQ(w.text(b, 2), "  0.01.01,25");
}

TEST(Stopwatch, RealClockRuns) {
  Stopwatch w;
  w.start();
  w.stop();
  EXPECT_GE(w.elapsedMilliseconds(), 0);
}

}  // namespace
