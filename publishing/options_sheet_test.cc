/*
 * Drives the options sheet the way a user would, through a scripted user interface, and checks the
 * options, controls and message boxes that result. The fixture sets up the resource library and
 * the application's folders, runs a sheet modally with a script, and hands out the boxes not
 * looked at yet. Most tests walk a table of cases, each with its own sheet over the application's
 * options. They cover client versions, the checks made when a page is left, the recorded tab,
 * background pictures, help and the fitting of previews.
 */
#include "publishing/options_sheet.h"

#include <sys/stat.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "platform/profile_ini.h"
#include "platform/resource_strings.h"
#include "platform/unicode_text.h"
#include "publishing/file_info_page.h"
#include "publishing/format_page.h"
#include "publishing/pennon_ids.h"
#include "publishing/publish_page.h"
#include "publishing/sitecaster_app.h"
#include "support/publisher_run.h"
#include "support/test_pictures.h"

namespace {

using lxtest::PublisherRun;

std::string programFolder() { return lxtest::programFolderOf(PENNON_LIBRARY); }
std::u16string u(const std::string& s) { return lxtest::u16(s); }
using lxtest::u8;

// Holds one publisher run and the application obtained from it. app_ is a plain pointer to the
// object that run_ returns by reference, so the fixture does not own it separately.
class Sheet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lx::setResourceLibrary(PENNON_LIBRARY));
    app_ = &run_.app(u"-prefs");
    PublishOptions& o = app_->Options();
    o.outputFolder = u(run_.dir().file("web"));
    o.backgroundsFolder = u(run_.dir().file("backgrounds") + "/");
    o.previewsFolder = u(programFolder() + "/Sitecaster/Previews");
    o.hyperlinkPreview = u"hyperlnk.bmp";
    o.thumbnailPreview = u"thumb.bmp";
    o.embedPreview = u"embed.bmp";
    // The file is written to make the folder exist. It does not turn up among the listed
    // backgrounds, as the list test shows.
    run_.dir().write("backgrounds/.keep", "");
  }
  void TearDown() override {
    // Faults noted by the scripted interface are reported after the test's body, and each one
    // fails the test.
    for (const std::string& fault : run_.ui.faults()) ADD_FAILURE() << fault;
    lx::setResourceLibrary("");
  }
  // Runs the sheet with script acting as the user; the sheet's result.
  int32_t run(const std::function<void(COptionsSheet&)>& script, FileVersionProvider versions = nullptr) {
    // Every run builds a new sheet over the same options, so a value stored by one run can be seen
    // by the next.
    COptionsSheet sheet(*app_, std::move(versions));
    run_.ui.expectDialog(kTemplateOptionsSheet, [&](ui::DialogModel& model) {
      // The model is the sheet given to runModal below, which is why the downcast holds.
      script(static_cast<COptionsSheet&>(model));
      // A script that leaves the sheet open, for instance after a refused OK, gets a Cancel here
      // so that the modal run can end.
      if (!model.ended()) model.userClicks(ui::kIdCancel);
    });
    return run_.ui.runModal(sheet);
  }
  // The texts of the boxes shown since the last call.
  std::vector<std::u16string> newBoxes() {
    // seen_ moves past the boxes handed out, so a second call with no box shown in between gives
    // an empty list. Tests that read run_.ui.boxes() directly do not move it.
    std::vector<std::u16string> texts;
    for (size_t i = seen_; i < run_.ui.boxes().size(); ++i) texts.push_back(run_.ui.boxes()[i].text);
    seen_ = run_.ui.boxes().size();
    return texts;
  }
  std::u16string text(uint32_t id) const { return app_->LoadText(id); }

  PublisherRun run_{programFolder()};
  CSitecasterApp* app_ = nullptr;
  size_t seen_ = 0;
};

TEST(SheetClient, VersionsAbove3_0_0_39AreSupported) {
  struct Case {
    FileVersion version;
    bool supported;
  };
  const Case cases[] = {
      {{3, 0, 0, 39}, false}, {{3, 0, 0, 40}, true},  {{3, 0, 1, 0}, true},  {{3, 1, 0, 0}, true},
      {{4, 0, 0, 0}, true},   {{2, 9, 9, 99}, false}, {{3, 0, 0, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(COptionsSheet::IsSupportedAolClient(c.version), c.supported)
        << c.version.major << "." << c.version.minor << "." << c.version.build << "." << c.version.revision;
}

TEST_F(Sheet, TheOnlineServiceIsOfferedOnlyWithASupportedClient) {
  ASSERT_TRUE(lx::writeProfileString(lx::winIniPath(), "WAOL", "AppPath", "/opt/service"));
  struct Case {
    FileVersion version;
    bool enabled;
  };
  for (const Case& c : {Case{{3, 0, 0, 39}, false}, Case{{3, 0, 0, 40}, true}}) {
    std::u16string asked;
    run(
        [&](COptionsSheet& sheet) {
          EXPECT_EQ(sheet.PublishPage().enabled(kRadioOnline), c.enabled);
          EXPECT_EQ(sheet.PublishPage().enabled(kScreenName), false);  // LAN: off in any case
        },
        [&](const std::u16string& program, FileVersion* version) {
          asked = program;
          *version = c.version;
          return true;
        });
    // The folder written to the profile above must come back joined to the client's program name,
    // so this checks both the reading and the joining.
    EXPECT_EQ(u8(asked), "/opt/service/waol.exe");
  }
  // Without a provider there is no client.
  run([](COptionsSheet& sheet) { EXPECT_FALSE(sheet.PublishPage().enabled(kRadioOnline)); });
}

// Goes from LAN to FTP, back to LAN and then online within one sheet, because each step depends on
// what the step before left behind. The extension starts as .html so that the change to .htm by
// the online method can be seen.
TEST_F(Sheet, ChangingTheMethodSetsWhatCanBeUsed) {
  ASSERT_TRUE(lx::writeProfileString(lx::winIniPath(), "WAOL", "AppPath", "/opt/service"));
  app_->Options().launch = kLaunchEditor;
  app_->Options().htmlEditorPath = u"/bin/true";
  app_->Options().htmlExtension = u".html";
  run(
      [&](COptionsSheet& sheet) {
        CPublishPage& page = sheet.PublishPage();
        EXPECT_TRUE(page.checked(kRadioEditor));
        EXPECT_FALSE(page.enabled(kFtpServer));
        page.userChecks(kRadioFtp, true);
        EXPECT_EQ(app_->Options().method, kMethodFtp);
        // FTP rules out both launch programs, and the page shows no launch. The stored launch is
        // not overwritten by this, which is why the editor is checked again once LAN is chosen.
        EXPECT_FALSE(page.enabled(kRadioBrowser));
        EXPECT_FALSE(page.enabled(kRadioEditor));
        EXPECT_TRUE(page.checked(kRadioNoLaunch));
        EXPECT_TRUE(page.enabled(kFtpServer));
        EXPECT_FALSE(page.enabled(kScreenName));
        page.userChecks(kRadioLan, true);
        EXPECT_TRUE(page.enabled(kRadioEditor));
        EXPECT_TRUE(page.checked(kRadioEditor));  // the stored choice again
        EXPECT_FALSE(page.enabled(kFtpServer));
        page.userChecks(kRadioOnline, true);
        EXPECT_EQ(u8(app_->Options().htmlExtension), ".htm");
        EXPECT_TRUE(app_->Options().shortNames);
        EXPECT_TRUE(page.enabled(kScreenName));
        // Leaving the page with the online method needs a screen name; without one the tab change
        // below would be refused.
        page.userTypes(kScreenName, u"ann");
        app_->Options().launch = kLaunchNone;
        sheet.userSelectsTab(1);
        ASSERT_EQ(sheet.ActiveIndex(), 1);
        CFileInfoPage& output = sheet.FileInfoPage();
        EXPECT_EQ(u8(output.text(kHtmlExtension)), ".htm");
        EXPECT_TRUE(output.checked(kShortNames));
        // The online method fixes the extension and the short names, so the controls that could
        // change them are off on the output page too.
        for (int32_t id : {kHtmlExtension, kShortNames, kExtensionButton, kExtensionLabel})
          EXPECT_FALSE(output.enabled(id)) << id;
      },
      [](const std::u16string&, FileVersion* version) {
        *version = {4, 0, 0, 0};
        return true;
      });
  // Neither the method changes nor leaving the page may have brought up a warning.
  EXPECT_TRUE(newBoxes().empty());
}

// Each row leaves one requirement unmet and expects its warning. The FTP rows build on each other:
// first the server is missing, then with a server the user, then with a user the password to
// remember. An anonymous login lifts the need for a user.
TEST_F(Sheet, ThePublishingPageIsCheckedInItsOrder) {
  ASSERT_TRUE(lx::writeProfileString(lx::winIniPath(), "WAOL", "AppPath", "/opt/service"));
  struct Case {
    std::string name;
    std::function<void(CPublishPage&)> act;
    uint32_t refused;  // 0: the page may be left
  };
  const Case cases[] = {
      {"ftp without server", [](CPublishPage& p) { p.userChecks(kRadioFtp, true); }, kTextNoServer},
      {"ftp without user",
       [](CPublishPage& p) {
         p.userChecks(kRadioFtp, true);
         p.userTypes(kFtpServer, u"ftp.example.org");
       },
       kTextNoUser},
      {"anonymous needs no user",
       [](CPublishPage& p) {
         p.userChecks(kRadioFtp, true);
         p.userTypes(kFtpServer, u"ftp.example.org");
         p.userChecks(kAnonymous, true);
       },
       0},
      {"remembered password missing",
       [](CPublishPage& p) {
         p.userChecks(kRadioFtp, true);
         p.userTypes(kFtpServer, u"ftp.example.org");
         p.userTypes(kFtpUser, u"ann");
         p.userChecks(kRememberPassword, true);
       },
       kTextNoPassword},
      {"editor without path",
       [](CPublishPage& p) {
         p.userTypes(kEditorPath, u"");
         p.userChecks(kRadioEditor, true);
       },
       kTextNoEditor},
      {"online without screen name", [](CPublishPage& p) { p.userChecks(kRadioOnline, true); }, kTextNoScreenName},
      {"lan", [](CPublishPage& p) { p.userChecks(kRadioBrowser, true); }, 0},
  };
  for (const Case& c : cases) {
    // Called by hand for each case, on top of the framework's own call, to set the folders and
    // preview names again before the sheet opens.
    SetUp();
    run(
        [&](COptionsSheet& sheet) {
          c.act(sheet.PublishPage());
          // Choosing another tab makes the page check itself. A refusal keeps page 0 active;
          // otherwise page 2 opens.
          sheet.userSelectsTab(2);
          EXPECT_EQ(sheet.ActiveIndex(), c.refused ? 0 : 2) << c.name;
        },
        [](const std::u16string&, FileVersion* version) {
          *version = {4, 0, 0, 0};
          return true;
        });
    std::vector<std::u16string> boxes = newBoxes();
    if (c.refused) {
      ASSERT_EQ(boxes.size(), 1u) << c.name;
      EXPECT_EQ(boxes[0], text(c.refused)) << c.name;
      // The mask keeps just the icon bits of the style, so the buttons of the box play no part in
      // the comparison.
      EXPECT_EQ(run_.ui.boxes().back().style & 0xF0, lx::MB_ICONWARNING);
    } else {
      EXPECT_TRUE(boxes.empty()) << c.name;
    }
  }
}

// Typing a path is enough to choose the editor as the launch program, but the warning waits until
// the focus moves to another control.
TEST_F(Sheet, AMissingEditorIsSaidWhenItsEditIsLeft) {
  run([&](COptionsSheet& sheet) {
    sheet.PublishPage().userTypes(kEditorPath, u(run_.dir().file("no-such-editor")));
    EXPECT_EQ(app_->Options().launch, kLaunchEditor);
    sheet.PublishPage().userFocuses(kFtpFolder);
  });
  // Exactly one box is expected, so the Cancel that run adds must not warn a second time. The path
  // stays stored in spite of the warning.
  EXPECT_EQ(newBoxes(), std::vector<std::u16string>{text(kTextEditorMissing)});
  EXPECT_EQ(u8(app_->Options().htmlEditorPath), run_.dir().file("no-such-editor"));
}

// The rows follow the order of the checks: a folder, a full path for it, a page to modify, a
// usable page. "index" and "site/index.htm" fail because they are not full paths, and
// site/missing.htm because no such file exists.
TEST_F(Sheet, TheOutputPageIsCheckedInItsOrder) {
  const std::string existing = run_.dir().write("site/index.htm", "<html></html>");
  struct Case {
    std::string folder, page;
    bool modify;
    uint32_t refused;
  };
  const Case cases[] = {
      {"", "", false, kTextNoOutputFolder},
      {"web", "", false, kTextFolderNotFull},
      {"/srv/web", "", false, 0},
      {"/srv/web", "", true, kTextNoPageToModify},
      {"/srv/web", "index", true, kTextPageNotValid},
      {"/srv/web", "site/index.htm", true, kTextPageNotValid},
      {"/srv/web", run_.dir().file("site/missing.htm"), true, kTextPageNotValid},
      {"/srv/web", existing, true, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    // Emptied before the sheet opens, so that the check at the end of the loop shows the default
    // coming back for refused and accepted pages alike.
    app_->Options().htmlExtension = u"";
    run([&](COptionsSheet& sheet) {
      sheet.userSelectsTab(1);
      CFileInfoPage& page = sheet.FileInfoPage();
      page.userTypes(kOutputFolder, u(c.folder));
      page.userChecks(c.modify ? kRadioModifyPage : kRadioNewPage, true);
      if (!c.page.empty()) page.userTypes(kPageToModify, u(c.page));
      // Going back to the first tab sets off the checks; a refusal leaves tab 1 active.
      sheet.userSelectsTab(0);
      EXPECT_EQ(sheet.ActiveIndex(), c.refused ? 1 : 0) << c.folder << " " << c.page;
    });
    std::vector<std::u16string> boxes = newBoxes();
    if (c.refused) {
      ASSERT_EQ(boxes.size(), 1u) << c.folder << " " << c.page;
      EXPECT_EQ(boxes[0], text(c.refused)) << c.folder << " " << c.page;
    } else {
      EXPECT_TRUE(boxes.empty()) << c.folder << " " << c.page;
      // Once the page is accepted, the folder typed is found in lanFolder as well.
      EXPECT_EQ(u8(app_->Options().lanFolder), c.folder);
    }
    EXPECT_EQ(u8(app_->Options().htmlExtension), ".htm");  // an empty extension is the default
  }
}

// With the thumbnail style 0 and 11 are refused and 10 is accepted, and text that is no number is
// refused too. With another style the same bad entries do no harm and the sheet closes.
TEST_F(Sheet, ThumbnailsPerRowAreCheckedOnlyForTheThumbnailStyle) {
  struct Case {
    std::u16string typed;
    int32_t style;
    bool refused;
  };
  const Case cases[] = {
      {u"0", kRadioThumbnail, true},  {u"11", kRadioThumbnail, true}, {u"abc", kRadioThumbnail, true},
      {u"0", kRadioHypertext, false}, {u"abc", kRadioEmbed, false},   {u"10", kRadioThumbnail, false},
      {u"4", kRadioThumbnail, false},
  };
  for (const Case& c : cases) {
    SetUp();
    run([&](COptionsSheet& sheet) {
      sheet.userSelectsTab(2);
      CFormatPage& page = sheet.FormatPage();
      page.userTypes(kThumbnailsPerRow, c.typed);  // typing chooses thumbnails
      EXPECT_TRUE(page.checked(kRadioThumbnail));
      // The style comes after the typing, because typing a number switches to thumbnails and would
      // undo a style chosen earlier.
      page.userChecks(c.style, true);
      sheet.userClicks(ui::kIdOk);
      // OK ends the sheet only if the page accepts its entry; a refused sheet is still open here.
      EXPECT_EQ(sheet.ended(), !c.refused) << u8(c.typed);
    });
    std::vector<std::u16string> boxes = newBoxes();
    EXPECT_EQ(boxes.size(), c.refused ? 1u : 0u) << u8(c.typed);
    if (c.refused && !boxes.empty()) {
      EXPECT_EQ(boxes[0], text(kTextThumbnailsPerRow));
    }
    if (!c.refused && c.style == kRadioThumbnail) {
      // Only accepted thumbnail rows get here, so std::stoi never meets "abc", on which it would
      // throw.
      EXPECT_EQ(app_->Options().thumbnailsPerRow, std::stoi(u8(c.typed)));
    }
  }
}

TEST_F(Sheet, OkRecordsTheTabShown) {
  // The first run stores the tab that is open at OK. The second starts from a stored 1 and shows
  // that the sheet opens there.
  EXPECT_EQ(run([](COptionsSheet& sheet) {
              sheet.userSelectsTab(2);
              sheet.userClicks(ui::kIdOk);
            }),
            ui::kIdOk);
  EXPECT_EQ(app_->Options().tab, 2);
  app_->Options().tab = 1;
  run([](COptionsSheet& sheet) { EXPECT_EQ(sheet.ActiveIndex(), 1); });
}

// Adds three files to a folder that already has two of the names. a.gif is new and is copied
// without a question, c.gif is replaced after Yes, and Cancel at d.gif keeps the old file.
TEST_F(Sheet, BackgroundsAreListedPreviewedAndAddedWithAQuestionForEachNameThere) {
  ASSERT_TRUE(lxtest::makePicture(run_.dir().file("backgrounds/wide.jpg"), 200, 100));
  ASSERT_TRUE(lxtest::makePicture(run_.dir().file("backgrounds/b.jpg"), 10, 10));
  // Plain text stands in for these pictures, so reading the files afterwards tells whether each
  // was replaced.
  run_.dir().write("backgrounds/c.gif", "old c");
  run_.dir().write("backgrounds/d.gif", "old d");
  for (const char* name : {"new/a.gif", "new/c.gif", "new/d.gif"}) run_.dir().write(name, "new");
  app_->Options().backgroundFile = u"wide.jpg";
  // The file choice and the box answers are queued before the sheet runs, in the order in which
  // they will be asked for.
  run_.ui.answerFileDialog(
      {true, {u(run_.dir().file("new/a.gif")), u(run_.dir().file("new/c.gif")), u(run_.dir().file("new/d.gif"))}});
  run_.ui.answerBox(lx::IDYES);     // c.gif: replaced
  run_.ui.answerBox(lx::IDCANCEL);  // d.gif: adding stops
  run([&](COptionsSheet& sheet) {
    sheet.userSelectsTab(2);
    CFormatPage& page = sheet.FormatPage();
    // The entry for no background comes first, then the .jpg files, then the .gif files, so
    // wide.jpg from the options has index 2.
    const std::vector<std::u16string> listed = page.control(kBackgroundList).items;
    EXPECT_EQ(listed,
              (std::vector<std::u16string>{text(kTextNoBackground), u"b.jpg", u"wide.jpg", u"c.gif", u"d.gif"}));
    EXPECT_EQ(page.selection(kBackgroundList), 2);
    // Twice as wide as high in a square: full width, half height, centred.
    const ui::Rect area = CFormatPage::kPreviewArea;
    ASSERT_TRUE(page.Preview().HasPicture());
    const int32_t side = area.right - area.left;
    EXPECT_EQ(page.Preview().Picture().width, side);
    EXPECT_EQ(page.Preview().Picture().height, side / 2);
    // The picture takes half the height of the square, which leaves side / 2 free; half of that,
    // side / 4, lies above it.
    EXPECT_EQ(page.Preview().Place().top, area.top + side / 4);
    EXPECT_EQ(page.Preview().Picture().headerSize, 40u);
    // Three bytes for each pixel with no padding between rows: a side of 100 would give 100 * 50 *
    // 3 = 15000 bytes.
    EXPECT_EQ(page.Preview().Picture().rgb.size(), static_cast<size_t>(side * side / 2 * 3));
    EXPECT_TRUE(page.visible(kBackgroundPreview));
    // The control draws that picture itself, at its own size and place.
    ui::DrawnPicture drawn;
    ASSERT_TRUE(page.DrawnPictureOf(kBackgroundPreview, &drawn));
    // Compares addresses, not contents: the drawn picture borrows the preview's buffer and is
    // usable only as long as the preview keeps it.
    EXPECT_EQ(drawn.rgb, page.Preview().Picture().rgb.data());
    EXPECT_EQ(drawn.width, side);
    EXPECT_EQ(drawn.height, side / 2);
    // The preview's place is measured in the same coordinates as the area, the drawn place from
    // the control's own corner, hence the subtraction.
    EXPECT_EQ(drawn.place.left, page.Preview().Place().left - area.left);
    EXPECT_EQ(drawn.place.top, page.Preview().Place().top - area.top);
    EXPECT_EQ(drawn.place.bottom - drawn.place.top, side / 2);
    EXPECT_FALSE(page.DrawnPictureOf(kStylePreview, &drawn));

    page.userClicks(kAddBackgrounds);
    // Five entries were listed before. c.gif was one of them, so replacing it adds no second
    // entry.
    EXPECT_EQ(page.control(kBackgroundList).items.size(), 6u);  // a.gif joined
    page.userSelects(kBackgroundList, 0);
    // Choosing the first entry clears the path, while the file name takes the entry's own text.
    EXPECT_TRUE(app_->Options().backgroundPath.empty());
    EXPECT_EQ(app_->Options().backgroundFile, text(kTextNoBackground));
    EXPECT_FALSE(page.visible(kBackgroundPreview));
    EXPECT_FALSE(page.DrawnPictureOf(kBackgroundPreview, &drawn));
  });
  EXPECT_EQ(lxtest::readFile(run_.dir().file("backgrounds/a.gif")), "new");
  EXPECT_EQ(lxtest::readFile(run_.dir().file("backgrounds/c.gif")), "new");
  EXPECT_EQ(lxtest::readFile(run_.dir().file("backgrounds/d.gif")), "old d");
  // Three files but two questions, since a.gif had no file of its name in the way.
  ASSERT_EQ(run_.ui.boxes().size(), 2u);
  EXPECT_EQ(run_.ui.boxes()[0].text, text(kTextBackgroundExists) + u"\n\nc.gif\n\n" + text(kTextReplaceBackground));
  EXPECT_EQ(run_.ui.boxes()[0].caption, text(kTextBackgroundsCaption));
  ASSERT_EQ(run_.ui.fileDialogs().size(), 1u);
  EXPECT_EQ(run_.ui.fileDialogs()[0].kind, ui::FileDialogRequest::Kind::OpenFiles);
}

TEST_F(Sheet, TheHelpKeyOnEveryPageOpensWhatTheHelpButtonOpens) {
  std::vector<std::u16string> fromButton, fromKey;
  run([&](COptionsSheet& sheet) {
    for (int32_t tab = 0; tab < sheet.PageCount(); ++tab) {
      sheet.userSelectsTab(tab);
      ASSERT_EQ(sheet.ActiveIndex(), tab);
      // Counting before each action shows that this very click or key press opened something,
      // exactly once; the last entry alone could be left from an earlier step.
      size_t before = run_.launcher.opened.size();
      sheet.userClicks(kSheetHelp);
      ASSERT_EQ(run_.launcher.opened.size(), before + 1) << tab;
      fromButton.push_back(run_.launcher.opened.back());
      before = run_.launcher.opened.size();
      EXPECT_TRUE(sheet.userAsksHelp()) << tab;
      ASSERT_EQ(run_.launcher.opened.size(), before + 1) << tab;
      fromKey.push_back(run_.launcher.opened.back());
    }
  });
  EXPECT_EQ(fromKey, fromButton);
  EXPECT_EQ(fromKey.size(), 3u);
  EXPECT_EQ(fromKey[0], app_->HelpFile());
}

TEST_F(Sheet, APictureThatCannotBeReadShowsNoPreview) {
  // The name is that of a picture but the content is not, so reading it fails after the file has
  // been found.
  run_.dir().write("backgrounds/broken.jpg", "not a picture");
  app_->Options().backgroundFile = u"broken.jpg";
  run([&](COptionsSheet& sheet) {
    sheet.userSelectsTab(2);
    EXPECT_FALSE(sheet.FormatPage().Preview().HasPicture());
    EXPECT_FALSE(sheet.FormatPage().visible(kBackgroundPreview));
    EXPECT_TRUE(sheet.FormatPage().visible(kNoPreviewLabel));
  });
}

// Depths between the usual ones go up to the next: 3 becomes 4 bits with 16 colours, 5 becomes 8
// bits with 256. At 24 and 32 bits there is no palette.
TEST(SheetPreview, BitCountsAndFitting) {
  struct Bits {
    int32_t file;
    uint16_t bits;
    uint32_t palette;
  };
  for (const Bits& b : {Bits{1, 1, 2}, Bits{2, 2, 4}, Bits{3, 4, 16}, Bits{4, 4, 16}, Bits{5, 8, 256}, Bits{8, 8, 256},
                        Bits{24, 24, 0}, Bits{32, 32, 0}}) {
    uint16_t bits = 0;
    uint32_t palette = 0;
    PreviewBitCount(b.file, &bits, &palette);
    EXPECT_EQ(bits, b.bits) << b.file;
    EXPECT_EQ(palette, b.palette) << b.file;
  }
  const ui::Rect square{0, 0, 100, 100};
  // 200 by 100 is halved to 100 by 50; of the 50 rows left over, 25 lie above and 25 below.
  const ui::Rect wide = FitIntoRect(square, 200, 100);
  EXPECT_EQ(wide.left, 0);
  EXPECT_EQ(wide.right, 100);
  EXPECT_EQ(wide.top, 25);
  EXPECT_EQ(wide.bottom, 75);
  // 50 by 100 already fills the height and keeps its size, with 25 free columns on either side.
  const ui::Rect tall = FitIntoRect(square, 50, 100);
  EXPECT_EQ(tall.left, 25);
  EXPECT_EQ(tall.right, 75);
  EXPECT_EQ(tall.top, 0);
  EXPECT_EQ(tall.bottom, 100);
}

}  // namespace
