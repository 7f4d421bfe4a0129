// What the text-extraction benchmarks share: the engine's reading of a file
// as indexing and viewing do it (ImportFile::open with its own format
// recognition, then readBlock line by line), a peer program's run as a
// whole process, and the median of the times.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "IMPORT/import_file.h"
#include "IMPORT/text_format.h"

extern char** environ;

namespace lxbench {

using Clock = std::chrono::steady_clock;

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Extracted {
  long long characters = 0;  // plain text of the lines
  long long words = 0;
};

// The engine's reading of the file: its type, -1 when it cannot be opened.
inline int extract(const char* path, Extracted& out) {
  ImportFile file(nullptr);
  if (file.open(path) != 0) return -1;
  TextLine line;
  out = Extracted();
  while (file.readBlock(&line) != -1) {
    out.characters += line.length;
    out.words += line.wordCount;
  }
  return file.getTypeId();
}

// Seconds of one run of argv (a null-ended list, argv[0] looked up in the
// PATH), its output to /dev/null; -1 when it cannot be run or fails.
inline double runQuietly(char* const argv[]) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

}  // namespace lxbench
