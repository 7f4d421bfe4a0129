// The text of an opened document, line by line as ImportFile reads it.
// Header only: include it from test programs that link the engine.
#pragma once

#include <string>

#include "IMPORT/import_file.h"
#include "IMPORT/text_format.h"
#include "OBJECTS/xstring.h"

namespace lxtest {

// Every line's text, each followed by a line feed.
inline std::string documentText(ImportFile& file) {
  std::string out;
  TextLine line;
  while (file.readBlock(&line) != -1) {
    XString text(2048);
    line.getText(text);
    out += text.text();
    out += '\n';
  }
  return out;
}

}  // namespace lxtest
