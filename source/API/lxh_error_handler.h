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

#include <cstdint>

struct lxhErrorHandler;
using lxhErrorNotifyFn = int32_t (*)(lxhErrorHandler* handler);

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
  static int32_t addMessage(lxhErrorHandler* handler, int32_t code, const char* text,
                            const char* arg1, const char* arg2);
  // Count, bytes used and overflow 0; the areas stay.
  void clear();
  // Grows this handler's areas to the other's sizes where they are smaller
  // (the messages held are kept), adds each of the other's messages, then
  // takes its notify callback and overflow flag.
  void copy(const lxhErrorHandler& other);

  // Entry i, or the last one for i = -1; outside the count "" or 0.
  const char* getMessage(int32_t i) const;
  int32_t getCode(int32_t i) const;
  const char* getArg1(int32_t i) const;
  const char* getArg2(int32_t i) const;

 private:
  int32_t entryIndex(int32_t i) const;  // -1 when outside the count
  // Copies prefix + text into the buffer, clipped to the room left; a text
  // with no room at all gets a shared empty text.
  char* storeText(const char* prefix, const char* text);
  // New areas of at least these sizes holding the messages kept so far;
  // false (nothing changed) when memory is short.
  bool grow(int32_t maxMessageCount, int32_t textBytes);
};
#pragma pack(pop)

static_assert(sizeof(lxhErrorHandler) == 84 + 6 * 4, "lxhErrorHandler: 84 bytes with 4-byte pointers");
