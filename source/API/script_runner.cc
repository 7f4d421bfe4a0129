/*
 * Runs a text script one statement at a time and writes what happens to a log next to the script.
 * The reader delivers physical lines; the statement joins continued lines, fills in environment
 * values and splits the result into words with keyword ids; the script picks a setting or a
 * command by the first id. Script::open must succeed before execute does anything, because it
 * reads the heading statement and sets the ready flag. It also puts the script's own message
 * handlers on both channels, so messages posted during the run reach the log, and the destructor
 * puts the former handlers back.
 */
#include "API/script_runner.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "API/dll_interface.h"
#include "API/lexhound_instance.h"
#include "API/script_commands.h"
#include "API/user_options.h"
#include "OBJECTS/ansi_text_decoder.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/text_utils.h"

namespace {

constexpr const char* kTag = "ScriptRunner";

struct KeywordEntry {
  const char* word;
  int16_t id;
};

// Words are stored in upper case because the lookup folds only its input. Synonyms share an id:
// FILTER, FILTERS and INCLUDE all give 28, ON and YES give 38. NONE has the id that unknown words
// get, so a caller must look at the word itself to tell them apart.
const KeywordEntry kKeywords[] = {
    {"SET", 2},        {"ADD", 3},      {"COMPRESS", 4},        {"CREATE", 5},      {"REMOVEDELETED", 6},
    {"*", 7},          {"SEARCH", 10},  {"UNINDEXEDSEARCH", 1}, {"LEXHOUND", 63},   {"SYSTEM", 11},
    {"LIST", 12},      {"TEST", 13},    {"WINDOW", 14},         {"QUIT", 15},       {"VERIFY", 16},
    {"OPTION", 17},    {"REPORT", 18},  {"INDEXNAME", 25},      {"INDEXPATH", 26},  {"DOCPATH", 27},
    {"FILTER", 28},    {"FILTERS", 28}, {"INCLUDE", 28},        {"EXCLUDE", 29},    {"LIB", 30},
    {"ARCHIVE", 31},   {"CASE", 33},    {"ACCENT", 32},         {"REQUEST", 34},    {"INDEXES", 46},
    {"RESULTS", 35},   {"LISTING", 36}, {"DETAIL", 37},         {"YES", 38},        {"NO", 39},
    {"ON", 38},        {"OFF", 39},     {"HITS", 42},           {"DATE", 43},       {"NAME", 41},
    {"NONE", 0},       {"SORT", 40},    {"ASCENDING", 44},      {"DESCENDING", 45}, {"FILES", 48},
    {"CANCELLED", 49}, {"MEM", 50},     {"HEADER", 51},         {"APPEND", 52},     {"MAX", 53},
    {"MIN", 54},       {"NORMAL", 55},  {"HIDE", 56},           {"COUNT", 58},      {"WORD", 57},
    {"WORDS", 57},     {"TIME", 59},    {"TEXT", 61},           {"INFO", 47},       {"MATCH", 62},
    {"LEXHOUND", 63},  {"SCRIPT", 64},  {"REMOVELISTED", 19},   {"ENV", 65},        {"SELFTEST", 20},
};
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 65, "the keyword table has 65 entries");

// Folds ASCII letters only, so the locale has no influence and bytes of 128 and above stay as they
// are.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Unlike isSpace, this counts '=' too, so "TIME=ON" and "TIME ON" split into the same two words.
bool isSeparator(char c) { return c == ' ' || c == '=' || c == '\n' || c == '\r' || c == '\t' || c == '\f'; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

void trim(std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  s = s.substr(b, e - b);
}

void trimEnd(std::string& s) {
  while (!s.empty() && isSpace(s.back())) s.pop_back();
}

// %NAME% references replaced by the environment's values (names upper-cased,
// values trimmed); a reference to an undefined variable keeps its percent
// sign.
std::string fillEnvironment(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size();) {
    // The end search below relies on this test having found a closing percent sign. An inserted
    // value is not scanned again, so a %NAME% inside a value stays as text.
    if (isEnvironmentReference(line.c_str() + i)) {
      const size_t end = line.find('%', i + 1);
      std::string name = line.substr(i + 1, end - i - 1);
      for (char& c : name) c = upper(c);
      if (const char* value = std::getenv(name.c_str())) {
        std::string v = value;
        trim(v);
        out += v;
        i = end + 1;
        continue;
      }
    }
    out += line[i++];
  }
  return out;
}

char gEnvironmentPool[lx::kEnvironmentPoolSize];
// Bytes of the pool already given out, counted from its start. Read and change it only while
// holding gEnvironmentLock.
int32_t gEnvironmentUsed = 0;
std::mutex gEnvironmentLock;

// Removes "$X " and a message number with its blank from a message text.
const char* withoutMarker(const char* text) {
  // Text without a marker comes back untouched, so a plain line that starts with four digits keeps
  // them.
  if (text[0] != '$' || text[1] == 0) return text;
  const char* p = text + 2;
  if (*p == ' ') ++p;
  // Exactly four digits and a blank count as a number: "$E 0117 Cannot open" becomes "Cannot
  // open", while "$E 12 files" becomes "12 files". The result points into the caller's text.
  if (std::strlen(p) >= 5 && std::isdigit(static_cast<unsigned char>(p[0])) &&
      std::isdigit(static_cast<unsigned char>(p[1])) && std::isdigit(static_cast<unsigned char>(p[2])) &&
      std::isdigit(static_cast<unsigned char>(p[3])) && p[4] == ' ')
    p += 5;
  return p;
}

void appendNow(XString& out) {
  DateTime now;
  now.setNow();
  char date[DateTime::kTextSize], time[DateTime::kTextSize];
  out.appendText(now.dateText(date)).appendChar(' ').appendText(now.timeText(time));
}

}  // namespace

// Compares without regard to ASCII case and returns the first match in table order. Null and
// unknown words give kKwNone.
int16_t scriptKeywordId(const char* word) {
  if (!word) return kKwNone;
  for (const KeywordEntry& k : kKeywords) {
    const char* a = word;
    const char* b = k.word;
    while (*a && *b && upper(*a) == *b) ++a, ++b;
    // Both strings must end together; otherwise "SE" or "SETS" would pass for "SET".
    if (*a == 0 && *b == 0) return k.id;
  }
  return kKwNone;
}

namespace lx {

// Copies the text into a static pool and returns the copy, which stays at the same address for the
// life of the process. Space is not reclaimed; when the text and its terminator no longer fit, the
// result is null and the pool is unchanged.
const char* takeEnvironmentText(const char* text) {
  std::lock_guard<std::mutex> hold(gEnvironmentLock);
  const int32_t n = static_cast<int32_t>(std::strlen(text)) + 1;
  if (gEnvironmentUsed + n > kEnvironmentPoolSize) return nullptr;
  char* copy = gEnvironmentPool + gEnvironmentUsed;
  std::memcpy(copy, text, static_cast<size_t>(n));
  gEnvironmentUsed += n;
  return copy;
}

}  // namespace lx

// ---------------------------------------------------------------------------
// ScriptReader

int ScriptReader::open(const char* path) {
  in_.close();
  in_.clear();
  atEnd_ = false;
  in_.open(path, std::ios::binary);
  if (!in_.is_open()) return -1;
  struct stat st;
  // Opening can succeed on things that are not regular files, such as a directory, so the type is
  // checked separately.
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
    in_.close();
    return -1;
  }
  return 0;
}

bool ScriptReader::readLine(std::string& line) {
  line.clear();
  if (atEnd_ || !in_.is_open()) return false;
  // CR, LF and CR LF each end a line.
  std::streambuf* in = in_.rdbuf();
  for (;;) {
    const int c = in->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      // Characters after the last line end still form a line; with none collected, the input is
      // finished.
      atEnd_ = true;
      return !line.empty();
    }
    if (c == '\n') break;
    if (c == '\r') {
      // Peeks before consuming, so a lone CR does not swallow the first character of the next
      // line.
      if (in->sgetc() == '\n') in->sbumpc();
      break;
    }
    line += static_cast<char>(c);
  }
  // Looks ahead so that a final line end yields no extra empty line: "a\r\nb\n" gives "a" and "b",
  // then false.
  if (in->sgetc() == std::char_traits<char>::eof()) atEnd_ = true;
  return true;
}

// ---------------------------------------------------------------------------
// ScriptStatement

int ScriptStatement::read() {
  // Returns 0 when a statement was taken from the file and -1 at the end of input. A statement
  // that is too long also returns 0, with tooLong_ set and no text or words, so the caller can
  // report it and go on to the next one.
  text_.clear();
  raw_.clear();
  lines_.clear();
  tooLong_ = false;
  count_ = 0;
  std::string line;
  while (reader_->readLine(line)) {
    if (isBlank(text_.c_str())) {  // blank lines before the statement leave nothing
      text_.clear();
      raw_.clear();
      lines_.clear();
    }
    for (;;) {  // this line and the lines it continues on
      trim(line);
      std::string filled = fillEnvironment(line);
      trimEnd(filled);
      // Tested after filling in, so a value that ends in a backslash also continues the statement.
      const bool continued = !filled.empty() && filled.back() == '\\';
      if (continued) filled.pop_back();
      // The raw line loses its backslash only if it has one itself; the one in the filled line may
      // have come from a variable.
      if (continued && !line.empty() && line.back() == '\\') line.pop_back();
      if (!tooLong_ && text_.size() + filled.size() + 1 < static_cast<size_t>(kTextCapacity)) {
        // Records where this line starts in text_ and whether it is valid UTF-8, which engineText
        // needs to convert line by line.
        lines_.push_back({static_cast<int32_t>(text_.size()), lx::isValidUtf8(filled.data(), filled.size())});
        text_ += filled;
        text_ += ' ';
        raw_ += line;
        raw_ += ' ';
      } else {
        tooLong_ = true;  // read on to the statement's end, keep nothing
      }
      if (!continued || !reader_->readLine(line)) break;
    }
    if (tooLong_ || !isBlank(text_.c_str())) break;
  }
  if (!tooLong_ && isBlank(text_.c_str())) return -1;
  if (!tooLong_) tokenize(text_.c_str());
  // Checked again because tokenize can set the flag as well, when there are too many words.
  if (tooLong_) {
    text_.clear();
    raw_.clear();
    count_ = 0;
  }
  return 0;
}

void ScriptStatement::tokenize(const char* text) {
  // Text from read() keeps its line table; any other text replaces the statement and becomes a
  // single line starting at 0.
  if (text != text_.c_str()) {
    text_ = text ? text : "";
    lines_.assign(1, Line{0, lx::isValidUtf8(text_.data(), text_.size())});
    tooLong_ = false;
  }
  count_ = 0;
  int32_t used = 0;
  const char* s = text_.c_str();
  const int32_t n = static_cast<int32_t>(text_.size());
  int32_t i = 0;
  while (i < n) {
    while (i < n && isSeparator(s[i])) ++i;
    if (i >= n) break;
    const int32_t start = i;
    // A quote matters only at the start of a word; there, separators up to the closing quote
    // belong to the word. An unclosed quote runs to the end of the text and keeps its opening
    // mark.
    if (s[i] == '"') {
      ++i;
      while (i < n && s[i] != '"') ++i;
      if (i < n) ++i;
    } else {
      while (i < n && !isSeparator(s[i])) ++i;
    }
    int32_t len = i - start;
    if (count_ >= kMaxTokens || used + len + 1 > kPoolSize) {
      // More tokens than the statement can hold: refuse it whole.
      tooLong_ = true;
      count_ = 0;
      return;
    }
    char* copy = pool_ + used;
    const char* from = s + start;
    // Only a complete pair is stripped, so "a=b" in quotes becomes the one word a=b, and an empty
    // pair becomes an empty word.
    if (len >= 2 && from[0] == '"' && from[len - 1] == '"') {
      ++from;
      len -= 2;
    }
    std::memcpy(copy, from, static_cast<size_t>(len));
    copy[len] = 0;
    used += len + 1;
    tokens_[count_] = copy;
    ids_[count_] = scriptKeywordId(copy);
    // The end is an offset in text_, past any closing quote, so rest() can resume from the
    // original text rather than the stripped copy.
    ends_[count_] = i;
    ++count_;
  }
}

// Gives the text after the first n words with leading separators skipped: for "SET TIME = ON",
// rest(2) starts at "ON". Past the last word it is empty. The pointer leads into text_, so it
// lasts only until the statement changes.
const char* ScriptStatement::rest(int32_t n) const {
  if (n <= 0) n = 0;
  int32_t at = n == 0 ? 0 : (n <= count_ ? ends_[n - 1] : static_cast<int32_t>(text_.size()));
  const char* s = text_.c_str() + at;
  while (*s && isSeparator(*s)) ++s;
  return s;
}

std::string ScriptStatement::engineText(const char* from) const {
  // A pointer from outside text_ is treated as its end, which makes the result empty.
  const size_t at = from >= text_.c_str() && from <= text_.c_str() + text_.size()
                        ? static_cast<size_t>(from - text_.c_str())
                        : text_.size();
  std::string out, piece;
  for (size_t k = 0; k < lines_.size(); ++k) {
    const size_t end = k + 1 < lines_.size() ? static_cast<size_t>(lines_[k + 1].start) : text_.size();
    // With lines starting at 0 and 20 and a position of 25, the first line is skipped and the
    // second is taken from 25.
    const size_t begin = std::max(at, static_cast<size_t>(lines_[k].start));
    if (begin >= end) continue;
    const std::string_view part(text_.data() + begin, end - begin);
    // A line that was not valid UTF-8, or that fails to convert, is copied byte for byte.
    if (lines_[k].utf8 && lx::ansiLineToEngineText(part, piece))
      out += piece;
    else
      out += part;
  }
  return out;
}

int32_t ScriptStatement::find(int16_t keyword, int32_t from) const {
  for (int32_t i = from < 0 ? 0 : from; i < count_; ++i)
    if (ids_[i] == keyword) return i;
  return -1;
}

// ---------------------------------------------------------------------------
// Script

Script::Script()
    : tag_(kTag),
      searchJob_(new lxhSearchJob),
      indexJob_(new ScriptIndexJob),
      settings_(new ScriptSettings),
      thread_(std::this_thread::get_id()) {
  searchJob_->sortType = 16;
}

Script::~Script() {
  reader_.close();
  // Open swaps the handlers before it can fail, so they are restored here even if the script never
  // ran. Leaving them would keep a pointer to a destroyed object in the channels.
  if (handlersSwapped_) {
    lx::userChannel().setHandlers(savedUser_);
    lx::internalChannel().setHandlers(savedInternal_);
  }
  tag_ = nullptr;
}

bool Script::isValid() const { return tag_ == kTag && std::strcmp(tag_, kTag) == 0; }

// Messages from the script's thread are logged and remembered; those from other threads go on to
// the handlers that were installed before, so they do not mix into this log.
void Script::onText(void* context, const char* text) {
  Script* self = static_cast<Script*>(context);
  if (!self->isOwnThread()) {
    const MessageHandlers& h = self->savedUser_;
    // The text reached this handler by its kind; hand it to the same kind.
    MessageTextHandler fn = (text && text[0] == '$' && text[1] == 'I') ? h.info : h.error;
    if (fn) fn(h.context, text);
    return;
  }
  if (!text) text = "";
  // Stored without its marker, because logJobErrors compares it with texts stripped the same way.
  self->postedDuringJob_.emplace_back(withoutMarker(text));
  self->log(text);
}

// Answers yes on the script's own thread, so a run does not wait for a user, and logs both
// question and answer. Other threads get the former handler's answer, or 0 if there was none.
int32_t Script::onQuestion(void* context, const char* text) {
  Script* self = static_cast<Script*>(context);
  if (!self->isOwnThread()) {
    const MessageHandlers& h = self->savedUser_;
    return h.question ? h.question(h.context, text) : 0;
  }
  self->log(text ? text : "");
  self->log("    (Answer: Yes)");
  return 1;
}

int Script::open(const char* path) {
  thread_ = std::this_thread::get_id();
  path_ = path ? path : "";
  path_.makeFullPath();

  // The log: the script's name with the extension "log", never the script.
  logPath_ = path_;
  logPath_.setExtension("log");
  struct stat scriptStat, logStat;
  const bool scriptExists = ::stat(path_.text(), &scriptStat) == 0;
  // Comparing names is not enough: a link can give the script a second name, so device and inode
  // are compared too. "job.txt" logs to "job.log", but a script called "job.log" logs to
  // "job.log.log".
  if (std::strcmp(logPath_.text(), path_.text()) == 0 ||
      (scriptExists && ::stat(logPath_.text(), &logStat) == 0 && logStat.st_dev == scriptStat.st_dev &&
       logStat.st_ino == scriptStat.st_ino)) {
    logPath_ = path_;
    logPath_.appendText(".log");
  }
  // Lines are appended to the log, so the previous run's file must go before the first one is
  // written.
  removeFile(logPath_.text());
  // setenv keeps its own copy, so every run sets LOG, however many ran
  // before in this process.
  setenv("LOG", logPath_.text(), 1);

  // Messages go to the log while the script runs.
  lx::userChannel().getHandlers(savedUser_);
  lx::internalChannel().getHandlers(savedInternal_);
  handlersSwapped_ = true;
  // Starts from the saved set so that fields not replaced below keep their values.
  MessageHandlers mine = savedUser_;
  mine.beep = nullptr;
  mine.error = &Script::onText;
  mine.info = &Script::onText;
  mine.question = &Script::onQuestion;
  mine.context = this;
  lx::userChannel().setHandlers(mine);
  lx::internalChannel().setHandlers(mine);

  logf(
      "-----------------------------------------------------------\r\n"
      "Executing script file %s  \r\n"
      "-----------------------------------------------------------",
      path_.text());
  XString when(64);
  appendNow(when);
  log(when.text());

  if (reader_.open(path_.text()) != 0) {
    lx::userChannel().postNumbered(117, path_.text());
    return -1;
  }
  // SYSTEM is allowed only from a file the user owns and nobody else may
  // change (another user's file could plant commands).
  struct stat st;
  // Mode 0644 passes for the owner; 0664 does not, because the group write bit is set. A failed
  // stat also leaves SYSTEM refused.
  systemAllowed_ =
      ::stat(path_.text(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;

  // The first statement must begin with LEXHOUND SCRIPT. It is consumed here, so execute starts
  // with the one after it.
  if (statement_.read() != 0 || statement_.id(0) != kKwLexhound || statement_.id(1) != kKwScript) {
    lx::userChannel().postNumbered(173, path_.text());
    reader_.close();
    return -1;
  }
  ready_ = true;
  return 0;
}

// Returns the reason for refusing, or null if SYSTEM may run. The variable refuses for any value
// except an empty one or exactly "0", and is looked at before the file's ownership.
const char* Script::systemRefusal() const {
  const char* off = std::getenv("LXH_NO_SYSTEM");
  if (off && *off && std::strcmp(off, "0") != 0) return "SYSTEM commands are switched off (LXH_NO_SYSTEM)";
  if (!systemAllowed_) return "SYSTEM commands run only from a script file that you own and that others cannot write";
  return nullptr;
}

// A failed statement does not stop the script; it only makes the final result -1. The loop ends at
// QUIT, on an abort or when no statement is left.
int Script::execute() {
  if (!ready_) return -1;
  lx::OptionGlobals& globals = lx::optionGlobals();
  if (globals.lineWidth < 160) globals.lineWidth = 160;
  bool failed = false;
  while (!quit_ && !aborted_ && statement_.read() == 0) {
    memCheck(__FILE__, __LINE__, "Script::execute");
    if (statement_.tooLong()) {
      logf("*** Statement refused: longer than %d characters or %d words ***",
           static_cast<int>(ScriptStatement::kTextCapacity - 1), static_cast<int>(ScriptStatement::kMaxTokens));
      failed = true;
      continue;
    }
    message_.clear();
    message_.appendText(">> ").appendText(statement_.text());
    log(message_.text());
    switch (statement_.id(0)) {
      case kKwComment: break;
      case kKwNone:
        // "NONE" does nothing; a word that is no keyword is an unknown
        // command, not a statement to pass over.
        if (strcasecmp(statement_.token(0), "NONE") == 0) break;
        if (doCommand() != 0) {
          log("*** Error executing command ***");
          failed = true;
        }
        break;
      case kKwSet: {
        const int r = doSetting();
        // Only an unknown option is reported here, though any nonzero result counts as a failure.
        if (r == kSettingUnknown) logf("*** Unrecognized option: \"%s\"", statement_.text());
        if (r != 0) failed = true;
        break;
      }
      case kKwQuit: quit_ = true; break;
      default:
        if (doCommand() != 0) {
          log("*** Error executing command ***");
          failed = true;
        }
        break;
    }
  }
  reader_.close();
  XString when(64);
  appendNow(when);
  logf("Execution ended at: %s", when.text());
  return failed ? -1 : 0;
}

void Script::log(const char* text) {
  if (!isValid()) return;
  if (!text) text = "";
  const char* shown = withoutMarker(text);
  // The output callback runs first, so it receives the line even when the log file cannot be
  // opened.
  if (outputFn_) outputFn_(outputData_, 1, shown);
  writeLogLine(shown);
}

void Script::writeLogLine(const char* text) {
  // Opened and closed for each line, so earlier lines are already handed to the system if a later
  // command ends the process. Binary mode keeps the CR LF as written.
  std::FILE* f = std::fopen(logPath_.text(), "ab");
  if (!f) return;
  std::fputs(text, f);
  std::fputs("\r\n", f);
  std::fclose(f);
}

void Script::logf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Formats straight into message_, cutting text that exceeds its capacity. Arguments must
  // therefore not point into message_, and its former content is lost.
  std::vsnprintf(message_.buffer(), static_cast<size_t>(message_.capacity()), format, args);
  va_end(args);
  // The buffer was filled directly, so the string's length has to be brought into line with it.
  message_.setLength(static_cast<int>(std::strlen(message_.buffer())));
  log(message_.text());
}

void Script::logTimed(const char* text) {
  if (!settings_->time) return;
  XString when(64);
  DateTime now;
  now.setNow();
  char buf[DateTime::kTextSize];
  when.appendText(now.timeText(buf));
  logf("  ::::  %s:  %s", when.text(), text);
}

void Script::logJobErrors(lxhErrorHandler* errors) {
  if (!errors) return;
  for (int32_t i = 0; i < errors->count; ++i) {
    // A recorded message is mostly the text with its arguments filled in;
    // one recorded as a bare template gets them now.
    message_.clear();
    const char* text = withoutMarker(errors->getMessage(i));
    const char* args[] = {errors->getArg1(i), errors->getArg2(i)};
    int used = 0;
    for (const char* p = text; *p; ++p) {
      if (p[0] == '%' && p[1] == 's' && used < 2) {
        // "Cannot open %s" with the argument "a.txt" becomes "Cannot open a.txt". At most two
        // places are filled; a further %s stays as text.
        message_.appendText(args[used++]);
        ++p;
      } else {
        message_.appendChar(*p);
      }
    }
    // Arguments that found no place are added at the end unless the text already contains them, so
    // a message filled in earlier does not repeat its file name.
    for (; used < 2; ++used)
      if (*args[used] && std::strstr(text, args[used]) == nullptr) message_.appendText(" ").appendText(args[used]);
    // Posted while the job ran: the log has it already.
    auto posted = std::find(postedDuringJob_.begin(), postedDuringJob_.end(), message_.text());
    if (posted != postedDuringJob_.end()) {
      // One posted text cancels one record: if the same error was recorded twice but posted once,
      // the second is still logged.
      postedDuringJob_.erase(posted);
      continue;
    }
    log(message_.text());
  }
  // Emptied so that the next call with this handler does not log the same records again.
  errors->clear();
}
