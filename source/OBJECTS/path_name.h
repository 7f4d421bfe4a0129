// PathName: an XString of 512 bytes that holds a file, folder or index name.
// Paths are Linux paths: '/' separates components and "/" is the root. Names
// are bytes and are never case-mapped.
#pragma once

#include "OBJECTS/xstring.h"

class PathName : public XString {
 public:
  static constexpr int32_t kCapacity = 512;

  PathName();
  PathName(const char* text);     // NOLINT: clipped to 512 bytes
  PathName(const XString& text);  // NOLINT: clipped to 512 bytes
  PathName(const PathName& other);
  PathName(char* buffer, int capacity);  // as XString over a caller buffer
  PathName& operator=(const char* text);
  PathName& operator=(const XString& text);
  PathName& operator=(const PathName& other);

  // Cuts the text at its last '/' (the '/' goes, except the root's own: "/a"
  // becomes "/"); unchanged when there is none.
  PathName& removeLastComponent();
  // The part after the last '/'; the whole text when there is none.
  void getFileName(XString& out) const;
  // The part before the last '/' ("/" for "/a"); empty when there is none.
  void getDirectory(XString& out) const;
  // The text after the last dot of the last component; out is left as it
  // was when that component has no dot; an empty path empties out.
  void getExtension(XString& out) const;
  // Replaces what follows the last dot of the last component by ext, or
  // appends "." and ext when there is no dot. A leading dot of ext is not
  // doubled; an empty path stays empty.
  PathName& setExtension(const char* ext);
  PathName& keepFileName();  // only the part after the last '/'
  void split(XString& dir, XString& name) const;
  // Appends '/' unless the text already ends with one, then name; an empty
  // path therefore becomes "/" + name.
  PathName& appendComponent(const char* name);
  // Always false: there are no network share names in Linux paths.
  bool isUncPath() const;
  // "/" for an absolute path, else empty.
  void getRoot(XString& out) const;
  // Replaces the text by its absolute form: relative to the current folder,
  // with "." and ".." and doubled slashes resolved (the file need not exist),
  // within the capacity.
  PathName& makeFullPath();

  // True when the text names an existing file or folder.
  bool exists() const;
  // While a file or folder of that name exists, raises the number after "#"
  // in the file name ("out.txt" -> "out#1.txt" -> "out#2.txt"; the name
  // before the first dot is kept to eight characters with its suffix). 0,
  // or -1 when the next name would not fit in the capacity (the text is
  // then the last name tried, which exists).
  int makeUnique();

  // name made absolute against folder (a name that is already absolute
  // stays), clipped to the capacity.
  PathName& setResolved(const char* folder, const char* name);
  // path relative to base when the two share leading components; a path
  // that contains "://" is taken unchanged. Clipped to the capacity.
  PathName& setRelative(const char* base, const char* path);
};

// True when the text contains "://".
bool isUrl(const char* text);
