/*
 * Keeps a private copy of the engine options, lets a client change it through table rows, and
 * writes it back on Save. The constructor fills the copy from the engine, and each put also
 * records a bit for its property. Save reads the engine's record afresh, lays the properties over
 * it and stores the result. Which properties are laid over depends on whether the constructor's
 * read succeeded: then all of them, otherwise those with a recorded bit.
 */
#include "API/automation_options.h"

#include <new>

#include "API/lxh_api.h"
#include "API/lxh_options.h"

namespace lx {

namespace {

// One bit for each writable property, kept together in written_. A new property needs its own bit
// here, a marked row in the table, and a line in both the constructor and fill.
enum : uint32_t {
  kBinaryFiles = 1 << 0,
  kHyphens = 1 << 1,
  kIndexNumbers = 1 << 2,
  kAlphabetName = 1 << 3,
  kBinaryFilterTextChars = 1 << 4,
  kStemmingRulesFile = 1 << 5,
  kNoiseWordFile = 1 << 6,
  kMaxWordsToRetrieve = 1 << 7,
  kMaxStoredFieldSize = 1 << 8,
  kTitleSize = 1 << 9,
};

// Copies text into a field of size bytes, cut to size - 1.
template <size_t N>
void copyField(char (&field)[N], const std::string& text) {
  // One byte is kept back because string::copy writes no terminator. A text of 600 bytes in a
  // field of 512 keeps 511 bytes and the closing zero.
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  text.copy(field, n);
  field[n] = '\0';
}

}  // namespace

// A row whose writes also mark the property as set by the client.
DispatchMember AutomationOptions::marked(DispatchMember row, uint32_t bit) {
  // The row's own put is copied out first, because the new function takes its place in the row and
  // still has to call it.
  auto put = row.put;
  row.put = [put, bit](DispatchObject& self, const VARIANT& v) {
    static_cast<AutomationOptions&>(self).written_ |= bit;
    return put(self, v);
  };
  return row;
}

// Being a static member, this may name the private fields that the rows point to.
const DispatchTable& AutomationOptions::table() {
  using O = AutomationOptions;
  namespace a = automation;
  static const DispatchTable t = {
      marked(a::storedLong<O>("BinaryFiles", 1, &O::binaryFiles_), kBinaryFiles),
      marked(a::storedLong<O>("Hyphens", 2, &O::hyphens_), kHyphens),
      marked(a::storedSwitch<O>("IndexNumbers", 3, &O::indexNumbers_), kIndexNumbers),
      marked(a::storedText<O>("AlphabetName", 4, &O::alphabetName_), kAlphabetName),
      marked(a::storedText<O>("BinaryFilterTextChars", 5, &O::binaryFilterTextChars_), kBinaryFilterTextChars),
      marked(a::storedText<O>("StemmingRulesFile", 6, &O::stemmingRulesFile_), kStemmingRulesFile),
      marked(a::storedText<O>("NoiseWordFile", 7, &O::noiseWordFile_), kNoiseWordFile),
      {"Save",
       8,
       MemberKind::kMethod,
       VT_EMPTY,
       {},
       [](DispatchObject& self, VARIANT*, VARIANT*) {
         static_cast<AutomationOptions&>(self).save();
         return S_OK;
       },
       nullptr},
      marked(a::storedLong<O>("MaxWordsToRetrieve", 9, &O::maxWordsToRetrieve_), kMaxWordsToRetrieve),
      marked(a::storedLong<O>("MaxStoredFieldSize", 10, &O::maxStoredFieldSize_), kMaxStoredFieldSize),
      marked(a::storedLong<O>("TitleSize", 11, &O::titleSize_), kTitleSize),
  };
  return t;
}

AutomationOptions::AutomationOptions() : AutomationObject(table(), kIidOptions) {
  lxhOptions options;
  // Starts as a failure, so the properties are taken over only when the call itself reports 0.
  int16_t result = -1;
  lxhsGetOptions(&options, &result);
  if (result != 0) return;  // before initialisation: zeros and empty texts
  fromEngine_ = true;
  binaryFiles_ = options.BinaryFiles;
  hyphens_ = options.Hyphens;
  indexNumbers_ = options.IndexNumbers ? 1 : 0;
  alphabetName_ = options.AlphabetName;
  binaryFilterTextChars_ = options.BinaryFilterTextChars;
  stemmingRulesFile_ = options.StemmingRulesFile;
  noiseWordFile_ = options.NoiseWordFile;
  maxWordsToRetrieve_ = options.MaxWordsToRetrieve;
  maxStoredFieldSize_ = options.MaxStoredFieldSize;
  titleSize_ = options.TitleSize;
}

void AutomationOptions::fill(lxhOptions& options) const {
  // For an object made too early on which only Hyphens was put, written_ is 2, so just that field
  // is changed. Without this test the zeros and empty texts of the other properties would replace
  // the engine's values.
  auto wanted = [this](uint32_t bit) { return fromEngine_ || (written_ & bit) != 0; };
  if (wanted(kBinaryFiles)) options.BinaryFiles = static_cast<int16_t>(binaryFiles_);
  if (wanted(kHyphens)) options.Hyphens = static_cast<int16_t>(hyphens_);
  if (wanted(kIndexNumbers)) options.IndexNumbers = indexNumbers_ ? 1 : 0;
  if (wanted(kAlphabetName)) copyField(options.AlphabetName, alphabetName_);
  if (wanted(kBinaryFilterTextChars)) copyField(options.BinaryFilterTextChars, binaryFilterTextChars_);
  if (wanted(kStemmingRulesFile)) copyField(options.StemmingRulesFile, stemmingRulesFile_);
  if (wanted(kNoiseWordFile)) copyField(options.NoiseWordFile, noiseWordFile_);
  if (wanted(kMaxWordsToRetrieve)) options.MaxWordsToRetrieve = maxWordsToRetrieve_;
  if (wanted(kMaxStoredFieldSize)) options.MaxStoredFieldSize = maxStoredFieldSize_;
  if (wanted(kTitleSize)) options.TitleSize = titleSize_;
}

// Starting from the engine's present record keeps the values of the fields that fill leaves alone.
void AutomationOptions::save() {
  lxhOptions options;
  int16_t result = -1;
  lxhsGetOptions(&options, &result);
  fill(options);
  lxhsSetOptions(&options, &result);
}

IDispatch* newAutomationOptions() { return new (std::nothrow) AutomationOptions(); }

}  // namespace lx
