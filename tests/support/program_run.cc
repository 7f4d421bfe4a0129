/*
 * Runs a shell command through a pipe and gathers its output until end of file before taking the
 * exit status.
 */
#include "support/program_run.h"

#include <sys/wait.h>

#include <cstdio>

namespace lxtest {

ProgramRun runCommand(const std::string& commandLine) {
  ProgramRun run;
  const std::string command = commandLine + " 2>&1";
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.out.append(buffer, n);
  const int status = pclose(p);
  // `exit 3` gives 3; a shell killed by a signal, or a failed pclose, gives -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace lxtest
