#include "IMPORT/word_reader.h"

#include "API/user_options.h"
#include "IMPORT/import_file.h"

WordReader::WordReader(ImportFile* file, FieldTracker* fields, const Alphabet* alphabet)
    : fields_(fields), file_(file) {
  raw_.setBorrowing(true);  // each block's words are mapped before the next is read
  setAlphabet(alphabet);
}

WordReader::~WordReader() = default;

void WordReader::setAlphabet(const Alphabet* alphabet) {
  if (!alphabet) return;
  alphabet_.assign(*alphabet);
  variants_.setAlphabet(alphabet_);
  if (file_) file_->applyAlphabet(&alphabet_);
}

WordBuf* WordReader::readWords() {
  raw_.clear();
  if (!file_ || file_->getWords(&raw_, fields_) < 1) return nullptr;
  raw_.mapInto(mapped_, alphabet_);
  WordBuf* result = &mapped_;
  if (userOptions().hyphens == 4) {
    variants_.makeVariants(mapped_);
    result = &variants_;
  }
  if (raw_.hasFieldWords() && !userOptions().suppressFields) {
    fieldWords_.encodeFields(*result);
    result = &fieldWords_;
  }
  total_ += raw_.count();
  return result;
}

void WordReader::rewind() {
  if (!file_) return;
  file_->rewind();
  variants_.clearPending();
  variants_.clear();
  file_->query(15, 0, 0);
}
