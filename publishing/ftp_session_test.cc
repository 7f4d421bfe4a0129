/*
 * Checks the FTP session against a real server on the loopback interface, looking at the files
 * that arrive in its folders and at the commands it received. The fixture starts a server and
 * opens the session for each test but leaves the login to the test, so that wrong passwords and
 * other servers can be tried as well. Tests are skipped where the server's Python package is
 * missing.
 */
#include "publishing/ftp_session.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/unicode_text.h"
#include "support/loopback_ftp_server.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

using lxtest::LoopbackFtpServer;

std::u16string u(const std::string& s) { return lx::utf8ToUtf16(s); }
bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A command counts when it begins with the given text, so "USER ann" or just "DELE" will do.
bool sawCommand(const std::vector<std::string>& commands, const std::string& start) {
  return std::any_of(commands.begin(), commands.end(), [&](const std::string& c) { return c.rfind(start, 0) == 0; });
}

// A source handing out text in pieces as large as asked.
FtpSession::BlockSource sourceOf(const std::string& bytes) {
  // The position is shared because copies of a std::function must go on from the same place. At
  // the end n is 0, which tells the session that the upload is complete.
  auto at = std::make_shared<size_t>(0);
  return [bytes, at](char* buffer, size_t room) -> int64_t {
    const size_t n = std::min(room, bytes.size() - *at);
    std::copy_n(bytes.data() + *at, n, buffer);
    *at += n;
    return static_cast<int64_t>(n);
  };
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!LoopbackFtpServer::available()) GTEST_SKIP() << "python3-pyftpdlib is not installed";
    LoopbackFtpServer::Settings settings;
    settings.users = {{"ann", "s3cret", "site", "elradfmw"}};
    server_ = std::make_unique<LoopbackFtpServer>(settings);
    ASSERT_TRUE(server_->running());
    ASSERT_TRUE(session_.Open(u"Sitecaster"));
  }
  bool login() { return session_.Connect(u(server_->server()), u"ann", u"s3cret", false); }
  bool send(const std::u16string& name, const std::string& bytes) {
    return session_.Upload(name, static_cast<int64_t>(bytes.size()), sourceOf(bytes), [] { return false; });
  }

  // Declared before the session so that it is destroyed after it: the session closes while its
  // server still exists.
  std::unique_ptr<LoopbackFtpServer> server_;
  FtpSession session_;
};

TEST_F(Session, AFolderBecomesCurrentWithATrailingSlashAndFilesGoThere) {
  ASSERT_TRUE(login());
  ASSERT_TRUE(session_.MakeFolder(u"pub"));
  // The parent had to be made first, as one MKD makes only the last folder of its path.
  ASSERT_TRUE(session_.MakeFolder(u"pub/web"));
  ASSERT_TRUE(session_.SetCurrentFolder(u"pub/web"));
  EXPECT_EQ(session_.CurrentFolder(), u"pub/web/");
  ASSERT_TRUE(send(u"index.htm", "<HTML></HTML>"));
  EXPECT_EQ(lxtest::readFile(server_->file("site/pub/web/index.htm")), "<HTML></HTML>");

  // Below the current folder: a folder made there, a file sent into it and
  // one deleted again.
  EXPECT_FALSE(session_.FolderExists(u"pics"));
  ASSERT_TRUE(session_.MakeFolder(u"pics"));
  EXPECT_TRUE(session_.FolderExists(u"pics"));
  ASSERT_TRUE(send(u"pics/a.jpg", "picture"));
  EXPECT_EQ(lxtest::readFile(server_->file("site/pub/web/pics/a.jpg")), "picture");
  ASSERT_TRUE(session_.DeleteFile(u"index.htm"));
  EXPECT_FALSE(exists(server_->file("site/pub/web/index.htm")));

  // A folder that is not there stays out, and the current one stays.
  EXPECT_FALSE(session_.SetCurrentFolder(u"pub/none"));
  EXPECT_EQ(session_.CurrentFolder(), u"pub/web/");
  EXPECT_EQ(session_.LastError(), kErrorInternetExtended);
  // 550 is the server's refusal to enter the folder, kept as the last reply for the caller to
  // show.
  EXPECT_EQ(session_.LastResponse().substr(0, 3), "550");
}

TEST_F(Session, NamesOutsideAsciiAndWithBlanksArriveAsTyped) {
  ASSERT_TRUE(login());
  // In an address a bare "#" would start a fragment and a bare "%" an escape, so this name arrives
  // whole only if both are encoded.
  const std::string name = "Sommer Fest #1 % \xC3\xA9t\xC3\xA9.htm";
  ASSERT_TRUE(send(u(name), "page"));
  EXPECT_EQ(lxtest::readFile(server_->file("site/" + name)), "page");
  EXPECT_EQ(FtpSession::EncodePath("a b/\xC3\xA9%"), "a%20b/%C3%A9%25");
}

TEST_F(Session, ALineBreakOrNulInANameIsRefusedBeforeTheServerSeesIt) {
  ASSERT_TRUE(login());
  // The third name is built with its length, since the literal alone would end at the NUL. The
  // first two would each smuggle in a second command if sent as they are.
  const std::vector<std::u16string> names = {u"a\r\nDELE keep.htm", u"a\nMKD x", std::u16string(u"a\0b", 3)};
  for (const std::u16string& name : names) {
    EXPECT_FALSE(FtpSession::IsSafeName(name));
    EXPECT_FALSE(send(name, "x"));
    EXPECT_EQ(session_.LastError(), kErrorBadName);
    EXPECT_FALSE(session_.MakeFolder(name));
    EXPECT_FALSE(session_.DeleteFile(name));
    EXPECT_FALSE(session_.SetCurrentFolder(name));
  }
  // The return values alone would not show whether something was sent, so the server's own list is
  // examined.
  const std::vector<std::string> commands = server_->commands();
  EXPECT_FALSE(sawCommand(commands, "DELE")) << commands.size();
  EXPECT_FALSE(sawCommand(commands, "MKD"));
  EXPECT_FALSE(sawCommand(commands, "STOR"));
  EXPECT_TRUE(FtpSession::IsSafeName(u"plain name.htm"));
}

TEST_F(Session, TlsIsAskedForAndAServerWithoutItIsStillUsed) {
  ASSERT_TRUE(login());
  const std::vector<std::string> commands = server_->commands();
  ASSERT_FALSE(commands.empty());
  // AUTH has to be the very first command, ahead of the user name; this server refuses it and the
  // login goes on in the clear.
  EXPECT_EQ(commands[0].substr(0, 5), "AUTH ");
  EXPECT_TRUE(sawCommand(commands, "USER ann"));
}

TEST_F(Session, AServerOfferingTlsWithACertificateNobodyVouchesForGetsNoLogin) {
  lxtest::TempDir keys;
  const std::string pem = keys.file("server.pem");
  // The key is written to server.pem and the self-signed certificate appended, so that one file
  // serves for both.
  if (lxtest::runCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" + pem +
                         "' -out '" + keys.file("cert.pem") + "' 2>/dev/null && cat '" + keys.file("cert.pem") +
                         "' >> '" + pem + "'")
          .exitCode != 0)
    GTEST_SKIP() << "openssl cannot make a certificate";
  LoopbackFtpServer::Settings settings;
  settings.users = {{"ann", "s3cret", "site", "elradfmw"}};
  settings.certFile = pem;
  LoopbackFtpServer tls(settings);
  ASSERT_TRUE(tls.running());
  EXPECT_FALSE(session_.Connect(u(tls.server()), u"ann", u"s3cret", false));
  const std::vector<std::string> commands = tls.commands();
  // The session gets as far as asking for TLS and stops at the certificate, which libcurl checks
  // by default, before any name or password is sent.
  EXPECT_TRUE(sawCommand(commands, "AUTH"));
  EXPECT_FALSE(sawCommand(commands, "USER"));
  EXPECT_FALSE(sawCommand(commands, "PASS"));
}

TEST_F(Session, LoginFailuresAreReportedAtConnect) {
  EXPECT_FALSE(session_.Connect(u(server_->server()), u"ann", u"wrong", false));
  EXPECT_EQ(session_.LastError(), kErrorInternetExtended);
  EXPECT_EQ(session_.LastResponse().substr(0, 3), "530");
  // A refused login does not spoil the session: the same handle can connect again.
  EXPECT_TRUE(session_.Connect(u(server_->server()), u"ann", u"s3cret", false));
  // A server text that would change the address is never used.
  for (const char16_t* server : {u"", u"127.0.0.1/x", u"me@127.0.0.1", u"127.0.0.1\r\n"})
    EXPECT_FALSE(session_.Connect(server, u"ann", u"s3cret", false)) << lx::utf16ToUtf8(server);
}

TEST_F(Session, TheTraceShowsTheDialogueButNeverThePassword) {
  std::mutex lock;
  std::string trace;
  session_.SetTrace([&](const std::string& line) {
    std::lock_guard<std::mutex> hold(lock);
    trace += line + "\n";
  });
  // Opening again replaces the handle but keeps the trace, so the dialogue is recorded from the
  // first command of the login.
  ASSERT_TRUE(session_.Open(u"Sitecaster"));
  ASSERT_TRUE(login());
  ASSERT_TRUE(send(u"a.htm", "x"));
  EXPECT_NE(trace.find("> USER ann"), std::string::npos) << trace;
  EXPECT_NE(trace.find("> PASS ****"), std::string::npos) << trace;
  // The whole text is searched, so the password must not turn up in any other kind of trace line
  // either.
  EXPECT_EQ(trace.find("s3cret"), std::string::npos) << trace;
}

}  // namespace
