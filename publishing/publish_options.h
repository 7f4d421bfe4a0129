// The options of a publication, loaded from the user's registry at the
// start of every run, edited by the options sheet, saved when it is
// confirmed, and read by generation and upload.
#pragma once

#include <cstdint>
#include <string>

enum PublishMethod : int32_t { kMethodLan = 0, kMethodFtp = 1, kMethodOnline = 2 };
enum LaunchChoice : int32_t { kLaunchNone = 0, kLaunchBrowser = 1, kLaunchEditor = 2 };
enum LinkStyle : int32_t { kLinkHypertext = 0, kLinkThumbnail = 1, kLinkEmbed = 2 };
enum SheetTab : int32_t { kTabPublish = 0, kTabFileInfo = 1, kTabFormat = 2 };

struct PublishOptions {
  int32_t launch = kLaunchNone;
  std::u16string htmlEditorPath;
  int32_t thumbnailsPerRow = 3;
  std::u16string thumbnailsText = u"3";  // as typed; may not read as a number
  int32_t linkStyle = kLinkThumbnail;
  bool promptForCaptions = true;
  std::u16string backgroundFile;     // file name in the backgrounds folder
  std::u16string backgroundsFolder;  // ends with '/'
  std::u16string defaultBackground;
  std::u16string backgroundPath;  // backgrounds folder + background file
  std::u16string backgroundName;  // as placed beside the page; empty: none
  std::u16string htmlExtension = u".htm";
  bool shortNames = false;  // 8.3 file names
  int32_t method = kMethodLan;
  bool modifyExistingPage = false;  // off: a new page
  bool showOptions = true;
  int32_t tab = kTabPublish;
  std::u16string lanPage;
  std::u16string lanFolder;
  std::u16string pageToModify;
  std::u16string outputFolder;
  std::u16string ftpFolder;
  std::u16string ftpServer;
  std::u16string userId;
  bool anonymousLogin = false;
  bool rememberPassword = false;
  std::u16string password;  // in memory only
  std::u16string screenName;
  std::u16string memberSite;
  bool successMessage = true;  // not stored
  std::u16string previewsFolder;
  std::u16string hyperlinkPreview;
  std::u16string thumbnailPreview;
  std::u16string embedPreview;
};
