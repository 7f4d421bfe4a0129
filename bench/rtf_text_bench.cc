// Text extraction of an RTF file as the engine does it for indexing and
// viewing: the engine set up, the file opened with its own format
// recognition (ImportFile::open) and read line by line (readBlock), set
// against `unrtf --text` on the same file in the same run (a whole process
// each, its output thrown away). Prints the median seconds of each, the
// characters and words each gave, and the ratio.
//   usage: rtf_text_bench FILE.rtf [RUNS]
// RUNS 0 reads the file once through the engine and runs no unrtf (for
// timing the whole process from outside). bench/make-rtf.sh makes a large
// RTF of corpus text.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_init_info.h"
#include "IMPORT/import_file.h"
#include "IMPORT/text_format.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Extracted {
  long long characters = 0;  // plain text of the lines
  long long words = 0;
};

// The engine's reading of the file: -1 when it cannot be opened.
int extract(const char* path, Extracted& out) {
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

// Seconds of one `unrtf --text path` run, its output to /dev/null.
double runUnrtf(const char* path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("unrtf"), const_cast<char*>("--text"), const_cast<char*>(path), nullptr};
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "unrtf", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: rtf_text_bench FILE.rtf [RUNS]\n");
    return 2;
  }
  const char* path = argv[1];
  const int runs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 5;
  lxhInitInfo init;
  int16_t r = 0;
  lxhsDoInit(&init, &r);
  if (r != 0) {
    std::fprintf(stderr, "init failed\n");
    return 1;
  }
  std::vector<double> engine, unrtf;
  Extracted got;
  int type = 0;
  if (runs == 0) {
    type = extract(path, got);
    std::printf("file %s, type %d, %lld characters, %lld words in lines\n", path, type, got.characters, got.words);
    lxhsDoShutDown(&r);
    return type < 0 ? 1 : 0;
  }
  for (int i = 0; i < runs; ++i) {
    // Taken in turn, so that a change of the machine's speed meets both.
    const auto start = Clock::now();
    type = extract(path, got);
    engine.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (type < 0) {
      std::fprintf(stderr, "cannot open %s\n", path);
      return 1;
    }
    const double s = runUnrtf(path);
    if (s < 0) {
      std::fprintf(stderr, "unrtf failed\n");
      return 1;
    }
    unrtf.push_back(s);
  }
  const double a = median(engine), b = median(unrtf);
  std::printf("file %s, type %d, %lld characters, %lld words in lines\n", path, type, got.characters, got.words);
  std::printf("engine readBlock  median %.3f s (%d runs)\n", a, runs);
  std::printf("unrtf --text      median %.3f s (%d runs)\n", b, runs);
  std::printf("ratio engine/unrtf %.3f\n", b > 0 ? a / b : 0.0);
  lxhsDoShutDown(&r);
  return 0;
}
