/*
 * Functions without shared state that take texts apart, clean names, count name suffixes up and
 * escape text for web pages. Those given a pointer change the text in place; the others return a
 * new one. Searches for a separator or a dot run from the end, so the last one decides.
 */
#include "publishing/text_helpers.h"

#include "platform/text_format.h"
#include "platform/unicode_text.h"

namespace {

// Removed by MakeWebSafeName.
constexpr char16_t kWebUnsafe[] = u"\\/:*?\"<>|#%. ()',!~@$^&(){}[];";

constexpr size_t kShortNameLength = 8;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::u16string AfterLastSeparator(const std::u16string& text, char16_t separator) {
  size_t at = text.rfind(separator);
  return at == std::u16string::npos ? text : text.substr(at + 1);
}

std::u16string UpToLastSeparator(const std::u16string& text, char16_t separator) {
  size_t at = text.rfind(separator);
  return at == std::u16string::npos ? std::u16string() : text.substr(0, at + 1);
}

std::u16string GetExtension(const std::u16string& text) {
  // The whole text is searched, not just the last part of a path: "/a.b/c" gives "b/c".
  size_t at = text.rfind(u'.');
  return at == std::u16string::npos ? std::u16string() : text.substr(at + 1);
}

std::u16string RemoveExtension(const std::u16string& text) {
  size_t at = text.rfind(u'.');
  return at == std::u16string::npos ? text : text.substr(0, at);
}

void BackslashesToSlashes(std::u16string* text) {
  for (char16_t& c : *text)
    if (c == u'\\') c = u'/';
}

std::u16string NewlinesToBreaks(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c == u'\n')
      out += u"<BR>";
    else
      out += c;
  }
  return out;
}

std::u16string MakeWebSafeName(const std::u16string& name, bool shortNames) {
  std::u16string out;
  for (char16_t c : name)
    if (std::u16string_view(kWebUnsafe).find(c) == std::u16string_view::npos) out += c;
  // The fallback comes after the filtering, so a name made only of unsafe characters still gives a
  // usable, non-empty result.
  if (out.empty()) out = u"A";
  if (shortNames && out.size() > kShortNameLength) out.resize(kShortNameLength);
  return out;
}

void IncrementNameSuffix(std::u16string* text) {
  size_t digits = 0;
  while (digits < text->size() && isDigit((*text)[text->size() - 1 - digits])) ++digits;
  if (digits == 0) {
    *text += u"_01";
    return;
  }
  // Carry by hand: the number may be longer than any integer type.
  std::u16string number = text->substr(text->size() - digits);
  size_t i = number.size();
  // Works from the last digit leftwards: in "099" both nines become 0, then the 0 becomes 1 and
  // the loop stops with "100".
  while (i > 0) {
    --i;
    if (number[i] != u'9') {
      ++number[i];
      break;
    }
    number[i] = u'0';
    // Reached at the first digit only if every digit was a nine, so "99" is now "00" and becomes
    // "100", one digit longer.
    if (i == 0) number.insert(number.begin(), u'1');
  }
  text->resize(text->size() - digits);
  *text += number;
}

void FormatMessageText(std::u16string* text, const std::vector<std::u16string>& inserts) {
  std::vector<lx::TextArg> args(inserts.begin(), inserts.end());
  *text = lx::formatText(*text, args);
}

std::u16string AppendNumber(const std::u16string& text, int n) {
  std::string digits = std::to_string(n);
  return text + std::u16string(digits.begin(), digits.end());
}

std::u16string EscapeHtml(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  // A single pass over the source, so the "&" of an entity already written is not escaped again.
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::u16string PercentEncodePath(const std::u16string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::u16string out;
  // Goes by UTF-8 bytes, not characters: U+00E9 is the bytes C3 A9 and gives "%C3%A9". The bytes
  // are unsigned so that the shift below gives an index from 0 to 15.
  for (unsigned char c : lx::utf16ToUtf8(path)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char16_t>(c);
    } else {
      out += u'%';
      out += static_cast<char16_t>(kHex[c >> 4]);
      out += static_cast<char16_t>(kHex[c & 15]);
    }
  }
  return out;
}

std::u16string ReplaceAll(const std::u16string& text, const std::u16string& from, const std::u16string& to) {
  // An empty text is found at every position and would never move start forward, so the loop would
  // not end.
  if (from.empty()) return text;
  std::u16string out;
  size_t start = 0;
  // The search resumes behind each match in the source, so inserted text is not searched: "aaa"
  // with "aa" replaced by "b" gives "ba".
  for (size_t at; (at = text.find(from, start)) != std::u16string::npos; start = at + from.size())
    out += text.substr(start, at - start) + to;
  return out + text.substr(start);
}
