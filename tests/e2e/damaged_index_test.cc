// Damaged copies of a real index: every file of a small index made by the
// engine's own index job is in turn emptied, cut in half, filled with 0xFF
// or overwritten at seeded places, and each copy is opened, listed, searched
// and updated as a user would, through the C interface. Any answer will do;
// what fails the test is a crash, a sanitizer report, a hang or a heap grown
// far beyond what the index could need. Each copy runs in a child process
// with a time limit, a few at a time.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "API/dll_interface.h"
#include "API/lxh_api.h"
#include "API/lxh_error_handler.h"
#include "API/lxh_index_api.h"
#include "API/lxh_index_info.h"
#include "API/lxh_init_info.h"
#include "API/lxh_job_records.h"
#include "API/lxh_results_api.h"
#include "IO/vlr_file.h"
#include "OBJECTS/message_channel.h"
#include "support/logged_child.h"
#include "support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The allocator's size of the heap (libasan has it; gcc ships no header for it).
extern "C" size_t __sanitizer_get_heap_size();
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kParallel = 4;
constexpr auto kTimeLimit = std::chrono::seconds(60);  // sanitizer builds are slow
constexpr size_t kHeapLimit = size_t{768} << 20;

// Seeded documents over a vocabulary large enough for many key pages.
std::vector<std::pair<std::string, std::string>> makeDocuments() {
  std::mt19937 rng(2201);
  std::vector<std::string> words;
  const char* syllables[] = {"ka", "lo", "mi", "ne", "ru", "ta", "vo", "si", "pe", "da", "go", "hu"};
  for (int i = 0; i < 1400; ++i) {
    std::string w;
    for (int n = 2 + i % 3, k = i; n > 0; --n, k /= 12) w += syllables[(k + n * 7) % 12];
    words.push_back(w + std::to_string(i % 97));
  }
  std::vector<std::pair<std::string, std::string>> docs;
  for (int d = 0; d < 14; ++d) {
    std::string text = "harbour lighthouse storm ";
    for (int i = 0; i < 220; ++i) text += words[rng() % words.size()] + (i % 17 == 16 ? "\n" : " ");
    docs.emplace_back("doc" + std::to_string(d) + ".txt", text);
  }
  return docs;
}

struct Damage {
  enum Kind { kEmpty, kHalf, kAllFF, kOverwrite } kind;
  uint32_t seed;
  const char* name() const {
    switch (kind) {
      case kEmpty: return "emptied";
      case kHalf: return "halved";
      case kAllFF: return "0xFF";
      default: return "overwritten";
    }
  }
};

void damageFile(const std::string& path, const Damage& d) {
  std::string bytes = lxtest::readFile(path);
  switch (d.kind) {
    case Damage::kEmpty: bytes.clear(); break;
    case Damage::kHalf: bytes.resize(bytes.size() / 2); break;
    case Damage::kAllFF: bytes.assign(bytes.size(), '\xFF'); break;
    case Damage::kOverwrite: {
      std::mt19937 rng(d.seed);
      for (int span = 0; span < 4 && !bytes.empty(); ++span) {
        const size_t at = rng() % bytes.size();
        const size_t n = std::min<size_t>(8 + rng() % 57, bytes.size() - at);
        for (size_t i = 0; i < n; ++i) bytes[at + i] = static_cast<char>(rng());
      }
      break;
    }
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int16_t startEngine(const std::string& work, const std::string& home) {
  lxhInitInfo info;
  std::snprintf(info.WorkDir, sizeof info.WorkDir, "%s", work.c_str());
  std::snprintf(info.HomeDir, sizeof info.HomeDir, "%s", home.c_str());
  int16_t r = 7;
  lxhsDoInit(&info, &r);
  return r;
}

void stopEngine() {
  while (dllInterface::current()) {
    int16_t r = 0;
    lxhsDoShutDown(&r);
  }
}

// A job's error list and report callback, for the tests that look at them.
struct JobHooks {
  lxhErrorHandler* errors = nullptr;
  lxhReportCallback callback = nullptr;
  void* data = nullptr;
};

int16_t indexJob(const std::string& index, const std::string& docs, bool create, uint32_t flags, int16_t concurrent,
                 const JobHooks& hooks = {}) {
  lxhIndexJob job;
  job.errorHandler = hooks.errors;
  job.pReportCallBack = hooks.callback;
  job.pReportData = hooks.data;
  std::snprintf(job.indexName, sizeof job.indexName, "%s", "Damaged");
  std::snprintf(job.indexPath, sizeof job.indexPath, "%s", index.c_str());
  std::snprintf(job.toAdd.dir, sizeof job.toAdd.dir, "%s", docs.c_str());
  job.create = create ? 1 : 0;
  job.add = 1;
  job.removeDeleted = create ? 0 : 1;
  job.addToLibrary = 0;
  job.flags = flags;
  job.allowConcurrentAccess = concurrent;
  int16_t r = 5;
  lxhsDoIndexJob(&job, &r);
  return r;
}

// Runs a request into a result set and reads every item found; the job's
// result. With best, the set keeps the best documents only and their
// records are read afterwards, as a search page takes them.
int16_t search(const std::string& index, const char* request, const JobHooks& hooks = {}, int16_t best = 0) {
  const std::string list = index + std::string(2, '\0');
  lxhSearchResultsHandle results = lxhSR_Alloc(best, 1);
  lxhSearchJob job;
  if (best > 0) {
    job.maxFilesToRetrieve = best;
    job.searchFlags = lxhSearchJob::lxhSearchDelayDocInfo;
    job.output.listingFlags = lxhSearchJob::kResultsInMemory;
  }
  job.errorHandler = hooks.errors;
  job.pReportCallBack = hooks.callback;
  job.pReportData = hooks.data;
  std::snprintf(job.request, sizeof job.request, "%s", request);
  job.indexesToSearch = list.data();
  job.action.searchIndexes = 1;
  job.resultsHandle = results;
  int16_t r = 5;
  lxhsDoSearchJob(&job, &r);
  int32_t docs = 0;
  lxhSR_GetCounts(results, &docs, nullptr, nullptr);
  for (int32_t i = 0; i < docs && i < 100; ++i) {
    lxhSearchNotificationItem item;
    lxhSR_GetDocInfo(results, i, &item);
    char strings[4096];
    lxhSR_GetDocInfoStrings(results, i, strings, sizeof strings);
  }
  lxhSR_Free(results);
  return r;
}

// Every document record through the direct exports.
void listDocuments(const std::string& index) {
  lxhIndexInfo info;
  int16_t r = 5;
  lxhsGetIndexInfo(index.c_str(), &info, &r);
  void* handle = IndexOpen(index.c_str(), kIndexOpenRead);
  if (handle == nullptr) return;
  const int32_t last = r == 0 ? std::min(info.docCount + info.obsoleteCount, 400) : 40;
  for (int32_t id = 1; id <= last + 2; ++id) {
    lxhSearchNotificationItem item;
    IndexGetDocInfo(handle, static_cast<uint32_t>(id), &item);
  }
  IndexClose(handle);
}

const char* const kRequests[] = {"harbour", "lighthouse and storm", "harbour or kalo5",  "ka*",
                                 "*7",      "harbour lighthouse",   "storm w/5 harbour", "mi?e*"};

// What a user does with the copy; the child's exit status says how it went.
[[noreturn]] void useCopy(const std::string& index, const std::string& docs, const std::string& work,
                          const std::string& home) {
  if (startEngine(work, home) != 0) _exit(3);
  listDocuments(index);
  for (const char* request : kRequests) search(index, request);
  indexJob(index, docs, false, 0, 1);
  search(index, "harbour");
  listDocuments(index);
  indexJob(index, docs, false, 1, 0);  // every document again, old versions cancelled
  search(index, "storm or ka*");
  stopEngine();
#if defined(__SANITIZE_ADDRESS__)
  if (__sanitizer_get_heap_size() > kHeapLimit) {
    std::fprintf(stderr, "heap grew to %zu bytes\n", __sanitizer_get_heap_size());
    _exit(4);
  }
  if (__lsan_do_recoverable_leak_check() != 0) _exit(5);
#endif
  _exit(0);
}

struct ChildRun {
  std::string label;
  std::string log;
  pid_t pid = -1;
  std::chrono::steady_clock::time_point started;
  std::unique_ptr<lxtest::TempDir> folder;
};

class DamagedIndex : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    docs_ = new lxtest::TempDir();
    sound_ = new lxtest::TempDir();
    for (const auto& [name, text] : makeDocuments()) docs_->write(name, text);
    lxtest::TempDir work, home;
    ASSERT_EQ(startEngine(work.path(), home.path()), 0);
    const int16_t made = indexJob(sound_->file("index"), docs_->path(), true, 0, 0);
    stopEngine();
    ASSERT_EQ(made, 0);
  }
  static void TearDownTestSuite() {
    delete docs_;
    delete sound_;
  }
  static lxtest::TempDir* docs_;
  static lxtest::TempDir* sound_;
};

lxtest::TempDir* DamagedIndex::docs_ = nullptr;
lxtest::TempDir* DamagedIndex::sound_ = nullptr;

TEST_F(DamagedIndex, EveryFileDamagedEveryWayIsMetWithoutCrashHangOrRunawayMemory) {
  const std::string sound = sound_->file("index");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(sound))
    if (entry.is_regular_file() && entry.file_size() > 0) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 6u);
  const Damage damages[] = {{Damage::kEmpty, 0},     {Damage::kHalf, 0},      {Damage::kAllFF, 0},
                            {Damage::kOverwrite, 1}, {Damage::kOverwrite, 2}, {Damage::kOverwrite, 3}};

  struct Pending {
    std::string file;
    Damage damage;
  };
  std::vector<Pending> cases;
  for (const std::string& file : files)
    for (const Damage& d : damages) cases.push_back({file, d});

  std::vector<ChildRun> running;
  size_t next = 0;
  auto finish = [&](ChildRun& run, int status, bool timedOut) {
    const std::string output = lxtest::readFile(run.log);
    const std::string tail = output.size() > 4000 ? output.substr(output.size() - 4000) : output;
    if (timedOut) {
      ADD_FAILURE() << run.label << ": still running after the time limit\n" << tail;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ADD_FAILURE() << run.label << ": "
                    << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                            : "exit status " + std::to_string(WEXITSTATUS(status)))
                    << "\n"
                    << tail;
    }
  };
  while (next < cases.size() || !running.empty()) {
    while (next < cases.size() && running.size() < kParallel) {
      const Pending& c = cases[next++];
      ChildRun run;
      run.label = c.file + " " + c.damage.name() +
                  (c.damage.kind == Damage::kOverwrite ? " seed " + std::to_string(c.damage.seed) : "");
      run.folder = std::make_unique<lxtest::TempDir>();
      const std::string index = run.folder->file("index");
      fs::copy(sound, index, fs::copy_options::recursive);
      damageFile(index + "/" + c.file, c.damage);
      const std::string work = run.folder->file("work"), home = run.folder->file("home");
      fs::create_directories(work);
      fs::create_directories(home);
      run.log = run.folder->file("child.log");
      run.pid = lxtest::startLoggedChild(run.log, [&] { useCopy(index, docs_->path(), work, home); });
      ASSERT_GE(run.pid, 0);
      run.started = std::chrono::steady_clock::now();
      running.push_back(std::move(run));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (size_t i = 0; i < running.size();) {
      int status = 0;
      const pid_t done = waitpid(running[i].pid, &status, WNOHANG);
      const bool late = std::chrono::steady_clock::now() - running[i].started > kTimeLimit;
      if (done == 0 && !late) {
        ++i;
        continue;
      }
      if (done == 0) {
        kill(running[i].pid, SIGKILL);
        waitpid(running[i].pid, &status, 0);
      }
      finish(running[i], status, done == 0);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

// ---- one fault each -------------------------------------------------------

// A copy of the sound index in a folder of its own, with the engine running.
class DamagedCopy : public DamagedIndex {
 protected:
  void SetUp() override {
    index_ = folder_.file("index");
    fs::copy(sound_->file("index"), index_, fs::copy_options::recursive);
    ASSERT_EQ(startEngine(folder_.file("work").c_str(), folder_.file("home").c_str()), 0);
  }
  void TearDown() override { stopEngine(); }
  std::string file(const char* name) const { return index_ + "/" + name; }
  int32_t documentCount() {
    lxhIndexInfo info;
    int16_t r = 5;
    lxhsGetIndexInfo(index_.c_str(), &info, &r);
    return r == 0 ? info.docCount : -1;
  }
  static bool holds(const lxhErrorHandler& errors, int32_t code) {
    for (int32_t i = 0; i < errors.count; ++i)
      if (errors.codes[i] == code) return true;
    return false;
  }

  lxtest::TempDir folder_;
  std::string index_;
};

TEST_F(DamagedCopy, ADamagedSubDocumentCountIsDamageNotAWalkOverBillionsOfIds) {
  // A record's sub-document count once set the range of ids an update
  // cancelled: 0x7FFFFFF0 took minutes, after an assertion.
  {
    vlrFile docs;
    ASSERT_EQ(docs.openFile(file("INDEX_D.IX").c_str(), 3, true), 0);
    const int32_t subDocs = docs.findField("SubDocCt");
    ASSERT_GE(subDocs, 0);
    ASSERT_EQ(docs.readRecord(3), 0);
    docs.setLong(subDocs, 0x7FFFFFF0);
    ASSERT_EQ(docs.putRecord(3), 0);
    docs.close();
  }
  const int32_t before = documentCount();
  lxhErrorHandler errors(20, 4000);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(indexJob(index_, docs_->path(), false, 1, 1, {&errors}), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_TRUE(holds(errors, 162));
  EXPECT_EQ(documentCount(), before);
}

TEST_F(DamagedCopy, AnEmptiedRecordIndexIsRefusedNotEveryDocumentAddedAgain) {
  // An update over an emptied INDEX_DI.IX once stored every document a
  // second time and answered 0.
  const int32_t before = documentCount();
  ASSERT_GT(before, 0);
  std::ofstream(file("INDEX_DI.IX"), std::ios::trunc).close();
  lxhErrorHandler errors(20, 4000);
  EXPECT_EQ(indexJob(index_, docs_->path(), false, 0, 1, {&errors}), -1);
  EXPECT_TRUE(holds(errors, 162));
  EXPECT_EQ(documentCount(), before);
  EXPECT_EQ(search(index_, "harbour"), -1);
}

TEST_F(DamagedCopy, AReferenceFileOfFFIsReportedNotCountedAsWords) {
  // Reference lists of 0xFF bytes read as documents 2147483647 with
  // positions at the top of the range, which overflowed a phrase's offset.
  const std::string refs = file("INDEX_R.IX");
  const size_t size = fs::file_size(refs);
  std::ofstream(refs, std::ios::binary | std::ios::trunc) << std::string(size, '\xFF');
  for (const char* request : {"harbour", "harbour lighthouse", "storm w/5 harbour", "harbour or storm"}) {
    for (int16_t best : {0, 10}) {
      lxhErrorHandler errors(20, 4000);
      EXPECT_EQ(search(index_, request, {&errors}, best), -1) << request << ", best " << best;
      EXPECT_TRUE(holds(errors, 162)) << request << ", best " << best;
    }
  }
}

TEST_F(DamagedCopy, AnAssertionInsideAJobFailsTheJob) {
  // An assertion answered "Terminate? (yes)" used to let the job go on and
  // report success. Here one fails in the job's own callback.
  struct Once {
    int32_t code;
    bool done = false;
    static int32_t call(void* data, ReportMessage* message) {
      Once* once = static_cast<Once*>(data);
      if (message->code == once->code && !once->done) {
        once->done = true;
        checkAssertion(false, "damaged_index_test.cc", __LINE__, "a check of the job");
      }
      return 0;
    }
  };
  Once indexing{lxhReportIndexBegin}, searching{lxhReportSearching};
  lxhErrorHandler indexErrors(20, 4000), searchErrors(20, 4000);
  EXPECT_EQ(indexJob(index_, docs_->path(), false, 0, 1, {&indexErrors, &Once::call, &indexing}), -1);
  EXPECT_TRUE(indexing.done);
  EXPECT_GT(indexErrors.count, 0);
  EXPECT_EQ(search(index_, "harbour", {&searchErrors, &Once::call, &searching}), -1);
  EXPECT_TRUE(searching.done);
  EXPECT_GT(searchErrors.count, 0);
  // Without the assertion both succeed.
  EXPECT_EQ(indexJob(index_, docs_->path(), false, 0, 1), 0);
  EXPECT_EQ(search(index_, "harbour"), 0);
}

}  // namespace
