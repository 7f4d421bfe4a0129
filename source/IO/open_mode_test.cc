#include "IO/open_mode.h"

#include <gtest/gtest.h>

namespace {

TEST(OpenMode, CallerBitsTranslateToAccessSharingAndDisposition) {
  struct Case {
    uint32_t mode;
    uint32_t access;
    uint32_t sharing;
    uint32_t disposition;
  } cases[] = {
      {kOpenRead, kGenericRead, kFileShareRead, kOpenExisting},
      {kOpenWrite | kOpenCreate | kOpenTruncate, kGenericWrite, 0, kCreateAlways},
      {kOpenWrite | kOpenCreate | kOpenTruncate | kOpenShareRead, kGenericWrite, kFileShareRead,
       kCreateAlways},
      {kOpenWrite | kOpenCreate | kOpenTruncate | kOpenShared, kGenericWrite, kFileShareRead,
       kCreateAlways},
      {kOpenWrite | kOpenShared, kGenericWrite, kFileShareRead, kOpenExisting},
      {kOpenRead | kOpenShared, kGenericRead, kFileShareRead | kFileShareWrite, kOpenExisting},
      {kOpenWrite | kOpenTruncate, kGenericWrite, 0, kTruncateExisting},
      {kOpenWrite | kOpenCreate, kGenericWrite, 0, kOpenAlways},
      // create counts only together with write
      {kOpenRead | kOpenCreate, kGenericRead, kFileShareRead, kOpenExisting},
      {kOpenRead | kOpenWrite | kOpenShareWrite, kGenericRead | kGenericWrite, kFileShareWrite,
       kOpenExisting},
      // the debug log's two modes
      {1030, kGenericWrite, kFileShareRead, kOpenAlways},
      {1062, kGenericWrite, kFileShareRead, kCreateAlways},
  };
  for (const Case& c : cases) {
    OsOpenSettings s = osOpenSettings(translateOpenMode(0, c.mode));
    EXPECT_EQ(s.access, c.access) << c.mode;
    EXPECT_EQ(s.sharing, c.sharing) << c.mode;
    EXPECT_EQ(s.disposition, c.disposition) << c.mode;
  }
}

TEST(OpenMode, TranslationReplacesOnlyTheTranslatedBits) {
  uint32_t m = translateOpenMode(kModeSuspended | kModeWrite | kModeTruncate, kOpenRead);
  EXPECT_EQ(m, kModeSuspended | kModeRead | kModeShareRead);
  EXPECT_EQ(translateOpenMode(0, kOpenRead | kOpenShared), kModeRead | kModeShareRead | kModeShareWrite);
}

}  // namespace
