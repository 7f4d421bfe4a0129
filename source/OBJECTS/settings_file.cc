/*
 * Holds a settings file as one text in memory: read checks the title line and collects the rest,
 * the put methods append lines, and the get methods look a key up through findValue. The text
 * starts with a line end, so each line has one before it, and both key and section searches depend
 * on that. A selected section is a pair of offsets that do not move when text is appended, so
 * select again after adding lines. GlobalSetupObject opens the right file and leaves its contents
 * to the virtual readFile and writeFile.
 */
#include "OBJECTS/settings_file.h"

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

#include "IO/io_file.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/text_utils.h"

namespace {

constexpr uint32_t kReadMode = kOpenRead | kOpenEngineFile;
constexpr uint32_t kWriteMode = kOpenRead | kOpenWrite | kOpenCreate | kOpenTruncate | kOpenEngineFile;
constexpr int kFirstLineLength = 8192;

// Characters that may follow a complete key; the null covers a key at the very end of the text.
bool isKeyEnd(char c) { return c == ' ' || c == '\t' || c == '=' || c == '\r' || c == '\n' || c == 0; }

}  // namespace

SettingsFile::SettingsFile(const char* title) {
  title_.assign(title ? title : "");
  text_.assign("\n");
}

int SettingsFile::read(IOFile& file) {
  text_.assign("\n");
  // Offsets of a section selected earlier belong to the old text and must go with it.
  selectWholeText();
  XString line(kFirstLineLength + 1);
  if (file.getline(line) < 0) return -1;
  // Only the beginning is compared: "Lexhound Options 2" passes for the title "Lexhound Options",
  // and an empty title accepts any first line.
  if (std::strncmp(line.text(), title_.text(), static_cast<size_t>(title_.length())) != 0) return -1;
  while (file.getline(line) >= 0) {
    text_.appendText(line.text());
    text_.appendChar('\n');
  }
  return 0;
}

// A failed line does not stop the writing; the remaining lines are still tried and the result is
// -1.
int SettingsFile::write(IOFile& file) {
  int result = file.writeLine(title_.text());
  const char* p = text_.text();
  if (*p == '\n') ++p;
  XString line(kFirstLineLength + 1);
  while (*p) {
    const char* end = std::strchr(p, '\n');
    const int n = end ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p));
    // Drops empty lines, such as those addText leaves when the text already ended in a line end.
    if (n > 0) {
      DString one;
      one.appendBytes(p, n);
      if (file.writeLine(one.text()) != 0) result = -1;
    }
    p += n;
    if (*p == '\n') ++p;
  }
  if (file.truncate() != 0) result = -1;
  return result;
}

int SettingsFile::readPath(const char* path) {
  IOFile file;
  if (file.open(path, kReadMode) != 0) return -1;
  const int result = read(file);
  file.close();
  return result;
}

int SettingsFile::writePath(const char* path) {
  IOFile file;
  if (file.open(path, kWriteMode) != 0) return -1;
  int result = write(file);
  // A failed close counts as a failed write, even when every line was accepted.
  if (file.close() != 0) result = -1;
  return result;
}

void SettingsFile::addText(const char* text) {
  text_.appendChar('\n');
  text_.appendText(text);
  text_.appendChar('\n');
}

// After -1 no section is selected, so key searches cover the whole text again; callers must check
// the result before they read keys.
int SettingsFile::selectSection(int32_t n) {
  selectWholeText();
  char mark[24];
  // The line end ties the mark to the start of a line, and the closing bracket keeps section 1
  // from matching "[10]".
  std::snprintf(mark, sizeof mark, "\n[%d]", static_cast<int>(n));
  const char* all = text_.text();
  const char* at = std::strstr(all, mark);
  if (!at) return -1;
  const char* lineEnd = std::strchr(at + 1, '\n');
  if (!lineEnd) lineEnd = all + text_.length();
  sectionStart_ = static_cast<int32_t>(lineEnd - all);
  // Starts at the line end itself, so an empty section works: in "[0]\n[1]" the next mark is found
  // at once, start equals end, and findValue has nothing to search.
  const char* next = std::strstr(lineEnd, "\n[");
  sectionEnd_ = next ? static_cast<int32_t>(next - all) : text_.length();
  return 0;
}

void SettingsFile::addSection(int32_t n) {
  char mark[24];
  std::snprintf(mark, sizeof mark, "[%d]", static_cast<int>(n));
  addText(mark);
}

// Steps from line end to line end and tests the key right after each one. Without a section it
// also looks at the lines inside sections, so the first line with the key wins wherever it stands.
const char* SettingsFile::findValue(const char* key, const char** end) const {
  if (!key || !*key) return nullptr;
  const char* all = text_.text();
  const char* from = sectionStart_ >= 0 ? all + sectionStart_ : all;
  const char* limit = sectionStart_ >= 0 ? all + sectionEnd_ : all + text_.length();
  size_t keyLength = std::strlen(key);
  // Keys longer than 39 characters are compared by their first 39 only.
  if (keyLength > static_cast<size_t>(kKeyLength)) keyLength = kKeyLength;
  for (const char* p = from; p && p < limit; p = std::strchr(p + 1, '\n')) {
    if (*p != '\n') continue;
    const char* line = p + 1;
    if (line >= limit) continue;
    if ((keysIgnoreCase_ ? strncasecmp(line, key, keyLength) : std::strncmp(line, key, keyLength)) != 0) continue;
    // Keeps "Tab" from matching "TabSize". For a key cut to 39 characters the check is skipped, as
    // the rest of the name may follow there.
    if (!isKeyEnd(line[keyLength]) && std::strlen(key) <= static_cast<size_t>(kKeyLength)) continue;
    const char* lineEnd = std::strchr(line, '\n');
    if (!lineEnd) lineEnd = all + text_.length();
    const char* eq = static_cast<const char*>(std::memchr(line, '=', static_cast<size_t>(lineEnd - line)));
    // A line that has the key but no "=" is passed over, and the search goes on.
    if (!eq) continue;
    const char* value = eq + 1;
    while (value < lineEnd && (*value == ' ' || *value == '\t')) ++value;
    *end = lineEnd;
    return value;
  }
  return nullptr;
}

int SettingsFile::getString(const char* key, char* buffer, int32_t size) const {
  const char* end = nullptr;
  const char* value = findValue(key, &end);
  if (!value) return -1;
  // Without a usable buffer the call still answers 0, so it can serve to test whether a key is
  // present.
  if (!buffer || size < 1) return 0;
  int32_t n = static_cast<int32_t>(end - value);
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, value, static_cast<size_t>(n));
  buffer[n] = 0;
  trimRight(buffer);
  return 0;
}

int SettingsFile::getShort(const char* key, int16_t& value) const {
  int32_t v = 0;
  if (getLong(key, v) != 0) return -1;
  value = static_cast<int16_t>(v);
  return 0;
}

int SettingsFile::getLong(const char* key, int32_t& value) const {
  char text[11];
  if (getString(key, text, sizeof text) != 0) return -1;
  // Text that does not begin with a number gives 0 and still succeeds; -1 means only that the key
  // is absent.
  value = static_cast<int32_t>(std::strtol(text, nullptr, 10));
  return 0;
}

int SettingsFile::getChar(const char* key, char& value) const {
  char text[4];
  if (getString(key, text, sizeof text) != 0) return -1;
  value = text[0];
  return 0;
}

// Anything but Y or y at the start, an empty value included, reads as false. An absent key leaves
// value alone, so a caller can set a default beforehand.
int SettingsFile::getBool(const char* key, bool& value) const {
  char text[4];
  if (getString(key, text, sizeof text) != 0) return -1;
  value = text[0] == 'Y' || text[0] == 'y';
  return 0;
}

int SettingsFile::getNotBool(const char* key, bool& value) const {
  // Returns before the negation, or an absent key would flip the caller's default.
  if (getBool(key, value) != 0) return -1;
  value = !value;
  return 0;
}

// Appends without looking for an earlier line of the key. As findValue takes the first one, a
// second put of the same key does not change what the get methods return.
void SettingsFile::putString(const char* key, const char* value) {
  text_.appendText(key);
  text_.appendText(" = ");
  for (const char* p = value ? value : ""; *p; ++p) text_.appendChar(isWhiteChar(*p) ? ' ' : *p);
  text_.appendChar('\n');
}

void SettingsFile::putShort(const char* key, int16_t value) { putLong(key, value); }

void SettingsFile::putLong(const char* key, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  putString(key, text);
}

void SettingsFile::putChar(const char* key, char value) {
  if (value == 0) return;
  const char text[2] = {value, 0};
  putString(key, text);
}

void SettingsFile::putBool(const char* key, bool value) { putString(key, value ? "Yes" : "No"); }

void SettingsFile::putNotBool(const char* key, bool value) { putBool(key, !value); }

// ---------------------------------------------------------------------------

int GlobalSetupObject::writeFile(IOFile&) { return 0; }
// The base versions do nothing and report success, so load succeeds as soon as a file opens unless
// readFile is overridden.
int GlobalSetupObject::readFile(IOFile&) { return 0; }
int GlobalSetupObject::writeStream(std::ostream&) { return 0; }
int GlobalSetupObject::readStream(std::istream&) { return 0; }

void GlobalSetupObject::save() {
  PrivateDirPath path(fileType_, 0);
  IOFile file;
  if (file.open(path, kWriteMode) != 0) return;
  writeFile(file);
  file.close();
}

// readFile can run twice on the same object, the second time after a failed first attempt, so an
// override must not count on untouched fields.
int GlobalSetupObject::load() {
  PrivateDirPath privatePath(fileType_, 0);
  HomeDirPath homePath(fileType_);
  int result = -1;
  {
    IOFile file;
    if (file.open(privatePath, kReadMode) == 0) {
      result = readFile(file);
      file.close();
      if (result == 0) return 0;
    }
  }
  IOFile file;
  // When the home file does not open either, the answer is the failure from the private file, or
  // -1 if that one did not open.
  if (file.open(homePath, kReadMode) != 0) return result;
  result = readFile(file);
  file.close();
  return result;
}
