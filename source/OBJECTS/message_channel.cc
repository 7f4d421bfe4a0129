/*
 * Routes each message text to one of the channel's handlers, or to the calling thread's hold when
 * one is set. The numbered and pattern calls build their text first and then go through post or
 * ask, which copy it and add a second NUL; the hold, the beep and the question and message log
 * entries are dealt with in dispatch and askRaw. The hold and the two fault counters are kept per
 * thread, while handlers belong to a channel and are shared by the threads that use it.
 */
#include "OBJECTS/message_channel.h"

#include <cstdio>
#include <cstring>

#include "OBJECTS/debug_log.h"
#include "OBJECTS/default_handlers.h"
#include "OBJECTS/resource_string_table.h"

namespace {

constexpr int32_t kNumberedCapacity = 2048;  // formatNumbered before filling
constexpr int32_t kAssertionCapacity = 512;

// Reads one line from standard input after showing both prompts; the
// default for a channel whose caller installed no read-line handler.
void readLineFromConsole(void*, const char* prompt, const char* prompt2, char* buffer, int32_t bufferSize) {
  std::printf("%s\n%s\n", prompt ? prompt : "", prompt2 ? prompt2 : "");
  // Flushed because stdout may be buffered, and the prompts must show before fgets waits for
  // input.
  std::fflush(stdout);
  if (buffer == nullptr || bufferSize < 1) return;
  buffer[0] = 0;
  if (std::fgets(buffer, bufferSize, stdin) == nullptr) {
    // After a read error the buffer's contents are not defined, so the caller gets an empty
    // string, as at end of input.
    buffer[0] = 0;
    return;
  }
  size_t n = std::strlen(buffer);
  // fgets keeps the newline. Taking "\n" and then "\r" turns "yes\r\n" into "yes"; a line longer
  // than bufferSize - 1 has no newline here, and its rest stays in stdin for the next read.
  if (n > 0 && buffer[n - 1] == '\n') buffer[--n] = 0;
  if (n > 0 && buffer[n - 1] == '\r') buffer[--n] = 0;
}

void buildAssertionText(XString& out, const char* file, int32_t line, const char* expression) {
  out.appendText("ERROR -- ASSERTION FAILED in ");
  out.appendText(file);
  out.appendText(" line ");
  out.appendLong(line);
  out.appendText(": \"");
  out.appendText(expression);
  out.appendText("\".  Terminate?");
}

// Not owned: a hold must stay alive until it is replaced or set to null on its thread.
thread_local lx::MessageHold* threadHold = nullptr;
thread_local uint32_t threadAssertions = 0;  // failed assertions on this thread
thread_local uint32_t threadDamage = 0;      // damage reports on this thread

}  // namespace

lx::MessageHold* lx::setThreadMessageHold(MessageHold* hold) {
  MessageHold* before = threadHold;
  threadHold = hold;
  return before;
}

// The table pointer is kept as given, so the table must outlive the channel.
MessageChannel::MessageChannel(ResourceStringTable* table) : table_(table) { setHandlers(defaultHandlers()); }

MessageHandlers MessageChannel::defaultHandlers() {
  MessageHandlers h;
  h.beep = doNothing;
  h.info = doNothing;
  h.error = doNothing;
  h.question = returnTrue;
  h.yesToAll = returnTrue;
  h.debug = doNothing;
  h.readLine = readLineFromConsole;
  h.context = nullptr;
  return h;
}

// A null member replaces the old handler and does not keep it, so a caller changing one handler
// should start from getHandlers.
void MessageChannel::setHandlers(const MessageHandlers& h) {
  beep_ = h.beep;
  info_ = h.info;
  error_ = h.error;
  question_ = h.question;
  yesToAll_ = h.yesToAll;
  debug_ = h.debug;
  readLine_ = h.readLine;
  context_ = h.context;
}

void MessageChannel::getHandlers(MessageHandlers& h) const {
  h.beep = beep_;
  h.info = info_;
  h.error = error_;
  h.question = question_;
  h.yesToAll = yesToAll_;
  h.debug = debug_;
  h.readLine = readLine_;
  h.context = context_;
}

void MessageChannel::beep() {
  if (beep_) beep_(context_);
}

// Receivers read on past the first NUL for argument texts, so the text needs a second one. The
// copy dies when dispatch returns; a handler or hold must copy what it wants to keep.
int32_t MessageChannel::post(const char* text) {
  XString copy(text);
  copy.addSecondTerminator();
  return dispatch(copy.text());
}

int32_t MessageChannel::dispatch(const char* text) {
  if (text == nullptr) text = "\0";
  // Tested before the log, beep and handlers, so a held text gets those only when it is dispatched
  // later by a thread with no hold.
  if (threadHold != nullptr) {
    threadHold->keep(*this, text, false);
    return text[0] == '$' && text[1] == 'I' ? 0 : -1;
  }
  debugLogString("Message:", text);
  if (beepEnabled_) beep();
  if (text[0] == '$') {
    switch (text[1]) {
      case 'D':
        if (debug_) debug_(context_, text);
        return -1;
      case 'I':
        if (info_) info_(context_, text);
        return 0;
      // An unanswered question gives -1 here but 0 in askRaw.
      case 'Q': return question_ ? question_(context_, text) : -1;
      default: break;  // "$E", "$F" and unknown kinds are errors
    }
  }
  if (error_) error_(context_, text);
  return -1;
}

int32_t MessageChannel::ask(const char* text) {
  XString copy(text);
  copy.addSecondTerminator();
  return askRaw(copy.text());
}

// The marker is not looked at: even a text without "$Q" goes to the question handler.
int32_t MessageChannel::askRaw(const char* text) {
  if (text == nullptr) text = "\0";
  if (threadHold != nullptr) {
    threadHold->keep(*this, text, true);
    return 0;
  }
  if (beepEnabled_) beep();
  int32_t answer = question_ ? question_(context_, text) : 0;
  if (debugLogIsActive()) {
    // The fixed parts need at most 10 + 10 + 3 chars and a NUL, 24 in all, so 32 is enough.
    XString entry(static_cast<int32_t>(std::strlen(text)) + 32);
    entry.appendText("Question: ");
    entry.appendText(text);
    entry.appendText("\nAnswer:  ");
    entry.appendText(answer ? "Yes" : "No");
    debugLog(entry.text());
  }
  return answer;
}

const char* MessageChannel::messageText(int32_t n) const {
  const char* text = table_ ? table_->get(n) : nullptr;
  return text ? text : "Message text not found";
}

// The marker must stay in front for dispatch to find it: "$E No files" with n = 4 becomes "$E ",
// "0004", a blank, "No files".
void MessageChannel::formatNumbered(XString& out, int32_t n) const {
  const char* text = messageText(n);
  out.clear();
  if (text[0] == '$') {
    // A marked text under three chars is taken whole, so text never moves past its NUL.
    size_t marker = std::strlen(text) < 3 ? std::strlen(text) : 3;
    out.appendBytes(text, static_cast<int32_t>(marker));
    text += marker;
  }
  char number[16];
  std::snprintf(number, sizeof number, "%4.4d", static_cast<int>(n));
  out.appendText(number);
  out.appendChar(' ');
  out.appendText(text);
}

// No pattern filling takes place, so a placeholder in the message would be posted as it stands.
int32_t MessageChannel::postNumbered(int32_t n) {
  XString text;
  formatNumbered(text, n);
  return post(text.text());
}

int32_t MessageChannel::postNumberedWithText(int32_t n, const char* text) {
  XString pattern(kNumberedCapacity);
  formatNumbered(pattern, n);
  return postWithText(pattern.text(), text);
}

int32_t MessageChannel::askNumbered(int32_t n) {
  XString text;
  formatNumbered(text, n);
  return ask(text.text());
}

int32_t MessageChannel::postWithText(const char* pattern, const char* text) {
  FormatString filled(pattern);
  filled.addText(text);
  return post(filled.text());
}

int32_t MessageChannel::postWithNumber(const char* pattern, int32_t n) {
  FormatString filled(pattern);
  filled.addNumber(n);
  return post(filled.text());
}

int32_t MessageChannel::postWithNumbers(const char* pattern, int32_t m, int32_t n) {
  FormatString filled(pattern);
  filled.addNumber(m).addNumber(n);
  return post(filled.text());
}

int32_t MessageChannel::assertTrue(bool condition, const char* file, int32_t line, const char* expression) {
  if (condition) return 0;
  // Counted before asking, so a FaultWatch sees the failure even when the question is held.
  ++threadAssertions;
  XString text(kAssertionCapacity);
  buildAssertionText(text, file, line, expression);
  if (ask(text.text())) debugLog("Termination asked after a failed assertion; going on");
  return -1;
}

int32_t MessageChannel::askTerminate(const char* text) {
  XString question;
  question.appendText("Error: ");
  question.appendText(text);
  question.appendText(".  Terminate program?");
  int32_t answer = ask(question.text());
  if (answer) debugLog("Termination asked after an error; going on");
  return answer;
}

// Works like assertTrue, but writes the text to the log itself first, so a held thread's failure
// is logged at once. With no hold and an active log, askRaw logs it again with the answer.
int32_t checkAssertion(bool condition, const char* file, int32_t line, const char* expression) {
  if (condition) return 0;
  ++threadAssertions;
  XString text(kAssertionCapacity);
  buildAssertionText(text, file, line, expression);
  debugLog(text.text());
  text.addSecondTerminator();
  if (lx::internalChannel().askRaw(text.text())) debugLog("Termination asked after a failed assertion; going on");
  return -1;
}

int32_t reportErrorAndLog(const char* text) {
  int32_t result = lx::internalChannel().post(text);
  debugLog(text);
  return result;
}

// The post's own result is dropped: a text marked "$I" still gives -1.
int32_t reportDamage(const char* text) {
  ++threadDamage;
  reportErrorAndLog(text);
  return -1;
}

// The watch must be asked on the thread that made it, since it compares its copies with the
// counters of whichever thread calls.
lx::FaultWatch::FaultWatch() : assertions_(threadAssertions), damage_(threadDamage) {}
bool lx::FaultWatch::sawAssertion() const { return threadAssertions != assertions_; }
bool lx::FaultWatch::sawDamage() const { return threadDamage != damage_; }

namespace lx {

MessageChannel& userChannel() {
  static MessageChannel channel(&engineStringTable());
  return channel;
}

MessageChannel& internalChannel() {
  static MessageChannel channel(&engineStringTable());
  return channel;
}

}  // namespace lx

namespace {
// Both channels exist before any export runs.
[[maybe_unused]] const bool kChannelsBuilt = (lx::userChannel(), lx::internalChannel(), true);
}  // namespace
