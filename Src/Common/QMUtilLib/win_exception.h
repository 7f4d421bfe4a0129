// The registry library's exceptions. A WinException carries a Win32 error
// code; every failing registry call throws one, and the classes catch it at
// their boundary and Report it: a box only when the show flag is set, and
// always the thread's last-error code set to the exception's code.
#pragma once

#include <cstdint>
#include <string>

class Exception {
 public:
  Exception() = default;
  virtual ~Exception() = default;

  // A box with the message ("Error" when it is empty) and the caption "Error".
  virtual void Report() const;
  void SetShow(bool show = true) { show_ = show; }

  const std::u16string& Message() const { return message_; }
  const std::u16string& SourceFile() const { return file_; }
  int32_t Line() const { return line_; }
  bool Shows() const { return show_; }

 protected:
  std::u16string message_;  // at most kTextUnits - 1 units
  std::u16string file_;     // the source file that threw, the same
  int32_t line_ = 0;        // its line
  bool show_ = false;       // Report shows a box

  static constexpr size_t kTextUnits = 1024;
};

class WinException : public Exception {
 public:
  // Texts are cut to 1023 units; message may be null. The show flag is off.
  WinException(uint32_t code, int32_t line, const char* file, const char16_t* message);

  // With the show flag: a box "Attention:\n <system text> \n<message>" with
  // the caption of text 2017 of the error-text library ("Internal Error"
  // without it). Always sets the thread's last-error code.
  void Report() const override;

  // Makes this the access-denied report of a key and reports it: code 5, the
  // message from text 1037 of the utility module with the key path in it,
  // the show flag set.
  void ReportAccessDenied(const std::u16string& keyPath);

  uint32_t Code() const { return code_; }

 private:
  uint32_t code_;  // the Win32 error code
};

// Throws a WinException unless code is 0.
void ThrowWinError(uint32_t code, int32_t line, const char* file, const char16_t* message);

// Throws a WinException with code 8 (not enough memory) when pointer is null.
void ThrowIfNull(const void* pointer, int32_t line, const char* file, const char16_t* message);
