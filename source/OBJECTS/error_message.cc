/*
 * Builds an error message step by step and delivers it to the user channel, to a job's error list
 * or to both. Each add call fills the text and keeps the argument's own text, so the two stay in
 * step. Posting and asking send both as one double-NUL block, while recording passes the code, the
 * text and the first two arguments.
 */
#include "OBJECTS/error_message.h"

#include <cstdio>
#include <string>

#include "API/lxh_error_handler.h"
#include "OBJECTS/message_channel.h"

namespace {
constexpr int32_t kArgumentTextBytes = 512;
}

ErrorMessage::ErrorMessage() : args_(kArgumentTextBytes) {}

ErrorMessage::ErrorMessage(int32_t code) : args_(kArgumentTextBytes) { setCode(code); }

ErrorMessage::ErrorMessage(int32_t code, const char* arg) : ErrorMessage(code) { addText(arg); }

ErrorMessage::ErrorMessage(int32_t code, const char* arg1, const char* arg2) : ErrorMessage(code) {
  addText(arg1).addText(arg2);
}

ErrorMessage::ErrorMessage(int32_t code, int32_t n) : ErrorMessage(code) { addNumber(n); }

// The text goes straight into the pattern and not through addText, so it is not kept as an
// argument.
ErrorMessage::ErrorMessage(const char* text) : args_(kArgumentTextBytes) { text_.appendText(text); }

ErrorMessage::ErrorMessage(const char* pattern, const char* arg) : ErrorMessage(pattern) { addText(arg); }

ErrorMessage::ErrorMessage(const char* pattern, int32_t arg) : ErrorMessage(pattern) { addNumber(arg); }

ErrorMessage::ErrorMessage(const char* pattern, int32_t arg1, int32_t arg2) : ErrorMessage(pattern) {
  addNumber(arg1).addNumber(arg2);
}

ErrorMessage& ErrorMessage::setCode(int32_t code) {
  code_ = code;
  lx::userChannel().formatNumbered(text_, code);
  return *this;
}

ErrorMessage& ErrorMessage::addText(const char* text) {
  // The first text on an empty message is its pattern, so it must not enter the argument list.
  if (text_.length() == 0) {
    text_.addText(text);
    return *this;
  }
  text_.addText(text);
  args_.add(text ? text : "(null)");
  return *this;
}

ErrorMessage& ErrorMessage::addNumber(int32_t n) {
  text_.addNumber(n);
  // The longest value, "-2147483648", takes 11 characters and a NUL.
  char decimal[16];
  std::snprintf(decimal, sizeof decimal, "%d", static_cast<int>(n));
  args_.add(decimal);
  return *this;
}

ErrorMessage& ErrorMessage::addChar(char c) {
  text_.addChar(c);
  char one[2] = {c, 0};
  args_.add(one);
  return *this;
}

// Pattern "%d files" with 3 gives "3 files", NUL, "3", NUL, NUL. Without arguments the text is
// followed by two NULs.
std::string ErrorMessage::doubleNulText() const {
  std::string out(text_.text());
  out.push_back('\0');
  for (int32_t i = 0; i < args_.count(); ++i) {
    out.append(args_.at(i));
    out.push_back('\0');
  }
  out.push_back('\0');
  return out;
}

int32_t ErrorMessage::post() {
  std::string text = doubleNulText();
  return lx::userChannel().dispatch(text.c_str());
}

int32_t ErrorMessage::record(lxhErrorHandler* errorList) const {
  // The error list takes exactly two arguments: absent ones become "", and later ones survive only
  // in the filled text.
  const char* arg1 = args_.count() > 0 ? args_.at(0) : "";
  const char* arg2 = args_.count() > 1 ? args_.at(1) : "";
  return lxhErrorHandler::addMessage(errorList, code_, text_.text(), arg1, arg2);
}

int32_t ErrorMessage::report(lxhErrorHandler* errorList, bool doPost) {
  // The result comes from the post alone; what the recording returns is dropped.
  int32_t result = doPost ? post() : -1;
  if (errorList) record(errorList);
  return result;
}

int32_t ErrorMessage::ask() {
  std::string text = doubleNulText();
  return lx::userChannel().askRaw(text.c_str());
}

int32_t ErrorMessage::askAndRecord(lxhErrorHandler* errorList) {
  // The question is asked even when its answer is then replaced by the recording's result.
  int32_t answer = ask();
  return errorList ? record(errorList) : answer;
}

int32_t reportJobFaults(const lx::FaultWatch& watch, lxhErrorHandler* errorList, const char* folder) {
  // Damage is tested first, so a job that saw both faults reports only the damaged index.
  if (watch.sawDamage()) {
    ErrorMessage(lx::kIndexCorruptedMessage, folder ? folder : "").report(errorList, true);
    return -1;
  }
  if (watch.sawAssertion()) {
    ErrorMessage("$E An internal check of the engine failed during this job.").report(errorList, true);
    return -1;
  }
  return 0;
}
