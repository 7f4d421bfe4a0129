/*
 * Edits file paths as text in a buffer of fixed capacity inherited from XString, with '/' as the
 * separator. The component methods find the last slash and cut or copy around it, treating a
 * leading slash as the root to be kept. makeFullPath normalises against the current folder, while
 * setResolved and setRelative leave the work to DFilename and take its result back.
 */
#include "OBJECTS/path_name.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "OBJECTS/dfilename.h"
#include "OBJECTS/text_utils.h"

PathName::PathName() : XString(kCapacity) {}

PathName::PathName(const char* text) : XString(kCapacity) { assign(text); }

PathName::PathName(const XString& text) : XString(kCapacity) { assign(text); }

PathName::PathName(const PathName& other) : XString(kCapacity) { assign(other); }

PathName::PathName(char* buffer, int capacity) : XString(buffer, capacity) {}

PathName& PathName::operator=(const char* text) {
  assign(text);
  return *this;
}

PathName& PathName::operator=(const XString& text) {
  assign(text);
  return *this;
}

PathName& PathName::operator=(const PathName& other) {
  assign(other);
  return *this;
}

PathName& PathName::removeLastComponent() {
  int slash = findLastChar('/');
  // Keeps the root: "/a/b" becomes "/a", "/a" becomes "/", and "/" stays as it is. Without a slash
  // nothing changes.
  if (slash >= 0) truncate(slash == 0 ? 1 : slash);
  return *this;
}

void PathName::getFileName(XString& out) const {
  int slash = findLastChar('/');
  // With no slash, slash is -1 and the copy starts at 0, so the whole text is the name. A path
  // ending in a slash gives an empty name.
  out.assign(text_ + slash + 1);
}

void PathName::getDirectory(XString& out) const {
  int slash = findLastChar('/');
  int n = slash < 0 ? 0 : (slash == 0 ? 1 : slash);
  // When out is this path, clearing it first would destroy the text still to be copied, so it is
  // cut in place.
  if (&out == this) {
    out.truncate(n);
    return;
  }
  out.clear();
  out.appendBytes(text_, n);
}

void PathName::getExtension(XString& out) const {
  if (length_ == 0) {
    out.clear();
    return;
  }
  int dot = extensionDot(text_, length_, false);
  if (dot >= 0) out.assign(text_ + dot + 1);  // else out is left as it was
}

// "txt" and ".txt" give the same result. A null or empty ext leaves the bare dot: "a.doc" becomes
// "a.".
PathName& PathName::setExtension(const char* ext) {
  if (length_ == 0) return *this;
  if (ext == nullptr) ext = "";
  if (*ext == '.') ++ext;
  int dot = extensionDot(text_, length_, false);
  if (dot >= 0)
    truncate(dot + 1);
  else
    appendChar('.');
  appendText(ext);
  return *this;
}

PathName& PathName::keepFileName() {
  int slash = findLastChar('/');
  if (slash >= 0) remove(0, slash + 1);
  return *this;
}

void PathName::split(XString& dir, XString& name) const {
  // The name is taken first because dir may be this path itself, and getDirectory would then cut
  // the name off.
  getFileName(name);
  getDirectory(dir);
}

PathName& PathName::appendComponent(const char* name) {
  // An empty path gets a slash as well, so appending "x" to it gives "/x".
  if (length_ == 0 || text_[length_ - 1] != '/') appendChar('/');
  appendText(name);
  return *this;
}

bool PathName::isUncPath() const { return false; }

void PathName::getRoot(XString& out) const {
  out.clear();
  if (length_ > 0 && text_[0] == '/') out.appendChar('/');
}

// Works on the text alone and does not follow symbolic links. "/a/../../b/" becomes "/b/": a ".."
// at the root is dropped.
PathName& PathName::makeFullPath() {
  std::string path;
  if (length_ == 0 || text_[0] != '/') {
    std::vector<char> cwd(4096);
    if (getcwd(cwd.data(), cwd.size()) != nullptr) path = cwd.data();
    path += '/';
  }
  path.append(text_, static_cast<size_t>(length_));
  // Remembered here because splitting into parts loses the closing slash.
  bool trailingSlash = length_ > 0 && text_[length_ - 1] == '/';

  std::vector<std::string> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string full;
  for (const std::string& part : parts) full += "/" + part;
  if (full.empty() || trailingSlash) full.push_back('/');
  assign(full.c_str());
  return *this;
}

PathName& PathName::setResolved(const char* folder, const char* name) {
  DFilename path(name ? name : "");
  path.makeAbsolute(folder);
  assign(path.text());
  return *this;
}

PathName& PathName::setRelative(const char* base, const char* path) {
  // A URL has no place relative to a folder, so it is kept as given. A null path is not a URL and
  // becomes empty text below.
  if (isUrl(path)) {
    assign(path);
    return *this;
  }
  DFilename relative(path ? path : "");
  relative.makeRelativeTo(base);
  assign(relative.text());
  return *this;
}

bool isUrl(const char* text) { return text != nullptr && std::strstr(text, "://") != nullptr; }
