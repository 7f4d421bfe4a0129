// The engine's options: one process-wide UserOptions whose every value is
// described by a row of the option table (name, type, size, where the value
// lies, default text). The table drives the defaults, the option file
// "OPTIONS.DAT" (a settings file titled "Lexhound Options" with one line per
// option, keys spelled with capitals as in SearchOptions.Filter.NameMatch),
// partial updates from option lines, and copying between objects. After
// each load the values are checked against fixed limits and pushed into the
// engine's process-wide settings (OptionGlobals).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "OBJECTS/option_globals.h"
#include "OBJECTS/settings_file.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/search_filter.h"

class UserOptions;
struct lxhOptions;

// One row of the option table.
struct OptionDef {
  enum Type : int16_t { kShort = 0, kLong = 1, kBool = 2, kChar = 3, kText = 4, kString = 5 };

  const char* name;  // null ends the table
  Type type;
  int32_t size;                          // bytes of the value (text: terminator included)
  void* (*place)(UserOptions& options);  // the value inside an options object
  const char* defaultText;               // may be null
};

// The run-time object of one row over one UserOptions.
class GenericOption : public OptionDef {
 public:
  GenericOption(const OptionDef& def, UserOptions& owner);
  virtual ~GenericOption() = default;
  virtual void setDefault() = 0;
  virtual void read(const SettingsFile& file) = 0;
  virtual void write(SettingsFile& file) const = 0;
  virtual void copyValue(const GenericOption& other) = 0;

  const char* key() const { return key_.text(); }

 protected:
  void* value_;
  XString key_{64};
};

class ShortOption : public GenericOption {
 public:
  using GenericOption::GenericOption;
  void setDefault() override;
  void read(const SettingsFile& file) override;
  void write(SettingsFile& file) const override;
  void copyValue(const GenericOption& other) override;
};

class LongOption : public GenericOption {
 public:
  using GenericOption::GenericOption;
  void setDefault() override;
  void read(const SettingsFile& file) override;
  void write(SettingsFile& file) const override;
  void copyValue(const GenericOption& other) override;
};

class BoolOption : public GenericOption {
 public:
  using GenericOption::GenericOption;
  void setDefault() override;
  void read(const SettingsFile& file) override;
  void write(SettingsFile& file) const override;
  void copyValue(const GenericOption& other) override;
};

class CharOption : public GenericOption {
 public:
  using GenericOption::GenericOption;
  void setDefault() override;
  void read(const SettingsFile& file) override;
  void write(SettingsFile& file) const override;
  void copyValue(const GenericOption& other) override;
};

class CharStarOption : public GenericOption {
 public:
  using GenericOption::GenericOption;
  void setDefault() override;
  void read(const SettingsFile& file) override;
  void write(SettingsFile& file) const override;
  void copyValue(const GenericOption& other) override;
};

class XStringOption : public GenericOption {
 public:
  using GenericOption::GenericOption;
  void setDefault() override;
  void read(const SettingsFile& file) override;
  void write(SettingsFile& file) const override;
  void copyValue(const GenericOption& other) override;
};

class UserOptions : public GlobalSetupObject {
 public:
  static constexpr int kStringCapacity = 512;
  static constexpr int kOptionCount = 127;

  UserOptions();
  UserOptions(const UserOptions&) = delete;
  UserOptions& operator=(const UserOptions&) = delete;

  // The table, 127 rows and a closing row with a null name.
  static const OptionDef* table();

  void setDefaults();
  int readFile(IOFile& file) override;  // 0, or -1 for a foreign file
  int writeFile(IOFile& file) override;
  // Option lines ("Key = value", one a line): an option named there takes
  // that value (its first line), every other keeps its own; then the limits.
  void applyText(const char* text);
  // Values of another options object, option by option.
  void copyFrom(UserOptions& other);
  void applyLimits();
  // The length at which words are cut when indexed: maxWordLength, 127
  // above 128, 4 below 4, and 32 while the options were never read (0).
  int32_t indexedWordLength() const;
  // The number after keyword (and blanks) in userName; null when absent.
  const char* getUserNameNumber(const char* keyword, int32_t* number) const;

  // The option objects, built on first use.
  std::vector<std::unique_ptr<GenericOption>>& options();
  GenericOption* find(const char* name);

  // Exchange with the caller's record (the option file is saved by the caller).
  void setFromRecord(const lxhOptions& record);
  void fillRecord(lxhOptions& record) const;

  int16_t lastSearchType = 0;
  char macroChar = 0;
  char fuzzyChar = 0;
  char phoneticChar = 0;
  char stemmingChar = 0;
  char synonymChar = 0;
  char weightChar = 0;
  int16_t searchPaneSelect = 0;
  struct {
    bool showHits = false;
    bool showName = false;
    bool showTitle = false;
    bool showDate = false;
    bool showTime = false;
    bool showDir = false;
    bool showSize = false;
    bool showType = false;
    bool showRetrievedFrom = false;
  } resultsFormat;
  XString buttonBarFont{kStringCapacity};
  XString buttonBarItems{kStringCapacity};
  bool buttonBarIcons = false;
  bool buttonBarText = false;
  XString resourceSubstitute{kStringCapacity};
  XString viewerFont{kStringCapacity};
  XString fixedFont{kStringCapacity};
  XString dialogFont{kStringCapacity};
  XString noiseListName{kStringCapacity};
  bool quietMode = false;
  bool copyOnLaunchRO = false;
  int16_t tabSize = 0;
  int16_t defaultRightMargin = 0;
  XString stemmerName{kStringCapacity};
  int32_t firstt = 0;
  XString imageDirectories{kStringCapacity};
  XString imageExtensions{kStringCapacity};
  XString viewFileName{kStringCapacity};
  XString editFileName{kStringCapacity};
  XString alphabetName{kStringCapacity};
  int16_t binaryFiles = 0;
  int16_t hyphens = 0;
  bool indexNumbers = false;
  struct {
    bool caseSensitive = false;
    bool accentSensitive = false;
    bool compress = false;
    bool removeDeleted = false;
  } indexFlags;
  bool autoWrap = false;
  bool confirmNextDoc = false;
  bool startAtFirstHit = false;
  struct {
    bool isInches = false;
    int16_t leftMargin = 0;
    int16_t rightMargin = 0;
    int16_t topMargin = 0;
    int16_t bottomMargin = 0;
    char header[160] = {};
    char footer[158] = {};
    bool scaleImageToPage = false;
    bool ignorePageBreaks = false;
  } printOptions;
  struct {
    bool markHitsWithStar = false;
    bool simpleHeader = false;
    int16_t amountOfContext = 0;
    bool countByWords = false;
    bool countByParagraphs = false;
    bool includeStartOfFile = false;
    bool includePageMarkers = false;
  } searchReportOptions;
  struct {
    SearchFilter filter;
    int16_t reportCount = 0;
    int16_t reportsToKeep = 0;
    int16_t resultsCount = 0;
    int16_t resultsToKeep = 0;
    int16_t kwicCount = 0;
    XString request{kStringCapacity};
    int32_t searchLimit = 0;
    bool caseSensitive = false;
    bool accentSensitive = false;
    int16_t resultsSortType = 0;
    bool resultsSortAscend = false;
    int32_t resultsToDisplay = 0;
    bool fLimitResultsBoolean = false;
    int32_t resultsToDisplayNatLang = 0;
    bool fLimitResultsNatLang = false;
    int32_t maxWordsToRetrieve = 0;
    bool autoStemming = false;
    int16_t fuzziness = 0;
    bool phonicSearching = false;
    bool fuzzySearching = false;
    bool synonymSearching = false;
    bool userSynonyms = false;
    bool wordNetSynonyms = false;
    bool wordNetRelated = false;
    bool natLangSearching = false;
    bool sortWithoutAsking = false;
  } searchOptions;
  int32_t maxStoredFieldSize = 0;
  int32_t titleSize = 0;
  bool relativePaths = false;
  bool restoreRelativePaths = false;
  bool ignoreSummaries = false;
  char userName[255] = {};
  XString indexLibrary{kStringCapacity};
  XString sharedLibraries{kStringCapacity};
  char binaryFilterTextChars[256] = {};
  XString windowPlacements{kStringCapacity};
  XString windowLayout{kStringCapacity};
  char LinkTextColorRGB[20] = {};
  char HitBgColorRGB[20] = {};
  XString scannedDocument{kStringCapacity};
  int16_t maxWordLength = 0;
  bool alwaysMaximize = false;
  bool imageCheckMediaChange = false;
  bool autoOpenFirstDoc = false;
  bool HtmlUseTitleAsName = false;
  bool PdfUseTitleAsName = false;
  bool HtmlIndexHeadersAsFields = false;
  bool suppressFields = false;
  bool viewPdfInAdobeReader = false;
  bool viewHtmlInBrowser = false;
  bool exitWithoutAsking = false;
  bool ignoreLangChange = false;
  XString connectors{kStringCapacity};
  bool includeSubdirectories = false;
  XString engineDir{kStringCapacity};
  XString defaultExcludeFilters{kStringCapacity};

 private:
  std::vector<std::unique_ptr<GenericOption>> options_;
};

// The engine's options object.
UserOptions& userOptions();

namespace lx {

// Called at the end of every applyLimits; the parser registry, the alphabet
// and the request lexer install theirs when they load (null: none).
using OptionsAppliedHook = void (*)(const UserOptions& options);
void setOptionsAppliedHook(OptionsAppliedHook hook);

}  // namespace lx
