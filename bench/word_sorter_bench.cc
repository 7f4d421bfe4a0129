// The indexer's word sorting alone: the words of a folder's files (runs of
// letters and digits, lower-cased), read into memory first, go through an
// XWordSorter into a new index: sorting, tracks and their merges, timed
// without the reading of documents. Prints each run's wall and processor
// seconds and the fastest run (processor time is steadier on a busy machine).
//   usage: word_sorter_bench FOLDER [MEGABYTES [REPEATS]]
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "INDEX/text_db.h"
#include "INDEX/word_sorter.h"
#include "IO/index_info.h"
#include "IO/key_file.h"
#include "IO/vlr_file.h"

namespace {

struct Word {
  // An offset, not a pointer: the arena may move its storage as it grows.
  uint32_t offset;  // in the text arena
  uint16_t length;
  int32_t doc;
  int32_t position;
};

// Processor time of the calling thread alone; waiting, and work done by other threads, is not in
// it.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

// Removes the folder first, so that each run starts from an empty index and does not merge into
// the words of the run before. The && chain stops at the first file that cannot be made.
bool makeIndex(const std::string& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  IndexInfo h;
  h.initNew("Sorter Bench", "bench");
  if (h.write((dir + "/INDEX_I.IX").c_str()) != 0) return false;
  KeyFile k;
  if (k.create((dir + "/INDEX_K.IX").c_str(), 512) != 0) return false;
  k.close();
  vlrFile d;
  return writeFile(dir + "/INDEX_R.IX", "Lexhound Index File (R)\r\n") && writeFile(dir + "/INDEX_N.IX", "") &&
         writeFile(dir + "/INDEX_U.IX", "") && d.openFile((dir + "/INDEX_D.IX").c_str(), 7, true) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: word_sorter_bench FOLDER [MEGABYTES [REPEATS]]\n");
    return 2;
  }
  const int64_t limit = (argc > 2 ? std::atoll(argv[2]) : 20) * 1000000;
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;

  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(argv[1]))
    if (e.is_regular_file()) files.push_back(e.path());
  // Directory iteration has no fixed order; sorting gives the same document numbers, and the same
  // files within the limit, each time the program runs.
  std::sort(files.begin(), files.end());
  std::string arena;
  std::vector<Word> words;
  int64_t bytes = 0;
  int32_t doc = 0;
  for (const auto& path : files) {
    // Tested before a file is read, so the last one is taken whole and the total may pass the
    // limit.
    if (bytes >= limit) break;
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    bytes += static_cast<int64_t>(text.size());
    ++doc;
    int32_t position = 0;
    for (size_t i = 0; i < text.size();) {
      while (i < text.size() && !std::isalnum(static_cast<unsigned char>(text[i]))) ++i;
      const size_t start = i;
      while (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i]))) ++i;
      // Text that ends in separators leaves an empty run here.
      if (i == start) continue;
      // i already stands past the whole run, so the rest of a long one is dropped, not made a
      // second word: 70 letters give one word of 64.
      const size_t n = std::min<size_t>(i - start, 64);
      // The offset is taken before the letters are appended, and positions start at 1 in each
      // document: "To be" as the first text puts "tobe" in the arena, with offsets 0 and 2 and
      // positions 1 and 2.
      Word w{static_cast<uint32_t>(arena.size()), static_cast<uint16_t>(n), doc, ++position};
      for (size_t k = 0; k < n; ++k)
        arena += static_cast<char>(std::tolower(static_cast<unsigned char>(text[start + k])));
      words.push_back(w);
    }
  }
  std::printf("%d documents, %.1f MB, %zu words\n", doc, bytes / 1e6, words.size());

  // The process number keeps two benchmarks running at once from removing each other's folder in
  // makeIndex.
  const std::string dir =
      std::filesystem::temp_directory_path().string() + "/word_sorter_bench_" + std::to_string(getpid());
  double best = 1e9, bestCpu = 1e9;
  for (int r = 0; r < repeats; ++r) {
    if (!makeIndex(dir)) {
      std::fprintf(stderr, "cannot make the index in %s\n", dir.c_str());
      return 1;
    }
    TextDB db;
    if (db.openAt(dir.c_str(), TextDB::kRead | TextDB::kWrite, ixfFullOpen) != 0) return 1;
    db.refs().seek(db.refs().getLength());
    XWordSorter sorter(db, nullptr, 65500);
    if (!sorter.isGood()) return 1;
    // The index is made and open by now, so the clocks cover only adding and flushing.
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    for (const Word& w : words) {
      sorter.add(arena.data() + w.offset, w.length, w.doc, w.position);
      if (sorter.flushNeeded()) sorter.flush();
    }
    // Takes in the words added since the last flush, before the clocks are read, so that their
    // cost counts too.
    sorter.flush();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuStart;
    std::printf("run %d: %.3f s (processor %.3f s), %.1f M words/s\n", r + 1, seconds, cpu,
                words.size() / 1e6 / seconds);
    // Each minimum is kept by itself, so the two may come from different runs.
    if (seconds < best) best = seconds;
    if (cpu < bestCpu) bestCpu = cpu;
  }
  std::printf("fastest: %.3f s, %.1f M words/s, %.1f MB of text/s; least processor time %.3f s\n", best,
              words.size() / 1e6 / best, bytes / 1e6 / best, bestCpu);
  std::filesystem::remove_all(dir);
  return 0;
}
