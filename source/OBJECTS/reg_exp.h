// A small regular-expression engine: a pattern is compiled into a program
// of at most 128 units, then run against NUL-terminated texts,
// leftmost match first, with greedy repetition and backtracking.
//
// Pattern language:
//   c        a literal char          .      any char except line feed
//   [a-z]    a char class            [^..]  a negated class
//   x* x+ x? repeat the item before  ^ $    start / end anchors
//   \T \N \R \S \B \E \F   tab, line feed, CR, blank, backspace, escape, form feed
//   \Xhh     up to three hex digits  \ooo   up to three octal digits
//   \^A      control char (letter - 64)     \c     any other char itself
// A line feed ends the pattern.
#pragma once

#include <cstdint>

class RegExp {
 public:
  static constexpr int32_t kProgramSize = 128;  // units of the compiled program

  // Compile results.
  static constexpr int32_t kCompiled = 0;
  static constexpr int32_t kErrorEmpty = 1;     // empty pattern, or a repeat of nothing
  static constexpr int32_t kErrorNoBuffer = 2;  // no program buffer
  static constexpr int32_t kErrorFull = 3;      // program full, or a repeat of an anchor or repeat

  explicit RegExp(const char* pattern);
  ~RegExp();
  RegExp(const RegExp&) = delete;
  RegExp& operator=(const RegExp&) = delete;

  // 0 when the pattern compiled, else one of the errors above.
  int32_t compileResult() const { return result_; }

  // Searches text from offset start. Returns the offset of the leftmost
  // match and sets lengthOut, or returns -1 with lengthOut 0 (also when the
  // pattern did not compile). An empty match at start reports length 1, an
  // empty match further on length 0.
  int32_t find(const char* text, int32_t& lengthOut, int32_t start = 0) const;

 private:
  int32_t compile(const char* pattern);
  void clearProgram();
  // End of the text consumed when the program from pc matches at pos, else -1.
  int32_t matchHere(int32_t pc, const unsigned char* text, int32_t pos, int32_t searchStart) const;
  // Whether the one-char item at pc matches the char at pos (never at the end).
  bool matchItem(int32_t pc, const unsigned char* text, int32_t pos) const;

  uint16_t* program_;  // kProgramSize units, ended by the end code
  int32_t result_;     // compile result
};

// Compiles pattern and searches text from offset 0: stores the match offset
// (or -1) in offsetOut, its length in lengthOut, and returns the offset.
int32_t regexMatch(const char* text, const char* pattern, int32_t& offsetOut, int32_t& lengthOut);

// Pointer to the first match of pattern in text, or null.
const char* regexFind(const char* text, const char* pattern);
