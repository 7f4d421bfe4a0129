#include "OBJECTS/reg_exp.h"

#include <cstring>
#include <new>

// Program layout: a sequence of 16-bit units ended by the end code. A unit
// below 256 is a literal char; codes lie above, so no char can be taken
// for one.
//   kEol          end of line (consumes nothing)
//   kStar item    item repeated 0 or more times
//   kPlus item    item repeated 1 or more times
//   kAny          any char but line feed
//   kOptional item  item optional
//   kClass + 16   char class: bit (c mod 16) of unit c / 16 set for a member
//   kBol          start of the search (consumes nothing)
// Every item takes one unit, a class 17; the limits count units.
namespace {

constexpr uint16_t kEnd = 0x100;
constexpr uint16_t kEol = 0x100 + 164;
constexpr uint16_t kStar = 0x100 + 170;
constexpr uint16_t kPlus = 0x100 + 171;
constexpr uint16_t kAny = 0x100 + 174;
constexpr uint16_t kOptional = 0x100 + 191;
constexpr uint16_t kClass = 0x100 + 219;
constexpr uint16_t kBol = 0x100 + 222;

constexpr int32_t kClassUnits = 16;
constexpr int32_t kClassItem = 1 + kClassUnits;
constexpr int32_t kMaxProgram = RegExp::kProgramSize - 1;  // room left for the end code
constexpr int32_t kFail = INT32_MIN;

unsigned char upperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
bool isAsciiLetter(unsigned char c) { return upperAscii(c) >= 'A' && upperAscii(c) <= 'Z'; }

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = upperAscii(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool patternEnds(unsigned char c) { return c == 0 || c == '\n'; }

// Reads one char of the pattern at p, decoding a backslash escape, and moves
// p past it. REQUIRES: *p is not the end of the pattern.
unsigned char readPatternChar(const unsigned char*& p) {
  if (*p != '\\') return *p++;
  ++p;
  if (patternEnds(*p)) return '\\';
  const unsigned char c = *p++;
  switch (upperAscii(c)) {
    case 'B': return 8;
    case 'E': return 27;
    case 'F': return 12;
    case 'N': return 10;
    case 'R': return 13;
    case 'S': return 32;
    case 'T': return 9;
    case 'X': {
      int32_t value = 0;
      for (int i = 0; i < 3 && hexValue(*p) >= 0; ++i) value = value * 16 + hexValue(*p++);
      return static_cast<unsigned char>(value & 0xFF);
    }
    case '^':
      if (isAsciiLetter(*p)) return static_cast<unsigned char>(upperAscii(*p++) - 64);
      return '^';
    default: break;
  }
  if (c >= '0' && c <= '7') {
    int32_t value = c - '0';
    for (int i = 1; i < 3 && *p >= '0' && *p <= '7'; ++i) value = value * 8 + (*p++ - '0');
    return static_cast<unsigned char>(value & 0xFF);
  }
  return c;
}

void addToClass(uint16_t* map, unsigned char c) { map[c / 16] |= static_cast<uint16_t>(1u << (c % 16)); }

}  // namespace

RegExp::RegExp(const char* pattern) : program_(new (std::nothrow) uint16_t[kProgramSize]()), result_(kErrorNoBuffer) {
  result_ = compile(pattern);
}

RegExp::~RegExp() { delete[] program_; }

void RegExp::clearProgram() {
  for (int32_t i = 0; i < kProgramSize; ++i) program_[i] = kEnd;
}

int32_t RegExp::compile(const char* pattern) {
  if (program_ == nullptr) return kErrorNoBuffer;
  clearProgram();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern);
  if (p == nullptr || patternEnds(*p) || *p == '*' || *p == '+' || *p == '?') return kErrorEmpty;

  int32_t len = 0;    // program units so far
  int32_t last = -1;  // start of the previous item
  auto fail = [&](int32_t error) {
    clearProgram();
    return error;
  };

  while (!patternEnds(*p)) {
    if (len >= kMaxProgram) return fail(kErrorFull);
    const unsigned char c = *p;
    const int32_t itemStart = len;

    if (c == '$' && patternEnds(p[1])) {
      program_[len++] = kEol;
      ++p;
    } else if (c == '*' || c == '+' || c == '?') {
      if (last < 0) return fail(kErrorEmpty);
      const uint16_t prev = program_[last];
      if (prev == kEol || prev == kBol || prev == kStar || prev == kPlus || prev == kOptional) return fail(kErrorFull);
      std::memmove(program_ + last + 1, program_ + last, (len - last) * sizeof(uint16_t));
      program_[last] = c == '*' ? kStar : c == '+' ? kPlus : kOptional;
      ++len;
      ++p;
      continue;  // the repeat and its item form the previous item now
    } else if (c == '.') {
      program_[len++] = kAny;
      ++p;
    } else if (c == '^' && len == 0) {
      program_[len++] = kBol;
      ++p;
    } else if (c == '[') {
      if (len + kClassItem + 1 > kProgramSize) return fail(kErrorFull);
      uint16_t* map = program_ + len + 1;
      for (int32_t i = 0; i < kClassUnits; ++i) map[i] = 0;
      ++p;
      bool negate = false;
      if (*p == '^') {
        negate = true;
        ++p;
      }
      if (*p == '-') {
        addToClass(map, '-');
        ++p;
      }
      int32_t prevMember = -1;  // the char before a possible '-'
      while (!patternEnds(*p) && *p != ']') {
        if (*p == '-' && prevMember >= 0 && !patternEnds(p[1]) && p[1] != ']') {
          ++p;
          const int32_t hi = readPatternChar(p);
          const int32_t from = prevMember < hi ? prevMember : hi;
          const int32_t to = prevMember < hi ? hi : prevMember;
          for (int32_t m = from + 1; m <= to; ++m) addToClass(map, static_cast<unsigned char>(m));
          prevMember = -1;
        } else {
          const unsigned char m = readPatternChar(p);
          addToClass(map, m);
          prevMember = m;
        }
      }
      if (*p == ']') ++p;
      if (negate)
        for (int32_t i = 0; i < kClassUnits; ++i) map[i] = static_cast<uint16_t>(~map[i]);
      program_[len] = kClass;
      len += kClassItem;
    } else {
      program_[len++] = readPatternChar(p);
    }
    last = itemStart;
  }
  program_[len] = kEnd;
  return kCompiled;
}

bool RegExp::matchItem(int32_t pc, const unsigned char* text, int32_t pos) const {
  const unsigned char c = text[pos];
  if (c == 0) return false;
  const uint16_t code = program_[pc];
  if (code == kAny) return c != '\n';
  if (code == kClass) return (program_[pc + 1 + c / 16] >> (c % 16)) & 1;
  return c == code;
}

int32_t RegExp::matchHere(int32_t pc, const unsigned char* text, int32_t pos, int32_t searchStart) const {
  auto itemLength = [this](int32_t at) { return program_[at] == kClass ? kClassItem : 1; };
  for (;;) {
    const uint16_t code = program_[pc];
    switch (code) {
      case kEnd: return pos - 1;  // the last char consumed
      case kBol:
        if (pos != searchStart) return kFail;
        ++pc;
        break;
      case kEol:
        if (text[pos] != 0 && text[pos] != '\n') return kFail;
        ++pc;
        break;
      case kOptional: {
        const int32_t item = pc + 1;
        if (matchItem(item, text, pos)) ++pos;
        pc = item + itemLength(item);
        break;
      }
      case kStar:
      case kPlus: {
        const int32_t item = pc + 1;
        const int32_t rest = item + itemLength(item);
        int32_t p = pos;
        if (code == kPlus) {
          if (!matchItem(item, text, p)) return kFail;
          ++p;
        }
        const int32_t least = p;
        while (matchItem(item, text, p)) ++p;
        for (; p >= least; --p) {
          const int32_t end = matchHere(rest, text, p, searchStart);
          if (end != kFail) return end;
        }
        return kFail;
      }
      default:
        if (!matchItem(pc, text, pos)) return kFail;
        ++pos;
        pc += itemLength(pc);
        break;
    }
  }
}

int32_t RegExp::find(const char* text, int32_t& lengthOut, int32_t start) const {
  lengthOut = 0;
  if (result_ != kCompiled || text == nullptr || start < 0) return -1;
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  const int32_t len = static_cast<int32_t>(std::strlen(text));
  if (len == 0) {
    // Only an anchor-only program matches an empty text.
    const bool matches = program_[0] == kEol || (program_[0] == kBol && (program_[1] == kEnd || program_[1] == kEol));
    if (start != 0 || !matches) return -1;
    lengthOut = 1;
    return 0;
  }
  for (int32_t p = start; p < len; ++p) {
    const int32_t end = matchHere(0, t, p, start);
    if (end != kFail) {
      lengthOut = (end < start ? start : end) - p + 1;
      return p;
    }
  }
  return -1;
}

int32_t regexMatch(const char* text, const char* pattern, int32_t& offsetOut, int32_t& lengthOut) {
  RegExp re(pattern);
  offsetOut = re.find(text, lengthOut, 0);
  return offsetOut;
}

const char* regexFind(const char* text, const char* pattern) {
  int32_t length = 0;
  RegExp re(pattern);
  const int32_t offset = re.find(text, length, 0);
  return offset < 0 ? nullptr : text + offset;
}
