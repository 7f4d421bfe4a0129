#include "OBJECTS/format_string.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kCapacity = 512;          // bytes of a FormatString
constexpr int32_t kMaxTextValue = 480;      // chars of a text value that are used
constexpr int32_t kMinPlaceholderSize = 2;  // "%" and its conversion (or the end)
constexpr int32_t kMaxPlaceholderSize = 10;
// Widths and precisions above this cannot change a clipped result.
constexpr int32_t kMaxFieldWidth = kCapacity;

bool isPlaceholderChar(char c) { return c != 0 && std::strchr("-+ #0123456789.l", c) != nullptr; }
bool isConversion(char c) { return c != 0 && std::strchr("sduxX", c) != nullptr; }

// Checks that body is flags, digits, an optional "." and digits, and an
// optional final "l", and writes the printf form of it (without the "l",
// numbers clipped to kMaxFieldWidth) into out. False when body is anything
// else, so that no other printf directive can reach snprintf.
bool normaliseBody(const char* body, int32_t n, char* out, size_t outSize) {
  int32_t i = 0;
  size_t o = 0;
  auto put = [&](char c) {
    if (o + 1 < outSize) out[o++] = c;
  };
  auto number = [&]() {
    int32_t value = 0;
    bool any = false;
    while (i < n && body[i] >= '0' && body[i] <= '9') {
      value = value * 10 + (body[i] - '0');
      if (value > kMaxFieldWidth) value = kMaxFieldWidth;
      ++i;
      any = true;
    }
    if (any) {
      char digits[12];
      std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
      for (const char* d = digits; *d; ++d) put(*d);
    }
  };
  while (i < n && std::strchr("-+ #0", body[i]) != nullptr) put(body[i++]);
  number();
  if (i < n && body[i] == '.') {
    put(body[i++]);
    number();
  }
  if (i < n && body[i] == 'l') ++i;
  out[o] = 0;
  return i == n;
}

}  // namespace

FormatString::FormatString() : XString(kCapacity) {}

FormatString::FormatString(const char* pattern) : XString(kCapacity) { appendText(pattern); }

bool FormatString::nextPlaceholder(Placeholder& ph) {
  int32_t i = scanPos_;
  while (i < length()) {
    char* text = at(0);
    if (text[i] != '%') {
      ++i;
      continue;
    }
    if (text[i + 1] == '%') {
      remove(i, 1);
      ++i;
      continue;
    }
    int32_t j = i + 1;
    while (isPlaceholderChar(text[j])) ++j;
    char conversion = text[j];
    if (conversion != 0 && !isConversion(conversion)) {
      ++i;  // not a placeholder: the "%" stays as it is
      continue;
    }
    int32_t size = j - i + 1;  // with its conversion, or the terminator
    if (size < kMinPlaceholderSize || size > kMaxPlaceholderSize) {
      scanPos_ = conversion ? j + 1 : j;
      return false;
    }
    if (!normaliseBody(text + i + 1, j - i - 1, ph.body, sizeof ph.body)) {
      ++i;
      continue;
    }
    ph.start = i;
    ph.size = conversion ? size : size - 1;
    ph.conversion = conversion;
    return true;
  }
  scanPos_ = length();
  return false;
}

void FormatString::fillPlaceholder(const Placeholder& ph, const char* value) {
  remove(ph.start, ph.size);
  int32_t before = length();
  insert(value, ph.start);
  scanPos_ = ph.start + (length() - before);
}

FormatString& FormatString::addText(const char* text) {
  if (length() == 0) {
    appendText(text);
    scanPos_ = 0;
    return *this;
  }
  char value[kMaxTextValue + 1];
  std::snprintf(value, sizeof value, "%s", text ? text : "(null)");
  Placeholder ph;
  if (!nextPlaceholder(ph)) {
    appendChar(' ');
    appendText(value);
    scanPos_ = length();
    return *this;
  }
  // A plain "%s" (or a placeholder that is not "s") takes the text as it is.
  if (ph.conversion == 's' && !(ph.size == 2 && ph.body[0] == 0)) {
    char pattern[sizeof ph.body + 3];
    std::snprintf(pattern, sizeof pattern, "%%%ss", ph.body);
    char printed[kCapacity];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(printed, sizeof printed, pattern, value);
#pragma GCC diagnostic pop
    fillPlaceholder(ph, printed);
  } else {
    fillPlaceholder(ph, value);
  }
  return *this;
}

void FormatString::fillNumber(const Placeholder& ph, int32_t n) {
  char conversion = (ph.conversion == 's' || ph.conversion == 0) ? 'd' : ph.conversion;
  char pattern[sizeof ph.body + 3];
  std::snprintf(pattern, sizeof pattern, "%%%s%c", ph.body, conversion);
  char printed[kCapacity];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  if (conversion == 'd')
    std::snprintf(printed, sizeof printed, pattern, static_cast<int>(n));
  else
    std::snprintf(printed, sizeof printed, pattern, static_cast<unsigned>(n));
#pragma GCC diagnostic pop
  fillPlaceholder(ph, printed);
}

FormatString& FormatString::addNumber(int32_t n) {
  Placeholder ph;
  if (nextPlaceholder(ph)) {
    fillNumber(ph, n);
  } else {
    appendChar(' ');
    appendLong(n);
    scanPos_ = length();
  }
  return *this;
}

FormatString& FormatString::addChar(char c) {
  Placeholder ph;
  if (nextPlaceholder(ph)) {
    fillNumber(ph, static_cast<unsigned char>(c));
  } else {
    appendChar(' ');
    appendChar(c);
    scanPos_ = length();
  }
  return *this;
}
