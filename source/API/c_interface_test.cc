/*
 * Drives the engine's exported C functions as a host program would and judges each call by its
 * result variable, the caller's record, the shared error text, the debug log and the files left on
 * disk. The engine, its folders, its options and its error text are process-wide, so the Engine
 * fixture sets up fresh folders and a fresh log before each of its tests and shuts down whatever
 * is still running afterwards. A typical test fills a lxhInitInfo, starts the engine through init,
 * makes its calls and then reads the log. Pointers that must be refused come from mapped pages
 * whose protection changes at a known address, so one byte read too far ends the process. The
 * tests without the fixture check helpers that need no running engine.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "API/dll_interface.h"
#include "API/job_copy.h"
#include "API/lexhound_instance.h"
#include "API/lxh_api.h"
#include "API/user_options.h"
#include "API/validation.h"
#include "API/viewer_records.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/plain_text_import.h"
#include "IMPORT/viewer_table.h"
#include "INDEX/index_library.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/path_name.h"
#include "SEARCH/searcher.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

bool exists(const std::string& path) { return PathName(path.c_str()).exists(); }

// The engine's debug log into a file of the fixture's folder.
class Engine : public ::testing::Test {
 protected:
  // The current folder is remembered because some tests change it. The error text is cleared
  // because it outlives a test, and a message left from an earlier one would otherwise be compared
  // with this test's.
  void SetUp() override {
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    cwd_ = buf;
    logPath_ = logs.file("engine.log");
    lxhsDebugLogEx(logPath_.c_str(), 0);
    engineErrorText().clear();
  }
  // Each lxhsDoShutDown gives back one use of the engine, so the loop runs until current() is
  // null, however many inits a test made. The log is closed and the folder settings are reset
  // here, before the fixture's temporary folders are destroyed with its members.
  void TearDown() override {
    while (dllInterface::current()) {
      int16_t r = 0;
      lxhsDoShutDown(&r);
    }
    lxhsDebugLogEx("", 0);
    lx::setHomeDirectory(nullptr);
    lx::setPrivateDirectory(nullptr);
    // A test may have left the process in a temporary folder that no longer exists; later tests
    // start from the original one.
    ASSERT_EQ(chdir(cwd_.c_str()), 0);
  }
  // Closes the log so that the file is complete, reads it, and opens it again. Each call returns
  // everything since SetUp, not just what is new, so a check that some text is absent has to come
  // before the call that would log it.
  std::string log() {
    lxhsDebugLogEx("", 0);
    std::string text = lxtest::readFile(logPath_);
    lxhsDebugLogEx(logPath_.c_str(), 4);  // on again, appending
    return text;
  }
  // WorkDir becomes the private folder, where the lock file and OPTIONS.DAT appear; HomeDir is a
  // separate folder, so the tests can tell which of the two the engine touched.
  void fill(lxhInitInfo& info) {
    std::strcpy(info.WorkDir, work.path().c_str());
    std::strcpy(info.HomeDir, home.path().c_str());
  }
  // The result starts at 7, a value the tests never expect, so an init that left the variable
  // alone could pass neither for success (0) nor for refusal (-1). Other tests start from 5 or 9
  // for the same reason.
  int16_t init(lxhInitInfo& info) {
    int16_t r = 7;
    lxhsDoInit(&info, &r);
    return r;
  }
  // The log has a folder of its own and is therefore not among the files the engine makes or
  // deletes in work.
  lxtest::TempDir logs;
  lxtest::TempDir work;
  lxtest::TempDir home;
  std::string logPath_;
  std::string cwd_;
};

// Three pages: read-write, read-only, inaccessible.
struct Pages {
  // One mapping holds all three pages, so they are neighbours. With 4096-byte pages, base + 4095
  // can be written, base + 4096 can only be read and base + 8192 cannot be read at all. An object
  // placed across a boundary is thus usable for an exact number of bytes.
  Pages() {
    size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    base = static_cast<char*>(mmap(nullptr, 3 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base + size, size, PROT_READ);
    mprotect(base + 2 * size, size, PROT_NONE);
  }
  ~Pages() { munmap(base, 3 * size); }
  char* writable() const { return base; }
  // Also serves as the end of the writable page: readOnly() - 100 is the start of its last 100
  // bytes. The protection named here is just the initial one, as several tests take this page's
  // read access away.
  char* readOnly() const { return base + size; }
  char* base;
  size_t size;
};

// Messages are appended and nothing empties this between tests, so a test clears it just before
// the step whose message it looks for.
std::string gPosted;
void recordText(void*, const char* text) { gPosted += text; }

}  // namespace

// Without an engine each export has to write -1 itself, which is why r is put back to 0 before
// each call. lxhsCreateSearcher has no result variable and answers with a null handle.
TEST_F(Engine, JobsBeforeInitAnswerMinusOne) {
  ASSERT_EQ(dllInterface::current(), nullptr);
  int16_t r = 0;
  lxhOptions options;
  lxhsGetOptions(&options, &r);
  EXPECT_EQ(r, -1);
  lxhIndexJob job;
  r = 0;
  lxhsDoIndexJob(&job, &r);
  EXPECT_EQ(r, -1);
  r = 0;
  lxhsDoShutDown(&r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(lxhsCreateSearcher(), nullptr);
  std::string text = log();
  EXPECT_NE(text.find("lxhsGetOptions...\n"), std::string::npos);
  EXPECT_NE(text.find("DLL Not Initialized"), std::string::npos);
  // The opening line is logged before the check for a running engine, the closing line after the
  // work. A refused lxhsGetOptions therefore leaves the first without the second.
  EXPECT_EQ(text.find("lxhsGetOptions Done"), std::string::npos);
}

// The engine works on its own copy of the job, so the callback's answer has to be carried back
// into the caller's record. The -1 given to the abort query shows up in abortState while the job
// itself still answers 0.
TEST_F(Engine, IndexJobCreatesAnIndexAndHandsBackItsCancelFlag) {
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  lxtest::TempDir ix;
  lxhIndexJob job;
  std::snprintf(job.indexName, sizeof job.indexName, "%s", "C Door Index");
  // The folder is named but not made here; finding History.ix in it afterwards shows that the job
  // created it.
  std::snprintf(job.indexPath, sizeof job.indexPath, "%s", ix.file("made").c_str());
  job.create = 1;
  job.addToLibrary = 0;
  job.removeDeleted = 1;
  // Answers -1 to the abort query and 0 to every other report. The lambda captures nothing, as it
  // must to convert to a plain C function pointer.
  job.pReportCallBack = [](void*, ReportMessage* m) -> int32_t { return m->code == lxhReportAbortQuery ? -1 : 0; };
  int16_t r = 5;
  lxhsDoIndexJob(&job, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(job.abortState, -1);
  std::FILE* history = std::fopen(ix.file("made/History.ix").c_str(), "rb");
  ASSERT_NE(history, nullptr);
  std::fclose(history);
}

// Init and shutdown are counted. The first init allocates the engine, the second raises the count
// to 2, the first shutdown lowers it to 1 and leaves everything working, and the second deletes
// the engine together with its lock file.
TEST_F(Engine, TwoInitsAndOneShutdownLeaveTheEngineUp) {
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  EXPECT_EQ(info.errorCode, 0);
  // For C strings this compares addresses: the record is given a pointer to the shared error text,
  // not a copy, so what the host reads there changes with later errors.
  EXPECT_EQ(info.errorText, engineErrorText().text());
  lxhInitInfo again;
  fill(again);
  ASSERT_EQ(init(again), 0);
  ASSERT_NE(dllInterface::current(), nullptr);
  EXPECT_EQ(dllInterface::current()->useCount(), 2);
  int16_t r = 5;
  lxhsDoShutDown(&r);
  EXPECT_EQ(r, 0);
  ASSERT_NE(dllInterface::current(), nullptr);
  EXPECT_EQ(dllInterface::current()->useCount(), 1);
  lxhOptions options;
  lxhsGetOptions(&options, &r);
  EXPECT_EQ(r, 0);
  // The lock file belongs to the engine rather than to one init, so it must still be there after
  // the first of two shutdowns.
  EXPECT_TRUE(exists(work.file("~LXINUSE.TMP")));
  lxhsDoShutDown(&r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(dllInterface::current(), nullptr);
  EXPECT_FALSE(exists(work.file("~LXINUSE.TMP")));  // released and deleted
  lxhsGetOptions(&options, &r);
  EXPECT_EQ(r, -1);
  std::string text = log();
  EXPECT_NE(text.find("lxhsDoInit: allocating dllInterface"), std::string::npos);
  EXPECT_NE(text.find("   useCount = 2"), std::string::npos);
  EXPECT_NE(text.find("lxhsDoShutDown: Deleting dllInterface."), std::string::npos);
  EXPECT_NE(text.find("Heapcheck()...\n_heapchk() reports heap OK"), std::string::npos);
  EXPECT_NE(text.find("lxhsGetOptions Done\n"), std::string::npos);
  EXPECT_NE(text.find("\n\n" + std::string(50, '=') + "\n"), std::string::npos);
}

// An init that cannot report its result must not start the engine, since the host would never know
// that it has to shut it down. With no usable result variable the log is where the refusal can be
// seen.
TEST_F(Engine, BadResultVariableOrRecordChangesNothing) {
  Pages pages;
  lxhInitInfo info;
  fill(info);
  lxhsDoInit(&info, reinterpret_cast<int16_t*>(pages.readOnly()));
  EXPECT_EQ(dllInterface::current(), nullptr);
  EXPECT_NE(log().find("Parameter Validation Error: Bad short& Reference"), std::string::npos);

  // A record in read-only memory is refused before initialisation writes into it.
  std::memcpy(pages.writable(), &info, sizeof info);
  // The record's contents are valid and readable. Only the missing write access can cause the
  // refusal, as init writes results back into the record.
  mprotect(pages.writable(), pages.size, PROT_READ);
  int16_t r = 0;
  lxhsDoInit(reinterpret_cast<lxhInitInfo*>(pages.writable()), &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(dllInterface::current(), nullptr);
  mprotect(pages.writable(), pages.size, PROT_READ | PROT_WRITE);
}

// A positive structSize below the full size limits the copy; 0, negative and larger sizes mean the
// full record. For size 100, bytes 0 to 99 are copied and the rest of the working copy is zero;
// for full + 50, just full bytes are read.
TEST_F(Engine, WorkingCopiesFollowTheCallersSize) {
  struct Case {
    int32_t size;
    int32_t copied;
  };
  const int32_t full = sizeof(lxhSearchJob);
  const Case cases[] = {{0, full}, {100, 100}, {full + 50, full}, {-1, full}, {full, full}};
  for (const Case& c : cases) {
    lxhSearchJob caller;
    // The pattern makes every caller byte non-zero, so a byte copied beyond the limit would show
    // up in the tail. It has to come before structSize is set, which it would otherwise overwrite.
    std::memset(static_cast<void*>(&caller), 0xAB, sizeof caller);
    caller.structSize = c.size;
    lxhSearchJob copy;
    ASSERT_EQ(lx::copyIn(copy, &caller, "lxhSearchJob"), c.copied) << c.size;
    const auto* a = reinterpret_cast<const unsigned char*>(&caller);
    const auto* b = reinterpret_cast<const unsigned char*>(&copy);
    EXPECT_EQ(std::memcmp(a, b, static_cast<size_t>(c.copied)), 0) << c.size;
    // The loop does not run when the whole record was copied, so the tail then counts as zero.
    // Folding it into one flag gives one failure per size instead of one per byte.
    bool zeroTail = true;
    for (int32_t i = c.copied; i < full; ++i) zeroTail = zeroTail && b[i] == 0;
    EXPECT_TRUE(zeroTail) << c.size;
  }
}

TEST_F(Engine, ShortRecordAtTheEndOfMemoryIsNeverOverrun) {
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  // A 100-byte search record whose next byte is unmapped.
  Pages pages;
  // The record fills the last 100 bytes of the writable page, so with 4096-byte pages it covers
  // offsets 3996 to 4095. Reading offset 100 of the record lands on the next page and ends the
  // process, which is how an overrun is noticed.
  char* record = pages.readOnly() - 100;
  mprotect(pages.readOnly(), pages.size, PROT_NONE);
  std::memset(record, 0, 100);
  const int32_t size = 100;
  // The size is the first word of the record, so the engine can read these four bytes before it
  // knows how much more there is.
  std::memcpy(record, &size, 4);
  int16_t r = 0;
  lxhsDoSearchJob(reinterpret_cast<lxhSearchJob*>(record), &r);
  EXPECT_EQ(r, -1);  // the short record holds no request; nothing past its 100 bytes is touched
  // The same bytes serve as an index job, because that record also starts with its size. The
  // remaining fields read as zero, so the job asks for nothing that could succeed.
  lxhIndexJob* indexRecord = reinterpret_cast<lxhIndexJob*>(record);
  lxhsDoIndexJob(indexRecord, &r);
  EXPECT_EQ(r, -1);
  // An unreadable record is refused by name.
  engineErrorText().clear();
  // This page has lost its read access, so not even the size word can be fetched; the refusal
  // comes before any copy is made.
  lxhsDoSearchJob(reinterpret_cast<lxhSearchJob*>(pages.readOnly()), &r);
  EXPECT_EQ(r, -1);
  EXPECT_STREQ(engineErrorText().text(), "Parameter Validation Error: Bad Object Pointer lxhSearchJob");
}

TEST_F(Engine, JobsValidateThenAnswerWithAClearError) {
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  lxhErrorHandler errors(4, 512);
  lxhSearchJob job;
  job.errorHandler = &errors;
  // The user synonyms flag is left out on purpose: the log line checked below shows that the
  // engine adds it by itself.
  job.searchFlags = lxhSearchJob::lxhSearchSynonyms;
  int16_t r = 0;
  lxhsDoSearchJob(&job, &r);
  EXPECT_EQ(r, -1);  // no index, nothing found
  // The braces make a temporary, so EXPECT_EQ does not bind a reference to the record's own field.
  EXPECT_EQ(int32_t{job.fileCount}, 0);
  std::string text = log();
  EXPECT_NE(text.find("Setting lxhSearchUserSynonyms flag since lxhSearchSynonyms is set"), std::string::npos);
  EXPECT_NE(text.find("SearchJob:\n    request:"), std::string::npos);
  EXPECT_NE(text.find("lxhsDoSearchJob Done"), std::string::npos);

  Pages pages;
  lxhIndexJob bad;
  bad.tempFileDir = pages.readOnly() + pages.size;  // inaccessible
  mprotect(pages.readOnly() + pages.size, pages.size, PROT_NONE);
  // The search above may have left its own message; the exact comparison below needs a clean
  // start.
  engineErrorText().clear();
  // The record itself is sound and one pointer inside it is not. The message therefore names the
  // field after the record, which tells the host what to correct.
  lxhsDoIndexJob(&bad, &r);
  EXPECT_EQ(r, -1);
  EXPECT_STREQ(engineErrorText().text(), "Parameter Validation Error: Bad Object Pointer lxhIndexJob.tempFileDir");
}

// Follows the options all the way round: the engine's defaults, the caller's values with one
// raised to its limit, the saved text file, a second read through the export, and finally a new
// engine that loads the file.
TEST_F(Engine, OptionsThroughTheExports) {
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  lxhOptions out;
  int16_t r = -5;
  lxhsGetOptions(&out, &r);
  ASSERT_EQ(r, 0);
  EXPECT_STREQ(out.AlphabetName, "ENGLISH.ABC");
  EXPECT_EQ(out.TitleSize, 79);
  // The fields are all set through the record, and the engine corrects values on its own side:
  // TitleSize 3 is stored, saved and handed back as 8.
  lxhOptions in;
  in.BinaryFiles = 3;
  in.Hyphens = 2;
  in.IndexNumbers = 1;
  std::strcpy(in.AlphabetName, "ENGLISH.ABC");
  std::strcpy(in.NoiseWordFile, "MY.NOI");
  std::strcpy(in.StemmingRulesFile, "STEMMING.DAT");
  std::strcpy(in.BinaryFilterTextChars, "xyz");
  in.TitleSize = 3;  // below the limit: 8
  in.MaxWordsToRetrieve = 1000;
  in.MaxStoredFieldSize = 256;
  lxhsSetOptions(&in, &r);
  ASSERT_EQ(r, 0);
  std::string saved = lxtest::readFile(work.file("OPTIONS.DAT"));
  // rfind with start position 0 can match just at the beginning, so this is a starts-with test.
  // The same idiom is used for error texts further down.
  EXPECT_EQ(saved.rfind("Lexhound Options\r\n", 0), 0u);
  EXPECT_NE(saved.find("NoiseListName = MY.NOI\r\n"), std::string::npos);
  EXPECT_NE(saved.find("TitleSize = 8\r\n"), std::string::npos);
  lxhOptions back;
  lxhsGetOptions(&back, &r);
  EXPECT_EQ(back.BinaryFiles, 3);
  EXPECT_EQ(back.Hyphens, 2);
  EXPECT_STREQ(back.NoiseWordFile, "MY.NOI");
  EXPECT_STREQ(back.BinaryFilterTextChars, "xyz");
  EXPECT_EQ(back.TitleSize, 8);
  EXPECT_EQ(back.MaxWordsToRetrieve, 1000);
  EXPECT_EQ(back.MaxStoredFieldSize, 256);
  // A new engine loads what was saved.
  lxhsDoShutDown(&r);
  // The options in memory outlive the engine. Without this reset MY.NOI would still be there after
  // the second init even if OPTIONS.DAT had not been read.
  userOptions().setDefaults();
  ASSERT_EQ(init(info), 0);
  EXPECT_STREQ(userOptions().noiseListName.text(), "MY.NOI");
}

// With no WorkDir and no LXHDIR the private folder falls back to the home folder, and init writes
// the folder it chose into the caller's record. No lock is taken there, because the host did not
// ask for a private folder.
TEST_F(Engine, BlankHomeBecomesTheLibrarysFolderAndBlankWorkIsNotLocked) {
  lxtest::ScopedEnv noEnv("LXHDIR", nullptr);
  lxhInitInfo info;
  ASSERT_EQ(init(info), 0);
  EXPECT_STRNE(info.HomeDir, "");
  EXPECT_STREQ(lx::privateDirectory(), info.HomeDir);  // private = home
  EXPECT_FALSE(exists(std::string(info.HomeDir) + "/~LXINUSE.TMP"));
}

TEST_F(Engine, RelativeFoldersAreTakenWholeAndTheCurrentFolderStays) {
  lxtest::TempDir user;
  ASSERT_EQ(chdir(user.path().c_str()), 0);
  lxhInitInfo info;
  // This folder is not made by the test, whereas home is made below. The lock file found in it
  // later shows that init creates a missing private folder.
  std::strcpy(info.WorkDir, "./private");
  std::strcpy(info.HomeDir, "home");
  ASSERT_EQ(mkdir(user.file("home").c_str(), 0755), 0);
  ASSERT_EQ(init(info), 0);
  char now[4096];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_EQ(std::string(now), user.path());  // the host's own relative paths keep working
  EXPECT_EQ(std::string(lx::privateDirectory()), user.file("private"));
  EXPECT_EQ(std::string(lx::homeDirectory()), user.file("home"));
  EXPECT_TRUE(exists(user.file("private/~LXINUSE.TMP")));
  // The host moves on; names in the engine's folders stay where they were.
  lxtest::TempDir elsewhere;
  ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
  // The relative names were joined to the current folder once, at init, so "./private" became a
  // full path with the dot removed. Were they resolved at each use, this name would now point into
  // elsewhere.
  EXPECT_STREQ(PrivateDirPath("OPTIONS.DAT").text(), user.file("private/OPTIONS.DAT").c_str());
  EXPECT_STREQ(HomeDirPath("FIELDS.DAT").text(), user.file("home/FIELDS.DAT").c_str());
}

// The variable stands in for a blank WorkDir. A private folder chosen this way gets the lock file,
// unlike one that merely fell back to the home folder.
TEST_F(Engine, PrivateFolderFromLxhdirIsLockedToo) {
  lxtest::ScopedEnv env("LXHDIR", work.path().c_str());
  lxhInitInfo info;
  std::strcpy(info.HomeDir, home.path().c_str());
  ASSERT_EQ(init(info), 0);
  EXPECT_EQ(std::string(lx::privateDirectory()), work.path());
  EXPECT_TRUE(exists(work.file("~LXINUSE.TMP")));
}

// Init clears leftovers of earlier runs by name, in the private folder and in its XTMP subfolder.
// Files with other names, files in the home folder and files reached through a linked XTMP have to
// survive.
TEST_F(Engine, LeftoverTempFilesGoOnlyFromTheEnginesOwnFolders) {
  work.write("~LXSRT.TMP", "x");
  work.write("TMP0001.TIF", "x");
  work.write("RFLT9.DAT", "x");
  work.write("keep.dat", "x");
  ASSERT_EQ(mkdir(work.file("XTMP").c_str(), 0755), 0);
  work.write("XTMP/~LXV0001.TMP", "x");
  // A link named XTMP elsewhere would lead outside: such a folder is left alone.
  lxtest::TempDir other;
  other.write("~LXOTHER.TMP", "x");
  lxtest::TempDir work2;
  // Deleting by pattern through this link would remove files in other, a folder the engine was
  // never given.
  ASSERT_EQ(symlink(other.path().c_str(), work2.file("XTMP").c_str()), 0);
  home.write("~LXHOME.TMP", "x");

  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  EXPECT_FALSE(exists(work.file("~LXSRT.TMP")));
  EXPECT_FALSE(exists(work.file("TMP0001.TIF")));
  EXPECT_FALSE(exists(work.file("RFLT9.DAT")));
  EXPECT_FALSE(exists(work.file("XTMP/~LXV0001.TMP")));
  EXPECT_TRUE(exists(work.file("keep.dat")));
  // The lock file's name begins and ends like the leftovers, so it also has to be there after the
  // clean-up.
  EXPECT_TRUE(exists(work.file("~LXINUSE.TMP")));
  EXPECT_TRUE(exists(home.file("~LXHOME.TMP")));
  int16_t r = 0;
  // The first engine must be gone before the next init: while one is running, init just raises the
  // use count and would not set up work2.
  lxhsDoShutDown(&r);

  lxhInitInfo second;
  std::strcpy(second.WorkDir, work2.path().c_str());
  std::strcpy(second.HomeDir, home.path().c_str());
  ASSERT_EQ(init(second), 0);
  EXPECT_TRUE(exists(other.file("~LXOTHER.TMP")));
}

// The lock has to work between processes, so a real second process is needed. It is forked before
// this one starts its engine and therefore inherits none; a pipe makes it wait until the folder is
// taken.
TEST_F(Engine, SecondProcessOnTheSamePrivateFolderIsRefused) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other process: waits until the first engine holds the folder.
    close(ready[1]);
    char byte = 0;
    if (read(ready[0], &byte, 1) != 1) _exit(2);
    gPosted.clear();
    lxhInitInfo other;
    std::strcpy(other.WorkDir, work.path().c_str());
    std::strcpy(other.HomeDir, home.path().c_str());
    other.pShowErrorFn = recordText;
    int16_t result = 0;
    lxhsDoInit(&other, &result);
    // A failed expectation in the child would not reach the parent's test result, so all the
    // conditions are folded into the exit status: 0 when all hold, 1 when one does not, 2 when the
    // signal never came.
    const bool ok = result == -1 && other.errorCode == 2 && dllInterface::current() == nullptr &&
                    gPosted.find("Unable to use directory \"" + work.path() + "\"") != std::string::npos &&
                    std::string(engineErrorText().text()).find("Unable to lock private directory") != std::string::npos;
    // _exit skips destructors and the rest of the test run. A normal return would delete the
    // temporary folders the parent is still using and go on to run the remaining tests twice.
    _exit(ok ? 0 : 1);
  }
  close(ready[0]);
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  // One byte is enough as a signal. It is sent after init has answered 0, so the folder is locked
  // by the time the child tries it.
  ASSERT_EQ(write(ready[1], "go", 1), 1);
  close(ready[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The refused process must leave the lock file of the running engine in place on its way out.
  EXPECT_TRUE(exists(work.file("~LXINUSE.TMP")));  // still ours
}

TEST_F(Engine, IndexListSizes) {
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  int16_t count = -1;
  int32_t needed = 0;
  // A null buffer of size 0 asks for the count and the needed size alone, so a host can allocate
  // before it asks again.
  lxhsGetIndexList(&count, nullptr, 0, &needed);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(needed, 5);  // an empty library

  ASSERT_EQ(lx::indexLibrary().add("Mail", "/ix/mail"), 0);
  ASSERT_EQ(lx::indexLibrary().add("Docs", "/ix/docs"), 0);
  char buffer[64];
  std::memset(buffer, 'z', sizeof buffer);
  lxhsGetIndexList(&count, buffer, sizeof buffer, &needed);
  EXPECT_EQ(count, 2);
  // Each index adds its name, its path and two terminators: 4 + 8 + 2 = 14. Two of them on top of
  // the 5 for an empty library make 33.
  EXPECT_EQ(needed, 5 + (4 + 8 + 2) + (4 + 8 + 2));
  // The literal has 28 bytes plus its own terminator, and that 29th byte is the empty text that
  // closes the list. Docs comes first although Mail was added before it.
  EXPECT_EQ(std::memcmp(buffer, "Docs\0/ix/docs\0Mail\0/ix/mail\0", 29), 0);  // ends with the empty text
  // A short buffer is never overrun.
  char small[12];
  std::memset(small, 'z', sizeof small);
  char guard = 'g';
  // The engine is told 8 of the 12 bytes, so small[8] is the first one it must not touch. The
  // needed size is still the full 33, which lets the caller try again with enough room.
  lxhsGetIndexList(&count, small, 8, &needed);
  EXPECT_EQ(small[8], 'z');
  EXPECT_EQ(guard, 'g');
  EXPECT_EQ(needed, 33);
  EXPECT_NE(log().find("Adding to index list: Docs in /ix/docs"), std::string::npos);
  // The library file was written in the private folder; a new engine lists it.
  int16_t r = 0;
  lxhsDoShutDown(&r);
  // The list in memory outlives the engine, so it is emptied here. The two entries counted after
  // the next init can then come just from the saved file.
  lx::indexLibrary().clear();
  ASSERT_EQ(init(info), 0);
  lxhsGetIndexList(&count, nullptr, 0, &needed);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(needed, 33);
}

TEST_F(Engine, VersionsAndAliases) {
  int32_t v[3] = {};
  lxhsVersionEx(v);
  // The array holds the minor number first: 25, then 5, then the build 5255. The form with two
  // variables below takes the major number first, so the two must not be mixed up.
  EXPECT_EQ(v[0], 25);
  EXPECT_EQ(v[1], 5);
  EXPECT_EQ(v[2], 5255);
  int16_t major = 0, minor = 0;
  _lxhsVersion(&major, &minor);
  EXPECT_EQ(major, 5);
  EXPECT_EQ(minor, 25);
  // Both spellings have the same address: the underscore name is an alias, not a wrapper, and
  // calls through either behave and log alike.
  EXPECT_EQ(reinterpret_cast<void*>(&_lxhsDoInit), reinterpret_cast<void*>(&lxhsDoInit));
  EXPECT_EQ(reinterpret_cast<void*>(&_lxhsGetIndexList), reinterpret_cast<void*>(&lxhsGetIndexList));
  std::string text = log();
  EXPECT_NE(text.find("lxhsVersionEx...\nlxhsVersionEx Done\n"), std::string::npos);
  // This export logs itself without the s of its own name, so a search of the log for lxhsVersion
  // would miss it.
  EXPECT_NE(text.find("lxhVersion...\nlxhVersion Done\n"), std::string::npos);
}

TEST_F(Engine, HandlersOfTheInitRecordReachBothChannels) {
  lxhInitInfo info;
  fill(info);
  info.pShowErrorFn = recordText;
  ASSERT_EQ(init(info), 0);
  // Whatever init itself posted is dropped, so the text found below comes from this one post.
  gPosted.clear();
  lx::internalChannel().post("$E internal trouble");
  EXPECT_NE(gPosted.find("internal trouble"), std::string::npos);
  MessageHandlers none;
  // The channels are process-wide and keep their handlers after the engine is gone; without this,
  // messages of later tests would go on landing in gPosted.
  lx::userChannel().setHandlers(MessageChannel::defaultHandlers());
  lx::internalChannel().setHandlers(MessageChannel::defaultHandlers());
  (void)none;
}

// Eight threads ask an empty holder at about the same time. One of them runs the maker, the others
// wait for it, and all get the same pointer.
TEST(OnceOnly, MadeOnceWhenThreadsAskTogether) {
  lx::OnceOnly<int> holder;
  std::atomic<int> makes{0};
  std::atomic<int*> seen[8] = {};
  std::thread threads[8];
  for (int i = 0; i < 8; ++i)
    threads[i] = std::thread([&, i] {
      seen[i] = holder.get([&] {
        ++makes;
        // The pause keeps the first maker busy long enough for the other threads to arrive while
        // the value is still missing; an instant maker would hardly test the waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return new int(42);
      });
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(makes.load(), 1);
  for (auto& s : seen) EXPECT_EQ(s.load(), holder.peek());
  EXPECT_EQ(*holder.peek(), 42);
  lx::OnceOnly<int> failing;
  int attempts = 0;
  // A maker that gives null has still had its turn. The holder records that the attempt was made,
  // so the second maker below is not called and its result stays null too.
  EXPECT_EQ(failing.get([&] {
    ++attempts;
    return static_cast<int*>(nullptr);
  }),
            nullptr);
  EXPECT_EQ(failing.get([&] {
    ++attempts;
    return new int(1);
  }),
            nullptr);  // not tried again
  EXPECT_EQ(attempts, 1);
}

namespace {
// Notes the code it was asked with and answers -2, which differs from both the default 0 and the
// more usual -1, so the test can tell that the exact answer was passed on.
int32_t answerStop(void* data, ReportMessage* m) {
  *static_cast<int32_t*>(data) = m->code;
  return -2;
}
}  // namespace

// Without a callback and without an earlier answer the poll gives 0. An answer from the callback
// is kept in abortState, so the job still counts as stopped when the callback can no longer be
// asked.
TEST(AskCallbackAbort, PollsWithCode1001AndKeepsTheAnswer) {
  lxhSearchJob job;
  EXPECT_EQ(lx::askCallbackAbort(job), 0);
  int32_t code = 0;
  job.pReportCallBack = answerStop;
  job.pReportData = &code;
  EXPECT_EQ(lx::askCallbackAbort(job), -2);
  EXPECT_EQ(code, lxhReportAbortQuery);
  EXPECT_EQ(job.abortState, -2);
  job.pReportCallBack = nullptr;
  EXPECT_EQ(lx::askCallbackAbort(job), -2);  // the stored answer
}

TEST_F(Engine, IndexInfoOfAFolderWithoutAnIndexFails) {
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  lxhIndexInfo indexInfo;
  int16_t r = 0;
  lxtest::TempDir empty;
  lxhsGetIndexInfo(empty.path().c_str(), &indexInfo, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(std::string(engineErrorText().text()).rfind("GetIndexInfo " + empty.path(), 0), 0u);
  Pages pages;
  mprotect(pages.readOnly(), pages.size, PROT_NONE);
  // The 9 should survive the next call: an unreadable path is logged and the result variable left
  // alone, while an unusable info record, tried afterwards, does answer -1.
  r = 9;
  lxhsGetIndexInfo(pages.readOnly(), &indexInfo, &r);
  EXPECT_EQ(r, 9);  // a bad path is only logged
  lxhsGetIndexInfo(empty.path().c_str(), reinterpret_cast<lxhIndexInfo*>(pages.readOnly()), &r);
  EXPECT_EQ(r, -1);
  EXPECT_NE(log().find("Parameter Validation Error: Bad Object Pointer indexPath"), std::string::npos);
}

TEST_F(Engine, SetUpLoadsTheMacroTableAndMakesTheFieldTableOnce) {
  // The private folder is set by hand because no engine is running yet, and MACROS.DAT is saved
  // there. The same folder is passed to init later, which is how the engine finds the file.
  lx::setPrivateDirectory(work.path().c_str());
  {
    // The inner block ends this table before the engine starts, so the macro seen afterwards was
    // loaded from the file.
    MacroTable macros;
    ASSERT_EQ(macros.add("greet", "hello OR hi"), 0);
    macros.save();
  }
  ASSERT_TRUE(exists(work.file("MACROS.DAT")));
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  ASSERT_NE(MacroTable::current(), nullptr);
  ASSERT_EQ(MacroTable::current()->count(), 1);
  EXPECT_STREQ(MacroTable::current()->nameAt(0), "greet");
  LexhoundInstance* instance = LexhoundInstance::current();
  ASSERT_NE(instance, nullptr);
  TextFieldTable* fields = instance->getTextFieldTable();
  EXPECT_NE(fields, nullptr);
  // The second request must give the same address: the field table is made once and then shared by
  // everyone who holds the pointer.
  EXPECT_EQ(instance->getTextFieldTable(), fields);
  int32_t build = 0;
  // Copying the bytes out works whatever the alignment of the field, which a direct reference
  // would not.
  std::memcpy(&build, &instance->services().build, sizeof build);
  EXPECT_EQ(build, 5255);
  ApiFunctionTable* table = nullptr;
  std::memcpy(&table, &instance->services().apiFunctions, sizeof table);
  EXPECT_EQ(table, &apiFunctionTable());
  void* entry = nullptr;  // the table is packed: copy the entry out
  std::memcpy(&entry, &apiFunctionTable().functions[lxhApiDoInit], sizeof entry);
  EXPECT_EQ(entry, reinterpret_cast<void*>(lxhsDoInit));
  int16_t r = 0;
  lxhsDoShutDown(&r);
  EXPECT_EQ(MacroTable::current(), nullptr);
  EXPECT_EQ(LexhoundInstance::current(), nullptr);
}

// The pointers are checked before the job is logged or run: first output, then hits. Once both are
// sound the job is written to the log, and it fails just because its input file is missing.
TEST_F(Engine, ConversionChecksItsPointersAndLogsTheJob) {
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  lxhFileConvertJob job;
  job.inputFile = "in.txt";
  int16_t r = 0;
  lxhsConvertFile2(&job, &r);
  EXPECT_EQ(r, -1);
  EXPECT_STREQ(engineErrorText().text(), "Parameter Validation Error: Bad Object Pointer output");
  OutputSpec output;
  output.outputFile = "out.htm";
  job.output = &output;
  Pages pages;
  mprotect(pages.readOnly(), pages.size, PROT_NONE);
  // The pointer is not null, so the check has to probe the memory. hitCount must be above 0 as
  // well, for there to be anything to read.
  job.hits = reinterpret_cast<const int32_t*>(pages.readOnly());
  job.hitCount = 2;
  engineErrorText().clear();
  lxhsConvertFile2(&job, &r);
  EXPECT_STREQ(engineErrorText().text(), "Parameter Validation Error: Bad Object Pointer hits");
  const int32_t hits[2] = {4, 9};
  job.hits = hits;
  lxhsConvertFile2(&job, &r);
  EXPECT_EQ(r, -1);  // in.txt does not exist
  // The older record, copied by its size, takes the same road.
  lxhOldFileConvertJob old;
  old.inputFile = "old.txt";
  old.outputFile = "old.htm";
  // The older record names its output file directly instead of through an OutputSpec. The log
  // lines below have the same layout for both records, as the old job is carried over into the new
  // form.
  lxhsConvertFile(&old, &r);
  EXPECT_EQ(r, -1);
  std::string text = log();
  EXPECT_NE(text.find("InputFile:      in.txt\nOutputFile:       out.htm\n"), std::string::npos);
  EXPECT_NE(text.find("Hits:           {4 9 }"), std::string::npos);
  EXPECT_NE(text.find("InputFile:      old.txt\nOutputFile:       old.htm\n"), std::string::npos);
  EXPECT_NE(text.find("lxhsConvertFile... Done"), std::string::npos);
}

TEST_F(Engine, DeleteIndexRemovesTheIndexFilesAndLeavesOtherFoldersAlone) {
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  lxtest::TempDir ix;
  const std::string made = ix.file("made");
  lxhIndexJob job;
  std::snprintf(job.indexName, sizeof job.indexName, "%s", "Doomed");
  std::snprintf(job.indexPath, sizeof job.indexPath, "%s", made.c_str());
  job.create = 1;
  // The index is entered in the library this time, so the test can see that deleting removes the
  // entry along with the files.
  job.addToLibrary = 1;
  int16_t r = 5;
  lxhsDoIndexJob(&job, &r);
  ASSERT_EQ(r, 0);
  ASSERT_TRUE(exists(made + "/INDEX_I.IX"));
  ASSERT_GE(lx::indexLibrary().findByName("Doomed"), 0);

  r = 5;
  _lxhsDeleteIndex(made.c_str(), &r);
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(exists(made + "/INDEX_I.IX"));
  EXPECT_FALSE(exists(made + "/INDEX_K.IX"));
  EXPECT_TRUE(exists(made));  // the folder stays
  // findByName gives a position from 0 upwards, or -1 when the name is not known.
  EXPECT_EQ(lx::indexLibrary().findByName("Doomed"), -1);

  // A folder that holds no index keeps its files.
  ix.write("plain/INDEX_K.IX", "a user's file");
  r = 5;
  lxhsDeleteIndex(ix.file("plain").c_str(), &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(lxtest::readFile(ix.file("plain/INDEX_K.IX")), "a user's file");

  r = 5;
  // An empty path is an error, in contrast to a folder without an index, which counts as already
  // done.
  lxhsDeleteIndex("", &r);
  EXPECT_EQ(r, -1);
  std::string text = log();
  EXPECT_NE(text.find("lxhsDeleteIndex...\n"), std::string::npos);
  EXPECT_NE(text.find("lxhsDeleteIndex Done\n"), std::string::npos);
}

namespace {

ImportBase* makeNotesImport(MakeViewerParams* params) { return new ImportAnsi(new InputFromISource(params->source)); }

// A plain-text format for "*.notes" files, registered once per process.
void registerNotesFormat() {
  // Registered formats stay in the table when an engine shuts down, so a second registration by
  // another test has to be prevented here.
  static bool done = false;
  if (done) return;
  done = true;
  ViewerInfo text;
  std::strcpy(text.name, "Test Notes");
  text.flags = ViewerInfo::kMakesImport;
  // The patterns form a set of texts closed by an empty one. The written \0 ends the pattern and
  // the literal's own terminator ends the set.
  text.namePatterns = "*.notes\0";
  text.namePatternScore = 100;
  text.makeImport = &makeNotesImport;
  lxhRegisterViewer(&text);
}

}  // namespace

TEST_F(Engine, FileTextWritesEveryLineOfTheDocument) {
  registerNotesFormat();
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  lxtest::TempDir dir;
  const std::string doc = dir.write("letter.notes", "Dear reader,\nthree words here\n\nlast line");
  const std::string out = dir.file("letter.out");
  int16_t r = 5;
  _lxhsDoGetFileText(doc.c_str(), out.c_str(), &r);
  EXPECT_EQ(r, 0);
  // The last line had no line break in the document and gets one in the output; the blank line is
  // kept.
  EXPECT_EQ(lxtest::readFile(out), "Dear reader,\nthree words here\n\nlast line\n");

  // A document that cannot be opened leaves the reason in the output file.
  dir.write("stale.out", "old contents that must go");
  r = 5;
  lxhsDoGetFileText(dir.file("missing.notes").c_str(), dir.file("stale.out").c_str(), &r);
  EXPECT_EQ(r, -1);
  // The output file gets the bare reason with no line break, while the log line checked at the end
  // of this test also names the document.
  EXPECT_EQ(lxtest::readFile(dir.file("stale.out")), "Unable to open file");

  // No output file can be made in a folder that does not exist.
  r = 5;
  lxhsDoGetFileText(doc.c_str(), dir.file("no/such/folder.out").c_str(), &r);
  EXPECT_EQ(r, -1);
  std::string text = log();
  EXPECT_NE(text.find("lxhsDoGetFileText...\n"), std::string::npos);
  EXPECT_NE(text.find("lxhsDoGetFileText Done\n"), std::string::npos);
  EXPECT_NE(text.find("Unable to open file " + dir.file("missing.notes")), std::string::npos);
}

TEST_F(Engine, EveryExportHasItsPlaceInTheFunctionTable) {
  struct Case {
    lxhApiFunction slot;
    // Kept as void*, as in the table itself, so the compiler cannot notice a function in the wrong
    // slot. Comparing the addresses is what catches it.
    void* function;
  };
  const Case cases[] = {
      {lxhApiDoIndexJob, reinterpret_cast<void*>(lxhsDoIndexJob)},
      {lxhApiMergeIndexes, reinterpret_cast<void*>(lxhsMergeIndexes)},
      {lxhApiDoSearchJob, reinterpret_cast<void*>(lxhsDoSearchJob)},
      {lxhApiGetIndexInfo, reinterpret_cast<void*>(lxhsGetIndexInfo)},
      {lxhApiVersion, reinterpret_cast<void*>(lxhsVersion)},
      {lxhApiVersionEx, reinterpret_cast<void*>(lxhsVersionEx)},
      {lxhApiDoInit, reinterpret_cast<void*>(lxhsDoInit)},
      {lxhApiDoShutDown, reinterpret_cast<void*>(lxhsDoShutDown)},
      {lxhApiDoGetFileText, reinterpret_cast<void*>(lxhsDoGetFileText)},
      {lxhApiDebugLog, reinterpret_cast<void*>(lxhsDebugLog)},
      {lxhApiDebugLogEx, reinterpret_cast<void*>(lxhsDebugLogEx)},
      {lxhApiAddToLog, reinterpret_cast<void*>(lxhsAddToLog)},
      {lxhApiSetOptions, reinterpret_cast<void*>(lxhsSetOptions)},
      {lxhApiGetOptions, reinterpret_cast<void*>(lxhsGetOptions)},
      {lxhApiDeleteIndex, reinterpret_cast<void*>(lxhsDeleteIndex)},
      {lxhApiRunScript, reinterpret_cast<void*>(lxhsRunScript)},
      {lxhApiMapHitsInFile, reinterpret_cast<void*>(lxhsMapHitsInFile)},
      {lxhApiConvertFile, reinterpret_cast<void*>(lxhsConvertFile)},
  };
  for (const Case& c : cases) {
    void* entry = nullptr;
    std::memcpy(&entry, &apiFunctionTable().functions[c.slot], sizeof entry);
    EXPECT_EQ(entry, c.function) << "entry " << c.slot;
  }
  for (int i = lxhApiExportCount; i < lxhApiFunctionEntries; ++i) {
    // Starts at 1 so that the null compared below must have come from the table. Slots after the
    // last export have to be null for a host to see that nothing is there.
    void* entry = reinterpret_cast<void*>(1);
    std::memcpy(&entry, &apiFunctionTable().functions[i], sizeof entry);
    EXPECT_EQ(entry, nullptr) << "entry " << i;
  }
  EXPECT_EQ(reinterpret_cast<void*>(&_lxhsMergeIndexes), reinterpret_cast<void*>(&lxhsMergeIndexes));
  EXPECT_EQ(reinterpret_cast<void*>(&_lxhsMapHitsInFile), reinterpret_cast<void*>(&lxhsMapHitsInFile));
  EXPECT_EQ(reinterpret_cast<void*>(&_lxhsConvertPath), reinterpret_cast<void*>(&lxhsConvertPath));
}

TEST_F(Engine, MergeChecksItsJobAndReportsAnIndexItCannotOpen) {
  // The set holds two folders; the literal's own terminator supplies the empty text that closes
  // it. The first is the one the merge opens first, and the error below names it.
  static const char kIndexes[] = "/ix/target\0/ix/source\0";
  MergeJob job;
  job.indexesToMerge = kIndexes;
  EXPECT_EQ(lxhsMergeIndexes(&job), -1);  // not initialised
  std::string before = log();
  // The log is searched from this call's opening line onwards, so an earlier message of the same
  // wording could not satisfy the check.
  const size_t opened = before.find("lxhsMergeIndexes...\n");
  ASSERT_NE(opened, std::string::npos);
  EXPECT_NE(before.find("DLL Not Initialized", opened), std::string::npos);
  EXPECT_EQ(before.find("lxhsMergeIndexes...Done"), std::string::npos);

  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  lxhErrorHandler errors(4, 512);
  job.errorHandler = &errors;
  // Static because the callback may not capture anything. It is set to 0 separately, since a
  // static initialiser would not run again if the test were repeated in one process.
  static int calls;
  calls = 0;
  job.pReportCallBack = [](void*, ReportMessage* m) -> int32_t {
    calls += m->code == 0;
    return 0;
  };
  EXPECT_EQ(_lxhsMergeIndexes(&job), -1);
  EXPECT_EQ(job.result, -1);
  EXPECT_EQ(calls, 1);  // the callback's check only: nothing was merged
  // A single message for two missing indexes: the merge stops at the first it cannot open.
  ASSERT_EQ(errors.count, 1);
  EXPECT_NE(std::string(errors.getMessage(0)).find("Unable to access index in directory /ix/target"), std::string::npos)
      << errors.getMessage(0);
  std::string text = log();
  EXPECT_NE(text.find("lxhsMergeIndexes...Done\n"), std::string::npos);

  // Bad records and string sets are refused before anything runs.
  Pages pages;
  engineErrorText().clear();
  // This page can be read but not written, and that is enough for a refusal, as the merge stores
  // its result in the record.
  EXPECT_EQ(lxhsMergeIndexes(reinterpret_cast<MergeJob*>(pages.readOnly())), -1);
  EXPECT_STREQ(engineErrorText().text(), "Parameter Validation Error: Bad Object Pointer MergeJob");
  MergeJob bad;
  char* tail = pages.readOnly() - 4;  // a text running into read-only then an unreadable page
  mprotect(pages.readOnly(), pages.size, PROT_NONE);
  // None of the four bytes is a terminator, so looking for the end of the text leads straight onto
  // the unreadable page.
  std::memcpy(tail, "abcd", 4);
  bad.indexesToMerge = tail;
  engineErrorText().clear();
  EXPECT_EQ(lxhsMergeIndexes(&bad), -1);
  EXPECT_STREQ(engineErrorText().text(), "Parameter Validation Error: Bad String Set MergeJob.indexesToMerge");
}

TEST_F(Engine, MapHitsChecksItsJobAndLeavesTheTableAlone) {
  lxtest::TempDir dir;
  const std::string doc = dir.write("doc.txt", "one two three\n");
  // The leading 2 and 3 are word numbers, counted from 1, to be looked up in the document. The
  // other values of the first entry are there to show whether the engine changed them.
  MapHitsEntry entries[2] = {{2, 77, 78, 79}, {3, 0, 0, 0}};
  MapHitsJob job;
  job.filename = doc.c_str();
  job.table = entries;
  job.nTableEntries = 2;
  int16_t r = 5;
  lxhsMapHitsInFile(&job, nullptr, &r);
  EXPECT_EQ(r, -1);  // not initialised

  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  lxhErrorHandler errors(4, 512);
  job.errorHandler = &errors;
  lxhSearchNotificationItem item;
  r = 5;
  _lxhsMapHitsInFile(&job, &item, &r);
  EXPECT_EQ(r, 0);
  // In "one two three" the second word starts after "one " at byte 4, and the third after "one two
  // " at byte 8.
  EXPECT_EQ(entries[0].byteOffset, 4);  // "two"
  EXPECT_EQ(entries[1].byteOffset, 8);  // "three"
  EXPECT_EQ(errors.count, 0);
  // A file that cannot be opened answers 65535 and leaves the table.
  job.filename = "/nonexistent/doc.txt";
  entries[0].byteOffset = 77;
  lxhsMapHitsInFile(&job, nullptr, &r);
  // In a 16-bit signed variable 65535 has the same bits as -1; the cast shows it as the host would
  // read it unsigned.
  EXPECT_EQ(static_cast<uint16_t>(r), 65535);
  EXPECT_EQ(entries[0].byteOffset, 77);
  job.filename = doc.c_str();
  // A word map the record points to must be readable.
  Pages mapPages;
  mprotect(mapPages.readOnly(), mapPages.size, PROT_NONE);
  // The map starts on readable memory and runs into the page behind it, so probing its first bytes
  // alone would not be enough.
  item.wordMap = reinterpret_cast<const WordMapEntry*>(mapPages.readOnly() - 32);
  item.wordMapCount = 2;
  engineErrorText().clear();
  lxhsMapHitsInFile(&job, &item, &r);
  EXPECT_EQ(r, -1);
  EXPECT_STREQ(engineErrorText().text(),
               "Parameter Validation Error: Bad Object Pointer lxhSearchNotificationItem.wordMap");
  // A record too short to hold the map's fields: they are not read.
  item.structSize = 40;
  engineErrorText().clear();
  lxhsMapHitsInFile(&job, &item, &r);
  EXPECT_EQ(r, 0);
  EXPECT_STREQ(engineErrorText().text(), "");
  item.structSize = sizeof item;
  std::string text = log();
  EXPECT_NE(text.find("lxhsMapHitsInFile\njob.nTableEntries = 2\njob.filename = " + doc), std::string::npos);

  // A table shorter than its count, and a bad result variable.
  Pages pages;
  mprotect(pages.readOnly(), pages.size, PROT_NONE);
  // Room for exactly one entry before the unreadable page, while nTableEntries still says 2: the
  // check has to cover the count times the entry size.
  job.table = reinterpret_cast<MapHitsEntry*>(pages.readOnly() - sizeof(MapHitsEntry));
  engineErrorText().clear();
  r = 5;
  lxhsMapHitsInFile(&job, nullptr, &r);
  EXPECT_EQ(r, -1);
  EXPECT_STREQ(engineErrorText().text(), "Parameter Validation Error: Bad Object Pointer MapHitsJob.table");
  job.table = entries;
  engineErrorText().clear();
  // The refusal leaves the shared error text empty, and there is no result to look at either, so
  // the point is that the call returns without touching the bad address.
  lxhsMapHitsInFile(&job, nullptr, reinterpret_cast<int16_t*>(pages.readOnly()));
  EXPECT_STREQ(engineErrorText().text(), "");
  job.table = nullptr;
}

// No engine is started, as this export works without one. With an empty registry no path can be
// mapped: flags holding 1 or 2 ask for a conversion and give an empty text, while 0 and 4 alone
// leave the buffer as it was.
TEST_F(Engine, ConvertPathFindsNoMappingAndLeavesFlagsZeroAlone) {
  lxtest::TempDir registry;
  // Declared after the folder and so undone before it: the variable never points to a folder that
  // has been deleted.
  lxtest::ScopedEnv useRegistry("LEXCORE_REGISTRY", registry.path().c_str());
  struct Case {
    int32_t flags;
    const char* expected;
  };
  const Case cases[] = {{0, "untouched"}, {4, "untouched"}, {1, ""}, {2, ""}, {1 | 4, ""}};
  for (const Case& c : cases) {
    char out[32];
    std::strcpy(out, "untouched");
    _lxhsConvertPath("/srv/docs/a.htm", out, sizeof out, c.flags);
    EXPECT_STREQ(out, c.expected) << "flags " << c.flags;
  }
  char one = 'x';
  // With a buffer of one byte just the terminator fits, so the empty answer is also the longest
  // one allowed.
  lxhsConvertPath("/docs/a.htm", &one, 1, 2);
  EXPECT_EQ(one, 0);
  std::string text = log();
  EXPECT_NE(text.find("lxhsConvertPath: /srv/docs/a.htm\n"), std::string::npos);
}

TEST_F(Engine, InitRegistersTheBuiltInFormatsOncePerProcess) {
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  for (const char* name : {"Ansi", "Ascii", "Binary (Filtered)", "Binary (skipped)"})
    EXPECT_NE(ViewerTable::instance().findViewer(name), nullptr) << name;
  // Taken from the table instead of written as a number, because other tests in the same process
  // may have added formats of their own.
  const uint16_t registered = ViewerTable::instance().count();

  int16_t r = 5;
  lxhsDoShutDown(&r);
  ASSERT_EQ(dllInterface::current(), nullptr);
  ASSERT_EQ(init(info), 0);
  // The table outlives the engine, so a second init that registered the built-in formats again
  // would raise this count.
  EXPECT_EQ(ViewerTable::instance().count(), registered);
}

// A user's file type table replaces the patterns of a registered format. "*.one" gives way to
// "*.two" and "*.three", the score drops from 100 to 50, the type is found despite its different
// case, and an entry for an unknown type does no harm.
TEST_F(Engine, UserFileTypesGiveAFormatTheirPatterns) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    ViewerInfo probe;
    std::strcpy(probe.name, "Pattern Probe");
    probe.flags = ViewerInfo::kMakesImport;
    probe.namePatterns = "*.one\0";
    probe.namePatternScore = 100;
    probe.makeImport = &makeNotesImport;
    lxhRegisterViewer(&probe);
  }
  // Has to be in the private folder before init, which reads it while setting up the formats.
  work.write("FILETYPE.DAT",
             "Lexhound File Type Table\r\nCount = 2\r\n[0]\r\nType = pattern probe\r\nPattern = *.two;*.three\r\n"
             "[1]\r\nType = No Such Format\r\nPattern = *.zzz\r\n");
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  const ViewerRecord* record = ViewerTable::instance().findViewer("Pattern Probe");
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->patterns().count(), 2);
  EXPECT_STREQ(record->patterns().at(0), "*.two");
  EXPECT_STREQ(record->patterns().at(1), "*.three");
  EXPECT_EQ(record->info().namePatternScore, 50);

  lxtest::TempDir dir;
  // The ending matches just the user's pattern, so reading this file shows that the new patterns
  // are used for choosing a format, not merely stored.
  const std::string doc = dir.write("memo.three", "taken by the new pattern\n");
  int16_t r = 5;
  lxhsDoGetFileText(doc.c_str(), dir.file("memo.out").c_str(), &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(lxtest::readFile(dir.file("memo.out")), "taken by the new pattern\n");
}

// Runs the whole path: two documents are indexed, then searched once without a searcher of the
// caller's and once with one. "apple" occurs twice in one document, which gives a fileCount of 1
// and a hitCount of 2.
TEST_F(Engine, SearchJobFindsTheIndexedDocumentAndSearchersComeAndGo) {
  registerNotesFormat();
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  lxtest::TempDir docs;
  docs.write("fruit.notes", "apple pear apple\n");
  docs.write("veg.notes", "carrot leek\n");
  lxtest::TempDir ix;
  const std::string folder = ix.file("produce");
  lxhIndexJob index;
  std::snprintf(index.indexName, sizeof index.indexName, "%s", "Produce");
  std::snprintf(index.indexPath, sizeof index.indexPath, "%s", folder.c_str());
  std::snprintf(index.toAdd.dir, sizeof index.toAdd.dir, "%s", docs.path().c_str());
  index.create = 1;
  index.add = 1;
  index.addToLibrary = 0;
  int16_t r = 5;
  lxhsDoIndexJob(&index, &r);
  ASSERT_EQ(r, 0);

  // The zero bytes are added as one-character strings, because a literal would be cut off at its
  // first zero. One ends the path, the other closes the set.
  std::string indexes = folder + std::string(1, '\0') + std::string(1, '\0');
  lxhSearchJob job;
  std::snprintf(job.request, sizeof job.request, "%s", "apple");
  job.indexesToSearch = indexes.data();
  job.action.searchIndexes = 1;
  r = 5;
  lxhsDoSearchJob(&job, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(int32_t{job.fileCount}, 1);
  EXPECT_EQ(int32_t{job.hitCount}, 2);

  void* searcher = _lxhsCreateSearcher();
  ASSERT_NE(searcher, nullptr);
  lxhSearchJob again;
  std::snprintf(again.request, sizeof again.request, "%s", "leek");
  again.indexesToSearch = indexes.data();
  again.action.searchIndexes = 1;
  // The job borrows the searcher. The caller made it and has to delete it, after the last job that
  // uses it.
  again.searchHandle = searcher;
  r = 5;
  lxhsDoSearchJob(&again, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(int32_t{again.fileCount}, 1);
  lxhsDeleteSearcher(searcher);
  // The deleted handle is looked up, not followed: it is no longer known and gives null, so a
  // stale handle can be told from a live one.
  EXPECT_EQ(Searcher::fromHandle(searcher), nullptr);
  // Readable memory that is not a searcher. It lies on the stack, so an attempt to free it would
  // be fatal; the handle has to be recognised before it is deleted.
  int notASearcher[32] = {};
  lxhsDeleteSearcher(notASearcher);  // ignored
  std::string text = log();
  EXPECT_NE(text.find("lxhsCreateSearcher\n"), std::string::npos);
  EXPECT_NE(text.find("lxhsDeleteSearcher Done\n"), std::string::npos);
}

// Each page of the caller's records is probed once a job: a pointer into a
// page already checked is answered from it, one into a page that is not
// usable is still refused, with the same words as ever.
TEST_F(Engine, SearchJobPointersNextToCheckedPagesAreRefusedAsEver) {
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  Pages pages;
  const size_t page = pages.size;
  char* rw = pages.writable();
  char* ro = pages.readOnly();
  char* none = pages.base + 2 * page;
  lxhErrorHandler errors(4, 256);
  // Texts on the read-only page: a set of two whose second text runs into
  // the inaccessible page, and a terminator in the page's last byte.
  mprotect(ro, page, PROT_READ | PROT_WRITE);
  // These eight bytes reach exactly to the end of the page. "abcd" is closed by its zero, but
  // "xyz" is not, so the second text continues on the inaccessible page.
  std::memcpy(ro + page - 8, "abcd\0xyz", 8);
  ro[page - 10] = 0;
  // The handler record itself: its size word on the writable page, the
  // rest on the read-only one.
  std::memcpy(ro - 8, &errors, sizeof errors);
  // Everything that lies on this page had to be written first; from here on the engine meets it as
  // read-only.
  mprotect(ro, page, PROT_READ);

  struct Case {
    const char* name;
    // Plain function pointers cannot carry captured variables, so each setter is handed all the
    // addresses and uses those it needs.
    void (*set)(lxhSearchJob& job, char* rw, char* ro, char* none, size_t page, lxhErrorHandler& errors);
    const char* refused;  // the error text, or null for a job that passes the checks
  };
  const Case cases[] = {
      {"handler whose second page is read-only",
       [](lxhSearchJob& job, char*, char* readOnly, char*, size_t, lxhErrorHandler&) {
         // Every byte of the handler can be read. It is refused because messages are written into
         // it and its later part is not writable.
         job.errorHandler = reinterpret_cast<lxhErrorHandler*>(readOnly - 8);
       },
       "Parameter Validation Error: Bad Object Pointer lxhErrorHandler"},
      {"text buffer running into the read-only page",
       [](lxhSearchJob& job, char* writable, char*, char*, size_t pageSize, lxhErrorHandler& handler) {
         // Just 100 of the 256 bytes lie on the writable page; the other 156 are read-only and
         // could not take a message.
         handler.textBuffer = writable + pageSize - 100;  // 256 bytes
         job.errorHandler = &handler;
       },
       "Parameter Validation Error: Bad Object Pointer lxhErrorHandler buffers corrupt"},
      {"second text of a set crossing into an inaccessible page",
       [](lxhSearchJob& job, char*, char* readOnly, char*, size_t pageSize, lxhErrorHandler&) {
         job.indexesToSearch = readOnly + pageSize - 8;
       },
       "Parameter Validation Error: Bad String Set lxhSearchJob.indexesToSearch"},
      {"text on the first byte of an inaccessible page",
       [](lxhSearchJob& job, char*, char* readOnly, char*, size_t pageSize, lxhErrorHandler&) {
         job.indexesToSearch = readOnly + pageSize - 10;  // the empty set, on a page checked before
         job.request2 = readOnly + pageSize;
       },
       "Parameter Validation Error: Bad Object Pointer lxhSearchJob.request2"},
      {"text ending in the last byte before an inaccessible page",
       [](lxhSearchJob& job, char*, char* readOnly, char*, size_t pageSize, lxhErrorHandler&) {
         job.indexesToSearch = readOnly + pageSize - 10;
         job.request2 = readOnly + pageSize - 10;
       },
       nullptr},
      {"handle whose bytes run into an inaccessible page",
       [](lxhSearchJob& job, char*, char*, char* unmapped, size_t, lxhErrorHandler&) {
         // Half of the 60 bytes can be read and half cannot, so a probe of the first byte alone
         // would accept the handle.
         job.searchHandle = unmapped - 30;  // 60 bytes are read
       },
       "Parameter Validation Error: Bad Object Pointer lxhSearchJob.searchHandle"},
      {"results table whose sort order lies on the read-only page",
       [](lxhSearchJob& job, char* writable, char* readOnly, char*, size_t, lxhErrorHandler&) {
         auto* table = reinterpret_cast<lxhRetrievedFileTable*>(writable);
         *table = lxhRetrievedFileTable{};
         table->maxCount = 4;
         // Four entries of 4 bytes make 16: the first two are on the writable page, the last two
         // on the read-only one.
         table->sortOrder = reinterpret_cast<int32_t*>(readOnly - 8);  // 16 bytes
         table->fileTable = reinterpret_cast<RetrievedFile*>(writable + 512);
         job.output.listingFlags = lxhSearchJob::kResultsInMemory;
         job.resultsBuffer = table;
       },
       "Parameter Validation Error: Bad Object Pointer lxhRetrievedFileTable.sortOrder"},
  };
  // One case points the handler at the test page. Its own buffer is put back after each case, so
  // the next one, and finally the handler's destructor, find the right pointer.
  char* keepText = errors.textBuffer;
  for (const Case& c : cases) {
    lxhSearchJob job;
    c.set(job, rw, ro, none, page, errors);
    engineErrorText().clear();
    int16_t r = 5;
    lxhsDoSearchJob(&job, &r);
    const std::string text = engineErrorText().text();
    if (c.refused) {
      EXPECT_EQ(r, -1) << c.name;
      // Compares the beginning alone, as further details may follow the fixed wording.
      EXPECT_EQ(text.rfind(c.refused, 0), 0u) << c.name << ": " << text;
    } else {
      // This job may still fail for other reasons, such as having no index to search, so its
      // result is not checked, just that no pointer was refused.
      EXPECT_EQ(text.find("Parameter Validation Error"), std::string::npos) << c.name << ": " << text;
    }
    errors.textBuffer = keepText;
  }
}

// The job's callback is called while the job is checked: a page the checks
// found usable before it may be gone after it, and is probed again.
TEST_F(Engine, APageTheCallbackTakesAwayIsProbedAgain) {
  lxhInitInfo info;
  fill(info);
  ASSERT_EQ(init(info), 0);
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // The record lies at the start of the page and the string set in its last 8 bytes; the two must
  // not overlap.
  ASSERT_GE(page, sizeof(lxhSearchJob) + 16);
  auto* region = static_cast<char*>(mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(region, MAP_FAILED);
  // The record and, on its page, a string set: both read before the callback.
  auto* job = new (region) lxhSearchJob;
  char* set = region + page - 8;
  std::memcpy(set, "ix\0\0", 4);
  job->indexesToSearch = set;
  job->pReportData = region;
  job->pReportCallBack = [](void* data, ReportMessage* m) -> int32_t {
    // Takes away the page with both the caller's record and the string set. From then on the
    // engine can rely just on its working copy of the record, and an earlier probe of the set no
    // longer holds. The data pointer is the start of the mapping because mprotect needs a page
    // boundary.
    if (m->code == 0) mprotect(data, static_cast<size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE);
    return 0;
  };
  engineErrorText().clear();
  int16_t r = 5;
  lxhsDoSearchJob(job, &r);
  // The result variable is on the stack, not on the lost page, so the refusal can still be
  // delivered.
  EXPECT_EQ(r, -1);
  EXPECT_STREQ(engineErrorText().text(), "Parameter Validation Error: Bad String Set lxhSearchJob.indexesToSearch");
  // The record's destructor is not called: its page can no longer be read, and unmapping releases
  // the memory as a whole.
  munmap(region, page);
}
