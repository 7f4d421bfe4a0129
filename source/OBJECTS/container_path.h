// Names of documents inside containers. Stored in document records and
// links, so the text form is exact:
//
//   <outer file> { ">" <index, lower-case hex, no leading zeros> "|" <item name> }
//
//   /mail/box.zip>1f|docs/report.doc>3|page.htm
//
// The display form, "/mail/box.zip -> docs/report.doc -> page.htm", is for
// people only and is never parsed back.
#pragma once

#include <cstdint>
#include <vector>

#include "OBJECTS/path_name.h"

// 1 when the text holds an item part ('>', hex digits, '|') or " -> ",
// else 0: a plain file named "a>b.txt" is no container path.
int isContainerPath(const char* text);

class ContainerPath : public PathName {
 public:
  ContainerPath();
  ContainerPath(const char* text);     // NOLINT: parsed
  ContainerPath(const XString& text);  // NOLINT: parsed
  ContainerPath(const ContainerPath& other);
  ContainerPath& operator=(const ContainerPath& other);

  ContainerPath& assign(const char* text);  // copy, then parse
  ContainerPath& assign(const XString& text);

  // Records the start of each part: the character behind each '>' that is
  // followed by hex digits and '|'. Any other '>' belongs to a name. Any
  // number of parts is recorded.
  void parse();
  int getPartCount() const { return static_cast<int>(parts_.size()); }
  // -1 when n is not below the part count; else the part's index (hex,
  // either case; 0 when it has no digits) and its name (the text behind the
  // '|' up to the next part); 0.
  int getPart(int n, uint32_t& index, XString& name) const;
  void getItemName(XString& out) const;       // name of the last part; empty without parts
  void getContainerFile(XString& out) const;  // the text before the first part
  void getDisplayName(XString& out);          // container file, then " -> " name per part
  // Appends ">", index in lower-case hex, "|", name; parses again.
  ContainerPath& appendItem(uint32_t index, const char* name);
  // The new outer file followed by every part; parses again.
  ContainerPath& replaceContainerFile(const char* file);

 private:
  std::vector<uint16_t> parts_;  // offset of each part, just behind its '>'
};

// The two texts a document is listed under: its location and short name.
void splitDocumentName(XString& location, XString& shortName, const char* name, const char* displayName);
