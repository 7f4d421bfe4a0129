// HtmlMaker: a small HTML document built in memory, with META fields
// (the mailbox container writes its messages this way).
#pragma once

#include <cstdint>

#include "OBJECTS/dstring.h"

class HtmlMaker : public DString {
 public:
  HtmlMaker() : DString(1024) {}

  // Empties the text and writes the head: the type alias and id in a META
  // element, the escaped title, then the body start.
  void beginDocument(const char* title, const char* typeAlias, int32_t typeId);
  void putText(const char* text) { appendHtmlEscaped(text); }
  void putRaw(const char* text) { appendText(text); }
  // A META element; blanks of the name become '_', the value is escaped.
  void putMeta(const char* name, const char* value);
};
