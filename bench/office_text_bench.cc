// Text extraction of an Excel workbook or a PowerPoint presentation as the
// engine does it for indexing (ImportFile::open with its own format
// recognition, readBlock to the end), set against the catdoc tools on the
// same file in the same run: `xls2csv` for a .xls, `catppt` for a .ppt (a
// whole process each, its output thrown away). Prints the medians and the
// ratio.
//   usage: office_text_bench FILE.xls|FILE.ppt [RUNS]
// RUNS 0 reads the file once through the engine and runs no peer.
// bench/make-office.sh makes a large workbook and presentation of corpus
// text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/text_extraction.h"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "";
  const std::string extension = path.size() > 4 ? path.substr(path.size() - 4) : "";
  const char* tool = extension == ".xls" ? "xls2csv" : extension == ".ppt" ? "catppt" : nullptr;
  if (!tool) {
    std::fprintf(stderr, "usage: office_text_bench FILE.xls|FILE.ppt [RUNS]\n");
    return 2;
  }
  char* peer[] = {const_cast<char*>(tool), argv[1], nullptr};
  return lxbench::compareWithPeer(argv[1], argc > 2 ? std::max(0, std::atoi(argv[2])) : 5, peer);
}
