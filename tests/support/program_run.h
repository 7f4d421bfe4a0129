// Runs a command line through the shell and keeps what it printed, for tests
// that run the project's programs as a user does.
#pragma once

#include <string>

namespace lxtest {

struct ProgramRun {
  int exitCode = -1;  // -1 when the program did not exit normally
  std::string out;    // standard output and error
};

// commandLine is given to /bin/sh as it stands, its error output joined to
// its output.
ProgramRun runCommand(const std::string& commandLine);

}  // namespace lxtest
