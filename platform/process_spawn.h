// Starting other programs with posix_spawn: the program and its arguments go
// as an argument vector, never through a shell, so no text in them can
// change what is run. A program named without '/' is looked up on PATH.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace lx {

// Starts argv[0] with argv; the child's id, or -1 with errno set (an empty
// vector gives EINVAL).
pid_t spawnProcess(const std::vector<std::string>& argv);

// Runs argv to its end and keeps what it wrote to its standard output: its
// exit status, or -1 (with errno) when it could not be started or was
// ended by a signal.
int runProcessOutput(const std::vector<std::string>& argv, std::string* output);

// Waits for a child started by spawnProcess: its exit status, or -1 when it
// was ended by a signal or cannot be waited for.
int waitProcess(pid_t pid);

// Starts a program that the caller does not wait for. Children started this
// way that have ended by the next call are reaped then, so none lingers.
// True when the program started.
bool spawnDetached(const std::vector<std::string>& argv);

}  // namespace lx
