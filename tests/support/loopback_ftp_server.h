// A real FTP server on 127.0.0.1 for the upload tests: the starter script
// loopback_ftp_server.py run by the system's python3 with its pyftpdlib,
// over folders of a temporary folder of its own. It logs every command it
// receives and ends when this object goes (its standard input closes).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace lxtest {

class LoopbackFtpServer {
 public:
  struct User {
    std::string name, password;
    std::string folder;  // below root(), made when missing
    std::string perms;   // the server's letters: "elradfmw" may do everything
  };
  struct Settings {
    std::vector<User> users;
    int64_t readLimit = 0;  // bytes a second taken from an upload; 0: no limit
    std::string certFile;   // offer TLS with this certificate and key
  };

  // False when the system's python3 has no pyftpdlib.
  static bool available();

  explicit LoopbackFtpServer(const Settings& settings);
  ~LoopbackFtpServer();
  LoopbackFtpServer(const LoopbackFtpServer&) = delete;
  LoopbackFtpServer& operator=(const LoopbackFtpServer&) = delete;

  bool running() const { return port_ > 0; }
  int port() const { return port_; }
  // "127.0.0.1:port", as typed into the server option.
  std::string server() const;
  // The folder that holds every user's folder; anonymous logins start in
  // root()/anonymous.
  std::string root() const { return dir_.file("root"); }
  std::string file(const std::string& name) const { return root() + "/" + name; }
  // The commands received so far, one a line, as sent.
  std::vector<std::string> commands() const;

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int input_ = -1;  // the server's standard input
  int port_ = 0;
};

}  // namespace lxtest
