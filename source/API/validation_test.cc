/*
 * Runs the parameter checks against memory with real page protection and compares the whole error
 * text, so wording, order and number of the reported lines are pinned. Pages supplies pointers
 * that can be written, only read or not touched at all. The fixture empties the process-wide error
 * text before each test, and tests with several failures either clear it in between or expect the
 * lines run together.
 */
#include "API/validation.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "API/lxh_error_handler.h"
#include "API/lxh_file_spec.h"
#include "API/lxh_init_info.h"
#include "API/lxh_job_records.h"
#include "API/lxh_options.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/path_name.h"
#include "tests/support/temp_dir.h"

namespace {

// Three pages: read-write, read-only, inaccessible.
class Pages {
 public:
  // The block is mapped writable as a whole, because the middle page has to be filled before
  // mprotect takes writing away; the order cannot be turned round.
  Pages() {
    size_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    base_ = static_cast<char*>(mmap(nullptr, 3 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    std::memset(base_ + size_, 'r', size_);  // no terminator in the read-only page
    mprotect(base_ + size_, size_, PROT_READ);
    mprotect(base_ + 2 * size_, size_, PROT_NONE);
  }
  ~Pages() { munmap(base_, 3 * size_); }
  char* writable() { return base_; }
  char* readOnly() { return base_ + size_; }
  char* none() { return base_ + 2 * size_; }
  size_t size() const { return size_; }

 private:
  char* base_;
  size_t size_;
};

class Validation : public ::testing::Test {
 protected:
  // The error text outlives each test, so without this a failure in one would show up in the next
  // one's comparison.
  void SetUp() override { engineErrorText().clear(); }
  std::string errors() const { return engineErrorText().text(); }
};

int32_t countingCallback(void* data, ReportMessage* message) {
  ++*static_cast<int*>(data);
  return message->code;
}

}  // namespace

TEST_F(Validation, ReportJoinsThePartsAndAppendsWithoutSeparator) {
  EXPECT_EQ(reportValidationError("Msg", "name", "detail"), -1);
  // A null name and an empty detail add neither text nor a space, so the second line is just
  // "Two", right behind the first.
  EXPECT_EQ(reportValidationError("Two", nullptr, ""), -1);
  EXPECT_EQ(errors(), "Msg name detailTwo");
  engineErrorText().clear();
  // One line is 57 characters, so 100 of them come to 5700; the 36th is cut after 53, which fills
  // the 2048 exactly.
  for (int i = 0; i < 100; ++i) reportValidationError(lx::kBadObjectPointer, "lxhOptions", nullptr);
  EXPECT_EQ(engineErrorText().length(), lx::kEngineErrorTextSize);  // cut at 2048 characters
}

TEST_F(Validation, ShortRefProbesOnlyLogs) {
  Pages pages;
  EXPECT_EQ(validateShortRef(reinterpret_cast<int16_t*>(pages.writable())), 0);
  EXPECT_EQ(validateShortRef(reinterpret_cast<int16_t*>(pages.readOnly())), -1);
  EXPECT_EQ(validateShortRef(nullptr), -1);
  EXPECT_EQ(errors(), "");  // logged only
}

TEST_F(Validation, StringSets) {
  Pages pages;
  EXPECT_FALSE(isBadStringSet(nullptr));
  // The literal's own null makes the empty text that closes the set after "bc".
  EXPECT_FALSE(isBadStringSet("a\0bc\0"));
  // A text that runs through the read-only page into the inaccessible one.
  EXPECT_TRUE(isBadStringSet(pages.readOnly()));
  // The last four writable bytes: the c is the final one, and after it come a page of r's and then
  // the inaccessible page, so the search for a null runs into memory it cannot read.
  char* end = pages.readOnly() - 4;
  std::memcpy(end, "ab\0c", 4);  // the set's last text has no terminator
  EXPECT_TRUE(isBadStringSet(end));
  // Now the set closes with its empty text on the last writable byte, so it is complete before the
  // next page.
  std::memcpy(end, "ab\0\0", 4);
  EXPECT_FALSE(isBadStringSet(end));
  EXPECT_TRUE(isBadStringSet(pages.none()));
}

TEST_F(Validation, ErrorHandlerChecksInOrder) {
  EXPECT_EQ(validateErrorHandler(nullptr), 0);
  lxhErrorHandler good(4, 256);
  EXPECT_EQ(validateErrorHandler(&good), 0);

  lxhErrorHandler shortSize(4, 256);
  // The object's memory is writable, so only the comparison of structSize with
  // sizeof(lxhErrorHandler) can refuse it; the test needs 80 to be the smaller.
  shortSize.structSize = 80;
  EXPECT_EQ(validateErrorHandler(&shortSize), -1);
  EXPECT_EQ(errors(), std::string(lx::kBadObjectPointer) + " lxhErrorHandler");

  engineErrorText().clear();
  Pages pages;
  lxhErrorHandler badNotify(4, 256);
  // The page is mapped without execute permission, so the pointer is not null yet is no code.
  badNotify.pNotifyFn = reinterpret_cast<lxhErrorNotifyFn>(pages.writable());
  EXPECT_EQ(validateErrorHandler(&badNotify), -1);
  EXPECT_EQ(errors(), std::string(lx::kBadCallback) + " pNotifyFn");

  engineErrorText().clear();
  lxhErrorHandler noBuffers(4, 256);
  int32_t* keep = noBuffers.codes;
  noBuffers.codes = nullptr;
  EXPECT_EQ(validateErrorHandler(&noBuffers), -1);
  EXPECT_EQ(errors(), std::string(lx::kBadObjectPointer) + " lxhErrorHandler buffers");
  noBuffers.codes = keep;

  engineErrorText().clear();
  lxhErrorHandler corrupt(4, 256);
  char* keepText = corrupt.textBuffer;
  // Not null, so it passes the test for missing buffers and fails only at the write probe, which
  // has the "corrupt" wording.
  corrupt.textBuffer = pages.readOnly();
  EXPECT_EQ(validateErrorHandler(&corrupt), -1);
  EXPECT_EQ(errors(), std::string(lx::kBadObjectPointer) + " lxhErrorHandler buffers corrupt");
  corrupt.textBuffer = keepText;
}

TEST_F(Validation, CallbackIsCalledOnceWithCodeZero) {
  lxhIndexJob job;
  EXPECT_EQ(validateReportCallback(&job), 0);
  int calls = 0;
  job.pReportCallBack = countingCallback;
  job.pReportData = &calls;
  EXPECT_EQ(validateReportCallback(&job), 0);
  EXPECT_EQ(calls, 1);
  Pages pages;
  job.pReportCallBack = reinterpret_cast<lxhReportCallback>(pages.writable());
  EXPECT_EQ(validateReportCallback(&job), -1);
  EXPECT_EQ(errors(), std::string(lx::kBadCallback) + " pReportCallBack");
}

TEST_F(Validation, IndexJobNamesTheFailingPart) {
  Pages pages;
  struct Case {
    void (*spoil)(lxhIndexJob&, Pages&);
    const char* want;
  };
  // A fault in toAdd gives two lines without a separator, first from validateFileSpec and then
  // from validateIndexJob; tempFileDir is checked by validateIndexJob itself and gives one.
  const Case cases[] = {
      {[](lxhIndexJob& j, Pages& p) { j.toAdd.includeFilters = p.none(); },
       "Parameter Validation Error: Bad String Set lxhFileSpec.includeFilters"
       "Parameter Validation Error: Bad Object Pointer lxhIndexJob.toAdd"},
      {[](lxhIndexJob& j, Pages& p) { j.toAdd.excludeFilters = p.none(); },
       "Parameter Validation Error: Bad String Set lxhFileSpec.excludeFilters"
       "Parameter Validation Error: Bad Object Pointer lxhIndexJob.toAdd"},
      {[](lxhIndexJob& j, Pages& p) { j.toAdd.fileConditions = p.none(); },
       "Parameter Validation Error: Bad Object Pointer lxhFileSpec.fileConditions"
       "Parameter Validation Error: Bad Object Pointer lxhIndexJob.toAdd"},
      {[](lxhIndexJob& j, Pages& p) { j.tempFileDir = p.none(); },
       "Parameter Validation Error: Bad Object Pointer lxhIndexJob.tempFileDir"},
  };
  for (const Case& c : cases) {
    engineErrorText().clear();
    lxhIndexJob job;
    c.spoil(job, pages);
    EXPECT_EQ(validateIndexJob(&job), -1);
    EXPECT_EQ(errors(), c.want);
  }
  lxhIndexJob good;
  good.toAdd.includeFilters = "*.txt\0*.doc\0";
  good.tempFileDir = "/tmp";
  EXPECT_EQ(validateIndexJob(&good), 0);
}

TEST_F(Validation, SearchJobChecksInOrder) {
  Pages pages;
  struct Case {
    void (*spoil)(lxhSearchJob&, Pages&);
    const char* want;
  };
  const Case cases[] = {
      {[](lxhSearchJob& j, Pages& p) { j.getSortType = reinterpret_cast<lxhSortTypeFn>(p.writable()); },
       "Parameter Validation Error: Bad Callback lxhSearchJob.getSortType"},
      {[](lxhSearchJob& j, Pages& p) { j.indexesToSearch = p.none(); },
       "Parameter Validation Error: Bad String Set lxhSearchJob.indexesToSearch"},
      {[](lxhSearchJob& j, Pages& p) { j.searchHandle = p.none(); },
       "Parameter Validation Error: Bad Object Pointer lxhSearchJob.searchHandle"},
      {[](lxhSearchJob& j, Pages& p) { j.request2 = p.none(); },
       "Parameter Validation Error: Bad Object Pointer lxhSearchJob.request2"},
  };
  for (const Case& c : cases) {
    engineErrorText().clear();
    // Each case gets a fresh job with one bad field, because the check stops at its first failure
    // and a second fault would stay hidden.
    lxhSearchJob job;
    c.spoil(job, pages);
    EXPECT_EQ(validateSearchJob(&job), -1);
    EXPECT_EQ(errors(), c.want);
  }
}

TEST_F(Validation, ResultsBufferOnlyCheckedForResultsInMemory) {
  lxhRetrievedFileTable table;  // maxCount 0
  lxhSearchJob job;
  job.resultsBuffer = &table;
  EXPECT_EQ(validateSearchJob(&job), 0);  // flag not set
  job.output.listingFlags = lxhSearchJob::kResultsInMemory;
  EXPECT_EQ(validateSearchJob(&job), -1);
  EXPECT_EQ(errors(),
            "Parameter Validation Error: Bad Object Pointer lxhRetrievedFileTable.maxCount"
            "Parameter Validation Error: Bad Object Pointer lxhSearchJob.resultsBuffer");

  // A table with room for 3 files passes as built; each spoiled pointer is put back before the
  // next one is tried, so one fault is seen at a time.
  RetrievedFileTableOwner owned(3);
  engineErrorText().clear();
  EXPECT_EQ(validateRetrievedFileTable(&owned), 0);
  Pages pages;
  int32_t* keep = owned.sortOrder;
  owned.sortOrder = reinterpret_cast<int32_t*>(pages.readOnly());
  EXPECT_EQ(validateRetrievedFileTable(&owned), -1);
  owned.sortOrder = keep;
  RetrievedFile* keepItems = owned.fileTable;
  owned.fileTable = nullptr;
  EXPECT_EQ(validateRetrievedFileTable(&owned), -1);
  owned.fileTable = keepItems;
  EXPECT_EQ(errors(),
            "Parameter Validation Error: Bad Object Pointer lxhRetrievedFileTable.sortOrder"
            "Parameter Validation Error: Bad Object Pointer lxhRetrievedFileTable.fileTable");
}

TEST_F(Validation, InitInfoRecordHandlersAndPrivateFolder) {
  Pages pages;
  // A record in read-only memory is refused before anything writes to it.
  auto* readOnly = reinterpret_cast<lxhInitInfo*>(pages.readOnly());
  EXPECT_EQ(validateInitInfo(readOnly), -1);
  // validateInitInfo reports a bad record with no name, so the text is the bare message.
  EXPECT_EQ(errors(), lx::kBadObjectPointer);

  engineErrorText().clear();
  lxhInitInfo info;
  // Two handlers are bad at once; the expected text shows that the check stops at the first in its
  // own order.
  info.pAskYesNoAllFn = reinterpret_cast<MessageQuestionHandler>(pages.writable());
  info.pBeepFn = reinterpret_cast<MessageBeepHandler>(pages.writable());
  EXPECT_EQ(validateInitInfo(&info), -1);
  EXPECT_EQ(errors(), std::string(lx::kBadCallback) + " pAskYesNoAllFn");  // before pShowInfoFn, pBeepFn

  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  lxtest::TempDir dir;
  lxhInitInfo fresh;
  // Both levels are missing, so the whole path has to be created.
  std::string work = dir.file("new/private");
  std::strcpy(fresh.WorkDir, work.c_str());
  engineErrorText().clear();
  EXPECT_EQ(validateInitInfo(&fresh), 0);
  EXPECT_TRUE(PathName(work.c_str()).exists());
  EXPECT_FALSE(PathName((work + "/INIT.TMP").c_str()).exists());
  EXPECT_EQ(fresh.errorCode, 0);

  lxhInitInfo blocked;
  // A folder cannot be made below a regular file, so this reaches the failure of creating the
  // folder, not that of writing into it.
  std::string file = dir.write("plain", "x");
  std::strcpy(blocked.WorkDir, (file + "/sub").c_str());
  EXPECT_EQ(validateInitInfo(&blocked), -1);
  EXPECT_EQ(blocked.errorCode, 2);
  // The error text was last cleared before the good record, which added nothing, so one message is
  // all it holds.
  EXPECT_EQ(errors(), "Unable to access private directory " + file + "/sub");
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(Validation, OptionsAndIndexInfoRecords) {
  Pages pages;
  lxhOptions options;
  EXPECT_EQ(validateOptionsRecord(&options), 0);
  EXPECT_EQ(validateOptionsRecord(pages.readOnly()), -1);
  EXPECT_EQ(validateIndexInfoRecord(pages.none()), -1);
  EXPECT_EQ(validateTextArgument(pages.none(), "indexPath"), -1);
  EXPECT_EQ(validateTextArgument("ok", "indexPath"), 0);
  // The two good calls add nothing; the three failures are joined in call order.
  EXPECT_EQ(errors(),
            "Parameter Validation Error: Bad Object Pointer lxhOptions"
            "Parameter Validation Error: Bad Object Pointer lxhIndexInfo"
            "Parameter Validation Error: Bad Object Pointer indexPath");
}
