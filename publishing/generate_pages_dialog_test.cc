/*
 * Runs the page generation against a temporary folder tree and checks the files it leaves behind,
 * mostly by comparing their exact text. The Generation fixture sets up an application with its
 * options and run, tests add hand-off pages to it, and generate() shows the dialog modally until
 * the worker thread ends it. Other tests build the dialog themselves, to script a click or to call
 * one copying step without the worker. The path and tag helpers are tested as plain static
 * functions. Expected pages use a bare carriage return as the line break.
 */
#include "publishing/generate_pages_dialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iconv.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "platform/registry_store.h"
#include "platform/resource_strings.h"
#include "platform/text_format.h"
#include "platform/unicode_text.h"
#include "publishing/pennon_ids.h"
#include "publishing/sitecaster_app.h"
#include "publishing/text_helpers.h"
#include "support/publisher_run.h"
#include "support/test_pictures.h"

namespace {

using lxtest::PublisherRun;

std::string programFolder() { return lxtest::programFolderOf(PENNON_LIBRARY); }
std::u16string u(const std::string& s) { return lxtest::u16(s); }
using lxtest::u8;
bool exists(const std::string& path) { return lxtest::pathExists(path); }
// The expected bytes of a UTF-16 page: the mark FF FE, then the text as little-endian units. The
// argument is UTF-8, so literals can be written as in the code page tests.
std::string utf16Page(const std::string& utf8) { return "\xFF\xFE" + lx::utf16ToLeBytes(u(utf8)); }

std::string toCodePage(const std::string& utf8, const char* codePage) {
  iconv_t cd = iconv_open(codePage, "UTF-8");
  std::string out(utf8.size() * 4 + 16, '\0');
  char* ip = const_cast<char*>(utf8.data());
  size_t il = utf8.size();
  char* op = out.data();
  size_t ol = out.size();
  iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  // iconv lowers ol by the bytes it writes, so the size less ol is the length of the result. Two
  // Hangul syllables are 6 bytes of UTF-8: the buffer has 40 bytes, CP949 takes 4 of them, ol ends
  // at 36 and 4 remain.
  out.resize(out.size() - ol);
  return out;
}

// The application and its temporary folder belong to run_, and app_ merely points at the current
// one. SetUp calls fresh() once. A test that wants a second, independent run calls it again and
// must then repeat its own options, because fresh() sets the thumbnail style and the other
// defaults anew.
class Generation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lx::setResourceLibrary(PENNON_LIBRARY));
    mkdir(out().c_str(), 0755);
    fresh();
  }
  // A new application for the next run, with the fixture's options.
  void fresh() {
    app_ = &run_.app(u(run_.dir().file("handoff/list.ini")));
    PublishOptions& o = app_->Options();
    // The output folder option ends in "/", while out() does not, so tests add the slash
    // themselves when they name a file.
    o.outputFolder = u(out() + "/");
    o.htmlExtension = u".htm";
    o.promptForCaptions = false;
    o.thumbnailsPerRow = 2;
    o.linkStyle = kLinkThumbnail;
    o.previewsFolder = u(programFolder() + "/Sitecaster/Previews");
    PublishRun& r = app_->Run();
    r.pagePath = u(out() + "/Page1.htm");
    r.publicationTitle = u"Holiday";
    r.firstItem = true;
    // The main page is recorded before the dialog starts. The list of generated files therefore
    // holds one entry even when nothing has been copied.
    app_->AddGeneratedFile(r.pagePath, u"", true);
  }
  void TearDown() override {
    // Faults noted by the scripted user interface fail the test here, even when its own
    // expectations held.
    for (const std::string& fault : run_.ui.faults()) ADD_FAILURE() << fault;
    lx::setResourceLibrary("");
  }
  std::string out() const { return run_.dir().file("web"); }
  std::string text(uint32_t id) const { return u8(app_->LoadText(id)); }

  // The result refers to the item inside the run's own list, so fields set through it reach the
  // generation. Set them before adding the next page, since a growing list may move its items.
  HandoffItem& addPage(const std::string& file, const std::string& title) {
    HandoffItem item;
    item.file = u(file);
    item.pageTitle = u(title);
    // Counted before the item is added, so the first page gets number 1. After a test clears the
    // items the numbering starts at 1 again.
    item.pageNumber = static_cast<int32_t>(app_->Run().items.size()) + 1;
    app_->Run().items.push_back(item);
    return app_->Run().items.back();
  }
  HandoffItem& addPicture(const std::string& name, const std::string& title, int32_t width = 400, int32_t height = 300,
                          int32_t dpi = 100) {
    const std::string path = run_.dir().file("handoff/" + name);
    // Writing a placeholder creates the handoff folder, so that the picture can be made in it.
    run_.dir().write("handoff/.keep", "");
    EXPECT_TRUE(lxtest::makePicture(path, width, height));
    HandoffItem& item = addPage(path, title);
    // Whole-number division: 400 x 300 becomes 2666 x 2000, and 15 percent of that is again about
    // 400 x 300.
    item.width = width * 100 / 15;  // a page whose stamp is the picture's size
    item.height = height * 100 / 15;
    item.dpi = dpi;
    return item;
  }
  // The script given to the dialog does nothing, so the result comes from the worker finishing or
  // failing, not from a click. The script has to be registered before runModal, which uses it up.
  int32_t generate() {
    CGeneratePagesDlg dialog(*app_);
    run_.ui.expectDialog(kTemplateGenerateDialog, [](ui::DialogModel&) {});
    const int32_t result = run_.ui.runModal(dialog);
    pageText_ = u8(dialog.PageText());
    return result;
  }
  // Reads whatever path the run holds now, so it also follows tests that point the run at a page
  // in another folder.
  std::string page() const { return lxtest::readFile(u8(app_->Run().pagePath)); }
  // The title goes in as it stands, without escaping, so callers pass one that needs none.
  std::string head(const std::string& title = "Holiday") const {
    return "<HTML>\r" + text(kTextGeneratorLine) + "\r\r<HEAD><TITLE>" + title + "</TITLE></HEAD><BODY>\r<BR><H1>" +
           title + "</H1>";
  }
  static std::string cell(const std::string& target, const std::string& stamp, const std::string& title) {
    return "<TD VALIGN=BOTTOM><A HREF=\"" + target + "\"><IMG SRC=\"" + stamp + "\"><BR><B>" + title +
           "</B></A><BR></TD>\r";
  }
  std::vector<std::string> generated() const {
    std::vector<std::string> files;
    for (int32_t i = 0; i < app_->Run().generatedFiles.GetCount(); ++i)
      files.push_back(u8(app_->Run().generatedFiles.GetFirst(i)));
    return files;
  }
  // generatedFiles and generatedByRun run in parallel: the same index describes the same file. A
  // file that was not recorded adds a failure as well as returning false, because otherwise a test
  // expecting false would pass on a missing record.
  bool madeByRun(const std::string& file) const {
    const std::vector<std::string> files = generated();
    for (size_t i = 0; i < files.size(); ++i)
      if (files[i] == file) return app_->Run().generatedByRun[i];
    ADD_FAILURE() << file << " was not recorded";
    return false;
  }

  PublisherRun run_{programFolder()};
  CSitecasterApp* app_ = nullptr;
  std::string pageText_;
};

TEST_F(Generation, ThumbnailsFillRowsAndTheLastRowIsClosed) {
  addPicture("a.jpg", "Beach");
  addPicture("b.jpg", "Forest");
  addPicture("c.jpg", "Lake");
  ASSERT_EQ(generate(), ui::kIdOk);

  // With two thumbnails per row, Beach and Forest fill the first row, which is closed after the
  // second cell. Lake opens another row, which has to be closed although it is only half full.
  const std::string expected = head() + "\r<TABLE CELLSPACING=30 WIDTH=100%>" + "\r\r<TR>\r" +
                               cell("Beach.htm", "BeachTh.jpg", "Beach") +
                               cell("Forest.htm", "ForestTh.jpg", "Forest") + "</TR>" + "\r\r<TR>\r" +
                               cell("Lake.htm", "LakeTh.jpg", "Lake") + "</TR>" + "\r</TABLE>" + "\r</BODY>\r</HTML>";
  EXPECT_EQ(page(), expected);
  EXPECT_EQ(page().find('\n'), std::string::npos);
  EXPECT_EQ(lxtest::readFile(out() + "/Forest.htm"),
            "<HTML><HEAD>\r<TITLE>Forest</TITLE></HEAD>\r<BODY>\r<H1>Forest</H1>\r\r<IMG SRC=\"Forest.jpg\">\r"
            "</BODY>\r</HTML>\r");
  const std::pair<std::string, std::string> copies[] = {{"Beach", "a.jpg"}, {"Forest", "b.jpg"}, {"Lake", "c.jpg"}};
  for (const auto& [name, source] : copies) {
    const std::string picture = out() + "/" + name + ".jpg";
    EXPECT_EQ(lxtest::readFile(picture), lxtest::readFile(run_.dir().file("handoff/" + source)));
    // The stamp of a 400 x 300 picture at its own size is bounded to 255.
    lxtest::JpegFrame stamp = lxtest::readJpegFrame(lxtest::readFile(out() + "/" + name.substr(0, 6) + "Th.jpg"));
    EXPECT_TRUE(stamp.valid) << name;
    // The longer side is brought to 255 and the other follows in whole numbers: 300 * 255 / 400 is
    // 191.25, so the height is 191.
    EXPECT_EQ(stamp.width, 255);
    EXPECT_EQ(stamp.height, 300 * 255 / 400);
    EXPECT_TRUE(madeByRun(picture));
  }
}

TEST_F(Generation, TheFirstLinkHasNoBreaksBeforeItAndLaterOnesDo) {
  app_->Options().linkStyle = kLinkHypertext;
  addPicture("a.jpg", "Beach");
  addPicture("b.jpg", "Forest");
  ASSERT_EQ(generate(), ui::kIdOk);
  EXPECT_EQ(page(), head() + "\r\r<a href=\"Beach.htm\"><b>Beach</b></a>" +
                        "\r<BR><BR>\r<a href=\"Forest.htm\"><b>Forest</b></a>" + "\r</BODY>\r</HTML>");
}

TEST_F(Generation, EmbeddedPicturesAreWrittenInUtf16WithCaptions) {
  app_->Options().linkStyle = kLinkEmbed;
  app_->Options().promptForCaptions = true;
  addPicture("a.jpg", "Beach");
  addPicture("b.jpg", "Forest");
  PublishRun& r = app_->Run();
  // Titles and captions go with the items by position, so "Sand" belongs to the first picture.
  // They replace the heading only: the picture's file is still named after the item's own title,
  // Beach.jpg.
  r.pageTitles.Add(u"Sand", u"");
  r.pageTitles.Add(u"Trees", u"");
  r.pageCaptions.Add(u"Warm\nday", u"");
  // An empty caption still takes a place in the list. Its picture keeps the paragraph tag and the
  // four breaks, just without words between them.
  r.pageCaptions.Add(u"", u"");
  r.publicationDescription = u"Two weeks\naway";
  ASSERT_EQ(generate(), ui::kIdOk);
  // The rule stands between two pictures, not before the first or after the last. Line feeds in
  // the description and in a caption turn into break tags.
  EXPECT_EQ(page(),
            utf16Page(head() + "\rTwo weeks<BR>away\r<BR><BR><BR>\r" +
                      "<B>Sand</B><P>\r<IMG SRC=\"Beach.jpg\">\r<P>Warm<BR>day<BR><BR><BR><BR>" + "\r\r<hr>\r\r" +
                      "<B>Trees</B><P>\r<IMG SRC=\"Forest.jpg\">\r<P><BR><BR><BR><BR>" + "\r</BODY>\r</HTML>"));
}

TEST_F(Generation, KoreanHostsGetPagesInCodePage949) {
  // Writing under LocalMachine needs elevation. It is dropped again before the generation, which
  // then runs with ordinary rights.
  lx::setRegistryElevation(lx::RegistryElevation::Elevated);
  // The value is a 32-bit number stored low byte first, 0x0412, the Windows language identifier
  // for Korean. The length 4 is given because the string would otherwise end at its first zero
  // byte, after two bytes. The application already exists by now, so the language has to be looked
  // up after its construction.
  ASSERT_EQ(lx::registrySetValue(lx::RegistryRoot::LocalMachine, "Software\\Halvorn\\Quillmark\\Config", "Language",
                                 lx::kRegDword, std::string("\x12\x04\0\0", 4)),
            0);
  lx::setRegistryElevation(lx::RegistryElevation::NotElevated);
  app_->Options().linkStyle = kLinkHypertext;
  app_->Run().publicationTitle = u"\uC5EC\uB984";  // "summer"
  addPicture("a.jpg", "\uBC14\uB2E4");             // "sea"
  ASSERT_EQ(generate(), ui::kIdOk);
  // Web-safe names keep the letters: the item page is named by its title.
  const std::string title = u8(u"\uC5EC\uB984"), item = u8(u"\uBC14\uB2E4");
  const std::string expected = head(title) + "\r\r<a href=\"" + u8(PercentEncodePath(u(item + ".htm"))) + "\"><b>" +
                               item + "</b></a>" + "\r</BODY>\r</HTML>";
  EXPECT_EQ(page(), toCodePage(expected, "CP949"));
  // Shows that the conversion really changed the bytes. Without this, a page left in UTF-8 could
  // pass if the helper converted nothing.
  EXPECT_NE(page(), expected);
  EXPECT_EQ(lxtest::readFile(out() + "/" + item + ".htm"),
            toCodePage("<HTML><HEAD>\r<TITLE>" + item + "</TITLE></HEAD>\r<BODY>\r<H1>" + item +
                           "</H1>\r\r<IMG SRC=\"" + u8(PercentEncodePath(u(item + ".jpg"))) + "\">\r</BODY>\r</HTML>\r",
                       "CP949"));
}

TEST_F(Generation, MarkupInTitlesShowsAsTextAndAddressesArePercentEncoded) {
  app_->Options().linkStyle = kLinkHypertext;
  app_->Options().shortNames = false;
  app_->Run().publicationTitle = u"<b>Tom & \"Jerry\"</b>";
  addPicture("a.jpg", "x<script>");
  app_->Run().publicationDescription = u"<i>a</i>";
  ASSERT_EQ(generate(), ui::kIdOk);
  const std::string p = page();
  EXPECT_NE(p.find("<TITLE>&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;</TITLE>"), std::string::npos) << p;
  EXPECT_NE(p.find("<H1>&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;</H1>"), std::string::npos);
  EXPECT_NE(p.find("&lt;i&gt;a&lt;/i&gt;"), std::string::npos);
  EXPECT_NE(p.find("<b>x&lt;script&gt;</b>"), std::string::npos);
  // Searches for the raw tag, which the escaped title checked above does not contain.
  EXPECT_EQ(p.find("<script>"), std::string::npos);
  // "<", ">" are not web-safe, so the name is "xscript".
  EXPECT_NE(p.find("href=\"xscript.htm\""), std::string::npos);
}

TEST_F(Generation, AnExistingPageTakesTheContentAtItsLastClosingBodyTagOrAtItsEnd) {
  struct Case {
    std::string before, kept;
  };
  // The first case has two closing tags in different case: the cut is at the second, so "</BODY>x"
  // stays as content. What followed the cut is dropped and replaced by the generator's own
  // closing. A page without the tag loses nothing and is continued at its end.
  const Case cases[] = {
      {"<html><body>old</BODY>x</body>\r\n</html>", "<html><body>old</BODY>x"},
      {"<html><body>old</Body></html>", "<html><body>old"},
      {"<p>no closing tag", "<p>no closing tag"},
  };
  for (const Case& c : cases) {
    app_->Options().linkStyle = kLinkHypertext;
    app_->Options().modifyExistingPage = true;
    // One application serves all the cases, so the items of the round before are removed and the
    // next picture is marked as the first again. Otherwise the page would hold the earlier picture
    // too.
    app_->Run().items.clear();
    app_->Run().firstItem = true;
    const std::string existing = run_.dir().write("site/index.htm", c.before);
    app_->Run().pagePath = u(existing);
    addPicture("a.jpg", "Beach");
    ASSERT_EQ(generate(), ui::kIdOk) << c.before;
    // The page lies in another folder than the output folder: the links go there.
    EXPECT_EQ(page(), c.kept +
                          "\r<BR><BR><HR><BR>\r<BR><H1>Holiday</H1>\r\r<a href=\"../web/Beach.htm\"><b>Beach</b></a>" +
                          "\r</BODY>\r</HTML>")
        << c.before;
    // The item page and the picture must go before the next round. If Beach.htm were still there,
    // the new page would be named Beach1.htm and the expected link would be wrong.
    ASSERT_EQ(unlink((out() + "/Beach.htm").c_str()), 0);
    ASSERT_EQ(unlink((out() + "/Beach.jpg").c_str()), 0);
  }
}

TEST_F(Generation, AnExistingPageIsReadInItsOwnEncodingAndWrittenInOne) {
  // A page in UTF-16 keeps UTF-16 in every style.
  app_->Options().linkStyle = kLinkHypertext;
  app_->Options().modifyExistingPage = true;
  const std::string existing = run_.dir().write("site/index.htm", utf16Page("<body>caf\xC3\xA9</body>"));
  app_->Run().pagePath = u(existing);
  addPicture("a.jpg", "Beach");
  ASSERT_EQ(generate(), ui::kIdOk);
  EXPECT_EQ(page(),
            utf16Page("<body>caf\xC3\xA9\r<BR><BR><HR><BR>\r<BR><H1>Holiday</H1>\r\r<a href=\"../web/Beach.htm\">"
                      "<b>Beach</b></a>\r</BODY>\r</HTML>"));

  // A page in the code page becomes UTF-16 as a whole for the Embed style.
  app_->Options().linkStyle = kLinkEmbed;
  app_->Run().items.clear();
  app_->Run().firstItem = true;
  // Without the mark FF FE the page is read in the output code page. The expected text shows that
  // this is UTF-8 here: the two bytes C3 A9 become one letter before everything is written as
  // UTF-16.
  run_.dir().write("site/index.htm", "<body>caf\xC3\xA9</BODY></html>");
  // A title not used before, since the files of the first run are still in the output folder.
  addPicture("b.jpg", "Lake");
  ASSERT_EQ(generate(), ui::kIdOk);
  EXPECT_EQ(page(), utf16Page("<body>caf\xC3\xA9\r<BR><BR><HR><BR>\r<BR><H1>Holiday</H1><B>Lake</B><P>\r"
                              "<IMG SRC=\"../web/Lake.jpg\">\r</BODY>\r</HTML>"));
}

TEST_F(Generation, AnHtmlDocumentIsMergedIntoTheEmbeddedPageWithoutItsHead) {
  app_->Options().linkStyle = kLinkEmbed;
  const std::string doc =
      run_.dir().write("handoff/Report.htm",
                       "<HTML>\r\n<HEAD>\r\n<TITLE>Report</TITLE>\r\n</HEAD>\r\n<BODY>\r\n<P>Report text</P>\r\n"
                       "</BODY>\r\n<p>after</p>\r\n");
  // The page carries the default title, and the expected page accordingly has no heading above the
  // merged document.
  addPage(doc, text(kTextDefaultPageTitle));
  ASSERT_EQ(generate(), ui::kIdOk);
  // The merge closes the page; finishing then replaces that closing.
  EXPECT_EQ(page(), utf16Page(head() + "\r<BR>\r<HTML>\r</HEAD>\r<BODY>\r<P>Report text</P>\r" + "\r</BODY>\r</HTML>"));
}

TEST_F(Generation, AFailedRunLeavesTheExistingPageAsItWas) {
  app_->Options().linkStyle = kLinkThumbnail;
  app_->Options().modifyExistingPage = true;
  const std::string before = "<html><body>mine</body></html>";
  const std::string existing = run_.dir().write("site/index.htm", before);
  app_->Run().pagePath = u(existing);
  addPicture("a.jpg", "Beach");
  // The good picture comes first, so there is already content for the page when the second copy
  // fails. The existing page stays as it was only if nothing is written to it before all the items
  // have succeeded.
  addPage(run_.dir().file("handoff/missing.jpg"), "Gone");  // cannot be copied
  EXPECT_EQ(generate(), ui::kIdCancel);
  EXPECT_EQ(page(), before);
  ASSERT_EQ(run_.ui.boxes().size(), 1u);
  // rfind at position 0 compares the beginning only, since the message goes on after the loaded
  // text.
  EXPECT_EQ(run_.ui.boxes()[0].text.rfind(app_->LoadText(kTextCopyFailed), 0), 0u);
  // The mask 0xF0 picks the icon out of the message box style and leaves the buttons aside.
  EXPECT_EQ(run_.ui.boxes()[0].style & 0xF0, lx::MB_ICONWARNING);
}

// The worker's box needs the user-interface thread, while that thread, on Cancel, has to see the
// worker end. If it simply waited, each would wait for the other; it must go on serving the box.
// The box therefore still counts as shown, the result is Cancel and no main page is written.
TEST_F(Generation, CancelWhileTheWorkerShowsABoxEndsWithoutDeadlock) {
  addPage(run_.dir().file("handoff/missing.jpg"), "Gone");
  CGeneratePagesDlg dialog(*app_);
  run_.ui.setIdleLimit(std::chrono::seconds(10));
  run_.ui.expectDialog(kTemplateGenerateDialog, [](ui::DialogModel& model) {
    // The worker reaches its box and waits for the user-interface thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    model.userClicks(ui::kIdCancel);
  });
  EXPECT_EQ(run_.ui.runModal(dialog), ui::kIdCancel);
  ASSERT_EQ(run_.ui.boxes().size(), 1u);
  EXPECT_FALSE(exists(u8(app_->Run().pagePath)));
}

TEST_F(Generation, StatusShowsEachPageInTurn) {
  app_->Options().linkStyle = kLinkHypertext;
  addPicture("a.jpg", "Beach");
  CGeneratePagesDlg dialog(*app_);
  std::vector<std::u16string> statuses;
  struct Watch : ui::DialogView {
    CGeneratePagesDlg* d;
    std::vector<std::u16string>* seen;
    // Called when a control changes; reading the text back through the dialog gives what a user
    // would see at that moment.
    void controlChanged(int32_t id) override {
      if (id == kGenerateStatus) seen->push_back(d->text(id));
    }
    void captionChanged() override {}
    void focusChanged(int32_t) override {}
  } watch;
  // The two pointers have no initial value and controlChanged follows them, so they are set before
  // the view is attached.
  watch.d = &dialog;
  watch.seen = &statuses;
  dialog.setView(&watch);
  run_.ui.expectDialog(kTemplateGenerateDialog, [](ui::DialogModel&) {});
  ASSERT_EQ(run_.ui.runModal(dialog), ui::kIdOk);
  std::u16string writing = app_->LoadText(kTextWritingPage);
  // With a single item both inserts are 1.
  FormatMessageText(&writing, {u"1", u"1"});
  // The worker may have moved on by the time a status is shown; the last
  // one shown is the last one set.
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back(), writing);
  for (const std::u16string& status : statuses)
    EXPECT_TRUE(status == writing || status == app_->LoadText(kTextPreparing)) << u8(status);
  EXPECT_EQ(dialog.caption(), app_->LoadText(kTextDialogCaption));
}

TEST_F(Generation, APictureWhosePageExistsGetsANumberAndItsLinkFollows) {
  app_->Options().linkStyle = kLinkHypertext;
  run_.dir().write("web/Beach.htm", "someone else's");
  addPicture("a.jpg", "Beach");
  ASSERT_EQ(generate(), ui::kIdOk);
  EXPECT_EQ(lxtest::readFile(out() + "/Beach.htm"), "someone else's");
  // The page and the picture look for free names separately. Only Beach.htm is taken, so the page
  // becomes Beach1.htm while the picture it shows stays Beach.jpg.
  EXPECT_NE(lxtest::readFile(out() + "/Beach1.htm").find("<IMG SRC=\"Beach.jpg\">"), std::string::npos);
  EXPECT_NE(page().find("<a href=\"Beach1.htm\">"), std::string::npos);
}

TEST_F(Generation, StampsWithoutADpiTakeTheUpperBound) {
  HandoffItem& item = addPicture("a.jpg", "Beach", 100, 200);
  item.dpi = 0;
  // Overwrites the size of 666 x 1333 that addPicture worked out, so neither resolution nor page
  // size can give a scale. The stamp is then enlarged to the bound: the height 200 becomes 255,
  // and the width 100 * 255 / 200 = 127.5 is cut to 127.
  item.width = item.height = 0;
  ASSERT_EQ(generate(), ui::kIdOk);
  lxtest::JpegFrame stamp = lxtest::readJpegFrame(lxtest::readFile(out() + "/BeachTh.jpg"));
  ASSERT_TRUE(stamp.valid);
  EXPECT_EQ(stamp.height, 255);
  EXPECT_EQ(stamp.width, 100 * 255 / 200);
}

TEST_F(Generation, TheBackgroundIsCopiedUnlessReadOnlyAndARunKeepsWhatWasThere) {
  app_->Options().linkStyle = kLinkHypertext;
  const std::string background = run_.dir().file("bg/Blue sky.jpg");
  run_.dir().write("bg/.keep", "");
  ASSERT_TRUE(lxtest::makePicture(background, 20, 20));
  app_->Options().backgroundPath = u(background);
  app_->Options().backgroundName = u"Blue sky.jpg";
  addPicture("a.jpg", "Beach");
  ASSERT_EQ(generate(), ui::kIdOk);
  // The run writes the web-safe name back into the options: the space is dropped, and the pages
  // link to the name the copy really has.
  EXPECT_EQ(u8(app_->Options().backgroundName), "Bluesky.jpg");
  EXPECT_EQ(lxtest::readFile(out() + "/Bluesky.jpg"), lxtest::readFile(background));
  EXPECT_TRUE(madeByRun(out() + "/Bluesky.jpg"));
  EXPECT_NE(page().find("<BODY BACKGROUND=\"Bluesky.jpg\">"), std::string::npos);

  // Next run: the background there is read-only; it is kept and recorded, but
  // not as made by the run.
  fresh();
  app_->Options().linkStyle = kLinkHypertext;
  app_->Options().backgroundPath = u(background);
  app_->Options().backgroundName = u"Blue sky.jpg";
  // Replaces the copy left by the first run with other bytes, so a second copying would show. The
  // read-only mode set next is what makes the run keep it.
  run_.dir().write("web/Bluesky.jpg", "the site's own");
  chmod((out() + "/Bluesky.jpg").c_str(), 0444);
  addPicture("b.jpg", "Lake");
  ASSERT_EQ(generate(), ui::kIdOk);
  EXPECT_EQ(lxtest::readFile(out() + "/Bluesky.jpg"), "the site's own");
  // The helper also fails when there is no record, so this checks both that the file is listed and
  // that it is marked as not made by the run.
  EXPECT_FALSE(madeByRun(out() + "/Bluesky.jpg"));
}

TEST(GenerationPaths, TheRelativePathComparesWholeFolderNames) {
  struct Case {
    const char16_t* target;
    const char16_t* page;
    const char16_t* expected;
  };
  // "/web/pagesold/" begins with the letters of "/web/pages", so comparing characters instead of
  // whole folder names would take it for the page's own folder. A missing slash at the end makes
  // no difference. For "/other/" nothing is shared, and the page's folders web, pages and deep
  // give three steps up.
  const Case cases[] = {
      {u"/web/pics/", u"/web/pages/Page1.htm", u"../pics/"},
      {u"/web/pagesold/", u"/web/pages/Page1.htm", u"../pagesold/"},
      {u"/web/pages/img/", u"/web/pages/Page1.htm", u"img/"},
      {u"/web/pages/", u"/web/pages/Page1.htm", u""},
      {u"/web/pages", u"/web/pages/Page1.htm", u""},
      {u"/web/pages/a/b/", u"/web/pages/Page1.htm", u"a/b/"},
      {u"/other/", u"/web/pages/deep/Page1.htm", u"../../../other/"},
      {u"/web/Pages/", u"/web/pages/Page1.htm", u"../Pages/"},  // names are bytes
  };
  for (const Case& c : cases)
    EXPECT_EQ(u8(CGeneratePagesDlg::MakeRelativePath(c.target, c.page)), u8(c.expected)) << u8(c.target);
}

TEST(GenerationPaths, TheLastClosingBodyTagIsFoundInAnyCase) {
  struct Case {
    const char16_t* text;
    size_t expected;
  };
  // In the second case the first tag starts at 7 and is 7 long, then comes "b", so the last tag
  // starts at 15. "</body" lacks its ">" and is no tag, so the result is the length, 6.
  const Case cases[] = {
      {u"<body>a</body>", 7}, {u"<BODY>a</BODY>b</Body>c", 15}, {u"no tag", 6}, {u"", 0}, {u"</body", 6},
      {u"</bOdY>", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CGeneratePagesDlg::ClosingBodyTagOffset(c.text), c.expected) << u8(c.text);
}

TEST(GenerationPaths, TheBodyTagIsFoundAcrossBlocks) {
  // Carried from one call to the next, so it must be 0 before a new text begins.
  int32_t matched = 0;
  const char first[] = "<html><bo";
  const char second[] = "dy bgcolor=red>";
  EXPECT_EQ(CGeneratePagesDlg::FindBodyTag(first, 9, "<body", &matched, 5, false), -1);
  EXPECT_EQ(matched, 3);
  // The three characters "<bo" were matched in the first block, and "dy" completes the pattern.
  // The offset counts in the second block alone: 2.
  EXPECT_EQ(CGeneratePagesDlg::FindBodyTag(second, 15, "<body", &matched, 5, false), 2);
  matched = 0;
  // The second "<" breaks the match begun by the first but must itself count as a new beginning,
  // or the tag would be missed.
  EXPECT_EQ(CGeneratePagesDlg::FindBodyTag("<<BODY", 6, "<body", &matched, 5, false), 6);
  matched = 0;
  EXPECT_EQ(CGeneratePagesDlg::FindBodyTag("<BODY", 5, "<body", &matched, 5, true), -1);
}

}  // namespace

namespace {

// The same fixture under another suite name, for the tests of the copied item files.
class ItemFiles : public Generation {};

TEST_F(ItemFiles, NamesThatClashGetNumbers) {
  struct Case {
    std::string base;
    bool shortNames;
    std::vector<std::string> there;  // in the output folder already
    std::string expected;
  };
  // With long names the number is added at the end: Summer1 becomes Summer11. Short names stay
  // within eight characters, so the number takes the place of the last ones: ABCDEFGH gives
  // ABCDEFG1, and once 1 to 9 are taken two letters give way for ABCDEF10.
  const Case cases[] = {
      {"Summer1", false, {}, "Summer1"},
      {"Summer1", false, {"Summer1.jpg"}, "Summer11"},
      {"ABCDEFGH", true, {"ABCDEFGH.jpg"}, "ABCDEFG1"},
      {"ABCDEFGH",
       true,
       {"ABCDEFGH.jpg", "ABCDEFG1.jpg", "ABCDEFG2.jpg", "ABCDEFG3.jpg", "ABCDEFG4.jpg", "ABCDEFG5.jpg", "ABCDEFG6.jpg",
        "ABCDEFG7.jpg", "ABCDEFG8.jpg", "ABCDEFG9.jpg"},
       "ABCDEF10"},
      {"ABCDEFGHIJ", false, {"ABCDEFGHIJ.jpg"}, "ABCDEFGHIJ1"},
  };
  const std::string source = run_.dir().write("handoff/p.jpg", "picture bytes");
  for (const Case& c : cases) {
    fresh();
    // A folder for each case, so that files copied by an earlier one do not count as clashes.
    lxtest::TempDir web;
    app_->Options().outputFolder = u(web.path() + "/");
    app_->Options().shortNames = c.shortNames;
    for (const std::string& name : c.there) web.write(name, "there before");
    CGeneratePagesDlg dialog(*app_);
    std::u16string base = u(c.base);
    // The extension is passed with its dot here, unlike the one in PreparedItem. The base name
    // goes in as wished and comes back as the name really used.
    ASSERT_TRUE(dialog.CopyItemFile(u(source), app_->Options().outputFolder, &base, u".jpg")) << c.base;
    EXPECT_EQ(u8(base), c.expected);
    EXPECT_EQ(lxtest::readFile(web.file(c.expected + ".jpg")), "picture bytes");
    for (const std::string& name : c.there) EXPECT_EQ(lxtest::readFile(web.file(name)), "there before");
  }
}

TEST_F(ItemFiles, TwoPicturesWhoseTitlesAreAlikeBothGetFiles) {
  app_->Options().linkStyle = kLinkHypertext;
  // Brackets and spaces are not web-safe, so both titles shorten to Summer1 and the second picture
  // has to move on to Summer11.
  addPicture("a.jpg", "Summer (1)");
  addPicture("b.jpg", "Summer 1");
  ASSERT_EQ(generate(), ui::kIdOk);
  EXPECT_EQ(lxtest::readFile(out() + "/Summer1.jpg"), lxtest::readFile(run_.dir().file("handoff/a.jpg")));
  EXPECT_EQ(lxtest::readFile(out() + "/Summer11.jpg"), lxtest::readFile(run_.dir().file("handoff/b.jpg")));
  EXPECT_NE(page().find("<a href=\"Summer1.htm\">"), std::string::npos);
  EXPECT_NE(page().find("<a href=\"Summer11.htm\">"), std::string::npos);
}

// A document Doc.htm with its rendition folder Doc_Dir beside it.
struct Rendition {
  std::string doc;
  // The files tie the names together on purpose: Doc001 begins with the folder's base name, the
  // index links back to ../Doc.htm, and the document links into the folder. Renaming the folder
  // therefore has to change file names and links in both directions.
  void make(const lxtest::TempDir& dir) {
    doc = dir.write("handoff/Doc.htm", "<html><body><a href=\"Doc_Dir/index.htm\">Doc</a></body></html>\n");
    dir.write("handoff/Doc_Dir/index.htm",
              "<html><BODY><a href=\"Doc001.htm\">1</a><a href=\"../Doc.htm\">all</a></BODY></html>\n");
    dir.write("handoff/Doc_Dir/Doc001.htm", "<html><body><IMG src=\"Doc001.gif\"></body></html>\n");
    dir.write("handoff/Doc_Dir/Doc001.gif", "GIF89a");
  }
};

TEST_F(ItemFiles, ARenditionWhoseFolderIsThereIsPublishedUnderTheNextNumber) {
  app_->Options().linkStyle = kLinkHypertext;
  Rendition r;
  r.make(run_.dir());
  // Takes the folder name, so the rendition must go to Doc_01_Dir. In the files the base Doc
  // becomes Doc_01, which turns Doc001.gif into Doc_01001.gif.
  run_.dir().write("web/Doc_Dir/index.htm", "an older publication");
  HandoffItem& item = addPage(r.doc, "Doc");
  item.folder = u"Doc_Dir";
  item.ocrApplication = u"Quillmark";
  ASSERT_EQ(generate(), ui::kIdOk);

  const HandoffItem& done = app_->Run().items[0];
  EXPECT_EQ(u8(done.publishedFolder), "Doc_01_Dir");
  EXPECT_EQ(lxtest::readFile(out() + "/Doc_Dir/index.htm"), "an older publication");
  // Files named after the folder are renamed with it, and the pages say so.
  EXPECT_EQ(lxtest::readFile(out() + "/Doc_01_Dir/Doc_01001.gif"), "GIF89a");
  EXPECT_EQ(lxtest::readFile(out() + "/Doc_01_Dir/Doc_01001.htm"),
            utf16Page("<html><body><IMG src=\"Doc_01001.gif\"></body></html>\r"));
  // The page is UTF-16 on disk, so the link is searched for as its little-endian bytes.
  EXPECT_NE(lxtest::readFile(out() + "/Doc_01_Dir/index.htm").find(lx::utf16ToLeBytes(u"../Doc_01_Dir.htm")),
            std::string::npos);
  // These button pictures are not among the files make() wrote; the generation adds them.
  for (const char* picture : {"index.gif", "but-next.gif", "but-prev.gif", "but-blank.gif"})
    EXPECT_TRUE(exists(out() + "/Doc_01_Dir/" + picture)) << picture;
  EXPECT_NE(page().find("<a href=\"Doc_01_Dir/index.htm\"><b>Doc</b></a>"), std::string::npos) << page();
  // What was copied left the host's folder.
  EXPECT_FALSE(exists(run_.dir().file("handoff/Doc_Dir")));
  EXPECT_EQ(u8(app_->Run().temporaryFolder), out() + "/Doc_01_Dir");
}

TEST_F(ItemFiles, ARenditionFileThatIsThereIsReplacedOnlyWhenTheUserSaysSo) {
  struct Case {
    int32_t answer;
    int32_t result;
    std::string indexAfter;
  };
  // Yes replaces the file. No keeps it and still returns true, so a run would go on, with copied
  // left false. Cancel also keeps it but returns false. The result column stands for that return
  // value, as no dialog is run here.
  const Case cases[] = {
      {lx::IDYES, ui::kIdOk, "new"},
      {lx::IDNO, ui::kIdOk, "old"},
      {lx::IDCANCEL, ui::kIdCancel, "old"},
  };
  for (const Case& c : cases) {
    fresh();
    app_->Options().linkStyle = kLinkHypertext;
    const std::string doc = run_.dir().write("handoff/Doc.htm", "<html><body>Doc</body></html>\n");
    run_.dir().write("handoff/Pics/index.htm", "new");
    HandoffItem& item = addPage(doc, "Doc");
    item.folder = u"Pics";
    CGeneratePagesDlg dialog(*app_);
    lxtest::TempDir web;
    web.write("Pics/index.htm", "old");
    std::u16string target = u(web.file("Pics/index.htm"));
    run_.ui.answerBox(c.answer);
    bool copied = false;
    const bool ok = dialog.CopyRenditionFile(u(run_.dir().file("handoff/Pics/index.htm")), target, u"Pics", &copied);
    EXPECT_EQ(ok, c.result == ui::kIdOk) << c.answer;
    EXPECT_EQ(copied, c.answer == lx::IDYES);
    EXPECT_EQ(lxtest::readFile(web.file("Pics/index.htm")), c.indexAfter) << c.answer;
    // The boxes of the earlier rounds stay in the list, so the question just asked is the last
    // one.
    const size_t boxes = run_.ui.boxes().size();
    ASSERT_GE(boxes, 1u);
    std::u16string question = app_->LoadText(kTextRenditionExists);
    EXPECT_EQ(run_.ui.boxes()[boxes - 1].text, lx::formatText(question, {target}));
    EXPECT_EQ(run_.ui.boxes()[boxes - 1].style & 0xF, lx::MB_YESNOCANCEL);
  }
}

TEST_F(ItemFiles, TheBodyTagSplitAcrossTwoBlocksGetsTheBackground) {
  app_->Options().backgroundName = u"sky.jpg";
  // The 6 characters of "<html>", 19991 spaces and "<bo" make exactly 20000, so "dy" starts the
  // second block.
  std::string html = "<html>" + std::string(20000 - 6 - 3, ' ') + "<bo" + "dy text=red>words</body></html>";
  ASSERT_EQ(html.substr(19997, 3), "<bo");
  const std::string source = run_.dir().write("handoff/big.htm", html);
  CGeneratePagesDlg dialog(*app_);
  ASSERT_TRUE(dialog.CopyHtmlWithBackground(u(source), u(out() + "/big.htm")));
  std::string expected = html;
  // The tag name ends at 20000 + 2, and the attribute goes in there, ahead of the tag's own
  // attributes. The other bytes stay as they were, without a change of encoding.
  expected.insert(20002, " BACKGROUND = \"../sky.jpg\"");
  EXPECT_EQ(lxtest::readFile(out() + "/big.htm"), expected);
}

TEST_F(ItemFiles, AnHtmlDocumentInTheThumbnailStyleIsNotCopied) {
  const std::string doc = run_.dir().write("handoff/Notes.htm", "<html><body>notes</body></html>");
  addPage(doc, "Notes");
  CGeneratePagesDlg dialog(*app_);
  PreparedItem item;
  // The index counts from 0, although the page number in the item counts from 1. The names and the
  // kind are filled in even though nothing is copied.
  ASSERT_TRUE(dialog.PrepareItem(0, &item));
  EXPECT_EQ(item.kind, ItemKind::Html);
  EXPECT_EQ(u8(item.fileName), "Notes.htm");
  EXPECT_FALSE(exists(out() + "/Notes.htm"));
  EXPECT_EQ(app_->Run().generatedFiles.GetCount(), 1);  // the page alone
}

TEST_F(ItemFiles, AnHtmlDocumentKeepsItsWordsWhenNothingWasPublishedUnderAnotherName) {
  app_->Options().linkStyle = kLinkHypertext;
  // The text contains the document's own name. Nothing was renamed, so the word must not be
  // replaced; just the encoding and the line end change.
  const std::string doc = run_.dir().write("handoff/Report.htm", "<html><body>Report of the year</body></html>\n");
  addPage(doc, "Report");
  ASSERT_EQ(generate(), ui::kIdOk);
  EXPECT_EQ(lxtest::readFile(out() + "/Report.htm"), utf16Page("<html><body>Report of the year</body></html>\r"));
}

TEST_F(ItemFiles, ALinkInTheRenditionIsCopiedAsNothingAndStaysInTheHostsFolder) {
  app_->Options().linkStyle = kLinkHypertext;
  Rendition r;
  r.make(run_.dir());
  const std::string secret = run_.dir().write("elsewhere/secret.txt", "not for the web");
  // The link points outside the rendition folder, so following it would publish a file that does
  // not belong to the document.
  ASSERT_EQ(symlink(secret.c_str(), run_.dir().file("handoff/Doc_Dir/link.txt").c_str()), 0);
  HandoffItem& item = addPage(r.doc, "Doc");
  item.folder = u"Doc_Dir";
  ASSERT_EQ(generate(), ui::kIdOk);
  EXPECT_FALSE(exists(out() + "/Doc_Dir/link.txt"));
  // Copied files are removed from the host's folder, but the link was not copied and stays. The
  // check after this one shows that its target was not touched either.
  EXPECT_TRUE(exists(run_.dir().file("handoff/Doc_Dir/link.txt")));
  EXPECT_EQ(lxtest::readFile(secret), "not for the web");
  EXPECT_TRUE(exists(out() + "/Doc_Dir/Doc001.gif"));
}

}  // namespace
