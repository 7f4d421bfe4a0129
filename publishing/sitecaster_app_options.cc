// The options in the registry, below HKEY_CURRENT_USER
// "Software\Halvorn\Quillmark\Sitecaster", every value a REG_SZ text:
//
//   Options          Launch ("No launch" | "Browser" | "HTML Editor"),
//                    HTML Editor, Link ("Hypertext" | "Thumbnail" | "Embed"),
//                    Thumbnails, Prompt for Captions ("1" | "0"),
//                    Background File, HTML Extension, Use 8.3 file name,
//                    Publishing Method ("LAN" | "FTP" | "AOL"),
//                    New Web Page ("True": a new page), Show Options,
//                    Tab used ("Publish" | "FileInfo" | "Format")
//   Options\LAN      Web Server Page, Web Server Folder
//   Options\FTP      FTP Server, User ID, Anonymous Login, Serial,
//                    Page to be Modified, Image Folder, FTP Folder
//   Options\AOL      Screen Name, AOL Site
//   Backgrounds      Path, DefaultBg
//   Previews         Path, Embed, Hyperlink, Thumbnail
//
// A missing value leaves its option as it was. "Serial" holds no password:
// it is "Keyring" when the password is kept in the secret store, empty
// otherwise; a scrambled password that an earlier version left there is
// moved to the store the first time it is read.
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "path_helpers.h"
#include "platform/atomic_file.h"
#include "platform/resource_strings.h"
#include "platform/unicode_text.h"
#include "platform/user_folders.h"
#include "platform/win_registry.h"
#include "publishing/pennon_ids.h"
#include "publishing/sitecaster_app.h"

namespace {

using lx::HKEY;
using lx::OpenKey;

// The place of a word in its array is the number of the option: loading stores the index from
// wordNumber, and saving uses the option as an index. The order must therefore stay in step with
// the kLaunch, kLink, kMethod and kTab constants.
constexpr const char16_t* kLaunchWords[] = {u"No launch", u"Browser", u"HTML Editor"};
constexpr const char16_t* kLinkWords[] = {u"Hypertext", u"Thumbnail", u"Embed"};
constexpr const char16_t* kMethodWords[] = {u"LAN", u"FTP", u"AOL"};
constexpr const char16_t* kTabWords[] = {u"Publish", u"FileInfo", u"Format"};

constexpr const char16_t* kAnonymousUser = u"Anonymous";
constexpr const char16_t* kShippedBackgrounds = u"Sitecaster/Backgrounds";
constexpr const char16_t* kShippedPreviews = u"Sitecaster/Previews";
constexpr const char16_t* kUserBackgrounds = u"Halvorn/Quillmark/11/Backgrounds";

std::u16string keyPath(const char16_t* sub) { return std::u16string(kSitecasterKey) + u"\\" + sub; }

// Opens for reading and creates nothing. The loaders return when this fails, which leaves their
// options at the defaults.
bool openKey(const char16_t* sub, OpenKey* key) {
  return lx::RegOpenKeyExW(lx::HKEY_CURRENT_USER, keyPath(sub).c_str(), 0, lx::KEY_READ, &key->h) == 0;
}

// Creates the key when it is missing and opens it when it is there, so the savers need not know
// whether an earlier save took place.
bool createKey(const char16_t* sub, OpenKey* key) {
  return lx::RegCreateKeyExW(lx::HKEY_CURRENT_USER, keyPath(sub).c_str(), 0, nullptr, lx::REG_OPTION_NON_VOLATILE,
                             lx::KEY_ALL_ACCESS, nullptr, &key->h, nullptr) == 0;
}

// The value into the option when it is there; true when it was.
bool read(HKEY key, const char16_t* name, std::u16string* option) {
  // The text goes into a local first, so a failed read leaves the option as it was. An empty
  // stored text counts as there and does replace the option.
  std::u16string value;
  if (!key || !lx::readRegText(key, name, &value)) return false;
  *option = value;
  return true;
}

void write(HKEY key, const char16_t* name, const std::u16string& value) { lx::writeRegText(key, name, value); }

// Two spellings of a switch are in use, and each value must be saved in the one its loader
// compares with. "True" saved for "Use 8.3 file name", for example, would load as off.
const char16_t* trueFalse(bool on) { return on ? u"True" : u"False"; }
const char16_t* oneZero(bool on) { return on ? u"1" : u"0"; }

// The number of a stored word (compared exactly), or -1.
template <size_t N>
int32_t wordNumber(const char16_t* const (&words)[N], const std::u16string& word) {
  // "FTP " with a blank at its end matches nothing and gives -1; each caller decides what an
  // unknown word means.
  for (size_t i = 0; i < N; ++i)
    if (word == words[i]) return static_cast<int32_t>(i);
  return -1;
}

// The number that the text's leading digits spell (after blanks); 0 when
// there are none.
int32_t leadingNumber(const std::u16string& text) {
  // 64 bits leave room for the step that passes the limit: for "5000000000", n goes from 500000000
  // to 5000000000, and the check below then returns INT32_MAX.
  int64_t n = 0;
  // For an empty or all-blank text this is npos, the loop doesn't run and the result is 0. A minus
  // sign is no digit either, so "-3" gives 0 as well.
  size_t i = text.find_first_not_of(u' ');
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    n = n * 10 + (text[i] - u'0');
    if (n > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(n);
}

}  // namespace

// The path is set only on success, so on failure the caller's string keeps its value. With create,
// a folder that can't be made counts as a failure.
bool GetFolderPath(int32_t folderId, bool create, std::u16string* path) {
  std::string folder;
  if (!lx::specialFolderPath(folderId, &folder)) return false;
  if (create && !lx::makeFolders(folder)) return false;
  *path = lx::utf8ToUtf16(folder);
  return true;
}

// Copies the shipped backgrounds to the user's folder and writes the first values of Backgrounds,
// Options\AOL and Previews. The key itself is the mark that this was done: once it exists, later
// calls return at once and the user's changes stay.
void SetUpFirstRun(const std::u16string& programFolder, const std::u16string& defaultMemberSite) {
  {
    OpenKey program;
    if (lx::RegOpenKeyExW(lx::HKEY_CURRENT_USER, kSitecasterKey, 0, lx::KEY_READ, &program.h) == 0) return;
  }
  OpenKey backgrounds;
  if (!createKey(u"Backgrounds", &backgrounds)) return;
  const std::u16string shipped = JoinPath(programFolder, kShippedBackgrounds);
  // The shipped folder is the fallback. It is replaced by the user's own folder only when the
  // application data folder can be had.
  std::u16string path = shipped, data;
  if (GetFolderPath(lx::kFolderAppData, true, &data)) {
    namespace fs = std::filesystem;
    const std::u16string target = JoinPath(data, kUserBackgrounds);
    const fs::path to = lx::utf16ToUtf8(target);
    std::error_code error;
    lx::makeFolders(to.string());
    // With the error argument, a shipped folder that can't be opened gives an empty walk instead
    // of an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(lx::utf16ToUtf8(shipped), error)) {
      // is_regular_file follows links, so a link to a file would pass it; the second test is what
      // keeps links from being copied.
      if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
      fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing, error);
    }
    path = target;
  }
  write(backgrounds.h, u"Path", path);
  write(backgrounds.h, u"DefaultBg", u"Sprinkle.jpg");
  OpenKey aol, previews;
  // Creating Options\AOL brings the Options key into being as its parent, so after a first run
  // LoadOptions gets past its early return even before anything was saved.
  if (createKey(u"Options\\AOL", &aol)) write(aol.h, u"AOL Site", defaultMemberSite);
  if (createKey(u"Previews", &previews)) {
    write(previews.h, u"Path", JoinPath(programFolder, kShippedPreviews));
    write(previews.h, u"Embed", u"embed.bmp");
    write(previews.h, u"Hyperlink", u"hyperlnk.bmp");
    write(previews.h, u"Thumbnail", u"thumb.bmp");
  }
}

// Gives the named folder below Documents, Documents itself when the name can't be loaded, and an
// empty text when there is no Documents folder. Nothing is created on disk.
std::u16string CSitecasterApp::DefaultLanFolder() const {
  std::u16string documents, name;
  if (!GetFolderPath(lx::kFolderDocuments, false, &documents)) return u"";
  return lx::loadResourceString(kTextDefaultFolderName, &name) ? JoinPath(documents, name) : documents;
}

void CSitecasterApp::SetDefaultOptions() {
  options_ = PublishOptions();
  options_.lanFolder = DefaultLanFolder();
  // Both folders start out equal. LoadFtpOptions relies on this: without an "Image Folder" value,
  // outputFolder still holds the default set here.
  options_.outputFolder = options_.lanFolder;
  options_.memberSite = setup_.defaultMemberSite;
}

// Starts from the defaults and lets each stored value replace its option. Without an Options key
// it stops there, and the Backgrounds and Previews keys aren't read either.
void CSitecasterApp::LoadOptions() {
  SetDefaultOptions();
  OpenKey options;
  if (!openKey(u"Options", &options)) return;
  LoadLaunchOptions(options.h);
  LoadLinkOptions(options.h);
  LoadCaptionOption(options.h);
  LoadBackgroundOptions(options.h);
  LoadMethodOptions(options.h);
  LoadPreviewOptions();
}

void CSitecasterApp::LoadLaunchOptions(HKEY options) {
  std::u16string word;
  // An unknown word keeps the default launch, unlike the link, method and tab words below, where
  // it selects a fixed choice.
  if (read(options, u"Launch", &word) && wordNumber(kLaunchWords, word) >= 0)
    options_.launch = wordNumber(kLaunchWords, word);
  read(options, u"HTML Editor", &options_.htmlEditorPath);
}

void CSitecasterApp::LoadLinkOptions(HKEY options) {
  std::u16string word;
  if (read(options, u"Link", &word)) {
    int32_t style = wordNumber(kLinkWords, word);
    // Both "Thumbnail" and an unknown word (-1) end as kLinkThumbnail.
    options_.linkStyle = style == kLinkHypertext || style == kLinkEmbed ? style : kLinkThumbnail;
  }
  if (read(options, u"Thumbnails", &options_.thumbnailsText)) {
    // The text is kept as stored, for saving it again, and the number is worked out beside it. "5"
    // gives 5 per row; "0" and an empty text give 3.
    int32_t n = leadingNumber(options_.thumbnailsText);
    options_.thumbnailsPerRow = n > 0 ? n : 3;
  }
}

void CSitecasterApp::LoadCaptionOption(HKEY options) {
  std::u16string word;
  if (read(options, u"Prompt for Captions", &word)) options_.promptForCaptions = word != u"0";
}

void CSitecasterApp::LoadBackgroundOptions(HKEY options) {
  OpenKey backgrounds;
  // The default background has to be read before "Background File", because it stands in when that
  // value is missing.
  if (openKey(u"Backgrounds", &backgrounds)) {
    read(backgrounds.h, u"DefaultBg", &options_.defaultBackground);
    if (read(backgrounds.h, u"Path", &options_.backgroundsFolder))
      options_.backgroundsFolder = AppendBackslash(options_.backgroundsFolder);
  }
  if (!read(options, u"Background File", &options_.backgroundFile))
    options_.backgroundFile = options_.defaultBackground;
  options_.backgroundName = options_.backgroundFile;
  options_.backgroundPath = options_.backgroundsFolder + options_.backgroundFile;
}

// The order matters. The three subkeys fill their own options, LoadPageOptions then sets the
// method and the 8.3 switch, and the rules after it need all of these.
void CSitecasterApp::LoadMethodOptions(HKEY options) {
  LoadLanOptions();
  LoadFtpOptions();
  LoadAolOptions();
  LoadPageOptions(options);
  PublishOptions& o = options_;
  // The name is replaced only now. LoadFtpOptions has already used the stored user to look up the
  // password, and that user may be empty for an anonymous login.
  if (o.anonymousLogin) o.userId = kAnonymousUser;
  if (o.shortNames) o.htmlExtension = u".htm";
  // Page and folder exist twice, and the method in use decides which pair wins. With "/tmp/stage"
  // for FTP and "/srv/www" for LAN, FTP sets both folders to "/tmp/stage"; LAN and the online
  // service set both to "/srv/www".
  if (o.method == kMethodFtp) {
    o.lanPage = o.pageToModify;
    o.lanFolder = o.outputFolder;
  } else {
    o.pageToModify = o.lanPage;
    o.outputFolder = o.lanFolder;
  }
}

void CSitecasterApp::LoadLanOptions() {
  OpenKey lan;
  if (!openKey(u"Options\\LAN", &lan)) return;
  read(lan.h, u"Web Server Page", &options_.lanPage);
  // This sets lanFolder alone. outputFolder keeps the default until LoadMethodOptions knows the
  // method.
  read(lan.h, u"Web Server Folder", &options_.lanFolder);
}

void CSitecasterApp::LoadFtpOptions() {
  OpenKey ftp;
  if (!openKey(u"Options\\FTP", &ftp)) return;
  PublishOptions& o = options_;
  read(ftp.h, u"Page to be Modified", &o.pageToModify);
  // Without its own staging folder FTP keeps the LAN folder's default.
  read(ftp.h, u"Image Folder", &o.outputFolder);
  read(ftp.h, u"FTP Folder", &o.ftpFolder);
  read(ftp.h, u"FTP Server", &o.ftpServer);
  read(ftp.h, u"User ID", &o.userId);
  std::u16string word, serial;
  if (read(ftp.h, u"Anonymous Login", &word)) o.anonymousLogin = word == u"True";
  // Must come after "FTP Server" and "User ID" were read, since these two are the key under which
  // the password is kept.
  if (read(ftp.h, u"Serial", &serial)) LoadRememberedPassword(serial, o.userId);
}

// Handles the three forms of Serial: empty does nothing, the keyring word asks the secret store,
// and other text is unscrambled and moved. storedUser must be the name as the registry has it,
// because saving uses the same one.
void CSitecasterApp::LoadRememberedPassword(const std::u16string& serial, const std::u16string& storedUser) {
  PublishOptions& o = options_;
  if (serial.empty()) return;
  if (serial == kSerialInKeyring) {
    // Remembering stays on even when the store has no password for this server and user; the
    // password is then left as it was.
    o.rememberPassword = true;
    std::u16string password;
    if (secrets_ && secrets_->LookupPassword(o.ftpServer, storedUser, &password)) o.password = password;
    return;
  }
  // A scrambled password of an earlier version: it serves this run, moves
  // to the secret store, and leaves the registry.
  o.password = UnscramblePassword(serial, run_.scramblerKey);
  // Without a store, or when it refuses, remembering is off and Serial is emptied below, so the
  // next run starts without the password.
  o.rememberPassword = secrets_ && secrets_->StorePassword(o.ftpServer, storedUser, o.password);
  OpenKey ftp;
  if (createKey(u"Options\\FTP", &ftp)) write(ftp.h, u"Serial", o.rememberPassword ? kSerialInKeyring : u"");
}

void CSitecasterApp::LoadAolOptions() {
  OpenKey aol;
  if (!openKey(u"Options\\AOL", &aol)) return;
  read(aol.h, u"Screen Name", &options_.screenName);
  read(aol.h, u"AOL Site", &options_.memberSite);
}

void CSitecasterApp::LoadPageOptions(HKEY options) {
  PublishOptions& o = options_;
  std::u16string word;
  read(options, u"HTML Extension", &o.htmlExtension);
  if (read(options, u"Use 8.3 file name", &word)) o.shortNames = word == u"1";
  if (read(options, u"Publishing Method", &word)) {
    int32_t method = wordNumber(kMethodWords, word);
    o.method = method == kMethodLan || method == kMethodFtp ? method : kMethodOnline;
  }
  // The stored switch has the opposite sense of the option: "True" means a new page, and other
  // words mean that an existing page is changed.
  if (read(options, u"New Web Page", &word)) o.modifyExistingPage = word != u"True";
  if (read(options, u"Show Options", &word)) o.showOptions = word == u"True";
  if (read(options, u"Tab used", &word)) {
    int32_t tab = wordNumber(kTabWords, word);
    o.tab = tab == kTabPublish || tab == kTabFileInfo ? tab : kTabFormat;
  }
}

void CSitecasterApp::LoadPreviewOptions() {
  OpenKey previews;
  if (!openKey(u"Previews", &previews)) return;
  read(previews.h, u"Path", &options_.previewsFolder);
  read(previews.h, u"Embed", &options_.embedPreview);
  read(previews.h, u"Hyperlink", &options_.hyperlinkPreview);
  read(previews.h, u"Thumbnail", &options_.thumbnailPreview);
}

// Each character is stored as a group of five: a decimal number padded with blanks behind or zeros
// in front. The number is XORed with the key character at the same place, and the key starts again
// when it runs out. For "22   " and a key starting with 'L' (76), 22 ^ 76 = 90, which is 'Z'.
std::u16string CSitecasterApp::UnscramblePassword(const std::u16string& stored, const std::u16string& key) {
  std::u16string password;
  // Whole division drops a group that was cut short: 11 characters make two groups and the last
  // one is ignored. It also keeps stored[j] within the text.
  const size_t groups = stored.size() / 5;
  for (size_t i = 0; i < groups; ++i) {
    uint32_t v = 0;
    for (size_t j = i * 5; j < i * 5 + 5 && stored[j] >= u'0' && stored[j] <= u'9'; ++j)
      v = v * 10 + static_cast<uint32_t>(stored[j] - u'0');
    // The test for an empty key avoids a division by zero in the remainder; the numbers are then
    // taken as they are.
    const uint32_t k = key.empty() ? 0 : key[i % key.size()] & 0xFF;
    password += static_cast<char16_t>((v ^ k) & 0xFFFF);
  }
  return password;
}

// Puts the options into their stored form and writes them. The changes are made in options_
// itself, so after saving, the running app sees the corrected extension, server and FTP folder
// too.
void CSitecasterApp::SaveOptions() {
  PublishOptions& o = options_;
  if (o.htmlExtension.empty() || o.htmlExtension[0] != u'.') o.htmlExtension = u"." + o.htmlExtension;
  // The scheme must go before SavePageOptions runs, because the server name is both written there
  // and used as the key for the password.
  if (o.method == kMethodFtp && lx::startsWithNoCase(o.ftpServer, u"ftp://")) o.ftpServer.erase(0, 6);
  OpenKey options;
  if (!createKey(u"Options", &options)) return;
  SaveLaunchOptions(options.h);
  SaveLinkOptions(options.h);
  SaveCaptionOption(options.h);
  SaveBackgroundOption(options.h);
  SavePageOptions(options.h);
  SaveSheetOptions(options.h);
}

void CSitecasterApp::SaveLaunchOptions(HKEY options) {
  // A number outside the three launches would index past the array, so it is saved as "No launch".
  const int32_t launch =
      options_.launch >= kLaunchNone && options_.launch <= kLaunchEditor ? options_.launch : kLaunchNone;
  write(options, u"Launch", kLaunchWords[launch]);
  write(options, u"HTML Editor", launch == kLaunchEditor ? options_.htmlEditorPath : u"");
}

void CSitecasterApp::SaveLinkOptions(HKEY options) {
  const int32_t style =
      options_.linkStyle >= kLinkHypertext && options_.linkStyle <= kLinkEmbed ? options_.linkStyle : kLinkThumbnail;
  write(options, u"Link", kLinkWords[style]);
  // With another link style the value isn't touched, so a number saved earlier stays in the
  // registry.
  if (style == kLinkThumbnail) write(options, u"Thumbnails", options_.thumbnailsText);
}

void CSitecasterApp::SaveCaptionOption(HKEY options) {
  write(options, u"Prompt for Captions", oneZero(options_.promptForCaptions));
}

void CSitecasterApp::SaveBackgroundOption(HKEY options) { write(options, u"Background File", options_.backgroundName); }

void CSitecasterApp::SavePageOptions(HKEY options) {
  PublishOptions& o = options_;
  // These rules run before the writes below, so the registry gets the forced extension. For the
  // online service, ".shtml" becomes ".htm" and 8.3 names are switched on.
  if (o.shortNames) o.htmlExtension = u".htm";
  if (o.method == kMethodOnline) {
    o.htmlExtension = u".htm";
    o.shortNames = true;
  }
  write(options, u"HTML Extension", o.htmlExtension);
  write(options, u"Use 8.3 file name", oneZero(o.shortNames));
  const int32_t method = o.method == kMethodLan || o.method == kMethodFtp ? o.method : kMethodOnline;
  write(options, u"Publishing Method", kMethodWords[method]);
  write(options, u"New Web Page", trueFalse(!o.modifyExistingPage));
  // Just the subkey of the chosen method is written (the online service adds the LAN page and
  // folder), so what was saved for another method is still there after a change.
  if (method == kMethodLan)
    SaveLanOptions();
  else if (method == kMethodFtp)
    SaveFtpOptions();
  else
    SaveAolOptions();
}

void CSitecasterApp::SaveLanOptions() {
  OpenKey lan;
  if (!createKey(u"Options\\LAN", &lan)) return;
  // For a new page the value is written empty, not skipped; otherwise the page of an earlier save
  // would come back.
  write(lan.h, u"Web Server Page", options_.modifyExistingPage ? options_.lanPage : u"");
  write(lan.h, u"Web Server Folder", options_.outputFolder);
}

// Brings the secret store into line with the options and returns the text for Serial: the keyring
// word when the password was stored, otherwise empty. With remembering off or no password, the
// entry for this server and user is erased.
std::u16string CSitecasterApp::SaveRememberedPassword() {
  const PublishOptions& o = options_;
  // An anonymous login is kept under an empty user, the same text that SaveFtpOptions writes as
  // "User ID" and that the next load looks up.
  const std::u16string user = o.anonymousLogin ? u"" : o.userId;
  if (!secrets_) return u"";
  if (o.rememberPassword && !o.password.empty())
    return secrets_->StorePassword(o.ftpServer, user, o.password) ? kSerialInKeyring : u"";
  secrets_->ErasePassword(o.ftpServer, user);
  return u"";
}

void CSitecasterApp::SaveFtpOptions() {
  PublishOptions& o = options_;
  OpenKey ftp;
  if (!createKey(u"Options\\FTP", &ftp)) return;
  write(ftp.h, u"FTP Server", o.ftpServer);
  write(ftp.h, u"Anonymous Login", trueFalse(o.anonymousLogin));
  write(ftp.h, u"User ID", o.anonymousLogin ? u"" : o.userId);
  write(ftp.h, u"Serial", SaveRememberedPassword());
  // Takes off one leading slash or backslash before the folder is written: "/pub/web" becomes
  // "pub/web".
  if (!o.ftpFolder.empty() && (o.ftpFolder[0] == u'/' || o.ftpFolder[0] == u'\\')) o.ftpFolder.erase(0, 1);
  write(ftp.h, u"Page to be Modified", o.modifyExistingPage ? o.pageToModify : u"");
  write(ftp.h, u"Image Folder", o.outputFolder);
  write(ftp.h, u"FTP Folder", o.ftpFolder);
}

void CSitecasterApp::SaveAolOptions() {
  PublishOptions& o = options_;
  OpenKey aol, lan;
  if (createKey(u"Options\\AOL", &aol)) {
    write(aol.h, u"Screen Name", o.screenName);
    write(aol.h, u"AOL Site", o.memberSite);
  }
  // The online service has no page or folder value of its own. LoadMethodOptions takes both from
  // the LAN options when the method isn't FTP, so they are saved under Options\LAN.
  if (createKey(u"Options\\LAN", &lan)) {
    write(lan.h, u"Web Server Page", o.modifyExistingPage ? o.pageToModify : u"");
    write(lan.h, u"Web Server Folder", o.lanFolder);
  }
}

void CSitecasterApp::SaveSheetOptions(HKEY options) {
  write(options, u"Show Options", trueFalse(options_.showOptions));
  // An out-of-range tab is saved as "Publish", while an unknown word in the registry loads as
  // kTabFormat.
  const int32_t tab = options_.tab >= kTabPublish && options_.tab <= kTabFormat ? options_.tab : kTabPublish;
  write(options, u"Tab used", kTabWords[tab]);
}
