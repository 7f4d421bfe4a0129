/*
 * Writes and reads one line of separated fields held in the inherited string buffer. Building
 * appends at the end of the line and reading removes from its front, so a line works as a queue of
 * fields.
 */
#include "OBJECTS/delimited_text.h"

#include <cstring>

#include "OBJECTS/text_utils.h"

DelimitedText::DelimitedText(int capacity, char separator, char quote)
    : XString(capacity), separator_(separator), quote_(quote) {}

DelimitedText& DelimitedText::addNumber(int32_t v) {
  setGrouping(false);
  if (length_ > 0) appendChar(separator_);
  appendLong(v);
  return *this;
}

DelimitedText& DelimitedText::addField(const char* field) {
  if (length_ > 0) appendChar(separator_);
  // On a nonempty line a null field still leaves its separator.
  if (field == nullptr) return *this;
  bool quoted = std::strchr(field, separator_) != nullptr || std::strchr(field, quote_) != nullptr ||
                std::strchr(field, ' ') != nullptr;
  if (quoted) appendChar(quote_);
  appendDoubledQuotes(field);
  if (quoted) appendChar(quote_);
  return *this;
}

DelimitedText& DelimitedText::appendDoubledQuotes(const char* text) {
  if (text == nullptr) return *this;
  for (; *text; ++text) {
    appendChar(*text);
    if (*text == quote_) appendChar(quote_);
  }
  return *this;
}

int DelimitedText::takeField(XString& out) {
  out.clear();
  int i = 0;
  while (i < length_ && isWhiteChar(text_[i])) ++i;
  if (i >= length_) {
    clear();
    return -1;
  }
  bool inQuotes = false;
  if (text_[i] == quote_) {
    inQuotes = true;
    ++i;
  }
  while (i < length_) {
    char c = text_[i];
    if (c == quote_) {
      // A doubled quote stands for one literal quote, so "a""b" gives a"b; a single one ends the
      // quoting.
      if (i + 1 < length_ && text_[i + 1] == quote_) {
        out.appendChar(quote_);
        i += 2;
        continue;
      }
      inQuotes = false;
      ++i;
      continue;
    }
    if (c == separator_ && !inQuotes) {
      ++i;
      break;
    }
    out.appendChar(c);
    ++i;
  }
  // i is already past the separator, so the next field starts the line.
  remove(0, i);
  return 0;
}
