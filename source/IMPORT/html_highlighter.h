// HtmlHighlighter: an HTML page copied to an output stream as it stands,
// with the caller's marks around the words that are hits. Words are
// numbered as the indexer numbers them (the same alphabet, an image's ALT
// text or "[Image]" counted), entities and the characters of a UTF-8 page
// are copied back as they were written, a link that a mark has to close is opened again after it, and
// the markers "%%PrevHit%%", "%%ThisHit%%" and "%%NextHit%%" in the marks
// become the anchor names of the hits around ("1", "2", ... "_last"), so
// that marks can link from hit to hit.
//
// HitNavigator names the hits; HtmlWordCounter numbers the words.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "API/lxh_error_handler.h"
#include "API/lxh_job_records.h"
#include "IMPORT/alphabet.h"
#include "IMPORT/buffered_isource.h"
#include "IMPORT/html_tokenizer.h"

class HitNavigator {
 public:
  static constexpr int kNameSize = 12;

  // Before the first hit, count hits.
  void setHitCount(int32_t n);
  // On to the next hit (not past the last) and names the hits around it.
  void nextHit();
  // The one hit fewer when a hit is dropped.
  void dropHit() { --count_; }
  // Every "%%PrevHit%%", "%%ThisHit%%" and "%%NextHit%%" in text replaced.
  void replaceMarkers(std::string& text) const;

  const char* previousName() const { return previous_; }
  const char* currentName() const { return current_; }
  const char* nextName() const { return next_; }
  int32_t hitCount() const { return count_; }

 private:
  // Hit index + 1 in decimal; with 2 hits or more the last is "_last".
  void name(int32_t index, char* out) const;

  char previous_[kNameSize] = {};
  char current_[kNameSize] = {};
  char next_[kNameSize] = {};
  int32_t currentHit_ = 0;
  int32_t count_ = 0;
};

class HtmlWordCounter {
 public:
  // Letters are word characters, spaces are spaces, ignored characters
  // neither; hyphens are word characters in hyphen mode 2, spaces in modes
  // 0 and 3, neither in mode 1.
  explicit HtmlWordCounter(const lxhAlphabet& alphabet);

  // 1 when c starts a word (the count then rises); a space ends the word.
  int countChar(char c);
  int32_t countWords(const char* text, int32_t length);
  int32_t countWords(const char* text) {
    return countWords(text, static_cast<int32_t>(std::char_traits<char>::length(text)));
  }
  bool isSpace(char c) const { return space_[static_cast<uint8_t>(c)] != 0; }
  bool isWordChar(char c) const { return word_[static_cast<uint8_t>(c)] != 0; }
  // Ends the current word, as a space would.
  void endWord() { inWord_ = false; }
  int32_t wordCount() const { return count_; }
  void setWordCount(int32_t n) { count_ = n; }

 private:
  int32_t count_ = 0;
  bool inWord_ = false;
  uint8_t word_[256] = {};
  uint8_t space_[256] = {};
};

class HtmlHighlighter : public IsInputFile {
 public:
  static constexpr int32_t kUnableToOpenMessage = 9;  // "Unable to access input file"
  static constexpr int32_t kDropUnplacedHits = 0x2;   // a job flag
  // Answers true when the conversion is to stop (an abort or a time-out).
  using StopCheck = std::function<bool()>;

  // The marks, header, footer, head text and base address come from
  // job.output, the flags from job.flags (0x2: hits that find no word are
  // dropped from the hit count instead of getting empty marks). The hits
  // are set with setHits. stop is asked after every token.
  HtmlHighlighter(std::ostream& out, const lxhFileConvertJob& job, const Alphabet& alphabet, StopCheck stop = nullptr);
  ~HtmlHighlighter();

  // 0, or -1 with message 9 posted to the job's error list.
  int openFile(const char* fileName);
  // The page from the caller's source.
  void openInputSource(const lxhInputSource* source);
  // The hit word numbers, in descending order (used from the end).
  void setHits(const int32_t* hits, int32_t count);
  // The note written after the page when hits found no word: a format
  // text with one number (empty: none).
  void setUnplacedHitsNote(const char* note) { unplacedNote_ = note ? note : ""; }

  void run();
  // The diagnostic copy: "[word count]" before every text, no stop check,
  // no settling of the hits left at the end.
  void runWithWordNumbers();

  int32_t unplacedHits() const { return unplaced_; }
  const HitNavigator& navigator() const { return navigator_; }

 private:
  void copy(bool numbered);
  void tagStep(int32_t token);
  void textStep();
  void beginMark();
  void closeMark();
  void skipHits();
  void writeMark(const std::string& mark);
  void writeOnce(bool& written, const std::string& text);
  void writeBase();
  void writeFooter() { writeOnce(footerWritten_, footer_); }
  void nextPendingHit();
  void write(const char* text, size_t n);
  void write(const std::string& text) { write(text.data(), text.size()); }

  std::ostream& out_;
  const lxhFileConvertJob& job_;
  StopCheck stop_;
  std::unique_ptr<HtmlTokenizer> tokenizer_;
  HitNavigator navigator_;
  HtmlWordCounter counter_;
  std::string beforeHit_, afterHit_, header_, footer_, headText_, base_, unplacedNote_;
  std::vector<int32_t> hits_;  // hit word numbers, the next one at the back
  int32_t pendingHit_ = 0;     // the next hit's word number, 0 when none is left
  bool markOpen_ = false, inA_ = false, inTitle_ = false;
  bool headerWritten_ = false, footerWritten_ = false, headTextWritten_ = false, baseWritten_ = false;
  int32_t unplaced_ = 0;
  DString lastA_{256};  // the last A start tag, to open the link again
  bool stopped_ = false;
};
