// File conditions of a request ("xfilter"), answered by the attribute words
// of documents (INDEX/attribute_words.h). Every condition is one encoded
// word in the attribute words' form, or a pattern or range of them:
//
//   !n<name>   a file name or pattern (first character lower-cased)
//   !p<folder> a folder; looked up as the name words "!n<folder>*"
//   !s<size>, !i<n>, !d<date>, !c<date>  as the attribute words
//   !s00000400~~!s7fffffff  a range: lower word, "~~", upper word
//
// The indexer stores a document's attribute words at position 1, so an
// indexed search looks conditions up among the index words; a scan of files
// makes the same words on the spot and evaluates the list against them.
#pragma once

#include <cstdint>

#include "INDEX/attribute_words.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/xstring.h"

class DocInfo;

class FileConstraint {
 public:
  FileConstraint() = default;
  FileConstraint(const FileConstraint& other) : word_(other.word_) {}
  FileConstraint& operator=(const FileConstraint&) = delete;
  virtual ~FileConstraint() = default;

  // Appends the condition in request syntax; op is '&', '|' or '~'.
  virtual void describe(XString& out, char op) const;

  const XString& word() const { return word_; }
  // The word pattern by which the condition is looked up among attribute
  // words: the word itself, for a folder "!n" + folder + "*".
  void getKeyPattern(XString& out) const;

 protected:
  // word := prefix + value with the value's first character lower-cased.
  void setWord(const char* prefix, const char* value);

  XString word_;  // the encoded word
};

class NumericConstraint : public FileConstraint {
 public:
  NumericConstraint(const char* prefix, uint32_t n);
  // A range; an upper value of 0 is the open limit 0x7fffffff.
  NumericConstraint(const char* prefix, uint32_t low, uint32_t high);
  // "n", "low~~high", "low~~" or "~~high", decimal; what cannot be read is 0.
  // A number above kLargest is read as kLargest, never wrapped.
  NumericConstraint(const char* prefix, const char* requestText, int fromText);
  NumericConstraint(const NumericConstraint& other) = default;

  // The largest number a condition word holds (eight hexadecimal digits).
  static constexpr uint64_t kLargest = lx::kLargestWordNumber;
  // False when a number of such a request text is larger than kLargest.
  static bool fitsWords(const char* requestText);
};

class SizeConstraint : public NumericConstraint {
 public:
  explicit SizeConstraint(uint32_t n) : NumericConstraint("!s", n) {}
  explicit SizeConstraint(const char* requestText) : NumericConstraint("!s", requestText, 1) {}
  SizeConstraint(const SizeConstraint& other) = default;
};

class IntegerConstraint : public NumericConstraint {
 public:
  explicit IntegerConstraint(int32_t n) : NumericConstraint("!i", static_cast<uint32_t>(n)) {}
  explicit IntegerConstraint(const char* requestText) : NumericConstraint("!i", requestText, 1) {}
  IntegerConstraint(const IntegerConstraint& other) = default;
  // The word of IntegerConstraint(n) written into out, which has room for
  // kWordLength characters and a NUL; its length. No heap text.
  static constexpr int32_t kWordLength = lx::kIntegerWordLength;
  static int32_t wordOf(int32_t n, char* out);
};

class DateConstraint : public FileConstraint {
 public:
  DateConstraint(const char* prefix, const DateTime& date);
  DateConstraint(const char* prefix, const DateTime& low, const DateTime& high);
  // One date in the regional form, or "low~~high" (an empty low part is
  // 1 January 1980, an empty high part the open limit).
  DateConstraint(const char* prefix, const char* requestText);
  DateConstraint(const DateConstraint& other) = default;
};

class ModDateConstraint : public DateConstraint {
 public:
  explicit ModDateConstraint(const DateTime& date) : DateConstraint("!d", date) {}
  explicit ModDateConstraint(const char* requestText) : DateConstraint("!d", requestText) {}
  ModDateConstraint(const ModDateConstraint& other) = default;
};

class CreateDateConstraint : public DateConstraint {
 public:
  explicit CreateDateConstraint(const DateTime& date) : DateConstraint("!c", date) {}
  explicit CreateDateConstraint(const char* requestText) : DateConstraint("!c", requestText) {}
  CreateDateConstraint(const CreateDateConstraint& other) = default;
};

class NameConstraint : public FileConstraint {
 public:
  explicit NameConstraint(const char* text) { setWord("!n", text); }
  NameConstraint(const NameConstraint& other) = default;
};

class PathConstraint : public FileConstraint {
 public:
  explicit PathConstraint(const char* text) { setWord("!p", text); }
  PathConstraint(const PathConstraint& other) = default;
};

// The file conditions of one "xfilter" group, each stored as its operator
// character followed by its encoded word. "|" conditions stand at the front.
class FileConstraintList : public StringList {
 public:
  FileConstraintList() : StringList(2000) {}
  explicit FileConstraintList(int textCapacity) : StringList(textCapacity) {}

  // keyword: "path", "name", "excl", "date", "created" or "size" (the first
  // four characters, any case). Returns the keyword's number 0-5, or -1 for
  // an unknown keyword (nothing is added).
  int addCondition(const char* keyword, const char* value);
  // Condition i: its operator and its encoded word; false outside the list.
  bool getEntry(int i, char* op, XString& word) const;
  // "xfilter (" then each condition's description and a blank, then ")".
  void describe(XString& out) const;
  // 1 when the attribute words satisfy the conditions (left to right, no
  // precedence); 0 for an empty list.
  int evaluate(const StringList& words) const;
  // makeFileConstraintWords into a fresh list (512 bytes), then evaluate.
  int matchesDocument(const DocInfo& doc) const;
};

// Condition text of an encoded word (dispatch on its kind letter).
void describeConstraintWord(XString& out, const char* word, char op);
// The key pattern of an encoded condition word.
void constraintKeyPattern(XString& out, const char* word);

namespace lx {

// makeFileConstraintWords into a fresh list, then evaluate.
int matchesDocument(const FileConstraintList& list, const DocumentAttributes& doc);

}  // namespace lx
