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
#include "bench/text_extraction.h"

using lxbench::Clock;
using lxbench::extract;
using lxbench::Extracted;
using lxbench::median;

namespace {

double timed(const char* path, Extracted& out, int& type) {
  const auto start = Clock::now();
  type = extract(path, out);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds of one `html2text path` run, its output to /dev/null.
double runHtml2text(const char* path) {
  char* argv[] = {const_cast<char*>("html2text"), const_cast<char*>(path), nullptr};
  return lxbench::runQuietly(argv);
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
  std::printf("scrambled copy, type %d, %lld characters, %lld words in lines\n", scrambledType, gotScrambled.characters,
              gotScrambled.words);
  std::printf("engine readBlock            median %.3f s (%d runs)\n", a, runs);
  std::printf("engine readBlock, scrambled median %.3f s\n", b);
  std::printf("html2text                   median %.3f s\n", c);
  std::printf("ratio engine/html2text %.3f, scrambled/plain %.3f\n", c > 0 ? a / c : 0.0, a > 0 ? b / a : 0.0);
  lxhsDoShutDown(&r);
  std::remove(scrambledPath.c_str());
  return 0;
}
