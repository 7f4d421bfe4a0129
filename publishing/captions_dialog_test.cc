/*
 * Plays scripted users against the captions, title and password dialogs and checks the texts,
 * message boxes, thumbnail files and publication data that result. The fixture prepares a
 * publication with its output folder, tests add hand-off pages to it, and run() registers a script
 * and then opens the captions dialog modally. Checks inside a script therefore see the open
 * dialog, while checks after run() see what it left behind. Imaging calls go through a counting
 * kit owned by the fixture, which is how a test can tell a thumbnail made anew from one shown
 * again.
 */
#include "publishing/captions_dialog.h"

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "platform/resource_strings.h"
#include "platform/unicode_text.h"
#include "publishing/password_dialog.h"
#include "publishing/pennon_ids.h"
#include "publishing/sitecaster_app.h"
#include "publishing/title_dialog.h"
#include "publishing/ui/wait_cursor.h"
#include "support/publisher_run.h"
#include "support/test_pictures.h"

namespace {

using lxtest::PublisherRun;

std::string programFolder() { return lxtest::programFolderOf(PENNON_LIBRARY); }
std::u16string u(const std::string& s) { return lxtest::u16(s); }
using lxtest::u8;
bool exists(const std::string& path) { return lxtest::pathExists(path); }

// The program's kit, counting the pictures it saves and noting the wait
// cursors shown at each call (of a sink the test installs).
class CountingKit : public ImagingKit {
 public:
  // Notes the cursor depth before forwarding, so a call that fails is recorded too.
  bool FileInfo(const std::string& path, PictureInfo* info) override {
    shownAtCalls.push_back(shown);
    return DefaultImagingKit().FileInfo(path, info);
  }
  std::unique_ptr<KitPicture> Load(const std::string& path, int32_t width, int32_t height) override {
    shownAtCalls.push_back(shown);
    return DefaultImagingKit().Load(path, width, height);
  }
  bool Resize(KitPicture& picture, int32_t width, int32_t height) override {
    shownAtCalls.push_back(shown);
    return DefaultImagingKit().Resize(picture, width, height);
  }
  bool Save(const KitPicture& picture, const std::string& path, PictureFormat format) override {
    shownAtCalls.push_back(shown);
    // Counted before the real save, so this is the number of attempts. The tests use it to see
    // that going back to a page does not make its thumbnail again.
    ++saves;
    return DefaultImagingKit().Save(picture, path, format);
  }
  int saves = 0;
  // Depth of wait cursors now shown, raised and lowered by the sink of the cursor test. It stays 0
  // in tests that install no sink.
  int shown = 0;
  std::vector<int> shownAtCalls;
};

class Captions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lx::setResourceLibrary(PENNON_LIBRARY));
    // Borrowed from run_, which must outlive every use of app_.
    app_ = &run_.app(u(run_.dir().file("handoff/list.ini")));
    mkdir(run_.dir().file("web").c_str(), 0755);
    app_->Options().outputFolder = u(run_.dir().file("web") + "/");
    app_->Run().publicationTitle = u"Holiday";
    run_.dir().write("handoff/.keep", "");
  }
  void TearDown() override {
    // A fault noted by the scripted user interface does not stop the script; it becomes a test
    // failure here. ADD_FAILURE goes on, so all faults are reported.
    for (const std::string& fault : run_.ui.faults()) ADD_FAILURE() << fault;
    lx::setResourceLibrary("");
  }
  // A scanned page of width x height pixels at dpi.
  void addPage(const std::string& name, const std::string& title, int32_t width, int32_t height, int32_t dpi) {
    const std::string path = run_.dir().file("handoff/" + name);
    // The file has a tenth of the stated size each way: a page of 1700 x 2200 is drawn as 170 x
    // 220. The thumbnail sizes expected below follow from the item's width, height and dpi, not
    // from the pixels in the file.
    ASSERT_TRUE(lxtest::makePicture(path, width / 10, height / 10));
    HandoffItem item;
    item.file = u(path);
    item.pageTitle = u(title);
    item.width = width;
    item.height = height;
    item.dpi = dpi;
    // Pages are numbered from 0 in the order they are added; CurrentPage() and the title and
    // caption lookups use that number.
    app_->Run().items.push_back(item);
  }
  // The page's file name without its extension, then Thumb.bmp: scan1.jpg gives
  // web/scan1Thumb.bmp.
  std::string thumbnail(const std::string& name) const { return run_.dir().file("web/" + name + "Thumb.bmp"); }
  // Returns the result the dialog ended with. The dialog is local, so it has also been destroyed
  // by the time the caller goes on.
  int32_t run(const std::function<void(CCaptionsDlg&)>& script) {
    CCaptionsDlg dialog(*app_, kit_);
    // The script must be registered before runModal. It gets the dialog itself instead of the
    // model, because CurrentPage(), ShownThumbnail() and PicturePlace() belong to CCaptionsDlg.
    run_.ui.expectDialog(kTemplateCaptionsDialog, [&](ui::DialogModel& model) {
      script(dialog);
      (void)model;
    });
    return run_.ui.runModal(dialog);
  }

  PublisherRun run_{programFolder()};
  CSitecasterApp* app_ = nullptr;
  CountingKit kit_;
};

TEST(CaptionsSizes, SmallThumbnailsAreEnlargedForDisplayByAtMostTen) {
  struct Case {
    StampSize size, expected;
  };
  // Sizes are whole pixels, rounded down: 127 * 230 / 165 is 177. For 10 x 20 the factor would be
  // 11.5 and is held at 10. A longer side of 230 or more is left alone, and 0 x 0 must come back
  // without a division by zero.
  const Case cases[] = {
      {{127, 165}, {127 * 230 / 165, 230}},  // 177 x 230
      {{10, 20}, {100, 200}},                // the factor stops at 10
      {{230, 100}, {230, 100}},              // one side at 230: as it is
      {{100, 255}, {100, 255}},
      {{229, 229}, {230, 230}},
      {{0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    StampSize s = CCaptionsDlg::EnlargeThumbnailSize(c.size);
    EXPECT_EQ(s.width, c.expected.width) << c.size.width << "x" << c.size.height;
    EXPECT_EQ(s.height, c.expected.height) << c.size.width << "x" << c.size.height;
  }
}

TEST_F(Captions, StepsStoreTheTextsAndThumbnailsExistOnlyWhileOpen) {
  addPage("scan1.jpg", "First", 1700, 2200, 200);
  addPage("scan2.jpg", "Second", 1700, 2200, 200);
  const int32_t result = run([&](CCaptionsDlg& d) {
    // Publication step.
    EXPECT_EQ(d.caption(), app_->LoadText(kTextPublicationStepCaption));
    EXPECT_EQ(d.text(kCaptionsTitleLabel), app_->LoadText(kTextPublicationTitleLabel));
    EXPECT_EQ(d.text(kCaptionsTitle), u"Holiday");
    EXPECT_FALSE(d.enabled(kCaptionsPrevious));
    EXPECT_EQ(d.focus(), kCaptionsTitle);
    EXPECT_FALSE(d.visible(kCaptionsPicture));
    // An empty title is allowed on the publication step.
    d.userTypes(kCaptionsTitle, u"");
    d.userTypes(kCaptionsCaption, u"All of it");
    d.userClicks(kCaptionsNext);
    EXPECT_TRUE(run_.ui.boxes().empty());
    EXPECT_EQ(d.CurrentPage(), 0);
    EXPECT_EQ(d.caption(), app_->LoadText(kTextPageStepCaption));
    EXPECT_EQ(d.text(kCaptionsTitle), u"First");
    EXPECT_TRUE(d.enabled(kCaptionsPrevious));
    EXPECT_TRUE(d.enabled(kCaptionsNext));

    // The page's thumbnail: 15 pixels per inch, enlarged for display, centred.
    const std::string first = thumbnail("scan1");
    // Read while the dialog is open, since the file is gone after it closes.
    lxtest::BmpHeader bmp = lxtest::readBmpHeader(lxtest::readFile(first));
    ASSERT_TRUE(bmp.valid);
    // In steps: 1700 * 15 / 200 is 127 and 2200 * 15 / 200 is 165, so the width shown is 127 * 230
    // / 165 = 177.
    EXPECT_EQ(bmp.width, 1700 * 15 / 200 * 230 / (2200 * 15 / 200));
    EXPECT_EQ(bmp.height, 230);
    EXPECT_EQ(bmp.bitsPerPixel, 24u);
    EXPECT_EQ(u8(d.ShownThumbnail()), first);
    EXPECT_TRUE(d.visible(kCaptionsPicture));
    const ui::Rect area = CCaptionsDlg::kPictureArea;
    // For 177 x 230 in the 240 x 240 area this gives left 31 and top 5.
    EXPECT_EQ(d.PicturePlace().left, (area.left + area.right - bmp.width) / 2);
    EXPECT_EQ(d.PicturePlace().top, (area.top + area.bottom - 230) / 2);

    // An empty title on a page step is refused.
    d.userTypes(kCaptionsTitle, u"");
    d.userClicks(kCaptionsNext);
    ASSERT_EQ(run_.ui.boxes().size(), 1u);
    EXPECT_EQ(run_.ui.boxes()[0].text, app_->LoadText(kTextNoTitle));
    // The mask 0xF0 keeps the icon part of a message box style; 0xF would keep the buttons.
    EXPECT_EQ(run_.ui.boxes()[0].style & 0xF0, lx::MB_ICONWARNING);
    EXPECT_EQ(d.CurrentPage(), 0);

    d.userTypes(kCaptionsTitle, u"Cover");
    d.userTypes(kCaptionsCaption, u"The front");
    d.userClicks(kCaptionsNext);
    EXPECT_EQ(d.CurrentPage(), 1);
    EXPECT_FALSE(d.enabled(kCaptionsNext));  // the last page
    // One save for each of the two pages so far.
    EXPECT_EQ(kit_.saves, 2);

    // Back to the first page: its texts and the same thumbnail, not made anew.
    d.userTypes(kCaptionsTitle, u"Back");
    // Leaving a page backwards stores its texts as well: "Back" is found as the second page's
    // title after the dialog ends.
    d.userClicks(kCaptionsPrevious);
    EXPECT_EQ(d.text(kCaptionsTitle), u"Cover");
    EXPECT_EQ(d.text(kCaptionsCaption), u"The front");
    EXPECT_EQ(u8(d.ShownThumbnail()), first);
    EXPECT_EQ(kit_.saves, 2);
    EXPECT_TRUE(d.enabled(kCaptionsNext));

    // Back to the publication step.
    d.userClicks(kCaptionsPrevious);
    EXPECT_EQ(d.CurrentPage(), -1);
    // The empty title stored on leaving this step comes back, not the original "Holiday".
    EXPECT_EQ(d.text(kCaptionsTitle), u"");
    EXPECT_EQ(d.text(kCaptionsCaption), u"All of it");
    EXPECT_FALSE(d.visible(kCaptionsPicture));
    EXPECT_FALSE(d.enabled(kCaptionsPrevious));

    // OK with an empty title is not allowed on any step.
    d.userClicks(ui::kIdOk);
    // The boxes add up over the whole run: the first came from the refused Next, the second from
    // this OK.
    EXPECT_EQ(run_.ui.boxes().size(), 2u);
    EXPECT_FALSE(d.ended());
    d.userTypes(kCaptionsTitle, u"Summer");
    d.userClicks(ui::kIdOk);
  });
  ASSERT_EQ(result, ui::kIdOk);
  PublishRun& r = app_->Run();
  EXPECT_EQ(r.publicationTitle, u"Summer");
  EXPECT_EQ(r.publicationDescription, u"All of it");
  EXPECT_EQ(r.pageTitles.GetFirst(0), u"Cover");
  EXPECT_EQ(r.pageTitles.GetFirst(1), u"Back");
  EXPECT_EQ(r.pageCaptions.GetFirst(0), u"The front");
  // Both files must go, also that of the second page, which was not the last one shown.
  EXPECT_FALSE(exists(thumbnail("scan1")));
  EXPECT_FALSE(exists(thumbnail("scan2")));
}

TEST_F(Captions, NextAndPreviousWorkUnderTheWaitCursorAndTheHelpKeyShowsTheHelp) {
  addPage("scan1.jpg", "First", 1700, 2200, 200);
  addPage("scan2.jpg", "Second", 1700, 2200, 200);
  // The sink captures this fixture, so the previous one has to be put back before the test ends;
  // otherwise a later wait cursor would call into a destroyed object.
  ui::WaitCursorSink previous = ui::setWaitCursorSink([this](bool busy) { kit_.shown += busy ? 1 : -1; });
  std::vector<int> shownAfterSteps;
  size_t helpFromButton = 0, helpFromKey = 0;
  run([&](CCaptionsDlg& d) {
    // Walks from the publication step to page 0, page 1, back to page 0 and to the publication
    // step. The depth noted after each click must be 0 again, which shows that cursors are taken
    // away as often as they are shown.
    for (int32_t button : {kCaptionsNext, kCaptionsNext, kCaptionsPrevious, kCaptionsPrevious}) {
      d.userClicks(button);
      shownAfterSteps.push_back(kit_.shown);
    }
    d.userClicks(kCaptionsHelp);
    helpFromButton = run_.launcher.opened.size();
    EXPECT_TRUE(d.userAsksHelp());
    // The launcher's list keeps growing, so the key's share is the total less what the button
    // opened.
    helpFromKey = run_.launcher.opened.size() - helpFromButton;
    d.userClicks(ui::kIdOk);
  });
  ui::setWaitCursorSink(std::move(previous));
  // Each step made or showed a page's thumbnail, with the cursor shown.
  ASSERT_FALSE(kit_.shownAtCalls.empty());
  for (int shown : kit_.shownAtCalls) EXPECT_GE(shown, 1);
  EXPECT_EQ(shownAfterSteps, std::vector<int>(4, 0));
  EXPECT_EQ(helpFromButton, 1u);
  EXPECT_EQ(helpFromKey, 1u);
  EXPECT_EQ(run_.launcher.opened.back(), run_.launcher.opened.front());
}

TEST_F(Captions, APageWithoutADpiGetsTheBoundedThumbnail) {
  addPage("scan1.jpg", "First", 400, 300, 0);
  run([&](CCaptionsDlg& d) {
    d.userClicks(kCaptionsNext);
    lxtest::BmpHeader bmp = lxtest::readBmpHeader(lxtest::readFile(thumbnail("scan1")));
    ASSERT_TRUE(bmp.valid);
    // With no dpi the longer side is brought to 255: 400 x 300 becomes 255 x 191. As 255 is above
    // 230, the enlargement for display leaves it alone.
    EXPECT_EQ(bmp.width, 255);
    EXPECT_EQ(bmp.height, 300 * 255 / 400);
    d.userClicks(ui::kIdCancel);
  });
  EXPECT_TRUE(run_.ui.boxes().empty());
}

TEST_F(Captions, AThumbnailThatCannotBeMadeCancelsTheDialog) {
  addPage("scan1.jpg", "First", 1700, 2200, 200);
  // Overwrites the picture after the page was added: the item stays in the list but its file can
  // no longer be read as a picture.
  run_.dir().write("handoff/scan1.jpg", "no picture");
  // The script does not cancel; the failed thumbnail alone has to end the dialog with kIdCancel.
  const int32_t result = run([&](CCaptionsDlg& d) { d.userClicks(kCaptionsNext); });
  EXPECT_EQ(result, ui::kIdCancel);
  ASSERT_EQ(run_.ui.boxes().size(), 1u);
  EXPECT_EQ(run_.ui.boxes()[0].text, app_->LoadText(kTextThumbnailFailed));
  EXPECT_EQ(run_.ui.boxes()[0].style & 0xF0, lx::MB_ICONERROR);
}

TEST_F(Captions, TheTitleDialogKeepsWhatWasTyped) {
  CTitleDlg title;
  run_.ui.expectDialog(kTemplateTitleDialog, [](ui::DialogModel& d) {
    d.userTypes(kTitleEdit, u"Annual report");
    d.userClicks(ui::kIdOk);
  });
  ASSERT_EQ(run_.ui.runModal(title), ui::kIdOk);
  EXPECT_EQ(title.Title(), u"Annual report");
}

TEST_F(Captions, ThePasswordDialogShowsTheUserAndCancelAsksFirst) {
  CPasswordDlg password(*app_, u"ann");
  // Answers are used in the order given: No for the first Cancel, Yes for the second.
  run_.ui.answerBox(lx::IDNO);
  run_.ui.answerBox(lx::IDYES);
  run_.ui.expectDialog(kTemplatePasswordDialog, [](ui::DialogModel& d) {
    EXPECT_EQ(d.text(kPasswordUser), u"ann");
    d.userTypes(kPasswordEdit, u"secret");
    d.userClicks(ui::kIdCancel);  // No: the dialog stays
    EXPECT_FALSE(d.ended());
    d.userClicks(ui::kIdCancel);  // Yes
  });
  EXPECT_EQ(run_.ui.runModal(password), ui::kIdCancel);
  ASSERT_EQ(run_.ui.boxes().size(), 2u);
  EXPECT_EQ(run_.ui.boxes()[0].text, app_->LoadText(kTextStopUpload));
  EXPECT_EQ(run_.ui.boxes()[0].style & 0xF, lx::MB_YESNO);
  // The text typed before cancelling must not be handed out.
  EXPECT_TRUE(password.Password().empty());

  CPasswordDlg again(*app_, u"ann");
  run_.ui.expectDialog(kTemplatePasswordDialog, [](ui::DialogModel& d) {
    d.userTypes(kPasswordEdit, u"secret");
    d.userClicks(ui::kIdOk);
  });
  EXPECT_EQ(run_.ui.runModal(again), ui::kIdOk);
  EXPECT_EQ(again.Password(), u"secret");
}

}  // namespace
