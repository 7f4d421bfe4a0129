/*
 * Measures time spans on a monotonic millisecond clock and formats them as hours, minutes and
 * seconds. start marks the beginning of a span; stop replaces the elapsed time with it and
 * accumulate adds it. Both only flag the split into seconds and milliseconds as stale, and text
 * computes it when next called. The separators are shared by all stopwatches.
 */
#include "OBJECTS/stopwatch.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/profile_ini.h"
#include "platform/win_time.h"

namespace {
// The regional separators of every stopwatch's text, refreshed by each
// constructor.
std::atomic<char> gDecimalSeparator{'.'};
std::atomic<char> gTimeSeparator{':'};
}  // namespace

Stopwatch::Stopwatch() {
  lx::IniFile ini;
  std::string dec = ".", tim = ":";
  if (ini.load(lx::winIniPath())) {
    ini.get("Intl", "sDecimal", &dec);
    ini.get("Intl", "sTime", &tim);
  }
  // Just the first character of a setting is used, and an empty setting falls back to the default.
  // The store also changes the text of stopwatches built earlier.
  gDecimalSeparator = dec.empty() ? '.' : dec[0];
  gTimeSeparator = tim.empty() ? ':' : tim[0];
}

void Stopwatch::start() { start_ = lx::monotonicMilliseconds(); }

void Stopwatch::stop() {
  stop_ = lx::monotonicMilliseconds();
  elapsed_ = static_cast<int32_t>(stop_ - start_);
  pending_ = 1;
}

void Stopwatch::accumulate() {
  stop_ = lx::monotonicMilliseconds();
  // start_ is not moved, so call start before each accumulate; otherwise the span already added is
  // counted again.
  elapsed_ += static_cast<int32_t>(stop_ - start_);
  pending_ = 1;
}

char* Stopwatch::text(char* buffer, int digits) {
  if (pending_) {
    seconds_ = elapsed_ / 1000;
    milliseconds_ = elapsed_ % 1000;
    pending_ = 0;
  }
  const char ts = gTimeSeparator, ds = gDecimalSeparator;
  // 3723500 ms gives 3723 seconds: 3723 / 3600 = 1 hour, 62 % 60 = 2 minutes and 3 seconds.
  int h = seconds_ / 3600, m = seconds_ / 60 % 60, s = seconds_ % 60;
  if (digits <= 0) {
    std::snprintf(buffer, kTextSize, "%3d%c%2.2d%c%2.2d", h, ts, m, ts, s);
    return buffer;
  }
  char ms[8];
  std::snprintf(ms, sizeof ms, "%3.3d", milliseconds_);
  // Cuts digits off without rounding: 250 ms with two digits gives "25", and 999 with one gives
  // "9".
  if (digits < 3) ms[digits] = 0;
  std::snprintf(buffer, kTextSize, "%3d%c%2.2d%c%2.2d%c%s", h, ts, m, ts, s, ds, ms);
  return buffer;
}
