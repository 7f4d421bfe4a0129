/*
 * Expands a pattern in one pass from left to right. formatText decides at each percent sign
 * whether it sees a literal, a numbered insert or a printf-style conversion; readSpec parses the
 * conversion into a Spec, and appendArg renders the argument and leaves the padding to
 * appendPadded. The argument's own type decides how it is shown, so a mismatched letter cannot
 * misread memory.
 */
#include "platform/text_format.h"

#include <cstdio>

namespace lx {
namespace {

// The defaults describe a bare conversion: no padding and no precision.
struct Spec {
  bool left = false;  // '-'
  bool zero = false;  // '0'
  int width = 0;
  int precision = -1;  // -1: none
  char conversion = 0;
};

// Reads flags, width, precision, length letters and the conversion letter
// at pattern[*pos]; false when no conversion letter follows.
bool readSpec(std::u16string_view p, size_t* pos, Spec* spec) {
  size_t i = *pos;
  // Leading zeros are taken as flags here, so "%02d" gives zero = true and width 2.
  for (; i < p.size() && (p[i] == u'-' || p[i] == u'0'); ++i) (p[i] == u'-' ? spec->left : spec->zero) = true;
  for (; i < p.size() && p[i] >= u'0' && p[i] <= u'9'; ++i) spec->width = spec->width * 10 + (p[i] - u'0');
  if (i < p.size() && p[i] == u'.') {
    // A point without digits means precision 0, which differs from having none.
    spec->precision = 0;
    for (++i; i < p.size() && p[i] >= u'0' && p[i] <= u'9'; ++i) spec->precision = spec->precision * 10 + (p[i] - u'0');
  }
  // Length marks are skipped because a TextArg already stores its number in 64 bits.
  if (p.substr(i, 3) == u"I64") i += 3;
  while (i < p.size() && (p[i] == u'l' || p[i] == u'h')) ++i;
  if (i >= p.size()) return false;
  char16_t c = p[i];
  if (c != u'd' && c != u'i' && c != u'u' && c != u'x' && c != u'X' && c != u'c' && c != u's' && c != u'S')
    return false;
  // *pos moves only on success, so after a failure the caller can read the same text in another
  // way.
  spec->conversion = static_cast<char>(c);
  *pos = i + 1;
  return true;
}

// Widens byte by byte, which suits the ASCII digits and signs it is given here.
std::u16string widen(const char* text) {
  std::u16string out;
  for (; *text; ++text) out.push_back(static_cast<unsigned char>(*text));
  return out;
}

void appendPadded(std::u16string* out, std::u16string body, const Spec& spec, bool number) {
  size_t width = static_cast<size_t>(spec.width);
  if (body.size() >= width) {
    *out += body;
    return;
  }
  size_t pad = width - body.size();
  if (spec.left) {
    *out += body;
    out->append(pad, u' ');
  } else if (spec.zero && number && spec.precision < 0) {
    // Zeros go between the sign and the digits: -42 in "%05d" becomes "-0042". A precision turns
    // zero padding off, as in C.
    size_t sign = !body.empty() && body[0] == u'-' ? 1 : 0;
    body.insert(sign, pad, u'0');
    *out += body;
  } else {
    out->append(pad, u' ');
    *out += body;
  }
}

void appendArg(std::u16string* out, const TextArg& arg, const Spec& spec) {
  char c = spec.conversion;
  if (c == 's' || c == 'S') {
    std::u16string body = arg.isText ? arg.text : widen(std::to_string(arg.number).c_str());
    // For texts the precision is a maximum length in UTF-16 units: "%.3s" of "abcdef" gives "abc".
    if (spec.precision >= 0 && body.size() > static_cast<size_t>(spec.precision))
      body.resize(static_cast<size_t>(spec.precision));
    appendPadded(out, std::move(body), spec, false);
    return;
  }
  if (arg.isText) {  // a text where a number was asked for is shown as it is
    appendPadded(out, arg.text, spec, false);
    return;
  }
  if (c == 'c') {
    appendPadded(out, std::u16string(1, static_cast<char16_t>(arg.number)), spec, false);
    return;
  }
  // Holds the longest format built below: "%.", ten digits, "ll", the letter and the null make 16.
  char format[16];
  char buf[64];
  const char* length = "ll";
  if (spec.precision >= 0)
    std::snprintf(format, sizeof format, "%%.%d%s%c", spec.precision, length, c == 'i' ? 'd' : c);
  else
    std::snprintf(format, sizeof format, "%%%s%c", length, c == 'i' ? 'd' : c);
  // Signed conversions keep all 64 bits, so 1 << 40 prints as 1099511627776, while -1 under %u
  // gives 4294967295.
  if (c == 'd' || c == 'i')
    std::snprintf(buf, sizeof buf, format, static_cast<long long>(arg.number));
  else  // u, x and X show the number's 32 bits
    std::snprintf(buf, sizeof buf, format, static_cast<unsigned long long>(static_cast<uint32_t>(arg.number)));
  appendPadded(out, widen(buf), spec, true);
}

}  // namespace

std::u16string formatText(std::u16string_view pattern, const std::vector<TextArg>& args) {
  std::u16string out;
  // Numbered inserts do not advance it.
  size_t next = 0;  // the argument of the next printf-style conversion
  for (size_t i = 0; i < pattern.size();) {
    char16_t ch = pattern[i];
    if (ch != u'%' || i + 1 >= pattern.size()) {
      out.push_back(ch);
      ++i;
      continue;
    }
    char16_t c = pattern[i + 1];
    if (c == u'%') {
      out.push_back(u'%');
      i += 2;
      continue;
    }
    Spec probe;
    size_t after = i + 1;
    // A digit may start a width or an insert number. "%2d" parses as a conversion and is left for
    // the code below; in "%2 before" no conversion letter follows, so it is insert 2.
    if (c >= u'1' && c <= u'9' && !readSpec(pattern, &after, &probe)) {
      size_t j = i + 1;
      size_t n = 0;
      // Two digits at most: "%123" is insert 12 followed by a plain "3".
      for (int digits = 0; j < pattern.size() && digits < 2 && pattern[j] >= u'0' && pattern[j] <= u'9'; ++j, ++digits)
        n = n * 10 + (pattern[j] - u'0');
      Spec spec;
      spec.conversion = 's';
      if (j < pattern.size() && pattern[j] == u'!') {
        size_t close = pattern.find(u'!', j + 1);
        size_t at = j + 1;
        Spec inner;
        // The view is cut at the closing mark so that parsing cannot run past it, and at == close
        // demands that the conversion fill the space between the marks. Otherwise the insert is
        // shown as plain text and the "!" stays in the output.
        if (close != std::u16string_view::npos && readSpec(pattern.substr(0, close), &at, &inner) && at == close) {
          spec = inner;
          j = close + 1;
        }
      }
      // Inserts count from 1; a number beyond the arguments adds nothing, so "[%3]" with one
      // argument gives "[]".
      if (n >= 1 && n <= args.size()) appendArg(&out, args[n - 1], spec);
      i = j;
      continue;
    }
    size_t j = i + 1;
    Spec spec;
    if (!readSpec(pattern, &j, &spec)) {
      // Just the percent sign is copied; the following characters pass through the loop as
      // ordinary text, so "%q stays" is unchanged.
      out.push_back(ch);
      ++i;
      continue;
    }
    if (next < args.size()) appendArg(&out, args[next++], spec);
    i = j;
  }
  return out;
}

}  // namespace lx
