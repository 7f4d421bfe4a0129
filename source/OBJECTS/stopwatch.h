// Elapsed time on a clock that never goes back, for the debug log's line
// prefix and the import statistics.
#pragma once

#include <cstdint>

class Stopwatch {
 public:
  // Bytes a caller's buffer needs for text().
  static constexpr int kTextSize = 32;

  // Elapsed 0. Reads the regional decimal and time separators (WIN.INI "Intl"
  // keys "sDecimal" and "sTime") for text().
  Stopwatch();

  void start();       // start = now
  void stop();        // elapsed = now - start
  void accumulate();  // elapsed grows by now - start

  int32_t elapsedMilliseconds() const { return elapsed_; }

  // The elapsed time as "%3d:%2.2d:%2.2d" (hours, minutes, seconds, with the
  // regional time separator), then with digits 1-3 the decimal separator and
  // that many leading digits of the milliseconds (all three above 3).
  // REQUIRES a buffer of kTextSize bytes.
  char* text(char* buffer, int digits);

 private:
  int32_t pending_ = 1;  // the split below is out of date
  int64_t start_ = 0;    // ms of the monotonic clock
  int64_t stop_ = 0;
  int32_t elapsed_ = 0;       // ms between start and stop
  int32_t milliseconds_ = 0;  // split of elapsed: ms part
  int32_t seconds_ = 0;       // split of elapsed: whole seconds
};
