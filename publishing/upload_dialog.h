// Sending a publication to an FTP server or to the online service's member
// site. A worker thread logs in, sends the page into the upload folder and
// every other generated file into its remote sub-folder, and tells the
// dialog of its progress by posted messages; Cancel stops it. A failure
// once the page is on the server deletes it there again.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "publishing/ftp_session.h"
#include "publishing/ui/dialog_model.h"

class CSitecasterApp;

constexpr uint32_t WM_UPLOAD_STATUS = ui::kWmUser + 1235;
constexpr uint32_t WM_UPLOAD_PROGRESS = ui::kWmUser + 1236;
constexpr uint32_t WM_UPLOAD_RANGE = ui::kWmUser + 1237;
constexpr uint32_t WM_UPLOAD_END_CANCEL = ui::kWmUser + 1238;
constexpr uint32_t WM_UPLOAD_END_OK = ui::kWmUser + 1239;

constexpr int32_t kUploadProgress = 5721;
constexpr int32_t kUploadStatus = 5724;
constexpr int32_t kUploadDetail = 5726;
constexpr int32_t kUploadFile = 5728;

// Bytes handed to the server at a time.
constexpr size_t kUploadBlock = 1024;

class CUploadDlg : public ui::DialogModel {
 public:
  // ftp: the FTP method; false for the online service.
  CUploadDlg(CSitecasterApp& app, bool ftp);
  ~CUploadDlg() override;

  void OnInitDialog() override;
  void OnCancel() override;
  void OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;

  // Told of libcurl's work, a line at a time (set before the dialog runs).
  void SetTrace(FtpSession::Trace trace) { trace_ = std::move(trace); }

  void FtpUploadThreadProc();
  void AolUploadThreadProc();
  bool OpenSession(FtpSession* session);
  bool Connect(const std::u16string& server, const std::u16string& user, const std::u16string& password,
               FtpSession* session, bool anonymous);
  bool UploadFiles(FtpSession& session);
  bool UploadFile(const std::u16string& localPath, const std::u16string& remotePath, FtpSession& session);
  void ShowFinished();
  void ClearDetail();
  std::u16string FormatProgress(int64_t sent, int64_t size) const;

 private:
  // The cancel test: when set, shows the finished state; the worker then
  // ends without posting, as the dialog is already closing.
  bool cancelled(bool showFinished = true);
  // Enters the sub-folder, else makes it level by level; false after its
  // box.
  bool prepareSubFolder(FtpSession& session, const std::u16string& folder);
  void deleteRemotePage(FtpSession& session);
  // The text of a remote file that cannot be made.
  std::u16string remoteCreateFailed(const std::u16string& remotePath) const;
  void setTexts(const std::u16string* status, const std::u16string* detail, const std::u16string* file);
  void setCaptionFromWorker(const std::u16string& caption);
  int32_t box(const std::u16string& text, uint32_t style);
  // The caption, the session and the login; false when the worker is to
  // end (its end posted already, or cancelled).
  bool startSession(FtpSession& session, uint32_t captionId, const std::u16string& server, const std::u16string& user,
                    const std::u16string& password, bool anonymous);
  // The way the upload ends: OK or Cancel posted, after the session closed.
  void endWith(uint32_t message, FtpSession& session);
  void join();

  CSitecasterApp& app_;
  const bool ftp_;
  std::mutex lock_;
  bool cancel_ = false;  // guarded by lock_
  struct Texts {
    std::u16string status, detail, file, caption;  // caption empty: unchanged
  };
  Texts texts_;  // the worker's latest, guarded by lock_
  // One for each WM_UPLOAD_STATUS posted, so that the dialog shows every
  // state the worker went through; guarded by lock_.
  std::deque<Texts> shown_;
  std::set<std::u16string> readyFolders_;  // the worker's
  std::u16string remotePage_;              // the worker's; empty until the page was sent
  FtpSession::Trace trace_;
  std::thread worker_;
  std::atomic<bool> workerDone_{false};
};
