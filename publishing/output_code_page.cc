/*
 * Picks the code page for written pages from a registry value and converts text between it and
 * UTF-16. Encoding and decoding share one iconv loop over byte strings, with the UTF-16 side
 * passed as little-endian bytes; only 65001 bypasses it for the UTF-8 helpers. When iconv has no
 * converter for the pair, the result is an empty string.
 */
#include "publishing/output_code_page.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform/unicode_text.h"
#include "platform/win_registry.h"

namespace {

constexpr const char16_t* kConfigKey = u"Software\\Halvorn\\Quillmark\\Config";

std::string iconvName(int32_t codePage) { return "CP" + std::to_string(codePage); }

// Converts in as far as it goes; an input sequence that cannot be converted
// is skipped by skip bytes and replaced by replacement.
std::string convert(const std::string& in, const char* to, const char* from, size_t skip,
                    const std::string& replacement) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string out;
  char buffer[4096];
  char* ip = const_cast<char*>(in.data());
  size_t il = in.size();
  while (il > 0) {
    char* op = buffer;
    size_t ol = sizeof buffer;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    out.append(buffer, static_cast<size_t>(op - buffer));
    // A full buffer (E2BIG) is no fault: its output is already in out and ip and il have advanced,
    // so the next round goes on from there.
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL: one unit cannot be converted.
    const size_t step = std::min(skip, il);
    // Taking the smaller of skip and il keeps the unsigned il from wrapping when fewer than skip
    // bytes remain.
    ip += step;
    il -= step;
    out += replacement;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* op = buffer;
  size_t ol = sizeof buffer;
  // A call without input makes a stateful encoding write its closing sequence, which would
  // otherwise be lost.
  iconv(cd, nullptr, nullptr, &op, &ol);
  out.append(buffer, static_cast<size_t>(op - buffer));
  iconv_close(cd);
  return out;
}

}  // namespace

int32_t GetOutputCodePage() {
  lx::HKEY key = nullptr;
  if (lx::RegOpenKeyExW(lx::HKEY_LOCAL_MACHINE, kConfigKey, 0, lx::KEY_READ, &key) != 0) return kCodePageUtf8;
  uint32_t type = 0, value = 0, size = sizeof value;
  const int32_t status =
      lx::RegQueryValueExW(key, u"Language", nullptr, &type, reinterpret_cast<uint8_t*>(&value), &size);
  lx::RegCloseKey(key);
  // A failed read or another value type counts as 0, which takes the default branch.
  if (status != 0 || type != lx::REG_DWORD) value = 0;
  switch (value) {
    case 1028: return 950;
    case 1041: return 932;
    case 1042: return 949;
    case 2052: return 936;
    default: return kCodePageUtf8;
  }
}

std::string EncodeText(const std::u16string& text, int32_t codePage) {
  if (codePage == kCodePageUtf8) return lx::utf16ToUtf8(text);
  return convert(lx::utf16ToLeBytes(text), iconvName(codePage).c_str(), "UTF-16LE", 2, "?");
}

std::u16string DecodeText(const std::string& bytes, int32_t codePage) {
  if (codePage == kCodePageUtf8) return lx::utf8ToUtf16(bytes);
  // FD FF is U+FFFD in little-endian order, matching the output around it. Skipping a single byte
  // lets decoding resume at the next possible lead byte.
  return lx::utf16FromLeBytes(convert(bytes, "UTF-16LE", iconvName(codePage).c_str(), 1, "\xFD\xFF"));
}
