#include "OBJECTS/text_utils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "OBJECTS/case_tables.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/xstring.h"

namespace {

int foldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The wildcard walk. Answers depend only on the two suffixes, so a table of
// answers per (text position, pattern position) keeps patterns with many
// stars from taking exponential time; it is used only when the pattern has
// more than one star.
class WildcardMatcher {
 public:
  WildcardMatcher(const char* text, const char* pattern, bool noCase)
      : text_(text ? text : ""), pattern_(pattern ? pattern : ""), noCase_(noCase) {
    textLen_ = std::strlen(text_);
    patternLen_ = std::strlen(pattern_);
    if (std::count(pattern_, pattern_ + patternLen_, '*') > 1) {
      memo_.assign((textLen_ + 1) * (patternLen_ + 1), kUnknown);
    }
  }

  bool match() { return match(0, 0); }

 private:
  static constexpr signed char kUnknown = -1;

  bool same(char a, char b) const {
    if (!noCase_) return a == b;
    return lx::toUpperChar(a) == lx::toUpperChar(b);
  }

  bool match(size_t t, size_t p) {
    if (memo_.empty()) return walk(t, p);
    signed char& known = memo_[t * (patternLen_ + 1) + p];
    if (known == kUnknown) known = walk(t, p) ? 1 : 0;
    return known == 1;
  }

  bool walk(size_t t, size_t p) {
    if (isBlank(text_ + t) != isBlank(pattern_ + p)) return false;
    while (t < textLen_ && p < patternLen_) {
      char pc = pattern_[p];
      if (pc == '*') {
        if (p + 1 == patternLen_) return true;
        for (size_t k = t; k < textLen_; ++k) {
          if (match(k, p + 1)) return true;
        }
        return false;
      }
      if (pc != '?' && !same(pc, text_[t])) return false;
      ++t;
      ++p;
    }
    if (p == patternLen_) return t == textLen_;
    // The text ended first: only a lone star may be left of the pattern.
    return p + 1 == patternLen_ && pattern_[p] == '*';
  }

  const char* text_;
  const char* pattern_;
  bool noCase_;
  size_t textLen_ = 0;
  size_t patternLen_ = 0;
  std::vector<signed char> memo_;  // per (t, p): -1 unknown, 0 or 1
};

}  // namespace

// ---- texts

bool isBlank(const char* text) {
  if (text == nullptr) return true;
  for (; *text; ++text) {
    if (!isWhiteChar(*text)) return false;
  }
  return true;
}

void trimRight(char* text) {
  if (text == nullptr) return;
  size_t n = std::strlen(text);
  while (n > 0 && isWhiteChar(text[n - 1])) --n;
  text[n] = 0;
}

void trimLeft(char* text) {
  if (text == nullptr) return;
  size_t skip = 0;
  while (text[skip] && isWhiteChar(text[skip])) ++skip;
  if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void unquote(char* text) {
  if (text == nullptr || text[0] != '"') return;
  size_t n = std::strlen(text);
  std::memmove(text, text + 1, n);  // the terminator moves too
  --n;
  if (n > 0 && text[n - 1] == '"') text[n - 1] = 0;
}

int translateCharsInPlace(char* text, int length, const char* source, const char* target) {
  if (source == nullptr || *source == 0) return length;
  if (target == nullptr || *target == 0) {
    int out = 0;
    for (int i = 0; i < length; ++i) {
      if (std::strchr(source, text[i]) == nullptr) text[out++] = text[i];
    }
    text[out] = 0;
    return out;
  }
  size_t pairs = std::strlen(source);
  size_t tn = std::strlen(target);
  if (tn < pairs) pairs = tn;
  for (int i = 0; i < length; ++i) {
    for (size_t k = 0; k < pairs; ++k) {
      if (text[i] == source[k]) {
        text[i] = target[k];
        break;
      }
    }
  }
  return length;
}

int extensionDot(const char* text, int length, bool backslashSeparates) {
  for (int i = length - 1; i >= 0; --i) {
    if (text[i] == '/' || (backslashSeparates && text[i] == '\\')) return -1;
    if (text[i] == '.') return i;
  }
  return -1;
}

int truncateInPlace(char* text, int length, int n) {
  if (n < 0) n = length + n > 0 ? length + n : 0;
  if (n >= length) return length;
  text[n] = 0;
  return n;
}

int removeInPlace(char* text, int length, int pos, int n) {
  if (pos < 0 || pos >= length || n < 1) return length;
  if (n >= length - pos) return truncateInPlace(text, length, pos);
  std::memmove(text + pos, text + pos + n, static_cast<size_t>(length - pos - n + 1));
  return length - n;
}

void collapseSpacesCopy(char* dest, const char* src) {
  if (dest == nullptr) return;
  char* out = dest;
  if (src != nullptr) {
    while (*src && isWhiteChar(*src)) ++src;
    bool inRun = false;
    for (; *src; ++src) {
      if (isWhiteChar(*src)) {
        if (!inRun) *out++ = ' ';
        inRun = true;
      } else {
        *out++ = *src;
        inRun = false;
      }
    }
  }
  *out = 0;
}

void copyString(char* dest, const char* src, int size) {
  if (dest == nullptr || size < 1) return;
  if (src == nullptr) {
    dest[0] = 0;
    return;
  }
  int i = 0;
  for (; i < size - 1 && src[i]; ++i) dest[i] = src[i];
  dest[i] = 0;
}

int compareStrings(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return (a == nullptr ? 0 : 1) - (b == nullptr ? 0 : 1);
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  while (*x && *x == *y) {
    ++x;
    ++y;
  }
  return (*x > *y) - (*x < *y);
}

const char* findNoCase(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr || *text == 0 || *pattern == 0) return nullptr;
  for (const char* start = text; *start; ++start) {
    const unsigned char* t = reinterpret_cast<const unsigned char*>(start);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern);
    while (*p && foldAscii(*t) == foldAscii(*p)) {
      ++t;
      ++p;
    }
    if (*p == 0) return start;
  }
  return nullptr;
}

char* findNoCase(char* text, const char* pattern) {
  return const_cast<char*>(findNoCase(static_cast<const char*>(text), pattern));
}

bool wildcardMatch(const char* text, const char* pattern) { return WildcardMatcher(text, pattern, false).match(); }

bool wildcardMatchNoCase(const char* text, const char* pattern) { return WildcardMatcher(text, pattern, true).match(); }

int bracketBalance(const char* text, char open) {
  if (text == nullptr) return 0;
  char close = static_cast<char>(open + 1);
  int balance = 0;
  for (; *text; ++text) {
    if (*text == open)
      ++balance;
    else if (*text == close)
      --balance;
  }
  return balance;
}

int nextToken(char* out, int size, const char* text, const char* separators) {
  if (separators == nullptr) separators = " \t\n\r\f";
  if (out != nullptr && size > 0) out[0] = 0;
  if (text == nullptr) return 0;
  int i = 0;
  while (text[i] && std::strchr(separators, text[i]) != nullptr) ++i;
  int start = i;
  while (text[i] && std::strchr(separators, text[i]) == nullptr) ++i;
  if (out != nullptr && size >= 2) {
    int n = i - start;
    if (n > size - 1) n = size - 1;
    std::memcpy(out, text + start, static_cast<size_t>(n));
    out[n] = 0;
  }
  return i;
}

void parseRedirection(char* out, int size, int* appendFlag, const char* command) {
  if (appendFlag != nullptr) *appendFlag = 0;
  if (out != nullptr && size > 0) out[0] = 0;
  if (command == nullptr) return;
  const char* gt = std::strchr(command, '>');
  if (gt == nullptr) return;
  ++gt;
  if (*gt == '>') {
    if (appendFlag != nullptr) *appendFlag = 1;
    ++gt;
  }
  while (*gt && isWhiteChar(*gt)) ++gt;
  copyString(out, gt, size);
  trimRight(out);
}

bool isEnvironmentReference(const char* text) {
  if (text == nullptr || text[0] != '%' || !isNameChar(text[1])) return false;
  int i = 2;
  while (isNameChar(text[i])) ++i;
  return text[i] == '%';
}

void expandEnvironmentInto(char* buffer, const char* text, int size) {
  if (buffer == nullptr || size < 1) return;
  std::string source(text ? text : "");  // text may be the caller's buffer itself
  XString out(buffer, size);
  const char* s = source.c_str();
  while (*s) {
    if (isEnvironmentReference(s)) {
      const char* end = std::strchr(s + 1, '%');
      std::string name(s + 1, static_cast<size_t>(end - s - 1));
      if (name.size() > 79) name.resize(79);
      for (char& c : name) c = lx::toUpperChar(c);
      const char* value = std::getenv(name.c_str());
      if (value != nullptr) {
        XString trimmed(value);
        trimmed.trimRight().trimLeft();
        out.appendString(trimmed);
        s = end + 1;
        continue;
      }
    }
    out.appendChar(*s++);
  }
}

bool looksBinary(const void* data, int n) {
  if (data == nullptr || n <= 0) return false;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  int controls = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < 32 && !isWhiteChar(static_cast<char>(p[i]))) ++controls;
  }
  return controls > n / 32;
}

// ---- numbers

char* writeDecimal(char* out, uint32_t magnitude, bool negative, int minDigits) {
  char reversed[12];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *out++ = '-';
  for (int i = n; i < minDigits; ++i) *out++ = '0';
  while (n > 0) *out++ = reversed[--n];
  return out;
}

void writeHexDigits(char* out, uint32_t v, int width, bool upperCase) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  for (int i = width - 1; i >= 0; --i, v >>= 4) out[i] = digits[v & 15];
}

int32_t parseHex(const char* text) {
  if (text == nullptr) return 0;
  uint32_t v = 0;
  for (;; ++text) {
    char c = *text;
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return static_cast<int32_t>(v);
}

char* formatGroupedNumber(int32_t value, char* buffer, int width) {
  if (buffer == nullptr) return buffer;
  if (width > 18) width = 18;
  XString digits(20);
  digits.setGrouping(true).appendLong(value);
  XString out(buffer, 20);
  out.appendRepeated(' ', width - digits.length()).appendString(digits);
  return buffer;
}

int32_t percent(int32_t part, int32_t whole) {
  if (part > 1000000 || whole > 1000000) {
    part /= 1024;
    whole /= 1024;
  }
  if (whole == 0) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(part) * 100 / whole);
}

int32_t percentOf(int32_t value, int32_t pct) {
  if (pct == 100) return value;
  if (pct == 0) return 0;
  if (value > 1000000) return static_cast<int32_t>(static_cast<int64_t>(value / 100) * pct);
  return static_cast<int32_t>(static_cast<int64_t>(value) * pct / 100);
}

int32_t scaledRatio(int32_t a, int32_t b, int32_t scale) {
  while (b > 1000000 || a > 1000000) {
    a /= 1024;
    b /= 1024;
  }
  if (b == 0) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(a) * scale / b);
}

int32_t safeDivide(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (a == INT32_MIN && b == -1) return INT32_MAX;
  return a / b;
}

int32_t mulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return 0;
  auto narrow = [](int64_t v) -> int32_t {
    if (v > INT32_MAX || v < INT32_MIN) return INT32_MAX;
    return static_cast<int32_t>(v);
  };
  if (a < 32000 && b < 32000) return narrow(static_cast<int64_t>(a) * b / c);
  int32_t big = a > b ? a : b;
  int32_t small = a > b ? b : a;
  for (;;) {
    if (log2(small) + log2(big) < 32) return narrow(static_cast<int64_t>(small) * big / c);
    if (c <= 99) break;
    c /= 2;
    big /= 2;
  }
  int32_t q = big / c;
  if (log2(small) + log2(q) > 32) return INT32_MAX;
  return narrow(static_cast<int64_t>(small) * q);
}

int32_t randomInRange(int32_t low, int32_t high) {
  if (low > high) std::swap(low, high);
  if (low == high) return low;
  static thread_local std::minstd_rand generator(std::random_device{}());
  int64_t r = static_cast<int64_t>(generator() % 32768);  // 0..32767
  int64_t span = static_cast<int64_t>(high) - low + 1;
  return static_cast<int32_t>(low + r * span / 32768);
}

// ---- scrambler

void shiftScrambleBytes(uint8_t* bytes, size_t n, const char* key, size_t offset, bool decode) {
  const size_t keyLen = key ? std::strlen(key) : 0;
  if (keyLen == 0 || bytes == nullptr) return;
  // The key is walked from its last byte backwards: shifts[j] is the shift
  // of the j-th byte of a period.
  constexpr size_t kShortKey = 64;
  uint8_t shifts[kShortKey];
  const size_t period = keyLen <= kShortKey ? keyLen : 0;
  for (size_t j = 0; j < period; ++j) {
    const int shift = static_cast<unsigned char>(key[keyLen - 1 - j]) % 17;
    shifts[j] = static_cast<uint8_t>(decode ? 256 - shift : shift);
  }
  size_t k = offset % keyLen;
  for (size_t i = 0; i < n; ++i) {
    if (period) {
      bytes[i] = static_cast<uint8_t>(bytes[i] + shifts[k]);
    } else {
      const int shift = static_cast<unsigned char>(key[keyLen - 1 - k]) % 17;
      bytes[i] = static_cast<uint8_t>((decode ? bytes[i] - shift : bytes[i] + shift) & 0xFF);
    }
    k = k + 1 == keyLen ? 0 : k + 1;
  }
}

void shiftScramble(XString& out, const char* input, const char* key, bool decode) {
  out.clear();
  if (input == nullptr) return;
  std::string bytes(input);
  shiftScrambleBytes(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), key, 0, decode);
  for (char c : bytes) out.appendChar(c);
}

// ---- self-test

int mathSelfTest(std::ostream& out) {
  struct Case {
    const char* text;
    int32_t got;
    int32_t expected;
  } cases[] = {
      {"log2(0) == 0", log2(0), 0},
      {"log2(1) == 1", log2(1), 1},
      {"log2(-1) == 1", log2(-1), 1},
      {"log2(2) == 2", log2(2), 2},
      {"log2(0x60000000) == 31", log2(0x60000000), 31},
      {"mulDiv(2, 5, 10) == 1", mulDiv(2, 5, 10), 1},
      {"mulDiv(0, 0, 0) == 0", mulDiv(0, 0, 0), 0},
      {"mulDiv(-1, -1, -1) == -1", mulDiv(-1, -1, -1), -1},
      {"mulDiv(100, 0x7fffffff, 0x7fffffff) == 100", mulDiv(100, 0x7fffffff, 0x7fffffff), 100},
      {"mulDiv(100, 0x40000000, 0x20000000) == 200", mulDiv(100, 0x40000000, 0x20000000), 200},
      {"mulDiv(0x2000, 0x20000, 1) == 0x40000000", mulDiv(0x2000, 0x20000, 1), 0x40000000},
      {"mulDiv(0x4000, 0x40000, 1) == 0x7fffffff", mulDiv(0x4000, 0x40000, 1), 0x7fffffff},
  };
  for (const Case& c : cases) {
    if (c.got != c.expected) {
      out << c.text << " >>> FAILED <<<\n";
      out << "Self-Test FAILED\n";
      lx::userChannel().post("$ETest Failure");
      return -1;
    }
  }
  out << "Math tests PASSED\n";
  return 0;
}
