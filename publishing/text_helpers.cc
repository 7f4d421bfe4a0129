#include "publishing/text_helpers.h"

#include "platform/text_format.h"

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
  while (i > 0) {
    --i;
    if (number[i] != u'9') {
      ++number[i];
      break;
    }
    number[i] = u'0';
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
