// The script runner behind lxhsRunScript: a Script opens a text file of
// engine statements, checks that its first statement is "LEXHOUND SCRIPT"
// (any case), then reads, logs and dispatches one statement at a time. The
// log is the script's path with the extension "log" (a script that already
// has that extension gets ".log" added, so it never deletes itself); it is
// deleted at open and appended to line by line, so it can be read while the
// script runs.
//
// Statements: a line ending in a backslash continues on the next line;
// %NAME% is replaced by the environment variable NAME; tokens are cut at
// blanks, '=', tabs and line ends, a token starting with a double quote runs
// to the next one. A statement longer than the text buffer is refused as a
// whole, never cut into pieces that would run as statements of their own.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "API/lxh_error_handler.h"
#include "API/lxh_init_info.h"
#include "API/lxh_job_records.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/xstring.h"

// Keyword ids of the script language (several words share an id).
enum ScriptKeyword : int16_t {
  kKwNone = 0,
  kKwUnindexedSearch = 1,
  kKwSet = 2,
  kKwAdd = 3,
  kKwCompress = 4,
  kKwCreate = 5,
  kKwRemoveDeleted = 6,
  kKwComment = 7,
  kKwSearch = 10,
  kKwSystem = 11,
  kKwList = 12,
  kKwTest = 13,
  kKwWindow = 14,
  kKwQuit = 15,
  kKwVerify = 16,
  kKwOption = 17,
  kKwReport = 18,
  kKwRemoveListed = 19,
  kKwSelfTest = 20,
  kKwIndexName = 25,
  kKwIndexPath = 26,
  kKwDocPath = 27,
  kKwFilter = 28,
  kKwExclude = 29,
  kKwLib = 30,
  kKwArchive = 31,
  kKwAccent = 32,
  kKwCase = 33,
  kKwRequest = 34,
  kKwResults = 35,
  kKwListing = 36,
  kKwDetail = 37,
  kKwYes = 38,
  kKwNo = 39,
  kKwSort = 40,
  kKwName = 41,
  kKwHits = 42,
  kKwDate = 43,
  kKwAscending = 44,
  kKwDescending = 45,
  kKwIndexes = 46,
  kKwInfo = 47,
  kKwFiles = 48,
  kKwCancelled = 49,
  kKwMem = 50,
  kKwHeader = 51,
  kKwAppend = 52,
  kKwMax = 53,
  kKwMin = 54,
  kKwNormal = 55,
  kKwHide = 56,
  kKwWord = 57,
  kKwCount = 58,
  kKwTime = 59,
  kKwText = 61,
  kKwMatch = 62,
  kKwLexhound = 63,
  kKwScript = 64,
  kKwEnv = 65,
};

// The id of word, compared without regard to case; 0 for any other word.
int16_t scriptKeywordId(const char* word);

namespace lx {

// The process-wide block from which texts handed to putenv are taken (they
// must outlive the call). A copy of text, or null when the block is full.
const char* takeEnvironmentText(const char* text);
constexpr int32_t kEnvironmentPoolSize = 4096;

}  // namespace lx

// Reads a script file line by line, whole lines of any length; CR, LF and
// CR LF all end a line.
class ScriptReader {
 public:
  int open(const char* path);  // 0 or -1
  void close() { in_.close(); }
  bool isOpen() const { return in_.is_open(); }
  // The next line without its line end; false at the end of the file.
  bool readLine(std::string& line);
  bool atEnd() const { return atEnd_; }

 private:
  std::ifstream in_;    // the script file
  bool atEnd_ = false;  // the last line was read
};

class ScriptStatement {
 public:
  static constexpr int32_t kPoolSize = 30000;  // bytes for the token texts
  static constexpr int32_t kMaxTokens = 1000;
  static constexpr int32_t kTextCapacity = 30000;  // the statement text, its NUL counted

  explicit ScriptStatement(ScriptReader* reader) : reader_(reader) {}
  ScriptStatement(const ScriptStatement&) = delete;
  ScriptStatement& operator=(const ScriptStatement&) = delete;

  // Reads and tokenises the next non-blank statement: 0, or -1 when the
  // script ended with nothing left. A statement that does not fit the text
  // buffer (or holds more than kMaxTokens tokens) is read to its end and
  // answered with tooLong() set and no tokens.
  int read();
  void tokenize(const char* text);
  // The statement text after its first n tokens, separators skipped.
  const char* rest(int32_t n) const;

  int32_t count() const { return count_; }
  int16_t id(int32_t i) const { return i >= 0 && i < count_ ? ids_[i] : int16_t{kKwNone}; }
  const char* token(int32_t i) const { return i >= 0 && i < count_ ? tokens_[i] : ""; }
  // The first token with the id, or -1.
  int32_t find(int16_t keyword, int32_t from = 0) const;
  bool holds(int16_t keyword) const { return find(keyword) >= 0; }
  const char* text() const { return text_.c_str(); }
  // The text as written, before %NAME% references were filled in.
  const char* rawText() const { return raw_.c_str(); }
  // The statement's text from `from` (a pointer into text()) as engine
  // text, for words: each line decoded when it is valid UTF-8, else taken
  // as Windows-1252. Paths and file-name patterns stay in text().
  std::string engineText(const char* from) const;
  bool tooLong() const { return tooLong_; }

 private:
  ScriptReader* reader_;  // the script being read
  std::string text_;      // the statement, each line followed by a blank
  std::string raw_;       // the same before environment references were filled
  struct Line {
    int32_t start;  // offset in text_
    bool utf8;      // valid UTF-8
  };
  std::vector<Line> lines_;              // where each line of the statement begins in text_
  bool tooLong_ = false;                 // refused: longer than the buffers
  char pool_[kPoolSize];                 // token texts, each NUL-terminated
  const char* tokens_[kMaxTokens] = {};  // into pool_
  int16_t ids_[kMaxTokens] = {};         // keyword id of each token
  int32_t ends_[kMaxTokens] = {};        // offset in text_ just past each token
  int32_t count_ = 0;                    // tokens taken
};

struct ScriptSettings;
struct ScriptIndexJob;

class Script {
 public:
  static constexpr int32_t kMessageCapacity = 30512;

  Script();
  ~Script();  // restores the message handlers saved by open
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  // Prepares the log, takes over the message handlers, writes the header
  // and checks the first statement. 0, or -1 (the reason is in the log).
  int open(const char* path);
  // Runs every statement. 0, or -1 when the script was not open or a
  // statement failed.
  int execute();

  void log(const char* text);
  void logf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void logTimed(const char* text);  // only while the TIME setting is on

  void setOutput(lxhScriptOutputFn fn, void* data) {
    outputFn_ = fn;
    outputData_ = data;
  }
  bool isValid() const;
  const char* path() const { return path_.text(); }
  const char* logPath() const { return logPath_.text(); }
  ScriptStatement& statement() { return statement_; }
  ScriptSettings& settings() { return *settings_; }
  ScriptIndexJob& indexJob() { return *indexJob_; }
  lxhSearchJob& searchJob() { return *searchJob_; }
  // Stops the script after the running statement (a job the user aborted).
  void setAborted() { aborted_ = true; }
  bool aborted() const { return aborted_; }
  // SYSTEM statements run only from a script file that the user owns and no
  // one else may write, and not while LXH_NO_SYSTEM is set. Else the reason.
  const char* systemRefusal() const;
  // Before a job: the messages posted from here on are noted, so that the
  // job's error list logs only what the log does not hold yet.
  void beginJob() { postedDuringJob_.clear(); }
  // Logs the messages a job left in its error list that were not posted to
  // the log while it ran (each once), then empties the list.
  void logJobErrors(lxhErrorHandler* errors);

  // The settings statement (script_commands.cc): 0, kSettingUnknown for a
  // name that is no setting, kSettingFailed when a known setting could not
  // be made (the reason is in the log).
  static constexpr int kSettingUnknown = -1;
  static constexpr int kSettingFailed = -2;
  int doSetting();
  // The commands (script_commands.cc): 0 or -1.
  int doCommand();

 private:
  // Message handlers while the script runs; messages posted on another
  // thread go to the handlers the script replaced.
  static void onText(void* context, const char* text);
  static int32_t onQuestion(void* context, const char* text);
  bool isOwnThread() const { return std::this_thread::get_id() == thread_; }
  void writeLogLine(const char* text);

  const char* tag_;                           // "ScriptRunner" while the object is alive
  PathName logPath_;                          // the script's log
  std::unique_ptr<lxhSearchJob> searchJob_;   // the script's search job
  std::unique_ptr<ScriptIndexJob> indexJob_;  // the script's index job
  ScriptReader reader_;                       // the script file
  std::unique_ptr<ScriptSettings> settings_;  // SET values
  PathName path_;                             // the script file
  XString message_{kMessageCapacity};         // formatted log lines
  MessageHandlers savedUser_;                 // handlers replaced at open
  MessageHandlers savedInternal_;
  bool handlersSwapped_ = false;          // saved* hold the handlers to restore
  ScriptStatement statement_{&reader_};   // the statement being run
  bool aborted_ = false;                  // a job was aborted by the user
  bool ready_ = false;                    // open succeeded
  bool quit_ = false;                     // QUIT was read
  lxhScriptOutputFn outputFn_ = nullptr;  // receives every log line
  void* outputData_ = nullptr;
  std::thread::id thread_;                    // the thread that runs the script
  bool systemAllowed_ = false;                // the script file passed the SYSTEM checks
  std::vector<std::string> postedDuringJob_;  // texts posted to the log since beginJob
};
