// Searching from several processes while one updates: four reader processes
// search an index in a loop while a writer process changes documents and
// updates it again and again. Every document a reader finds is a version
// the writer wrote, with that version's hit count; a search fails only with
// the lock error (after its retries). While the writer holds the index a
// second writer is refused. When the writer stops, every reader answers as
// an index made from scratch. LEXCORE_CONCURRENCY_SECONDS sets the writer's
// time (30 by default).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "API/lxh_api.h"
#include "API/lxh_error_handler.h"
#include "API/lxh_job_records.h"
#include "API/lxh_report_codes.h"
#include "support/logged_child.h"
#include "support/temp_dir.h"
#include "support/versioned_documents.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDocuments = 40;
constexpr int kReaders = 4;
constexpr int32_t kLockError = 177;
constexpr int kPauseEvery = 3;  // the writer waits for a second writer every third round

int writerSeconds() {
  const char* text = std::getenv("LEXCORE_CONCURRENCY_SECONDS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 30;
}

bool exists(const std::string& path) { return fs::exists(path); }

void touch(const std::string& path) { std::ofstream(path).close(); }

int16_t startEngine(const std::string& folder) {
  fs::create_directories(folder);
  return lxtest::startEngineIn(folder);
}

using lxtest::exitText;
using lxtest::startLoggedChild;
using lxtest::stopEngine;

struct Update {
  Update(std::string i, std::string d, bool c = false, lxhReportCallback cb = nullptr, void* cbData = nullptr)
      : index(std::move(i)), docs(std::move(d)), create(c), callback(cb), data(cbData) {}
  std::string index, docs;
  bool create;
  lxhReportCallback callback;
  void* data;
};

int16_t update(const Update& u, lxhErrorHandler& errors) {
  lxhIndexJob job;
  std::snprintf(job.indexName, sizeof job.indexName, "%s", "Shared");
  std::snprintf(job.indexPath, sizeof job.indexPath, "%s", u.index.c_str());
  std::snprintf(job.toAdd.dir, sizeof job.toAdd.dir, "%s", u.docs.c_str());
  job.create = u.create ? 1 : 0;
  job.add = 1;
  job.removeDeleted = u.create ? 0 : 1;
  job.addToLibrary = 0;
  job.allowConcurrentAccess = 1;
  job.errorHandler = &errors;
  job.pReportCallBack = u.callback;
  job.pReportData = u.data;
  int16_t r = 5;
  lxhsDoIndexJob(&job, &r);
  return r;
}

bool holds(const lxhErrorHandler& errors, int32_t code) {
  for (int32_t i = 0; i < errors.count; ++i)
    if (errors.codes[i] == code) return true;
  return false;
}

// Each request's documents and hit counts, one line each.
std::string describe(const std::map<std::string, std::map<std::string, int32_t>>& found) {
  std::ostringstream out;
  for (const auto& [request, docs] : found) {
    out << request << ":";
    for (const auto& [name, hits] : docs) out << " " << name << "=" << hits;
    out << "\n";
  }
  return out.str();
}

// The shared folders of one run.
struct Shared {
  std::string index, docs, control;
  std::string file(const std::string& name) const { return control + "/" + name; }
};

// In the writer's job: on the first stored document of a pausing round it
// says that it holds the index and waits for the second writer's attempt.
struct Pause {
  const Shared* run;
  bool pausing = false;
  bool done = false;
  static int32_t call(void* data, ReportMessage* message) {
    auto* p = static_cast<Pause*>(data);
    if (message->code != lxhReportFileDone || !p->pausing || p->done) return 0;
    p->done = true;
    touch(p->run->file("holding"));
    const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
    while (!exists(p->run->file("tried")) && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // "holding" goes first: with "tried" gone and "holding" still there the
    // test would start another second writer, which may come after this
    // job has let the index go.
    fs::remove(p->run->file("holding"));
    fs::remove(p->run->file("tried"));
    return 0;
  }
};

// The writer: rounds of a few documents changed and an update, for the
// given time. Each change is logged before its update. Exit 0, or 1 with the
// reason in its output.
[[noreturn]] void writer(const Shared& run, int seconds) {
  if (startEngine(run.file("writer-private")) != 0) _exit(3);
  lxtest::VersionedDocuments docs(run.docs);
  std::map<int, int> version;
  for (int n = 0; n < kDocuments; ++n) version[n] = 0;
  std::ofstream log(run.file("writer.log"));
  std::mt19937 rng(4501);
  const Clock::time_point until = Clock::now() + std::chrono::seconds(seconds);
  int rounds = 0, locked = 0;
  while (Clock::now() < until) {
    for (int i = 0; i < 4; ++i) {
      const int n = static_cast<int>(rng() % kDocuments);
      if (!docs.write(n, ++version[n])) _exit(4);
      log << n << " " << version[n] << std::endl;
    }
    Pause pause{&run, ++rounds % kPauseEvery == 0};
    lxhErrorHandler errors(20, 4000);
    const int16_t r = update(Update{run.index, run.docs, false, &Pause::call, &pause}, errors);
    if (r != 0 && !holds(errors, kLockError)) {
      std::fprintf(stderr, "update %d failed with %d errors, the first %d\n", rounds, errors.count,
                   errors.count ? errors.codes[0] : 0);
      _exit(1);
    }
    locked += r != 0;
  }
  // The last round's documents are in the index.
  lxhErrorHandler errors(20, 4000);
  for (int tries = 0; update(Update{run.index, run.docs}, errors) != 0; ++tries) {
    if (tries > 20 || !holds(errors, kLockError)) _exit(1);
    errors.count = 0;
  }
  std::printf("writer: %d updates, %d refused on the lock\n", rounds, locked);
  std::fflush(stdout);
  stopEngine();
  _exit(0);
}

// A reader: searches for the marker until told to stop, keeping each
// (document, hits) it saw and the searches that failed, then every request
// once more. Its report goes to reader-K.out.
[[noreturn]] void reader(const Shared& run, int k) {
  if (startEngine(run.file("reader-private-" + std::to_string(k))) != 0) _exit(3);
  std::set<std::pair<std::string, int32_t>> seen;
  int ok = 0, locked = 0, other = 0;
  std::string otherText;
  while (!exists(run.file("stop"))) {
    const lxtest::VersionedFound found = lxtest::searchVersioned(run.index, "marker");
    if (found.result == 0) {
      ++ok;
      for (const auto& entry : found.hits) seen.insert(entry);
    } else if (found.reported(kLockError)) {
      ++locked;
    } else {
      ++other;
      otherText = "result " + std::to_string(found.result) + " first error " +
                  (found.errors.empty() ? std::string("none") : std::to_string(found.errors[0])) + " " +
                  found.firstMessage;
    }
  }
  std::ofstream out(run.file("reader-" + std::to_string(k) + ".out"));
  out << "counts " << ok << " " << locked << " " << other << " " << otherText << "\n";
  for (const auto& [name, hits] : seen) out << "seen " << name << " " << hits << "\n";
  out << "final\n" << describe(lxtest::allFound(run.index));
  out.close();
  stopEngine();
  _exit(0);
}

TEST(ConcurrentAccess, ReadersSearchWhileOneWriterUpdatesAndASecondWriterIsRefused) {
  lxtest::TempDir folder;
  const Shared run{folder.file("index"), folder.file("docs"), folder.file("control")};
  fs::create_directories(run.docs);
  fs::create_directories(run.control);
  lxtest::VersionedDocuments initial(run.docs);
  for (int n = 0; n < kDocuments; ++n) ASSERT_TRUE(initial.write(n, 0));
  ASSERT_EQ(startEngine(folder.file("private")), 0);
  {
    lxhErrorHandler errors(20, 4000);
    ASSERT_EQ(update(Update{run.index, run.docs, true}, errors), 0);
  }
  stopEngine();

  std::vector<pid_t> readers;
  for (int k = 0; k < kReaders; ++k)
    readers.push_back(startLoggedChild(run.file("reader-" + std::to_string(k) + ".log"), [&] { reader(run, k); }));
  const int seconds = writerSeconds();
  const pid_t writing = startLoggedChild(run.file("writer.out"), [&] { writer(run, seconds); });
  ASSERT_GT(writing, 0);

  // Each time the writer holds the index, a second writer tries to update it.
  int tried = 0, refused = 0;
  std::string secondErrors;
  int status = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds + 240);
  while (waitpid(writing, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(writing, SIGKILL);
      waitpid(writing, &status, 0);
      ADD_FAILURE() << "the writer did not end";
      break;
    }
    // "tried" is looked at first: the writer removes "holding" before
    // "tried", so "tried" gone and then "holding" seen is a new hold, never
    // the end of the last one.
    if (exists(run.file("tried")) || !exists(run.file("holding"))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    const pid_t second = startLoggedChild(run.file("second.out"), [&] {
      if (startEngine(run.file("second-private")) != 0) _exit(3);
      lxhErrorHandler errors(20, 4000);
      const int16_t r = update(Update{run.index, run.docs}, errors);
      _exit(r == 0 ? 0 : holds(errors, kLockError) ? 10 : 11);
    });
    int secondStatus = 0;
    waitpid(second, &secondStatus, 0);
    ++tried;
    refused += WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 10;
    if (!WIFEXITED(secondStatus) || WEXITSTATUS(secondStatus) != 10)
      secondErrors += exitText(secondStatus) + " " + lxtest::readFile(run.file("second.out")) + "\n";
    touch(run.file("tried"));
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer: " << exitText(status) << "\n"
                                                             << lxtest::readFile(run.file("writer.out"));
  touch(run.file("stop"));
  for (int k = 0; k < kReaders; ++k) {
    int readerStatus = 0;
    waitpid(readers[static_cast<size_t>(k)], &readerStatus, 0);
    EXPECT_TRUE(WIFEXITED(readerStatus) && WEXITSTATUS(readerStatus) == 0)
        << "reader " << k << ": " << exitText(readerStatus) << "\n"
        << lxtest::readFile(run.file("reader-" + std::to_string(k) + ".log"));
  }
  EXPECT_GT(tried, 0);
  EXPECT_EQ(refused, tried) << secondErrors;

  // The versions the writer wrote, with the first of each document.
  std::map<int, std::set<int>> written;
  for (int n = 0; n < kDocuments; ++n) written[n].insert(0);
  {
    std::ifstream log(run.file("writer.log"));
    int n = 0, v = 0;
    while (log >> n >> v) written[n].insert(v);
  }

  // A fresh index over the folder as the writer left it.
  ASSERT_EQ(startEngine(folder.file("private")), 0);
  {
    lxhErrorHandler errors(20, 4000);
    ASSERT_EQ(update(Update{folder.file("fresh"), run.docs, true}, errors), 0);
  }
  const std::string fresh = describe(lxtest::allFound(folder.file("fresh")));
  stopEngine();

  int searches = 0, lockFailures = 0;
  for (int k = 0; k < kReaders; ++k) {
    std::ifstream in(run.file("reader-" + std::to_string(k) + ".out"));
    std::string word, name, rest;
    int ok = 0, locked = 0, other = 0;
    ASSERT_TRUE(in >> word >> ok >> locked >> other) << "reader " << k << " left no report";
    std::getline(in, rest);
    EXPECT_EQ(other, 0) << "reader " << k << ":" << rest;
    EXPECT_GT(ok, 0) << "reader " << k;
    searches += ok + locked + other;
    lockFailures += locked;
    int32_t hits = 0;
    while (in >> word && word == "seen" && in >> name >> hits) {
      const int n = std::atoi(name.c_str() + 3);
      bool known = false;
      for (int v : written[n]) known |= lxtest::VersionedDocuments::markerHits(n, v) == hits;
      EXPECT_TRUE(known) << "reader " << k << " found " << name << " with " << hits << " hits";
    }
    ASSERT_EQ(word, "final") << "reader " << k;
    std::getline(in, rest);
    const std::string final(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(final, fresh) << "reader " << k;
  }
  std::cout << "searches " << searches << ", failed on the lock " << lockFailures << ", second writers refused "
            << refused << " of " << tried << "\n"
            << lxtest::readFile(run.file("writer.out"));
}

}  // namespace
