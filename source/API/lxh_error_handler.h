// lxhErrorHandler: the public collector of a job's numbered messages. The
// record begins with its own size; pointers are native, so the 84-byte record
// grows by 4 bytes for each of its six pointers:
//
//   structSize      i32   sizeof(lxhErrorHandler)
//   reserved1       i32
//   codes           i32[maxMessages]       message numbers
//   textBuffer      char[textBufferSize]   every stored text
//   messages        char*[maxMessages]     texts in textBuffer
//   args1, args2    char*[maxMessages]     first and second arguments
//   textBufferSize  i32
//   maxMessages     i32
//   count           i32   messages stored
//   bytesUsed       i32   bytes of textBuffer taken
//   overflow        i32   set when a message or a text did not fit
//   pNotifyFn             called with the handler after each message
//   reserved2       32 bytes
//
// A message text that does not begin with "$" is stored as "$E %4.4ld "
// (the code in four digits and a blank) followed by the text. Texts are
// clipped to the room left in textBuffer; what was clipped sets overflow.
#pragma once

#include <assert.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#ifdef __cplusplus
#include <new>
#endif

typedef struct lxhErrorHandler lxhErrorHandler;
typedef int32_t (*lxhErrorNotifyFn)(lxhErrorHandler* handler);

#pragma pack(push, 1)
struct lxhErrorHandler {
  int32_t structSize;          // sizeof(lxhErrorHandler)
  int32_t reserved1;           // zero
  int32_t* codes;              // maxMessages message numbers
  char* textBuffer;            // textBufferSize bytes holding all texts
  char** messages;             // maxMessages pointers into textBuffer
  char** args1;                // maxMessages first arguments
  char** args2;                // maxMessages second arguments
  int32_t textBufferSize;      // bytes of textBuffer
  int32_t maxMessages;         // slots of the four arrays
  int32_t count;               // messages stored
  int32_t bytesUsed;           // bytes of textBuffer taken
  int32_t overflow;            // nonzero: something did not fit
  lxhErrorNotifyFn pNotifyFn;  // may be null
  uint8_t reserved2[32];       // zero

#ifdef __cplusplus
  // Allocates the five areas; when memory is short both sizes become 0.
  lxhErrorHandler(int32_t maxMessageCount, int32_t textBytes);
  ~lxhErrorHandler();  // frees the areas
  lxhErrorHandler(const lxhErrorHandler&) = delete;
  lxhErrorHandler& operator=(const lxhErrorHandler&) = delete;

  // Records one message: the answer of pNotifyFn when it is set, else -1.
  // A full handler only sets overflow and answers -1. Null texts are stored
  // as empty ones.
  int32_t addMessage(int32_t code, const char* text, const char* arg1, const char* arg2);
  // The same on a handler that may be null (then nothing is recorded, -1).
  static int32_t addMessage(lxhErrorHandler* handler, int32_t code, const char* text, const char* arg1,
                            const char* arg2) {
    return handler ? handler->addMessage(code, text, arg1, arg2) : -1;
  }
  // Count, bytes used and overflow 0; the areas stay.
  void clear() {
    count = 0;
    bytesUsed = 0;
    overflow = 0;
  }
  // Grows this handler's areas to the other's sizes where they are smaller
  // (the messages held are kept), adds each of the other's messages, then
  // takes its notify callback and overflow flag.
  void copy(const lxhErrorHandler& other);

  // Entry i, or the last one for i = -1; outside the count "" or 0.
  const char* getMessage(int32_t i) const {
    const int32_t k = entryIndex(i);
    return k < 0 ? "" : messages[k];
  }
  int32_t getCode(int32_t i) const {
    const int32_t k = entryIndex(i);
    return k < 0 ? 0 : codes[k];
  }
  const char* getArg1(int32_t i) const {
    const int32_t k = entryIndex(i);
    return k < 0 ? "" : args1[k];
  }
  const char* getArg2(int32_t i) const {
    const int32_t k = entryIndex(i);
    return k < 0 ? "" : args2[k];
  }

 private:
  int32_t entryIndex(int32_t i) const {  // -1 when outside the count
    if (i == -1) i = count - 1;
    return (i >= 0 && i < count) ? i : -1;
  }
  // Handed out for texts that found no room; never written.
  static char* emptyText() {
    static char empty[1] = {0};
    return empty;
  }
  // Copies prefix + text into the buffer, clipped to the room left; a text
  // with no room at all gets the shared empty text.
  char* storeText(const char* prefix, const char* text);
  // New areas of at least these sizes holding the messages kept so far;
  // false (nothing changed) when memory is short.
  bool grow(int32_t maxMessageCount, int32_t textBytes);

  // The five areas for some sizes, held apart from the record (whose packed
  // fields take no references): at least one slot each, or all null when
  // one cannot be had.
  struct Areas {
    Areas(int32_t maxMessageCount, int32_t textBytes);
    bool ok() const { return codes != nullptr; }

    int32_t* codes;
    char* text;
    char** messages;
    char** args1;
    char** args2;
  };
  // Makes the areas and their sizes this record's.
  void takeAreas(const Areas& areas, int32_t maxMessageCount, int32_t textBytes) {
    codes = areas.codes;
    textBuffer = areas.text;
    messages = areas.messages;
    args1 = areas.args1;
    args2 = areas.args2;
    maxMessages = maxMessageCount;
    textBufferSize = textBytes;
  }
  void freeAreas() {
    delete[] codes;
    delete[] textBuffer;
    delete[] messages;
    delete[] args1;
    delete[] args2;
  }
#endif
};
#pragma pack(pop)

static_assert(sizeof(lxhErrorHandler) == 84 + 6 * 4, "lxhErrorHandler: 84 bytes with 4-byte pointers");

#ifdef __cplusplus
// Inline, so that a caller's program needs nothing of the library but its
// exports.

inline lxhErrorHandler::Areas::Areas(int32_t maxMessageCount, int32_t textBytes) {
  const int32_t slots = maxMessageCount > 0 ? maxMessageCount : 1;
  codes = new (std::nothrow) int32_t[slots];
  text = new (std::nothrow) char[textBytes > 0 ? textBytes : 1];
  messages = new (std::nothrow) char*[slots];
  args1 = new (std::nothrow) char*[slots];
  args2 = new (std::nothrow) char*[slots];
  if (codes && text && messages && args1 && args2) return;
  delete[] codes;
  delete[] text;
  delete[] messages;
  delete[] args1;
  delete[] args2;
  codes = nullptr;
  text = nullptr;
  messages = args1 = args2 = nullptr;
}

inline lxhErrorHandler::lxhErrorHandler(int32_t maxMessageCount, int32_t textBytes) {
  memset(static_cast<void*>(this), 0, sizeof(*this));
  structSize = sizeof(*this);
  if (maxMessageCount < 0) maxMessageCount = 0;
  if (textBytes < 0) textBytes = 0;
  const Areas areas(maxMessageCount, textBytes);
  if (areas.ok()) takeAreas(areas, maxMessageCount, textBytes);
}

inline lxhErrorHandler::~lxhErrorHandler() { freeAreas(); }

inline char* lxhErrorHandler::storeText(const char* prefix, const char* text) {
  const int32_t room = textBufferSize - bytesUsed;  // bytes left, terminator included
  if (room < 1) {
    overflow = 1;
    return emptyText();
  }
  char* start = textBuffer + bytesUsed;
  int32_t n = 0;
  const char* parts[2] = {prefix, text};
  for (const char* part : parts) {
    if (!part) continue;
    for (const char* p = part; *p; ++p) {
      if (n == room - 1) {
        overflow = 1;
        break;
      }
      start[n++] = *p;
    }
  }
  start[n] = 0;
  bytesUsed += n + 1;
  return start;
}

inline int32_t lxhErrorHandler::addMessage(int32_t code, const char* text, const char* arg1, const char* arg2) {
  if (count >= maxMessages) {
    overflow = 1;
    return -1;
  }
  char prefix[24] = {0};
  if (!text || text[0] != '$') snprintf(prefix, sizeof prefix, "$E %4.4d ", static_cast<int>(code));
  codes[count] = code;
  messages[count] = storeText(prefix, text);
  args1[count] = storeText(nullptr, arg1);
  args2[count] = storeText(nullptr, arg2);
  ++count;
  return pNotifyFn ? pNotifyFn(this) : -1;
}

inline bool lxhErrorHandler::grow(int32_t maxMessageCount, int32_t textBytes) {
  if (maxMessageCount < maxMessages) maxMessageCount = maxMessages;
  if (textBytes < textBufferSize) textBytes = textBufferSize;
  if (maxMessageCount == maxMessages && textBytes == textBufferSize) return true;
  const Areas fresh(maxMessageCount, textBytes);
  if (!fresh.ok()) return false;
  if (bytesUsed > 0) memcpy(fresh.text, textBuffer, static_cast<size_t>(bytesUsed));
  // Texts move with the buffer; the shared empty text stays where it is.
  auto moved = [&](char* p) {
    return p >= textBuffer && p < textBuffer + textBufferSize ? fresh.text + (p - textBuffer) : p;
  };
  for (int32_t i = 0; i < count; ++i) {
    fresh.codes[i] = codes[i];
    fresh.messages[i] = moved(messages[i]);
    fresh.args1[i] = moved(args1[i]);
    fresh.args2[i] = moved(args2[i]);
  }
  freeAreas();
  takeAreas(fresh, maxMessageCount, textBytes);
  return true;
}

inline void lxhErrorHandler::copy(const lxhErrorHandler& other) {
  if (&other == this) return;
  grow(other.maxMessages, other.textBufferSize);
  for (int32_t i = 0; i < other.count; ++i)
    addMessage(other.getCode(i), other.getMessage(i), other.getArg1(i), other.getArg2(i));
  pNotifyFn = other.pNotifyFn;
  overflow = other.overflow;
}
#endif
