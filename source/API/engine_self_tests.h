// The self-tests of the engine interfaces, entries of the test menu: each
// writes what it finds to out and answers 0 (passed) or -1 (failed). The
// context stream carries what a console user would type.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

// The array tests' element: a 50-byte text that logs its construction and
// destruction to the process-wide test log.
class TestObject {
 public:
  static constexpr int kSize = 50;

  TestObject();  // "9999"
  ~TestObject();
  TestObject(const TestObject& other);
  TestObject& operator=(const TestObject& other);

  void set(const char* text);
  const char* text() const { return text_; }

 private:
  char text_[kSize] = {};
};

// A copy of the test log so far; it only grows.
std::string testLogText();

// "9 DSettingsBuffer": pairs set, written, read back and replaced.
int32_t settingsBufferTest(std::istream& context, std::ostream& out);
// "6 RBT Test": the word sorter's test over a work file of its own in the
// private folder.
int32_t wordSorterTest(std::istream& context, std::ostream& out);
// "A DFilename": relative paths both ways, then virtual paths both ways.
int32_t fileNameTest(std::istream& context, std::ostream& out);
int32_t relativePathsTest(std::ostream& out);
int32_t virtualPathsTest(std::ostream& out);
// "5 ArrayV Test": elements keep their place while the array grows, and
// the array's operations on 256 integers.
int32_t arrayVTest(std::istream& context, std::ostream& out);
// "H HtmlHighlightTest": reads a file name from context; the page with a
// last word appended is converted to a word list, and that word is then
// marked as a hit in its HTML copy.
int32_t htmlHighlightTest(std::istream& context, std::ostream& out);
