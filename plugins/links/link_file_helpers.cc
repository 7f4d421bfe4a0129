/*
 * Handles digit texts, looks up files and cuts or renames paths in place. Paths reach the file
 * system through statOf, which refuses null and empty ones and turns the rest into UTF-8.
 * MakeUniqueFileName relies on FileExists, so a dangling symbolic link blocks a name just as a
 * file does.
 */
#include "link_file_helpers.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/unicode_text.h"

namespace {

// lstat describes the link itself, as FileExists wants; stat follows it to the file whose size
// FileSizeOf reports.
bool statOf(const char16_t* path, struct stat* st, bool followLink) {
  if (!path || !*path) return false;
  std::string name = lx::utf16ToUtf8(path);
  return (followLink ? stat(name.c_str(), st) : lstat(name.c_str(), st)) == 0;
}

}  // namespace

bool IsAllDigits(const char16_t* text) {
  for (const char16_t* p = text; p && *p; ++p)
    if (*p < u'0' || *p > u'9') return false;
  return true;
}

int32_t ParseDecimal(const char16_t* text) {
  if (!IsAllDigits(text)) return 0;
  int64_t value = 0;
  for (const char16_t* p = text; p && *p; ++p) {
    value = value * 10 + (*p - u'0');
    // Testing after each digit keeps the 64-bit value from overflowing however long the text is.
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(value);
}

// A symbolic link counts as there even when it leads nowhere, so that no
// name handed out for a new file is one.
bool FileExists(const char16_t* path) {
  struct stat st;
  return statOf(path, &st, false);
}

uint64_t FileSizeOf(const char16_t* path) {
  struct stat st;
  return statOf(path, &st, true) ? static_cast<uint64_t>(st.st_size) : 0;
}

void CutToFolder(char16_t* path) {
  if (!path) return;
  std::u16string_view p(path);
  size_t slash = p.rfind(u'/');
  // The write stays inside the text: for "/a/b/" it lands on the null already there.
  path[slash == std::u16string_view::npos ? 0 : slash + 1] = 0;
}

bool HasExtension(const char16_t* text, const char16_t* extension) {
  if (!text || !extension) return false;
  std::u16string_view t(text), e(extension);
  // The length test comes first because the subtraction would wrap for a shorter text.
  return t.size() > e.size() && lx::equalNoCase(t.substr(t.size() - e.size()), e);
}

int32_t MakeUniqueFileName(char16_t* path, size_t units) {
  if (!path) return 0;
  if (!FileExists(path)) return 1;
  std::u16string p(path);
  size_t slash = p.rfind(u'/');
  std::u16string folder = slash == std::u16string::npos ? u"" : p.substr(0, slash + 1);
  std::u16string file = p.substr(folder.size());
  // The dot is sought after the folder is split off, so "/a.b/memo" has no extension.
  size_t dot = file.rfind(u'.');
  std::u16string extension = dot == std::u16string::npos ? u"" : file.substr(dot);
  std::u16string base = file.substr(0, file.size() - extension.size());
  if (extension.size() >= 5 || base.size() >= 9 || folder.size() >= 260) return 0;
  for (int n = 0; n <= 999; ++n) {
    char number[4];
    std::snprintf(number, sizeof number, "%03d", n);
    std::u16string candidate = folder + base + lx::utf8ToUtf16(number) + extension;
    if (FileExists(candidate.c_str())) continue;
    // The candidates all have the same length, so one that does not fit ends the search. The path
    // is written only after this test.
    if (candidate.size() + 1 > units) return 0;
    candidate.copy(path, candidate.size());
    path[candidate.size()] = 0;
    return 1;
  }
  return 0;
}
