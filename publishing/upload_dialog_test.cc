/*
 * Runs the upload dialog against an FTP server on the loopback address and checks the files that
 * arrive, the commands the server saw, the texts shown and the boxes that came up. The fixture
 * starts the server and fills the options; a test adds generated files, then runs the dialog
 * through upload, which registers the script that plays the user and collects the trace. The
 * recording subclass is needed because the controls hold only the latest texts. The last test goes
 * through the whole run from a list file instead of the dialog alone.
 */
#include "publishing/upload_dialog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "platform/registry_store.h"
#include "platform/resource_strings.h"
#include "platform/text_format.h"
#include "publishing/password_dialog.h"
#include "publishing/pennon_ids.h"
#include "publishing/sitecaster_app.h"
#include "support/loopback_ftp_server.h"
#include "support/publisher_run.h"
#include "support/test_pictures.h"

namespace {

using lxtest::LoopbackFtpServer;
using lxtest::PublisherRun;
using lxtest::u8;

std::string programFolder() { return lxtest::programFolderOf(PENNON_LIBRARY); }
std::u16string u(const std::string& s) { return lxtest::u16(s); }
bool exists(const std::string& path) { return lxtest::pathExists(path); }

bool sawCommand(const std::vector<std::string>& commands, const std::string& start) {
  // Searching backwards from position 0 can match only at the very start, so "STOR" finds "STOR
  // Page1.htm" but no command that has the word further on.
  return std::any_of(commands.begin(), commands.end(), [&](const std::string& c) { return c.rfind(start, 0) == 0; });
}
std::vector<std::string> commandsStarting(const std::vector<std::string>& commands, const std::string& start) {
  std::vector<std::string> found;
  for (const std::string& c : commands)
    if (c.rfind(start, 0) == 0) found.push_back(c);
  return found;
}

std::string randomBytes(size_t size, unsigned seed) {
  // The fixed seed gives the same bytes on each run. They take any value, line ends and zero bytes
  // among them, which a transfer in text mode could alter.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// A port on loopback where nothing listens.
int refusedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in address is 0, so the system picks a free one; getsockname reads it back, and
  // closing the socket leaves it without a listener.
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

// Keeps what the dialog showed at each message of the worker.
class RecordingUpload : public CUploadDlg {
 public:
  using CUploadDlg::CUploadDlg;
  void OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override {
    // The base class goes first, so that what is recorded is the dialog after it has handled the
    // message.
    CUploadDlg::OnMessage(message, wParam, lParam);
    messages.push_back(message);
    if (message == WM_UPLOAD_STATUS) {
      details.push_back(text(kUploadDetail));
      statuses.push_back(text(kUploadStatus));
      captions.push_back(caption());
    }
  }
  std::vector<uint32_t> messages;
  // Filled together, one entry each for a status message, so an index means the same moment in all
  // three.
  std::vector<std::u16string> details, statuses, captions;
};

// What goes to standard error while it lives.
class CapturedStandardError {
 public:
  explicit CapturedStandardError(const std::string& path) : path_(path) {
    // Text still buffered from before would otherwise be written into the file.
    fflush(stderr);
    // The duplicate keeps the real standard error reachable, as descriptor 2 is about to point at
    // the file.
    saved_ = dup(2);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~CapturedStandardError() { restore(); }
  std::string text() {
    restore();
    return lxtest::readFile(path_);
  }

 private:
  void restore() {
    // text and the destructor both come here; -1 marks the descriptor as put back, so the second
    // call does nothing.
    if (saved_ < 0) return;
    // Flushed while descriptor 2 is still the file, so that the last captured text lands there and
    // not on the real standard error.
    fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

class Upload : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping returns from SetUp at once, with app_ and server_ still null; TearDown runs all the
    // same and uses neither.
    if (!LoopbackFtpServer::available()) GTEST_SKIP() << "python3-pyftpdlib is not installed";
    ASSERT_TRUE(lx::setResourceLibrary(PENNON_LIBRARY));
    startServer(0);
    app_ = &run_.app(u(run_.dir().file("handoff/list.ini")));
    PublishOptions& o = app_->Options();
    o.method = kMethodFtp;
    o.ftpServer = u(server_->server());
    o.userId = u"ann";
    o.password = u"s3cret";
    o.ftpFolder = u"pub/web";
    // Both methods reach the same server: the FTP one logs in as ann and works under site, the
    // online one logs in anonymously and works under anonymous.
    o.memberSite = u(server_->server());
  }
  void TearDown() override {
    // Each fault the scripted backend noted fails the test, even when its own expectations held.
    for (const std::string& fault : run_.ui.faults()) ADD_FAILURE() << fault;
    lx::setResourceLibrary("");
  }
  void startServer(int64_t readLimit) {
    // A test that calls this again has to set ftpServer anew, since the options still name the
    // server that is dropped here.
    server_.reset();
    LoopbackFtpServer::Settings settings;
    // bob may write and delete files but not make folders.
    settings.users = {
        {"ann", "s3cret", "site", "elradfmw"}, {"bob", "b0bpass", "site", "elrwd"}, {"eve", "ev3pass", "site", "elr"}};
    settings.readLimit = readLimit;
    server_ = std::make_unique<LoopbackFtpServer>(settings);
    // A fatal assertion leaves only this function; the test that called it goes on.
    ASSERT_TRUE(server_->running());
    // UploadFiles enters the upload folder but never makes it, so it has to exist both for the
    // named users and for the anonymous login.
    mkdir(server_->file("site/pub").c_str(), 0755);
    mkdir(server_->file("site/pub/web").c_str(), 0755);
    mkdir(server_->file("anonymous/pub").c_str(), 0755);
    mkdir(server_->file("anonymous/pub/web").c_str(), 0755);
  }
  // A generated file of the run, made by it.
  std::string add(const std::string& name, const std::string& bytes, const std::string& remote = "") {
    const std::string path = run_.dir().write("web/" + name, bytes);
    // The order of the calls is the order of the list, so the first file added is the page.
    app_->AddGeneratedFile(u(path), u(remote), true);
    return path;
  }
  // andThen: expectations of the dialogs the upload shows itself.
  int32_t upload(RecordingUpload& dialog, ui::ScriptedBackend::DialogScript script = nullptr,
                 const std::function<void()>& andThen = nullptr) {
    // Trace lines arrive while the worker runs, hence the lock. The tests read trace_ without it
    // after the dialog has ended, when the worker has been joined.
    dialog.SetTrace([this](const std::string& line) {
      std::lock_guard<std::mutex> hold(traceLock_);
      trace_ += line + "\n";
    });
    run_.ui.expectDialog(
        kTemplateUploadDialog, script ? script : [](ui::DialogModel&) {});
    // Dialogs expected here come up while the upload dialog is already running, so they are
    // registered after it.
    if (andThen) andThen();
    return run_.ui.runModal(dialog);
  }
  std::string text(uint32_t id) const { return u8(app_->LoadText(id)); }
  bool boxStartsWith(size_t index, uint32_t id) const {
    if (index >= run_.ui.boxes().size()) return false;
    // The box holds the text with its values filled in, so only the part before the first '%' can
    // be compared. Without a '%' the whole text has to be there.
    const std::string head = text(id).substr(0, text(id).find('%'));
    return u8(run_.ui.boxes()[index].text).rfind(head, 0) == 0;
  }
  std::string onServer(const std::string& name) const { return lxtest::readFile(server_->file(name)); }

  std::unique_ptr<LoopbackFtpServer> server_;
  PublisherRun run_{programFolder()};
  CSitecasterApp* app_ = nullptr;
  std::mutex traceLock_;
  std::string trace_;
};

TEST_F(Upload, ThePageGoesFirstAndEveryFileIntoItsOwnSubFolder) {
  add("Page1.htm", "<HTML>page</HTML>");
  add("beach.jpg", "beach picture");
  add("index.htm", "report index", "Report_Dir");
  add("Report001.gif", "report picture", "Report_Dir");
  add("notes.htm", "second rendition", "Notes_Dir");
  // The backslash checks that a local separator becomes "/" on the server.
  add("deep.gif", "deep picture", "Nested\\Deeper");
  mkdir(server_->file("site/pub/web/Notes_Dir").c_str(), 0755);  // there already

  RecordingUpload dialog(*app_, true);
  ASSERT_EQ(upload(dialog), ui::kIdOk) << trace_;
  EXPECT_TRUE(run_.ui.boxes().empty());

  EXPECT_EQ(onServer("site/pub/web/Page1.htm"), "<HTML>page</HTML>");
  EXPECT_EQ(onServer("site/pub/web/beach.jpg"), "beach picture");
  EXPECT_EQ(onServer("site/pub/web/Report_Dir/index.htm"), "report index");
  EXPECT_EQ(onServer("site/pub/web/Report_Dir/Report001.gif"), "report picture");
  EXPECT_EQ(onServer("site/pub/web/Notes_Dir/notes.htm"), "second rendition");
  EXPECT_EQ(onServer("site/pub/web/Nested/Deeper/deep.gif"), "deep picture");

  const std::vector<std::string> commands = server_->commands();
  const std::vector<std::string> stored = commandsStarting(commands, "STOR");
  ASSERT_EQ(stored.size(), 6u);
  EXPECT_EQ(stored[0], "STOR Page1.htm");
  // Made where missing, level by level; the folder that was there is left.
  EXPECT_EQ(commandsStarting(commands, "MKD"),
            (std::vector<std::string>{"MKD /pub/web/Report_Dir", "MKD /pub/web/Nested", "MKD /pub/web/Nested/Deeper"}));
  EXPECT_TRUE(sawCommand(commands, "CWD pub"));
  EXPECT_FALSE(sawCommand(commands, "DELE"));

  // Six files set the range to 6, while the last position posted is the index of the last file, 5.
  EXPECT_EQ(dialog.control(kUploadProgress).high, 6);
  EXPECT_EQ(dialog.control(kUploadProgress).position, 5);
  EXPECT_EQ(u8(dialog.caption()), text(kTextFtpCaption));
  EXPECT_EQ(u8(dialog.text(kUploadStatus)), text(kTextFinished));
  EXPECT_TRUE(app_->Options().successMessage);
}

TEST_F(Upload, FilesArriveByteForByteWithOneStatusForEachBlock) {
  // An empty file, one byte more than a block, and an exact multiple of the block.
  const std::vector<size_t> sizes = {0, 1025, 2048};
  std::vector<std::string> contents;
  for (size_t i = 0; i < sizes.size(); ++i) {
    contents.push_back(randomBytes(sizes[i], static_cast<unsigned>(i + 1)));
    add("file" + std::to_string(i) + ".bin", contents.back());
  }
  RecordingUpload dialog(*app_, true);
  ASSERT_EQ(upload(dialog), ui::kIdOk) << trace_;
  for (size_t i = 0; i < sizes.size(); ++i)
    EXPECT_EQ(onServer("site/pub/web/file" + std::to_string(i) + ".bin"), contents[i]) << sizes[i];

  std::vector<std::u16string> expected;
  // The same steps as the source in UploadFile: 1025 gives 1024 and 1025, 2048 gives 1024 and
  // 2048. The empty file gives no text, because its source answers 0 before it sets one.
  for (size_t size : sizes)
    for (size_t sent = 0; sent < size;) {
      sent += std::min<size_t>(kUploadBlock, size - sent);
      expected.push_back(
          lx::formatText(app_->LoadText(kTextBytesSent), {static_cast<int64_t>(sent), static_cast<int64_t>(size)}));
    }
  std::vector<std::u16string> shown;
  // Details are empty while connecting and between the files, and only the byte counts matter
  // here.
  for (const std::u16string& detail : dialog.details)
    if (!detail.empty()) shown.push_back(detail);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(expected.size(), 4u);  // 1025: a block and one byte; 2048: two blocks
}

TEST_F(Upload, AFailureAfterThePageWasSentDeletesItAgain) {
  app_->Options().userId = u"bob";
  app_->Options().password = u"b0bpass";
  add("Page1.htm", "<HTML>page</HTML>");
  // The page needs no sub-folder and goes out; this file needs Report_Dir, which bob may not make.
  add("index.htm", "report index", "Report_Dir");
  RecordingUpload dialog(*app_, true);
  EXPECT_EQ(upload(dialog), ui::kIdCancel);

  const std::vector<std::string> commands = server_->commands();
  EXPECT_TRUE(sawCommand(commands, "STOR Page1.htm"));
  EXPECT_TRUE(sawCommand(commands, "DELE /pub/web/Page1.htm"));
  EXPECT_FALSE(exists(server_->file("site/pub/web/Page1.htm")));
  // The refused folder must not exist either, which shows that the failure came from making it and
  // not from the file inside.
  EXPECT_FALSE(exists(server_->file("site/pub/web/Report_Dir")));
  ASSERT_EQ(run_.ui.boxes().size(), 1u);
  EXPECT_TRUE(boxStartsWith(0, kTextRemoteFolderFailed)) << u8(run_.ui.boxes()[0].text);
  // The server's own reply says why.
  EXPECT_NE(u8(run_.ui.boxes()[0].text).find("550"), std::string::npos) << u8(run_.ui.boxes()[0].text);
  // The mask leaves only the icon part of the style.
  EXPECT_EQ(run_.ui.boxes()[0].style & 0xF0, lx::MB_ICONERROR);
  EXPECT_EQ(u8(run_.ui.boxes()[0].caption), text(kTextPageBoxCaption));
  EXPECT_FALSE(app_->Options().successMessage);
}

TEST_F(Upload, AFileThatCannotBeSentStopsTheUploadWithItsMessage) {
  struct Case {
    const char* name;
    const char16_t* user;
    const char16_t* password;
    bool localMissing;
    uint32_t message;
  };
  // For eve the server refuses the page before any data is asked for, so the box tells of a remote
  // file that cannot be made. For ann the page is sent, and the second file then fails when it is
  // opened locally.
  const std::vector<Case> cases = {
      {"the server refuses the file", u"eve", u"ev3pass", false, kTextRemoteCreateFailed},
      {"the local file is gone", u"ann", u"s3cret", true, kTextSendFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The boxes of the earlier case stay in the list, so this case counts from here.
    const size_t before = run_.ui.boxes().size();
    app_->Options().userId = c.user;
    app_->Options().password = c.password;
    add("Page1.htm", "page");
    const std::string second = add("more.htm", "more");
    // The file goes after it was listed, so the upload still tries to send it.
    if (c.localMissing) unlink(second.c_str());
    RecordingUpload dialog(*app_, true);
    EXPECT_EQ(upload(dialog), ui::kIdCancel);
    ASSERT_EQ(run_.ui.boxes().size(), before + 1);
    EXPECT_TRUE(boxStartsWith(before, c.message)) << u8(run_.ui.boxes()[before].text);
    // Gone in both cases for different reasons: eve's page never arrived, and ann's was deleted
    // after the second file failed.
    EXPECT_FALSE(exists(server_->file("site/pub/web/Page1.htm")));
    EXPECT_FALSE(app_->Options().successMessage);
  }
}

TEST_F(Upload, AnFtpFolderThatCannotBeEnteredSendsNothing) {
  // The folder pub exists for ann, but none below it does not.
  app_->Options().ftpFolder = u"pub/none";
  add("Page1.htm", "page");
  RecordingUpload dialog(*app_, true);
  EXPECT_EQ(upload(dialog), ui::kIdCancel);
  ASSERT_EQ(run_.ui.boxes().size(), 1u);
  // The box names the folder with the slash that UploadFiles puts at its end.
  EXPECT_EQ(run_.ui.boxes()[0].text, lx::formatText(app_->LoadText(kTextPageFailed), {u"pub/none/"}));
  EXPECT_FALSE(sawCommand(server_->commands(), "STOR"));
}

TEST_F(Upload, AConnectionThatCannotBeMadeGivesItsMessageAtConnect) {
  struct Case {
    const char* name;
    std::string server;
    const char16_t* password;
  };
  // One server answers and rejects the login, while the other port refuses the connection; both
  // fail in Connect and so give the same box.
  const std::vector<Case> cases = {
      {"wrong password", server_->server(), u"wrong"},
      {"refused port", "127.0.0.1:" + std::to_string(refusedPort()), u"s3cret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = run_.ui.boxes().size();
    app_->Options().ftpServer = u(c.server);
    app_->Options().password = c.password;
    add("Page1.htm", "page");
    RecordingUpload dialog(*app_, true);
    EXPECT_EQ(upload(dialog), ui::kIdCancel);
    ASSERT_EQ(run_.ui.boxes().size(), before + 1);
    EXPECT_TRUE(boxStartsWith(before, kTextConnectFailed)) << u8(run_.ui.boxes()[before].text);
    const std::string shown = u8(run_.ui.boxes()[before].text);
    // The box has to name the server and the user, as these are the settings to look at after a
    // failed login.
    EXPECT_NE(shown.find(c.server), std::string::npos) << shown;
    EXPECT_NE(shown.find("ann"), std::string::npos) << shown;
    EXPECT_FALSE(sawCommand(server_->commands(), "STOR"));
  }
}

TEST_F(Upload, CancelInMidTransferStopsTheWorkerAndClosesTheDialog) {
  startServer(64 * 1024);  // two megabytes take half a minute
  app_->Options().ftpServer = u(server_->server());
  add("Page1.htm", "page");
  const std::string big = add("big.bin", randomBytes(2 << 20, 7));
  RecordingUpload dialog(*app_, true);
  const int32_t result = upload(dialog, [&](ui::DialogModel& model) {
    // Waiting for the big file's name together with a byte count makes the click fall in the
    // middle of its transfer. ended() keeps the test from waiting for ever when the upload fails
    // early.
    model.backend()->pumpUntil(
        [&] { return model.ended() || (u8(model.text(kUploadFile)) == big && !model.text(kUploadDetail).empty()); });
    if (!model.ended()) model.userClicks(ui::kIdCancel);
  });
  EXPECT_EQ(result, ui::kIdCancel);
  EXPECT_TRUE(run_.ui.boxes().empty());
  const std::string sent = onServer("site/pub/web/big.bin");
  // 2 << 20 is 2,097,152, the size of the local file; fewer bytes on the server show that the
  // transfer was cut short.
  EXPECT_LT(sent.size(), size_t{2} << 20);
  // A half-sent publication does not stay.
  EXPECT_FALSE(exists(server_->file("site/pub/web/Page1.htm")));
}

TEST_F(Upload, AnAnonymousLoginNeverSendsTheUserOrThePassword) {
  // The user and password of the fixture stay in the options, so they would turn up in the
  // commands if the login used them.
  app_->Options().anonymousLogin = true;
  add("Page1.htm", "public page");
  RecordingUpload dialog(*app_, true);
  ASSERT_EQ(upload(dialog), ui::kIdOk) << trace_;
  EXPECT_EQ(onServer("anonymous/pub/web/Page1.htm"), "public page");
  const std::vector<std::string> commands = server_->commands();
  EXPECT_EQ(commandsStarting(commands, "USER"), std::vector<std::string>{"USER anonymous"});
  for (const std::string& c : commands) {
    EXPECT_EQ(c.find("ann"), std::string::npos) << c;
    EXPECT_EQ(c.find("s3cret"), std::string::npos) << c;
  }
}

TEST_F(Upload, TheOnlineServiceGoesOnlyOnceTheUserIsSignedOn) {
  // The refusal comes first, because both rounds use one server and its list of commands has to be
  // still empty then.
  for (int32_t answer : {lx::IDCANCEL, lx::IDOK}) {
    SCOPED_TRACE(answer);
    const size_t before = run_.ui.boxes().size();
    add("Page1.htm", "member page");
    run_.ui.answerBox(answer);
    RecordingUpload dialog(*app_, false);
    const int32_t result = upload(dialog);
    ASSERT_GT(run_.ui.boxes().size(), before);
    EXPECT_TRUE(boxStartsWith(before, kTextSignOn));
    EXPECT_EQ(run_.ui.boxes()[before].style, static_cast<uint32_t>(lx::MB_ICONWARNING | lx::MB_OKCANCEL));
    if (answer == lx::IDCANCEL) {
      EXPECT_EQ(result, ui::kIdCancel);
      EXPECT_TRUE(server_->commands().empty());  // no connection at all
    } else {
      EXPECT_EQ(result, ui::kIdOk) << trace_;
      // No folder is entered for the online service, so the page lands at the top of the anonymous
      // area and not in pub/web.
      EXPECT_EQ(onServer("anonymous/Page1.htm"), "member page");
      EXPECT_EQ(commandsStarting(server_->commands(), "USER"), std::vector<std::string>{"USER anonymous"});
      EXPECT_EQ(u8(dialog.caption()), text(kTextOnlineCaption));
    }
  }
}

TEST_F(Upload, ALineBreakInARemoteNameStopsTheUploadBeforeAnyOfItGoesOut) {
  add("Page1.htm", "page");
  // Sent as it stands, this sub-folder would end its own command and start a DELE for the page.
  add("index.htm", "report", "Report\r\nDELE Page1.htm");
  RecordingUpload dialog(*app_, true);
  EXPECT_EQ(upload(dialog), ui::kIdCancel);
  ASSERT_EQ(run_.ui.boxes().size(), 1u);
  EXPECT_TRUE(boxStartsWith(0, kTextRemoteCreateFailed));
  const std::vector<std::string> commands = server_->commands();
  // The page has a good name and comes first in the list, so the missing STOR shows that all names
  // are checked before anything is sent. CWD is absent too, as the check comes before the upload
  // folder is entered.
  for (const char* command : {"STOR", "MKD", "DELE", "CWD"}) EXPECT_FALSE(sawCommand(commands, command)) << command;
}

TEST_F(Upload, AnAskedPasswordReachesNoOutput) {
  const std::string typed = "Typed-Secret-41";
  // The wrong password contains the right one, so a single search for typed finds either of them
  // in the output.
  for (const std::string& password : {typed, typed + "x"}) {
    SCOPED_TRACE(password);
    app_->Options().password.clear();
    add("Page1.htm", "page");
    // The server knows the first one.
    server_.reset();
    LoopbackFtpServer::Settings settings;
    settings.users = {{"ann", typed, "site", "elradfmw"}};
    server_ = std::make_unique<LoopbackFtpServer>(settings);
    app_->Options().ftpServer = u(server_->server());
    // This server is made without startServer, so pub/web does not exist on it; "." needs no
    // folder to be made.
    app_->Options().ftpFolder = u".";
    RecordingUpload dialog(*app_, true);
    int32_t result = 0;
    std::string errors;
    {
      CapturedStandardError captured(run_.dir().file("stderr.txt"));
      result = upload(dialog, nullptr, [&] {
        // The worker asks for this dialog, and callAndWait brings it to the user-interface thread,
        // where the upload dialog is still running.
        run_.ui.expectDialog(kTemplatePasswordDialog, [&](ui::DialogModel& ask) {
          ask.userTypes(kPasswordEdit, u(password));
          ask.userClicks(ui::kIdOk);
        });
      });
      // Reading the text also puts standard error back, so failures of the expectations below are
      // reported as usual.
      errors = captured.text();
    }
    EXPECT_EQ(result, password == typed ? ui::kIdOk : ui::kIdCancel) << trace_;
    // Proves that the login did reach the trace, with the password masked; without this line the
    // search below could pass on a trace that never got that far.
    EXPECT_NE(trace_.find("PASS ****"), std::string::npos);

    // Collects the places where a password might be left: the trace, standard error, the boxes,
    // each state of the dialog and the files of the registry store.
    std::string everything = trace_ + errors;
    for (const ui::MessageBoxRequest& box : run_.ui.boxes()) everything += u8(box.text) + u8(box.caption);
    for (size_t i = 0; i < dialog.statuses.size(); ++i)
      everything += u8(dialog.statuses[i]) + u8(dialog.details[i]) + u8(dialog.captions[i]);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(getenv("LEXCORE_REGISTRY")))
      if (entry.is_regular_file()) everything += lxtest::readFile(entry.path().string());
    EXPECT_EQ(everything.find(typed), std::string::npos);
    // A typed password must not be kept in the options, not even after a login that worked.
    EXPECT_TRUE(app_->Options().password.empty());
  }
}

TEST_F(Upload, APasswordNotGivenEndsTheWorkBeforeAnyConnectionAndTheDialogWaitsForTheUser) {
  app_->Options().password.clear();
  add("Page1.htm", "page");
  run_.ui.answerBox(lx::IDYES);  // stop publishing
  RecordingUpload dialog(*app_, true);
  const int32_t result = upload(
      dialog,
      [&](ui::DialogModel& model) {
        // Without a password the worker posts no end message, so the finished text is the sign
        // that it has stopped.
        model.backend()->pumpUntil([&] { return u8(model.text(kUploadStatus)) == text(kTextFinished); });
        EXPECT_FALSE(model.ended());
        model.userClicks(ui::kIdCancel);
      },
      [&] {
        run_.ui.expectDialog(kTemplatePasswordDialog, [](ui::DialogModel& ask) { ask.userClicks(ui::kIdCancel); });
      });
  EXPECT_EQ(result, ui::kIdCancel);
  ASSERT_EQ(run_.ui.boxes().size(), 1u);
  EXPECT_TRUE(boxStartsWith(0, kTextStopUpload));
  EXPECT_TRUE(server_->commands().empty());
}

// The whole run the host starts: options, generation, upload, clean-up.
TEST_F(Upload, AnFtpPublicationIsGeneratedSentAndCleanedUpLocally) {
  const std::string key = "Software\\Halvorn\\Quillmark\\Sitecaster";
  const std::string staging = run_.dir().file("staging");
  // The other tests set the options directly; this run gets them from the registry store, as it is
  // started from the list file.
  for (const auto& [sub, name, value] :
       std::vector<std::tuple<std::string, std::string, std::string>>{{"Options", "Show Options", "False"},
                                                                      {"Options", "Prompt for Captions", "0"},
                                                                      {"Options", "Link", "Hypertext"},
                                                                      {"Options", "Publishing Method", "FTP"},
                                                                      {"Options\\FTP", "FTP Server", server_->server()},
                                                                      {"Options\\FTP", "User ID", "ann"},
                                                                      {"Options\\FTP", "Serial", "Keyring"},
                                                                      {"Options\\FTP", "FTP Folder", "pub/web"},
                                                                      {"Options\\FTP", "Image Folder", staging}})
    ASSERT_EQ(lx::registrySetValue(lx::RegistryRoot::CurrentUser, key + "\\" + sub, name, lx::kRegSz,
                                   lx::registryStringData(value)),
              0);
  // The password is kept under the server and user together. No password dialog is expected below,
  // so the run has to find it here.
  run_.secrets.kept[{u(server_->server()), u"ann"}] = u"s3cret";
  const std::string picture = run_.dir().file("handoff/beach.jpg");
  run_.dir().write("handoff/.keep", "");
  ASSERT_TRUE(lxtest::makePicture(picture, 64, 48));
  const std::string list = run_.dir().write(
      "handoff/list.ini",
      "[Items]\nTotalItems=1\nTotalPages=1\n[Item1]\nFiles=1\nPage1Title=Beach\nPage1File=" + picture + "\n");
  lx::setResourceLibrary("");

  // Two dialogs come up in this run, the one for generating and then the one for uploading;
  // neither script does anything, so both have to end by themselves.
  run_.ui.expectDialog(kTemplateGenerateDialog, [](ui::DialogModel&) {});
  run_.ui.expectDialog(kTemplateUploadDialog, [](ui::DialogModel&) {});
  EXPECT_EQ(run_.start(u(list)), 0);
  ASSERT_TRUE(lx::setResourceLibrary(PENNON_LIBRARY));
  const std::vector<std::string> stored = commandsStarting(server_->commands(), "STOR");
  // The page and at least one file that belongs to it.
  ASSERT_GE(stored.size(), 2u);
  EXPECT_EQ(stored[0], "STOR Page1.htm");
  EXPECT_NE(onServer("site/pub/web/Page1.htm").find("Beach"), std::string::npos);
  // substr(5) drops "STOR " and leaves the name, so each file the client announced has to exist in
  // the upload folder.
  for (const std::string& command : stored) EXPECT_TRUE(exists(server_->file("site/pub/web/" + command.substr(5))));
  // Nothing of the publication stays in the staging folder.
  EXPECT_TRUE(lxtest::filesIn(staging).empty());
  EXPECT_TRUE(run_.launcher.opened.empty());
  // The list that started the run is removed as well, not only the generated files.
  EXPECT_FALSE(exists(list));
}

}  // namespace
