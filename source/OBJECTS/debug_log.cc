/*
 * Composes diagnostic lines and writes them to a log file, with an optional copy to stderr. The
 * free functions find the current log through one atomic pointer and pass the call to its label
 * forms, which build the text and hand it to writeLine. The two line buffers of a log are shared
 * by its callers, so they are used only under globalLock. Methods holding that lock call others
 * that take it again, so it must be re-entrant for the same thread. lxhsDebugLogEx sets the
 * options, opens the engine's log and writes the opening lines.
 */
#include "OBJECTS/debug_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "API/lxh_api.h"
#include "OBJECTS/critical_section.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/fixed_size_pool.h"
#include "OBJECTS/system_info.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"
#include "platform/system_info.h"

namespace {

std::atomic<DebugLog*> gCurrent{nullptr};

constexpr int32_t kBuildNumber = 5255;
const char kBuildTime[] = __DATE__ " " __TIME__;
constexpr size_t kHeaderCapacity = 8192;  // the header is cut like an 8192-byte string

// Constructing a std::string from a null pointer is undefined, so null becomes "" first.
const char* orEmpty(const char* s) { return s ? s : ""; }

// The hexadecimal part shows the bit pattern, so -1 gives "-1 (0xffffffff)". The longest result
// has 24 characters and fits the buffer.
void appendNumber(DString& out, int32_t n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%d (0x%x)", n, static_cast<uint32_t>(n));
  out.appendText(buf);
}

}  // namespace

DebugLog::DebugLog(const char* name, const char* directory, uint32_t options, const char* environmentName,
                   const char* title) {
  title_.assign(title);
  globalLock();  // built before any log, so that it outlives them all at exit
  stopwatch_.start();
  reopenAfterNewline_ = (options & kReopenAfterNewline) != 0;
  append_ = (options & kAppend) != 0;
  debuggerCopy_ = (options & kDebuggerCopy) != 0;

  std::string dir = orEmpty(directory);
  // A set variable replaces the whole directory text, including anything after the second '%'. An
  // unset one leaves the text as it was, and one set to nothing leads to the temporary folder
  // below.
  if (!dir.empty() && dir[0] == '%') {
    size_t end = dir.find('%', 1);
    std::string var = dir.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    if (var.size() > 79) var.resize(79);
    if (const char* value = var.empty() ? nullptr : std::getenv(var.c_str())) dir = value;
  }
  if (dir.empty()) dir = lx::tempFolder();
  path_.assign(dir.c_str());
  const char last = dir.back();
  if (last != '/' && last != '\\') path_.appendChar('/');
  path_.appendText(isBlank(name) ? "debug.log" : name);

  // Only the presence of the variable counts; an empty value is enough.
  const bool envSet = environmentName && *environmentName && std::getenv(environmentName);
  if ((options & kOpenAtOnce) || ((options & kOpenIfEnvironmentSet) && envSet))
    if (!isActive() && !isBlank(path_.text())) open(path_.text(), append_);

  // Succeeds only while no log is current, so a later log never displaces an earlier one.
  DebugLog* none = nullptr;
  gCurrent.compare_exchange_strong(none, this);
}

DebugLog::~DebugLog() {
  // Withdraws the pointer only if it is this log, and does so before closing, so that new callers
  // no longer find it.
  DebugLog* self = this;
  gCurrent.compare_exchange_strong(self, nullptr);
  close();
}

// The old file is closed before the path changes, and a failed open leaves the log inactive with
// the new path stored.
int DebugLog::open(const char* path, bool append) {
  LockGuard guard(globalLock());
  append_ = append;
  close();
  if (!isBlank(path)) path_.assign(path);
  if (DFile::open(path_.text(), append ? 1030 : 1062) != 0) {
    active_ = 0;
    return -1;
  }
  // Moves to the end so that new lines follow the existing ones.
  if (append) seek(length());
  active_ = 1;
  return 0;
}

void DebugLog::close() {
  LockGuard guard(globalLock());
  active_ = 0;
  DFile::close();
}

void DebugLog::writeLine(const char* text) {
  if (!isActive()) return;
  LockGuard guard(globalLock());
  // Asked again under the lock, because another thread may have closed the log after the first
  // test, which exists to keep calls cheap while logging is off.
  if (!isActive()) return;
  outputLine_.clear();
  if (elapsedPrefix_) {
    char t[Stopwatch::kTextSize];
    stopwatch_.stop();
    outputLine_.appendText(stopwatch_.text(t, 2)).appendText(" -- ");
  }
  outputLine_.appendText(text);
  const int32_t n = outputLine_.length();
  // The test for length 0 comes first, since an empty line has no last character to look at; it is
  // written as a lone line feed.
  if (n == 0 || outputLine_.text()[n - 1] != '\n') outputLine_.appendChar('\n');
  if (isValid()) {
    DFile::write(outputLine_.text(), outputLine_.length());
    // The first character of the composed line decides, prefix included. The file is reopened
    // without being emptied, and the position has to be moved back to its end.
    if (reopenAfterNewline_ && outputLine_.text()[0] == '\n') {
      DFile::close();
      if (DFile::open(path_.text(), kOpenWrite | kOpenCreate | kOpenShared) == 0) seek(length());
    }
  }
  if (debuggerCopy_) std::fputs(outputLine_.text(), stderr);
}

void DebugLog::writeBanner(const char* extra) {
  // Held across all the lines so that no other thread's line lands inside the banner.
  LockGuard guard(globalLock());
  const std::string rule(61, '=');
  writeLine(rule.c_str());
  writeLine(title_.text());
  if (extra) writeLine(extra);
  writeLine((std::string("DLL Windows 32-bit ") + kBuildTime).c_str());
  writeLine(rule.c_str());
  writeLine(lx::osDescriptionText().c_str());
  writeLine(rule.c_str());
}

// Composes in argumentLine_ and not in outputLine_, because writeLine clears outputLine_ before it
// reads the text it was given. The other label forms follow the same rule.
void DebugLog::logString(const char* label, const char* text) {
  if (!isActive()) return;
  LockGuard guard(globalLock());
  argumentLine_.assign(label).appendChar(' ').appendText(text);
  writeLine(argumentLine_.text());
}

void DebugLog::logStrings(const char* a, const char* b, const char* c) {
  if (!isActive()) return;
  LockGuard guard(globalLock());
  argumentLine_.assign(a).appendChar(' ').appendText(b).appendChar(' ').appendText(c);
  writeLine(argumentLine_.text());
}

void DebugLog::logNumber(const char* label, int32_t number) {
  if (!isActive()) return;
  LockGuard guard(globalLock());
  argumentLine_.assign(label).appendChar(' ');
  appendNumber(argumentLine_, number);
  writeLine(argumentLine_.text());
}

void DebugLog::logNumbers(const char* label, int32_t first, int32_t second) {
  if (!isActive()) return;
  LockGuard guard(globalLock());
  argumentLine_.assign(label).appendChar(' ');
  appendNumber(argumentLine_, first);
  argumentLine_.appendChar(' ');
  appendNumber(argumentLine_, second);
  writeLine(argumentLine_.text());
}

DebugLog* currentDebugLog() { return gCurrent.load(std::memory_order_acquire); }

bool debugLogIsActive() {
  DebugLog* log = currentDebugLog();
  return log && log->isActive();
}

void debugLog(const char* text) {
  // The pointer is loaded once and that same copy is tested and used.
  if (DebugLog* log = currentDebugLog()) log->writeLine(text);
}
void debugLogString(const char* label, const char* text) {
  if (DebugLog* log = currentDebugLog()) log->logString(label, text);
}
void debugLogStrings(const char* a, const char* b, const char* c) {
  if (DebugLog* log = currentDebugLog()) log->logStrings(a, b, c);
}
void debugLogNumber(const char* label, int32_t number) {
  if (DebugLog* log = currentDebugLog()) log->logNumber(label, number);
}
void debugLogNumbers(const char* label, int32_t first, int32_t second) {
  if (DebugLog* log = currentDebugLog()) log->logNumbers(label, first, second);
}

// Neither opening option is passed, so the environment name is not consulted here. The directory
// already ends in a backslash, so no separator is added.
DebugLog& engineDebugLog() {
  static DebugLog log(
      "lexcore.log", "c:\\", DebugLog::kReopenAfterNewline, "DBGLXH",
      (std::string("Lexhound Engine for Windows -- 32-bit ") + std::to_string(kBuildNumber) + " (" + kBuildTime + ")")
          .c_str());
  return log;
}

// The level is a set of bits: 1 elapsed prefix, 2 reopening, 4 append, 16 copy to stderr; 5 thus
// appends with times. A blank name switches the log off. The first line goes to whatever log is
// active before the change.
void lxhsDebugLogEx(const char* name, int32_t level) {
  debugLogString("lxhsDebugLogEx ", name);
  DebugLog& log = engineDebugLog();
  LockGuard guard(globalLock());
  DebugLog* none = nullptr;
  gCurrent.compare_exchange_strong(none, &log);  // a log built earlier may have gone
  if (isBlank(name)) {
    log.close();
    return;
  }
  // Set before opening, so that the banner already follows the new options.
  log.setElapsedPrefix((level & 1) != 0);
  log.setReopenAfterNewline((level & 2) != 0);
  log.setDebuggerCopy((level & 16) != 0);
  if (log.open(name, (level & 4) != 0) != 0) return;
  log.writeBanner(nullptr);

  DateTime now;
  now.setNow();
  XString header(static_cast<int>(kHeaderCapacity));
  // The leading line feed makes the header a line that triggers reopening when bit 2 is set and
  // bit 1 is not.
  header.appendText("\n Log started at: ");
  appendDateTime(header, now);
  header.appendChar('\n');
  systemDescription(header);
  header.appendText("\nTime zone information: \n    Time zone in minutes: ");
  header.appendLong(DateTime::zoneMinutes());
  header.appendText("    Daylight savings adjustment: ");
  header.appendLong(DateTime::daylightAdjustment());
  header.appendChar('\n');
  log.writeLine(header.text());

  std::string location = lx::modulePathText();
  if (!location.empty()) debugLogString("Location: ", location.c_str());
}

void _lxhsDebugLogEx(const char* name, int32_t level) { lxhsDebugLogEx(name, level); }

int memCheck(const char*, int, const char* label) {
  debugLogString("memCheck... ", label);
  debugLogString("memCheck OK -- ", label);
  return 0;
}

void logStringReport(const char* title) {
  // Returning here also keeps the pool from being built just for a report nobody will see.
  if (!debugLogIsActive()) return;
  FixedSizePool& pool = lx::stringBufferPool();
  XString line(1024);
  line.appendText("String report ").appendText(title).appendText(" -- ");
  line.appendText("item count: ").appendLong(pool.itemCount());
  line.appendText(" free count: ").appendLong(pool.freeCount());
  line.appendText(" alloc count: ").appendLong(pool.inUse());
  debugLog(line.text());
}

namespace lx {

// Composes in a local string, so the lock is not needed until the finished line reaches writeLine.
void logJoined(const char* a, const char* b, const char* c, const char* d) {
  if (!debugLogIsActive()) return;
  XString line(2048);
  line.appendText(a).appendText(b).appendText(c).appendText(d);
  debugLog(line.text());
}

void logJoinedNumber(const char* label, int32_t n) {
  if (!debugLogIsActive()) return;
  XString line(256);
  line.appendText(label).appendLong(n);
  debugLog(line.text());
}

}  // namespace lx
