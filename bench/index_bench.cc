// Indexes a folder as a user does, each file through the engine's own format
// recognition, in two ways: a job through the C interface in this process,
// and lxhscript running CREATE + ADD of the same folder, timed as a whole
// process. Prints for each the documents, bytes, seconds, MB/s, peak memory
// and index size. A plain program: each figure is one job.
//   usage: index_bench FOLDER [INDEX_FOLDER]
// The lxhscript run makes its index in INDEX_FOLDER.script.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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
  if (m->code != lxhReportAbortQuery && m->word4 != 0)
    lastDocs = reinterpret_cast<IndexProgressInfo*>(m->word4)->docsIndexed;
  return 0;
}

void report(const char* way, int result, int64_t files, int64_t bytes, double seconds, long peakKb,
            const std::string& index) {
  const int64_t indexBytes = folderBytes(index, nullptr);
  std::printf(
      "%s: result %d, files %lld, bytes %lld, seconds %.2f, MB/s %.2f, peak memory %.1f MB, "
      "index %.1f MB (%.0f%% of the text)\n",
      way, result, static_cast<long long>(files), static_cast<long long>(bytes), seconds, bytes / 1e6 / seconds,
      peakKb / 1024.0, indexBytes / 1e6, 100.0 * indexBytes / bytes);
}

// lxhscript CREATE + ADD of corpus into index, from its start to its exit;
// its exit status, or -1 when it could not be run.
int runScript(const std::string& corpus, const std::string& index, double& seconds, long& peakKb) {
  const std::string work = index + ".work";
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  const std::string script = work + "/index.lxs";
  std::ofstream(script) << "LEXHOUND SCRIPT\nSET INDEXNAME Bench Index\nSET INDEXPATH " << index << "\nSET DOCPATH "
                        << corpus << "<+>\nCREATE\nADD\n";
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    execl(LXHSCRIPT_PROGRAM, "lxhscript", "--private", work.c_str(), script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return -1;
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  peakKb = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: index_bench FOLDER [INDEX_FOLDER]\n");
    return 2;
  }
  const std::string corpus = std::filesystem::absolute(argv[1]).string();
  const std::string index = std::filesystem::absolute(argc > 2 ? argv[2] : "/tmp/index_bench_ix").string();
  const std::string scriptIndex = index + ".script";
  int64_t files = 0;
  const int64_t bytes = folderBytes(corpus, &files);

  // The whole process first, while this one holds nothing of the engine.
  std::filesystem::remove_all(scriptIndex);
  double scriptSeconds = 0;
  long scriptPeak = 0;
  const int scriptResult = runScript(corpus, scriptIndex, scriptSeconds, scriptPeak);
  if (scriptResult < 0) {
    std::fprintf(stderr, "lxhscript could not be run\n");
    return 1;
  }
  report("lxhscript CREATE + ADD", scriptResult, files, bytes, scriptSeconds, scriptPeak, scriptIndex);

  std::filesystem::remove_all(index);
  lxhInitInfo init;
  int16_t r = 0;
  lxhsDoInit(&init, &r);
  if (r != 0) {
    std::fprintf(stderr, "init failed\n");
    return 1;
  }
  lxhIndexJob job;
  lxbench::prepareCorpusJob(job, corpus, index);
  job.pReportCallBack = &onMessage;
  const auto start = std::chrono::steady_clock::now();
  lxhsDoIndexJob(&job, &r);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  report("lxhsDoIndexJob", r, files, bytes, seconds, usage.ru_maxrss, index);
  std::printf("documents indexed by the job: %d\n", lastDocs);
  lxhsDoShutDown(&r);
  return 0;
}
