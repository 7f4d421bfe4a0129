/*
 * Exercises the option object through its public calls: table defaults, the option file read and
 * written in temporary directories, partial updates from text, the limits, and the exchange with
 * an lxhOptions record. Many cases write OPTIONS.DAT, load it into a fresh UserOptions and compare
 * fields. Loading and applyLimits also push values into process-wide state, so some checks read
 * optionGlobals() or htmlReaderSwitches() instead of the object. That state belongs to no single
 * test, so such a check has to follow the load or applyLimits call it depends on.
 */
#include "API/user_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "API/lxh_options.h"
#include "IMPORT/html_reader.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/text_utils.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

// Gives each test its own empty home and private directories. Option files go to the private one
// (work) unless a test is about the fallback to home.
class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    lx::setHomeDirectory(home.path().c_str());
    lx::setPrivateDirectory(work.path().c_str());
  }
  // GoogleTest destroys the fixture after TearDown, so the engine's directory settings are reset
  // while both TempDir members still exist.
  void TearDown() override {
    lx::setHomeDirectory(nullptr);
    lx::setPrivateDirectory(nullptr);
  }
  // Loads an option file holding the title and the given lines.
  void loadLines(UserOptions& o, const std::string& lines) {
    // The title line has to come first, because a file without it is refused. Callers end each
    // option line with its own CRLF.
    work.write("OPTIONS.DAT", "Lexhound Options\r\n" + lines);
    // A fatal failure here leaves only this helper; the calling test carries on with its own
    // checks.
    ASSERT_EQ(o.load(), 0);
  }
  lxtest::TempDir home;
  lxtest::TempDir work;
};

}  // namespace

TEST_F(Options, TableHas127RowsAndTheirDefaults) {
  int rows = 0;
  // The closing row has a null name and is not counted, so 127 is the number of real options, and
  // options() must build one object for each.
  for (const OptionDef* d = UserOptions::table(); d->name; ++d) ++rows;
  EXPECT_EQ(rows, 127);
  UserOptions o;
  EXPECT_EQ(o.options().size(), 127u);
  o.setDefaults();
  EXPECT_EQ(o.macroChar, '@');
  EXPECT_EQ(o.weightChar, ':');
  EXPECT_TRUE(o.resultsFormat.showHits);
  EXPECT_FALSE(o.resultsFormat.showTime);
  EXPECT_STREQ(o.noiseListName.text(), "LEXHOUND.NOI");
  EXPECT_EQ(o.tabSize, 4);
  EXPECT_EQ(o.defaultRightMargin, 100);
  EXPECT_STREQ(o.stemmerName.text(), "STEMMING.DAT");
  EXPECT_STREQ(o.alphabetName.text(), "ENGLISH.ABC");
  EXPECT_EQ(o.binaryFiles, 2);
  EXPECT_EQ(o.hyphens, 3);
  EXPECT_STREQ(o.printOptions.header, "&f Page &p");
  EXPECT_EQ(o.searchOptions.reportsToKeep, 20);
  EXPECT_EQ(o.searchOptions.resultsToDisplayNatLang, 100);
  EXPECT_EQ(o.searchOptions.maxWordsToRetrieve, 500);
  EXPECT_EQ(o.maxStoredFieldSize, 128);
  EXPECT_EQ(o.titleSize, 79);
  EXPECT_STREQ(o.userName, "%USER%");
  EXPECT_STREQ(o.indexLibrary.text(), "IXLIB.ILB");
  EXPECT_STREQ(o.binaryFilterTextChars, "Default");
  EXPECT_STREQ(o.HitBgColorRGB, "255 255 0");
  EXPECT_EQ(o.maxWordLength, 32);
  EXPECT_TRUE(o.PdfUseTitleAsName);
  // rfind with position 0 can match only at the start, so this is a prefix test on a long default
  // list.
  EXPECT_EQ(std::string(o.defaultExcludeFilters.text()).rfind("*.EXE *.DLL", 0), 0u);
  EXPECT_STREQ(o.searchOptions.filter.nameMatch, "");
  // A key is the row's name with the first letter of each dotted part raised; a name that already
  // starts with a capital stays as it is.
  EXPECT_STREQ(o.find("searchOptions.filter.nameMatch")->key(), "SearchOptions.Filter.NameMatch");
  EXPECT_STREQ(o.find("LinkTextColorRGB")->key(), "LinkTextColorRGB");
}

TEST_F(Options, LimitsAppliedOnLoad) {
  struct Case {
    const char* line;
    // Captureless lambdas convert to this pointer only if their return type is exactly int32_t,
    // which is why those reading int16_t fields spell it out.
    int32_t (*get)(const UserOptions&);
    int32_t want;
  };
  // Two kinds of limit appear here. An out-of-range tab size or margin is replaced by a fixed
  // value: TabSize 21 becomes 4, not 20, and margin 181 becomes 78, which is not the margin's
  // default of 100. The others are clamped to the nearest bound, so MaxWordsToRetrieve 10 becomes
  // 25 and 10000 becomes 8192.
  const Case cases[] = {
      {"TabSize = 1", [](const UserOptions& o) -> int32_t { return o.tabSize; }, 4},
      {"TabSize = 21", [](const UserOptions& o) -> int32_t { return o.tabSize; }, 4},
      {"TabSize = 20", [](const UserOptions& o) -> int32_t { return o.tabSize; }, 20},
      {"DefaultRightMargin = 181", [](const UserOptions& o) -> int32_t { return o.defaultRightMargin; }, 78},
      {"DefaultRightMargin = 180", [](const UserOptions& o) -> int32_t { return o.defaultRightMargin; }, 180},
      {"DefaultRightMargin = 19", [](const UserOptions& o) -> int32_t { return o.defaultRightMargin; }, 78},
      {"SearchOptions.MaxWordsToRetrieve = 10", [](const UserOptions& o) { return o.searchOptions.maxWordsToRetrieve; },
       25},
      {"SearchOptions.MaxWordsToRetrieve = 10000",
       [](const UserOptions& o) { return o.searchOptions.maxWordsToRetrieve; }, 8192},
      {"TitleSize = 2", [](const UserOptions& o) { return o.titleSize; }, 8},
      {"TitleSize = 600", [](const UserOptions& o) { return o.titleSize; }, 512},
      {"MaxStoredFieldSize = 1", [](const UserOptions& o) { return o.maxStoredFieldSize; }, 8},
      {"MaxStoredFieldSize = 5000", [](const UserOptions& o) { return o.maxStoredFieldSize; }, 2048},
      {"SearchOptions.Fuzziness = 12", [](const UserOptions& o) -> int32_t { return o.searchOptions.fuzziness; }, 10},
      {"SearchOptions.Fuzziness = -3", [](const UserOptions& o) -> int32_t { return o.searchOptions.fuzziness; }, 0},
  };
  for (const Case& c : cases) {
    UserOptions o;
    loadLines(o, std::string(c.line) + "\r\n");
    EXPECT_EQ(c.get(o), c.want) << c.line;
  }
  UserOptions neg;
  loadLines(neg,
            "SearchOptions.ResultsToDisplay = -50\r\nSearchOptions.FLimitResultsBoolean = Yes\r\n"
            "SearchOptions.ResultsToDisplayNatLang = -7\r\n");
  // A negative count loses its sign and switches its limit flag off: -50 gives 50 and false, even
  // though the file says FLimitResultsBoolean = Yes.
  EXPECT_EQ(neg.searchOptions.resultsToDisplay, 50);
  EXPECT_FALSE(neg.searchOptions.fLimitResultsBoolean);
  EXPECT_EQ(neg.searchOptions.resultsToDisplayNatLang, 7);
  EXPECT_FALSE(neg.searchOptions.fLimitResultsNatLang);
  EXPECT_EQ(lx::optionGlobals().lineWidth, 100);
}

TEST_F(Options, ShorterKeyDoesNotTakeTheLongerKeysLine) {
  UserOptions o;
  // The longer key comes first on purpose: a reader matching only the start of a key would take
  // 300 for ResultsToDisplay.
  loadLines(o, "SearchOptions.ResultsToDisplayNatLang = 300\r\nSearchOptions.ResultsToDisplay = 40\r\n");
  EXPECT_EQ(o.searchOptions.resultsToDisplay, 40);
  EXPECT_EQ(o.searchOptions.resultsToDisplayNatLang, 300);
  UserOptions only;
  loadLines(only, "SearchOptions.ResultsToDisplayNatLang = 300\r\n");
  EXPECT_EQ(only.searchOptions.resultsToDisplay, 0);  // its default
}

TEST_F(Options, OptionFileRoundTrip) {
  UserOptions o;
  o.setDefaults();
  o.tabSize = 8;
  o.searchOptions.filter.dateDelta = -12;
  o.indexFlags.compress = true;
  o.weightChar = 0;  // writes no line
  o.stemmerName.assign("MY STEMS.DAT");
  // Each option has one line in the file, so the tab and the newline must be written as blanks; a
  // raw newline would split the value.
  copyString(o.printOptions.footer, "a\tb\nc", sizeof o.printOptions.footer);
  o.save();
  std::string text = lxtest::readFile(work.file("OPTIONS.DAT"));
  EXPECT_EQ(text.rfind("Lexhound Options\r\nLastSearchType = 0\r\nMacroChar = @\r\n", 0), 0u);
  EXPECT_NE(text.find("\r\nPrintOptions.Footer = a b c\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nIndexFlags.Compress = Yes\r\n"), std::string::npos);
  EXPECT_EQ(text.find("WeightChar"), std::string::npos);

  UserOptions back;
  ASSERT_EQ(back.load(), 0);
  EXPECT_EQ(back.tabSize, 8);
  EXPECT_EQ(back.searchOptions.filter.dateDelta, -12);
  EXPECT_TRUE(back.indexFlags.compress);
  // A zero character therefore does not survive a save and load: it comes back as the default.
  EXPECT_EQ(back.weightChar, ':');  // missing line: the default
  EXPECT_STREQ(back.stemmerName.text(), "MY STEMS.DAT");
  EXPECT_STREQ(back.printOptions.footer, "a b c");
  EXPECT_STREQ(back.defaultExcludeFilters.text(), o.defaultExcludeFilters.text());
}

TEST_F(Options, ForeignFileIsIgnoredAndHomeIsTheFallback) {
  work.write("OPTIONS.DAT", "Not Options\r\nTabSize = 9\r\n");
  home.write("OPTIONS.DAT", "Lexhound Options\r\nTabSize = 6\r\n");
  UserOptions o;
  o.setDefaults();
  EXPECT_EQ(o.load(), 0);
  // The private file is tried first and refused for its title, so the value is 6 from home, not 9.
  EXPECT_EQ(o.tabSize, 6);
  home.write("OPTIONS.DAT", "Neither\r\n");
  UserOptions p;
  p.setDefaults();
  // With both files refused, load reports -1 and leaves the values set before it untouched.
  EXPECT_EQ(p.load(), -1);
  EXPECT_EQ(p.tabSize, 4);
}

TEST_F(Options, ApplyTextChangesOnlyTheNamedOptions) {
  UserOptions o;
  o.setDefaults();
  // 6 and 900 differ from the defaults 4 and 500, so a partial update that reset the other options
  // would show.
  o.tabSize = 6;
  o.searchOptions.maxWordsToRetrieve = 900;
  o.applyText("SearchOptions.Fuzziness = 12");
  // 12 cut to 10 shows that applyText runs the limits itself.
  EXPECT_EQ(o.searchOptions.fuzziness, 10);
  EXPECT_EQ(o.tabSize, 6);
  EXPECT_EQ(o.searchOptions.maxWordsToRetrieve, 900);
  o.applyText("TabSize = 3\nAlphabetName = OTHER.ABC");
  EXPECT_EQ(o.tabSize, 3);
  EXPECT_STREQ(o.alphabetName.text(), "OTHER.ABC");
}

TEST_F(Options, TheHtmlSwitchesFollowTheOptions) {
  UserOptions o;
  o.setDefaults();
  o.applyText("HtmlUseTitleAsName = 0\nHtmlIndexHeadersAsFields = 0");
  o.applyLimits();
  EXPECT_FALSE(htmlReaderSwitches().useTitleAsName);
  EXPECT_FALSE(htmlReaderSwitches().indexHeadersAsFields);
  // Going back to the defaults proves the switches are set as well as cleared, and leaves them on
  // for later tests.
  o.setDefaults();
  o.applyLimits();
  EXPECT_TRUE(htmlReaderSwitches().useTitleAsName);
  EXPECT_TRUE(htmlReaderSwitches().indexHeadersAsFields);
}

TEST_F(Options, OptionKeysMatchWithoutRegardToCase) {
  UserOptions o;
  o.setDefaults();
  o.applyText("binaryFiles=3\ntabsize = 7\nSEARCHOPTIONS.FUZZINESS = 5");
  EXPECT_EQ(o.binaryFiles, 3);
  EXPECT_EQ(o.tabSize, 7);
  EXPECT_EQ(o.searchOptions.fuzziness, 5);
  o.applyText("binaryFilesX = 1");  // a whole key only
  EXPECT_EQ(o.binaryFiles, 3);
  work.write("OPTIONS.DAT", "Lexhound Options\r\nbinaryfiles = 1\r\nTABSIZE = 9\r\n");
  UserOptions p;
  p.setDefaults();
  ASSERT_EQ(p.load(), 0);
  EXPECT_EQ(p.binaryFiles, 1);
  EXPECT_EQ(p.tabSize, 9);
}

TEST_F(Options, UserNameCarriesEnvironmentAndTuningNumbers) {
  lxtest::ScopedEnv user("USER", "alice");
  UserOptions o;
  o.setDefaults();
  copyString(o.userName, "%USER% %NOSUCHVAR% mem 42 cibs=7", sizeof o.userName);
  o.applyLimits();
  // A known variable is replaced by its value, while an unknown one stays in the text with its
  // percent signs.
  EXPECT_STREQ(lx::optionGlobals().userName, "alice %NOSUCHVAR% mem 42 cibs=7");
  int32_t n = 0;
  // Blanks between the keyword and the number are skipped; "cibs=" below has its number directly
  // behind it.
  EXPECT_NE(o.getUserNameNumber("mem", &n), nullptr);
  EXPECT_EQ(n, 42);
  EXPECT_NE(o.getUserNameNumber("cibs=", &n), nullptr);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(o.getUserNameNumber("MergeNW=", &n), nullptr);
  // The hex escape ends at the colon, which is no hex digit, so the string closes with two
  // separate characters. '@' and ':' are the macro and weight defaults.
  EXPECT_EQ(std::string(lx::optionGlobals().specialChars), std::string("*?()@%#~&\x04:"));
}

TEST_F(Options, RecordExchange) {
  UserOptions o;
  o.setDefaults();
  lxhOptions in;
  in.BinaryFiles = 3;
  in.Hyphens = 1;
  in.IndexNumbers = 0;
  std::strcpy(in.AlphabetName, "X.ABC");
  std::strcpy(in.NoiseWordFile, "X.NOI");
  std::strcpy(in.StemmingRulesFile, "X.STM");
  std::strcpy(in.BinaryFilterTextChars, "abc");
  o.setFromRecord(in);
  o.applyLimits();
  lxhOptions out;
  o.fillRecord(out);
  EXPECT_EQ(out.BinaryFiles, 3);
  EXPECT_EQ(out.Hyphens, 1);
  EXPECT_EQ(out.IndexNumbers, 0);
  EXPECT_STREQ(out.AlphabetName, "X.ABC");
  EXPECT_STREQ(out.NoiseWordFile, "X.NOI");
  EXPECT_STREQ(out.StemmingRulesFile, "X.STM");
  EXPECT_STREQ(out.BinaryFilterTextChars, "abc");
  // The test assigned none of these three in the incoming record, and they still come out as the
  // option defaults.
  EXPECT_EQ(out.MaxWordsToRetrieve, 500);
  EXPECT_EQ(out.TitleSize, 79);
  EXPECT_EQ(out.MaxStoredFieldSize, 128);
}
