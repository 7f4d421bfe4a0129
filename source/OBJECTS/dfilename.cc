/*
 * Edits paths as text without touching the file system; only makeTempPath reads anything outside,
 * the TMPDIR variable. The simple edits work on the buffer in place. The larger ones split the
 * text with PathComponents, build the answer in a separate DFilename and assign it at the end.
 * makeAbsolute relies on normalize to resolve the dots that joining base and path leaves in the
 * middle.
 */
#include "OBJECTS/dfilename.h"

#include <cstdlib>
#include <cstring>

#include "OBJECTS/text_utils.h"

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

int lastSeparator(const char* text, int length) {
  for (int i = length - 1; i >= 0; --i) {
    if (isSeparator(text[i])) return i;
  }
  return -1;
}

}  // namespace

PathComponents::PathComponents(const char* path) {
  if (path == nullptr) return;
  rooted_ = isSeparator(path[0]) ? 1 : 0;
  const char* p = path;
  while (*p) {
    while (isSeparator(*p)) ++p;
    const char* start = p;
    while (*p && !isSeparator(*p)) ++p;
    int n = static_cast<int>(p - start);
    bool blank = true;
    // Components of nothing but white space are dropped, and so is the empty one after a closing
    // separator, since blank starts out true.
    for (const char* q = start; q < p; ++q) blank = blank && isWhiteChar(*q);
    if (!blank) add(start, n);
  }
}

DFilename& DFilename::removeLastComponent() {
  int slash = lastSeparator(text_, length_);
  // Cutting /a at 0 would leave nothing, so the root separator is kept by cutting at 1.
  if (slash >= 0) truncate(slash == 0 ? 1 : slash);
  return *this;
}

void DFilename::getFileName(DString& out) const {
  int slash = lastSeparator(text_, length_);
  out.assign(text_ + slash + 1);
}

void DFilename::getDirectory(DString& out) const {
  int slash = lastSeparator(text_, length_);
  int n = slash < 0 ? 0 : (slash == 0 ? 1 : slash);
  // When out is this path, clearing it first would destroy the text still to be copied.
  if (&out == this) {
    out.truncate(n);
    return;
  }
  out.clear();
  out.appendBytes(text_, n);
}

DFilename& DFilename::appendComponent(const char* name) {
  if (length_ > 0 && !isSeparator(text_[length_ - 1])) appendChar('/');
  appendText(name);
  return *this;
}

DFilename& DFilename::setExtension(const char* ext) {
  if (length_ == 0) return *this;
  if (ext == nullptr) ext = "";
  if (*ext == '.') ++ext;
  // With a dot found, the text after it goes: /a/b.doc is cut to "/a/b." before txt is added.
  int dot = extensionDot(text_, length_, true);
  if (dot >= 0)
    truncate(dot + 1);
  else
    appendChar('.');
  appendText(ext);
  return *this;
}

DFilename& DFilename::replaceSeparators(char c) {
  for (int i = 0; i < length_; ++i) {
    if (isSeparator(text_[i])) text_[i] = c;
  }
  return *this;
}

DFilename& DFilename::makeTempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == 0) dir = "/tmp";
  clear();
  appendBytes(dir, static_cast<int>(strnlen(dir, 256)));
  if (length_ == 0 || !isSeparator(text_[length_ - 1])) appendChar('/');
  if (!::isBlank(name)) appendComponent(name);
  return *this;
}

void DFilename::getRoot(DString& out) const {
  out.clear();
  if (length_ > 0 && isSeparator(text_[0])) out.appendChar(text_[0]);
}

DFilename& DFilename::makeRelativeTo(const char* base) {
  if (base == nullptr || std::strstr(text_, "://") != nullptr) return *this;
  PathComponents path(text_), from(base);
  if (path.rooted() != from.rooted()) return *this;
  int common = 0;
  while (common < path.count() && common < from.count() && std::strcmp(path.at(common), from.at(common)) == 0) {
    ++common;
  }
  if (common == 0) return *this;
  DFilename result(0);
  // Against /data/docs, /data/img/a.gif shares one component: docs gives one ../ and then img and
  // a.gif follow. The ../ ends in a separator, so appendComponent adds none.
  for (int i = common; i < from.count(); ++i) result.appendText("../");
  for (int i = common; i < path.count(); ++i) result.appendComponent(path.at(i));
  if (result.length() == 0) result.appendChar('.');
  assign(result);
  return *this;
}

DFilename& DFilename::makeAbsolute(const char* base) {
  if (!isRelativePath(text_)) return *this;
  DFilename result(base ? base : "");
  result.appendComponent(text_);
  result.normalize();
  assign(result);
  return *this;
}

DFilename& DFilename::normalize() {
  PathComponents parts(text_);
  DFilename result(0);
  if (parts.rooted()) result.appendChar('/');
  int kept = 0;  // components in result that a ".." may remove
  for (int i = 0; i < parts.count(); ++i) {
    const char* part = parts.at(i);
    if (std::strcmp(part, ".") == 0) continue;
    if (std::strcmp(part, "..") == 0) {
      if (kept > 0) {
        // A sole component such as the a in a/.. has no separator to cut at, and
        // removeLastComponent would leave it standing.
        if (lastSeparator(result.text(), result.length()) < 0) {
          result.clear();  // the only component of a relative path
        } else {
          result.removeLastComponent();
        }
        --kept;
      } else if (!parts.rooted()) {
        result.appendComponent("..");  // nothing left to climb out of
      }
      continue;
    }
    result.appendComponent(part);
    ++kept;
  }
  assign(result);
  return *this;
}

bool isRelativePath(const char* text) {
  // Null counts as relative, like empty text.
  if (text == nullptr) return true;
  return text[0] != '/' && std::strstr(text, "://") == nullptr;
}
