// Text extraction of an RTF file as the engine does it for indexing and
// viewing: the engine set up, the file opened with its own format
// recognition (ImportFile::open) and read line by line (readBlock), set
// against `unrtf --text` on the same file in the same run (a whole process
// each, its output thrown away). Prints the median seconds of each, the
// characters and words the engine gave, and the ratio.
//   usage: rtf_text_bench FILE.rtf [RUNS]
// RUNS 0 reads the file once through the engine and runs no unrtf (for
// timing the whole process from outside). bench/make-rtf.sh makes a large
// RTF of corpus text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/text_extraction.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: rtf_text_bench FILE.rtf [RUNS]\n");
    return 2;
  }
  char* peer[] = {const_cast<char*>("unrtf"), const_cast<char*>("--text"), argv[1], nullptr};
  return lxbench::compareWithPeer(argv[1], argc > 2 ? std::max(0, std::atoi(argv[2])) : 5, peer);
}
