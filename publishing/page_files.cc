/*
 * Wraps POSIX file calls for callers that hold UTF-16 paths, converting each path to UTF-8 first,
 * and turns page bytes into text and text into lines. Failures come back as false without a
 * reason. Reading a page relies on the code page conversions unless the file carries its own
 * byte-order mark.
 */
#include "publishing/page_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/atomic_file.h"
#include "platform/unicode_text.h"
#include "publishing/output_code_page.h"

namespace {

std::string utf8(const std::u16string& text) { return lx::utf16ToUtf8(text); }

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // write may take fewer bytes than asked, so the rest is sent in further rounds.
    ssize_t n = write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool FileExists(const std::u16string& path) {
  struct stat st;
  return lstat(utf8(path).c_str(), &st) == 0;
}

bool IsReadOnly(const std::u16string& path) {
  struct stat st;
  return lstat(utf8(path).c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool CopyFileReplacing(const std::u16string& source, const std::u16string& target) {
  const std::string from = utf8(source), to = utf8(target);
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // Asked before open, because O_CREAT would make the answer true in any case; it decides whether
  // a failed copy is removed.
  const bool existed = FileExists(target);
  // O_TRUNC empties an existing target at once, so a copy that fails later does not bring the old
  // content back.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  bool ok = out >= 0;
  char buffer[65536];
  while (ok) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) break;
    ok = n > 0 && writeAll(out, buffer, static_cast<size_t>(n));
  }
  // Some write errors only show at close, so its result counts towards success.
  if (out >= 0 && close(out) != 0) ok = false;
  close(in);
  if (!ok && out >= 0 && !existed) unlink(to.c_str());
  return ok;
}

bool ReadPageText(const std::u16string& path, int32_t codePage, std::u16string* text, bool* utf16) {
  std::string bytes;
  if (!lx::readWholeFile(utf8(path), &bytes)) return false;
  *utf16 =
      bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE;
  *text = *utf16 ? lx::utf16FromLeBytes(std::string_view(bytes).substr(2)) : DecodeText(bytes, codePage);
  return true;
}

std::vector<std::u16string> SplitLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    lines.push_back(std::move(line));
    // Steps past the line feed: "a\r\nb\n" gives "a" with start 3, then "b" with start 5, the
    // size, and the loop ends. "\n\n" gives two empty lines.
    start = end + 1;
  }
  return lines;
}
