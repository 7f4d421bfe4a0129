// Indexes a folder through the C interface and prints the documents, bytes,
// seconds, MB/s, peak memory and index size. A plain program: it runs one
// job, which is what the figure is about.
//   usage: index_bench FOLDER [INDEX_FOLDER]
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "API/lxh_api.h"
#include "API/lxh_init_info.h"
#include "API/lxh_job_records.h"
#include "bench/corpus_index_job.h"

namespace {

int64_t folderBytes(const std::string& dir, int64_t* files) {
  int64_t total = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    total += static_cast<int64_t>(e.file_size());
    if (files) ++*files;
  }
  return total;
}

int32_t lastDocs = 0;
int32_t onMessage(void*, ReportMessage* m) {
  if (m->code != 1001 && m->word4 != 0)
    lastDocs = reinterpret_cast<IndexProgressInfo*>(m->word4)->docsIndexed;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: index_bench FOLDER [INDEX_FOLDER]\n");
    return 2;
  }
  const std::string corpus = argv[1];
  const std::string index = argc > 2 ? argv[2] : "/tmp/index_bench_ix";
  std::filesystem::remove_all(index);

  lxhInitInfo init;
  int16_t r = 0;
  lxhsDoInit(&init, &r);
  if (r != 0) {
    std::fprintf(stderr, "init failed\n");
    return 1;
  }
  lxbench::registerCorpusText();

  lxhIndexJob job;
  lxbench::prepareCorpusJob(job, corpus, index);
  job.pReportCallBack = &onMessage;

  int64_t files = 0;
  const int64_t bytes = folderBytes(corpus, &files);
  const auto start = std::chrono::steady_clock::now();
  lxhsDoIndexJob(&job, &r);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const int64_t indexBytes = folderBytes(index, nullptr);
  std::printf("result %d, files %lld, documents %d, bytes %lld, seconds %.2f, MB/s %.2f, peak memory %.1f MB, "
              "index %.1f MB (%.0f%% of the text)\n",
              r, static_cast<long long>(files), lastDocs, static_cast<long long>(bytes), seconds,
              bytes / 1e6 / seconds, usage.ru_maxrss / 1024.0, indexBytes / 1e6, 100.0 * indexBytes / bytes);
  lxhsDoShutDown(&r);
  return 0;
}
