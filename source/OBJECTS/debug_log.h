// The engine's diagnostic log. It is off until a caller switches it on with
// lxhsDebugLogEx and names its file; until then every logging call returns at
// once and no file is made. Lines from several threads never interleave: each
// line is composed and written under the engine lock (globalLock).
#pragma once

#include <atomic>
#include <cstdint>

#include "IO/d_file.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/stopwatch.h"

class DebugLog : public DFile {
 public:
  // Option bits of the constructor.
  static constexpr uint32_t kReopenAfterNewline = 2;  // close and reopen after a line starting "\n"
  static constexpr uint32_t kAppend = 4;              // open in append mode
  static constexpr uint32_t kDebuggerCopy = 16;       // also copy each line to stderr
  static constexpr uint32_t kOpenAtOnce = 0x2000;
  static constexpr uint32_t kOpenIfEnvironmentSet = 0x4000;

  // The path is directory (a leading "%NAME%" taken from the environment when
  // set; empty: the temporary folder), '/', and name ("debug.log" when
  // empty). The first log built becomes the current one.
  DebugLog(const char* name, const char* directory, uint32_t options, const char* environmentName, const char* title);
  ~DebugLog() override;

  // Closes, then opens path (blank: the stored path) emptied, or for
  // appending. 0, or -1 with the log inactive.
  int open(const char* path, bool append);
  void close();

  // Writes one line (a line feed is added unless the text ends in one),
  // prefixed with the elapsed time when asked. Nothing while inactive.
  void writeLine(const char* text);
  // The banner: rules, the title, the extra line when given, the build line
  // and the system line.
  void writeBanner(const char* extra);

  // The label forms behind the free functions.
  void logString(const char* label, const char* text);
  void logStrings(const char* a, const char* b, const char* c);
  void logNumber(const char* label, int32_t number);
  void logNumbers(const char* label, int32_t first, int32_t second);

  bool isActive() const { return active_.load(std::memory_order_acquire) != 0; }
  const char* path() const { return path_.text(); }
  const char* title() const { return title_.text(); }

  void setElapsedPrefix(bool on) { elapsedPrefix_ = on; }
  void setReopenAfterNewline(bool on) { reopenAfterNewline_ = on; }
  void setDebuggerCopy(bool on) { debuggerCopy_ = on; }

 private:
  DString argumentLine_{1024};  // where the label forms compose a line
  DString outputLine_{1024};    // the line as written, with its prefix
  DString title_{1024};         // first line of the banner
  DString path_{1024};          // path of the log file
  Stopwatch stopwatch_;         // started when the log is built
  bool reopenAfterNewline_ = false;
  bool append_ = false;
  std::atomic<int32_t> active_{0};  // lines are written
  bool elapsedPrefix_ = false;
  bool debuggerCopy_ = false;
};

// The current log: the first DebugLog built, null when none or destroyed.
DebugLog* currentDebugLog();
// A current log exists and is active.
bool debugLogIsActive();

void debugLog(const char* text);
void debugLogString(const char* label, const char* text);
void debugLogStrings(const char* a, const char* b, const char* c);
// "label 255 (0xff)".
void debugLogNumber(const char* label, int32_t number);
void debugLogNumbers(const char* label, int32_t first, int32_t second);

namespace lx {

// The lines of the engine's exports, written exactly as given: the parts
// are joined without separators (the label forms above add a blank).
void logJoined(const char* a, const char* b = nullptr, const char* c = nullptr, const char* d = nullptr);
void logJoinedNumber(const char* label, int32_t n);

}  // namespace lx

// The engine's own log, built on first use. It never opens by itself.
DebugLog& engineDebugLog();

// Writes "String report <title> -- item count: n free count: n alloc count: n",
// the counts of the shared pool of 512-byte string buffers (built by the
// first report).
void logStringReport(const char* title);

// Writes "memCheck... " and "memCheck OK -- " with the label; 0. The first two
// arguments are not used.
int memCheck(const char* sourceFile, int line, const char* label);
