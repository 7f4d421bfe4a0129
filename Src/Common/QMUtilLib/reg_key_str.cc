/*
 * Reads and writes a text value as little-endian UTF-16 bytes through the data cached by the base
 * class. Get loads on demand, falls back to the default and keeps its answer in text_, so a
 * returned pointer holds until the next Get.
 */
#include "reg_key_str.h"

#include "platform/unicode_text.h"
#include "win_exception.h"

namespace {

constexpr uint32_t kErrorBadLength = 24;
constexpr std::u16string_view kMailClient = u"Microsoft Outlook";

}  // namespace

RegKeySTR::RegKeySTR(RegRoot root, const std::u16string& keyPath, const std::u16string& name, const std::u16string& def)
    : RegValue(root, keyPath, name, lx::REG_SZ), default_(def) {}

RegKeySTR::RegKeySTR(RegSection section, const std::u16string& name, const std::u16string& def)
    : RegValue(section, name, lx::REG_SZ), default_(def) {}

const char16_t* RegKeySTR::Get() {
  if (!HasData() && !Load()) {
    Set(default_);
    text_ = default_;
    return text_.c_str();
  }
  // Whole units only: an odd last byte is no part of the text.
  std::u16string stored =
      lx::utf16FromLeBytes(std::string_view(reinterpret_cast<const char*>(Cached().data()), CachedSize()));
  size_t units = stored.size();
  // A value of 0 bytes counts as ended and reads as an empty text without a box.
  bool terminated = CachedSize() == 0 || (units > 0 && stored[units - 1] == u'\0');
  size_t nul = stored.find(u'\0');
  // The text stops at the first null, even when more units follow it.
  if (nul != std::u16string::npos) stored.resize(nul);
  if (!terminated) {
    if (std::u16string_view(stored).substr(0, kMailClient.size()) == kMailClient) {
      text_ = kMailClient;
      return text_.c_str();
    }
    WinException e(kErrorBadLength, __LINE__, __FILE__, stored.c_str());
    e.SetShow();
    e.Report();
  }
  text_ = stored;
  return text_.c_str();
}

void RegKeySTR::Set(const std::u16string& text) {
  // The extra unit is the null behind c_str(), so "ab" is stored as 6 bytes.
  std::string bytes = lx::utf16ToLeBytes(std::u16string_view(text.c_str(), text.size() + 1));
  SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
}
