/*
 * Runs FTP requests one at a time on a libcurl handle and turns their outcome into an error number
 * and the server's last reply. Open has to come first, as it makes the handle and hooks up the
 * callbacks; Connect then fixes the base address and the login folder on which later requests
 * build. A request starts from resetRequest, sets its address and options, and ends in perform.
 * While perform runs, libcurl calls back through FtpCallbacks to store replies, pass on trace
 * lines, fetch upload bytes and ask about cancelling.
 */
#include "publishing/ftp_session.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>

#include "platform/unicode_text.h"

namespace {

std::string utf8(const std::u16string& text) { return lx::utf16ToUtf8(text); }

CURL* handle(void* curl) { return static_cast<CURL*>(curl); }

bool isUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// Characters that would end or change the host part of an address.
bool isServerText(const std::u16string& server) {
  if (server.empty()) return false;
  // Everything up to the blank is refused, which takes in tab, CR, LF and NUL. A ":" passes, so a
  // port may follow the host, while an "@" would turn the text before it into a user name.
  for (char16_t c : server)
    if (c <= u' ' || c == 0x7F || c == u'/' || c == u'?' || c == u'#' || c == u'@' || c == u'\\') return false;
  return true;
}

std::string trimmed(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

// "220-Hello" and "220 Ready" pass, a bare "220" does not. The minimum of four characters also
// lets heard read line[3] without a check of its own.
bool startsWithCode(const std::string& line) {
  return line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
         std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2]));
}

void setUpLibcurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A copy of a secret wiped before its memory goes.
struct Secret {
  std::string bytes;
  ~Secret() {
    // Writing through volatile keeps the compiler from dropping stores to memory that is about to
    // be freed.
    volatile char* p = bytes.data();
    for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
  }
};

}  // namespace

struct FtpCallbacks {
  static size_t header(char* data, size_t size, size_t count, void* self) {
    static_cast<FtpSession*>(self)->heard(trimmed(std::string(data, size * count)));
    // Returning any other count would make libcurl fail the request.
    return size * count;
  }

  static int debug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
    FtpSession& s = *static_cast<FtpSession*>(self);
    if (!s.trace_ || (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)) return 0;
    std::string line = trimmed(std::string(data, size));
    // The four letters are compared in either case, so "pass x" is masked too, while "PASV" goes
    // through because its last letter differs.
    if (type == CURLINFO_HEADER_OUT && line.size() >= 4 && std::toupper(static_cast<unsigned char>(line[0])) == 'P' &&
        std::toupper(static_cast<unsigned char>(line[1])) == 'A' &&
        std::toupper(static_cast<unsigned char>(line[2])) == 'S' &&
        std::toupper(static_cast<unsigned char>(line[3])) == 'S')
      line = "PASS ****";
    const char* direction = type == CURLINFO_HEADER_OUT ? "> " : type == CURLINFO_HEADER_IN ? "< " : "* ";
    s.trace_(direction + line);
    return 0;
  }

  static size_t read(char* buffer, size_t size, size_t count, void* self) {
    FtpSession& s = *static_cast<FtpSession*>(self);
    const int64_t got = (*s.source_)(buffer, size * count);
    // The flag lets perform report a cancelled transfer; a count of 0 is passed on and ends the
    // upload normally.
    if (got < 0) {
      s.aborted_ = true;
      return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(got);
  }

  static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    FtpSession& s = *static_cast<FtpSession*>(self);
    // The pointer is null outside Upload, and calling an empty std::function would throw, so both
    // are tested before the call.
    if (s.cancelled_ && *s.cancelled_ && (*s.cancelled_)()) {
      s.aborted_ = true;
      return 1;
    }
    return 0;
  }
};

FtpSession::FtpSession() = default;

FtpSession::~FtpSession() { Close(); }

bool FtpSession::Open(const std::u16string& agent) {
  setUpLibcurl();
  Close();
  curl_ = curl_easy_init();
  if (!curl_) return fail(kErrorInternetCannotConnect);
  CURL* c = handle(curl_);
  const std::string agentText = utf8(agent);
  curl_easy_setopt(c, CURLOPT_USERAGENT, agentText.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // An empty proxy text also overrides proxies named in the environment, which libcurl would
  // otherwise pick up.
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
  curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &FtpCallbacks::header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &FtpCallbacks::debug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
  // libcurl calls the debug function only while verbose is on; without a trace set, the callback
  // drops the lines.
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &FtpCallbacks::read);
  curl_easy_setopt(c, CURLOPT_READDATA, this);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &FtpCallbacks::progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
  return true;
}

void FtpSession::Close() {
  if (curl_) curl_easy_cleanup(handle(curl_));
  curl_ = nullptr;
}

bool FtpSession::IsSafeName(const std::u16string& name) {
  // The length 3 is needed because the literal holds a NUL, at which a plain conversion would
  // stop.
  return name.find_first_of(std::u16string(u"\r\n\0", 3)) == std::u16string::npos;
}

std::string FtpSession::EncodePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken as unsigned so that both hex digits index within the table: 0xE9 gives 14 and
  // 9, hence "%E9".
  for (unsigned char c : path) {
    if (isUnreserved(c) || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string FtpSession::url(const std::string& path) const {
  // Addresses count from the login folder, so a path from the root needs its first slash encoded:
  // "/pub/a.htm" becomes base_ followed by "%2Fpub/a.htm".
  if (!path.empty() && path[0] == '/') return base_ + "%2F" + EncodePath(path.substr(1));
  return base_ + EncodePath(path);
}

// Commands go out before libcurl changes folder, and the reused connection may still stand where
// an earlier request left it, so a relative path is made absolute. With entry_ "/home/ann",
// "pub/x" becomes "/home/ann/pub/x".
std::string FtpSession::commandPath(const std::string& path) const {
  if ((!path.empty() && path[0] == '/') || entry_.empty()) return path;
  return entry_ + (entry_.back() == '/' ? "" : "/") + path;
}

// current_ is either empty or ends in "/", so no separator is needed here.
std::string FtpSession::currentPlus(const std::u16string& name) const { return utf8(current_ + name); }

// "230-Hello", "more" and "230 Done" are gathered into one reply joined by line feeds: the "-"
// after the code opens it, and a code followed by a blank closes it.
void FtpSession::heard(std::string line) {
  if (replyGoesOn_) {
    lastResponse_ += "\n" + line;
    if (startsWithCode(line) && line[3] == ' ') replyGoesOn_ = false;
    return;
  }
  replyGoesOn_ = startsWithCode(line) && line[3] == '-';
  lastResponse_ = std::move(line);
}

bool FtpSession::fail(uint32_t code) {
  lastError_ = code;
  return false;
}

// Options stay on the handle from one request to the next, so each request first returns to a
// plain visit without transfer.
void FtpSession::resetRequest() {
  CURL* c = handle(curl_);
  curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
  aborted_ = false;
}

bool FtpSession::perform() {
  // A reply cut off by a failed request must not swallow the first line of the next one.
  replyGoesOn_ = false;
  const CURLcode result = curl_easy_perform(handle(curl_));
  if (result == CURLE_OK) return true;
  // Tested before the other codes, so that a stop asked for by the caller is not reported as a
  // network failure.
  if (aborted_ || result == CURLE_ABORTED_BY_CALLBACK) return fail(kErrorInternetCancelled);
  switch (result) {
    case CURLE_OPERATION_TIMEDOUT: return fail(kErrorInternetTimeout);
    case CURLE_COULDNT_RESOLVE_HOST: return fail(kErrorInternetNameNotResolved);
    case CURLE_COULDNT_CONNECT: return fail(kErrorInternetCannotConnect);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return fail(kErrorInternetConnectionAborted);
    default: return fail(lastResponse_.empty() ? kErrorInternetConnectionAborted : kErrorInternetExtended);
  }
}

bool FtpSession::Connect(const std::u16string& server, const std::u16string& user, const std::u16string& password,
                         bool anonymous) {
  if (!curl_) return fail(kErrorInternetCannotConnect);
  if (!isServerText(server) || !IsSafeName(user) || !IsSafeName(password)) return fail(kErrorBadName);
  CURL* c = handle(curl_);
  // The state of a former login goes before the new one is tried, so a failed login leaves no old
  // folder or reply behind.
  base_ = "ftp://" + utf8(server) + "/";
  entry_.clear();
  current_.clear();
  lastResponse_.clear();
  if (anonymous) {
    curl_easy_setopt(c, CURLOPT_USERNAME, nullptr);
    curl_easy_setopt(c, CURLOPT_PASSWORD, nullptr);
  } else {
    const std::string userText = utf8(user);
    Secret secret{utf8(password)};
    curl_easy_setopt(c, CURLOPT_USERNAME, userText.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, secret.bytes.c_str());
  }
  resetRequest();
  curl_easy_setopt(c, CURLOPT_URL, base_.c_str());
  if (!perform()) return false;
  char* entry = nullptr;
  // The text belongs to libcurl, so it is copied. Without it entry_ stays empty and commandPath
  // passes relative paths unchanged.
  if (curl_easy_getinfo(c, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry) entry_ = entry;
  return true;
}

bool FtpSession::SetCurrentFolder(const std::u16string& folder) {
  if (!IsSafeName(folder)) return fail(kErrorBadName);
  std::u16string path = folder;
  if (path.empty() || path.back() != u'/') path += u'/';
  resetRequest();
  const std::string address = url(utf8(path));
  curl_easy_setopt(handle(curl_), CURLOPT_URL, address.c_str());
  if (!perform()) return false;
  // Set only after the folder could be entered, so a failure keeps the former one.
  current_ = path;
  return true;
}

bool FtpSession::FolderExists(const std::u16string& folder) {
  if (!IsSafeName(folder)) return fail(kErrorBadName);
  resetRequest();
  // The closing "/" makes libcurl enter the last part as a folder instead of asking for a file of
  // that name.
  const std::string address = url(currentPlus(folder) + "/");
  curl_easy_setopt(handle(curl_), CURLOPT_URL, address.c_str());
  return perform();
}

namespace {

// A request without transfer that sends one command first.
struct CommandList {
  curl_slist* list = nullptr;
  explicit CommandList(const std::string& command) { list = curl_slist_append(nullptr, command.c_str()); }
  ~CommandList() { curl_slist_free_all(list); }
};

}  // namespace

bool FtpSession::MakeFolder(const std::u16string& folder) { return sendCommand("MKD ", folder); }

bool FtpSession::DeleteFile(const std::u16string& name) { return sendCommand("DELE ", name); }

bool FtpSession::sendCommand(const char* verb, const std::u16string& name) {
  if (!IsSafeName(name)) return fail(kErrorBadName);
  resetRequest();
  CommandList command(verb + commandPath(currentPlus(name)));
  curl_easy_setopt(handle(curl_), CURLOPT_URL, base_.c_str());
  curl_easy_setopt(handle(curl_), CURLOPT_QUOTE, command.list);
  const bool ok = perform();
  // libcurl keeps the pointer and does not copy the list, so it is taken off the handle before
  // command frees it.
  curl_easy_setopt(handle(curl_), CURLOPT_QUOTE, nullptr);
  return ok;
}

bool FtpSession::Upload(const std::u16string& name, int64_t size, const BlockSource& source,
                        const std::function<bool()>& cancelled) {
  if (!IsSafeName(name)) return fail(kErrorBadName);
  resetRequest();
  CURL* c = handle(curl_);
  const std::string address = url(currentPlus(name));
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  // These point at the caller's arguments, which are only sure to live during this call; both are
  // cleared once perform returns.
  source_ = &source;
  cancelled_ = &cancelled;
  const bool ok = perform();
  source_ = nullptr;
  cancelled_ = nullptr;
  resetRequest();
  return ok;
}
