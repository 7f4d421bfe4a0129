// One FTP session over libcurl: a single easy handle reused for every
// request, so the server sees one login. The current folder is kept as a
// path below the login folder and checked by a request on its address;
// folders are made and files deleted by commands sent ahead of a request
// without transfer. The password goes to libcurl only; the trace never
// shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Error codes of a failed request, in the system's numbering
// (platform/win32_error.h has their texts).
constexpr uint32_t kErrorBadName = 123;
constexpr uint32_t kErrorInternetTimeout = 12002;
constexpr uint32_t kErrorInternetExtended = 12003;  // the server's reply says why
constexpr uint32_t kErrorInternetNameNotResolved = 12007;
constexpr uint32_t kErrorInternetCancelled = 12017;
constexpr uint32_t kErrorInternetCannotConnect = 12029;
constexpr uint32_t kErrorInternetConnectionAborted = 12030;

class FtpSession {
 public:
  // Hands out the next bytes of an upload into buffer (at most size):
  // the count, 0 at the end, or -1 to stop the transfer.
  using BlockSource = std::function<int64_t(char* buffer, size_t size)>;
  // Told of what libcurl does, one line at a time.
  using Trace = std::function<void(const std::string& line)>;

  FtpSession();
  ~FtpSession();
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;

  // Sets up the handle: no proxy, TLS when the server offers it, a connect
  // time-out of 5000 ms. False when libcurl cannot be set up.
  bool Open(const std::u16string& agent);
  void SetTrace(Trace trace) { trace_ = std::move(trace); }
  // server is a host or host:port. An anonymous login gives no user or
  // password. Logs in at once, so that a wrong password or a server that
  // cannot be reached shows here.
  bool Connect(const std::u16string& server, const std::u16string& user, const std::u16string& password,
               bool anonymous);
  // folder: below the login folder, or from the root when it starts with
  // "/"; "/" is added at its end. Becomes current when it can be entered.
  bool SetCurrentFolder(const std::u16string& folder);
  // Below the current folder.
  bool FolderExists(const std::u16string& folder);
  bool MakeFolder(const std::u16string& folder);
  bool DeleteFile(const std::u16string& name);
  // Writes name below the current folder from source, size bytes long.
  // cancelled is asked while the transfer waits.
  bool Upload(const std::u16string& name, int64_t size, const BlockSource& source,
              const std::function<bool()>& cancelled);
  // Ends the session; closing cannot fail.
  void Close();

  // Of the last request that failed.
  uint32_t LastError() const { return lastError_; }
  // The server's last reply.
  const std::string& LastResponse() const { return lastResponse_; }
  const std::u16string& CurrentFolder() const { return current_; }

  // A name that may go to the server: no CR, LF or NUL in it.
  static bool IsSafeName(const std::u16string& name);
  // The address form of a path: UTF-8, every byte outside the unreserved
  // letters and "/" percent-encoded.
  static std::string EncodePath(const std::string& path);

 private:
  bool perform();
  // verb followed by the path of name below the current folder, sent ahead
  // of a request without transfer.
  bool sendCommand(const char* verb, const std::u16string& name);
  bool fail(uint32_t code);
  std::string url(const std::string& path) const;
  // The path from the server's root, for commands.
  std::string commandPath(const std::string& path) const;
  std::string currentPlus(const std::u16string& name) const;
  void resetRequest();

  friend struct FtpCallbacks;
  void heard(std::string line);

  void* curl_ = nullptr;  // CURL*
  std::string base_;      // "ftp://server/"
  std::string entry_;     // the login folder, from the server's root
  std::u16string current_;
  std::string lastResponse_;
  uint32_t lastError_ = 0;
  Trace trace_;
  const BlockSource* source_ = nullptr;  // during an upload
  const std::function<bool()>* cancelled_ = nullptr;
  bool aborted_ = false;      // the source or cancelled stopped the upload
  bool replyGoesOn_ = false;  // within a reply of several lines
};
