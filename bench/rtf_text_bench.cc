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
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_init_info.h"
#include "bench/text_extraction.h"

using lxbench::Clock;
using lxbench::extract;
using lxbench::Extracted;
using lxbench::median;

namespace {

// Seconds of one `unrtf --text path` run, its output to /dev/null.
double runUnrtf(const char* path) {
  char* argv[] = {const_cast<char*>("unrtf"), const_cast<char*>("--text"), const_cast<char*>(path), nullptr};
  return lxbench::runQuietly(argv);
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
