/*
 * Runs one publication from start-up to clean-up. InitInstance posts the start command, and
 * OnStartCommand later carries it out from the loop: it loads the options, may show the options
 * sheet, publishes and deletes the hand-off files. Publish settles the page's path, then has
 * GeneratePages and UploadPages do their work through modal dialogs, which get this object and
 * share options_ and run_ with it. Each generated file is recorded with a flag saying whether the
 * run made it, and DeleteTempFiles goes by that flag. Every way out of OnStartCommand goes through
 * PostAppExit.
 */
#include "publishing/sitecaster_app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "legacy_key_migration.h"
#include "path_helpers.h"
#include "platform/resource_strings.h"
#include "platform/text_format.h"
#include "platform/unicode_text.h"
#include "publishing/generate_pages_dialog.h"
#include "publishing/pennon_ids.h"
#include "publishing/publish_dialogs.h"
#include "publishing/text_helpers.h"

namespace {

constexpr const char16_t* kHelpFileName = u"quillmrk.chm";
constexpr const char* kResourceLibrary = "Pennon.dll";
constexpr const char16_t* kPrefsArgument = u"-prefs";

std::string utf8(const std::u16string& text) { return lx::utf16ToUtf8(text); }

void logNote(const std::string& text) { std::fprintf(stderr, "sitecaster: %s\n", text.c_str()); }

// The folder a path lies in, with every link resolved; empty when it cannot
// be resolved.
std::string resolvedFolderOf(const std::string& path) {
  // A bare name lies in ".", "/a" in "/" and "/tmp/x/p1.jpg" in "/tmp/x". Only the folder is
  // resolved, so a path that is itself a link counts as lying where the link lies.
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char resolved[PATH_MAX];
  return realpath(folder.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

CSitecasterApp::CSitecasterApp(SitecasterSetup setup, ui::UiBackend& ui, Launcher& launcher, ISecretStore* secrets)
    : setup_(std::move(setup)), ui_(ui), launcher_(launcher), secrets_(secrets) {}

CSitecasterApp::~CSitecasterApp() = default;

const std::u16string& CSitecasterApp::Title() const {
  static const std::u16string kProgramName = u"Sitecaster";
  return frame_ ? frame_->Title() : kProgramName;
}

bool CSitecasterApp::InitInstance() {
  ResetUserKeysOnVersionChange();
  // Comes after the key migration, since it acts only when the program's key is missing and must
  // judge the registry as the migration leaves it.
  SetUpFirstRun(setup_.programFolder, setup_.defaultMemberSite);

  std::string library = utf8(JoinPath(setup_.programFolder, lx::utf8ToUtf16(lx::libraryFileName(kResourceLibrary))));
  resourceLibraryLoaded_ = lx::setResourceLibrary(library);
  if (!resourceLibraryLoaded_) logNote("the resource library " + library + " cannot be loaded; texts will be missing");

  ui_.becomeMessageBoxSink();
  frame_ = std::make_unique<CMainFrame>(ui_, [this](uint32_t id) { OnCommand(id); });
  frame_->LoadFrame(kTemplateMainFrame);
  // Posted, not called, so the run starts from the loop, after the help file below is set.
  frame_->PostCommand(ID_START_PUBLISHING);
  SetAppHelpFile(&helpFile_, JoinPath(setup_.programFolder, kHelpFileName));
  return true;
}

int32_t CSitecasterApp::ExitInstance() {
  if (resourceLibraryLoaded_) lx::setResourceLibrary("");
  resourceLibraryLoaded_ = false;
  return 0;
}

void CSitecasterApp::WinHelp(uint32_t) { launcher_.Open(helpFile_); }

void CSitecasterApp::OnCommand(uint32_t id) {
  if (id == ID_START_PUBLISHING)
    OnStartCommand();
  else if (id == ID_APP_EXIT)
    ui_.quit(0);
}

void CSitecasterApp::PostAppExit() {
  if (frame_)
    frame_->PostCommand(ID_APP_EXIT);
  else
    ui_.quit(0);
}

std::u16string CSitecasterApp::LoadText(uint32_t id) const {
  std::u16string text;
  if (lx::loadResourceString(id, &text)) return text;
  return lx::utf8ToUtf16("[Sitecaster text " + std::to_string(id) + "]");
}

int32_t CSitecasterApp::ShowMessageText(const std::u16string& text, uint32_t style) {
  return ui_.messageBox({text, Title(), style});
}

int32_t CSitecasterApp::ShowMessageId(uint32_t id, uint32_t style) { return ShowMessageText(LoadText(id), style); }

void CSitecasterApp::OnStartCommand() {
  run_.scramblerKey = setup_.scramblerKey;
  const std::u16string& commandLine = setup_.commandLine;
  if (commandLine.empty()) {
    ShowMessageId(kTextNoCommandLine, lx::MB_ICONERROR);
    PostAppExit();
    return;
  }
  LoadOptions();
  const bool prefsOnly = commandLine == kPrefsArgument;
  if (prefsOnly || options_.showOptions) {
    std::unique_ptr<ui::DialogModel> sheet = MakeOptionsSheet(*this);
    int32_t result = ui_.runModal(*sheet);
    if (result == ui::kIdCancel) {
      PostAppExit();
      return;
    }
    if (result == ui::kIdOk) {
      if (options_.method != kMethodLan) options_.launch = kLaunchNone;
      const std::u16string none = LoadText(kTextNoBackground);
      // The path may hold the display text for no background instead of a real path, so that text
      // and an empty path both clear the name.
      if (options_.backgroundPath.empty() || options_.backgroundPath == none)
        options_.backgroundName.clear();
      else
        options_.backgroundName = AfterLastSeparator(options_.backgroundPath, u'/');
      SaveOptions();
    }
  }
  // Publish's result is ignored: the hand-off files go whether or not it succeeded. The
  // preferences argument names no file, so that run only edits options.
  if (!prefsOnly && HandoffFileExists(commandLine)) {
    Publish();
    DeleteHandoffFiles();
  }
  PostAppExit();
}

bool CSitecasterApp::HandoffFileExists(const std::u16string& path) const { return PathExists(path) != 0; }

bool CSitecasterApp::Publish() {
  PublishOptions& o = options_;
  if (o.method == kMethodFtp) {
    // Becomes "./" in MakeRemotePagePath; left empty it would become "/", the root.
    if (o.ftpFolder.empty()) o.ftpFolder = u".";
  } else if (o.modifyExistingPage && PathExists(o.pageToModify) == 0) {
    ShowMessageText(LoadText(kTextPageToModifyMissing) + u"\n\n" + o.pageToModify, lx::MB_ICONERROR);
    return false;
  }
  run_.pagePath = o.pageToModify;

  // An empty folder would become the root.
  if (o.outputFolder.empty()) {
    ShowMessageId(kTextNoOutputFolder, lx::MB_ICONERROR);
    return false;
  }
  // MakeNewPageName joins the file name straight onto this folder, so it has to end in a
  // separator.
  o.outputFolder = AppendBackslash(o.outputFolder);
  if (PathExists(o.outputFolder) == 0) mkdir(utf8(o.outputFolder).c_str(), 0777);

  if (!o.modifyExistingPage) MakeNewPageName();
  if (o.method == kMethodFtp) MakeRemotePagePath();

  if (!GeneratePages() || !UploadPages()) return false;

  std::u16string target = run_.pagePath;
  if (o.method == kMethodOnline)
    target = u"http://" + o.memberSite + u"/" + o.screenName + u"/" +
             AfterLastSeparator(run_.generatedFiles.GetFirst(0), u'/');
  if (o.launch == kLaunchBrowser) {
    LaunchBrowser(target);
  } else if (o.launch == kLaunchEditor) {
    // An editor that does not start makes the publication count as failed, while LaunchBrowser
    // only warns. The success box appears when neither is launched.
    if (!LaunchHtmlEditor(o.htmlEditorPath, run_.pagePath)) return false;
  } else if (o.successMessage) {
    ShowMessageId(kTextPublished, lx::MB_ICONINFORMATION);
  }
  return true;
}

// Takes the first free number: with Page1 and Page2 present in the output folder, pagePath ends in
// Page3 and the HTML extension.
void CSitecasterApp::MakeNewPageName() {
  for (int n = 1; n < INT_MAX; ++n) {
    run_.pagePath = AppendNumber(options_.outputFolder + u"Page", n) + options_.htmlExtension;
    if (PathExists(run_.pagePath) == 0) return;
  }
}

void CSitecasterApp::MakeRemotePagePath() {
  BackslashesToSlashes(&options_.ftpFolder);
  if (options_.ftpFolder.empty() || options_.ftpFolder.back() != u'/') options_.ftpFolder += u'/';
}

// resize brings the flags level with the file list, so an entry added to the list by other means
// counts as not made by the run: with 3 files and 2 flags, the call leaves the third false and
// sets the fourth.
void CSitecasterApp::AddGeneratedFile(const std::u16string& local, const std::u16string& remote, bool madeByRun) {
  run_.generatedFiles.Add(local, remote);
  run_.generatedByRun.resize(static_cast<size_t>(run_.generatedFiles.GetCount()), false);
  run_.generatedByRun.back() = madeByRun;
}

bool CSitecasterApp::GeneratePages() {
  // Must come first: the page has to be entry 0, and whether it existed can be told only before it
  // is written. A page that was already there is thus kept by DeleteTempFiles.
  AddGeneratedFile(run_.pagePath, u"", PathExists(run_.pagePath) == 0);
  if (!ReadHandoffFile()) return false;

  // A successful read leaves at least one item, so items[0] exists; its kind decides for the whole
  // run.
  if (KindOfExtension(lx::lowerCaseText(GetExtension(run_.items[0].file))) == ItemKind::Html) {
    if (options_.promptForCaptions) {
      std::unique_ptr<ui::DialogModel> title = MakeTitleDialog(*this);
      if (ui_.runModal(*title) != ui::kIdOk) return false;
      if (!title->text(kTitleEdit).empty()) run_.publicationTitle = title->text(kTitleEdit);
      options_.promptForCaptions = false;
    }
    if (options_.linkStyle == kLinkThumbnail) options_.linkStyle = kLinkHypertext;
  } else if (options_.promptForCaptions) {
    std::unique_ptr<ui::DialogModel> captions = MakeCaptionsDialog(*this);
    if (ui_.runModal(*captions) != ui::kIdOk) return false;
  }

  run_.firstItem = true;
  std::unique_ptr<ui::DialogModel> generate = MakeGenerateDialog(*this);
  return ui_.runModal(*generate) == ui::kIdOk;
}

bool CSitecasterApp::UploadPages() {
  // For LAN the files in the output folder are the publication itself, so they are not cleaned up.
  if (options_.method == kMethodLan) return true;
  std::unique_ptr<ui::DialogModel> upload = MakeUploadDialog(*this, options_.method == kMethodFtp);
  const bool ok = ui_.runModal(*upload) == ui::kIdOk;
  DeleteTempFiles();
  return ok;
}

void CSitecasterApp::DeleteTempFiles() {
  for (int32_t i = 0; i < run_.generatedFiles.GetCount(); ++i) {
    if (static_cast<size_t>(i) >= run_.generatedByRun.size() || !run_.generatedByRun[i]) continue;
    unlink(utf8(run_.generatedFiles.GetFirst(i)).c_str());
  }
  // rmdir removes only an empty folder, so it comes after the files and leaves a folder that still
  // holds something.
  if (!run_.temporaryFolder.empty()) rmdir(utf8(run_.temporaryFolder).c_str());
}

void CSitecasterApp::LaunchBrowser(const std::u16string& target) {
  // Online, the target is a web address, so the launcher is asked for a program by the local page.
  const std::u16string& local = options_.method == kMethodOnline ? run_.pagePath : target;
  if (!launcher_.HasProgramFor(local)) {
    ShowMessageId(kTextNoBrowser, lx::MB_ICONWARNING);
    return;
  }
  if (!launcher_.Open(target)) ShowMessageId(kTextBrowserFailed, lx::MB_ICONWARNING);
}

bool CSitecasterApp::LaunchHtmlEditor(const std::u16string& editor, const std::u16string& pagePath) {
  if (launcher_.Start(editor, pagePath)) return true;
  ShowMessageText(lx::formatText(LoadText(kTextEditorFailed), {editor}), lx::MB_ICONWARNING);
  return false;
}

void CSitecasterApp::DeleteHandoffFiles() {
  const std::string handoff = utf8(setup_.commandLine);
  if (!handoffRead_) {
    // Publishing stopped before the file was read: its items are read now,
    // without boxes, so that the files it lists go as well.
    quietHandoff_ = true;
    // The result does not matter: items read before a failure stay in run_.items and are handled
    // below.
    ReadHandoffFile();
    quietHandoff_ = false;
  }
  const std::string folder = resolvedFolderOf(handoff);
  for (const HandoffItem& item : run_.items) {
    if (item.file.empty()) continue;
    const std::string file = utf8(item.file);
    const std::string name = file.substr(file.rfind('/') + 1);
    // Both folders are compared resolved: with the hand-off file in /tmp/x, an item
    // /tmp/x/../y/p1.jpg resolves to /tmp/y and is kept. A folder that cannot be resolved is
    // empty, and two empty ones would compare equal, hence the first test.
    if (!folder.empty() && !name.empty() && name != "." && name != ".." && resolvedFolderOf(file) == folder)
      unlink(file.c_str());
    else
      logNote("kept " + file + ": it does not lie in the folder of the hand-off file");
  }
  unlink(handoff.c_str());
  run_.items.clear();
}
