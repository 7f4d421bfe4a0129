// Times searches of a folder's files without an index (the search job's
// file action, through the C interface, the files' formats recognised by the
// engine) and, in the same run, grep and ripgrep counting the same word in
// the same files. A plain program: each figure is the median of whole jobs
// or whole processes.
//   usage: unindexed_bench CORPUS_FOLDER [REPEATS [WORD]]
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_error_handler.h"
#include "API/lxh_init_info.h"
#include "API/lxh_job_records.h"
#include "bench/corpus_index_job.h"

namespace {

struct Outcome {
  int32_t documents = 0;
  int32_t hits = 0;
  double ms = 0;
};

// Only lxhsDoSearchJob lies between the two clock readings; filling in the job is left out. The
// job holds pointers to errors and counted, both locals, so they must live until the call returns.
// Element 0 of counted is read as the documents, element 1 as the hits.
Outcome scanOnce(const std::string& request, const std::string& corpus) {
  lxhErrorHandler errors(20, 4000);
  lxhSearchJob job;
  std::snprintf(job.request, sizeof job.request, "%s", request.c_str());
  std::snprintf(job.filesToSearch.dir, sizeof job.filesToSearch.dir, "%s<+>", corpus.c_str());
  job.action.searchFiles = 1;
  job.errorHandler = &errors;
  job.searchFlags = lxhSearchJob::lxhSearchDelayDocInfo;
  int32_t counted[2] = {0, 0};
  job.pReportCallBack = &lxbench::countFound;
  job.pReportData = counted;
  const auto start = std::chrono::steady_clock::now();
  int16_t r = 0;
  lxhsDoSearchJob(&job, &r);
  Outcome out;
  out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  out.documents = counted[0];
  out.hits = counted[1];
  return out;
}

// A peer's whole process, its output counted as "file:count" lines with a
// count above 0.
Outcome runPeer(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  FILE* p = popen(command.c_str(), "r");
  Outcome out;
  if (p == nullptr) return out;
  char line[8192];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    // The count follows the last colon, since a path may hold colons itself: "a:b.txt:3" gives 3.
    // A line without a colon gives 0 and is passed over.
    const char* colon = std::strrchr(line, ':');
    const long n = colon ? std::strtol(colon + 1, nullptr, 10) : 0;
    // grep -c also lists files without a match, as "file:0"; these must not count as documents.
    if (n > 0) {
      out.documents += 1;
      out.hits += static_cast<int32_t>(n);
    }
  }
  // Waits for the process to end, so that its whole run is in the time.
  pclose(p);
  out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return out;
}

// Sorts whole outcomes by time, so the counts returned belong to the run whose time is shown. An
// even number of runs gives the slower of the middle two: 4 runs take index 2. repeats must be at
// least 1, as there is no element to return otherwise; main sees to that.
template <typename Run>
Outcome median(int repeats, Run run) {
  std::vector<Outcome> runs;
  for (int i = 0; i < repeats; ++i) runs.push_back(run());
  std::sort(runs.begin(), runs.end(), [](const Outcome& a, const Outcome& b) { return a.ms < b.ms; });
  return runs[runs.size() / 2];
}

bool onPath(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: unindexed_bench CORPUS_FOLDER [REPEATS [WORD]]\n");
    return 2;
  }
  const std::string corpus = std::filesystem::absolute(argv[1]).string();
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string word = argc > 3 ? argv[3] : "license";
  uint64_t bytes = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(corpus))
    if (e.is_regular_file()) bytes += e.file_size();
  const double mb = static_cast<double>(bytes) / 1e6;

  const auto work = std::filesystem::temp_directory_path() / "unindexed_bench";
  std::filesystem::create_directories(work);
  lxhInitInfo info;
  std::snprintf(info.WorkDir, sizeof info.WorkDir, "%s", work.c_str());
  std::snprintf(info.HomeDir, sizeof info.HomeDir, "%s", work.c_str());
  int16_t r = 0;
  lxhsDoInit(&info, &r);
  if (r != 0) {
    std::fprintf(stderr, "engine set-up failed: %d\n", r);
    return 1;
  }
  std::printf("corpus %s: %.1f MB, median of %d runs\n", corpus.c_str(), mb, repeats);
  std::printf("%-34s %10s %10s %10s %8s\n", "what", "documents", "hits", "ms", "MB/s");
  auto show = [&](const std::string& what, const Outcome& o) {
    // Milliseconds become seconds for the rate: 50 MB in 250 ms prints 200.0. An outcome without a
    // time, as when popen fails, prints 0.
    std::printf("%-34s %10d %10d %10.1f %8.1f\n", what.c_str(), o.documents, o.hits, o.ms,
                o.ms > 0 ? mb / (o.ms / 1000) : 0);
  };
  // The last two requests stay the same whatever WORD is; only the first asks for just what the
  // peers look for.
  const std::string requests[] = {word, word + " and software", "\"free software\"", "licen*"};
  for (const std::string& request : requests) {
    show("scan: " + request, median(repeats, [&] { return scanOnce(request, corpus); }));
  }
  const std::string quoted = "'" + corpus + "'";
  // -c counts matching lines, so a line with the word twice adds one hit.
  show("grep -rciw " + word, median(repeats, [&] { return runPeer("grep -rciw " + word + " " + quoted); }));
  // Without this test a missing rg would still get a row: the shell's own short run, with 0
  // documents.
  if (onPath("rg")) {
    show("rg -j1 -ciw " + word, median(repeats, [&] { return runPeer("rg -j1 -ciw " + word + " " + quoted); }));
    show("rg -ciw " + word, median(repeats, [&] { return runPeer("rg -ciw " + word + " " + quoted); }));
  } else {
    std::printf("rg is not installed (scripts/install-deps.sh --bench installs ripgrep)\n");
  }
  lxhsDoShutDown(&r);
  return 0;
}
