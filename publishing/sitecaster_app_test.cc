// Whole runs of the program, from its start-up to its exit, with the
// dialogs answered as the user and the later dialogs would answer.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "platform/registry_store.h"
#include "platform/resource_strings.h"
#include "platform/unicode_text.h"
#include "publishing/pennon_ids.h"
#include "publishing/sitecaster_app.h"
#include "support/publisher_run.h"
#include "support/scoped_registry.h"

namespace {

namespace fs = std::filesystem;
using lxtest::PublisherRun;
using lxtest::ScopedRegistry;

// Both the runs and the expected paths start from this folder, so the backgrounds, previews and
// help file the tests look for are those lying beneath it.
std::string programFolder() { return lxtest::programFolderOf(PENNON_LIBRARY); }

std::u16string u(const std::string& s) { return lxtest::u16(s); }
using lxtest::u8;
bool exists(const std::string& path) { return lxtest::pathExists(path); }

// Sub-keys are appended after a backslash, so a sub of "Options\\LAN" means Sitecaster\Options\LAN
// under the current user.
const std::string kKey = "Software\\Halvorn\\Quillmark\\Sitecaster";

// One registry value to store before a run: sub is relative to kKey, and text is written as a
// string even for flags such as "0" or "False".
struct Value {
  std::string sub, name, text;
};

// Fixture for one run at a time. A test seeds the registry, writes a hand-off file, queues dialog
// answers, and only then calls start(), which plays the whole program. The answers run inside
// start() and reach the program through current(); what they saw stays in the seen members for the
// checks afterwards.
class Run : public ::testing::Test {
 protected:
  // A later call overwrites a value set by an earlier one, which lets tests adjust what seedLan()
  // stored. A failed ASSERT leaves only this function, skipping the remaining values, and the test
  // itself goes on.
  void seed(std::initializer_list<Value> values) {
    for (const Value& v : values)
      ASSERT_EQ(lx::registrySetValue(lx::RegistryRoot::CurrentUser, kKey + "\\" + v.sub, v.name, lx::kRegSz,
                                     lx::registryStringData(v.text)),
                0);
  }
  // An absent value reads as "<missing>", so a test can tell a value that was never written from
  // one that holds text.
  static std::string stored(const std::string& sub, const std::string& name) {
    return ScopedRegistry::text(lx::RegistryRoot::CurrentUser, kKey + "\\" + sub, name);
  }
  // A hand-off file in its own folder, listing one picture per name.
  std::string handoff(const std::vector<std::string>& files, const std::string& extra = "") {
    // Both counts come from the number of names: two names give TotalPages=2 and Files=2, followed
    // by Page1File and Page2File. The stack title "Summer" is what a run publishes under when the
    // user enters no other.
    std::string ini = "[Items]\nTotalItems=1\nTotalPages=" + std::to_string(files.size()) +
                      "\n[Item1]\nFiles=" + std::to_string(files.size()) + "\nStackTitle=Summer\n";
    for (size_t i = 0; i < files.size(); ++i) {
      // A bare name is created in the hand-off folder with the same content whatever its
      // extension. A name with a slash is listed as it stands and not created, so the test must
      // write that file itself.
      std::string path =
          files[i].find('/') == std::string::npos ? run_->dir().write("handoff/" + files[i], "picture") : files[i];
      ini += "Page" + std::to_string(i + 1) + "File=" + path + "\n";
    }
    // The extra text follows the last page line, so it belongs to [Item1] unless it opens a
    // section of its own.
    return run_->dir().write("handoff/list.ini", ini + extra);
  }
  // Gives the path only and creates nothing, so a run starts without the folder unless the test
  // writes into "web/" first.
  std::string outputFolder() const { return run_->dir().file("web"); }
  // LAN publishing into outputFolder(), without the sheet and without prompts.
  void seedLan() {
    seed({{"Options", "Show Options", "False"},
          {"Options", "Prompt for Captions", "0"},
          {"Options", "Publishing Method", "LAN"},
          {"Options\\LAN", "Web Server Folder", outputFolder()}});
  }
  // Generation that writes the page and records it, as the generation
  // dialog does; it keeps what it saw.
  void answerGeneration(bool ok = true) {
    // The answer runs later, inside start(), so ok is captured by value and the program is looked
    // up through current() only when the dialog is shown.
    run_->ui.answerDialog(kTemplateGenerateDialog, [this, ok](ui::DialogModel&) {
      CSitecasterApp& app = *current();
      seenPage_ = u8(app.Run().pagePath);
      seenStyle_ = app.Options().linkStyle;
      seenTitle_ = u8(app.Run().publicationTitle);
      seenFirstItem_ = app.Run().firstItem;
      if (ok) {
        std::string page = seenPage_;
        // write() takes a path relative to the run's folder, so that folder and its slash are cut
        // off: with a folder of "/t/x", "/t/x/web/Page1.htm" becomes "web/Page1.htm". The page
        // must therefore lie inside the run's folder. A page already there is left as it is.
        if (!exists(page)) run_->dir().write(page.substr(run_->dir().path().size() + 1), "<HTML></HTML>");
      }
      return ok ? ui::kIdOk : ui::kIdCancel;
    });
  }
  CSitecasterApp* current() { return app_; }
  int32_t start(const std::string& commandLine) {
    // Set before InitInstance, so that a dialog answer can use current() from the first moment the
    // program runs. It stays set after the exit, and tests read the options and run data through
    // it.
    app_ = &run_->app(u(commandLine));
    // A refused start gives -1 and skips both the loop and ExitInstance, so a test expecting 0
    // also checks that start-up succeeded.
    if (!app_->InitInstance()) return -1;
    run_->ui.runLoop();
    return app_->ExitInstance();
  }
  // Turns the boxes shown into text ids, in the order they appeared, so tests needn't repeat the
  // wording. A box that matches no text gives 0, which fails the comparison.
  std::vector<uint32_t> boxIds() const {
    // The resource library is gone after the run: the texts are compared as
    // the library holds them.
    EXPECT_TRUE(lx::setResourceLibrary(PENNON_LIBRARY));
    // A box shows the text of the longest text that begins it (up to a
    // pattern's first placeholder).
    std::vector<uint32_t> ids;
    for (const ui::MessageBoxRequest& box : run_->ui.boxes()) {
      uint32_t best = 0;
      size_t bestLength = 0;
      // Ids without a text are skipped. On equal lengths the lower id stays, because only a
      // strictly longer beginning replaces the best one.
      for (uint32_t id = 5783; id <= 5873; ++id) {
        std::u16string text;
        if (!lx::loadResourceString(id, &text)) continue;
        // Without a placeholder, find() gives npos and the whole text is compared. A text that
        // starts with a placeholder leaves an empty head, which can never beat the starting length
        // of 0.
        std::u16string head = text.substr(0, text.find(u'%'));
        if (head.size() > bestLength && box.text.rfind(head, 0) == 0) {
          best = id;
          bestLength = head.size();
        }
      }
      ids.push_back(best);
    }
    lx::setResourceLibrary("");
    return ids;
  }
  // Checks the last run of a test; runs that fresh() replaces are checked there, before their
  // record of faults is destroyed.
  void TearDown() override { expectNoFaults(); }
  void expectNoFaults() {
    for (const std::string& fault : run_->ui.faults()) ADD_FAILURE() << fault;
  }
  // A new run with a home and registry of its own (the old one goes first,
  // so that its folders and settings are put back before).
  void fresh() {
    expectNoFaults();
    // The pointer refers to a program of the run about to be destroyed, so it is cleared first.
    app_ = nullptr;
    run_.reset();
    run_ = std::make_unique<PublisherRun>(programFolder());
  }

  std::unique_ptr<PublisherRun> run_ = std::make_unique<PublisherRun>(programFolder());
  CSitecasterApp* app_ = nullptr;
  // These are filled in only by the answerGeneration() dialog and are not cleared by fresh(), so
  // after a run without generation they still hold the previous run's values.
  std::string seenPage_, seenTitle_;
  int32_t seenStyle_ = -1;
  bool seenFirstItem_ = false;
};

TEST_F(Run, AnEmptyCommandLineIsReportedAndEndsTheProgram) {
  EXPECT_EQ(start(""), 0);
  EXPECT_EQ(boxIds(), std::vector<uint32_t>{kTextNoCommandLine});
  // The mask keeps the icon bits of the message box style; the low four bits, which choose the
  // buttons, are ignored.
  EXPECT_EQ(run_->ui.boxes()[0].style & 0xF0, lx::MB_ICONERROR);
  EXPECT_EQ(run_->ui.boxes()[0].caption, u"Sitecaster");
  EXPECT_TRUE(run_->ui.dialogsShown().empty());
}

TEST_F(Run, PrefsShowsTheSheetWhateverTheOptionSaysAndSavesWithoutPublishing) {
  seed({{"Options", "Show Options", "False"}});
  // The list is written but not named on the command line, so its survival shows that -prefs
  // leaves hand-off files alone.
  std::string list = handoff({"a.jpg"});
  run_->ui.answerDialog(kTemplateOptionsSheet, [this](ui::DialogModel&) {
    PublishOptions& o = current()->Options();
    o.method = kMethodFtp;
    o.launch = kLaunchBrowser;  // not for FTP: confirming makes it no launch
    o.ftpServer = u"ftp.example.org";
    // The sheet sets a full path, yet only the file name is expected in the registry: the
    // backgrounds folder plus "Tiles.jpg" is stored as "Tiles.jpg".
    o.backgroundPath = o.backgroundsFolder + u"Tiles.jpg";
    o.tab = kTabFileInfo;
    return ui::kIdOk;
  });
  EXPECT_EQ(start("-prefs"), 0);
  EXPECT_EQ(run_->ui.dialogsShown(), std::vector<int32_t>{kTemplateOptionsSheet});
  EXPECT_EQ(stored("Options", "Publishing Method"), "FTP");
  EXPECT_EQ(stored("Options", "Launch"), "No launch");
  EXPECT_EQ(stored("Options", "Background File"), "Tiles.jpg");
  EXPECT_EQ(stored("Options", "Tab used"), "FileInfo");
  EXPECT_EQ(stored("Options\\FTP", "FTP Server"), "ftp.example.org");
  EXPECT_TRUE(exists(list));  // nothing published, nothing cleaned up
}

TEST_F(Run, ChoosingNoBackgroundInTheSheetSavesNone) {
  // A name is stored beforehand, so the check proves that the old choice is overwritten and not
  // merely left unset.
  seed({{"Options", "Background File", "Sprinkle.jpg"}});
  run_->ui.answerDialog(kTemplateOptionsSheet, [this](ui::DialogModel&) {
    std::u16string none;
    // Loaded inside the answer because the resource library is available only while the program
    // runs.
    lx::loadResourceString(kTextNoBackground, &none);
    current()->Options().backgroundPath = none;  // the list's first entry
    return ui::kIdOk;
  });
  start("-prefs");
  EXPECT_EQ(stored("Options", "Background File"), "");
}

TEST_F(Run, CancellingTheSheetSavesNothingAndPublishesNothing) {
  seed({{"Options", "Show Options", "True"}, {"Options", "Publishing Method", "LAN"}});
  std::string list = handoff({"a.jpg"});
  run_->ui.answerDialog(kTemplateOptionsSheet, [this](ui::DialogModel&) {
    // The answer changes the live options, so the checks below show that cancelling keeps these
    // edits out of the registry.
    current()->Options().method = kMethodFtp;  // edited, then cancelled
    current()->Options().showOptions = false;
    return ui::kIdCancel;
  });
  start(list);
  EXPECT_EQ(run_->ui.dialogsShown(), std::vector<int32_t>{kTemplateOptionsSheet});
  EXPECT_EQ(stored("Options", "Publishing Method"), "LAN");
  EXPECT_EQ(stored("Options", "Show Options"), "True");
  EXPECT_TRUE(exists(list));
  // Cancelling the sheet leaves the hand-off files in place, unlike cancelling a later dialog,
  // after which they are cleaned up.
  EXPECT_TRUE(exists(run_->dir().file("handoff/a.jpg")));
}

TEST_F(Run, ASheetThatFailsToOpenLetsTheRunGoOnWithoutSaving) {
  seed({{"Options", "Show Options", "True"},
        {"Options", "Prompt for Captions", "0"},
        {"Options\\LAN", "Web Server Folder", outputFolder()}});
  std::string list = handoff({"a.jpg"});
  // A result of -1 stands for a dialog that couldn't be opened, which is distinct from the user's
  // Cancel: the run continues to generation.
  run_->ui.answerDialog(kTemplateOptionsSheet, -1);
  answerGeneration();
  start(list);
  EXPECT_EQ(run_->ui.dialogsShown(), (std::vector<int32_t>{kTemplateOptionsSheet, kTemplateGenerateDialog}));
  // Launch was not seeded, so its absence shows that the options were not written back.
  EXPECT_EQ(stored("Options", "Launch"), "<missing>");
}

TEST_F(Run, WithoutTheSheetTheStoredOptionsPublishANewPageAndTheGapIsFilledFirst) {
  struct Case {
    std::vector<std::string> existing;
    std::string expected;
  };
  // The lowest free number wins: with Page1 and Page3 present the new page is Page2, and with only
  // Page2 present it is Page1.
  const Case cases[] = {
      {{}, "Page1.htm"},
      {{"Page1.htm", "Page2.htm"}, "Page3.htm"},
      {{"Page2.htm"}, "Page1.htm"},
      {{"Page1.htm", "Page3.htm"}, "Page2.htm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    fresh();
    seedLan();
    for (const std::string& name : c.existing) run_->dir().write("web/" + name, "old page");
    std::string list = handoff({"a.jpg"});
    answerGeneration();
    start(list);
    EXPECT_EQ(seenPage_, outputFolder() + "/" + c.expected);
    EXPECT_TRUE(seenFirstItem_);
    // The generation answer adds nothing to this list itself, so the page's entry comes from the
    // program.
    EXPECT_EQ(u8(app_->Run().generatedFiles.GetFirst(0)), seenPage_);
    for (const std::string& name : c.existing) EXPECT_EQ(lxtest::readFile(outputFolder() + "/" + name), "old page");
    EXPECT_EQ(boxIds(), std::vector<uint32_t>{kTextPublished});
  }
}

TEST_F(Run, AnOutputFolderThatIsMissingIsMadeAndAnEmptyOneIsRefused) {
  seedLan();
  std::string list = handoff({"a.jpg"});
  answerGeneration();
  start(list);
  EXPECT_TRUE(fs::is_directory(outputFolder()));
  EXPECT_EQ(seenPage_, outputFolder() + "/Page1.htm");

  fresh();
  seed({{"Options", "Show Options", "False"}, {"Options\\LAN", "Web Server Folder", ""}});
  start(handoff({"b.jpg"}));
  EXPECT_EQ(boxIds(), std::vector<uint32_t>{kTextNoOutputFolder});
  EXPECT_TRUE(run_->ui.dialogsShown().empty());
}

TEST_F(Run, ADocumentAsksForTheTitleAndPublishesLinksInsteadOfThumbnails) {
  seedLan();
  // Must follow seedLan(), which stores "0" for the captions prompt; the later "1" is the one the
  // run reads.
  seed({{"Options", "Prompt for Captions", "1"}, {"Options", "Link", "Thumbnail"}});
  // The hand-off helper gives this file the same content as the pictures, so only its name can
  // make the run treat it as a document.
  std::string list = handoff({"notes.txt"});
  run_->ui.answerDialog(kTemplateTitleDialog, [](ui::DialogModel& m) {
    m.setText(kTitleEdit, u"Travel notes");
    return ui::kIdOk;
  });
  answerGeneration();
  start(list);
  EXPECT_EQ(run_->ui.dialogsShown(), (std::vector<int32_t>{kTemplateTitleDialog, kTemplateGenerateDialog}));
  EXPECT_EQ(seenStyle_, kLinkHypertext);
  EXPECT_EQ(seenTitle_, "Travel notes");
  EXPECT_FALSE(app_->Options().promptForCaptions);    // no captions in this run
  EXPECT_EQ(stored("Options", "Link"), "Thumbnail");  // for this run only
}

TEST_F(Run, AnEmptyTitleKeepsTheHandoffTitleAndCancelStopsBeforeGeneration) {
  seedLan();
  seed({{"Options", "Prompt for Captions", "1"}});
  // The dialog is confirmed without entering a title, so generation sees "Summer" from the
  // hand-off file.
  run_->ui.answerDialog(kTemplateTitleDialog, ui::kIdOk);
  answerGeneration();
  start(handoff({"notes.txt"}));
  EXPECT_EQ(seenTitle_, "Summer");

  fresh();
  seedLan();
  seed({{"Options", "Prompt for Captions", "1"}});
  std::string list = handoff({"more.txt"});
  run_->ui.answerDialog(kTemplateTitleDialog, ui::kIdCancel);
  start(list);
  EXPECT_EQ(run_->ui.dialogsShown(), std::vector<int32_t>{kTemplateTitleDialog});
  EXPECT_TRUE(run_->ui.boxes().empty());  // a cancelled run says nothing
  EXPECT_FALSE(exists(list));             // and is cleaned up
  EXPECT_FALSE(exists(run_->dir().file("handoff/more.txt")));
}

TEST_F(Run, PicturesAskForCaptionsAndAFailedGenerationLaunchesNothing) {
  seedLan();
  // Launch is set to Browser so that an empty list of opened addresses means something: a
  // successful run would have opened the page.
  seed({{"Options", "Prompt for Captions", "1"}, {"Options", "Launch", "Browser"}});
  run_->ui.answerDialog(kTemplateCaptionsDialog, ui::kIdOk);
  answerGeneration(false);
  std::string list = handoff({"a.jpg", "b.gif"});
  start(list);
  EXPECT_EQ(run_->ui.dialogsShown(), (std::vector<int32_t>{kTemplateCaptionsDialog, kTemplateGenerateDialog}));
  EXPECT_TRUE(run_->launcher.opened.empty());
  EXPECT_TRUE(run_->ui.boxes().empty());
  EXPECT_FALSE(exists(list));
}

TEST_F(Run, APageToModifyThatIsMissingStopsThePublicationAndTheListIsStillCleanedUp) {
  seedLan();
  // With New Web Page off, the run must modify the page named here, and the test never creates it.
  seed({{"Options", "New Web Page", "False"}, {"Options\\LAN", "Web Server Page", outputFolder() + "/gone.htm"}});
  std::string list = handoff({"a.jpg", "b.jpg"});
  start(list);
  // An ASSERT, because the next line reads the first box and needs it to exist.
  ASSERT_EQ(boxIds(), std::vector<uint32_t>{kTextPageToModifyMissing});
  EXPECT_NE(u8(run_->ui.boxes()[0].text).find("\n\n" + outputFolder() + "/gone.htm"), std::string::npos);
  EXPECT_TRUE(run_->ui.dialogsShown().empty());
  EXPECT_FALSE(exists(list));
  EXPECT_FALSE(exists(run_->dir().file("handoff/a.jpg")));
  EXPECT_FALSE(exists(run_->dir().file("handoff/b.jpg")));
}

TEST_F(Run, CleanUpDeletesOnlyWhatLiesInTheHandoffFilesOwnFolder) {
  seedLan();
  std::string outside = run_->dir().write("elsewhere/keep.jpg", "mine");
  std::string target = run_->dir().write("elsewhere/target.jpg", "mine too");
  fs::create_directories(run_->dir().file("handoff/sub"));
  // A subfolder doesn't count as the hand-off file's own folder, so this file must survive.
  std::string inSub = run_->dir().write("handoff/sub/deeper.jpg", "deeper");
  std::string link = run_->dir().file("handoff/link.jpg");
  fs::create_symlink(target, link);
  // The text of this path begins with the hand-off folder but it resolves to elsewhere/keep.jpg,
  // so comparing paths as plain text would delete the wrong file.
  std::string dotted = run_->dir().file("handoff/../elsewhere/keep.jpg");
  fs::create_directories(run_->dir().file("linked"));
  // The opposite case: the text lies outside the hand-off folder, but the link leads back into it,
  // so a2.jpg listed this way is deleted.
  std::string viaLinkedFolder = run_->dir().file("linked/handoff");
  fs::create_directory_symlink(run_->dir().file("handoff"), viaLinkedFolder);
  std::string local = run_->dir().write("handoff/a.jpg", "picture");
  std::string list = handoff({local, outside, inSub, link, dotted, viaLinkedFolder + "/a2.jpg"});
  // Written here because the list names it with a slash, and handoff() creates only bare names.
  run_->dir().write("handoff/a2.jpg", "second");
  answerGeneration();
  start(list);
  EXPECT_FALSE(exists(list));
  EXPECT_FALSE(exists(local));
  // The target still exists, as checked below, so this can't be false merely because the link
  // dangles.
  EXPECT_FALSE(exists(link));                                // the link itself goes
  EXPECT_FALSE(exists(run_->dir().file("handoff/a2.jpg")));  // its folder resolves to the same
  EXPECT_EQ(lxtest::readFile(target), "mine too");           // never what it points at
  EXPECT_EQ(lxtest::readFile(outside), "mine");
  EXPECT_EQ(lxtest::readFile(inSub), "deeper");
}

TEST_F(Run, UploadCleanUpDeletesOnlyWhatTheRunMadeAndSparesThePageToModify) {
  const std::string page = run_->dir().write("web/site.htm", "<HTML>the user's page</HTML>");
  const std::string before = run_->dir().write("web/background.jpg", "there before");
  seed({{"Options", "Show Options", "False"},
        {"Options", "Prompt for Captions", "0"},
        {"Options", "Publishing Method", "FTP"},
        {"Options", "New Web Page", "False"},
        {"Options\\FTP", "Image Folder", outputFolder()},
        {"Options\\FTP", "Page to be Modified", page},
        {"Options\\FTP", "FTP Server", "ftp.example.org"},
        {"Options\\FTP", "FTP Folder", "pub\\web"}});
  std::string made = outputFolder() + "/a.jpg";
  std::string renditions = outputFolder() + "/Doc_Dir";
  run_->ui.answerDialog(kTemplateGenerateDialog, [&](ui::DialogModel&) {
    CSitecasterApp& app = *current();
    EXPECT_EQ(u8(app.Run().pagePath), page);
    // The folder was seeded as "pub\\web"; the run turns the backslash round and adds a closing
    // slash.
    EXPECT_EQ(app.Options().ftpFolder, u"pub/web/");
    // The last argument says whether the run made the file. Clean-up after the upload deletes this
    // one and spares the background.jpg that is added below with false.
    app.AddGeneratedFile(u(made), u"", true);
    run_->dir().write("web/a.jpg", "copied");
    fs::create_directory(renditions);
    app.AddGeneratedFile(u(renditions + "/p1.htm"), u"Doc_Dir", true);
    run_->dir().write("web/Doc_Dir/p1.htm", "rendition");
    // Naming the folder here makes the clean-up remove it together with the rendition inside.
    app.Run().temporaryFolder = u(renditions);
    app.AddGeneratedFile(u(before), u"", false);  // replaced, but not made by the run
    return ui::kIdOk;
  });
  run_->ui.answerDialog(kTemplateUploadDialog, ui::kIdOk);
  start(handoff({"a.jpg"}));
  EXPECT_EQ(lxtest::readFile(page), "<HTML>the user's page</HTML>");
  EXPECT_EQ(lxtest::readFile(before), "there before");
  EXPECT_FALSE(exists(made));
  EXPECT_FALSE(exists(renditions));
  EXPECT_EQ(boxIds(), std::vector<uint32_t>{kTextPublished});
}

TEST_F(Run, AFailedUploadStillDeletesTheFilesItWouldHaveSent) {
  seed({{"Options", "Show Options", "False"},
        {"Options", "Prompt for Captions", "0"},
        {"Options", "Publishing Method", "FTP"},
        {"Options\\FTP", "Image Folder", outputFolder()},
        {"Options", "Launch", "Browser"}});
  answerGeneration();
  run_->ui.answerDialog(kTemplateUploadDialog, ui::kIdCancel);
  start(handoff({"a.jpg"}));
  EXPECT_EQ(seenPage_, outputFolder() + "/Page1.htm");
  EXPECT_FALSE(exists(seenPage_));  // made by generation, gone after the upload
  EXPECT_TRUE(run_->launcher.opened.empty());
  EXPECT_TRUE(run_->ui.boxes().empty());
}

TEST_F(Run, TheOnlineServiceLaunchesTheMemberSiteAddressAndLooksUpTheLocalPage) {
  seed({{"Options", "Show Options", "False"},
        {"Options", "Prompt for Captions", "0"},
        {"Options", "Publishing Method", "AOL"},
        {"Options", "Launch", "Browser"},
        {"Options\\LAN", "Web Server Folder", outputFolder()},
        {"Options\\AOL", "Screen Name", "member7"},
        {"Options\\AOL", "AOL Site", "members.service.test"}});
  answerGeneration();
  run_->ui.answerDialog(kTemplateUploadDialog, ui::kIdOk);
  start(handoff({"a.jpg"}));
  // The program for the page is looked up by the local file, but the address opened is built from
  // the site, the screen name and the page's file name.
  EXPECT_EQ(run_->launcher.lookedUp, std::vector<std::u16string>{u(outputFolder() + "/Page1.htm")});
  EXPECT_EQ(run_->launcher.opened, std::vector<std::u16string>{u"http://members.service.test/member7/Page1.htm"});
  EXPECT_TRUE(run_->ui.boxes().empty());
}

TEST_F(Run, LaunchFailuresAreReported) {
  struct Case {
    const char* launch;
    bool hasProgram, opens, starts;
    std::vector<uint32_t> boxes;
  };
  // A successful launch stays silent, and a failed one gets its own text. The plain "published"
  // message appears only when nothing is to be launched.
  const Case cases[] = {
      {"Browser", true, true, true, {}},
      {"Browser", false, true, true, {kTextNoBrowser}},
      {"Browser", true, false, true, {kTextBrowserFailed}},
      {"HTML Editor", true, true, true, {}},
      {"HTML Editor", true, true, false, {kTextEditorFailed}},
      {"No launch", true, true, true, {kTextPublished}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.launch) + " " + std::to_string(c.hasProgram) + std::to_string(c.opens) +
                 std::to_string(c.starts));
    fresh();
    // The launcher and the registry belong to the run, so both are set up only after fresh() has
    // replaced it.
    run_->launcher.hasProgram = c.hasProgram;
    run_->launcher.opens = c.opens;
    run_->launcher.starts = c.starts;
    seedLan();
    seed({{"Options", "Launch", c.launch}, {"Options", "HTML Editor", "/opt/editor/bin/edit page"}});
    answerGeneration();
    start(handoff({"a.jpg"}));
    EXPECT_EQ(boxIds(), c.boxes);
    for (const ui::MessageBoxRequest& box : run_->ui.boxes())
      EXPECT_EQ(box.style & 0xF0, c.boxes[0] == kTextPublished ? lx::MB_ICONINFORMATION : lx::MB_ICONWARNING);
    if (std::string(c.launch) == "HTML Editor") {
      ASSERT_EQ(run_->launcher.started.size(), 1u);
      // The program path contains a space and must arrive whole, not split into a program and an
      // argument; the page is passed separately.
      EXPECT_EQ(run_->launcher.started[0].first, u"/opt/editor/bin/edit page");
      EXPECT_EQ(run_->launcher.started[0].second, u(seenPage_));
      if (!c.starts) {
        EXPECT_NE(u8(run_->ui.boxes()[0].text).find("/opt/editor/bin/edit page"), std::string::npos);
      }
    } else if (std::string(c.launch) == "Browser") {
      EXPECT_EQ(run_->launcher.lookedUp, std::vector<std::u16string>{u(seenPage_)});
      // The lookup happens in each browser case, but without a program nothing is opened.
      EXPECT_EQ(run_->launcher.opened.size(), c.hasProgram ? 1u : 0u);
    }
  }
}

TEST_F(Run, TheFirstRunCopiesTheShippedBackgroundsOnceAndWritesItsValues) {
  run_->ui.answerDialog(kTemplateOptionsSheet, ui::kIdCancel);
  start("-prefs");
  const std::string copied = run_->dir().file("config/Halvorn/Quillmark/11/Backgrounds");
  // Sets, because a directory is listed in no particular order.
  std::set<std::string> shipped, there;
  for (const auto& e : fs::directory_iterator(programFolder() + "/Sitecaster/Backgrounds"))
    shipped.insert(e.path().filename().string());
  for (const auto& e : fs::directory_iterator(copied)) there.insert(e.path().filename().string());
  EXPECT_FALSE(shipped.empty());
  EXPECT_EQ(there, shipped);
  EXPECT_TRUE(shipped.count("Sprinkle.jpg"));
  EXPECT_EQ(stored("Backgrounds", "Path"), copied);
  EXPECT_EQ(stored("Backgrounds", "DefaultBg"), "Sprinkle.jpg");
  EXPECT_EQ(stored("Options\\AOL", "AOL Site"), "members.test.invalid");
  EXPECT_EQ(stored("Previews", "Path"), programFolder() + "/Sitecaster/Previews");
  EXPECT_EQ(stored("Previews", "Hyperlink"), "hyperlnk.bmp");
  for (const char* name :
       {"embed.bmp", "hyperlnk.bmp", "thumb.bmp", "index.gif", "but-next.gif", "but-prev.gif", "but-blank.gif"})
    EXPECT_TRUE(exists(programFolder() + "/Sitecaster/Previews/" + name)) << name;

  // The next run finds the key and copies nothing again.
  fs::remove(copied + "/Sprinkle.jpg");
  run_->ui.answerDialog(kTemplateOptionsSheet, [this](ui::DialogModel&) {
    // The sheet sees the backgrounds as loaded.
    EXPECT_EQ(u8(current()->Options().backgroundsFolder), run_->dir().file("config/Halvorn/Quillmark/11/Backgrounds/"));
    EXPECT_EQ(current()->Options().backgroundFile, u"Sprinkle.jpg");
    return ui::kIdCancel;
  });
  // Uses the same run without fresh(), so the registry and home of the first start remain; a
  // second copy would bring the deleted file back.
  start("-prefs");
  EXPECT_FALSE(exists(copied + "/Sprinkle.jpg"));
}

TEST_F(Run, AHostUpgradeResetsTheUsersOptionsBeforeTheFirstRunSetUp) {
  // Elevation is needed only to write the machine-wide version; it is dropped again before the
  // run, which goes as an ordinary user.
  lx::setRegistryElevation(lx::RegistryElevation::Elevated);
  ASSERT_EQ(lx::registrySetValue(lx::RegistryRoot::LocalMachine, "Software\\Halvorn\\Quillmark\\Version", "Version",
                                 lx::kRegSz, lx::registryStringData("12.0")),
            0);
  lx::setRegistryElevation(lx::RegistryElevation::NotElevated);
  seed({{"Options", "Publishing Method", "FTP"}});
  // The user's 11.0 differs from the machine's 12.0, and this difference is what makes the run
  // discard the user's options.
  ASSERT_EQ(lx::registrySetValue(lx::RegistryRoot::CurrentUser, "Software\\Halvorn\\Quillmark\\Version", "Version",
                                 lx::kRegSz, lx::registryStringData("11.0")),
            0);
  run_->ui.answerDialog(kTemplateOptionsSheet, ui::kIdCancel);
  start("-prefs");
  // The sheet was cancelled and so saved nothing; the seeded FTP can have gone only through the
  // reset.
  EXPECT_EQ(stored("Options", "Publishing Method"), "<missing>");
  EXPECT_EQ(stored("Backgrounds", "DefaultBg"), "Sprinkle.jpg");  // set up anew
}

TEST_F(Run, HelpOpensTheHelpFileBesideTheProgram) {
  run_->ui.answerDialog(kTemplateOptionsSheet, [this](ui::DialogModel&) {
    // Called from the open sheet, while the program is running. The number passed doesn't show in
    // what is opened: the help file's path alone is expected.
    current()->WinHelp(100);
    return ui::kIdCancel;
  });
  start("-prefs");
  EXPECT_EQ(run_->launcher.opened, std::vector<std::u16string>{u(programFolder() + "/quillmrk.chm")});
}

}  // namespace
