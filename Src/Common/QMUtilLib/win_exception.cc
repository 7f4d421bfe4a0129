/*
 * Builds, reports and throws the exceptions that carry Win32 error codes. The two throw helpers
 * turn a failed result into a WinException, whose constructor shortens its texts; a handler then
 * calls Report, which shows a box if asked to and hands the code back through the thread's last
 * error.
 */
#include "win_exception.h"

#include "host_libraries.h"
#include "platform/message_box.h"
#include "platform/text_format.h"
#include "platform/unicode_text.h"
#include "platform/win32_error.h"

namespace {

constexpr uint32_t kCaptionText = 2017;       // in the error-text library
constexpr uint32_t kAccessDeniedText = 1037;  // in the utility module
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorNotEnoughMemory = 8;

std::u16string cut(std::u16string text, size_t units) {
  if (text.size() > units) text.resize(units);
  return text;
}

}  // namespace

// Unlike the override below, this shows its box whatever show_ says and does not set the last
// error.
void Exception::Report() const {
  lx::MessageBoxW(nullptr, message_.empty() ? u"Error" : message_.c_str(), u"Error",
                  lx::MB_OK | lx::MB_ICONINFORMATION);
}

WinException::WinException(uint32_t code, int32_t line, const char* file, const char16_t* message) : code_(code) {
  message_ = cut(message ? message : u"", kTextUnits - 1);
  file_ = cut(lx::utf8ToUtf16(file ? file : ""), kTextUnits - 1);
  line_ = line;
}

void WinException::Report() const {
  if (show_) {
    std::u16string system = lx::utf8ToUtf16(lx::win32ErrorText(code_));
    std::u16string text = lx::formatText(u"Attention:\n %s \n%s", {system, message_});
    std::u16string caption;
    if (!LoadHostString("VexRes.dll", kCaptionText, 260, &caption)) caption = u"Internal Error";
    lx::MessageBoxW(nullptr, text.c_str(), caption.c_str(), lx::MB_OK | lx::MB_ICONINFORMATION);
  }
  // Set after the box, so that nothing done while showing it can replace the code.
  lx::setLastError(code_);
}

void WinException::ReportAccessDenied(const std::u16string& keyPath) {
  code_ = kErrorAccessDenied;
  std::u16string format;
  if (!LoadHostString("VexUtil", kAccessDeniedText, 512, &format))
    format = u"Access to the registry key \"%s\" was denied.";
  // Cut after the path is inserted, since a long path can push the text over the limit.
  message_ = cut(lx::formatText(format, {keyPath}), kTextUnits - 1);
  // Has to come before Report, which shows no box without it.
  show_ = true;
  Report();
}

void ThrowWinError(uint32_t code, int32_t line, const char* file, const char16_t* message) {
  if (code != 0) throw WinException(code, line, file, message);
}

void ThrowIfNull(const void* pointer, int32_t line, const char* file, const char16_t* message) {
  if (!pointer) throw WinException(kErrorNotEnoughMemory, line, file, message);
}
