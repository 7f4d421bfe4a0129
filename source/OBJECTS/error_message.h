// ErrorMessage: the object engine code builds to raise an error. It holds a
// numbered or free-text pattern, fills arguments into it in order, keeps the
// argument texts, and posts it on the user channel, asks it as a question or
// records it in a job's error list:
//   ErrorMessage(9, fileName).report(job.errorHandler, doPost);
//   ErrorMessage(7).addText(dir).addText(reason).post();
// Handlers receive the filled text followed by the argument texts as one
// double-NUL text.
#pragma once

#include <cstdint>
#include <string>

#include "OBJECTS/format_string.h"
#include "OBJECTS/string_list.h"

struct lxhErrorHandler;
namespace lx {
class FaultWatch;
inline constexpr int32_t kIndexCorruptedMessage = 162;  // "$E Index is corrupted."
}  // namespace lx

class ErrorMessage {
 public:
  ErrorMessage();
  // Message code of the engine's string table, with its arguments.
  explicit ErrorMessage(int32_t code);
  ErrorMessage(int32_t code, const char* arg);
  ErrorMessage(int32_t code, const char* arg1, const char* arg2);
  ErrorMessage(int32_t code, int32_t n);
  // A free-text message (code 0): text is the pattern.
  explicit ErrorMessage(const char* text);
  ErrorMessage(const char* pattern, const char* arg);
  ErrorMessage(const char* pattern, int32_t arg);
  ErrorMessage(const char* pattern, int32_t arg1, int32_t arg2);
  ErrorMessage(const ErrorMessage&) = delete;
  ErrorMessage& operator=(const ErrorMessage&) = delete;

  // Sets the code; its numbered text becomes the pattern (on an empty
  // message).
  ErrorMessage& setCode(int32_t code);
  // On a message without pattern the text becomes the pattern; else it is
  // filled into the next placeholder and kept as an argument.
  ErrorMessage& addText(const char* text);
  ErrorMessage& addNumber(int32_t n);
  ErrorMessage& addChar(char c);

  // Sends the message on the user channel; -1, 0 or the question's answer.
  int32_t post();
  // Posts when doPost (else the result is -1) and records the message in
  // errorList when one is given; returns the post's result.
  int32_t report(lxhErrorHandler* errorList, bool doPost);
  // Asks the message as a question on the user channel; the answer.
  int32_t ask();
  // Asks; when errorList is given records the message and returns the
  // recording's result instead of the answer.
  int32_t askAndRecord(lxhErrorHandler* errorList);

  int32_t code() const { return code_; }
  const char* text() const { return text_.text(); }  // the filled text
  const StringList& arguments() const { return args_; }

 private:
  // The filled text, a NUL, each argument and a NUL, and a final NUL.
  std::string doubleNulText() const;
  int32_t record(lxhErrorHandler* errorList) const;

  FormatString text_;  // the pattern, then the filled text
  StringList args_;    // texts of the arguments, in order
  int32_t code_ = 0;   // message number; 0 for free text
};

// Reports what a job's fault watch saw on the user channel and in the job's
// error list: message 162 with the index folder for damage found in an
// engine file, else a failed internal check. 0 when it saw nothing, else -1
// (the job then fails).
int32_t reportJobFaults(const lx::FaultWatch& watch, lxhErrorHandler* errorList, const char* folder);
