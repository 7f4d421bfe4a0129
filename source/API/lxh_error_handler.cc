/*
 * Collects numbered messages into parallel arrays whose text pointers all lead into one shared
 * buffer. Adding a message claims the next slot, then appends its text and two arguments one after
 * another at bytesUsed, clipping when room runs out. The getters check an index against count
 * before they touch the arrays. Copying enlarges the areas, moves the stored pointers, and replays
 * the other handler's entries through the normal add path.
 */
#include "API/lxh_error_handler.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

char emptyText[1] = {0};  // handed out for texts that found no room; never written

}  // namespace

// The sizes are set only once all five allocations succeed. Otherwise they stay 0 from the memset,
// so addMessage refuses every entry and the destructor releases whatever was obtained.
lxhErrorHandler::lxhErrorHandler(int32_t maxMessageCount, int32_t textBytes) {
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  structSize = sizeof(*this);
  if (maxMessageCount < 0) maxMessageCount = 0;
  if (textBytes < 0) textBytes = 0;
  codes = new (std::nothrow) int32_t[maxMessageCount > 0 ? maxMessageCount : 1];
  textBuffer = new (std::nothrow) char[textBytes > 0 ? textBytes : 1];
  messages = new (std::nothrow) char*[maxMessageCount > 0 ? maxMessageCount : 1];
  args1 = new (std::nothrow) char*[maxMessageCount > 0 ? maxMessageCount : 1];
  args2 = new (std::nothrow) char*[maxMessageCount > 0 ? maxMessageCount : 1];
  if (codes && textBuffer && messages && args1 && args2) {
    maxMessages = maxMessageCount;
    textBufferSize = textBytes;
  }
}

lxhErrorHandler::~lxhErrorHandler() {
  delete[] codes;
  delete[] textBuffer;
  delete[] messages;
  delete[] args1;
  delete[] args2;
}

char* lxhErrorHandler::storeText(const char* prefix, const char* text) {
  int32_t room = textBufferSize - bytesUsed;  // bytes left, terminator included
  if (room < 1) {
    overflow = 1;
    return emptyText;
  }
  char* start = textBuffer + bytesUsed;
  int32_t n = 0;
  for (const char* part : {prefix, text}) {
    if (!part) continue;
    for (const char* p = part; *p; ++p) {
      // The last byte of room is kept for the terminator. The break leaves only the inner loop,
      // but n stays at room - 1, so a following part stops at its first character.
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

int32_t lxhErrorHandler::addMessage(int32_t code, const char* text, const char* arg1,
                                    const char* arg2) {
  if (count >= maxMessages) {
    overflow = 1;
    return -1;
  }
  char prefix[24] = {0};
  // The precision pads to four digits but never cuts: 7 gives "$E 0007 " and 12345 gives "$E 12345
  // ". A null text is stored as the prefix alone.
  if (!text || text[0] != '$') std::snprintf(prefix, sizeof prefix, "$E %4.4d ", static_cast<int>(code));
  codes[count] = code;
  // The message is stored before the arguments, so a long one can use up the room they need.
  messages[count] = storeText(prefix, text);
  args1[count] = storeText(nullptr, arg1);
  args2[count] = storeText(nullptr, arg2);
  // Counted before the callback runs, so the callback can read the new entry with index -1.
  ++count;
  return pNotifyFn ? pNotifyFn(this) : -1;
}

int32_t lxhErrorHandler::addMessage(lxhErrorHandler* handler, int32_t code, const char* text,
                                    const char* arg1, const char* arg2) {
  return handler ? handler->addMessage(code, text, arg1, arg2) : -1;
}

void lxhErrorHandler::clear() {
  count = 0;
  bytesUsed = 0;
  overflow = 0;
}

int32_t lxhErrorHandler::entryIndex(int32_t i) const {
  // On an empty handler -1 stays -1 here and fails the range test below.
  if (i == -1) i = count - 1;
  return (i >= 0 && i < count) ? i : -1;
}

const char* lxhErrorHandler::getMessage(int32_t i) const {
  int32_t k = entryIndex(i);
  return k < 0 ? "" : messages[k];
}

int32_t lxhErrorHandler::getCode(int32_t i) const {
  int32_t k = entryIndex(i);
  return k < 0 ? 0 : codes[k];
}

const char* lxhErrorHandler::getArg1(int32_t i) const {
  int32_t k = entryIndex(i);
  return k < 0 ? "" : args1[k];
}

const char* lxhErrorHandler::getArg2(int32_t i) const {
  int32_t k = entryIndex(i);
  return k < 0 ? "" : args2[k];
}

bool lxhErrorHandler::grow(int32_t maxMessageCount, int32_t textBytes) {
  if (maxMessageCount < maxMessages) maxMessageCount = maxMessages;
  if (textBytes < textBufferSize) textBytes = textBufferSize;
  if (maxMessageCount == maxMessages && textBytes == textBufferSize) return true;
  auto* newCodes = new (std::nothrow) int32_t[maxMessageCount > 0 ? maxMessageCount : 1];
  auto* newText = new (std::nothrow) char[textBytes > 0 ? textBytes : 1];
  auto* newMessages = new (std::nothrow) char*[maxMessageCount > 0 ? maxMessageCount : 1];
  auto* newArgs1 = new (std::nothrow) char*[maxMessageCount > 0 ? maxMessageCount : 1];
  auto* newArgs2 = new (std::nothrow) char*[maxMessageCount > 0 ? maxMessageCount : 1];
  // Nothing of the old state is touched until all five new areas exist.
  if (!newCodes || !newText || !newMessages || !newArgs1 || !newArgs2) {
    delete[] newCodes;
    delete[] newText;
    delete[] newMessages;
    delete[] newArgs1;
    delete[] newArgs2;
    return false;
  }
  if (bytesUsed > 0) std::memcpy(newText, textBuffer, static_cast<size_t>(bytesUsed));
  // Texts move with the buffer; the shared empty text stays where it is.
  auto moved = [&](char* p) {
    // Keeps each text's offset: one at byte 12 of the old buffer is at byte 12 of the new one.
    // Pointers fetched by callers before the growth no longer hold.
    return p >= textBuffer && p < textBuffer + textBufferSize ? newText + (p - textBuffer) : p;
  };
  for (int32_t i = 0; i < count; ++i) {
    newCodes[i] = codes[i];
    newMessages[i] = moved(messages[i]);
    newArgs1[i] = moved(args1[i]);
    newArgs2[i] = moved(args2[i]);
  }
  delete[] codes;
  delete[] textBuffer;
  delete[] messages;
  delete[] args1;
  delete[] args2;
  codes = newCodes;
  textBuffer = newText;
  messages = newMessages;
  args1 = newArgs1;
  args2 = newArgs2;
  maxMessages = maxMessageCount;
  textBufferSize = textBytes;
  return true;
}

void lxhErrorHandler::copy(const lxhErrorHandler& other) {
  if (&other == this) return;
  grow(other.maxMessages, other.textBufferSize);
  for (int32_t i = 0; i < other.count; ++i)
    addMessage(other.getCode(i), other.getMessage(i), other.getArg1(i), other.getArg2(i));
  // Taken after the loop, so the replayed messages went to this handler's own callback, if it had
  // one.
  pNotifyFn = other.pNotifyFn;
  overflow = other.overflow;
}
