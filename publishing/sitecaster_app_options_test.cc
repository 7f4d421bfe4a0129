/*
 * Checks how CSitecasterApp loads its options from the registry and saves them, including the move
 * of an old scrambled password to the secret store. A test either seeds single values and loads
 * them, or saves a PublishOptions through one app and loads it through the next, then compares the
 * options, the stored texts and the entries of the run's secrets. The registry and the secrets
 * carry state from one load to the next within a test, and several tests build on that. The last
 * test calls the unscrambling directly, without an app.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry_store.h"
#include "platform/resource_strings.h"
#include "platform/unicode_text.h"
#include "publishing/sitecaster_app.h"
#include "support/publisher_run.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace {

using lxtest::ScopedRegistry;

// The folder of the library serves as program folder, so the cut is made at the last slash.
std::string programFolder() {
  std::string library = PENNON_LIBRARY;
  return library.substr(0, library.rfind('/'));
}

std::string u8(const std::u16string& s) { return lx::utf16ToUtf8(s); }

const std::string kKey = "Software\\Halvorn\\Quillmark\\Sitecaster";

// Holds one run for the whole test. Each load makes a new app in it, so a result is valid until
// the next load or saveAndLoad; a test that needs options for longer has to copy them.
class Options : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(lx::setResourceLibrary(PENNON_LIBRARY)); }
  void TearDown() override { lx::setResourceLibrary(""); }

  // Writes one text value the way an earlier run would have left it. The ASSERT ends just this
  // helper, but a failure still marks the test as failed.
  void seed(const std::string& sub, const std::string& name, const std::string& value) {
    ASSERT_EQ(lx::registrySetValue(lx::RegistryRoot::CurrentUser, kKey + "\\" + sub, name, lx::kRegSz,
                                   lx::registryStringData(value)),
              0);
  }
  // Looks at the registry itself and not at the loaded options, to tell what was written from what
  // loading made of it. A value that isn't there reads as "<missing>", which differs from an empty
  // one.
  static std::string stored(const std::string& sub, const std::string& name) {
    return ScopedRegistry::text(lx::RegistryRoot::CurrentUser, kKey + "\\" + sub, name);
  }
  // Loads with the scrambler key set, as a run does.
  PublishOptions& load() {
    CSitecasterApp& app = run_.app(u"/nowhere/list.ini");
    // Has to be set before LoadOptions, which unscrambles an old Serial with this key while it
    // loads.
    app.Run().scramblerKey = u"Lantern basket";
    app.LoadOptions();
    app_ = &app;
    return app.Options();
  }
  // A round trip: the options saved by one app and loaded by the next.
  PublishOptions& saveAndLoad(const PublishOptions& options) {
    CSitecasterApp& app = run_.app(u"/nowhere/list.ini");
    // The app gets a copy, so the corrections that SaveOptions makes don't reach the caller's
    // object. Tests can go on changing and reusing it.
    app.Options() = options;
    app.SaveOptions();
    return load();
  }

  lxtest::PublisherRun run_{programFolder()};
  CSitecasterApp* app_ = nullptr;
};

// With no Options key, LoadOptions ends after SetDefaultOptions, so these are the values a user
// sees before anything is stored.
TEST_F(Options, WithoutAnOptionsKeyTheDefaultsHold) {
  const PublishOptions& o = load();
  const PublishOptions fresh;
  EXPECT_EQ(o.launch, kLaunchNone);
  EXPECT_EQ(o.thumbnailsText, u"3");
  EXPECT_EQ(o.thumbnailsPerRow, 3);
  EXPECT_EQ(o.linkStyle, kLinkThumbnail);
  EXPECT_TRUE(o.promptForCaptions);
  EXPECT_EQ(o.htmlExtension, u".htm");
  EXPECT_EQ(o.method, kMethodLan);
  EXPECT_FALSE(o.modifyExistingPage);
  EXPECT_TRUE(o.showOptions);
  EXPECT_TRUE(o.successMessage);
  EXPECT_FALSE(o.rememberPassword);
  EXPECT_EQ(u8(o.lanFolder), run_.defaultLanFolder());
  EXPECT_EQ(o.outputFolder, o.lanFolder);
  // This site isn't a fixed default of the options; it comes from the setup that the run gives to
  // the app.
  EXPECT_EQ(o.memberSite, u"members.test.invalid");
}

// Each row stores one value and tests one option. The near misses matter most: a wrong case or an
// added blank shows which options fall back to a fixed choice and which stay as they were.
TEST_F(Options, StoredWordsAreReadByTheirOwnRules) {
  struct Case {
    std::string sub, name, value;
    std::function<bool(const PublishOptions&)> holds;
    const char* what;
  };
  const Case cases[] = {
      {"Options", "Launch", "Browser", [](auto& o) { return o.launch == kLaunchBrowser; }, "exact launch word"},
      {"Options", "Launch", "browser", [](auto& o) { return o.launch == kLaunchNone; },
       "launch is case-sensitive: left as it was"},
      {"Options", "Launch", "HTML Editor", [](auto& o) { return o.launch == kLaunchEditor; }, "editor"},
      {"Options", "Link", "Hypertext", [](auto& o) { return o.linkStyle == kLinkHypertext; }, "hypertext"},
      {"Options", "Link", "Embed", [](auto& o) { return o.linkStyle == kLinkEmbed; }, "embed"},
      {"Options", "Link", "thumbnail", [](auto& o) { return o.linkStyle == kLinkThumbnail; },
       "any other link word is Thumbnail"},
      {"Options", "Link", "hypertext", [](auto& o) { return o.linkStyle == kLinkThumbnail; },
       "lower-case hypertext is Thumbnail"},
      {"Options", "Publishing Method", "FTP", [](auto& o) { return o.method == kMethodFtp; }, "FTP"},
      {"Options", "Publishing Method", "FTP ", [](auto& o) { return o.method == kMethodOnline; },
       "FTP with a blank is the online service"},
      {"Options", "Publishing Method", "LAN", [](auto& o) { return o.method == kMethodLan; }, "LAN"},
      {"Options", "Prompt for Captions", "0", [](auto& o) { return !o.promptForCaptions; }, "0 is off"},
      {"Options", "Prompt for Captions", "no", [](auto& o) { return o.promptForCaptions; }, "anything else is on"},
      {"Options", "Use 8.3 file name", "1", [](auto& o) { return o.shortNames; }, "1 is on"},
      {"Options", "Use 8.3 file name", "True", [](auto& o) { return !o.shortNames; }, "anything else is off"},
      {"Options", "New Web Page", "True", [](auto& o) { return !o.modifyExistingPage; }, "a new page"},
      {"Options", "New Web Page", "true", [](auto& o) { return o.modifyExistingPage; }, "any other word modifies"},
      {"Options", "Show Options", "False", [](auto& o) { return !o.showOptions; }, "show off"},
      {"Options", "Show Options", "TRUE", [](auto& o) { return !o.showOptions; }, "only True is on"},
      {"Options", "Tab used", "FileInfo", [](auto& o) { return o.tab == kTabFileInfo; }, "tab 1"},
      {"Options", "Tab used", "Elsewhere", [](auto& o) { return o.tab == kTabFormat; }, "other tabs are 2"},
      {"Options", "Thumbnails", "0", [](auto& o) { return o.thumbnailsPerRow == 3 && o.thumbnailsText == u"0"; },
       "0 keeps 3, text kept"},
      {"Options", "Thumbnails", "", [](auto& o) { return o.thumbnailsPerRow == 3 && o.thumbnailsText.empty(); },
       "empty keeps 3"},
      {"Options", "Thumbnails", "5", [](auto& o) { return o.thumbnailsPerRow == 5; }, "a number"},
      {"Options\\FTP", "Anonymous Login", "True", [](auto& o) { return o.anonymousLogin && o.userId == u"Anonymous"; },
       "anonymous user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedRegistry own;                    // a registry of this case's own
    // Without the Options key the load would stop at the defaults. In the Link rows the next seed
    // overwrites this value.
    seed("Options", "Link", "Thumbnail");  // the key exists
    seed(c.sub, c.name, c.value);
    EXPECT_TRUE(c.holds(load()));
  }
}

// The page and folder of the method in use are copied over the other pair. The same seeds are
// loaded first as the online service and then as FTP, to see the copying go both ways.
TEST_F(Options, MethodsShareTheLanPageAndFolder) {
  seed("Options", "Publishing Method", "AOL");
  seed("Options\\LAN", "Web Server Page", "/srv/www/index.htm");
  seed("Options\\LAN", "Web Server Folder", "/srv/www");
  seed("Options\\FTP", "Image Folder", "/tmp/stage");
  PublishOptions& online = load();
  // pageToModify is normally an FTP value, but no FTP page is stored yet. It is filled from the
  // LAN page because the method isn't FTP.
  EXPECT_EQ(online.pageToModify, u"/srv/www/index.htm");
  EXPECT_EQ(online.outputFolder, u"/srv/www");

  seed("Options", "Publishing Method", "FTP");
  seed("Options\\FTP", "Page to be Modified", "/tmp/stage/page.htm");
  PublishOptions& ftp = load();
  EXPECT_EQ(ftp.outputFolder, u"/tmp/stage");
  // The stored LAN folder is still "/srv/www"; with FTP the staging folder replaces it in the
  // loaded options.
  EXPECT_EQ(ftp.lanFolder, u"/tmp/stage");
  EXPECT_EQ(ftp.lanPage, u"/tmp/stage/page.htm");
}

TEST_F(Options, AMissingFtpStagingFolderIsTheLanDefaultNeverTheRoot) {
  seed("Options", "Publishing Method", "FTP");
  seed("Options\\LAN", "Web Server Folder", "/srv/www");  // the user's LAN folder is not the default
  // First there is no FTP key at all, then one that has a server but no "Image Folder". These take
  // different ways through LoadFtpOptions, and both must leave the default folder in place.
  PublishOptions& noFtpKey = load();
  EXPECT_EQ(u8(noFtpKey.outputFolder), run_.defaultLanFolder());
  seed("Options\\FTP", "FTP Server", "ftp.example.org");
  EXPECT_EQ(u8(load().outputFolder), run_.defaultLanFolder());
}

TEST_F(Options, ValuesOfAnyLengthAreRead) {
  // "/srv/" takes five characters, so the path has exactly the given length. The lengths lie
  // around 255, with 1000 far beyond it.
  for (size_t length : {254u, 255u, 256u, 1000u}) {
    std::string path = "/srv/" + std::string(length - 5, 'p');
    seed("Options", "HTML Editor", path);
    EXPECT_EQ(u8(load().htmlEditorPath), path) << length;
  }
}

TEST_F(Options, RoundTripsFollowTheSavingRules) {
  // One object serves three rounds: a LAN page, then 8.3 names, then the online service. Each
  // round changes some fields and inherits the rest.
  PublishOptions o;
  o.method = kMethodLan;
  o.htmlExtension = u"html";  // saved with a dot in front
  o.linkStyle = kLinkHypertext;
  o.thumbnailsText = u"7";
  o.launch = kLaunchBrowser;
  o.htmlEditorPath = u"/usr/bin/editor";  // not the editor launch: saved empty
  o.modifyExistingPage = false;
  o.lanPage = u"/srv/www/old.htm";  // a new page: saved empty
  o.outputFolder = u"/srv/www";
  o.showOptions = false;
  o.tab = kTabFormat;
  o.backgroundName = u"Sprinkle.jpg";
  PublishOptions& back = saveAndLoad(o);
  EXPECT_EQ(back.htmlExtension, u".html");
  EXPECT_EQ(back.linkStyle, kLinkHypertext);
  EXPECT_EQ(stored("Options", "Thumbnails"), "<missing>");  // only with the Thumbnail style
  EXPECT_EQ(back.launch, kLaunchBrowser);
  // The empty path was really stored: the editor value is written empty for another launch, so an
  // older path can't come back.
  EXPECT_EQ(back.htmlEditorPath, u"");
  EXPECT_EQ(back.lanPage, u"");
  EXPECT_EQ(back.outputFolder, u"/srv/www");
  EXPECT_FALSE(back.showOptions);
  EXPECT_EQ(back.tab, kTabFormat);
  EXPECT_EQ(stored("Options", "Tab used"), "Format");
  // The name is saved, and loading gives it back as both backgroundFile and backgroundName.
  EXPECT_EQ(back.backgroundFile, u"Sprinkle.jpg");

  // 8.3 names force ".htm" whatever was typed.
  o.shortNames = true;
  o.htmlExtension = u".html";
  o.linkStyle = kLinkThumbnail;
  EXPECT_EQ(saveAndLoad(o).htmlExtension, u".htm");
  // The style is Thumbnail now, so the text that was held back in the first round is written.
  EXPECT_EQ(stored("Options", "Thumbnails"), "7");

  // The online service forces ".htm" and 8.3 names, and keeps the LAN page
  // and folder under Options\LAN, where the next load finds them.
  o.shortNames = false;
  o.htmlExtension = u".shtml";
  o.method = kMethodOnline;
  o.modifyExistingPage = true;
  o.pageToModify = u"/srv/www/index.htm";
  o.lanFolder = u"/srv/www";
  o.screenName = u"member7";
  PublishOptions& online = saveAndLoad(o);
  EXPECT_EQ(online.htmlExtension, u".htm");
  EXPECT_TRUE(online.shortNames);
  // The page was given as pageToModify but is stored under the LAN key. Loading takes it from
  // there into lanPage and back into pageToModify.
  EXPECT_EQ(stored("Options\\LAN", "Web Server Page"), "/srv/www/index.htm");
  EXPECT_EQ(online.pageToModify, u"/srv/www/index.htm");
  EXPECT_EQ(online.outputFolder, u"/srv/www");
  EXPECT_EQ(online.screenName, u"member7");
}

TEST_F(Options, FtpSavesTheServerWithoutItsSchemeAndTheFolderWithoutItsLeadingSlash) {
  PublishOptions o;
  o.method = kMethodFtp;
  // The scheme is in capitals to show that it is found whatever its case.
  o.ftpServer = u"FTP://ftp.example.org";
  o.ftpFolder = u"/pub/web";
  o.userId = u"ann";
  o.outputFolder = u"/tmp/stage";
  PublishOptions& back = saveAndLoad(o);
  EXPECT_EQ(back.ftpServer, u"ftp.example.org");
  EXPECT_EQ(back.ftpFolder, u"pub/web");
  EXPECT_EQ(back.userId, u"ann");
  EXPECT_FALSE(back.anonymousLogin);
  EXPECT_EQ(back.outputFolder, u"/tmp/stage");

  o.anonymousLogin = true;
  // The name "Anonymous" is put in while loading. The registry gets an empty user, as the next
  // check shows.
  EXPECT_EQ(saveAndLoad(o).userId, u"Anonymous");
  EXPECT_EQ(stored("Options\\FTP", "User ID"), "");
}

// The data of every value below a root.
std::vector<std::string> allValues(lx::RegistryRoot root) {
  // Collects the raw data of the values, copied out of the store so that it can be searched after
  // the read has ended.
  std::vector<std::string> all;
  // A named std::function lets the walk call itself for the subkeys, so nested ones such as
  // Options\FTP are reached too.
  std::function<void(const lx::RegistryKey&)> walk = [&](const lx::RegistryKey& key) {
    for (const lx::RegistryValue& v : key.values()) all.push_back(v.data);
    for (const auto& sub : key.subkeys()) walk(*sub);
  };
  lx::RegistryStore::read(root, [&](const lx::RegistryKey& top) {
    walk(top);
    return 0;
  });
  return all;
}

TEST_F(Options, AnOldScrambledPasswordMovesToTheKeyringAndLeavesNoTraceBehind) {
  // "Zq!" scrambled with "Lantern basket": 'Z' ^ 'L' = 22, 'q' ^ 'a' = 16, '!' ^ 'n' = 79.
  seed("Options", "Publishing Method", "FTP");
  // Server and user are seeded too, since the password moves to the store under this pair.
  seed("Options\\FTP", "FTP Server", "ftp.example.org");
  seed("Options\\FTP", "User ID", "ann");
  // Three groups of five characters, each a number filled up with blanks.
  seed("Options\\FTP", "Serial", "22   16   79   ");
  PublishOptions& o = load();
  EXPECT_EQ(o.password, u"Zq!");
  EXPECT_TRUE(o.rememberPassword);
  EXPECT_EQ((run_.secrets.kept[{u"ftp.example.org", u"ann"}]), u"Zq!");
  EXPECT_EQ(stored("Options\\FTP", "Serial"), u8(kSerialInKeyring));
  // No value of the user's registry holds the password or its scramble.
  std::vector<std::string> values = allValues(lx::RegistryRoot::CurrentUser);
  // An empty list would let the search below pass without having looked at anything.
  ASSERT_FALSE(values.empty());
  for (const std::string& data : values) {
    for (const std::u16string& secret : {std::u16string(u"Zq!"), std::u16string(u"22   16")}) {
      // The data is raw bytes, so each secret is searched for in both encodings, UTF-16 and UTF-8.
      EXPECT_EQ(data.find(lx::utf16ToLeBytes(secret)), std::string::npos);
      EXPECT_EQ(data.find(lx::utf16ToUtf8(secret)), std::string::npos);
    }
  }
  // The next run finds it in the keyring.
  PublishOptions& next = load();
  EXPECT_EQ(next.password, u"Zq!");
  EXPECT_TRUE(next.rememberPassword);
}

TEST_F(Options, WithoutAKeyringNothingIsRememberedAndTheOldScrambleGoesAnyway) {
  // The store is there but turns down what it is given. The case without a store follows at the
  // end of the test.
  run_.secrets.refuses = true;
  seed("Options", "Publishing Method", "FTP");
  seed("Options\\FTP", "FTP Server", "ftp.example.org");
  seed("Options\\FTP", "User ID", "ann");
  // The groups are "00045" and "00003"; with 'L' and 'a' of the key they give 45 ^ 76 = 97 ('a')
  // and 3 ^ 97 = 98 ('b'). The lone "9" is dropped.
  seed("Options\\FTP", "Serial", "00045000039");  // leading zeros instead of blanks: two groups and one left over
  PublishOptions& o = load();
  EXPECT_EQ(o.password, u"ab");  // serves this run only
  EXPECT_FALSE(o.rememberPassword);
  // Empty rather than unchanged: the scramble leaves the registry even though no store took the
  // password over.
  EXPECT_EQ(stored("Options\\FTP", "Serial"), "");

  // Saving with remember on keeps nothing when the keyring refuses.
  o.rememberPassword = true;
  o.password = u"secret";
  // o belongs to the app that app_ points to, so the two changes above are what gets saved.
  app_->SaveOptions();
  EXPECT_EQ(stored("Options\\FTP", "Serial"), "");
  PublishOptions& next = load();
  EXPECT_FALSE(next.rememberPassword);
  EXPECT_EQ(next.password, u"");

  run_.noKeyring = true;          // no store at all
  PublishOptions carried = next;  // the next app replaces the one next belongs to
  carried.rememberPassword = true;
  carried.password = u"secret";
  app_ = &run_.app(u"/nowhere/list.ini");
  app_->Options() = carried;
  app_->SaveOptions();
  EXPECT_EQ(stored("Options\\FTP", "Serial"), "");
}

// Goes through the life of one entry: saved and found again, not found for another user, and
// erased when remembering is switched off.
TEST_F(Options, ARememberedPasswordIsKeptByServerAndUserAndForgottenWhenNotWanted) {
  PublishOptions o;
  o.method = kMethodFtp;
  o.ftpServer = u"ftp.example.org";
  o.userId = u"ann";
  o.rememberPassword = true;
  o.password = u"s3cret";
  PublishOptions& back = saveAndLoad(o);
  EXPECT_EQ(stored("Options\\FTP", "Serial"), u8(kSerialInKeyring));
  EXPECT_EQ(back.password, u"s3cret");
  EXPECT_TRUE(back.rememberPassword);

  // Another user on the server has nothing remembered.
  seed("Options\\FTP", "User ID", "bob");
  EXPECT_EQ(load().password, u"");

  o.rememberPassword = false;
  // Saves as "ann" again, so the erase meets the entry made at the start and the store ends up
  // empty.
  saveAndLoad(o);
  EXPECT_EQ(stored("Options\\FTP", "Serial"), "");
  EXPECT_TRUE(run_.secrets.kept.empty());
}

// Covers both ways of filling a group, with blanks behind and with zeros in front, and a text of
// no groups at all.
TEST(PasswordScrambler, OldValuesReadBackWithTheirKey) {
  struct Case {
    std::u16string stored, key, password;
  };
  // 'a' ^ 'L' = 45, 'b' ^ 'a' = 3.
  const Case cases[] = {
      {u"45   3    ", u"Lantern basket", u"ab"},
      {u"0004500003", u"Lantern basket", u"ab"},
      {u"45   3    9", u"Lantern basket", u"ab"},  // a group cut short is not read
      {u"", u"Lantern basket", u""},
      // The 15th character takes the key's first again: 'L' ^ 'L' = 0 -> "0".
      {u"0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    ", u"Lantern basket",
       u"Lantern basketL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CSitecasterApp::UnscramblePassword(c.stored, c.key), c.password) << u8(c.stored);
  }
}

}  // namespace
