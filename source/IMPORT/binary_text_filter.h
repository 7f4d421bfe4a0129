// Binary documents: the test that tells them from text, the recognisers of
// the "Binary (skipped)" and "Binary (Filtered)" formats, and the filter
// that keeps only the runs of a binary file that look like text.
#pragma once

#include <cstdint>
#include <vector>

struct ImportSettings;
struct lxhInputSource;
class InputBuffer;
class XString;

// 1 when the first kilobyte holds a zero byte, or more than one control
// byte (other than white space) in 32; else 0.
int isBinaryDocument(lxhInputSource* source);
// 30 when the job's binaryFiles is 3 and the document is binary, else 0.
uint16_t recognizeBinarySkipped(lxhInputSource* source, const ImportSettings& settings);
// 30 when the source asks for the filter (a compound-file stream) or the
// job's binaryFiles is 1, and the document is binary; else 0.
uint16_t recognizeBinaryFiltered(lxhInputSource* source, const ImportSettings& settings);

// The characters the filter takes as text: every code 1..255 not binary.
void getBinaryFilterTextChars(XString& out);
// Null or fewer than 10 characters: the default classes. Otherwise white
// space is punctuation, all else binary, then each listed character a word
// character (128 and above, or alphanumeric) or punctuation.
void setBinaryFilterTextChars(const char* text);

class BinaryTextFilter {
 public:
  static constexpr int kMinRun = 5;     // word characters that start text
  static constexpr int kTolerance = 2;  // binary bytes in a row that end it
  enum Class : uint8_t { kWord = 0, kPunctuation = 1, kBinary = 2 };

  explicit BinaryTextFilter(InputBuffer* input);  // not owned
  void reset();
  // The next text character: line ends as one LF, a lone binary byte as a
  // blank; 0 at the end.
  int next();
  // Input position of the next character.
  int32_t position() const;
  bool isAtEnd() const { return atEnd_ != 0; }

 private:
  int read(bool& end);  // from the stack, else the input
  bool scan();          // on to the next run of text

  uint8_t atEnd_ = 0;
  int32_t binaryCount_ = 0;
  InputBuffer* input_;
  std::vector<uint8_t> stack_;  // pushed back, top last
  uint8_t inText_ = 1;
};
