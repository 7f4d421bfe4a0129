/*
 * Builds and takes apart keys made of a word, a separator byte and a hexadecimal field number;
 * both splitting functions cut at the first separator, one giving the number's text and the other
 * its value.
 */
#include "IO/field_word.h"

#include <cstring>

void makeFieldWord(XString& key, const char* word, int32_t fieldNumber) {
  key.assign(word);
  key.appendChar(lx::kFieldSeparator);
  key.appendFormatted("%x", static_cast<unsigned>(fieldNumber));
}

int splitFieldWord(const char* key, XString& word, XString& fieldPart) {
  word.assign(key);
  fieldPart.clear();
  const int at = word.findChar(lx::kFieldSeparator);
  if (at < 0) return -1;
  fieldPart.assign(word.text() + at + 1);
  word.truncate(at);
  return 0;
}

int32_t lx::splitFieldNumber(const char* key, XString* word) {
  const char* mark = std::strchr(key, kFieldSeparator);
  if (word != nullptr) {
    word->clear();
    word->appendBytes(key, mark ? static_cast<int>(mark - key) : static_cast<int>(std::strlen(key)));
  }
  if (mark == nullptr) return -1;
  // As written (%x of the number as unsigned); a damaged key's longer run
  // of digits keeps its last eight.
  uint32_t n = 0;
  for (const char* p = mark + 1; *p; ++p) {
    int d;
    if (*p >= '0' && *p <= '9')
      d = *p - '0';
    else if (*p >= 'a' && *p <= 'f')
      d = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F')
      d = *p - 'A' + 10;
    else
      break;
    // Unsigned arithmetic drops digits beyond the last eight off the top. For "1f" the steps are
    // 1, then 1 * 16 + 15 = 31.
    n = n * 16 + static_cast<uint32_t>(d);
  }
  return static_cast<int32_t>(n);
}
