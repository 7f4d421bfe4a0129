// Patterns filled from a list of arguments, without varargs: the printf-style
// conversions %d %i %u %x %X %c %s (with the flags '-' and '0', a width, a
// precision and the length letters l, h and I64, which change nothing) take
// the arguments in order, and the positional inserts %1 .. %99 of message
// texts (optionally followed by a !conversion!, as in %1!d!) take the
// argument of that number; digits that a conversion letter follows ("%2d")
// are a width. "%%" is one percent sign; a conversion without an
// argument gives nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lx {

// One argument: a number or a text.
struct TextArg {
  TextArg(int32_t n) : number(n) {}
  TextArg(uint32_t n) : number(n) {}
  TextArg(int64_t n) : number(n) {}
  TextArg(std::u16string_view t) : isText(true), text(t) {}
  TextArg(const char16_t* t) : isText(true), text(t ? t : u"") {}
  TextArg(const std::u16string& t) : isText(true), text(t) {}

  bool isText = false;
  int64_t number = 0;
  std::u16string text;
};

std::u16string formatText(std::u16string_view pattern, const std::vector<TextArg>& args);

}  // namespace lx
