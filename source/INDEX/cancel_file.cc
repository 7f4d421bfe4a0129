/*
 * Writes the cancel entries as text lines and reads them back. appendCancelEntry() keeps each
 * entry on one line, which CancelFileReader relies on to split the file; after open(), next() is
 * called until it first returns false.
 */
#include "INDEX/cancel_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"

namespace {

// A decimal number of 32 bits after optional white space; false without one.
bool readNumber(const char*& p, int32_t& value) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(p, &end, 10);
  // strtoll() takes 4294967296 without an error, so the 32-bit range is tested separately.
  if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  p = end;
  return true;
}

}  // namespace

void appendCancelEntry(FILE* out, int32_t id, int32_t subDocCount, const char* key) {
  if (out == nullptr) return;
  XString k(key ? key : "");
  for (int i = 0; i < k.length(); ++i)
    if (*k.at(i) == '\n' || *k.at(i) == '\r') *k.at(i) = '?';
  fprintf(out, "%d %d %s\n", static_cast<int>(id), static_cast<int>(subDocCount), k.text());
}

CancelFileReader::~CancelFileReader() {
  if (in_ != nullptr) fclose(in_);
}

int CancelFileReader::open(const char* path) {
  if (in_ != nullptr) fclose(in_);
  in_ = path ? fopen(path, "rb") : nullptr;
  return in_ ? 0 : -1;
}

bool CancelFileReader::next(CancelEntry& entry) {
  if (in_ == nullptr) return false;
  std::string line;
  for (;;) {
    line.clear();
    int c;
    while ((c = fgetc(in_)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    // A last line without a line end still counts as an entry.
    if (c == EOF && line.empty()) return false;
    // Blank lines between entries are passed over.
    if (line.find_first_not_of(" \t\r\v\f") != std::string::npos) break;
  }
  const char* p = line.c_str();
  if (!readNumber(p, entry.id) || !readNumber(p, entry.subDocCount)) return false;
  // Only the separating blank goes; further blanks belong to the key.
  if (*p == ' ') ++p;
  copyString(entry.key, p, sizeof entry.key);
  // The file is read in binary, so CR LF leaves a CR here.
  entry.key[std::strcspn(entry.key, "\r\n")] = 0;
  return true;
}
