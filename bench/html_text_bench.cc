// Text extraction of an HTML page as the engine does it for indexing and
// viewing: the engine set up, the file opened with its own format
// recognition (ImportFile::open) and read line by line (readBlock), for the
// page and for a scrambled copy of it, set against `html2text` on the same
// page in the same run (a whole process each, its output thrown away).
// Prints the median seconds of each, the characters and words the engine
// gave, and the ratios.
//   usage: html_text_bench FILE.html [RUNS]
// The scrambled copy is written beside the page as FILE.html.lxs8.
// bench/make-html.sh makes a large page of corpus text.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_init_info.h"
#include "IMPORT/crypt_file_reader.h"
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

// The engine's reading of the file: its type, -1 when it cannot be opened.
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

double timed(const char* path, Extracted& out, int& type) {
  const auto start = Clock::now();
  type = extract(path, out);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds of one `html2text path` run, its output to /dev/null.
double runHtml2text(const char* path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("html2text"), const_cast<char*>(path), nullptr};
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "html2text", &actions, nullptr, argv, environ);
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
    std::fprintf(stderr, "usage: html_text_bench FILE.html [RUNS]\n");
    return 2;
  }
  const char* path = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::ifstream in(path, std::ios::binary);
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string scrambledPath = std::string(path) + ".lxs8";
  std::ofstream(scrambledPath, std::ios::binary) << ScrambledSource::scramble(page);
  lxhInitInfo init;
  int16_t r = 0;
  lxhsDoInit(&init, &r);
  if (r != 0) {
    std::fprintf(stderr, "init failed\n");
    return 1;
  }
  std::vector<double> plain, scrambled, peer;
  Extracted got, gotScrambled;
  int type = 0, scrambledType = 0;
  for (int i = 0; i < runs; ++i) {
    // Taken in turn, so that a change of the machine's speed meets all three.
    plain.push_back(timed(path, got, type));
    scrambled.push_back(timed(scrambledPath.c_str(), gotScrambled, scrambledType));
    if (type < 0 || scrambledType < 0) {
      std::fprintf(stderr, "cannot open %s\n", path);
      return 1;
    }
    const double s = runHtml2text(path);
    if (s < 0) {
      std::fprintf(stderr, "html2text failed\n");
      return 1;
    }
    peer.push_back(s);
  }
  const double a = median(plain), b = median(scrambled), c = median(peer);
  std::printf("file %s, type %d, %lld characters, %lld words in lines\n", path, type, got.characters, got.words);
  std::printf("scrambled copy, type %d, %lld characters, %lld words in lines\n", scrambledType,
              gotScrambled.characters, gotScrambled.words);
  std::printf("engine readBlock            median %.3f s (%d runs)\n", a, runs);
  std::printf("engine readBlock, scrambled median %.3f s\n", b);
  std::printf("html2text                   median %.3f s\n", c);
  std::printf("ratio engine/html2text %.3f, scrambled/plain %.3f\n", c > 0 ? a / c : 0.0, a > 0 ? b / a : 0.0);
  lxhsDoShutDown(&r);
  std::remove(scrambledPath.c_str());
  return 0;
}
