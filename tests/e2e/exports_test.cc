// Every C export of liblexcore.so resolves by name, and by its second
// (underscore) name where it has one.
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "API/lxh_init_info.h"
#include "API/lxh_job_records.h"
#include "support/temp_dir.h"

namespace {

// The first test only looks names up and calls none of them; the second starts the engine and
// calls two functions that must refuse their work, then checks that the engine still shuts down
// normally.
TEST(Exports, EveryExportAndItsSecondName) {
  void* h = dlopen(LEXCORE_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  // Kept by hand: an export missing from this list is not checked here.
  const char* const withSecondName[] = {
      "lxhsDoInit",         "lxhsDoShutDown",   "lxhsDoIndexJob",    "lxhsDoSearchJob", "lxhsMergeIndexes",
      "lxhsGetIndexInfo",   "lxhsGetIndexList", "lxhsDeleteIndex",   "lxhsSetOptions",  "lxhsGetOptions",
      "lxhsDoGetFileText",  "lxhsConvertFile",  "lxhsMapHitsInFile", "lxhsRunScript",   "lxhsCreateSearcher",
      "lxhsDeleteSearcher", "lxhsVersion",      "lxhsVersionEx",     "lxhsDebugLog",    "lxhsDebugLogEx",
      "lxhsAddToLog",       "lxhsConvertPath",  "lxhRegisterViewer",
  };
  for (const char* name : withSecondName) {
    EXPECT_NE(dlsym(h, name), nullptr) << name;
    // The second name is the first with an underscore before it, such as _lxhsDoInit.
    EXPECT_NE(dlsym(h, (std::string("_") + name).c_str()), nullptr) << name;
  }
  // These have one name only, so giving one of them an underscore alias fails the test.
  for (const char* name : {"lxhsConvertFile2", "lxhsUtf8Encode", "lxhsUtf8Decode"}) {
    EXPECT_NE(dlsym(h, name), nullptr) << name;
    EXPECT_EQ(dlsym(h, (std::string("_") + name).c_str()), nullptr) << name;
  }
  EXPECT_EQ(dlclose(h), 0);
}

TEST(Exports, UnavailableJobsAnswerMinusOneThroughTheLibrary) {
  void* h = dlopen(LEXCORE_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto init = reinterpret_cast<void (*)(lxhInitInfo*, int16_t*)>(dlsym(h, "lxhsDoInit"));
  auto shutDown = reinterpret_cast<void (*)(int16_t*)>(dlsym(h, "lxhsDoShutDown"));
  auto merge = reinterpret_cast<int32_t (*)(MergeJob*)>(dlsym(h, "_lxhsMergeIndexes"));
  auto convertPath = reinterpret_cast<void (*)(const char*, char*, int32_t, int32_t)>(dlsym(h, "lxhsConvertPath"));
  // Checked before any call, since calling a null pointer would crash the test run.
  ASSERT_TRUE(init && shutDown && merge && convertPath);

  lxtest::TempDir work;
  lxhInitInfo info;
  std::strcpy(info.WorkDir, work.path().c_str());
  int16_t r = 5;
  init(&info, &r);
  ASSERT_EQ(r, 0);
  // Two paths, each ended by a zero; the literal's own closing zero follows the last one and so
  // ends the list.
  static const char kIndexes[] = "/ix/a\0/ix/b\0";
  MergeJob job;
  job.indexesToMerge = kIndexes;
  EXPECT_EQ(merge(&job), -1);
  // The refusal must show in both places, the return value and the job record.
  EXPECT_EQ(job.result, -1);
  // Filled beforehand, so that an empty string afterwards proves convertPath wrote to the buffer.
  char out[16] = "untouched";
  convertPath("/srv/a.htm", out, sizeof out, 1);
  EXPECT_STREQ(out, "");
  shutDown(&r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(dlclose(h), 0);
}

}  // namespace
