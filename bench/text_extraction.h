// What the text-extraction benchmarks share: the engine's reading of a file
// as indexing and viewing do it (ImportFile::open with its own format
// recognition, then readBlock line by line), a peer program's run as a
// whole process, the median of the times, and the comparison of the two.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_init_info.h"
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

// Sets the engine up and times it against the peer on the file, RUNS times
// each in turn (so that a change of the machine's speed meets both), and
// prints the medians and their ratio. RUNS 0 reads the file once through the
// engine and runs no peer (for timing the whole process from outside).
// Returns the program's exit code.
inline int compareWithPeer(const char* path, int runs, char* const peer[]) {
  lxhInitInfo init;
  int16_t r = 0;
  lxhsDoInit(&init, &r);
  if (r != 0) {
    std::fprintf(stderr, "init failed\n");
    return 1;
  }
  std::vector<double> engine, other;
  Extracted got;
  int type = 0;
  int rc = 0;
  if (runs == 0) {
    type = extract(path, got);
    rc = type < 0 ? 1 : 0;
  }
  for (int i = 0; i < runs && rc == 0; ++i) {
    const auto start = Clock::now();
    type = extract(path, got);
    engine.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (type < 0) {
      std::fprintf(stderr, "cannot open %s\n", path);
      rc = 1;
      break;
    }
    other.push_back(runQuietly(peer));
    if (other.back() < 0) {
      std::fprintf(stderr, "%s failed\n", peer[0]);
      rc = 1;
    }
  }
  if (rc == 0) {
    std::printf("file %s, type %d, %lld characters, %lld words in lines\n", path, type, got.characters, got.words);
    if (runs > 0) {
      const double a = median(engine), b = median(other);
      std::printf("engine readBlock  median %.3f s (%d runs)\n", a, runs);
      std::printf("%-17s median %.3f s (%d runs)\n", peer[0], b, runs);
      std::printf("ratio engine/%s %.3f\n", peer[0], b > 0 ? a / b : 0.0);
    }
  }
  lxhsDoShutDown(&r);
  return rc;
}

}  // namespace lxbench
