/*
 * Sends the generated files over FTP on a worker thread while the dialog goes on handling
 * messages. OnInitDialog starts the worker, which logs in, sends the first file as the page and
 * then the others, and hands its texts over through a queue, with one posted message for each
 * entry. Cancelling sets a flag that the worker polls between steps and during a transfer.
 * OnCancel and the end messages both go through join, which goes on serving the worker's boxes
 * until it is done, and only then end the dialog. One lock guards the texts and the cancel flag.
 */
#include "publishing/upload_dialog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Src/Common/QMUtilLib/system_services.h"
#include "platform/message_box.h"
#include "platform/text_format.h"
#include "platform/unicode_text.h"
#include "publishing/password_dialog.h"
#include "publishing/pennon_ids.h"
#include "publishing/sitecaster_app.h"
#include "publishing/text_helpers.h"

namespace {

std::string utf8(const std::u16string& text) { return lx::utf16ToUtf8(text); }

// Remote names are joined with "/"; a sub-folder has none at its ends.
std::u16string remoteFolder(std::u16string folder) {
  // "\Nested\Deeper\" becomes "Nested/Deeper"; a name of separators alone becomes empty, which
  // stands for the upload folder itself.
  std::replace(folder.begin(), folder.end(), u'\\', u'/');
  while (!folder.empty() && folder.front() == u'/') folder.erase(0, 1);
  while (!folder.empty() && folder.back() == u'/') folder.pop_back();
  return folder;
}

std::u16string fileNameOf(const std::u16string& path) { return AfterLastSeparator(path, u'/'); }

std::u16string remoteName(const std::u16string& folder, const std::u16string& name) {
  return folder.empty() ? name : folder + u"/" + name;
}

// Reads count bytes unless the file ends first; bytes read, -1 on an error.
ssize_t readFully(int fd, char* buffer, size_t count) {
  size_t done = 0;
  // read may deliver fewer bytes than asked for or be interrupted by a signal, and neither means
  // the end of the file.
  while (done < count) {
    const ssize_t n = read(fd, buffer + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

CUploadDlg::CUploadDlg(CSitecasterApp& app, bool ftp) : DialogModel(kTemplateUploadDialog), app_(app), ftp_(ftp) {}

CUploadDlg::~CUploadDlg() {
  // Destroying a std::thread that is still joinable terminates the process, so the worker is told
  // to stop and joined first.
  if (worker_.joinable()) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      cancel_ = true;
    }
    worker_.join();
  }
}

void CUploadDlg::OnInitDialog() {
  setCaption(app_.LoadText(kTextUploadCaption));
  // Emptied before the thread starts, because from then on the worker uses it without a lock.
  readyFolders_.clear();
  worker_ = std::thread([this] {
    if (ftp_)
      FtpUploadThreadProc();
    else
      AolUploadThreadProc();
    // Set as the last step, since join stops serving the worker's boxes as soon as it sees this
    // flag.
    workerDone_ = true;
  });
}

void CUploadDlg::join() {
  // The worker may still be showing a box: it is served while we wait.
  if (backend()) backend()->pumpUntil([this] { return workerDone_.load(); });
  // A thread that has been joined is no longer joinable, so a repeated call passes through.
  if (worker_.joinable()) worker_.join();
}

void CUploadDlg::OnCancel() {
  {
    // The lock must be released before join: the worker takes it in cancelled and setTexts and
    // could not finish otherwise.
    std::lock_guard<std::mutex> hold(lock_);
    cancel_ = true;
  }
  join();
  EndDialog(ui::kIdCancel);
}

void CUploadDlg::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
  switch (message) {
    case WM_UPLOAD_STATUS: {
      Texts texts;
      {
        std::lock_guard<std::mutex> hold(lock_);
        // The oldest state is taken out under the lock, and the controls are set after its
        // release, so the worker is not held up by them.
        if (shown_.empty()) break;
        texts = std::move(shown_.front());
        shown_.pop_front();
      }
      setText(kUploadStatus, texts.status);
      setText(kUploadDetail, texts.detail);
      setText(kUploadFile, texts.file);
      if (!texts.caption.empty()) setCaption(texts.caption);
      break;
    }
    case WM_UPLOAD_PROGRESS: setPosition(kUploadProgress, static_cast<int32_t>(wParam)); break;
    case WM_UPLOAD_RANGE: setRange(kUploadProgress, static_cast<int32_t>(wParam), static_cast<int32_t>(lParam)); break;
    case WM_UPLOAD_END_CANCEL:
    case WM_UPLOAD_END_OK:
      // The worker posts its end message shortly before it returns; joining here makes sure that
      // the thread has finished before the dialog ends.
      join();
      EndDialog(message == WM_UPLOAD_END_OK ? ui::kIdOk : ui::kIdCancel);
      break;
    default: break;
  }
}

void CUploadDlg::setTexts(const std::u16string* status, const std::u16string* detail, const std::u16string* file) {
  {
    // A null pointer leaves that text as it was, while a pointer to an empty string clears it. The
    // whole state is copied into the queue before the message is posted, so the handler finds it
    // there and later changes do not alter it.
    std::lock_guard<std::mutex> hold(lock_);
    if (status) texts_.status = *status;
    if (detail) texts_.detail = *detail;
    if (file) texts_.file = *file;
    shown_.push_back(texts_);
  }
  PostMessage(WM_UPLOAD_STATUS);
}

void CUploadDlg::setCaptionFromWorker(const std::u16string& caption) {
  std::lock_guard<std::mutex> hold(lock_);
  // Nothing is posted here: the caption travels with the next setTexts.
  texts_.caption = caption;
}

int32_t CUploadDlg::box(const std::u16string& text, uint32_t style) {
  // On the worker this blocks until the user has answered the box on the user-interface thread.
  return app_.Ui().messageBox({text, app_.LoadText(kTextPageBoxCaption), style});
}

bool CUploadDlg::cancelled(bool showFinished) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!cancel_) return false;
  }
  // Called outside the lock because ShowFinished takes lock_ again in setTexts, and a std::mutex
  // cannot be taken twice by one thread.
  if (showFinished) ShowFinished();
  return true;
}

void CUploadDlg::ShowFinished() {
  const std::u16string status = app_.LoadText(kTextFinished), none;
  setTexts(&status, &none, &none);
}

void CUploadDlg::ClearDetail() {
  const std::u16string none;
  setTexts(nullptr, &none, nullptr);
}

std::u16string CUploadDlg::FormatProgress(int64_t sent, int64_t size) const {
  return lx::formatText(app_.LoadText(kTextBytesSent), {sent, size});
}

void CUploadDlg::endWith(uint32_t message, FtpSession& session) {
  session.Close();
  PostMessage(message);
}

bool CUploadDlg::OpenSession(FtpSession* session) {
  session->SetTrace(trace_);
  if (session->Open(app_.LoadText(kTextDialogCaption))) return true;
  box(app_.LoadText(kTextSessionFailed) + u"\n" + app_.LoadText(kTextSessionHint), lx::MB_ICONWARNING);
  return false;
}

bool CUploadDlg::Connect(const std::u16string& server, const std::u16string& user, const std::u16string& password,
                         FtpSession* session, bool anonymous) {
  if (session->Connect(server, user, password, anonymous)) return true;
  box(app_.LoadText(kTextConnectFailed) + u"\n" + lx::formatText(app_.LoadText(kTextServerAndUser), {server, user}),
      lx::MB_ICONWARNING);
  return false;
}

bool CUploadDlg::startSession(FtpSession& session, uint32_t captionId, const std::u16string& server,
                              const std::u16string& user, const std::u16string& password, bool anonymous) {
  setCaptionFromWorker(app_.LoadText(captionId));
  const std::u16string connecting = app_.LoadText(kTextConnecting), none;
  setTexts(&connecting, nullptr, &none);
  if (!OpenSession(&session)) {
    ShowFinished();
    endWith(WM_UPLOAD_END_CANCEL, session);
    return false;
  }
  if (cancelled()) return false;
  const std::u16string loggingIn = app_.LoadText(kTextLoggingIn);
  setTexts(&loggingIn, nullptr, nullptr);
  if (!Connect(server, user, password, &session, anonymous)) {
    ShowFinished();
    endWith(WM_UPLOAD_END_CANCEL, session);
    return false;
  }
  return !cancelled();
}

void CUploadDlg::FtpUploadThreadProc() {
  const PublishOptions& o = app_.Options();
  // Only this local copy takes a password typed into the dialog; the options are not written.
  std::u16string password = o.password;
  const std::u16string user = o.userId, server = o.ftpServer;
  const bool anonymous = o.anonymousLogin;
  if (password.empty()) {
    CPasswordDlg ask(app_, user);
    // No end message is posted without a password, so the dialog stays open with the finished text
    // until the user closes it.
    if (app_.Ui().runModal(ask) != ui::kIdOk) return ShowFinished();
    password = ask.Password();
  }
  if (cancelled()) return;

  FtpSession session;
  if (!startSession(session, kTextFtpCaption, server, user, password, anonymous)) return;
  if (UploadFiles(session)) {
    ShowFinished();
    return endWith(WM_UPLOAD_END_OK, session);
  }
  app_.Options().successMessage = false;
  ShowFinished();
  endWith(WM_UPLOAD_END_CANCEL, session);
}

void CUploadDlg::AolUploadThreadProc() {
  const std::u16string server = app_.Options().memberSite;
  if (box(app_.LoadText(kTextSignOn), lx::MB_ICONWARNING | lx::MB_OKCANCEL) != lx::IDOK) {
    ShowFinished();
    return PostMessage(WM_UPLOAD_END_CANCEL);
  }
  // The system connects to the network by itself: nothing to ask for here.
  if (cancelled()) return;

  FtpSession session;
  if (!startSession(session, kTextOnlineCaption, server, u"", u"", true)) return;
  if (UploadFiles(session)) {
    if (cancelled()) return;
    return endWith(WM_UPLOAD_END_OK, session);
  }
  app_.Options().successMessage = false;
  endWith(WM_UPLOAD_END_CANCEL, session);
}

bool CUploadDlg::UploadFiles(FtpSession& session) {
  const CStringPairList& files = app_.Run().generatedFiles;
  const int32_t count = files.GetCount();
  // For the online service no folder is entered, so its files go relative to the place where the
  // login starts.
  const std::u16string folder = ftp_ ? app_.Options().ftpFolder : std::u16string();

  // Nothing of the publication goes out while one of its names could add a
  // command of its own.
  for (int32_t i = 0; i < count; ++i) {
    const std::u16string remote = folder + remoteName(remoteFolder(files.GetSecond(i)), fileNameOf(files.GetFirst(i)));
    // FTP commands end at a line break, so a name that holds one would carry a second command
    // behind it.
    if (FtpSession::IsSafeName(remote)) continue;
    box(remoteCreateFailed(remote), lx::MB_ICONWARNING);
    return false;
  }

  // The range ends at count, but the positions posted are file indexes, so six files finish at
  // position 5.
  PostMessage(WM_UPLOAD_RANGE, 0, count);
  PostMessage(WM_UPLOAD_PROGRESS, 0);
  const std::u16string sending = app_.LoadText(kTextSendingFiles), page = files.GetFirst(0);
  setTexts(&sending, nullptr, &page);

  if (ftp_) {
    std::u16string current = folder;
    // "pub/web" becomes "pub/web/", and an empty folder becomes "/".
    if (current.empty() || current.back() != u'/') current += u'/';
    if (!session.SetCurrentFolder(current)) {
      box(lx::formatText(app_.LoadText(kTextPageFailed), {current}), lx::MB_ICONWARNING);
      ClearDetail();
      return false;
    }
  }
  if (cancelled()) {
    ClearDetail();
    return false;
  }

  // The page goes into the upload folder under its bare file name, whatever sub-folder is listed
  // for it.
  const std::u16string pageName = fileNameOf(page);
  if (!UploadFile(page, pageName, session)) {
    ClearDetail();
    return false;
  }
  // From here on, each way out after a failure or a cancel has to call deleteRemotePage, or a page
  // without its files would stay on the server.
  remotePage_ = pageName;
  if (cancelled()) {
    deleteRemotePage(session);
    ClearDetail();
    return false;
  }

  for (int32_t i = 1; i < count; ++i) {
    PostMessage(WM_UPLOAD_PROGRESS, static_cast<uint64_t>(i));
    ClearDetail();
    const std::u16string local = files.GetFirst(i), sub = remoteFolder(files.GetSecond(i));
    // readyFolders_ spares later files of the same sub-folder another round of checks with the
    // server.
    if (!sub.empty() && !readyFolders_.count(sub)) {
      if (!prepareSubFolder(session, sub)) {
        deleteRemotePage(session);
        ClearDetail();
        return false;
      }
      readyFolders_.insert(sub);
    }
    setTexts(nullptr, nullptr, &local);
    if (!UploadFile(local, remoteName(sub, fileNameOf(local)), session)) {
      deleteRemotePage(session);
      ClearDetail();
      return false;
    }
    if (cancelled()) {
      deleteRemotePage(session);
      return false;
    }
  }
  ClearDetail();
  return true;
}

bool CUploadDlg::prepareSubFolder(FtpSession& session, const std::u16string& folder) {
  if (session.FolderExists(folder)) return true;
  // Made level by level: every level that cannot be entered is made.
  size_t end = 0;
  // "Nested/Deeper" gives the level "Nested" first; the next search finds no slash, so the level
  // is the whole name and the loop ends after it. Searching from position 1 is enough, as
  // remoteFolder has removed leading slashes.
  while (end != std::u16string::npos) {
    end = folder.find(u'/', end + 1);
    const std::u16string level = folder.substr(0, end);
    if (session.FolderExists(level) || session.MakeFolder(level)) continue;
    const uint32_t code = session.LastError();
    // For an extended error the reason is the server's own reply, otherwise the system's text for
    // the code. When neither says anything, the box names the folder.
    std::u16string why =
        code == kErrorInternetExtended ? lx::utf8ToUtf16(session.LastResponse()) : GetSystemErrorText(code);
    if (why.empty()) why = folder;
    box(lx::formatText(app_.LoadText(kTextRemoteFolderFailed), {why}), lx::MB_ICONERROR);
    return false;
  }
  return true;
}

std::u16string CUploadDlg::remoteCreateFailed(const std::u16string& remotePath) const {
  return lx::formatText(app_.LoadText(kTextRemoteCreateFailed), {remotePath}) + u"\n" +
         app_.LoadText(ftp_ ? kTextFtpHint : kTextOnlineHint);
}

void CUploadDlg::deleteRemotePage(FtpSession& session) {
  if (remotePage_.empty()) return;
  session.DeleteFile(remotePage_);
  // Cleared so that a second call sends no second delete.
  remotePage_.clear();
}

bool CUploadDlg::UploadFile(const std::u16string& localPath, const std::u16string& remotePath, FtpSession& session) {
  const std::u16string online = ftp_ ? std::u16string() : u"\n" + app_.LoadText(kTextOnlineHint);
  const std::u16string sendFailed = app_.LoadText(kTextSendFailed) + u"\n" + app_.LoadText(kTextSendHint) + u"\n" +
                                    online + u"\n" + lx::formatText(app_.LoadText(kTextRemoteFile), {remotePath}) +
                                    u"\n" + lx::formatText(app_.LoadText(kTextLocalFile), {localPath});

  const int fd = open(utf8(localPath).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  // Anything that is not a regular file, such as a folder, is refused like a file that cannot be
  // opened.
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) close(fd);
    box(sendFailed, lx::MB_ICONWARNING);
    return false;
  }
  const int64_t size = st.st_size;
  int64_t sent = 0;
  bool started = false, lastWasFull = false, localFailed = false;
  // Hands Upload the next block: the count of bytes put into buffer, 0 at the end, or -1 to stop.
  // A file of 1025 bytes gives 1024, then 1, then 0. The size is read once beforehand, so bytes
  // appended during the transfer are not sent.
  const FtpSession::BlockSource source = [&](char* buffer, size_t room) -> int64_t {
    started = true;
    if (lastWasFull && cancelled()) return -1;
    const size_t want = static_cast<size_t>(
        std::min<int64_t>({static_cast<int64_t>(kUploadBlock), static_cast<int64_t>(room), size - sent}));
    if (want == 0) return 0;
    const ssize_t got = readFully(fd, buffer, want);
    // Fewer bytes than fstat promised mean that the file shrank or could not be read; the flag
    // keeps this apart from a fault of the server.
    if (got != static_cast<ssize_t>(want)) {
      localFailed = true;
      return -1;
    }
    sent += got;
    lastWasFull = want == kUploadBlock;
    const std::u16string detail = FormatProgress(sent, size);
    setTexts(nullptr, &detail, nullptr);
    return got;
  };
  // The poll passes false, so a cancel found by it does not queue the finished texts at each poll.
  const bool ok = session.Upload(remotePath, size, source, [this] { return cancelled(false); });
  close(fd);
  if (ok) return true;
  // A cancel by the user needs no box. localFailed is tested first, so that a local read error
  // gets its box whatever code Upload left behind.
  if (!localFailed && session.LastError() == kErrorInternetCancelled) return false;
  // Once the source has been asked for data, the transfer itself failed; before that, the remote
  // file could not be made, and the box says so.
  box(localFailed || started ? sendFailed : remoteCreateFailed(remotePath), lx::MB_ICONWARNING);
  return false;
}
