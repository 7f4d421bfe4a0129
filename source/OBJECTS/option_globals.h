// What the engine's options push into the rest of the engine after every
// load: the readers (text lines, listings, parsers, the request lexer, lock
// files) take their values from here. The options (API/user_options.h) are
// the only writer.
#pragma once

#include <cstdint>

namespace lx {

struct OptionGlobals {
  int16_t tabSize = 4;
  int16_t lineWidth = 100;  // text-output line width (defaultRightMargin)
  bool listShowHits = true, listShowName = true, listShowTitle = true;
  bool listShowDate = true, listShowTime = false, listShowDir = true;
  char userName[41] = "Default";  // written into lock files
  bool relativePaths = true;
  bool ignoreSummaries = false;
  char specialChars[16] = {};  // "*?()" and the request characters
  char macroChar = '@', fuzzyChar = '%', phoneticChar = '#', stemmingChar = '~';
  char synonymChar = '&', weightChar = ':';
  int16_t hyphens = 3;
  char binaryFilterTextChars[256] = "Default";
  bool htmlUseTitleAsName = true;
  bool htmlIndexHeadersAsFields = true;
};

OptionGlobals& optionGlobals();

}  // namespace lx
