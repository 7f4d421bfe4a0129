// Runs a piece of a test in a forked child whose output and error output go
// to a log file, for tests that need several processes at once.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace lxtest {

// Forks; the child sends standard output and error to log (made anew), runs
// body and exits 0 if body returns. The parent gets the child's id (-1 when
// fork failed).
pid_t startLoggedChild(const std::string& log, const std::function<void()>& body);

// How a child ended, from waitpid's status: "exit N" or "signal N".
std::string exitText(int status);

}  // namespace lxtest
