// Updates killed at random moments: an update over a folder that changed by
// a tenth is killed with SIGKILL somewhere within the length of a clean run,
// again and again. Mostly it is lxhscript's, which allows concurrent access:
// the next script update then succeeds, repairs the index and it answers as
// the folder stands. Every fourth is a C-interface job without concurrent
// access: an index it leaves interrupted is refused to searches and updates
// until it is made again, never used damaged. At the end every request
// answers as an index made from scratch over the same files.
// LEXCORE_CRASH_KILLS sets the number of kills (scripts/soak.sh runs 1,000).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "API/dll_interface.h"
#include "API/lxh_api.h"
#include "API/lxh_error_handler.h"
#include "API/lxh_job_records.h"
#include "support/logged_child.h"
#include "support/temp_dir.h"
#include "support/versioned_documents.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDocuments = 240;

int killCount() {
  const char* text = std::getenv("LEXCORE_CRASH_KILLS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 25;
}

struct ScriptRun {
  int status = 0;  // waitpid's
  bool killed = false;
  std::string out;
  Clock::duration took{};
};

bool exitedWith(const ScriptRun& r, int code) { return WIFEXITED(r.status) && WEXITSTATUS(r.status) == code; }

bool sanitizerSpoke(const std::string& out) {
  return out.find("Sanitizer") != std::string::npos || out.find("runtime error:") != std::string::npos;
}

class CrashRecovery : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_.file("docs"));
    fs::create_directories(folder_.file("private"));
    index_ = folder_.file("index");
    const std::string head = "LEXHOUND SCRIPT\nSET INDEXNAME Crash\nSET INDEXPATH " + index_ + "\nSET DOCPATH " +
                             folder_.file("docs") + "\nSET FILTER *.txt\n";
    create_ = folder_.write("create.lxs", head + "CREATE\nADD\n");
    update_ = folder_.write("update.lxs", head + "ADD\nREMOVEDELETED\n");
    for (int n = 0; n < kDocuments; ++n) ASSERT_TRUE(docs_.write(n, 0));
    next_ = kDocuments;
  }
  void TearDown() override { stopEngine(); }

  // Runs lxhscript on the script; with killAfter, kills it then unless it
  // ended before.
  ScriptRun run(const std::string& script, Clock::duration killAfter = Clock::duration::max()) {
    const std::string privateDir = folder_.file("private");
    return inChild(
        [&] {
          execl(LXHSCRIPT_PROGRAM, LXHSCRIPT_PROGRAM, "--private", privateDir.c_str(), script.c_str(),
                static_cast<char*>(nullptr));
          _exit(127);
        },
        killAfter);
  }
  // An update through the C interface with concurrent access off, in a
  // child process; exit 0 when it succeeded.
  ScriptRun runExclusive(Clock::duration killAfter = Clock::duration::max()) {
    return inChild(
        [&] {
          startEngine();
          lxhErrorHandler errors(20, 4000);
          const int16_t r = exclusiveUpdate(errors);
          for (int32_t i = 0; i < errors.count; ++i) std::printf("error %d\n", errors.codes[i]);
          stopEngine();
          _exit(r == 0 ? 0 : 1);
        },
        killAfter);
  }
  bool updateRecordLeft() const {
    const std::string record = index_ + "/INDEX_X.IX";
    return fs::exists(record) && fs::file_size(record) > 0;
  }

  ScriptRun inChild(const std::function<void()>& body, Clock::duration killAfter) {
    const std::string log = folder_.file("run.out");
    const Clock::time_point started = Clock::now();
    const pid_t pid = lxtest::startLoggedChild(log, body);
    ScriptRun result;
    if (pid < 0) return result;
    for (;;) {
      const pid_t done = waitpid(pid, &result.status, WNOHANG);
      if (done == pid) break;
      if (Clock::now() - started >= killAfter) {
        kill(pid, SIGKILL);
        waitpid(pid, &result.status, 0);
        result.killed = WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGKILL;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    result.took = Clock::now() - started;
    result.out = lxtest::readFile(log);
    return result;
  }

  // A tenth of the documents changed, deleted or added.
  void changeFolder() {
    std::vector<int> present;
    for (const auto& [n, v] : docs_.versions()) present.push_back(n);
    std::shuffle(present.begin(), present.end(), rng_);
    const size_t tenth = present.size() / 10;
    for (size_t i = 0; i < tenth; ++i) {
      const int n = present[i];
      switch (rng_() % 3) {
        case 0: ASSERT_TRUE(docs_.write(n, docs_.versions().at(n) + 1)); break;
        case 1: ASSERT_TRUE(docs_.remove(n)); break;
        default: {
          // A name that comes back is dated after every copy of it the index
          // may still hold.
          const int added = newNumber();
          const std::vector<int>& before = docs_.history(added);
          ASSERT_TRUE(docs_.write(added, before.empty() ? 0 : before.back() + 1));
          break;
        }
      }
    }
  }

  // New documents take the numbers after the last one given, below
  // kNumbers and skipping those in use: the words of "f1*" must stay under
  // the engine's limit of words a request retrieves (500), however long
  // the run.
  int newNumber() {
    EXPECT_LT(docs_.versions().size(), static_cast<size_t>(kNumbers));
    for (int tries = 0; tries < kNumbers; ++tries) {
      const int n = next_;
      next_ = (next_ + 1) % kNumbers;
      if (docs_.versions().count(n) == 0) return n;
    }
    return next_;
  }

  void startEngine() {
    if (dllInterface::current()) return;
    ASSERT_EQ(lxtest::startEngineIn(folder_.file("private")), 0);
  }
  static void stopEngine() { lxtest::stopEngine(); }

  // An update through the C interface with concurrent access off.
  int16_t exclusiveUpdate(lxhErrorHandler& errors) {
    lxhIndexJob job;
    std::snprintf(job.indexName, sizeof job.indexName, "%s", "Crash");
    std::snprintf(job.indexPath, sizeof job.indexPath, "%s", index_.c_str());
    std::snprintf(job.toAdd.dir, sizeof job.toAdd.dir, "%s", folder_.file("docs").c_str());
    static const char kFilter[] = "*.txt\0";
    job.toAdd.includeFilters = kFilter;
    job.add = 1;
    job.removeDeleted = 1;
    job.addToLibrary = 0;
    job.allowConcurrentAccess = 0;
    job.errorHandler = &errors;
    int16_t r = 5;
    lxhsDoIndexJob(&job, &r);
    return r;
  }

  // Every request finds what the folder holds; the number of requests that
  // did not.
  int mismatches(const std::string& when) {
    int wrong = 0;
    for (const lxtest::VersionedRequest& r : lxtest::versionedRequests()) {
      const auto expected = lxtest::expectedFound(docs_, r);
      const lxtest::VersionedFound found = lxtest::searchVersioned(index_, r.request, r.conditions);
      EXPECT_TRUE(found.answered()) << when << ": " << r.request << " answered " << found.result;
      const auto got = lxtest::comparable(found, expected);
      EXPECT_EQ(got, expected) << when << ": " << r.request << " " << r.conditions;
      wrong += got != expected || !found.answered();
    }
    return wrong;
  }

  // Found documents are versions that were written, each with its hit count.
  void expectWrittenVersions(const lxtest::VersionedFound& found, const std::string& when) {
    for (const auto& [name, hits] : found.hits) {
      const int n = std::atoi(name.c_str() + 3);
      bool written = false;
      for (int v : docs_.history(n)) written |= lxtest::VersionedDocuments::markerHits(n, v) == hits;
      EXPECT_TRUE(written) << when << ": " << name << " with " << hits << " hits";
    }
  }

  lxtest::TempDir folder_;
  lxtest::VersionedDocuments docs_{folder_.file("docs")};
  std::string index_, create_, update_;
  static constexpr int kNumbers = 3 * kDocuments;  // f1* finds at most 111 words
  int next_ = 0;
  std::mt19937 rng_{4517};
};

TEST_F(CrashRecovery, AKilledUpdateIsRepairedByTheNextAndAnswersAsAFreshIndex) {
  const ScriptRun made = run(create_);
  ASSERT_TRUE(exitedWith(made, 0)) << made.out;
  // The lengths of clean updates over a tenth changed, by script and by
  // an exclusive job.
  changeFolder();
  const ScriptRun clean = run(update_);
  ASSERT_TRUE(exitedWith(clean, 0)) << clean.out;
  Clock::duration scriptLength = clean.took;
  changeFolder();
  const ScriptRun cleanExclusive = runExclusive();
  ASSERT_TRUE(exitedWith(cleanExclusive, 0)) << cleanExclusive.out;
  Clock::duration exclusiveLength = cleanExclusive.took;

  const int kills = killCount();
  int killed = 0, interrupted = 0, refused = 0, repaired = 0, wrong = 0;
  for (int round = 0; round < kills; ++round) {
    // Every fourth killed update is an exclusive one.
    const bool exclusive = round % 4 == 3;
    const std::string when = std::string(exclusive ? "exclusive " : "") + "kill " + std::to_string(round + 1);
    changeFolder();
    Clock::duration& length = exclusive ? exclusiveLength : scriptLength;
    const auto at = std::chrono::duration_cast<Clock::duration>(length * std::uniform_real_distribution<>(0, 1)(rng_));
    const ScriptRun cut = exclusive ? runExclusive(at) : run(update_, at);
    killed += cut.killed;
    if (!cut.killed) {
      EXPECT_TRUE(exitedWith(cut, 0)) << when << "\n" << cut.out;
      length = std::max(length, cut.took);
    }
    ASSERT_FALSE(sanitizerSpoke(cut.out)) << when << "\n" << cut.out;
    const bool leftRecord = updateRecordLeft();
    interrupted += leftRecord;

    // Searches find versions that were written, or the index is refused.
    startEngine();
    const lxtest::VersionedFound before = lxtest::searchVersioned(index_, "marker");
    stopEngine();
    if (before.result == 0) expectWrittenVersions(before, when);

    const ScriptRun next = run(update_);
    ASSERT_TRUE(WIFEXITED(next.status)) << when << ", next update\n" << next.out;
    ASSERT_FALSE(sanitizerSpoke(next.out)) << next.out;
    if (exclusive && leftRecord) {
      // An interrupted exclusive update leaves the index refused, to
      // searches and updates alike, until it is made again.
      ++refused;
      EXPECT_NE(before.result, 0) << when << ": searched an index left by an interrupted exclusive update";
      EXPECT_EQ(WEXITSTATUS(next.status), 1) << when << ": updated it\n" << next.out;
      fs::remove_all(index_);
      const ScriptRun again = run(create_);
      ASSERT_TRUE(exitedWith(again, 0)) << when << ", made again\n" << again.out;
    } else {
      ASSERT_EQ(WEXITSTATUS(next.status), 0) << when << ", next update\n" << next.out;
      repaired += leftRecord && !updateRecordLeft();
      // Kill moments follow the machine's pace: on a machine that slows
      // down, a length measured once puts every kill at the start. The
      // exclusive job's length is scaled alike.
      scriptLength = next.took;
      const double pace =
          static_cast<double>(next.took.count()) / static_cast<double>(std::max<Clock::rep>(clean.took.count(), 1));
      exclusiveLength = std::chrono::duration_cast<Clock::duration>(cleanExclusive.took * pace);
    }
    EXPECT_FALSE(updateRecordLeft()) << when;
    startEngine();
    wrong += mismatches(when + ", next update") != 0;
    stopEngine();
    // A long run shows where it stands.
    if ((round + 1) % 50 == 0 && round + 1 < kills)
      std::cout << "after " << round + 1 << " rounds: kills " << killed << ", interrupted " << interrupted
                << ", repaired " << repaired << ", refused and made again " << refused << ", mismatches " << wrong
                << std::endl;
  }

  // An index made from scratch over the same files answers alike.
  startEngine();
  const auto updated = lxtest::allFound(index_);
  stopEngine();
  fs::remove_all(index_);
  const ScriptRun fresh = run(create_);
  ASSERT_TRUE(exitedWith(fresh, 0)) << fresh.out;
  startEngine();
  EXPECT_EQ(updated, lxtest::allFound(index_));
  EXPECT_GT(killed, 0);
  EXPECT_EQ(wrong, 0);
  std::cout << "kills " << killed << " of " << kills << " updates, interrupted " << interrupted << ", repaired "
            << repaired << ", refused and made again " << refused << ", mismatches " << wrong << "\n";
}

TEST_F(CrashRecovery, AKilledCreationIsCompletedOrRefusedCleanly) {
  const ScriptRun clean = run(create_);
  ASSERT_TRUE(WIFEXITED(clean.status) && WEXITSTATUS(clean.status) == 0) << clean.out;
  const Clock::duration length = clean.took;
  for (int round = 0; round < 6; ++round) {
    const std::string when = "creation killed " + std::to_string(round + 1);
    fs::remove_all(index_);
    const auto at = length * (round + 1) / 7;
    const ScriptRun cut = run(create_, at);
    ASSERT_FALSE(sanitizerSpoke(cut.out)) << when << "\n" << cut.out;
    const ScriptRun next = run(update_);
    ASSERT_TRUE(WIFEXITED(next.status)) << when << "\n" << next.out;
    ASSERT_FALSE(sanitizerSpoke(next.out)) << when << "\n" << next.out;
    if (WEXITSTATUS(next.status) != 0) {
      // Refused: a new creation over it succeeds.
      EXPECT_EQ(WEXITSTATUS(next.status), 1) << when << "\n" << next.out;
      const ScriptRun again = run(create_);
      ASSERT_TRUE(WIFEXITED(again.status) && WEXITSTATUS(again.status) == 0) << when << "\n" << again.out;
    }
    startEngine();
    EXPECT_EQ(mismatches(when), 0);
    stopEngine();
  }
}

}  // namespace
