// The publishing program: its start-up, the one publication a run makes
// (options, hand-off file, prompts, generation, upload, launch, clean-up),
// and the options and hand-off readers it holds. The run is posted as a
// command to the hidden main window and ends the program when done.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/profile_ini.h"
#include "platform/win_registry.h"
#include "publishing/handoff_item.h"
#include "publishing/launcher.h"
#include "publishing/main_frame.h"
#include "publishing/publish_options.h"
#include "publishing/secret_store.h"
#include "publishing/string_pair_list.h"
#include "publishing/ui/ui_backend.h"

constexpr uint32_t ID_START_PUBLISHING = 5869;
constexpr uint32_t ID_APP_EXIT = 57665;

// The program's key below HKEY_CURRENT_USER.
constexpr const char16_t* kSitecasterKey = u"Software\\Halvorn\\Quillmark\\Sitecaster";
// "Serial" of a password kept in the secret store.
constexpr const char16_t* kSerialInKeyring = u"Keyring";

// What a run is given from outside.
struct SitecasterSetup {
  std::u16string commandLine;    // the whole of it, one argument
  std::u16string programFolder;  // of the program's file: libPennon.so, help file, pictures
  std::u16string scramblerKey;   // of passwords that earlier versions stored
  std::u16string defaultMemberSite;
};

// The state of one run, read and written by the dialogs.
struct PublishRun {
  std::u16string pagePath;         // the local page this run makes or adds to
  std::u16string temporaryFolder;  // last rendition folder made; removed after an upload
  std::u16string publicationTitle;
  std::u16string publicationDescription;
  bool firstItem = false;  // while the first hand-off page is written
  int32_t cellsInRow = 0;  // thumbnail cells in the open table row
  // Every file written for the run: local path, remote sub-folder (empty
  // for the upload folder). Entry 0 is the page.
  CStringPairList generatedFiles;
  // Per generated file: made by this run (clean-up deletes only those).
  std::vector<bool> generatedByRun;
  CStringPairList pageTitles;  // per hand-off page, from the captions dialog
  CStringPairList pageCaptions;
  CStringPairList pageThumbnails;
  std::vector<HandoffItem> items;  // the pages of the hand-off file
  std::u16string scramblerKey;
};

class CSitecasterApp {
 public:
  // secrets may be null: then no password is remembered.
  CSitecasterApp(SitecasterSetup setup, ui::UiBackend& ui, Launcher& launcher, ISecretStore* secrets);
  ~CSitecasterApp();
  CSitecasterApp(const CSitecasterApp&) = delete;
  CSitecasterApp& operator=(const CSitecasterApp&) = delete;

  // Start-up: migration, first run, resource library, hidden frame, the
  // posted start command, help file. The backend's loop then runs the
  // command.
  bool InitInstance();
  // Frees the resource library; the program's exit code.
  int32_t ExitInstance();
  // Opens the help file. A context id cannot be handed to the desktop's
  // help viewer, so every context opens the file at its start.
  void WinHelp(uint32_t contextId);
  // The frame's commands: the start command and the exit command.
  void OnCommand(uint32_t id);
  // One run, from the options to the clean-up; ends the program.
  void OnStartCommand();

  // True when the pages were generated (and uploaded for FTP and the online
  // service).
  bool Publish();
  void MakeNewPageName();
  void MakeRemotePagePath();
  bool GeneratePages();
  bool UploadPages();
  // Deletes the generated files this run made, then the temporary folder.
  void DeleteTempFiles();
  void LaunchBrowser(const std::u16string& target);
  bool LaunchHtmlEditor(const std::u16string& editor, const std::u16string& pagePath);
  // Deletes the files of the hand-off items that lie in the hand-off file's
  // own folder, then the hand-off file.
  void DeleteHandoffFiles();
  // False only when the named file does not exist.
  bool HandoffFileExists(const std::u16string& path) const;
  void PostAppExit();

  // A text of the resource library in a box with the program's title; the
  // button pressed.
  int32_t ShowMessageId(uint32_t id, uint32_t style);
  int32_t ShowMessageText(const std::u16string& text, uint32_t style);
  // A text of the resource library; a stand-in naming the number when the
  // library lacks it.
  std::u16string LoadText(uint32_t id) const;

  // Records a generated file. madeByRun: the run created it (it was not
  // there before), so clean-up may delete it.
  void AddGeneratedFile(const std::u16string& local, const std::u16string& remote, bool madeByRun);

  // Options (sitecaster_app_options.cc).
  void LoadOptions();
  void SetDefaultOptions();
  void SaveOptions();
  static std::u16string UnscramblePassword(const std::u16string& stored, const std::u16string& key);

  // Hand-off file (sitecaster_app_handoff.cc). False when it names no items
  // or pages, or a page without a file; the items read stay for clean-up.
  bool ReadHandoffFile();
  bool ReadHandoffTotals();
  void ReadItemPages();
  void ReadItemFiles();
  // 1 filled, 2 no more items, 0 the page has no file.
  int32_t ReadNextPage(HandoffItem* item);
  std::u16string ReadStackTitle(const std::u16string& section);
  std::u16string ReadPageTitle(const std::u16string& section);
  std::u16string ReadPageFile(const std::u16string& section);
  std::u16string ReadPageFolder(const std::u16string& section);
  std::u16string ReadPageOcr(const std::u16string& section);

  PublishOptions& Options() { return options_; }
  PublishRun& Run() { return run_; }
  const SitecasterSetup& Setup() const { return setup_; }
  ui::UiBackend& Ui() { return ui_; }
  const std::u16string& HelpFile() const { return helpFile_; }
  const std::u16string& Title() const;

 private:
  // Options.
  void LoadLaunchOptions(lx::HKEY options);
  void LoadLinkOptions(lx::HKEY options);
  void LoadCaptionOption(lx::HKEY options);
  void LoadBackgroundOptions(lx::HKEY options);
  void LoadMethodOptions(lx::HKEY options);
  void LoadLanOptions();
  void LoadFtpOptions();
  void LoadAolOptions();
  void LoadPageOptions(lx::HKEY options);
  void LoadPreviewOptions();
  void LoadRememberedPassword(const std::u16string& serial, const std::u16string& storedUser);
  void SaveLaunchOptions(lx::HKEY options);
  void SaveLinkOptions(lx::HKEY options);
  void SaveCaptionOption(lx::HKEY options);
  void SaveBackgroundOption(lx::HKEY options);
  void SavePageOptions(lx::HKEY options);
  void SaveLanOptions();
  void SaveFtpOptions();
  void SaveAolOptions();
  void SaveSheetOptions(lx::HKEY options);
  std::u16string SaveRememberedPassword();
  std::u16string DefaultLanFolder() const;

  // Hand-off.
  std::u16string HandoffText(const std::u16string& section, const std::u16string& key);
  // Cuts a value of 255 characters or more to 255, showing the box of
  // textId formatted with the section and the key; true when it was cut.
  bool CutLongValue(std::u16string* value, uint32_t textId, const std::u16string& section, const std::u16string& key);
  std::u16string PageKey(const char16_t* what) const;
  int32_t ShowHandoffMessage(const std::u16string& text, uint32_t style);

  SitecasterSetup setup_;
  ui::UiBackend& ui_;
  Launcher& launcher_;
  ISecretStore* secrets_;  // borrowed; null: nothing is remembered
  PublishOptions options_;
  PublishRun run_;
  std::unique_ptr<CMainFrame> frame_;
  std::u16string helpFile_;
  bool resourceLibraryLoaded_ = false;

  // The hand-off reader's cursor.
  lx::IniFile handoff_;
  bool handoffRead_ = false;   // ReadHandoffFile ran
  bool quietHandoff_ = false;  // reading for clean-up: no boxes
  int32_t totalItems_ = 0;
  int32_t totalPages_ = 0;
  int32_t item_ = 0;  // current item number, from 1
  int32_t itemPages_ = 0;
  int32_t itemFiles_ = 0;
  int32_t nextPage_ = 0;       // next page number within the item, from 1
  std::u16string stackTitle_;  // of the current item
};

// First-run set-up when the program's key does not exist: the shipped
// backgrounds copied to the user's data folder, the backgrounds, previews
// and member-site values.
void SetUpFirstRun(const std::u16string& programFolder, const std::u16string& defaultMemberSite);

// The user's special folder (folder ids of platform/user_folders.h), made
// when missing if create is set; false when there is none.
bool GetFolderPath(int32_t folderId, bool create, std::u16string* path);
