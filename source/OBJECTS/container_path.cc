#include "OBJECTS/container_path.h"

#include <cctype>
#include <cstring>

#include "OBJECTS/text_utils.h"

namespace {

// A part begins at a '>' followed by hex digits and '|': any other '>'
// belongs to a name (a file's own, or an item's).
bool startsPart(const char* gt) {
  const char* p = gt + 1;
  while (std::isxdigit(static_cast<unsigned char>(*p))) ++p;
  return *p == '|';
}

}  // namespace

int isContainerPath(const char* text) {
  if (!text) return 0;
  if (std::strstr(text, " -> ")) return 1;
  for (const char* gt = std::strchr(text, '>'); gt; gt = std::strchr(gt + 1, '>'))
    if (startsPart(gt)) return 1;
  return 0;
}

ContainerPath::ContainerPath() = default;
ContainerPath::ContainerPath(const char* text) { assign(text); }
ContainerPath::ContainerPath(const XString& text) { assign(text); }
ContainerPath::ContainerPath(const ContainerPath& other) : PathName() { assign(other.text()); }

ContainerPath& ContainerPath::operator=(const ContainerPath& other) {
  if (this != &other) assign(other.text());
  return *this;
}

ContainerPath& ContainerPath::assign(const char* text) {
  PathName::operator=(text ? text : "");
  parse();
  return *this;
}

ContainerPath& ContainerPath::assign(const XString& text) { return assign(text.text()); }

void ContainerPath::parse() {
  parts_.clear();
  const char* t = text();
  for (int i = 0; i < length(); ++i)
    if (t[i] == '>' && startsPart(t + i)) parts_.push_back(static_cast<uint16_t>(i + 1));
}

static int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int ContainerPath::getPart(int n, uint32_t& index, XString& name) const {
  name.clear();
  index = 0;
  if (n < 0 || n >= getPartCount()) return -1;
  const char* p = text() + parts_[n];
  for (int d; (d = hexDigit(*p)) >= 0; ++p) index = index * 16 + static_cast<uint32_t>(d);
  // Every recorded part has its bar behind the digits; the name runs up to
  // the '>' of the next part.
  const char* start = p + 1;
  const char* end = n + 1 < getPartCount() ? text() + parts_[n + 1] - 1 : text() + length();
  name.appendBytes(start, static_cast<int>(end - start));
  return 0;
}

void ContainerPath::getItemName(XString& out) const {
  uint32_t index;
  out.clear();
  if (getPartCount() > 0) getPart(getPartCount() - 1, index, out);
}

void ContainerPath::getContainerFile(XString& out) const {
  out.clear();
  out.appendBytes(text(), parts_.empty() ? length() : parts_[0] - 1);
}

void ContainerPath::getDisplayName(XString& out) {
  if (getPartCount() == 0) parse();
  getContainerFile(out);
  XString name;
  uint32_t index;
  for (int i = 0; i < getPartCount(); ++i) {
    getPart(i, index, name);
    out << " -> " << name.text();
  }
}

ContainerPath& ContainerPath::appendItem(uint32_t index, const char* name) {
  appendChar('>');
  appendFormatted("%x", index);
  appendChar('|');
  appendText(name);
  parse();
  return *this;
}

ContainerPath& ContainerPath::replaceContainerFile(const char* file) {
  PathName rest;
  if (getPartCount() > 0) rest = text() + parts_[0] - 1;  // from the first '>'
  PathName::operator=(file ? file : "");
  appendString(rest);
  parse();
  return *this;
}

namespace {

// Splits a path at its last '/' into folder and file parts, as a PathName
// holding it would (its first kCapacity - 1 characters): the folder of
// "/x" is "/", a name without '/' has an empty folder.
void splitAtSlash(const char* text, XString& folder, XString& file) {
  const int n = static_cast<int>(strnlen(text, PathName::kCapacity - 1));
  int slash = n - 1;
  while (slash >= 0 && text[slash] != '/') --slash;
  folder.clear();
  folder.appendBytes(text, slash < 0 ? 0 : (slash == 0 ? 1 : slash));
  file.clear();
  file.appendBytes(text + slash + 1, n - slash - 1);
}

}  // namespace

void splitDocumentName(XString& location, XString& shortName, const char* name, const char* displayName) {
  location.clear();
  shortName.clear();
  if (!name) name = "";
  // Called for every found document: a plain name is split without making
  // a container path.
  if (isContainerPath(name)) {
    ContainerPath path(name);
    path.getContainerFile(location);
    XString item;
    path.getItemName(item);
    if (item.findChar('/') >= 0) {
      XString folder;
      splitAtSlash(item.text(), folder, shortName);
      location << " --> " << folder.text();
    } else {
      shortName = item;
    }
    return;
  }
  splitAtSlash(name, location, shortName);
  if (!displayName || isBlank(displayName)) return;
  if (std::strchr(displayName, '/'))
    splitAtSlash(displayName, location, shortName);
  else
    shortName.assign(displayName);
}
