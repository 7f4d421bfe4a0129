/*
 * Drives the lxhvb exports end to end against the engine, in temporary folders, and judges them by
 * the returned records, the log text and the calls a FakeClient recorded as strings. Documents go
 * from a map to disk and through lxhvbIndex into an index that lxhvbSearch then reads, while the
 * handler passed along collects the callbacks. The engine and its message handler are
 * process-global, so the fixture opens the log before a test and shuts down what is left after it.
 * Search tests build on that fixture with an index of three small documents, whose expected hit
 * positions are computed from the same texts. Two tests first probe whether the engine has the
 * feature they need and skip otherwise.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "API/dispatcher.h"
#include "API/dll_interface.h"
#include "API/lxh_api.h"
#include "API/validation.h"
#include "API/vb_interface.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/path_name.h"
#include "tests/support/fake_client.h"
#include "tests/support/pinned_zone.h"
#include "tests/support/temp_dir.h"

namespace {

using lx::VARIANT;
using lxtest::FakeClient;
using Calls = std::vector<std::string>;

// A document's words, for the hit positions a search must report.
std::vector<std::string> wordsOf(const std::string& text) {
  // Splits at any white space, so a line break separates words like a blank does and the numbering
  // runs on across lines: "gamma alpha\ndelta" gives three words.
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// "n n n " of the word numbers (from 1) of word in text.
std::string hitList(const std::string& text, const std::string& word) {
  const std::vector<std::string> words = wordsOf(text);
  std::string out;
  // For "alpha beta gamma alpha\ndelta alpha\n" and "alpha" this gives "1 4 6 ". The blank after
  // the last number matters twice: the callbacks send it, and two lists can be joined without
  // their numbers running together. A word that does not occur gives an empty text.
  for (size_t i = 0; i < words.size(); ++i)
    if (words[i] == word) out += std::to_string(i + 1) + " ";
  return out;
}

// A status handler with every method a job calls, each recorded.
void addStatusMethods(FakeClient& c) {
  // CheckForAbort and ReceiveHitByteOffsets are left out on purpose of the list: a test that needs
  // either adds it to its own client, with the answer or signature it wants.
  c.method("ReceiveStep", {lx::VT_I4})
      .method("ReceiveFileInfo", {lx::VT_BSTR, lx::VT_I4})
      .method("ReceiveProgress", {lx::VT_I4})
      .method("ReceiveSearching", {lx::VT_BSTR})
      .method("ReceiveHits", {lx::VT_BSTR})
      .method("ReceiveHitCountByWord", {lx::VT_BSTR})
      .method("ReceiveFound", {lx::VT_BSTR, lx::VT_I4})
      .method("ReceiveFoundWithDetail", {lx::VT_BSTR})
      .method("ReceiveHitsAtEnd", {lx::VT_BSTR})
      .method("ReceiveFoundAtEnd", {lx::VT_BSTR, lx::VT_I4});
}

// The address of a record VARIANT for one call.
const VbVariant* vbPtr(const VbVariant& v) { return &v; }
// Gives back the reference a record's handler holds.
void clearHandler(const VbVariant& handler) {
  // The record's bytes are copied and the copy is cleared, so the record still holds the old
  // pointer afterwards. Call this once per reference, after the last use of every record that
  // shares it.
  VARIANT v = fromVbVariant(handler);
  lx::VariantClear(&v);
}

// Fixture for tests that need the engine. Records made by its helpers point into its strings and
// buffer, so they are valid no longer than the fixture and must not outlast a reassignment of
// those strings.
class VbEngine : public ::testing::Test {
 protected:
  // The log is opened before any init, so that refused inits leave their lines in it too, and
  // error text from an earlier test is dropped because it is process-wide.
  void SetUp() override {
    logPath = logs.file("engine.log");
    lxhsDebugLogEx(logPath.c_str(), 0);
    engineErrorText().clear();
  }
  // Inits can be nested, so one shutdown may not be enough and both loops run until nothing is
  // left. The handler's inits are undone first; the second loop ends an engine started without a
  // handler, as start() does. All this happens before the temporary folders, members of the
  // fixture, are destroyed.
  void TearDown() override {
    while (vbMessageHandler()) lxhvbShutDown();
    while (dllInterface::current()) {
      int16_t r = 0;
      lxhsDoShutDown(&r);
    }
    lxhsDebugLogEx("", 0);
  }
  // Reads what has been logged so far and then names the same file again, so that calls made after
  // this one are logged there as well. It can therefore be used repeatedly within one test.
  std::string log() {
    lxhsDebugLogEx("", 0);
    std::string text = lxtest::readFile(logPath);
    lxhsDebugLogEx(logPath.c_str(), 4);
    return text;
  }
  // An init record on the fixture's folders.
  VbInitInfo initRecord() {
    // Every pointer in the record leads to fixture members, so returning it by value is fine. All
    // records share one message buffer unless a test replaces it, and the buffer keeps the text of
    // the previous init until another writes to it.
    VbInitInfo info;
    homeText = home.path();
    workText = work.path();
    info.HomeDir = homeText.c_str();
    info.WorkDir = workText.c_str();
    info.MessageBuffer = message;
    info.MessageBufferSize = sizeof message;
    return info;
  }
  // Starts the engine without a message handler. A failed assertion leaves just this function, and
  // a test body that called it would go on.
  void start() {
    VbInitInfo info = initRecord();
    lxhvbInit(&info);
    ASSERT_EQ(info.Initialized, 0) << message;
  }
  // Writes the documents and indexes them through lxhvbIndex; Result.
  int32_t indexDocs(const std::map<std::string, std::string>& documents, const VARIANT* status = nullptr,
                    int32_t action = vbActionCreate | vbActionAdd) {
    // The whole folder is indexed, not just the documents passed now, so files left from an
    // earlier call would be counted again.
    for (const auto& [name, text] : documents) docs.write(name, text);
    indexPath = index.file("ix");
    docsPath = docs.path();
    VbIndexJob job;
    job.IndexName = "Docs";
    job.IndexPath = indexPath.c_str();
    job.ToAddDir = docsPath.c_str();
    job.Action = action;
    // 99 is no expected outcome, so a job that never writes its result cannot pass for one that
    // succeeded with 0.
    job.Result = 99;
    // The converted VARIANT is a temporary that lives until the end of this statement, which
    // covers the call. It takes no reference, so the caller keeps its own and clears it later.
    lxhvbIndex(&job, status ? vbPtr(toVbVariant(*status)) : nullptr);
    return job.Result;
  }
  // Gives -1 when the index cannot be read, which keeps a failure apart from an index with no
  // documents.
  int32_t docCount() {
    lxhIndexInfo info;
    int16_t r = -1;
    lxhsGetIndexInfo(indexPath.c_str(), &info, &r);
    return r == 0 ? info.docCount : -1;
  }
  // Needs indexDocs first, since that sets the index path. The record keeps the request's pointer,
  // so the text must live until the search is over; string literals do.
  VbSearchJob searchRecord(const char* request) {
    VbSearchJob job;
    job.Request = request;
    job.IndexesToSearch = indexPath.c_str();
    job.Result = 99;
    return job;
  }

  // The folders are separate so that logs and probe files never end up among the indexed
  // documents.
  lxtest::TempDir logs, home, work, docs, index;
  std::string logPath, homeText, workText, indexPath, docsPath;
  char message[256] = "untouched";
};

// Init and shut down

TEST_F(VbEngine, InitTwiceWithHandlerNeedsTwoShutDowns) {
  FakeClient handler;
  handler.method("ReceiveInfoMessage", {lx::VT_BSTR});
  VbInitInfo first = initRecord();
  // The bytes are copied without taking a reference, so the record now carries the one that
  // clientVariant made and the test has to give it back at the end.
  first.MessageHandler = toVbVariant(lxtest::clientVariant(handler));
  lxhvbInit(&first);
  EXPECT_EQ(first.Initialized, 0);
  EXPECT_STREQ(message, "Initialized OK");
  ASSERT_NE(vbMessageHandler(), nullptr);

  // A second buffer and the value 77 make any write by the second init visible; the first buffer
  // already holds the success text and would hide it.
  char other[32] = "untouched";
  VbInitInfo second = initRecord();
  second.MessageBuffer = other;
  second.MessageBufferSize = sizeof other;
  second.Initialized = 77;
  lxhvbInit(&second);
  EXPECT_EQ(second.Initialized, 77);  // the record is left alone
  EXPECT_STREQ(other, "untouched");

  // Undoes the second init alone: although that init left its record untouched it was counted, so
  // the engine and the handler stay until the next shutdown.
  lxhvbShutDown();
  EXPECT_NE(dllInterface::current(), nullptr);
  EXPECT_NE(vbMessageHandler(), nullptr);
  lxhvbShutDown();
  EXPECT_EQ(vbMessageHandler(), nullptr);
  EXPECT_EQ(dllInterface::current(), nullptr);
  EXPECT_EQ(handler.refCount(), 2u);  // the test's and the VARIANT's
  clearHandler(first.MessageHandler);
}

// The flags are combined in the order error, question, info, yet the messages must arrive as info,
// question, error, so the order comes from the engine and not from the caller. The question needs
// a handler that returns a number.
TEST_F(VbEngine, InitFlagsSendInfoQuestionErrorInOrder) {
  FakeClient handler;
  handler.method("ReceiveErrorMessage", {lx::VT_BSTR})
      .method("ReceiveInfoMessage", {lx::VT_BSTR})
      .method("ReceiveQuestion", {lx::VT_BSTR}, lx::VT_I4,
              [](const std::vector<VARIANT>&) { return lx::variantOfI4(1); });
  VbInitInfo info = initRecord();
  info.InitFlags = vbInitTestError | vbInitTestQuestion | vbInitTestInfo;
  info.MessageHandler = toVbVariant(lxtest::clientVariant(handler));
  lxhvbInit(&info);
  ASSERT_EQ(info.Initialized, 0);
  EXPECT_EQ(handler.calls(), (Calls{"ReceiveInfoMessage(\"$I 0000 This is a test info message\")",
                                    "ReceiveQuestion(\"$Q 0000 This is a test question\")",
                                    "ReceiveErrorMessage(\"$E 0000 This is a test error message\")"}));
  // Engine messages reach the handler as well.
  handler.clearCalls();
  // The "$E" at the start of the text decides the method: it goes to ReceiveErrorMessage, as "$I"
  // and "$Q" went to the other two above.
  lx::userChannel().post("$E 0009 Something went wrong");
  EXPECT_EQ(handler.calls(), (Calls{"ReceiveErrorMessage(\"$E 0009 Something went wrong\")"}));
  lxhvbShutDown();  // before the handler goes
  clearHandler(info.MessageHandler);
}

// The text has 14 characters and the size includes the closing zero: 1 leaves an empty text, 5
// leaves "Init", 14 loses the last letter and 15 is the first that holds everything. The real
// buffer has 64 bytes filled with 'x', so the byte just after the given size can be read for each
// case, up to 40.
TEST_F(VbEngine, MessageBufferIsCutAtItsSize) {
  const std::string full = "Initialized OK";
  for (int size : {1, 5, 14, 15, 40}) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    VbInitInfo info = initRecord();
    info.MessageBuffer = buffer;
    info.MessageBufferSize = size;
    lxhvbInit(&info);
    EXPECT_EQ(std::string(buffer), full.substr(0, static_cast<size_t>(size - 1))) << size;
    EXPECT_EQ(buffer[size], 'x') << size;  // nothing past the buffer
    // Each size needs an engine that is not running, so that its init goes the full way and writes
    // the message.
    lxhvbShutDown();
  }
}

TEST_F(VbEngine, FailedInitWithHandlerRetriesNextTime) {
  FakeClient handler;
  handler.method("ReceiveErrorMessage", {lx::VT_BSTR});
  VbInitInfo bad = initRecord();
  // A plain file stands where a folder would have to be, so the work folder can be neither found
  // nor created, whatever rights the test runs with.
  const std::string unusable = logs.write("plain-file", "x") + "/work";  // below a file
  bad.WorkDir = unusable.c_str();
  bad.MessageHandler = toVbVariant(lxtest::clientVariant(handler));
  lxhvbInit(&bad);
  EXPECT_EQ(bad.Initialized, -1);
  EXPECT_NE(std::string(message), "Initialized OK");
  EXPECT_NE(std::string(message), "untouched");
  EXPECT_GT(std::strlen(message), 0u);
  // A failed init must leave neither handler nor engine behind. Otherwise the next init would
  // count as a second one and, as seen with two inits above, leave its record alone.
  EXPECT_EQ(vbMessageHandler(), nullptr);
  EXPECT_EQ(dllInterface::current(), nullptr);

  VbInitInfo good = initRecord();
  // Both records share one VARIANT and thus one reference, which is why it is cleared once at the
  // end and not per record.
  good.MessageHandler = bad.MessageHandler;
  lxhvbInit(&good);
  EXPECT_EQ(good.Initialized, 0);
  EXPECT_STREQ(message, "Initialized OK");
  EXPECT_NE(vbMessageHandler(), nullptr);
  lxhvbShutDown();
  clearHandler(bad.MessageHandler);
}

TEST_F(VbEngine, OverlongHomeDirIsRefusedNamingTheField) {
  // The padding is worked out from the folder's length, so the path is 601 characters long
  // wherever the temporary folder lies.
  const std::string longHome = home.path() + "/" + std::string(600 - home.path().size(), 'h');
  VbInitInfo info = initRecord();
  info.HomeDir = longHome.c_str();
  lxhvbInit(&info);
  EXPECT_EQ(info.Initialized, -1);
  EXPECT_NE(std::string(message).find("HomeDir"), std::string::npos) << message;
  EXPECT_EQ(dllInterface::current(), nullptr);
}

// Null records and an unusable message pointer must each return after logging a line. The address
// 8 is not null, so a plain null check would let it through. The record is still answered in that
// case: Initialized goes from 5 to -1 even though no message can be written.
TEST_F(VbEngine, BadRecordsEndTheCallAfterTheLogLine) {
  lxhvbInit(nullptr);
  VbInitInfo info = initRecord();
  info.MessageBuffer = reinterpret_cast<char*>(8);
  info.Initialized = 5;
  lxhvbInit(&info);
  EXPECT_EQ(info.Initialized, -1);
  EXPECT_EQ(dllInterface::current(), nullptr);
  lxhvbIndex(nullptr, nullptr);
  lxhvbSearch(nullptr, nullptr);
  lxhvbConvertFile(nullptr);
  const std::string text = log();
  for (const char* line : {"Bad input parameter: initInfo", "Init: bad message return pointer", "Bad Index job",
                           "Bad search job", "Bad convert job"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(VbEngine, VersionComesFromTheEngine) {
  int32_t values[3] = {0, 0, 0};
  lxhsVersionEx(values);
  VbVersion v{0, 0, 0};
  lxhvbVersion(&v);
  // The engine's array has the minor number first and the major second, whereas the record begins
  // with the major, so copying the array straight across would swap them.
  EXPECT_EQ(v.major, values[1]);
  EXPECT_EQ(v.minor, values[0]);
  EXPECT_EQ(v.build, values[2]);
  lxhvbVersion(nullptr);
}

// The file's name switches the prefix on: "TimeLog.txt" gets " -- " before the logged text and
// "plain.txt" does not.
TEST_F(VbEngine, DebugLogWithTimeInItsNameHasElapsedPrefixes) {
  for (const char* name : {"TimeLog.txt", "plain.txt"}) {
    const std::string path = logs.file(name);
    lxhvbDebugLog(path.c_str());
    lxhsAddToLog("marker line");
    lxhsDebugLogEx("", 0);
    const std::string text = lxtest::readFile(path);
    const bool prefixed = text.find(" -- marker line") != std::string::npos;
    EXPECT_EQ(prefixed, std::string(name).find("Time") != std::string::npos) << name << "\n" << text;
    // Asked for both names, since a line missing from the log would otherwise look like one
    // without a prefix.
    EXPECT_NE(text.find("marker line"), std::string::npos);
  }
}

// Options

TEST_F(VbEngine, SetOptionsLeavesTheOthersAlone) {
  start();
  lxhOptions before;
  int16_t r = -1;
  lxhsGetOptions(&before, &r);
  ASSERT_EQ(r, 0);
  // Moves two options off the values the engine started with, so that a call which fills the rest
  // with defaults would show. They are read back afterwards, and the later comparison is with what
  // the engine really holds.
  before.MaxWordsToRetrieve = before.MaxWordsToRetrieve + 17;
  before.TitleSize = before.TitleSize + 3;
  lxhsSetOptions(&before, &r);
  ASSERT_EQ(r, 0);
  lxhsGetOptions(&before, &r);

  lxhvbSetOptions(1, 1, 1, "", "abc", "", "");
  lxhOptions after;
  lxhsGetOptions(&after, &r);
  EXPECT_EQ(after.MaxWordsToRetrieve, before.MaxWordsToRetrieve);
  EXPECT_EQ(after.TitleSize, before.TitleSize);
  EXPECT_EQ(after.MaxStoredFieldSize, before.MaxStoredFieldSize);
  EXPECT_EQ(after.BinaryFiles, 1);
  EXPECT_EQ(after.Hyphens, 1);
  EXPECT_EQ(after.IndexNumbers, 1);
  EXPECT_STREQ(after.BinaryFilterTextChars, "abc");

  // The start values differ from what is expected, so an output that the call leaves unwritten
  // fails its comparison.
  int32_t binary = -5, hyphens = -5, numbers = -5;
  char alphabet[600] = "?", chars[300] = "?", stemming[600] = "?", noise[600] = "?";
  lxhvbGetOptions(&binary, &hyphens, &numbers, alphabet, chars, stemming, noise);
  EXPECT_EQ(binary, after.BinaryFiles);
  EXPECT_EQ(hyphens, after.Hyphens);
  EXPECT_EQ(numbers, after.IndexNumbers);
  EXPECT_STREQ(chars, after.BinaryFilterTextChars);
  EXPECT_STREQ(alphabet, after.AlphabetName);
  EXPECT_STREQ(noise, after.NoiseWordFile);
}

// Index jobs

TEST_F(VbEngine, IndexCallbacksAroundEachFile) {
  start();
  FakeClient status;
  addStatusMethods(status);
  VARIANT v = lxtest::clientVariant(status);
  ASSERT_EQ(indexDocs({{"one.txt", "alpha beta\n"}, {"two.txt", "gamma delta\n"}}, &v,
                      vbActionCreate | vbActionAdd | vbActionCompress),
            0);
  EXPECT_EQ(docCount(), 2);
  // Per file: its name with 0 when it begins and with 100 when it is stored.
  std::map<std::string, std::vector<std::string>> byFile;
  for (const std::string& c : status.callsOf("ReceiveFileInfo")) {
    // A recorded call reads like ("one.txt", 100). The search from 2 finds the quote that closes
    // the name; from there 3 characters are skipped to reach the number, and the length leaves out
    // the closing bracket, giving "100".
    const size_t q = c.find('"', 2);
    byFile[c.substr(2, q - 2)].push_back(c.substr(q + 3, c.size() - q - 4));
  }
  EXPECT_EQ(byFile[docs.file("one.txt")], (std::vector<std::string>{"0", "100"}));
  EXPECT_EQ(byFile[docs.file("two.txt")], (std::vector<std::string>{"0", "100"}));
  EXPECT_FALSE(status.callsOf("ReceiveStep").empty());
  EXPECT_FALSE(status.callsOf("ReceiveProgress").empty());
  // The call trail of the export.
  const std::string text = log();
  // The opening line is followed at once by a row of 78 stars. Blanks and stars are matched
  // exactly, so a change to the log's layout fails here.
  EXPECT_NE(text.find(std::string(21, ' ') + "lxhvbIndex...\n" + std::string(78, '*')), std::string::npos);
  EXPECT_NE(text.find(std::string(21, ' ') + "lxhvbIndex...Done\n"), std::string::npos);
  EXPECT_NE(text.find("Hex dump of VbIndexJob, " + std::to_string(sizeof(VbIndexJob)) + " bytes: "), std::string::npos);
  // Every ReceiveProgress follows a ReceiveStep.
  const Calls& all = status.calls();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].rfind("ReceiveProgress(", 0) == 0) {
      // Looks at the call directly before, not just any earlier one, and the test for i > 0 keeps
      // a progress call in first place from reading before the list.
      EXPECT_TRUE(i > 0 && all[i - 1].rfind("ReceiveStep(", 0) == 0) << i;
    }
  lx::VariantClear(&v);
}

// Three answers: -2 from the start stops the job before any file begins, -1 after a stored file
// ends it but keeps the work done, and 0 lets all six files through.
TEST_F(VbEngine, CheckForAbortStopsTheIndexJob) {
  start();
  struct Case {
    int32_t answer;
    bool afterFirstFile;  // answer only once a file is stored
  };
  for (const Case c : {Case{-2, false}, Case{-1, true}, Case{0, false}}) {
    lxtest::TempDir folder;
    FakeClient status;
    addStatusMethods(status);
    // The answer depends on what this same client has recorded so far, hence the reference to it;
    // the case is copied.
    status.method("CheckForAbort", {}, lx::VT_I4, [&status, c](const std::vector<VARIANT>&) {
      const bool stored = !status.callsOf("ReceiveFileInfo").empty() &&
                          std::any_of(status.calls().begin(), status.calls().end(),
                                      [](const std::string& s) { return s.find(", 100)") != std::string::npos; });
      // The condition covers the whole left side: with afterFirstFile set the answer is 0 until a
      // call ending in ", 100)" is recorded and the case's answer from then on. Without it the
      // case's answer is given at once.
      return lx::variantOfI4(!c.afterFirstFile || stored ? c.answer : 0);
    });
    VARIANT v = lxtest::clientVariant(status);
    std::map<std::string, std::string> files;
    for (int i = 0; i < 6; ++i) files["f" + std::to_string(i) + ".txt"] = "word" + std::to_string(i) + " text\n";
    indexDocs(files, &v);
    int stored = 0;
    for (const std::string& s : status.callsOf("ReceiveFileInfo")) stored += s.find(", 100)") != std::string::npos;
    if (c.answer == -2) {
      EXPECT_EQ(stored, 0);
      EXPECT_TRUE(status.callsOf("ReceiveFileInfo").empty());
    } else if (c.answer == -1) {
      // How many files are stored before the next poll is left open, but it must be at least one
      // and fewer than six, and the index must hold exactly that many.
      EXPECT_GE(stored, 1);
      EXPECT_LT(stored, 6);
      EXPECT_EQ(docCount(), stored);  // what was done is kept
    } else {
      EXPECT_EQ(stored, 6);
    }
    lx::VariantClear(&v);
    docs.write("unused", "");  // the next case writes into the same folder
    std::remove(docs.file("unused").c_str());
    for (const auto& f : files) std::remove(docs.file(f.first).c_str());
  }
}

TEST(DispatchIndexMessage, ProgressIsTheCompressionPercentWhenSet) {
  struct Case {
    int32_t percentDone, compressPercent;
    Calls expected;
  };
  // With 40 and 0 the general percentage is sent, with 40 and 70 the compression's 70 replaces it,
  // and with both at 0 the step is reported without any progress call.
  const Case cases[] = {
      {40, 0, {"ReceiveStep(6)", "ReceiveProgress(40)"}},
      {40, 70, {"ReceiveStep(6)", "ReceiveProgress(70)"}},
      {0, 0, {"ReceiveStep(6)"}},
  };
  for (const Case& c : cases) {
    FakeClient status;
    addStatusMethods(status);
    Dispatcher d(&status);
    IndexProgressInfo info{};
    info.step = 6;
    info.percentDone = c.percentDone;
    info.compressPercentDone = c.compressPercent;
    ReportMessage m(lxhReportMergeProgress);
    // The record travels as an integer holding its address, so it has to stay alive until the
    // dispatch returns.
    m.word4 = reinterpret_cast<intptr_t>(&info);
    EXPECT_EQ(DispatchIndexMessage(&d, &m), 0);
    EXPECT_EQ(status.calls(), c.expected);
  }
  // Without a progress record, and with data that is no dispatcher.
  FakeClient status;
  addStatusMethods(status);
  Dispatcher d(&status);
  ReportMessage bare(lxhReportIndexBegin);
  DispatchIndexMessage(&d, &bare);
  EXPECT_EQ(status.calls(), (Calls{"ReceiveStep(0)"}));
  // The data pointer leads to an int, so it has to be recognised as no dispatcher before it is
  // used as one. The answer starts at 9 to show that it is reset to 0, meaning go on, and not left
  // as it was.
  int notADispatcher = 0;
  ReportMessage poll(lxhReportAbortQuery);
  poll.answer = 9;
  EXPECT_EQ(DispatchIndexMessage(&notADispatcher, &poll), 0);
  EXPECT_EQ(poll.answer, 0);
}

// An automation True is -1 as a number, which is the same as the answer that stops a job, so a
// client may return a Boolean. Both the return value and the message's answer carry it. A client
// lacking the method yields 0 and the job goes on.
TEST(DispatchIndexMessage, BooleanTrueFromCheckForAbortStops) {
  FakeClient status;
  status.answering("CheckForAbort", lx::variantOfBool(true));
  Dispatcher d(&status);
  ReportMessage poll(lxhReportAbortQuery);
  EXPECT_EQ(DispatchIndexMessage(&d, &poll), -1);
  EXPECT_EQ(poll.answer, -1);
  FakeClient none;
  Dispatcher without(&none);
  ReportMessage again(lxhReportAbortQuery);
  EXPECT_EQ(DispatchIndexMessage(&without, &again), 0);
}

TEST_F(VbEngine, OverlongIndexPathIsRefusedNamingTheField) {
  start();
  lxhErrorHandler errors(10, 4096);
  // 520 characters follow the folder's own path, so the field is too long however short that path
  // is.
  const std::string longPath = index.path() + "/" + std::string(520, 'p');
  VbIndexJob job;
  job.IndexName = "Docs";
  job.IndexPath = longPath.c_str();
  job.Action = vbActionCreate;
  job.ErrorHandler = &errors;
  lxhvbIndex(&job, nullptr);
  EXPECT_EQ(job.Result, -1);
  // Ends the test when the list is empty, because the next line reads its first message.
  ASSERT_GE(errors.count, 1);
  EXPECT_NE(std::string(errors.getMessage(0)).find("IndexPath"), std::string::npos);
  EXPECT_TRUE(lxtest::filesIn(index.path()).empty());  // nothing made under a cut path
}

// Searches

class VbSearch : public VbEngine {
 protected:
  // The order matters: the log is set up first, the engine must run before anything is indexed,
  // and every search needs the finished index. A fatal failure in here makes the framework skip
  // the test body.
  void SetUp() override {
    VbEngine::SetUp();
    start();
    ASSERT_EQ(indexDocs({{"a.txt", textA}, {"b.txt", textB}, {"c.txt", "nothing here\n"}}), 0);
  }
  // "alpha" is word 1, 4 and 6 here and word 2 in the other text; "beta" is once in each. The
  // third document has neither, so a count of 2 shows that it was left out.
  const std::string textA = "alpha beta gamma alpha\ndelta alpha\n";
  const std::string textB = "beta alpha epsilon\n";
};

TEST_F(VbSearch, FoundDocumentCallbacks) {
  FakeClient status;
  addStatusMethods(status);
  VARIANT v = lxtest::clientVariant(status);
  VbSearchJob job = searchRecord("alpha");
  lxhvbSearch(&job, vbPtr(toVbVariant(v)));
  ASSERT_EQ(job.Result, 0);
  EXPECT_EQ(job.FileCount, 2);
  // Joins "1 4 6 " and "2 " and counts the numbers, which gives 4 hits over both documents.
  EXPECT_EQ(job.HitCount, static_cast<int32_t>(wordsOf(hitList(textA, "alpha") + hitList(textB, "alpha")).size()));
  EXPECT_EQ(status.callsOf("ReceiveSearching"), (Calls{"(\"Docs\")"}));

  // Hits and the document, per found document.
  std::map<std::string, std::string> hits;
  const Calls& all = status.calls();
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    // The bracket is part of the comparison, so ReceiveHitsAtEnd is not taken for ReceiveHits. The
    // name, bracket and quote take 13 characters and the end 2 more, hence 13 and 15. The hits
    // carry no file name, so they are assigned to the next ReceiveFound call, where the name
    // starts at 14.
    if (all[i].rfind("ReceiveHits(", 0) != 0) continue;
    const std::string h = all[i].substr(13, all[i].size() - 15);
    for (size_t j = i + 1; j < all.size(); ++j)
      if (all[j].rfind("ReceiveFound(", 0) == 0) {
        const std::string name = all[j].substr(14, all[j].find('"', 14) - 14);
        hits[name] = h;
        break;
      }
  }
  EXPECT_EQ(hits[docs.file("a.txt")], hitList(textA, "alpha"));
  EXPECT_EQ(hits[docs.file("b.txt")], hitList(textB, "alpha"));

  const Calls details = status.callsOf("ReceiveFoundWithDetail");
  ASSERT_EQ(details.size(), 2u);
  for (const std::string& d : details) {
    // The file name is looked for without a line break before it, the other fields with one, so
    // each of those must begin its own line, ended in the Windows way.
    EXPECT_NE(d.find("_filename = " + docsPath + "/"), std::string::npos) << d;
    EXPECT_NE(d.find("\r\n_displayName = "), std::string::npos);
    EXPECT_NE(d.find("\r\n_hitcount = "), std::string::npos);
    EXPECT_NE(d.find("\r\n_genericDate = M"), std::string::npos);
  }
  const Calls byWord = status.callsOf("ReceiveHitCountByWord");
  ASSERT_EQ(byWord.size(), 2u);
  for (const std::string& w : byWord) EXPECT_NE(w.find("alpha"), std::string::npos) << w;
  lx::VariantClear(&v);
}

// The search flags the engine's job ran with, read back from its dump.
int32_t loggedSearchFlags(const std::string& log) {
  const std::string label = "searchFlags:          ";
  // Searches from the end, because the log may hold dumps of earlier jobs and the latest one
  // counts. A missing label gives -1; the number itself is read as hexadecimal.
  const size_t at = log.rfind(label);
  return at == std::string::npos ? -1 : static_cast<int32_t>(std::strtol(log.c_str() + at + label.size(), nullptr, 16));
}

TEST_F(VbSearch, HitCountsByWordAskedOnlyForAClientThatTakesThem) {
  for (bool hasMethod : {true, false}) {
    FakeClient status;
    status.method("ReceiveFound", {lx::VT_BSTR, lx::VT_I4});
    if (hasMethod) status.method("ReceiveHitCountByWord", {lx::VT_BSTR});
    VARIANT v = lxtest::clientVariant(status);
    VbSearchJob job = searchRecord("alpha");
    job.SearchFlags = lxhSearchJob::lxhSearchStemming;
    lxhvbSearch(&job, vbPtr(toVbVariant(v)));
    ASSERT_EQ(job.Result, 0);
    // Read in each pass right after its search, so the last dump is that of this client. The
    // stemming flag must survive in both passes, which shows that the word-count flag is added to
    // the caller's flags and does not replace them.
    const int32_t flags = loggedSearchFlags(log());
    ASSERT_NE(flags, -1);
    EXPECT_EQ((flags & lxhSearchJob::lxhSearchHitWords) != 0, hasMethod);
    EXPECT_NE(flags & lxhSearchJob::lxhSearchStemming, 0);
    lx::VariantClear(&v);
  }
}

TEST_F(VbSearch, DelayedDocumentInformationSkipsThePerDocumentCalls) {
  FakeClient status;
  addStatusMethods(status);
  // The client has every per-document method as well, so the empty lists below come from the delay
  // flag and not from a lack of methods. Counting, the index name and polling carry on.
  status.answering("CheckForAbort", lx::variantOfI4(0));
  VARIANT v = lxtest::clientVariant(status);
  VbSearchJob job = searchRecord("alpha");
  job.SearchFlags = lxhSearchJob::lxhSearchDelayDocInfo;
  lxhvbSearch(&job, vbPtr(toVbVariant(v)));
  ASSERT_EQ(job.Result, 0);
  EXPECT_EQ(job.FileCount, 2);
  for (const char* name : {"ReceiveHits", "ReceiveFound", "ReceiveFoundWithDetail", "ReceiveHitCountByWord"})
    EXPECT_TRUE(status.callsOf(name).empty()) << name;
  EXPECT_FALSE(status.callsOf("ReceiveSearching").empty());
  EXPECT_FALSE(status.callsOf("CheckForAbort").empty());
  lx::VariantClear(&v);
}

TEST_F(VbSearch, HandlerWithoutPerDocumentMethodsStillPolls) {
  FakeClient status;
  status.answering("CheckForAbort", lx::variantOfI4(0));
  status.method("ReceiveSearching", {lx::VT_BSTR});
  VARIANT v = lxtest::clientVariant(status);
  VbSearchJob job = searchRecord("alpha");
  lxhvbSearch(&job, vbPtr(toVbVariant(v)));
  ASSERT_EQ(job.Result, 0);
  EXPECT_EQ(job.FileCount, 2);
  // Goes through the full list of calls, so anything beyond polling and the index name fails,
  // whatever its name.
  for (const std::string& c : status.calls())
    EXPECT_TRUE(c == "CheckForAbort()" || c == "ReceiveSearching(\"Docs\")") << c;
  EXPECT_FALSE(status.callsOf("CheckForAbort").empty());
  lx::VariantClear(&v);
}

// With -2 the search ends before it reports a document and both counts are 0; with 0 the same
// client gets both documents, which shows that polling alone does not disturb the search.
TEST_F(VbSearch, CheckForAbortStopsTheSearch) {
  for (int32_t answer : {-2, 0}) {
    FakeClient status;
    status.answering("CheckForAbort", lx::variantOfI4(answer)).method("ReceiveFound", {lx::VT_BSTR, lx::VT_I4});
    VARIANT v = lxtest::clientVariant(status);
    VbSearchJob job = searchRecord("alpha");
    lxhvbSearch(&job, vbPtr(toVbVariant(v)));
    EXPECT_FALSE(status.callsOf("CheckForAbort").empty());
    EXPECT_EQ(job.FileCount, answer == 0 ? 2 : 0) << answer;
    EXPECT_EQ(status.callsOf("ReceiveFound").size(), answer == 0 ? 2u : 0u) << answer;
    lx::VariantClear(&v);
  }
}

TEST_F(VbSearch, OverlongPathsAreRefusedNamingTheField) {
  const std::string longPath = docsPath + "/" + std::string(600, 'd');
  for (const char* field : {"DirToSearch", "DirListName", "OutputListingName"}) {
    // A new list for each field, so that the first message belongs to the field of this pass and
    // not to the one before.
    lxhErrorHandler errors(10, 4096);
    VbSearchJob job = searchRecord("alpha");
    job.ErrorHandler = &errors;
    if (std::string(field) == "DirToSearch") job.DirToSearch = longPath.c_str();
    if (std::string(field) == "DirListName") job.DirListName = longPath.c_str();
    if (std::string(field) == "OutputListingName") job.OutputListingName = longPath.c_str();
    lxhvbSearch(&job, nullptr);
    EXPECT_EQ(job.Result, -1) << field;
    ASSERT_GE(errors.count, 1) << field;
    EXPECT_NE(std::string(errors.getMessage(0)).find(field), std::string::npos) << field;
  }
}

TEST_F(VbSearch, MaxFilesToRetrieveIsHeldToItsRange) {
  struct Case {
    int32_t listingFlags, max, written;
  };
  // A maximum of 0 stays 0 unless results are kept in memory, so it is not raised to 5 as 3 is.
  // Even the lowest limit of 5 is above the two matching documents, so the file count is the same
  // in all cases.
  const Case cases[] = {{0, 3, 5}, {0, 20000, 8192}, {lxhResultsInMemory, 0, 256}, {0, 0, 0}, {0, 40, 40}};
  for (const Case& c : cases) {
    VbSearchJob job = searchRecord("alpha");
    job.ListingFlags = c.listingFlags;
    job.MaxFilesToRetrieve = c.max;
    lxhvbSearch(&job, nullptr);
    EXPECT_EQ(job.MaxFilesToRetrieve, c.written) << c.max;
    EXPECT_EQ(job.Result, 0);
    EXPECT_EQ(job.FileCount, 2);
  }
}

TEST_F(VbSearch, ResultsAtEndFromTheTableAndFromTheResultsFile) {
  for (bool inMemory : {true, false}) {
    FakeClient status;
    status.method("ReceiveFound", {lx::VT_BSTR, lx::VT_I4})
        .method("ReceiveHitsAtEnd", {lx::VT_BSTR})
        .method("ReceiveFoundAtEnd", {lx::VT_BSTR, lx::VT_I4});
    VARIANT v = lxtest::clientVariant(status);
    VbSearchJob job = searchRecord("alpha");
    if (inMemory) job.ListingFlags = lxhResultsInMemory;
    lxhvbSearch(&job, vbPtr(toVbVariant(v)));
    ASSERT_EQ(job.Result, 0);
    const Calls atEnd = status.callsOf("ReceiveFoundAtEnd");
    ASSERT_EQ(atEnd.size(), 2u) << inMemory;
    // By hits: a.txt (more hits) first, each with its hit count.
    const int32_t hitsA = static_cast<int32_t>(wordsOf(hitList(textA, "alpha")).size());
    const int32_t hitsB = static_cast<int32_t>(wordsOf(hitList(textB, "alpha")).size());
    // With 3 hits against 1 the order is certain, so the calls can be compared by position.
    EXPECT_EQ(atEnd[0], "(\"" + docs.file("a.txt") + "\", " + std::to_string(hitsA) + ")") << inMemory;
    EXPECT_EQ(atEnd[1], "(\"" + docs.file("b.txt") + "\", " + std::to_string(hitsB) + ")") << inMemory;
    // The table lists the hits in order; the results file from its last one.
    auto expectedHits = [inMemory](const std::string& text) {
      // For the first text the table gives "1 4 6 " and the results file "6 4 1 ". The second text
      // has a single hit and reads the same both ways.
      std::vector<std::string> hits = wordsOf(hitList(text, "alpha"));
      if (!inMemory) std::reverse(hits.begin(), hits.end());
      std::string out;
      for (const std::string& h : hits) out += h + " ";
      return "(\"" + out + "\")";
    };
    const Calls hitsAtEnd = status.callsOf("ReceiveHitsAtEnd");
    ASSERT_EQ(hitsAtEnd.size(), 2u);
    EXPECT_EQ(hitsAtEnd[0], expectedHits(textA)) << inMemory;
    EXPECT_EQ(hitsAtEnd[1], expectedHits(textB)) << inMemory;
    lx::VariantClear(&v);
  }
}

TEST_F(VbSearch, NaturalLanguageSearchSendsPercentOfTheBestScore) {
  FakeClient status;
  status.method("ReceiveFound", {lx::VT_BSTR, lx::VT_I4}).method("ReceiveFoundAtEnd", {lx::VT_BSTR, lx::VT_I4});
  VARIANT v = lxtest::clientVariant(status);
  VbSearchJob job = searchRecord("alpha epsilon");
  job.SearchFlags = lxhSearchJob::lxhSearchNaturalLanguage;
  job.ListingFlags = lxhResultsInMemory;
  lxhvbSearch(&job, vbPtr(toVbVariant(v)));
  ASSERT_EQ(job.Result, 0);
  std::map<std::string, int64_t> scores;
  // Starting at 1 keeps the division further down from dividing by zero, even if every score were
  // 0.
  int64_t best = 1;
  for (const std::string& c : status.callsOf("ReceiveFound")) {
    // Takes the last comma, since a path may contain one itself. The name begins after the bracket
    // and quote, and its length of comma - 3 also leaves out the closing quote.
    const size_t comma = c.rfind(", ");
    const int64_t s = std::atoll(c.c_str() + comma + 2);
    scores[c.substr(2, comma - 3)] = s;
    best = std::max(best, s);
  }
  ASSERT_EQ(scores.size(), 2u);
  const Calls atEnd = status.callsOf("ReceiveFoundAtEnd");
  ASSERT_EQ(atEnd.size(), 2u);
  bool sawHundred = false;
  for (const std::string& c : atEnd) {
    const size_t comma = c.rfind(", ");
    const std::string name = c.substr(2, comma - 3);
    ASSERT_TRUE(scores.count(name)) << name;
    const int64_t percent = std::atoll(c.c_str() + comma + 2);
    // Whole-number division, cut and not rounded: a score of 57 with a best of 80 gives 5700 / 80
    // = 71. The best document comes out at exactly 100, which is asked for after the loop.
    EXPECT_EQ(percent, scores[name] * 100 / best) << name;
    sawHundred = sawHundred || percent == 100;
  }
  EXPECT_TRUE(sawHundred);
  lx::VariantClear(&v);
}

TEST_F(VbSearch, SearchIntoAResultSet) {
  // The set belongs to the test: the search fills it through the handle, the counts are read from
  // it afterwards, and it is freed last.
  lxhSearchResultsHandle set = lxhSR_Alloc(10, 0);
  ASSERT_NE(set, nullptr);
  VbSearchJob job = searchRecord("beta");
  job.ResultsHandle = set;
  lxhvbSearch(&job, nullptr);
  ASSERT_EQ(job.Result, 0);
  int32_t documents = -1, files = -1, hits = -1;
  ASSERT_EQ(lxhSR_GetCounts(set, &documents, &files, &hits), 0);
  EXPECT_EQ(documents, 2);
  EXPECT_EQ(job.FileCount, 2);
  EXPECT_EQ(hits, job.HitCount);
  EXPECT_EQ(job.HitCount, static_cast<int32_t>(wordsOf(hitList(textA, "beta") + hitList(textB, "beta")).size()));
  lxhSR_Free(set);
}

// Whether hit mapping is built into this engine: it maps a one-word file.
bool hitMappingBuilt(const lxtest::TempDir& dir) {
  const std::string file = dir.write("probe.txt", "word\n");
  MapHitsEntry entry{1, -1, -1, -1};
  MapHitsJob job;
  job.filename = file.c_str();
  job.table = &entry;
  job.nTableEntries = 1;
  int16_t r = -1;
  lxhsMapHitsInFile(&job, nullptr, &r);
  // The table is a local entry and not storage of the job's own, so the pointer is taken out
  // before the job is destroyed.
  job.table = nullptr;
  return r == 0;
}

TEST_F(VbSearch, HitByteOffsetsForThreeHits) {
  // The skip returns from the function it stands in, so it has to be in the test body and not in
  // the helper.
  if (!hitMappingBuilt(logs)) GTEST_SKIP() << "lxhsMapHitsInFile is not built in this engine yet";
  FakeClient status;
  status.method("ReceiveHitByteOffsets", {lx::VT_BSTR}).method("ReceiveFound", {lx::VT_BSTR, lx::VT_I4});
  VARIANT v = lxtest::clientVariant(status);
  VbSearchJob job = searchRecord("alpha");
  lxhvbSearch(&job, vbPtr(toVbVariant(v)));
  ASSERT_EQ(job.Result, 0);
  // a.txt has three hits: its word number, byte offset, page and paragraph each.
  std::string expected;
  int32_t word = 0, paragraph = 0;
  // Walks the text by byte, with words counted from 1, offsets and paragraphs from 0, and a new
  // paragraph at each line break. The three hits give "1 0 0 0; 4 17 0 0; 6 29 0 1": the last is
  // on the second line, hence its paragraph 1.
  for (size_t i = 0; i < textA.size();) {
    if (textA[i] == '\n') {
      ++paragraph;
      ++i;
      continue;
    }
    if (textA[i] == ' ') {
      ++i;
      continue;
    }
    // The text ends with a line break, so an end is always found and the walk moves on past each
    // word.
    const size_t end = textA.find_first_of(" \n", i);
    ++word;
    if (textA.compare(i, end - i, "alpha") == 0) {
      if (!expected.empty()) expected += "; ";
      expected += std::to_string(word) + " " + std::to_string(i) + " 0 " + std::to_string(paragraph);
    }
    i = end;
  }
  const Calls offsets = status.callsOf("ReceiveHitByteOffsets");
  ASSERT_EQ(offsets.size(), 2u);
  // The order in which documents are found is left open, so either call may be the one for this
  // text.
  EXPECT_TRUE(offsets[0] == "(\"" + expected + "\")" || offsets[1] == "(\"" + expected + "\")")
      << offsets[0] << " / " << offsets[1] << " / " << expected;
  lx::VariantClear(&v);
}

TEST_F(VbSearch, NoByteOffsetsWhenTheHitsCannotBeMapped) {
  FakeClient status;
  status.method("ReceiveHitByteOffsets", {lx::VT_BSTR}).method("ReceiveFound", {lx::VT_BSTR, lx::VT_I4});
  VARIANT v = lxtest::clientVariant(status);
  // The index alone is enough to find the documents, so both are still reported, but their bytes
  // can no longer be read. The offsets call must then be left out, not sent with an empty or
  // partial list.
  ASSERT_EQ(std::remove(docs.file("a.txt").c_str()), 0);  // indexed, then gone
  ASSERT_EQ(std::remove(docs.file("b.txt").c_str()), 0);
  VbSearchJob job = searchRecord("alpha");
  lxhvbSearch(&job, vbPtr(toVbVariant(v)));
  ASSERT_EQ(job.Result, 0);
  EXPECT_EQ(status.callsOf("ReceiveFound").size(), 2u);
  EXPECT_TRUE(status.callsOf("ReceiveHitByteOffsets").empty());
  lx::VariantClear(&v);
}

// Conversion

// Whether file conversion is built into this engine.
bool conversionBuilt(const lxtest::TempDir& dir) {
  // The probe uses the same output format as the test it guards, so its success says that this
  // very conversion is available.
  const std::string in = dir.write("probe-in.txt", "word\n"), out = dir.file("probe-out.txt");
  OutputSpec spec;
  spec.outputFile = out.c_str();
  spec.outputFormat = 202;
  lxhFileConvertJob job;
  job.output = &spec;
  job.inputFile = in.c_str();
  int16_t r = -1;
  lxhsConvertFile2(&job, &r);
  return r == 0;
}

TEST_F(VbEngine, ConvertFileMarksTheHitsOfABracketedList) {
  start();
  if (!conversionBuilt(logs)) GTEST_SKIP() << "lxhsConvertFile2 is not built in this engine yet";
  const std::string input = docs.write("in.txt", "one two three four five\n");
  std::map<std::string, std::string> outputs;
  // Two spellings of the same three hits. They must give identical output, so brackets and commas
  // act as mere separators.
  for (const char* hits : {"[1,2](3)", "1 2 3"}) {
    // The number of outputs so far goes into the name, so the second conversion writes its own
    // file and cannot be mistaken for the first.
    const std::string out = logs.file(std::string("out") + std::to_string(outputs.size()) + ".txt");
    const std::string padded = "  " + input + " ";
    VbConvertJob job;
    job.InputFile = padded.c_str();  // blanks around are removed
    job.OutputFile = out.c_str();
    job.OutputFormat = 202;
    job.BeforeHit = "<<";
    job.AfterHit = ">>";
    job.Hits = hits;
    lxhvbConvertFile(&job);
    outputs[hits] = lxtest::readFile(out);
  }
  // The plain "four" at the end shows that marking stops after the third hit.
  EXPECT_NE(outputs["[1,2](3)"].find("<<one>> <<two>> <<three>> four"), std::string::npos) << outputs["[1,2](3)"];
  EXPECT_EQ(outputs["[1,2](3)"], outputs["1 2 3"]);
}

}  // namespace
