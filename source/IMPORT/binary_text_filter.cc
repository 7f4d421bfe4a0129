/*
 * Decides whether a document is binary and, where such a document is to be read anyway, passes on
 * just the stretches that look like text. The filter and the functions that get and set its
 * characters use one process-wide table that gives every byte value a class. next() hands out
 * characters until binary bytes come in a row; then scan() looks for the next run of word
 * characters and pushes it back on the stack for next() to read.
 */
#include "IMPORT/binary_text_filter.h"

#include <cctype>
#include <cstring>
#include <mutex>

#include "API/lxh_input_source.h"
#include "IMPORT/alphabet.h"
#include "IMPORT/import_settings.h"
#include "IO/io_file.h"
#include "OBJECTS/xstring.h"

namespace {

struct ClassTable {
  uint8_t cls[256];
  std::mutex mutex;
};

void setDefaults(uint8_t* cls) {
  static const Alphabet a;
  for (int c = 0; c < 256; ++c) {
    if (c >= 128 || c == 0)
      cls[c] = BinaryTextFilter::kBinary;
    else if (a.charClass[c] == lxhAlphabet::kLetter)
      cls[c] = BinaryTextFilter::kWord;
    else if (std::ispunct(c) || std::isspace(c))
      cls[c] = BinaryTextFilter::kPunctuation;
    else
      cls[c] = BinaryTextFilter::kBinary;
  }
}

// Built on first use and never deleted, so the table still exists while other statics are being
// destroyed at exit.
ClassTable& table() {
  static ClassTable* t = [] {
    auto* n = new ClassTable;
    setDefaults(n->cls);
    return n;
  }();
  return *t;
}

bool isCWhite(uint8_t c) { return c == ' ' || (c >= 9 && c <= 13); }

}  // namespace

int isBinaryDocument(lxhInputSource* source) {
  if (!source || !source->read) return 0;
  const uint32_t n = source->size < 1024 ? source->size : 1024;
  if (n == 0) return 0;
  uint8_t bytes[1024];
  if (source->seek) source->seek(source->data, 0);
  const int32_t got = source->read(source->data, bytes, static_cast<int32_t>(n));
  const uint32_t have = got > 0 ? static_cast<uint32_t>(got) : 0;
  uint32_t controls = 0;
  for (uint32_t i = 0; i < have; ++i) {
    if (bytes[i] == 0) return 1;
    if (bytes[i] < 32 && !isCWhite(bytes[i])) ++controls;
  }
  // Measured against the bytes asked for: with n = 1024 it takes 33 control bytes, and below 32
  // bytes n / 32 is 0, so a single one is enough.
  return controls > n / 32 ? 1 : 0;
}

uint16_t recognizeBinarySkipped(lxhInputSource* source, const ImportSettings& settings) {
  return settings.binaryFiles == 3 && isBinaryDocument(source) ? 30 : 0;
}

uint16_t recognizeBinaryFiltered(lxhInputSource* source, const ImportSettings& settings) {
  if (!source) return 0;
  const uint32_t flags = source->flags;
  if ((flags & lxhInputSource::kCompoundStream) && isBinaryDocument(source)) return 30;
  if (settings.binaryFiles == 1 && isBinaryDocument(source)) return 30;
  return 0;
}

void getBinaryFilterTextChars(XString& out) {
  out.clear();
  ClassTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  for (int c = 1; c < 256; ++c)
    if (t.cls[c] != BinaryTextFilter::kBinary) out.appendChar(static_cast<char>(c));
}

void setBinaryFilterTextChars(const char* text) {
  ClassTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (!text || std::strlen(text) < 10) {
    setDefaults(t.cls);
    return;
  }
  for (int c = 0; c < 256; ++c) t.cls[c] = std::isspace(c) ? BinaryTextFilter::kPunctuation : BinaryTextFilter::kBinary;
  for (const char* p = text; *p; ++p) {
    const auto c = static_cast<uint8_t>(*p);
    t.cls[c] = (c >= 128 || std::isalnum(c)) ? BinaryTextFilter::kWord : BinaryTextFilter::kPunctuation;
  }
}

BinaryTextFilter::BinaryTextFilter(InputBuffer* input) : input_(input) { reset(); }

void BinaryTextFilter::reset() {
  atEnd_ = 0;
  binaryCount_ = 0;
  stack_.clear();
  inText_ = 1;
}

int32_t BinaryTextFilter::position() const {
  // Pushed-back bytes have left the input but have not been handed out yet; the blank that scan()
  // adds counts for the byte before the run.
  return input_ ? input_->position() - static_cast<int32_t>(stack_.size()) : 0;
}

int BinaryTextFilter::read(bool& end) {
  end = false;
  if (!stack_.empty()) {
    const int c = stack_.back();
    stack_.pop_back();
    return c;
  }
  if (!input_ || input_->position() >= input_->getLength()) {
    end = true;
    return 0;
  }
  return input_->getc();
}

bool BinaryTextFilter::scan() {
  const uint8_t* cls = table().cls;
  std::vector<uint8_t> run;
  int words = 0;
  for (;;) {
    bool end;
    const int c = read(end);
    if (end) return false;
    switch (cls[c]) {
      case kWord:
        run.push_back(static_cast<uint8_t>(c));
        if (++words == kMinRun) {
          // Pushed in reverse so that the bytes come off the stack in file order, after the blank
          // that parts them from earlier text.
          for (auto it = run.rbegin(); it != run.rend(); ++it) stack_.push_back(*it);
          stack_.push_back(' ');
          binaryCount_ = 0;
          inText_ = 1;
          return true;
        }
        break;
      case kPunctuation:
        // Punctuation joins a run only as its first or second byte: "a-bcde" is kept whole, while
        // in "ab-cdefg" the dash comes third and clears the run, so text starts at "cdefg".
        if (run.size() < 2) {
          run.push_back(static_cast<uint8_t>(c));
        } else {
          run.clear();
          words = 0;
        }
        break;
      default:
        run.clear();
        words = 0;
        break;
    }
  }
}

int BinaryTextFilter::next() {
  const uint8_t* cls = table().cls;
  for (;;) {
    if (atEnd_) return 0;
    if (!inText_ && !scan()) {
      atEnd_ = 1;
      return 0;
    }
    bool end;
    const int c = read(end);
    if (end) {
      atEnd_ = 1;
      return 0;
    }
    if (cls[c] != kBinary) {
      binaryCount_ = 0;
      if (c == 13 || c == 10) {
        const int other = c == 13 ? 10 : 13;
        const int d = read(end);
        // CR LF and LF CR fold into one LF; in CR CR the second goes back and gives an LF of its
        // own.
        if (!end && d != other) stack_.push_back(static_cast<uint8_t>(d));
        return 10;
      }
      return c;
    }
    // With kTolerance 2 the first binary byte gives a blank and the second starts the scan: "abc",
    // bytes 1, 2, 3 and "hello" come out as "abc", two blanks and "hello".
    if (++binaryCount_ < kTolerance) return ' ';
    inText_ = 0;
  }
}
