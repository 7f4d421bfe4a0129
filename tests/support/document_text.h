// The text of an opened document, line by line as ImportFile reads it.
// Header only: include it from test programs that link the engine.
#pragma once

#include <string>

#include "IMPORT/import_file.h"
#include "IMPORT/text_format.h"
#include "OBJECTS/xstring.h"

namespace lxtest {

// A line's plain text without the blanks at either end.
inline std::string trimmedText(const TextLine& line) {
  XString text(2048);
  line.getText(text);
  const std::string s = text.text();
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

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
