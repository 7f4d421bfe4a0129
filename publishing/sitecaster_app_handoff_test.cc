/*
 * Checks how CSitecasterApp turns a hand-off profile into the records and title of its run, and
 * which message boxes it raises on the way. Each test writes a small ini file into the run's
 * folder, points an app at it, calls ReadHandoffFile and then looks at Run() and at the boxes
 * gathered by the run's ui. Boxes add up over the reads of one run, so tests that count them per
 * case build a new PublisherRun for each. Some expected texts come from the resource library,
 * which the fixture sets before the test body starts.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "platform/resource_strings.h"
#include "platform/unicode_text.h"
#include "publishing/sitecaster_app.h"
#include "support/publisher_run.h"

namespace {

// Cuts the library's path at its last slash, so the run takes the folder that holds the library as
// its program folder.
std::string programFolder() {
  std::string library = PENNON_LIBRARY;
  return library.substr(0, library.rfind('/'));
}

std::u16string u(const std::string& s) { return lx::utf8ToUtf16(s); }
std::string u8(const std::u16string& s) { return lx::utf16ToUtf8(s); }

class HandoffFile : public ::testing::Test {
 protected:
  // The library setting outlives a single test, so TearDown clears what SetUp set. The expected
  // texts from text() depend on it.
  void SetUp() override { ASSERT_TRUE(lx::setResourceLibrary(PENNON_LIBRARY)); }
  void TearDown() override { lx::setResourceLibrary(""); }

  // Writes the hand-off file and reads it.
  bool read(const std::string& ini) {
    path_ = run_.dir().write("handoff/list.ini", ini);
    // A new app is made for each read, and app_ moves to it. items() goes through app_, so it can
    // be called only after a first read.
    app_ = &run_.app(u(path_));
    return app_->ReadHandoffFile();
  }
  const std::vector<HandoffItem>& items() { return app_->Run().items; }
  std::vector<std::string> boxTexts() const {
    std::vector<std::string> texts;
    for (const ui::MessageBoxRequest& b : run_.ui.boxes()) texts.push_back(u8(b.text));
    return texts;
  }
  // When the string is missing the result is empty, because the outcome of the load is not checked
  // here.
  static std::u16string text(uint32_t id) {
    std::u16string t;
    lx::loadResourceString(id, &t);
    return t;
  }

  lxtest::PublisherRun run_{programFolder()};
  CSitecasterApp* app_ = nullptr;
  std::string path_;
};

TEST_F(HandoffFile, ItemsGiveOneRecordPerFileWithTheirCounts) {
  ASSERT_TRUE(
      read("[Items]\nTotalItems=3\nTotalPages=5\n"
           "[Item1]\nPages=5\nFiles=1\nStackTitle=Report\nStackFile=/in/report.vex\nPage1Title=Cover\n"
           "Page1Folder=report_Dir\nPage1OCR=Quillmark\nPage1Type=Document\nPage1Dpi=200\nPage1Width=1700\nPage1Height="
           "2200\n"
           "[Item2]\nPages=3\nFiles=3\nStackTitle=Trip\nPage1File=/in/a.jpg\nPage2File=/in/"
           "b.jpg\nPage2Title=Beach\nPage3File=/in/c.gif\n"
           "[Item3]\nPages=0\nFiles=0\nPage1File=/in/notes.txt\nPage1Title=Notes\n"));
  // One record for Item1 (five pages in one file), three for Item2 and one for Item3: 1 + 3 + 1 =
  // 5. The count follows the files, not the pages.
  ASSERT_EQ(items().size(), 5u);
  const HandoffItem& report = items()[0];
  EXPECT_EQ(report.file, u"/in/report.vex");  // one file, many pages: the stack file
  EXPECT_EQ(report.pageNumber, 1);
  EXPECT_EQ(report.pages, 5);
  EXPECT_EQ(report.files, 1);
  EXPECT_EQ(report.stackTitle, u"Report");
  EXPECT_EQ(report.pageTitle, u"Cover");
  EXPECT_EQ(report.folder, u"report_Dir");
  EXPECT_EQ(report.publishedFolder, u"report_Dir");
  EXPECT_EQ(report.ocrApplication, u"Quillmark");
  EXPECT_EQ(report.type, u"Document");
  EXPECT_EQ(report.publishedPath, u"");
  EXPECT_EQ(std::vector<int32_t>({report.dpi, report.width, report.height}), std::vector<int32_t>({200, 1700, 2200}));

  const std::u16string files[] = {u"/in/a.jpg", u"/in/b.jpg", u"/in/c.gif"};
  for (int i = 0; i < 3; ++i) {
    // Item1 takes index 0, so the pages of Item2 are at 1 to 3, while their pageNumber starts
    // again at 1.
    const HandoffItem& page = items()[1 + i];
    SCOPED_TRACE(i);
    EXPECT_EQ(page.file, files[i]);
    EXPECT_EQ(page.pageNumber, i + 1);
    EXPECT_EQ(page.files, 3);
    EXPECT_EQ(page.pages, 3);
    EXPECT_EQ(page.stackTitle, u"Trip");
    EXPECT_EQ(page.pageTitle, i == 1 ? u"Beach" : text(5817));  // an empty title is the default
  }
  // Pages and Files of 0 count as 1, so the page's own file key is used.
  EXPECT_EQ(items()[4].file, u"/in/notes.txt");
  EXPECT_EQ(items()[4].pages, 1);
  EXPECT_EQ(items()[4].files, 1);
  // The title comes from the StackTitle of the first item; the later "Trip" does not replace it.
  EXPECT_EQ(app_->Run().publicationTitle, u"Report");
  EXPECT_TRUE(run_.ui.boxes().empty());
}

TEST_F(HandoffFile, ThePublicationTitleIsThePageTitleWithoutAStackTitle) {
  ASSERT_TRUE(read("[Items]\nTotalItems=1\nTotalPages=1\n[Item1]\nPage1File=/in/a.jpg\nPage1Title=Harbour\n"));
  EXPECT_EQ(app_->Run().publicationTitle, u"Harbour");
}

TEST_F(HandoffFile, LongValuesAreCutTo255WithAWarningFrom255On) {
  struct Case {
    size_t length;
    bool warned;
  };
  // The three lengths sit around the limit: 254 passes untouched, 255 keeps its full length but
  // still warns, and 300 is cut to 255 and warns.
  for (const Case& c : {Case{254, false}, Case{255, true}, Case{300, true}}) {
    SCOPED_TRACE(c.length);
    // A run of its own gives each case an empty list of boxes, so a warning from 255 can't be
    // counted again for 300.
    lxtest::PublisherRun fresh(programFolder());
    std::string title(c.length, 't');
    std::string ini = "[Items]\nTotalItems=1\nTotalPages=1\n[Item1]\nPage1File=/in/a.jpg\nPage1Title=" + title + "\n";
    std::string path = fresh.dir().write("list.ini", ini);
    CSitecasterApp& app = fresh.app(u(path));
    ASSERT_TRUE(app.ReadHandoffFile());
    EXPECT_EQ(app.Run().items[0].pageTitle.size(), std::min<size_t>(c.length, 255));
    ASSERT_EQ(fresh.ui.boxes().size(), c.warned ? 1u : 0u);
    if (c.warned) {
      const ui::MessageBoxRequest& box = fresh.ui.boxes()[0];
      // The warning has to name both the section and the key, so that the user can find the long
      // value in the file.
      EXPECT_NE(u8(box.text).find("[Item1]"), std::string::npos) << u8(box.text);
      EXPECT_NE(u8(box.text).find("Page1Title"), std::string::npos) << u8(box.text);
      // The mask 0xF0 keeps the icon bits of the style and drops the button bits, which this test
      // leaves open.
      EXPECT_EQ(box.style & 0xF0, lx::MB_ICONWARNING);
    }
  }
}

TEST_F(HandoffFile, AStackTitleIsReadOnceForTheFirstPageOfItsItem) {
  // At 400 characters the title is over the limit, so a second reading of the key would show up as
  // a second warning.
  std::string stack(400, 's');
  ASSERT_TRUE(read("[Items]\nTotalItems=1\nTotalPages=3\n[Item1]\nFiles=3\nStackTitle=" + stack +
                   "\nPage1File=/in/1.jpg\nPage2File=/in/2.jpg\nPage3File=/in/3.jpg\n"));
  ASSERT_EQ(items().size(), 3u);
  for (const HandoffItem& item : items()) EXPECT_EQ(item.stackTitle, u(stack.substr(0, 255)));
  ASSERT_EQ(boxTexts().size(), 1u);  // one warning, not one per page
  EXPECT_NE(boxTexts()[0].find("[Item1]"), std::string::npos);
}

TEST_F(HandoffFile, APageWithoutAFileStopsTheReadAndNoEmptyRecordRemains) {
  // Files=3 promises three pages but Page2File is absent. The read has to stop there and not go on
  // to Page3File, which does exist.
  EXPECT_FALSE(
      read("[Items]\nTotalItems=1\nTotalPages=3\n[Item1]\nFiles=3\n"
           "Page1File=/in/1.jpg\nPage3File=/in/3.jpg\n"));
  ASSERT_EQ(boxTexts().size(), 1u);  // 5819, once
  EXPECT_NE(boxTexts()[0].find("Page2File"), std::string::npos);
  EXPECT_EQ(run_.ui.boxes()[0].style & 0xF0, lx::MB_ICONERROR);
  // The page read before stays, for the clean-up; nothing after it.
  ASSERT_EQ(items().size(), 1u);
  EXPECT_EQ(items()[0].file, u"/in/1.jpg");
}

TEST_F(HandoffFile, MissingTotalsAreReportedAndMoreTotalPagesThanPagesGiveNoEmptyRecords) {
  // Three failures on one run: no TotalItems, TotalPages of 0, and text without any section. The
  // last gives the same message as the first, and the boxes are compared in this order.
  EXPECT_FALSE(read("[Items]\nTotalPages=2\n"));
  EXPECT_FALSE(read("[Items]\nTotalItems=1\nTotalPages=0\n"));
  EXPECT_FALSE(read("no profile at all"));
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{u8(text(5814)), u8(text(5815)), u8(text(5814))}));

  // The huge total must not decide how many records are made. Files=2 gives two, whatever
  // TotalPages claims.
  ASSERT_TRUE(
      read("[Items]\nTotalItems=1\nTotalPages=2000000000\n[Item1]\nFiles=2\n"
           "Page1File=/in/1.jpg\nPage2File=/in/2.jpg\n"));
  EXPECT_EQ(items().size(), 2u);
}

TEST_F(HandoffFile, ARenditionFolderIsOneNameBesideThePage) {
  const std::pair<std::string, std::string> cases[] = {
      {"Doc_Dir", "Doc_Dir"},
      {"my pages", "my pages"},
      {"", ""},
      {"../../etc", ""},
      {"a/b", ""},
      {"/abs", ""},
      {"..", ""},
      {".", ""},
  };
  // Here read is the folder expected after reading, and it hides the fixture's read() inside the
  // loop.
  for (const auto& [folder, read] : cases) {
    SCOPED_TRACE(folder);
    lxtest::PublisherRun fresh(programFolder());
    std::string path = fresh.dir().write(
        "list.ini", "[Items]\nTotalItems=1\nTotalPages=1\n[Item1]\nPage1File=/in/a.htm\nPage1Folder=" + folder + "\n");
    CSitecasterApp& app = fresh.app(u(path));
    ASSERT_TRUE(app.ReadHandoffFile());
    EXPECT_EQ(u8(app.Run().items[0].folder), read);
    EXPECT_EQ(u8(app.Run().items[0].publishedFolder), read);
    // A refused folder becomes empty and gives one warning. The folder that was empty from the
    // start equals its expected value, so it gives none.
    ASSERT_EQ(fresh.ui.boxes().size(), folder == read ? 0u : 1u);
    if (folder != read) {
      EXPECT_NE(u8(fresh.ui.boxes()[0].text).find("Page1Folder"), std::string::npos);
    }
  }
}

TEST_F(HandoffFile, AUtf16FileIsReadAsText) {
  std::string ini =
      "[Items]\r\nTotalItems=1\r\nTotalPages=1\r\n[Item1]\r\nStackTitle=Sj\u00f6fart \u65e5\u672c\r\n"
      "Page1File=/in/b\u00e5t.jpg\r\n";
  std::u16string units = u(ini);
  // FF FE is the byte order mark of little-endian UTF-16. The line ends are CR LF here, and the
  // expected values show that no CR stays in them.
  std::string bytes = "\xFF\xFE" + lx::utf16ToLeBytes(units);
  path_ = run_.dir().write("list16.ini", bytes);
  app_ = &run_.app(u(path_));
  ASSERT_TRUE(app_->ReadHandoffFile());
  ASSERT_EQ(items().size(), 1u);
  EXPECT_EQ(items()[0].stackTitle, u"Sj\u00f6fart \u65e5\u672c");
  EXPECT_EQ(items()[0].file, u"/in/b\u00e5t.jpg");
}

}  // namespace
