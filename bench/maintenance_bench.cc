// Times index maintenance against a fresh build of the same corpus, in one
// run: the corpus indexed in ten updates and then compressed; its two halves
// indexed apart and merged into an empty target; the compressed index
// verified; the whole corpus indexed afresh. Prints each step's seconds, the
// index sizes and the step's peak memory, and the ratios to the fresh build.
// A plain program: each figure is one job, run once.
//   usage: maintenance_bench CORPUS [WORK_FOLDER]
//          maintenance_bench --verify INDEX   (times the verification alone)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_init_info.h"
#include "API/lxh_job_records.h"
#include "INDEX/index_verify_task.h"
#include "bench/corpus_index_job.h"

namespace fs = std::filesystem;

namespace {

int64_t folderBytes(const std::string& dir) {
  int64_t total = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) total += static_cast<int64_t>(e.file_size());
  return total;
}

// Peak resident memory since the last reset, in MB (VmHWM).
double peakMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Step {
  double seconds;
  double peak;
};

Step timed(const std::function<void()>& work) {
  resetPeak();
  const auto start = std::chrono::steady_clock::now();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), peakMB()};
}

// Links (or copies) the files into folder.
void stage(const std::vector<fs::path>& files, const fs::path& folder) {
  fs::create_directories(folder);
  for (const fs::path& f : files) {
    std::error_code e;
    fs::create_hard_link(f, folder / f.filename(), e);
    if (e) fs::copy_file(f, folder / f.filename(), fs::copy_options::overwrite_existing);
  }
}

int16_t runJob(const std::string& index, const std::string& docs, bool create, bool compress) {
  lxhIndexJob job;
  if (create)
    lxbench::prepareCorpusJob(job, docs, index);
  else
    std::snprintf(job.indexPath, sizeof job.indexPath, "%s", index.c_str());
  std::snprintf(job.toAdd.dir, sizeof job.toAdd.dir, "%s", docs.c_str());
  job.add = docs.empty() ? 0 : 1;
  job.compress = compress ? 1 : 0;
  int16_t r = 5;
  lxhsDoIndexJob(&job, &r);
  return r;
}

void report(const char* what, const Step& s, const std::string& index, const Step* fresh) {
  std::printf("%-28s %8.2f s  peak %7.1f MB  index %7.1f MB", what, s.seconds, s.peak,
              index.empty() ? 0.0 : folderBytes(index) / 1e6);
  if (fresh != nullptr) std::printf("  %.2f of the fresh build", s.seconds / fresh->seconds);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: maintenance_bench CORPUS [WORK_FOLDER]\n");
    return 2;
  }
  if (std::strcmp(argv[1], "--verify") == 0 && argc > 2) {
    lxhInitInfo init;
    int16_t r = 0;
    lxhsDoInit(&init, &r);
    int32_t verified = -1;
    const Step verify = timed([&] {
      IndexVerifyTask task;
      verified = task.verify(nullptr, argv[2]);
    });
    report("verification", verify, argv[2], nullptr);
    std::printf("verification: %s, %.1f MB of index per second\n", verified == 0 ? "sound" : "FAILED",
                folderBytes(argv[2]) / 1e6 / verify.seconds);
    lxhsDoShutDown(&r);
    return 0;
  }
  const fs::path corpus = argv[1];
  const fs::path work = argc > 2 ? argv[2] : "/tmp/maintenance_bench";
  fs::remove_all(work);
  fs::create_directories(work);
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(corpus))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());

  lxhInitInfo init;
  int16_t r = 0;
  lxhsDoInit(&init, &r);
  if (r != 0) {
    std::fprintf(stderr, "init failed\n");
    return 1;
  }
  std::printf("corpus: %zu files, %.1f MB\n", files.size(), folderBytes(corpus) / 1e6);

  // Ten updates, each adding a tenth of the files (not timed), then the
  // compression.
  const std::string updated = (work / "updated").string();
  const fs::path growing = work / "growing";
  for (int k = 0; k < 10; ++k) {
    std::vector<fs::path> part;
    for (size_t i = k; i < files.size(); i += 10) part.push_back(files[i]);
    stage(part, growing);
    if (runJob(updated, growing.string(), k == 0, false) != 0) std::fprintf(stderr, "update %d failed\n", k);
  }
  const double beforeMB = folderBytes(updated) / 1e6;
  const Step compress = timed([&] { r = runJob(updated, "", false, true); });
  if (r != 0) std::fprintf(stderr, "compression failed\n");

  // Two halves merged into an empty target.
  std::vector<fs::path> first(files.begin(), files.begin() + files.size() / 2);
  std::vector<fs::path> second(files.begin() + files.size() / 2, files.end());
  stage(first, work / "half1");
  stage(second, work / "half2");
  const std::string h1 = (work / "ix1").string(), h2 = (work / "ix2").string(), merged = (work / "merged").string();
  runJob(h1, (work / "half1").string(), true, false);
  runJob(h2, (work / "half2").string(), true, false);
  runJob(merged, "", true, false);
  const std::string list = merged + std::string(1, '\0') + h1 + std::string(1, '\0') + h2 + std::string(2, '\0');
  const Step merge = timed([&] {
    MergeJob job;
    job.indexesToMerge = list.data();
    job.iTargetIndex = 0;
    job.fAllowConcurrentAccess = 1;
    if (lxhsMergeIndexes(&job) != 0) std::fprintf(stderr, "merge failed\n");
  });

  // Verification of the compressed index.
  int32_t verified = -1;
  const Step verify = timed([&] {
    IndexVerifyTask task;
    verified = task.verify(nullptr, updated.c_str());
  });

  // The whole corpus afresh.
  const std::string fresh = (work / "fresh").string();
  const Step build = timed([&] { r = runJob(fresh, corpus.string(), true, false); });

  std::printf("updated index before compression: %.1f MB\n", beforeMB);
  report("fresh build", build, fresh, nullptr);
  report("compression", compress, updated, &build);
  report("merge of two halves", merge, merged, &build);
  const double indexMB = folderBytes(updated) / 1e6;
  report("verification", verify, updated, nullptr);
  std::printf("verification: %s, %.1f MB of index per second\n", verified == 0 ? "sound" : "FAILED",
              indexMB / verify.seconds);
  lxhsDoShutDown(&r);
  fs::remove_all(work);
  return 0;
}
