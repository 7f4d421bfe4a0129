/*
 * Holds the user options as a table of rows and uses it to load, save, copy and limit them. On
 * first use a UserOptions builds one option object per row, whose value_ points at the member
 * itself, so both ways of access share one storage. Loading sets the defaults and then takes what
 * the settings text holds; saving goes through the same objects. applyLimits clamps the members,
 * copies many of them to the engine-wide globals and ends with the hook; loading, saving and
 * applying text all call it, while a direct change to a member needs a separate call.
 */
#include "API/user_options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "API/lxh_options.h"
#include "IMPORT/alphabet.h"
#include "IMPORT/html_reader.h"
#include "IO/io_file.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/search_chars.h"

namespace {

// Reading and writing use the same title, and a file whose first line does not start with it is
// refused.
constexpr const char* kOptionsTitle = "Lexhound Options";

// Builds a row from a member's path. The path serves twice: as text for the option's name, and in
// a lambda without captures that returns the member's address in a given UserOptions. Because the
// name also yields the settings key, renaming a member changes its key, and a value saved under
// the old key is no longer found.
#define ROW(member, kind, size, def)                                                        \
  {                                                                                         \
#member, OptionDef::kind, size, [](UserOptions & o) -> void* { return &o.member; }, def \
  }

// The row order is the order of the lines in a written file. For kText rows the size is the limit
// passed to the copy and read calls, so it must not exceed the member's array. A null default
// means 0 for numbers and switches, and an empty string for kString. The closing row with a null
// name ends the loop in options().
const OptionDef kOptionTable[] = {
    ROW(lastSearchType, kShort, 2, "0"),
    ROW(macroChar, kChar, 1, "@"),
    ROW(fuzzyChar, kChar, 1, "%"),
    ROW(phoneticChar, kChar, 1, "#"),
    ROW(stemmingChar, kChar, 1, "~"),
    ROW(synonymChar, kChar, 1, "&"),
    ROW(weightChar, kChar, 1, ":"),
    ROW(searchPaneSelect, kShort, 2, "0"),
    ROW(resultsFormat.showHits, kBool, 1, "1"),
    ROW(resultsFormat.showName, kBool, 1, "1"),
    ROW(resultsFormat.showTitle, kBool, 1, "1"),
    ROW(resultsFormat.showDate, kBool, 1, "1"),
    ROW(resultsFormat.showTime, kBool, 1, "0"),
    ROW(resultsFormat.showDir, kBool, 1, "1"),
    ROW(resultsFormat.showSize, kBool, 1, "0"),
    ROW(resultsFormat.showType, kBool, 1, "0"),
    ROW(resultsFormat.showRetrievedFrom, kBool, 1, "0"),
    ROW(buttonBarFont, kString, UserOptions::kStringCapacity, nullptr),
    ROW(buttonBarItems, kString, UserOptions::kStringCapacity, nullptr),
    ROW(buttonBarIcons, kBool, 1, "1"),
    ROW(buttonBarText, kBool, 1, "1"),
    ROW(resourceSubstitute, kString, UserOptions::kStringCapacity, nullptr),
    ROW(viewerFont, kString, UserOptions::kStringCapacity, nullptr),
    ROW(fixedFont, kString, UserOptions::kStringCapacity, nullptr),
    ROW(dialogFont, kString, UserOptions::kStringCapacity, nullptr),
    ROW(noiseListName, kString, UserOptions::kStringCapacity, "LEXHOUND.NOI"),
    ROW(quietMode, kBool, 1, "1"),
    ROW(copyOnLaunchRO, kBool, 1, "0"),
    ROW(tabSize, kShort, 2, "4"),
    ROW(defaultRightMargin, kShort, 2, "100"),
    ROW(stemmerName, kString, UserOptions::kStringCapacity, "STEMMING.DAT"),
    ROW(firstt, kLong, 4, "0"),
    ROW(imageDirectories, kString, UserOptions::kStringCapacity, nullptr),
    ROW(imageExtensions, kString, UserOptions::kStringCapacity, nullptr),
    ROW(viewFileName, kString, UserOptions::kStringCapacity, nullptr),
    ROW(editFileName, kString, UserOptions::kStringCapacity, nullptr),
    ROW(alphabetName, kString, UserOptions::kStringCapacity, "ENGLISH.ABC"),
    ROW(binaryFiles, kShort, 2, "2"),
    ROW(hyphens, kShort, 2, "3"),
    ROW(indexNumbers, kBool, 1, "1"),
    ROW(indexFlags.caseSensitive, kBool, 1, "0"),
    ROW(indexFlags.accentSensitive, kBool, 1, "0"),
    ROW(indexFlags.compress, kBool, 1, "0"),
    ROW(indexFlags.removeDeleted, kBool, 1, "1"),
    ROW(autoWrap, kBool, 1, "1"),
    ROW(confirmNextDoc, kBool, 1, "0"),
    ROW(startAtFirstHit, kBool, 1, "1"),
    ROW(printOptions.isInches, kBool, 1, "1"),
    ROW(printOptions.leftMargin, kShort, 2, "100"),
    ROW(printOptions.rightMargin, kShort, 2, "100"),
    ROW(printOptions.topMargin, kShort, 2, "100"),
    ROW(printOptions.bottomMargin, kShort, 2, "100"),
    ROW(printOptions.header, kText, 160, "&f Page &p"),
    ROW(printOptions.footer, kText, 158, nullptr),
    ROW(printOptions.scaleImageToPage, kBool, 1, "1"),
    ROW(printOptions.ignorePageBreaks, kBool, 1, "1"),
    ROW(searchReportOptions.markHitsWithStar, kBool, 1, "1"),
    ROW(searchReportOptions.simpleHeader, kBool, 1, "1"),
    ROW(searchReportOptions.amountOfContext, kShort, 2, "30"),
    ROW(searchReportOptions.countByWords, kBool, 1, "1"),
    ROW(searchReportOptions.countByParagraphs, kBool, 1, "0"),
    ROW(searchReportOptions.includeStartOfFile, kBool, 1, "1"),
    ROW(searchReportOptions.includePageMarkers, kBool, 1, "1"),
    ROW(searchOptions.filter.nameMatch, kText, 512, nullptr),
    ROW(searchOptions.filter.nameNotMatch, kText, 512, nullptr),
    ROW(searchOptions.filter.sizeGreaterThan, kText, 32, nullptr),
    ROW(searchOptions.filter.sizeLessThan, kText, 32, nullptr),
    ROW(searchOptions.filter.dateAfter, kText, 32, nullptr),
    ROW(searchOptions.filter.dateBefore, kText, 32, nullptr),
    ROW(searchOptions.filter.dateUnits, kLong, 4, "0"),
    ROW(searchOptions.filter.dateDelta, kLong, 4, "0"),
    ROW(searchOptions.reportCount, kShort, 2, "0"),
    ROW(searchOptions.reportsToKeep, kShort, 2, "20"),
    ROW(searchOptions.resultsCount, kShort, 2, "0"),
    ROW(searchOptions.resultsToKeep, kShort, 2, "20"),
    ROW(searchOptions.kwicCount, kShort, 2, "0"),
    ROW(searchOptions.request, kString, UserOptions::kStringCapacity, nullptr),
    ROW(searchOptions.searchLimit, kLong, 4, "0"),
    ROW(searchOptions.caseSensitive, kBool, 1, "0"),
    ROW(searchOptions.accentSensitive, kBool, 1, "0"),
    ROW(searchOptions.resultsSortType, kShort, 2, "0"),
    ROW(searchOptions.resultsSortAscend, kBool, 1, "0"),
    ROW(searchOptions.resultsToDisplay, kLong, 4, "0"),
    ROW(searchOptions.fLimitResultsBoolean, kBool, 1, "0"),
    ROW(searchOptions.resultsToDisplayNatLang, kLong, 4, "100"),
    ROW(searchOptions.fLimitResultsNatLang, kBool, 1, "1"),
    ROW(searchOptions.maxWordsToRetrieve, kLong, 4, "500"),
    ROW(searchOptions.autoStemming, kBool, 1, "1"),
    ROW(searchOptions.fuzziness, kShort, 2, "0"),
    ROW(searchOptions.phonicSearching, kBool, 1, "0"),
    ROW(searchOptions.fuzzySearching, kBool, 1, "0"),
    ROW(searchOptions.synonymSearching, kBool, 1, "0"),
    ROW(searchOptions.userSynonyms, kBool, 1, "1"),
    ROW(searchOptions.wordNetSynonyms, kBool, 1, "1"),
    ROW(searchOptions.wordNetRelated, kBool, 1, "0"),
    ROW(searchOptions.natLangSearching, kBool, 1, "0"),
    ROW(searchOptions.sortWithoutAsking, kBool, 1, "0"),
    ROW(maxStoredFieldSize, kLong, 4, "128"),
    ROW(titleSize, kLong, 4, "79"),
    ROW(relativePaths, kBool, 1, "1"),
    ROW(restoreRelativePaths, kBool, 1, "1"),
    ROW(ignoreSummaries, kBool, 1, "0"),
    ROW(userName, kText, 255, "%USER%"),
    ROW(indexLibrary, kString, UserOptions::kStringCapacity, "IXLIB.ILB"),
    ROW(sharedLibraries, kString, UserOptions::kStringCapacity, nullptr),
    ROW(binaryFilterTextChars, kText, 256, "Default"),
    ROW(windowPlacements, kString, UserOptions::kStringCapacity, nullptr),
    ROW(windowLayout, kString, UserOptions::kStringCapacity, nullptr),
    ROW(LinkTextColorRGB, kText, 20, "0 128 0"),
    ROW(HitBgColorRGB, kText, 20, "255 255 0"),
    ROW(scannedDocument, kString, UserOptions::kStringCapacity, nullptr),
    ROW(maxWordLength, kShort, 2, "32"),
    ROW(alwaysMaximize, kBool, 1, "1"),
    ROW(imageCheckMediaChange, kBool, 1, "0"),
    ROW(autoOpenFirstDoc, kBool, 1, "1"),
    ROW(HtmlUseTitleAsName, kBool, 1, "1"),
    ROW(PdfUseTitleAsName, kBool, 1, "1"),
    ROW(HtmlIndexHeadersAsFields, kBool, 1, "1"),
    ROW(suppressFields, kBool, 1, "0"),
    ROW(viewPdfInAdobeReader, kBool, 1, "1"),
    ROW(viewHtmlInBrowser, kBool, 1, "1"),
    ROW(exitWithoutAsking, kBool, 1, "0"),
    ROW(ignoreLangChange, kBool, 1, "0"),
    ROW(connectors, kString, UserOptions::kStringCapacity, nullptr),
    ROW(includeSubdirectories, kBool, 1, "1"),
    ROW(engineDir, kString, UserOptions::kStringCapacity, nullptr),
    ROW(defaultExcludeFilters, kString, UserOptions::kStringCapacity,
        "*.EXE *.DLL *.OBJ *.SYS *.VBX *.IX *.COM *.BMP *.GIF *.JPG *.TIF *.JPEG *.WPG *.OCX *.IVT *.IVI DRVSPACE.*"),
    {nullptr, OptionDef::kShort, 0, nullptr, nullptr},
};

#undef ROW

static_assert(sizeof kOptionTable / sizeof kOptionTable[0] == UserOptions::kOptionCount + 1,
              "127 options and the closing row");

// Null until setOptionsAppliedHook is called; one hook serves all UserOptions objects.
lx::OptionsAppliedHook gAppliedHook = nullptr;

// The row's name with its first letter and every letter after a "."
// upper-cased.
void makeKey(XString& key, const char* name) {
  key.clear();
  // "resultsFormat.showHits" becomes "ResultsFormat.ShowHits", while a name that already starts
  // with a capital, such as "HtmlUseTitleAsName", stays as it is.
  bool up = true;
  for (const char* p = name; *p; ++p) {
    char c = *p;
    if (up && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Any character but a dot switches capitals off again, so only the letter right after a dot is
    // changed.
    up = c == '.';
    key.appendChar(c);
  }
}

int32_t parseNumber(const char* text) {
  if (!text) return 0;
  // Nine characters and the terminator keep the result within 999999999, which fits in int32_t, so
  // the cast below loses nothing. Parsing stops at the first character that is no digit: "12ab"
  // gives 12, and "ab" gives 0.
  char first[10];
  copyString(first, text, sizeof first);  // the first 9 characters
  return static_cast<int32_t>(std::strtol(first, nullptr, 10));
}

}  // namespace

// ---------------------------------------------------------------------------
// Option objects

GenericOption::GenericOption(const OptionDef& def, UserOptions& owner) : OptionDef(def) {
  // The pointer leads into the owner, so an option object is usable only as long as that
  // UserOptions exists.
  value_ = def.place(owner);
  makeKey(key_, def.name);
}

// The number is narrowed to 16 bits, so table defaults for kShort must lie between -32768 and
// 32767.
void ShortOption::setDefault() { *static_cast<int16_t*>(value_) = static_cast<int16_t>(parseNumber(defaultText)); }
// A missing key leaves the value alone, which is why the callers set the default first. The
// narrowing keeps the low 16 bits: "70000" would be stored as 4464.
void ShortOption::read(const SettingsFile& file) {
  char text[16];
  if (file.getString(key(), text, sizeof text) == 0)
    *static_cast<int16_t*>(value_) = static_cast<int16_t>(parseNumber(text));
}
void ShortOption::write(SettingsFile& file) const { file.putShort(key(), *static_cast<int16_t*>(value_)); }
// The cast does not check the kind of the other option, so both must come from the same table row;
// copyFrom pairs them by index for that reason.
void ShortOption::copyValue(const GenericOption& other) {
  *static_cast<int16_t*>(value_) = *static_cast<const int16_t*>(static_cast<const ShortOption&>(other).value_);
}

void LongOption::setDefault() { *static_cast<int32_t*>(value_) = parseNumber(defaultText); }
// Like the short form, it keeps the current value when the key is missing; the text goes through
// parseNumber, so at most nine characters count.
void LongOption::read(const SettingsFile& file) {
  char text[16];
  if (file.getString(key(), text, sizeof text) == 0) *static_cast<int32_t*>(value_) = parseNumber(text);
}
void LongOption::write(SettingsFile& file) const { file.putLong(key(), *static_cast<int32_t*>(value_)); }
void LongOption::copyValue(const GenericOption& other) {
  *static_cast<int32_t*>(value_) = *static_cast<const int32_t*>(static_cast<const LongOption&>(other).value_);
}

// Table defaults are the numbers "0" and "1", whereas settings files hold "Yes" and "No"; hence
// parseNumber here and getBool in read.
void BoolOption::setDefault() { *static_cast<bool*>(value_) = parseNumber(defaultText) != 0; }
void BoolOption::read(const SettingsFile& file) {
  // The result goes to a local first, so the option changes only when getBool succeeds.
  bool v = false;
  if (file.getBool(key(), v) == 0) *static_cast<bool*>(value_) = v;
}
void BoolOption::write(SettingsFile& file) const { file.putBool(key(), *static_cast<bool*>(value_)); }
void BoolOption::copyValue(const GenericOption& other) {
  *static_cast<bool*>(value_) = *static_cast<const bool*>(static_cast<const BoolOption&>(other).value_);
}

// A missing or empty default becomes a blank, not a zero character.
void CharOption::setDefault() { *static_cast<char*>(value_) = defaultText && *defaultText ? *defaultText : ' '; }
void CharOption::read(const SettingsFile& file) {
  char c = 0;
  if (file.getChar(key(), c) == 0) *static_cast<char*>(value_) = c;
}
// putChar writes no line for a zero character, so after such a save the next load gives the option
// its default.
void CharOption::write(SettingsFile& file) const { file.putChar(key(), *static_cast<char*>(value_)); }
void CharOption::copyValue(const GenericOption& other) {
  *static_cast<char*>(value_) = *static_cast<const char*>(static_cast<const CharOption&>(other).value_);
}

// size is the limit from the table row, the same one that read and copyValue use.
void CharStarOption::setDefault() { copyString(static_cast<char*>(value_), defaultText, size); }
void CharStarOption::read(const SettingsFile& file) {
  // getString cuts at size - 1 and trims trailing blanks.
  file.getString(key(), static_cast<char*>(value_), size);
}
void CharStarOption::write(SettingsFile& file) const { file.putString(key(), static_cast<const char*>(value_)); }
void CharStarOption::copyValue(const GenericOption& other) {
  // The limit is this option's own size, which equals the other's because both come from the same
  // row.
  copyString(static_cast<char*>(value_), static_cast<const char*>(static_cast<const CharStarOption&>(other).value_),
             size);
}

// A null default is replaced by an empty string before it reaches assign.
void XStringOption::setDefault() { static_cast<XString*>(value_)->assign(defaultText ? defaultText : ""); }
void XStringOption::read(const SettingsFile& file) {
  XString* s = static_cast<XString*>(value_);
  // The text is read into a second string of the same capacity, so a failed read cannot disturb
  // the current value.
  XString text(s->capacity());
  if (file.getString(key(), text.buffer(), text.capacity()) == 0) {
    // getString fills the raw buffer without the string object knowing, so the length has to be
    // set from the terminator before the text is assigned.
    text.setLength(static_cast<int>(std::strlen(text.buffer())));
    s->assign(text);
  }
}
void XStringOption::write(SettingsFile& file) const { file.putString(key(), static_cast<XString*>(value_)->text()); }
void XStringOption::copyValue(const GenericOption& other) {
  static_cast<XString*>(value_)->assign(*static_cast<const XString*>(static_cast<const XStringOption&>(other).value_));
}

// ---------------------------------------------------------------------------
// UserOptions

// Every value starts at zero (the search file filter included) until the
// defaults are set.
UserOptions::UserOptions() : GlobalSetupObject(52) {}

const OptionDef* UserOptions::table() { return kOptionTable; }

std::vector<std::unique_ptr<GenericOption>>& UserOptions::options() {
  // An empty list means not built yet. Later calls return the same objects, so pointers handed out
  // by find stay valid while the list exists.
  if (!options_.empty()) return options_;
  // Each option copies its row and is bound to this object, so every UserOptions needs a list of
  // its own.
  for (const OptionDef* def = kOptionTable; def->name; ++def) {
    std::unique_ptr<GenericOption> option;
    switch (def->type) {
      case OptionDef::kShort: option = std::make_unique<ShortOption>(*def, *this); break;
      case OptionDef::kLong: option = std::make_unique<LongOption>(*def, *this); break;
      case OptionDef::kBool: option = std::make_unique<BoolOption>(*def, *this); break;
      case OptionDef::kChar: option = std::make_unique<CharOption>(*def, *this); break;
      case OptionDef::kText: option = std::make_unique<CharStarOption>(*def, *this); break;
      case OptionDef::kString: option = std::make_unique<XStringOption>(*def, *this); break;
    }
    if (option) options_.push_back(std::move(option));
  }
  return options_;
}

// Compares the row name, such as "searchOptions.request", with case, not the capitalised settings
// key. A null or unknown name gives null.
GenericOption* UserOptions::find(const char* name) {
  for (auto& option : options())
    if (name && std::strcmp(option->name, name) == 0) return option.get();
  return nullptr;
}

// Changes only this object's members; the globals keep their values until applyLimits runs.
void UserOptions::setDefaults() {
  for (auto& option : options()) option->setDefault();
}

int UserOptions::readFile(IOFile& file) {
  SettingsFile settings(kOptionsTitle);
  // Set before reading, so that keys typed in another case are still found.
  settings.ignoreKeyCase();
  // Leaves before any option is touched, so a missing or foreign file changes neither the members
  // nor the globals.
  if (settings.read(file) != 0) return -1;
  for (auto& option : options()) {
    // The default comes first because read changes nothing when the key is absent; otherwise a
    // value from before the load would survive.
    option->setDefault();
    option->read(settings);
  }
  applyLimits();
  return 0;
}

int UserOptions::writeFile(IOFile& file) {
  // Runs first so that the file receives clamped values. Saving therefore also refreshes the
  // globals and calls the hook.
  applyLimits();
  SettingsFile settings(kOptionsTitle);
  for (auto& option : options()) option->write(settings);
  return settings.write(file);
}

// Changes just the options named in the text and keeps the others, by sending all values through
// one settings buffer. With tabSize 4, the text "TabSize = 8" gives 8, and the remaining options
// come back with their current values.
void UserOptions::applyText(const char* text) {
  SettingsFile settings(kOptionsTitle);
  settings.ignoreKeyCase();
  // The caller's lines must go in before the current values, because the first line of a key wins.
  // Null text adds nothing, so the current values are simply read back.
  settings.addText(text ? text : "");
  for (auto& option : options()) option->write(settings);
  for (auto& option : options()) {
    // Matters for an option that wrote no line, such as a zero character: it ends with its default
    // instead of its old value.
    option->setDefault();
    option->read(settings);
  }
  applyLimits();
}

// Copies the option values only and does not call applyLimits, so the globals and the hook see
// nothing of it.
void UserOptions::copyFrom(UserOptions& other) {
  if (&other == this) return;
  auto& mine = options();
  auto& theirs = other.options();
  // Both lists are built from the same table, so equal indexes mean the same option and the same
  // kind, as copyValue requires.
  for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i) mine[i]->copyValue(*theirs[i]);
}

int32_t UserOptions::indexedWordLength() const {
  const int32_t option = maxWordLength;
  // 0 stands for the usual 32, and lengths below 4 are raised to 4; the member itself is not
  // changed.
  if (option == 0) return 32;
  return option > 128 ? 127 : (option < 4 ? 4 : option);
}

// Brings the members into range, then publishes them. Each value must be clamped before it is
// copied to the globals, or the engine would work with the raw one. Some out-of-range values go to
// the nearest limit, others to a fixed replacement.
void UserOptions::applyLimits() {
  lx::OptionGlobals& g = lx::optionGlobals();
  // An unusable tab size falls back to 4 instead of the nearest limit: 50 becomes 4, not 20.
  if (tabSize < 2 || tabSize > 20) tabSize = 4;
  if (titleSize < 8) titleSize = 8;
  if (titleSize > 512) titleSize = 512;
  if (searchOptions.maxWordsToRetrieve < 25) searchOptions.maxWordsToRetrieve = 25;
  if (searchOptions.maxWordsToRetrieve > 8192) searchOptions.maxWordsToRetrieve = 8192;
  if (maxStoredFieldSize < 8) maxStoredFieldSize = 8;
  if (maxStoredFieldSize > 2048) maxStoredFieldSize = 2048;
  // A negative count means the same number with the limit switched off: -50 becomes 50 and
  // fLimitResultsBoolean false. The next call then finds a positive number and leaves the pair
  // alone.
  if (searchOptions.resultsToDisplay < 0) {
    searchOptions.resultsToDisplay = -searchOptions.resultsToDisplay;
    searchOptions.fLimitResultsBoolean = false;
  }
  if (searchOptions.resultsToDisplayNatLang < 0) {
    searchOptions.resultsToDisplayNatLang = -searchOptions.resultsToDisplayNatLang;
    searchOptions.fLimitResultsNatLang = false;
  }
  g.tabSize = tabSize;
  // A margin outside 20 to 180 becomes 78, which is not the table default of 100.
  if (defaultRightMargin < 20 || defaultRightMargin > 180) defaultRightMargin = 78;
  g.lineWidth = defaultRightMargin;
  // Quiet mode turns the beep off, hence the reversed value.
  lx::userChannel().setBeepEnabled(quietMode ? 0 : 1);
  lx::internalChannel().setBeepEnabled(quietMode ? 0 : 1);
  g.listShowHits = resultsFormat.showHits;
  g.listShowName = resultsFormat.showName;
  g.listShowTitle = resultsFormat.showTitle;
  g.listShowDate = resultsFormat.showDate;
  g.listShowTime = resultsFormat.showTime;
  g.listShowDir = resultsFormat.showDir;
  // Only the global copy has its environment names expanded. The member keeps text such as
  // "%USER%", so a saved file holds the name and not one user's value.
  char expanded[sizeof userName + 256];
  expandEnvironmentInto(expanded, userName, sizeof expanded);
  copyString(g.userName, expanded, sizeof g.userName);
  g.relativePaths = relativePaths;
  g.ignoreSummaries = ignoreSummaries;
  g.macroChar = macroChar;
  g.fuzzyChar = fuzzyChar;
  g.phoneticChar = phoneticChar;
  g.stemmingChar = stemmingChar;
  g.synonymChar = synonymChar;
  g.weightChar = weightChar;
  // Fuzziness is held between 0 and 10 by the nearest limit: 15 becomes 10.
  if (searchOptions.fuzziness < 0) searchOptions.fuzziness = 0;
  if (searchOptions.fuzziness > 10) searchOptions.fuzziness = 10;
  // With the default options the string starts with "*?()@%#~&", followed by the byte 4 and ":".
  // It is built anew on each call because six of its characters are options.
  const char special[] = {'*',          '?',          '(',         ')', macroChar,  fuzzyChar,
                          phoneticChar, stemmingChar, synonymChar, 4,   weightChar, 0};
  copyString(g.specialChars, special, sizeof g.specialChars);
  // Called only once the new string is in the globals.
  updateSearchSpecialChars();
  g.hyphens = hyphens;
  lx::defaultAlphabet().setHyphenOption(hyphens);
  copyString(g.binaryFilterTextChars, binaryFilterTextChars, sizeof g.binaryFilterTextChars);
  g.htmlUseTitleAsName = HtmlUseTitleAsName;
  g.htmlIndexHeadersAsFields = HtmlIndexHeadersAsFields;
  // The HTML reader has switches of its own, so both values are set there as well as in the
  // globals.
  htmlReaderSwitches().useTitleAsName = HtmlUseTitleAsName;
  htmlReaderSwitches().indexHeadersAsFields = HtmlIndexHeadersAsFields;
  // Comes last so that the hook sees clamped members and finished globals. It must not load, save
  // or apply text on this object, since each of these runs applyLimits and so the hook again.
  if (gAppliedHook) gAppliedHook(*this);
}

// Finds the keyword in the stored user name, with case and without expanding environment names,
// and reads the number after it. For "Team seats 12" and the keyword "seats" it sets 12 and
// returns a pointer to "seats 12" inside userName, valid only until that member changes.
const char* UserOptions::getUserNameNumber(const char* keyword, int32_t* number) const {
  if (!keyword || !*keyword) return nullptr;
  const char* at = std::strstr(userName, keyword);
  if (!at) return nullptr;
  const char* p = at + std::strlen(keyword);
  while (*p == ' ') ++p;
  // Text without digits gives 0, so a found keyword with no number looks the same as one followed
  // by 0. The caller may pass null for number if only the position matters.
  const int32_t n = static_cast<int32_t>(std::strtol(p, nullptr, 10));
  if (number) *number = n;
  return at;
}

// Takes over the few fields that concern indexing and leaves the other options alone. It does not
// call applyLimits, so the globals keep their old values until that runs.
void UserOptions::setFromRecord(const lxhOptions& record) {
  copyString(binaryFilterTextChars, record.BinaryFilterTextChars, sizeof binaryFilterTextChars);
  binaryFiles = record.BinaryFiles;
  hyphens = record.Hyphens;
  indexNumbers = record.IndexNumbers != 0;
  // Holds one name at a time on its way into a string option; names are cut at 512 characters.
  char text[513];
  copyString(text, record.AlphabetName, sizeof text);
  alphabetName.assign(text);
  copyString(text, record.NoiseWordFile, sizeof text);
  noiseListName.assign(text);
  copyString(text, record.StemmingRulesFile, sizeof text);
  stemmerName.assign(text);
}

void UserOptions::fillRecord(lxhOptions& record) const {
  record.BinaryFiles = binaryFiles;
  record.Hyphens = hyphens;
  record.IndexNumbers = indexNumbers ? 1 : 0;
  // This text comes from the globals, which applyLimits fills, while the other fields come from
  // this object.
  copyString(record.BinaryFilterTextChars, lx::optionGlobals().binaryFilterTextChars,
             sizeof record.BinaryFilterTextChars);
  copyString(record.AlphabetName, alphabetName.text(), sizeof record.AlphabetName);
  copyString(record.NoiseWordFile, noiseListName.text(), sizeof record.NoiseWordFile);
  copyString(record.StemmingRulesFile, stemmerName.text(), sizeof record.StemmingRulesFile);
  // These three limits go out with the record, but setFromRecord does not read them back.
  record.MaxWordsToRetrieve = searchOptions.maxWordsToRetrieve;
  record.MaxStoredFieldSize = maxStoredFieldSize;
  record.TitleSize = titleSize;
}

UserOptions& userOptions() {
  // Built at the first call and shared by all callers. Its numbers are not the table defaults
  // until setDefaults, readFile or applyText has run.
  static UserOptions options;
  return options;
}

namespace lx {

// Replaces any earlier hook, and null switches it off. The new hook is not called at once but at
// the end of the next applyLimits.
void setOptionsAppliedHook(OptionsAppliedHook hook) { gAppliedHook = hook; }

}  // namespace lx
