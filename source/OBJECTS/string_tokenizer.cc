/*
 * Hands out the tokens of a text one per call, working on the copy held by the XString base. Each
 * call skips separators, finds the token's end, overwrites the character there with NUL and leaves
 * position_ behind it for the next call.
 */
#include "OBJECTS/string_tokenizer.h"

#include <cstring>

StringTokenizer::StringTokenizer(const char* text, const char* separators, char quote)
    : XString(text), quote_(quote), separators_(separators ? separators : "") {}

const char* StringTokenizer::next() {
  // strchr also matches the set's own NUL, so a zero character is ruled out first.
  auto isSeparator = [this](char c) { return c != 0 && std::strchr(separators_, c) != nullptr; };
  int i = position_;
  if (i >= length_) return nullptr;
  while (i < length_ && isSeparator(text_[i])) ++i;
  if (i >= length_) {
    position_ = i;
    return nullptr;
  }
  int start = i;
  // The quote counts only as a token's first character. For "b c",d the token is b c, separators
  // inside included; without a closing quote it runs to the end of the text. A quote of 0 turns
  // this off.
  if (quote_ != 0 && text_[i] == quote_) {
    start = ++i;
    while (i < length_ && text_[i] != quote_) ++i;
  } else {
    while (i < length_ && !isSeparator(text_[i])) ++i;
  }
  // At the end of the text nothing is cut, as the copy's own NUL ends the token.
  if (i < length_) {
    text_[i] = 0;
    ++i;
  }
  position_ = i;
  return text_ + start;
}
