/*
 * Sends each message box to one process-wide sink, or to standard error when that is empty.
 * MessageBoxW converts its texts and joins showMessageBox. A mutex guards the sink against a swap
 * by setMessageBoxSink meanwhile.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <mutex>

#include "platform/unicode_text.h"

namespace lx {
namespace {

struct Sink {
  std::mutex mutex;
  MessageBoxSink sink;  // guarded by mutex; empty: standard error
};

Sink& current() {
  static Sink s;
  return s;
}

}  // namespace

MessageBoxSink setMessageBoxSink(MessageBoxSink sink) {
  Sink& s = current();
  std::lock_guard<std::mutex> guard(s.mutex);
  std::swap(s.sink, sink);
  return sink;
}

int32_t defaultMessageBoxButton(uint32_t style) {
  static const int32_t kButtons[][3] = {
      {IDOK, 0, 0},     {IDOK, IDCANCEL, 0},    {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
      {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0},
  };
  uint32_t kind = style & 0xF;
  if (kind >= sizeof kButtons / sizeof kButtons[0]) kind = 0;
  uint32_t which = (style >> 8) & 0xF;
  // A position past the kind's buttons falls back to the first: style 0x204 asks for a third
  // button beside IDYES and IDNO and gets IDYES.
  if (which > 2 || kButtons[kind][which] == 0) which = 0;
  return kButtons[kind][which];
}

int32_t showMessageBox(const std::string& text, const std::string& caption, uint32_t style) {
  MessageBoxSink sink;
  {
    Sink& s = current();
    std::lock_guard<std::mutex> guard(s.mutex);
    // Copied so that the sink runs with the mutex released and may itself show a box or install
    // another sink.
    sink = s.sink;
  }
  if (sink) return sink(text, caption, style);
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return defaultMessageBoxButton(style);
}

int32_t MessageBoxW(void*, const char16_t* text, const char16_t* caption, uint32_t style) {
  return showMessageBox(utf16ToUtf8(text ? text : u""), utf16ToUtf8(caption ? caption : u""), style);
}

}  // namespace lx
