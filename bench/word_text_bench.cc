// Text extraction of a Word 97 document as the engine does it for indexing
// (ImportFile::open with its own format recognition, readBlock to the end),
// set against `antiword` and `catdoc` on the same file in the same run (a
// whole process each, its output thrown away). Prints the medians and the
// ratios.
//   usage: word_text_bench FILE.doc [RUNS]
// bench/make-rtf.sh CORPUS_FOLDER OUT.doc makes a large document of corpus text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/text_extraction.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: word_text_bench FILE.doc [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  char antiword[] = "antiword", catdoc[] = "catdoc";
  char* first[] = {antiword, argv[1], nullptr};
  char* second[] = {catdoc, argv[1], nullptr};
  const int rc = lxbench::compareWithPeer(argv[1], runs, first);
  return rc != 0 ? rc : lxbench::compareWithPeer(argv[1], runs, second);
}
