// Text extraction of large WordPerfect 5.1 and 6.x documents as the engine
// does it for indexing and viewing: the engine set up, each file opened with
// its own format recognition (ImportFile::open) and read line by line
// (readBlock), set against `wpd2text` on the same file in the same run (a
// whole process each, its output thrown away). The documents are made by
// the test writer from corpus text: paragraphs, now and then bold words and
// a footnote. Prints the median seconds of each, the characters and words
// the engine gave, and the ratio.
//   usage: wp_text_bench CORPUS_FOLDER [MB] [RUNS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/text_extraction.h"
#include "support/wp_writer.h"

namespace {

// Paragraphs of printable ASCII from the corpus files in name order, about
// bytes long in all.
std::vector<std::string> corpusParagraphs(const std::string& folder, size_t bytes) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  std::vector<std::string> out;
  size_t total = 0;
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string line, paragraph;
    while (std::getline(in, line) && total < bytes) {
      std::string clean;
      for (char c : line) clean += (c >= 0x20 && c <= 0x7E) ? c : ' ';
      if (clean.find_first_not_of(' ') == std::string::npos) {
        if (!paragraph.empty()) out.push_back(paragraph), total += paragraph.size(), paragraph.clear();
      } else {
        paragraph += (paragraph.empty() ? "" : " ") + clean;
      }
    }
    if (!paragraph.empty()) out.push_back(paragraph), total += paragraph.size();
    if (total >= bytes) break;
  }
  return out;
}

std::string makeWp5(const std::vector<std::string>& paragraphs) {
  lxtest::Wp5Writer w(1);
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    const std::string& p = paragraphs[i];
    if (i % 20 == 7) {
      const size_t cut = p.find(' ');
      w.attribute(12, true)
          .text(p.substr(0, cut))
          .attribute(12, false)
          .text(cut == std::string::npos ? "" : p.substr(cut));
    } else if (i % 20 == 13) {
      w.text("See the note").footnote(static_cast<int>(i / 20 + 1), 0, p.substr(0, 4000));
    } else {
      w.text(p);
    }
    w.newLine();
  }
  return w.bytes();
}

std::string makeWp6(const std::vector<std::string>& paragraphs) {
  lxtest::Wp6Writer w;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    const std::string& p = paragraphs[i];
    if (i % 20 == 7) {
      const size_t cut = p.find(' ');
      w.fixed(0xF2, "\x0C\xF2").text(p.substr(0, cut)).fixed(0xF3, "\x0C\xF3");
      w.text(cut == std::string::npos ? "" : p.substr(cut));
    } else {
      w.text(p);
    }
    w.newLine();
  }
  return w.bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wp_text_bench CORPUS_FOLDER [MB] [RUNS]\n");
    return 2;
  }
  const size_t mb = argc > 2 ? static_cast<size_t>(std::max(1, std::atoi(argv[2]))) : 4;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const std::vector<std::string> paragraphs = corpusParagraphs(argv[1], mb << 20);
  char folder[] = "/tmp/wpbenchXXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string wp5 = std::string(folder) + "/corpus.wp5", wp6 = std::string(folder) + "/corpus.wpd";
  std::ofstream(wp5, std::ios::binary) << makeWp5(paragraphs);
  std::ofstream(wp6, std::ios::binary) << makeWp6(paragraphs);

  int status = 0;
  for (const std::string& path : {wp5, wp6}) {
    char* peer[] = {const_cast<char*>("wpd2text"), const_cast<char*>(path.c_str()), nullptr};
    status = std::max(status, lxbench::compareWithPeer(path.c_str(), runs, peer));
  }
  if (status == 0) std::filesystem::remove_all(folder);
  return status;
}
