// Message channels: every message the engine has for its caller goes through
// one of two process-wide channels, which route a text by its leading "$X"
// marker to the handler the calling program installed:
//   "$E", "$F"  error handler        (result -1)
//   "$I"        info handler         (result 0)
//   "$Q"        question handler     (result: the answer, nonzero = yes)
//   "$D"        debug handler        (result -1)
//   anything else goes to the error handler (result -1).
// Handlers receive a double-NUL text: the message, a NUL, any argument texts
// each followed by a NUL, and a final NUL.
//
// The user channel carries everything meant for the caller; the internal
// channel carries engine diagnostics ("ERROR heap overflow", assertions).
// Both start with the default handlers and the engine's string table.
//
// Numbered messages: formatNumbered(out, 1) gives
//   "$E 0001 Unable to access index in directory %s."
// and postNumbered(n, args...) fills the arguments into that pattern and
// posts it, e.g. lx::userChannel().postNumbered(9, fileName).
#pragma once

#include <cstdint>
#include <type_traits>

#include "API/lxh_init_info.h"
#include "OBJECTS/format_string.h"
#include "OBJECTS/xstring.h"

class ResourceStringTable;

using MessageReadLineHandler = void (*)(void* context, const char* prompt, const char* prompt2, char* buffer,
                                        int32_t bufferSize);

// The record of handlers exchanged with callers; the order is fixed.
struct MessageHandlers {
  MessageBeepHandler beep = nullptr;          // (context)
  MessageTextHandler info = nullptr;          // (context, text)
  MessageTextHandler error = nullptr;         // (context, text)
  MessageQuestionHandler question = nullptr;  // (context, text), nonzero = yes
  MessageQuestionHandler yesToAll = nullptr;  // (context, text), nonzero = yes
  MessageTextHandler debug = nullptr;         // (context, text)
  MessageReadLineHandler readLine = nullptr;  // (context, prompt, prompt2, buffer, size)
  void* context = nullptr;                    // passed first to every handler
};

class MessageChannel {
 public:
  // A channel with the default handlers, taking numbered texts from table
  // (null: every numbered text is "Message text not found").
  explicit MessageChannel(ResourceStringTable* table);
  MessageChannel(const MessageChannel&) = delete;
  MessageChannel& operator=(const MessageChannel&) = delete;

  // Installs or copies out all eight words. Null handlers are skipped when
  // a message would go to them.
  void setHandlers(const MessageHandlers& handlers);
  void getHandlers(MessageHandlers& handlers) const;
  // The handlers a channel starts with: beep, info, error and debug do
  // nothing, questions answer yes, read line uses standard input and output.
  static MessageHandlers defaultHandlers();

  // When set, every post and question calls the beep handler first.
  void setBeepEnabled(int32_t flag) { beepEnabled_ = flag; }
  void beep();

  // Posts one text (copied and double-terminated; a text of 511 chars or
  // more loses its last char). Returns -1, 0 or the question's answer.
  int32_t post(const char* text);
  // Routes a double-NUL text by its marker; see the table at the top.
  int32_t dispatch(const char* text);
  // Asks a question (copied and double-terminated like post).
  int32_t ask(const char* text);
  // Asks a double-NUL text; the answer, 0 when no question handler is set.
  int32_t askRaw(const char* text);

  // Text of message n; "Message text not found" when there is none.
  const char* messageText(int32_t n) const;
  // out = the marker of message n ("$E " when it has one), n as "%4.4d", a
  // blank and the rest of the text.
  void formatNumbered(XString& out, int32_t n) const;

  // Posts message n with its arguments (texts, strings with text(), chars or
  // numbers) filled into its pattern in order. Returns the post's result.
  int32_t postNumbered(int32_t n);
  template <typename... Args>
  int32_t postNumbered(int32_t n, const Args&... args);
  // Message n with text as its one argument.
  int32_t postNumberedWithText(int32_t n, const char* text);
  int32_t askNumbered(int32_t n);

  // A printf-style pattern with its values filled in, posted.
  int32_t postWithText(const char* pattern, const char* text);
  int32_t postWithNumber(const char* pattern, int32_t n);
  int32_t postWithNumbers(const char* pattern, int32_t m, int32_t n);

  // 0 when condition holds. Else asks "ERROR -- ASSERTION FAILED in <file>
  // line <line>: "<expression>".  Terminate?" and returns -1. The engine
  // runs inside its caller's process, so a yes answer is logged and does
  // not end the process.
  int32_t assertTrue(bool condition, const char* file, int32_t line, const char* expression);
  // Asks "Error: <text>.  Terminate program?"; returns the answer. As with
  // assertTrue, a yes answer does not end the process.
  int32_t askTerminate(const char* text);

 private:
  // Fills args into a pattern that holds message n, then posts it.
  template <typename... Args>
  int32_t postNumberedFilled(int32_t n, const Args&... args);

  int32_t beepEnabled_ = 0;                    // beep before every post and question
  void* context_ = nullptr;                    // first argument of every handler
  MessageBeepHandler beep_ = nullptr;          // beep
  MessageTextHandler error_ = nullptr;         // "$E", "$F" and unmarked texts
  MessageTextHandler info_ = nullptr;          // "$I"
  MessageQuestionHandler question_ = nullptr;  // "$Q" and asks
  MessageQuestionHandler yesToAll_ = nullptr;  // yes-to-all questions
  MessageTextHandler debug_ = nullptr;         // "$D"
  MessageReadLineHandler readLine_ = nullptr;  // reads a line from the user
  ResourceStringTable* table_;                 // numbered texts; may be null
};

// Reports a failed assertion of engine code on the internal channel and the
// debug log: nothing (0) when condition holds, else -1 after asking
// "ERROR -- ASSERTION FAILED in ...  Terminate?". A yes answer does not end
// the process.
int32_t checkAssertion(bool condition, const char* file, int32_t line, const char* expression);

// Posts text on the internal channel and writes it to the debug log.
int32_t reportErrorAndLog(const char* text);

// Reports damage found in an engine file (text says what and where) as
// reportErrorAndLog does, and counts it for the calling thread. -1.
int32_t reportDamage(const char* text);

namespace lx {

// The process-wide channels, built on first use with the default handlers
// and the engine's string table.
MessageChannel& userChannel();
MessageChannel& internalChannel();

// While a hold is set on a thread, what that thread posts or asks on any
// channel is handed to the hold instead of the handlers, which belong to
// the caller's thread; that thread passes the texts on later, in order,
// with dispatch or askRaw. A held post or question answers as it would
// with no handlers set.
class MessageHold {
 public:
  virtual ~MessageHold() = default;
  // text is double-NUL terminated; question: it came through askRaw.
  virtual void keep(MessageChannel& channel, const char* text, bool question) = 0;
};
// Sets the calling thread's hold (null: none); the one set before.
MessageHold* setThreadMessageHold(MessageHold* hold);

// Failed assertions and damage reports of the calling thread since a job
// began: made at its start, asked at its end (or between its steps).
class FaultWatch {
 public:
  FaultWatch();
  bool sawAssertion() const;
  bool sawDamage() const;

 private:
  uint32_t assertions_;  // the thread's counts when the watch was made
  uint32_t damage_;
};

}  // namespace lx

// ---------------------------------------------------------------------------

template <typename... Args>
int32_t MessageChannel::postNumbered(int32_t n, const Args&... args) {
  return postNumberedFilled(n, args...);
}

template <typename... Args>
int32_t MessageChannel::postNumberedFilled(int32_t n, const Args&... args) {
  XString numbered(2048);
  formatNumbered(numbered, n);
  FormatString filled(numbered.text());
  (
      [&filled](const auto& arg) {
        using T = std::decay_t<decltype(arg)>;
        if constexpr (std::is_same_v<T, char>)
          filled.addChar(arg);
        else if constexpr (std::is_integral_v<T>)
          filled.addNumber(static_cast<int32_t>(arg));
        else if constexpr (requires { arg.text(); })
          filled.addText(arg.text());  // XString, PathName, DString
        else
          filled.addText(arg);
      }(args),
      ...);
  return post(filled.text());
}
