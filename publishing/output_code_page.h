// The code page of the pages the publisher writes, and the conversions of
// page text to and from it. Without a language of the host the pages are
// UTF-8, the platform's own code page.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kCodePageUtf8 = 65001;

// The host configuration's "Language" (a DWORD under HKEY_LOCAL_MACHINE):
// 1028 gives 950, 1041 932, 1042 949, 2052 936; anything else UTF-8.
int32_t GetOutputCodePage();

// Text in the code page; a character it lacks becomes "?".
std::string EncodeText(const std::u16string& text, int32_t codePage);
// Bytes of the code page as text; a byte sequence it lacks becomes U+FFFD.
std::u16string DecodeText(const std::string& bytes, int32_t codePage);
