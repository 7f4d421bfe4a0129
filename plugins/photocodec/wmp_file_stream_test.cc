/*
 * Exercises the file stream on real files, both through the function members the codec calls and
 * through the lx functions. The cases open a stream in a temporary directory, move bytes, and
 * compare return codes, positions and file contents after closing. Write errors come from
 * /dev/full, a Linux device that refuses data, which shows at which call a failure surfaces.
 */
#include "plugins/photocodec/wmp_file_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "plugins/photocodec/if_types.h"
#include "plugins/photocodec/jxr_glue.h"
#include "support/temp_dir.h"

namespace {

TEST(FileStream, ModesMapToStdioModes) {
  lxtest::TempDir dir;
  std::string path = dir.write("data.bin", "0123456789");
  struct Case {
    uint32_t mode;
    int32_t expected;
    const char* contentAfter;  // what the file holds once the stream is closed
  } cases[] = {
      {PKStreamOpenRead, IF_OK, "0123456789"},
      {PKStreamOpenWrite, IF_OK, ""},  // "wb" empties the file
      {257, IF_OK, ""},
      {PKStreamOpenReadWrite, IF_CANNOT_OPEN, "0123456789"},
      {12345, IF_CANNOT_OPEN, "0123456789"},
  };
  for (const Case& c : cases) {
    // Restored in each round, because a preceding "wb" case has emptied the file.
    dir.write("data.bin", "0123456789");
    WMPStream* s = reinterpret_cast<WMPStream*>(&path);  // must be overwritten
    EXPECT_EQ(lx::openFileStream(path.c_str(), c.mode, &s), c.expected) << c.mode;
    if (c.expected == IF_OK) {
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->Close(&s), IF_OK);
    }
    // Null on both paths: Close clears the pointer after a good open, and a refused mode clears it
    // before returning.
    EXPECT_EQ(s, nullptr) << c.mode;
    EXPECT_EQ(lxtest::readFile(path), c.contentAfter) << c.mode;
  }
}

TEST(FileStream, TextModesAreUsedUnchanged) {
  lxtest::TempDir dir;
  std::string path = dir.write("log.bin", "abc");
  WMPStream* s = nullptr;
  // "ab" has no numeric mode; the old "abc" surviving in front of "def" proves the text reached
  // fopen.
  ASSERT_EQ(lx::openFileStream(path.c_str(), "ab", &s), IF_OK);
  ASSERT_EQ(s->Write(s, "def", 3), IF_OK);
  ASSERT_EQ(s->Close(&s), IF_OK);
  EXPECT_EQ(lxtest::readFile(path), "abcdef");
  ASSERT_EQ(lx::openFileStream(path.c_str(), static_cast<const char*>(nullptr), &s), IF_OK);
  char buf[6];
  EXPECT_EQ(s->Read(s, buf, 6), IF_OK);
  EXPECT_EQ(std::string(buf, 6), "abcdef");
  EXPECT_EQ(s->Write(s, "x", 1), IF_FILE_IO);  // opened "rb"
  EXPECT_EQ(lx::closeFileStream(&s), IF_OK);
}

TEST(FileStream, MissingFileCannotBeOpened) {
  lxtest::TempDir dir;
  WMPStream* s = nullptr;
  EXPECT_EQ(lx::openFileStream(dir.file("none.wdp").c_str(), PKStreamOpenRead, &s), IF_CANNOT_OPEN);
  EXPECT_EQ(s, nullptr);
  // "wb" creates a missing file but not a missing directory.
  EXPECT_EQ(lx::openFileStream(dir.file("no/dir.wdp").c_str(), PKStreamOpenWrite, &s), IF_CANNOT_OPEN);
  EXPECT_EQ(lx::openFileStream(nullptr, PKStreamOpenRead, &s), IF_CANNOT_OPEN);
  EXPECT_EQ(lx::closeFileStream(&s), IF_OK);  // nothing to close
}

TEST(FileStream, TransfersExactlyOrFail) {
  lxtest::TempDir dir;
  std::string path = dir.write("ten.bin", "0123456789");
  WMPStream* s = nullptr;
  ASSERT_EQ(lx::openFileStream(path.c_str(), PKStreamOpenRead, &s), IF_OK);
  char buf[16] = {};
  // A start value other than 0, so a GetPos that stored nothing would be noticed.
  size_t at = 99;
  EXPECT_EQ(s->GetPos(s, &at), IF_OK);
  EXPECT_EQ(at, 0u);
  EXPECT_EQ(s->SetPos(s, 6), IF_OK);
  EXPECT_EQ(s->Read(s, buf, 3), IF_OK);
  EXPECT_EQ(std::string(buf, 3), "678");
  EXPECT_EQ(s->GetPos(s, &at), IF_OK);
  EXPECT_EQ(at, 9u);
  // From position 9 fread gets 1 byte of the 2 asked for, which gives the error and also sets the
  // end-of-file flag checked next.
  EXPECT_EQ(s->Read(s, buf, 2), IF_FILE_IO);  // one byte left
  EXPECT_TRUE(s->EOS(s));
  // A successful seek clears that flag, so the stream can be read again from the start.
  EXPECT_EQ(s->SetPos(s, 0), IF_OK);
  EXPECT_FALSE(s->EOS(s));
  EXPECT_EQ(s->Read(s, buf, 10), IF_OK);
  size_t size = 0;
  EXPECT_EQ(lx::getFileStreamSize(s, &size), IF_OK);
  EXPECT_EQ(size, 10u);
  // SIZE_MAX does not fit a signed file offset and is refused before any seek.
  EXPECT_EQ(s->SetPos(s, static_cast<size_t>(-1)), IF_FILE_IO);
  EXPECT_EQ(s->Close(&s), IF_OK);

  // Writes fail when the device takes nothing.
  ASSERT_EQ(lx::openFileStream("/dev/full", "wb", &s), IF_OK);
  // 65536 bytes are more than stdio's usual buffer holds, so the write has to reach the device and
  // fail at once.
  std::string big(1 << 16, 'z');
  EXPECT_EQ(s->Write(s, big.data(), big.size()), IF_FILE_IO);
  lx::closeFileStream(&s);
  EXPECT_EQ(s, nullptr);

  // A few buffered bytes fail only when they leave the buffer.
  ASSERT_EQ(lx::openFileStream("/dev/full", "wb", &s), IF_OK);
  EXPECT_EQ(s->Write(s, "0123456789", 10), IF_OK);
  // Closing flushes the 10 bytes and reports their loss, yet the stream is still freed and the
  // pointer cleared.
  EXPECT_EQ(s->Close(&s), IF_FILE_IO);
  EXPECT_EQ(s, nullptr);
  ASSERT_EQ(lx::openFileStream("/dev/full", "wb", &s), IF_OK);
  EXPECT_EQ(s->Write(s, "0123456789", 10), IF_OK);
  // Flushing brings the same error out while the stream is still open, so a caller can learn of it
  // before closing.
  EXPECT_EQ(lx::flushFileStream(s), IF_FILE_IO);
  lx::closeFileStream(&s);
}

}  // namespace
