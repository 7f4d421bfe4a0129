/*
 * Gathers the engine's self-tests and debuggers in one table and runs them together or by key. The
 * small functions at the top adapt calls with other parameters or results to the table's
 * signature. Both run methods hand the same two streams to the tests, so a test reads its input
 * from where the previous one stopped.
 */
#include "API/test_menu.h"

#include <cctype>
#include <istream>
#include <ostream>
#include <string>

#include "API/engine_self_tests.h"
#include "API/map_hits_check.h"
#include "API/record_file_inspector.h"
#include "IMPORT/html_reader.h"
#include "OBJECTS/country.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/index_dumper.h"
#include "SEARCH/user_thesaurus.h"
#include "SEARCH/word_prefix_matcher.h"

namespace {

int32_t stringUtilitiesTest(std::istream&, std::ostream& out) { return mathSelfTest(out); }

int32_t htmlDump(std::istream& context, std::ostream& out) {
  out << "Enter name of file to dump: ";
  std::string name;
  std::getline(context, name);
  // Any nonzero result of dumpFile becomes -1, the table's only failure value.
  return HtmlReader::dumpFile(name.c_str(), out) == 0 ? 0 : -1;
}

int32_t thesaurusTest(std::istream& context, std::ostream& out) {
  userThesaurusTest(context, out, lx::privateDirectory());
  // 0 says only that the test came to its end; no verdict is taken from it.
  return 0;
}

int32_t dateTest(std::istream&, std::ostream& out) { return dateSelfTest(out); }

int32_t prefixMatcherTest(std::istream&, std::ostream& out) { return testWordPrefixMatcher(nullptr, out); }

int32_t recordFileDebugger(std::istream& context, std::ostream& out) {
  RecordFileInspector inspector;
  return inspector.run(context, out);
}

int32_t indexDebugger(std::istream& context, std::ostream& out) {
  IndexDumper dumper;
  dumper.run(context, out);
  return 0;
}

}  // namespace

// runEntry takes the first label whose first character matches, so these characters must stay
// unique. The table order is also the order in which automatic tests consume the context. Both
// streams are held by reference and must outlive the menu.
TestMenu::TestMenu(std::istream& context, std::ostream& out)
    : context_(context),
      out_(out),
      items_{
          {"1 String utilities test", stringUtilitiesTest, true},
          {"2 Hit mapping test", runMapHitsTest, true},
          {"3 Html Dump", htmlDump, false},
          {"4 Thesaurus Test", thesaurusTest, false},
          {"5 ArrayV Test", arrayVTest, true},
          {"6 RBT Test", wordSorterTest, false},
          {"7 Date Test", dateTest, true},
          {"8 WordPrefixMatcher", prefixMatcherTest, true},
          {"9 DSettingsBuffer", settingsBufferTest, true},
          {"A DFilename", fileNameTest, true},
          {"H HtmlHighlightTest", htmlHighlightTest, false},
          {"V Vlr Debugger", recordFileDebugger, false},
          {"I Index Debugger", indexDebugger, false},
          {"X Exit", nullptr, false},
      } {}

int32_t TestMenu::runAutoTests() {
  int32_t passed = 0, failed = 0;
  // A failure is counted and the loop goes on, so one run reports on all automatic entries.
  for (const TestMenuItem& item : items_) {
    if (!item.automatic || !item.test) continue;
    if (item.test(context_, out_) == 0)
      ++passed;
    else
      ++failed;
  }
  out_ << "\nPassed: " << passed;
  if (failed == 0) return 0;
  out_ << "\nFAILED: " << failed << "**** Auto tests FAILED ****\n";
  return -1;
}

int32_t TestMenu::runEntry(char key) {
  // The cast matters because toupper is undefined for negative values other than EOF, which a
  // plain char can hold.
  const int wanted = std::toupper(static_cast<unsigned char>(key));
  for (const TestMenuItem& item : items_) {
    if (std::toupper(static_cast<unsigned char>(item.label[0])) != wanted) continue;
    // "X Exit" is found but has no function, so it answers -1 like an unknown key.
    return item.test ? item.test(context_, out_) : -1;
  }
  return -1;
}
