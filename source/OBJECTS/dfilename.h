// DFilename: a DString that holds a path. Both '/' and '\' separate
// components; the operations that add a separator add '/'. Names are bytes
// and are never case-mapped or compared without case.
#pragma once

#include "OBJECTS/dstring.h"
#include "OBJECTS/dstring_list.h"

class DFilename : public DString {
 public:
  explicit DFilename(int capacity = kDefaultCapacity) : DString(capacity) {}
  DFilename(const char* text) : DString(text) {}  // NOLINT
  DFilename(const DFilename& other) : DString(other) {}
  DFilename(char* buffer, int size, bool keepText) : DString(buffer, size, keepText) {}
  using DString::operator=;
  DFilename& operator=(const DFilename& other) {
    assign(other);
    return *this;
  }

  // Cuts at the last separator (the root's own separator stays: "/a" -> "/").
  DFilename& removeLastComponent();
  void getFileName(DString& out) const;   // after the last separator
  void getDirectory(DString& out) const;  // before it ("/" for "/a"); empty when none
  // Appends '/' unless the path is empty or already ends with a separator.
  DFilename& appendComponent(const char* name);
  // As PathName::setExtension, a leading dot of ext ignored.
  DFilename& setExtension(const char* ext);
  DFilename& replaceSeparators(char c);  // every '/' and '\' becomes c
  // The temporary folder ($TMPDIR, else /tmp) with a trailing '/', then
  // name when it is not blank.
  DFilename& makeTempPath(const char* name);
  // The first char ('/') of a path that begins with a separator, else empty.
  void getRoot(DString& out) const;
  // This path relative to the folder base, when both are rooted alike and
  // share leading components ("." when equal); else unchanged. Texts that
  // contain "://" are left unchanged.
  DFilename& makeRelativeTo(const char* base);
  // A relative path becomes base + path, normalised; else unchanged.
  DFilename& makeAbsolute(const char* base);
  // Drops "." components, resolves ".." against the component before it
  // (a relative path keeps the ".." it cannot resolve) and doubled
  // separators.
  DFilename& normalize();
};

// A path cut into its components ('/' and '\' alike, blank components
// dropped); rooted when it begins with a separator.
class PathComponents : public DStringList {
 public:
  explicit PathComponents(const char* path);
  bool rooted() const { return rooted_ != 0; }

 private:
  int32_t rooted_ = 0;  // nonzero: the path begins with a separator
};

// True unless the text begins with '/' or contains "://".
bool isRelativePath(const char* text);
