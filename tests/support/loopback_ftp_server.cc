/*
 * Runs a Python FTP server as a child process tied to this object by two pipes. The constructor
 * makes the folders, passes log, users and options as arguments, and blocks until the child prints
 * its port or closes its output. The input pipe stays open until the destructor.
 */
#include "support/loopback_ftp_server.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/program_run.h"

extern char** environ;

namespace lxtest {

namespace {

// Debian's own interpreter, the one its pyftpdlib package is for.
constexpr const char* kPython = "/usr/bin/python3";

}  // namespace

bool LoopbackFtpServer::available() {
  return runCommand(std::string(kPython) + " -c 'import pyftpdlib' 2>/dev/null").exitCode == 0;
}

LoopbackFtpServer::LoopbackFtpServer(const Settings& settings) {
  dir_.write("root/anonymous/.keep", "");
  std::vector<std::string> args = {kPython, LOOPBACK_FTP_SCRIPT, dir_.file("commands.log"), root() + "/anonymous"};
  for (const User& user : settings.users) {
    dir_.write("root/" + user.folder + "/.keep", "");
    args.insert(args.end(), {user.name, user.password, root() + "/" + user.folder, user.perms});
  }
  if (settings.readLimit > 0) args.insert(args.end(), {"--throttle", std::to_string(settings.readLimit)});
  if (!settings.certFile.empty()) args.insert(args.end(), {"--tls", settings.certFile});

  int in[2], out[2];
  // Close-on-exec keeps the pipe's own descriptors out of the server; only the copies made by dup2
  // survive. A server holding the write end of its own input would never see it close.
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // With this copy closed, the read below ends if the server dies without printing a line; the
  // port is then 0 and running() false.
  close(out[1]);
  input_ = in[1];
  if (spawned != 0) {
    pid_ = -1;
    close(out[0]);
    return;
  }
  // The first line it prints is its port.
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  port_ = std::atoi(line.c_str());
}

LoopbackFtpServer::~LoopbackFtpServer() {
  // Must come before waitpid, since the server ends only once its input closes.
  if (input_ >= 0) close(input_);
  if (pid_ > 0) {
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

std::string LoopbackFtpServer::server() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> LoopbackFtpServer::commands() const { return splitLines(readFile(dir_.file("commands.log"))); }

}  // namespace lxtest
