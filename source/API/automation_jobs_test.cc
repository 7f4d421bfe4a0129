/*
 * Drives the index and search jobs through late-bound calls by member name and checks their
 * results, error lists, status properties and the index's History.ix. Each test starts an engine
 * and writes a few small documents, whose own words supply the expected counts. Tests that need a
 * job in mid-run use a gate: start the job, wait for its worker to arrive, check, open the gate,
 * then poll IsThreadDone. That makes "still running" a fixed state and not a race. Where the
 * properties show too little, a test casts to the concrete job class and looks at its worker.
 */
#include "API/automation_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "API/index_job_object.h"
#include "API/job_thread.h"
#include "API/search_job_object.h"
#include "tests/support/engine_index.h"
#include "tests/support/fake_client.h"
#include "tests/support/late_bound.h"
#include "tests/support/temp_dir.h"

namespace {

using lxtest::LateBound;

// Holds every worker thread before its job until opened.
class WorkerGate {
 public:
  // The hook runs on the worker's thread and captures this, so the gate must outlive the workers.
  // Tests therefore declare the gate before the job, which is then destroyed first, and open it
  // before the job goes, because a search job's destruction waits for its worker.
  WorkerGate() {
    CJobThread::setStartHook([this] {
      std::unique_lock<std::mutex> hold(lock_);
      ++waiting_;
      changed_.notify_all();
      // Waiting gives up the lock, so other workers can arrive and open() can get in. A worker
      // that comes after open() finds the condition already true and passes straight through.
      changed_.wait(hold, [this] { return open_; });
    });
  }
  ~WorkerGate() {
    open();
    // Every worker of the test is freed by now; the hook goes with the gate.
    CJobThread::setStartHook(nullptr);
  }
  // Waits until n workers stand at the gate.
  void awaitWorkers(int n) {
    std::unique_lock<std::mutex> hold(lock_);
    // The condition is tested before sleeping, so a worker that arrived before this call isn't
    // missed.
    changed_.wait(hold, [this, n] { return waiting_ >= n; });
  }
  void open() {
    std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  // Guards waiting_ and open_.
  std::mutex lock_;
  // Shared by the held workers and by awaitWorkers, which wait for different conditions; hence
  // notify_all, since waking one thread might wake the wrong one.
  std::condition_variable changed_;
  // Counts arrivals and is never lowered, so awaitWorkers(n) means n workers since the gate was
  // made, not n standing there now.
  int waiting_ = 0;
  bool open_ = false;
};

// Occurrences of word among the blank-separated words of text.
int occurrences(const std::string& text, const std::string& word) {
  std::istringstream in(text);
  int n = 0;
  // Words must match whole: "apple" counts 2 in "apple pear apple plum", while "grape" adds
  // nothing.
  for (std::string w; in >> w;) n += w == word ? 1 : 0;
  return n;
}

// "apple" comes twice in one document, once in another and not at all in the third, so its hit
// count, its file count and the number of documents all differ and can't be mistaken for one
// another.
const std::map<std::string, std::string> kDocuments = {
    {"alpha.txt", "apple pear apple plum"},
    {"beta.txt", "grape apple melon"},
    {"gamma.txt", "cherry lime kiwi"},
};

class AutomationJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_EQ(engine.start(), 0);
    for (const auto& [name, text] : kDocuments) docs.write(name, text);
  }
  void TearDown() override { engine.stop(); }

  // A new IndexJob that creates an index of the documents.
  lx::IDispatch* indexJob(const std::string& index) {
    LateBound job(lx::newIndexJob());
    job.put("IndexName", "Fruit");
    job.put("IndexPath", index);
    job.put("ToAddDir", docs.path());
    job.put("ActionCreate", true);
    job.put("ActionAdd", true);
    // Passes the reference on to the caller, who wraps it in a LateBound of its own.
    return job.release();
  }
  // A made index of the documents, for searches.
  std::string madeIndex() {
    const std::string index = indexes.file("made");
    LateBound job(indexJob(index));
    lx::VARIANT r = job.call("Execute");
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_EQ(r.iVal, 0);
    return index;
  }
  // Polls IsThreadDone (a short or a Boolean) until the worker has finished.
  static void pollToDone(const LateBound& job) {
    while (job.number("IsThreadDone") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A threaded search for "apple", results in memory, its worker held at the gate.
  static lx::IDispatch* heldSearch(const std::string& index, WorkerGate& gate) {
    LateBound job(lx::newSearchJob());
    job.put("IndexesToSearch", index);
    job.put("Request", "apple");
    job.put("ResultsInMemory", true);
    job.call("ExecuteInThread");
    // On return the worker has surely started but has not begun its job, so what the caller checks
    // next doesn't depend on timing.
    gate.awaitWorkers(1);
    return job.release();
  }
  // Computed from the documents, so the tests follow a change of their texts. For "apple": 2 + 1 +
  // 0 = 3.
  static int expectedHits(const std::string& word) {
    int n = 0;
    for (const auto& [name, text] : kDocuments) n += occurrences(text, word);
    return n;
  }
  // A document counts once however often it holds the word: for "apple", 1 + 1 + 0 = 2.
  static int expectedFiles(const std::string& word) {
    int n = 0;
    for (const auto& [name, text] : kDocuments) n += occurrences(text, word) > 0 ? 1 : 0;
    return n;
  }

  lxtest::EngineIndex engine;
  // Destroyed only after TearDown, so the engine is stopped before its directories go.
  lxtest::TempDir docs, indexes;
};

TEST_F(AutomationJobs, IndexExecuteReportsToTheStatusHandler) {
  const std::string index = indexes.file("ix");
  LateBound job(indexJob(index));
  lxtest::FakeClient* status = new lxtest::FakeClient;
  status->method("ReceiveStep", {lx::VT_I4})
      .method("ReceiveFileInfo", {lx::VT_BSTR, lx::VT_I4})
      .method("ReceiveProgress", {lx::VT_I4});
  job.put("StatusHandler", lx::variantOfDispatch(status));
  lx::VARIANT r = job.call("Execute");
  EXPECT_EQ(r.vt, lx::VT_I2);
  EXPECT_EQ(r.iVal, 0);
  EXPECT_FALSE(status->callsOf("ReceiveStep").empty());
  for (const auto& [name, text] : kDocuments) {
    bool seen = false;
    // The recorded call holds more than the bare file name, so a substring is looked for, and one
    // matching call among them all is enough.
    for (const std::string& c : status->callsOf("ReceiveFileInfo")) seen |= c.find(name) != std::string::npos;
    EXPECT_TRUE(seen) << name;
  }
  // The Status properties follow a worker only.
  EXPECT_EQ(job.number("StatusDocsInIndex"), 0);
  EXPECT_EQ(job.text("StatusCurrentFileName"), "");
  LateBound errors(job.object("Errors"));
  EXPECT_EQ(errors.number("Count"), 0);
  job.reset();
  // The test's own reference, held since new, kept the client alive for the checks above.
  status->Release();

  // Searching the new index shows that its content is usable, not just that Execute reported
  // success.
  LateBound search(lx::newSearchJob());
  search.put("IndexesToSearch", index);
  search.put("Request", "apple");
  EXPECT_EQ(search.call("Execute").iVal, 0);
  EXPECT_EQ(search.number("FileCount"), expectedFiles("apple"));
  EXPECT_EQ(search.number("HitCount"), expectedHits("apple"));
}

TEST_F(AutomationJobs, ThreadedIndexFillsTheStatusWhenPolled) {
  const std::string index = indexes.file("ix");
  LateBound job(indexJob(index));
  lxtest::FakeClient* status = new lxtest::FakeClient;
  status->method("ReceiveStep", {lx::VT_I4});
  job.put("StatusHandler", lx::variantOfDispatch(status));
  // No gate is needed: even if the worker finishes before the next lines run, its progress stays
  // out of the properties until a poll.
  job.call("ExecuteInThread");
  // Only IsThreadDone writes the Status properties.
  EXPECT_EQ(job.number("StatusDocsInIndex"), 0);
  EXPECT_EQ(job.number("StatusPercentDone"), 0);
  EXPECT_EQ(job.text("StatusCurrentFileName"), "");
  pollToDone(job);
  // Asking again after completion still answers true. The index job answers a Boolean here, the
  // search job a short.
  EXPECT_EQ(job.read("IsThreadDone").boolVal, lx::VARIANT_TRUE);
  EXPECT_GT(job.number("StatusDocsInIndex"), 0);
  EXPECT_GT(job.number("StatusWordsInIndex"), 0);
  EXPECT_NE(job.text("StatusCurrentFileName").find(docs.path()), std::string::npos);
  EXPECT_GT(job.number("StatusIndexingStep"), 0);
  const lx::IndexJob* object = static_cast<lx::IndexJob*>(job.get());
  // The worker object is kept after it finishes, so its result can still be read.
  ASSERT_NE(object->worker(), nullptr);
  EXPECT_EQ(object->worker()->result(), 0);
  // The worker never calls the client.
  EXPECT_TRUE(status->calls().empty());
  EXPECT_NE(lxtest::readFile(index + "/History.ix").find("Indexing completed"), std::string::npos);
  // Idle again: a second run is taken.
  job.put("ActionCreate", false);
  job.call("ExecuteInThread");
  pollToDone(job);
  EXPECT_EQ(static_cast<lx::IndexJob*>(job.get())->worker()->result(), 0);
  EXPECT_GT(job.number("StatusDocsInIndex"), 0);
  job.reset();
  status->Release();
}

TEST_F(AutomationJobs, AbortBeforeTheJobStartsStopsAtTheFirstPoll) {
  struct Case {
    const char* method;
    const char* summary;
  };
  const Case cases[] = {{"AbortThreadImmediate", "Index job aborted (immediate)"},
                        {"AbortThread", "Index job aborted (save)"}};
  for (const Case& c : cases) {
    const std::string index = indexes.file(c.method);
    // One gate for each case, so that each starts closed; a gate once opened would let the next
    // worker through.
    WorkerGate gate;
    LateBound job(indexJob(index));
    job.call("ExecuteInThread");
    gate.awaitWorkers(1);
    EXPECT_EQ(job.number("IsThreadDone"), 0);
    // The worker is still held, so the request is in place before the job begins. The summary in
    // the history then tells which of the two kinds of stop was carried out.
    job.call(c.method);
    gate.open();
    pollToDone(job);
    const std::string history = lxtest::readFile(index + "/History.ix");
    EXPECT_NE(history.find(c.summary), std::string::npos) << c.method << "\n" << history;
    // Once done, a request to stop changes nothing.
    const auto* object = static_cast<lx::IndexJob*>(job.get());
    const int32_t flag = object->worker()->abortFlag();
    job.call("AbortThread");
    job.call("AbortThreadImmediate");
    EXPECT_EQ(object->worker()->abortFlag(), flag);
  }
}

TEST_F(AutomationJobs, AbortWithoutAWorkerDoesNothing) {
  LateBound job(indexJob(indexes.file("ix")));
  job.call("AbortThreadImmediate");
  // False means "no worker" as well as "still running", so pollToDone would never return here.
  EXPECT_EQ(job.read("IsThreadDone").boolVal, lx::VARIANT_FALSE);
  // The earlier request isn't remembered: this run goes on to completion.
  EXPECT_EQ(job.call("Execute").iVal, 0);
  EXPECT_NE(lxtest::readFile(indexes.file("ix") + "/History.ix").find("Indexing completed"), std::string::npos);
}

TEST_F(AutomationJobs, ThreadedIndexOfADataSourceIsRefused) {
  const std::string index = indexes.file("ix");
  LateBound job(indexJob(index));
  lxtest::FakeClient* source = new lxtest::FakeClient;
  source->answering("GetNextDoc", lx::variantOfI4(0));
  job.put("DataSourceToIndex", lx::variantOfDispatch(source));
  job.call("ExecuteInThread");
  const auto* object = static_cast<lx::IndexJob*>(job.get());
  EXPECT_EQ(object->worker(), nullptr);
  EXPECT_EQ(job.read("IsThreadDone").boolVal, lx::VARIANT_FALSE);
  LateBound errors(job.object("Errors"));
  EXPECT_EQ(errors.number("Count"), 1);
  EXPECT_NE(errors.text("Message", {lx::variantOfI4(0)}).find("Execute"), std::string::npos);
  // The refusal comes before the source is asked for a document, and the history below shows that
  // no run was recorded either.
  EXPECT_TRUE(source->calls().empty());
  EXPECT_EQ(lxtest::readFile(index + "/History.ix"), "");
  // Still idle: the job runs on the calling thread once the source goes.
  job.put("DataSourceToIndex", lx::variantOfDispatch(nullptr));
  EXPECT_EQ(job.call("Execute").iVal, 0);
  job.reset();
  source->Release();
}

TEST_F(AutomationJobs, EachRunStartsWithAnEmptyErrorList) {
  // With "/tmp/" in front this makes a path of 605 characters, on which both jobs fail with
  // exactly one error.
  const std::string tooLong(600, 'x');
  LateBound index(indexJob("/tmp/" + tooLong));
  LateBound search(lx::newSearchJob());
  search.put("DirToSearch", "/tmp/" + tooLong);
  search.put("Request", "apple");
  // Repeated because a list that was not emptied would count 1, then 2, then 3.
  for (int run = 0; run < 3; ++run) {
    EXPECT_EQ(index.call("Execute").iVal, -1);
    LateBound errors(index.object("Errors"));
    EXPECT_EQ(errors.number("Count"), 1) << run;
    EXPECT_EQ(search.call("Execute").iVal, -1);
    LateBound searchErrors(search.object("Errors"));
    EXPECT_EQ(searchErrors.number("Count"), 1) << run;
  }
  // A refused threaded run keeps no worker and says why.
  index.call("ExecuteInThread");
  EXPECT_EQ(static_cast<lx::IndexJob*>(index.get())->worker(), nullptr);
  LateBound errors(index.object("Errors"));
  EXPECT_EQ(errors.number("Count"), 1);
  EXPECT_NE(errors.text("Arg1", {lx::variantOfI4(0)}), "");
}

TEST_F(AutomationJobs, ASecondRunWhileExecutingIsRefused) {
  WorkerGate gate;
  LateBound job(indexJob(indexes.file("ix")));
  job.call("ExecuteInThread");
  gate.awaitWorkers(1);
  const auto* object = static_cast<lx::IndexJob*>(job.get());
  const CIndexJobThread* first = object->worker();
  EXPECT_EQ(job.call("Execute").iVal, -1);
  job.call("ExecuteInThread");
  // The same pointer as before: the refused call has not replaced the running worker.
  EXPECT_EQ(object->worker(), first);
  LateBound errors(job.object("Errors"));
  // Two calls were refused, yet the count is 1: while the worker runs, Errors answers with a
  // single entry about the early request.
  EXPECT_EQ(errors.number("Count"), 1);
  EXPECT_EQ(errors.number("Code", {lx::variantOfI4(0)}), -1);
  EXPECT_NE(errors.text("Message", {lx::variantOfI4(0)}).find("GetErrors called while thread still running"),
            std::string::npos);
  gate.open();
  pollToDone(job);
  // Read after completion, the list is that of the finished run, and the refused calls have left
  // nothing in it.
  LateBound after(job.object("Errors"));
  EXPECT_EQ(after.number("Count"), 0);
}

TEST_F(AutomationJobs, MaxFilesToRetrieveRules) {
  const std::string index = madeIndex();
  // In memory with 0: 256, written back.
  LateBound inMemory(lx::newSearchJob());
  inMemory.put("IndexesToSearch", index);
  inMemory.put("Request", "apple");
  inMemory.put("ResultsInMemory", true);
  EXPECT_EQ(inMemory.call("Execute").iVal, 0);
  EXPECT_EQ(inMemory.number("MaxFilesToRetrieve"), 256);
  LateBound results(inMemory.object("Results"));
  ASSERT_TRUE(results);
  EXPECT_EQ(results.number("Count"), expectedFiles("apple"));

  // A negative limit is taken as its size; a huge one reserves no room for
  // more than a search keeps.
  struct Limit {
    int32_t given, written;
  };
  // INT32_MIN has no positive counterpart in 32 bits, so it becomes INT32_MAX. The huge limits
  // must still give just the matching files.
  for (const Limit l : {Limit{-7, 7}, Limit{INT32_MIN, INT32_MAX}, Limit{2000000000, 2000000000}}) {
    inMemory.put("MaxFilesToRetrieve", l.given);
    EXPECT_EQ(inMemory.call("Execute").iVal, 0) << l.given;
    EXPECT_EQ(inMemory.number("MaxFilesToRetrieve"), l.written);
    LateBound kept(inMemory.object("Results"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.number("Count"), expectedFiles("apple")) << l.given;
  }

  // A threaded run hands the engine a limit of 5..8192.
  struct Case {
    int32_t given, engine;
  };
  // 3 is raised to 5, 10000 is lowered to 8192, and 40 lies within the range and stays.
  for (const Case c : {Case{3, 5}, Case{10000, 8192}, Case{40, 40}}) {
    LateBound job(lx::newSearchJob());
    job.put("IndexesToSearch", index);
    job.put("Request", "apple");
    job.put("MaxFilesToRetrieve", c.given);
    job.call("ExecuteInThread");
    pollToDone(job);
    const auto* object = static_cast<lx::SearchJob*>(job.get());
    ASSERT_NE(object->worker(), nullptr);
    EXPECT_EQ(object->worker()->job().maxFilesToRetrieve, c.engine) << c.given;
    EXPECT_EQ(object->worker()->result(), 0);
    // The limited value goes to the worker's job only; the property keeps what the client gave,
    // unlike after Execute, which writes its value back.
    EXPECT_EQ(job.number("MaxFilesToRetrieve"), c.given);
    EXPECT_EQ(job.number("FileCount"), expectedFiles("apple"));
  }
}

TEST_F(AutomationJobs, ResultsAndErrorsWhileASearchRuns) {
  const std::string index = madeIndex();
  WorkerGate gate;
  LateBound job(heldSearch(index, gate));
  lx::VARIANT none = job.read("Results");
  // While the search runs, the answer is an object-typed VARIANT with a null pointer, not a failed
  // call.
  EXPECT_EQ(none.vt, lx::VT_DISPATCH);
  EXPECT_EQ(none.pdispVal, nullptr);
  {
    LateBound errors(job.object("Errors"));
    EXPECT_EQ(errors.number("Count"), 1);
    EXPECT_EQ(errors.number("Code", {lx::variantOfI4(-1)}), -1);
  }
  lx::VARIANT done = job.read("IsThreadDone");
  EXPECT_EQ(done.vt, lx::VT_I2);
  EXPECT_EQ(done.iVal, 0);
  EXPECT_EQ(job.call("Execute").iVal, -1);
  gate.open();
  pollToDone(job);
  // Done is -1, the value of VARIANT_TRUE, but carried in a short.
  EXPECT_EQ(job.read("IsThreadDone").iVal, -1);
  // The full counts also show that the Execute refused above did not disturb the running search.
  EXPECT_EQ(job.number("FileCount"), expectedFiles("apple"));
  EXPECT_EQ(job.number("HitCount"), expectedHits("apple"));
  LateBound results(job.object("Results"));
  ASSERT_TRUE(results);
  EXPECT_EQ(results.number("Count"), expectedFiles("apple"));
  EXPECT_EQ(results.number("TotalHitCount"), expectedHits("apple"));
  LateBound errors(job.object("Errors"));
  EXPECT_EQ(errors.number("Count"), 0);
}

TEST_F(AutomationJobs, DestroyingASearchJobWaitsForItsWorker) {
  const std::string index = madeIndex();
  WorkerGate gate;
  LateBound job(heldSearch(index, gate));
  EXPECT_EQ(CJobThread::runningWorkers(), 1);
  // Atomic because the releasing thread writes it while this one reads it.
  std::atomic<bool> released{false};
  // The release needs a thread of its own: it blocks until the worker ends, and only this thread
  // opens the gate.
  std::thread releaser([&] {
    job.reset();
    released = true;
  });
  // Gives a release that doesn't wait the time to return and be noticed. With the gate shut, a
  // longer pause can't make a correct release fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(released.load());
  gate.open();
  releaser.join();
  EXPECT_TRUE(released.load());
  EXPECT_EQ(CJobThread::runningWorkers(), 0);
}

TEST_F(AutomationJobs, ASleepRequestIsSearchedAsItStands) {
  const std::string index = madeIndex();
  LateBound job(lx::newSearchJob());
  job.put("IndexesToSearch", index);
  const std::string request = "))sleep 2 apple";
  job.put("Request", request);
  job.put("ResultsInMemory", true);
  const auto began = std::chrono::steady_clock::now();
  const int16_t result = job.call("Execute").iVal;
  // The request looks like a command to pause for 2, so finishing in less than two seconds shows
  // that no such pause took place.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
  LateBound errors(job.object("Errors"));
  // The engine's own answer to the same text.
  lxhSearchJob direct;
  std::snprintf(direct.request, sizeof direct.request, "%s", request.c_str());
  direct.action.searchIndexes = 1;
  // The job record holds only a pointer into this string, so it must stay alive until the search
  // returns.
  const std::string list = index + std::string(2, '\0');
  direct.indexesToSearch = list.data();
  lxhErrorHandler directErrors(20, 4096);
  direct.errorHandler = &directErrors;
  // Starts at a value other than the 0 and -1 seen from Execute elsewhere, so a result the engine
  // left unwritten would stand out.
  int16_t directResult = 7;
  lxhsDoSearchJob(&direct, &directResult);
  EXPECT_EQ(result, directResult);
  // Fatal, so that the loop doesn't ask for messages beyond the end of a shorter list.
  ASSERT_EQ(errors.number("Count"), directErrors.count);
  for (int32_t i = 0; i < directErrors.count; ++i)
    EXPECT_EQ(errors.text("Message", {lx::variantOfI4(i)}), directErrors.getMessage(i));
}

}  // namespace
