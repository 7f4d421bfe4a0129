/*
 * Runs File against real files in a temporary folder and checks results, recorded error codes,
 * cached length and position, and the bytes left on disk. A FailingOsFileCalls object counts the
 * system calls made during its life and can make them fail, so where it is declared decides which
 * calls a test measures. Sharing is tried between two File objects, between processes made with
 * fork, and through lx::fileInUse, which tells whether a file is held. Many tests walk one File
 * through a fixed sequence, each step resting on the position, kept blocks or locks left by the
 * step before.
 */
#include "IO/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "API/lxh_api.h"
#include "IO/open_mode.h"
#include "OBJECTS/debug_log.h"
#include "support/failing_os_file.h"
#include "support/temp_dir.h"

namespace {

constexpr uint32_t kReadWriteCreate = kOpenRead | kOpenWrite | kOpenCreate;

// Takes the length explicitly because buffers with zero bytes are compared; building the string
// from the pointer alone would stop at the first zero.
std::string bytesOf(const char* p, int n) { return std::string(p, static_cast<size_t>(n)); }

// The four bytes at at, with the system reads they took.
std::string fourBytesAt(File& f, int32_t at, int* reads) {
  // Made anew for each call, so the count covers this one seek and read and nothing the test did
  // earlier.
  lxtest::FailingOsFileCalls calls;
  char b[4];
  EXPECT_EQ(f.seek(at), 0);
  EXPECT_EQ(f.read(b, 4), 4);
  *reads = calls.reads;
  return bytesOf(b, 4);
}

TEST(File, ReadPastTheEndZeroFillsAndStillAdvances) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.bin", "0123456789");
  File f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  EXPECT_EQ(f.getLength(), 10);
  char buf[8];
  // From position 6 of 10 bytes a read of 8 finds four, "6789", and zero-fills the other four. The
  // position still moves by the full 8, to 14, which lies past the end, so the next read returns
  // -1 and delivers only zeros.
  ASSERT_EQ(f.seek(6), 0);
  // The buffer is filled with 'x' before each read, so zeros found afterwards must have been put
  // there by the read itself.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(f.read(buf, 8), 4);
  EXPECT_EQ(bytesOf(buf, 8), std::string("6789\0\0\0\0", 8));
  EXPECT_EQ(f.getPosition(), 14);
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(f.read(buf, 8), -1);
  EXPECT_EQ(bytesOf(buf, 8), std::string(8, '\0'));
}

TEST(File, AFileOfMoreThanFourGigabytesIsReadWhereverAsked) {
  lxtest::TempDir dir;
  constexpr int64_t kGiB = int64_t{1} << 30;
  // Both offsets are beyond a signed 32-bit position, and 4.5 GiB is beyond an unsigned one too:
  // cut to 32 bits it would become 0.5 GiB, a place in the hole that reads as zeros instead of the
  // text. The third case below starts two bytes before "three", so it must join hole and data in
  // one read.
  const int64_t at3 = 3 * kGiB + 7, at45 = 4 * kGiB + kGiB / 2;
  const std::string path = dir.writeSparse("huge.bin", 5 * kGiB, {{at3, "three"}, {at45, "four and a half"}});
  File f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  EXPECT_EQ(f.getSize(), 5 * kGiB);
  EXPECT_EQ(f.getLength(), INT32_MAX);  // the 32-bit length stops short, never wraps
  char buf[16];
  const struct {
    int64_t at;
    std::string bytes;
  } cases[] = {{at3, "three"}, {at45, "four and a half"}, {at3 - 2, std::string(2, '\0') + "thr"}};
  for (const auto& c : cases) {
    ASSERT_EQ(f.seekTo(c.at), 0);
    ASSERT_EQ(f.read(buf, static_cast<int32_t>(c.bytes.size())), static_cast<int32_t>(c.bytes.size())) << c.at;
    EXPECT_EQ(bytesOf(buf, static_cast<int32_t>(c.bytes.size())), c.bytes) << c.at;
    // Every offset tried here lies above 2 GiB, so the 32-bit position is held at its greatest
    // value while the reads themselves follow the full one.
    EXPECT_EQ(f.getPosition(), INT32_MAX);
  }
  // The last bytes, then the end.
  ASSERT_EQ(f.seekTo(5 * kGiB - 4), 0);
  // Four bytes are left, so a read of 8 delivers 4 and moves the position 4 past the end; the
  // second read therefore starts beyond the file and is refused.
  EXPECT_EQ(f.read(buf, 8), 4);
  EXPECT_EQ(f.read(buf, 8), -1);
}

TEST(File, KeptBlocksReadAsTheFileAndOnlyOnce) {
  lxtest::TempDir dir;
  std::string bytes;
  // The same offset in neighbouring blocks differs by 4096 * 7 + 1 = 28673, which is 21 modulo 26.
  // A block served in place of its neighbour therefore shows up as different letters.
  for (int i = 0; i < 3 * 4096 + 100; ++i) bytes.push_back(static_cast<char>('a' + (i * 7 + i / 4096) % 26));
  const std::string path = dir.write("r.bin", bytes);
  File plain, kept;
  ASSERT_EQ(plain.open(path.c_str(), kOpenRead | kOpenShared), 0);
  ASSERT_EQ(kept.open(path.c_str(), kOpenRead | kOpenShared), 0);
  kept.keepBlocks(2);
  EXPECT_EQ(kept.keptBlocks(), 2);
  // The cases run in order on one file and each relies on the blocks left by those before, so
  // moving or adding a row changes the expected reads. The file is 12388 bytes long: the read of
  // 500 at 12000 takes 288 bytes from kept block 2 and the last 100 from the system, which makes
  // one system read and a result of 388.
  struct Case {
    int32_t at, count;
    int reads;  // system reads of the kept file
  } cases[] = {
      {0, 4096, 1},                       // block 0 read and kept
      {100, 50, 0},                       // inside it
      {4000, 200, 1},                     // across into block 1
      {4096, 4096, 0},                    // block 1 again
      {8192, 4096, 1},                    // block 2: the oldest, block 0, goes
      {10, 20, 1},                        // block 0 read again
      {12288, 100, 1},                    // the partial last block is never kept
      {12300, 50, 1},   {12000, 500, 1},  // block 2 still kept, then the tail read as it is
      {12400, 100, -1},                   // past the end: zero-filled, no read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    // The two buffers start with different letters, so a byte that both reads left untouched would
    // still make the comparison fail.
    std::string want(static_cast<size_t>(c.count), 'x'), got(static_cast<size_t>(c.count), 'y');
    ASSERT_EQ(plain.seek(c.at), 0);
    const int32_t wantResult = plain.read(want.data(), c.count);
    // Declared after the plain file has been read, so that only the reads of the file with kept
    // blocks are counted.
    lxtest::FailingOsFileCalls calls;
    ASSERT_EQ(kept.seek(c.at), 0);
    EXPECT_EQ(kept.read(got.data(), c.count), wantResult);
    EXPECT_EQ(got, want);
    EXPECT_EQ(kept.getPosition(), plain.getPosition());
    // A count of -1 marks the case that starts past the end, where no system read at all is
    // expected.
    if (c.reads >= 0) {
      EXPECT_EQ(calls.reads, c.reads);
    } else {
      EXPECT_EQ(calls.reads, 0);
    }
  }
}

TEST(File, KeptBlocksGiveWayOnlyInTheirOwnSet) {
  lxtest::TempDir dir;
  const std::string path = dir.write("r.bin", std::string(6 * 4096 + 1, 'q'));
  File f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  // Five is rounded down to the power of two below it, four. A block's number picks its set, so
  // blocks 0, 2 and 4 compete for two places while 1 and 3 have the other two to themselves.
  f.keepBlocks(5);  // four: two sets of two, even and odd blocks
  EXPECT_EQ(f.keptBlocks(), 4);
  auto readsOf = [&](std::initializer_list<int32_t> blocks) {
    lxtest::FailingOsFileCalls calls;
    char b[8];
    for (int32_t block : blocks) {
      EXPECT_EQ(f.seek(block * 4096 + 100), 0);
      EXPECT_EQ(f.read(b, 8), 8);
    }
    return calls.reads;
  };
  EXPECT_EQ(readsOf({0, 1, 2, 3}), 4);
  // Besides proving that all four are kept, the backward order touches block 0 after block 2. That
  // leaves 2 as the least recently used of the even set, which the next line depends on.
  EXPECT_EQ(readsOf({3, 2, 1, 0}), 0);
  EXPECT_EQ(readsOf({4}), 1);        // takes the place of block 2, used longer ago than 0
  EXPECT_EQ(readsOf({0, 1, 3}), 0);  // the odd set untouched
  // Block 2 made room for block 4 and has to come from the system again.
  EXPECT_EQ(readsOf({2}), 1);
}

TEST(File, AFailedReadIsNotKeptAndWritersKeepNoBlocks) {
  lxtest::TempDir dir;
  const std::string bytes(8192, 'k');
  const std::string path = dir.write("r.bin", bytes);
  File f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  f.keepBlocks(4);
  char buf[16];
  {
    lxtest::FailingOsFileCalls calls;
    // Two failures are needed because a failed block read is followed by a direct read of the
    // bytes asked for; with one failure that second attempt would succeed and the caller would
    // notice nothing.
    calls.readFailures = 2;  // the block's read, then the read of the bytes asked
    EXPECT_EQ(f.read(buf, 16), 0);
    EXPECT_EQ(bytesOf(buf, 16), std::string(16, '\0'));
    EXPECT_EQ(f.lastError(), 31);
  }
  // The failed read moved the position by 16 all the same, so the test goes back to 0 before it
  // tries again. Getting 'k' now proves that the failed block was not kept as zeros.
  ASSERT_EQ(f.seek(0), 0);
  EXPECT_EQ(f.read(buf, 16), 16);
  EXPECT_EQ(bytesOf(buf, 16), std::string(16, 'k'));
  // Closing the handle drops the blocks: another handle may see other bytes.
  ASSERT_EQ(f.suspend(), 0);
  {
    File w;
    // This open works only because f is suspended: f was opened without kOpenShared, and while it
    // held its handle a writer would be refused.
    ASSERT_EQ(w.open(path.c_str(), kOpenWrite | kOpenShared), 0);
    ASSERT_EQ(w.write("zz", 2), 2);
  }
  EXPECT_EQ(f.keptBlocks(), 0);
  // The seek resumes the suspended file, so the read that follows goes through a new handle and
  // must show the two bytes just written.
  ASSERT_EQ(f.seek(0), 0);
  EXPECT_EQ(f.read(buf, 4), 4);
  EXPECT_EQ(bytesOf(buf, 4), "zzkk");
  File writer;
  ASSERT_EQ(writer.open(dir.write("w.bin", bytes).c_str(), kOpenRead | kOpenWrite | kOpenShared), 0);
  // Asking for blocks on a file open for writing has no effect, and the count stays 0.
  writer.keepBlocks(4);
  EXPECT_EQ(writer.keptBlocks(), 0);
}

TEST(File, ReadOfAWriteOnlyFileIsRefusedWithAZeroedBuffer) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.bin", "abc");
  File f;
  ASSERT_EQ(f.open(path.c_str(), kOpenWrite), 0);
  char buf[3] = {'x', 'x', 'x'};
  // The refusal still clears the buffer, so a caller that ignores the result sees zeros and not
  // its own old data.
  EXPECT_EQ(f.read(buf, 3), -1);
  EXPECT_EQ(bytesOf(buf, 3), std::string(3, '\0'));
}

TEST(File, WritesGrowTheLengthAndTruncateOnlyShrinks) {
  lxtest::TempDir dir;
  std::string path = dir.file("new.bin");
  File f;
  ASSERT_EQ(f.open(path.c_str(), kReadWriteCreate | kOpenTruncate), 0);
  EXPECT_EQ(f.write("hello world", 11), 11);
  EXPECT_EQ(f.getLength(), 11);
  ASSERT_EQ(f.seek(6), 0);
  // Overwriting a byte inside the file moves the position from 6 to 7 but leaves the length at 11,
  // since only a write that passes the end makes the file longer.
  EXPECT_EQ(f.write("W", 1), 1);
  // A length above the present one is refused, and the file and its cached length stay as they
  // were.
  EXPECT_EQ(f.truncate(20), -1);
  EXPECT_EQ(f.getLength(), 11);
  EXPECT_EQ(f.truncate(8), 0);
  EXPECT_EQ(f.getLength(), 8);
  EXPECT_EQ(lxtest::readFile(path), "hello Wo");
}

TEST(File, OpenWithWriteAndTruncateEmptiesTheFile) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.bin", "old contents");
  File f;
  ASSERT_EQ(f.open(path.c_str(), kOpenWrite | kOpenTruncate), 0);
  EXPECT_EQ(f.getLength(), 0);
  EXPECT_EQ(lxtest::readFile(path), "");
}

TEST(File, ErrorsAreTheWindowsCodes) {
  lxtest::TempDir dir;
  std::string ro = dir.write("ro.bin", "x");
  ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
  // The codes tell apart a missing file in an existing folder (2), a missing folder on the way to
  // it (3) and a name that is itself a folder (5).
  struct Case {
    std::string path;
    uint32_t mode;
    int32_t error;
  } cases[] = {
      {dir.file("missing.bin"), kOpenRead, 2},
      {dir.file("no/such/folder.bin"), kOpenRead, 3},
      {dir.path(), kOpenRead, 5},  // a folder
  };
  for (const Case& c : cases) {
    File f;
    EXPECT_EQ(f.open(c.path.c_str(), c.mode), -1) << c.path;
    EXPECT_EQ(f.lastError(), c.error) << c.path;
    EXPECT_EQ(f.getLength(), 0);
    EXPECT_FALSE(f.isOpen());
  }
  if (geteuid() != 0) {  // root may write anything
    File f;
    EXPECT_EQ(f.open(ro.c_str(), kOpenWrite), -1);
    EXPECT_EQ(f.lastError(), 5);
  }
  // A File that was never opened has no handle to resume, so seek fails with 6, the code for an
  // invalid handle.
  File closed;
  EXPECT_EQ(closed.seek(0), -1);
  EXPECT_EQ(closed.lastError(), 6);
  EXPECT_EQ(closed.write("x", 1), -1);
}

TEST(File, OwnersShareOneHandleByReferenceCount) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.bin", "abc");
  // The counter covers the whole process, so the test compares with a value taken beforehand and
  // not with zero.
  const int32_t before = File::openFileCount();
  File f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  f.addRef();
  f.addRef();
  EXPECT_EQ(File::openFileCount(), before + 1);
  // Two owners were added, so the first close only lowers the count to 1 and the handle stays
  // usable. The second brings it to 0 and closes the handle.
  EXPECT_EQ(f.close(), 1);
  EXPECT_TRUE(f.isOpen());
  EXPECT_EQ(f.close(), 0);
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(File::openFileCount(), before);
}

TEST(File, DestructorClosesWhateverTheReferences) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.bin", "abc");
  const int32_t before = File::openFileCount();
  {
    File f;
    ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
    // Neither reference is given back, so only the destructor can bring the process-wide count
    // down again.
    f.addRef();
    f.addRef();
  }
  EXPECT_EQ(File::openFileCount(), before);
}

TEST(File, SuspendedFileReopensOnSeekAndRead) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.bin", "0123456789");
  File f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  ASSERT_EQ(f.suspend(), 0);
  EXPECT_TRUE(f.isSuspended());
  EXPECT_FALSE(f.hasHandle());
  EXPECT_EQ(f.suspend(), -1);  // already suspended
  // Seek resumes the file by itself, so the read needs no explicit resume and goes on from
  // position 3.
  ASSERT_EQ(f.seek(3), 0);
  EXPECT_FALSE(f.isSuspended());
  char buf[4];
  EXPECT_EQ(f.read(buf, 4), 4);
  EXPECT_EQ(bytesOf(buf, 4), "3456");

  File closed;
  EXPECT_EQ(closed.suspend(), -1);
}

TEST(File, BlocksKeptOverASuspensionServeOnlyTheSameFile) {
  lxtest::TempDir dir;
  const std::string path = dir.write("r.bin", std::string(3 * 4096, 'a'));
  File f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  f.keepBlocks(4);
  auto readAt = [&](int32_t at, int* reads) { return fourBytesAt(f, at, reads); };
  int reads = 0;
  EXPECT_EQ(readAt(4096, &reads), "aaaa");
  EXPECT_EQ(reads, 1);

  // The file as it was: the kept block serves without a read.
  ASSERT_EQ(f.suspendKeepingBlocks(), 0);
  EXPECT_FALSE(f.hasHandle());
  // The blocks outlive the handle here. Whether they may still be used is decided at the resume,
  // when the file found is compared with the one suspended.
  EXPECT_EQ(f.keptBlocks(), 4);
  ASSERT_EQ(f.resume(), 0);
  EXPECT_TRUE(f.resumedAsBefore());
  EXPECT_EQ(readAt(4096, &reads), "aaaa");
  EXPECT_EQ(reads, 0);

  // Another file under the name, of the same length: its own bytes are read.
  ASSERT_EQ(f.suspendKeepingBlocks(), 0);
  // The replacement has the same length of 12288 bytes, so length alone cannot reveal the change.
  // It is written under its own name and then renamed over the old one, which puts a different
  // file behind the path.
  const std::string other = dir.write("other.bin", std::string(3 * 4096, 'b'));
  ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  ASSERT_EQ(f.resume(), 0);
  EXPECT_FALSE(f.resumedAsBefore());
  EXPECT_EQ(readAt(4096, &reads), "bbbb");
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(readAt(4098, &reads), "bbbb");
  EXPECT_EQ(reads, 0);  // kept again

  // The same file grown.
  ASSERT_EQ(f.suspendKeepingBlocks(), 0);
  {
    File w;
    ASSERT_EQ(w.open(path.c_str(), kOpenWrite | kOpenShared), 0);
    ASSERT_EQ(w.seek(4096), 0);
    ASSERT_EQ(w.write("cccc", 4), 4);
    // The first write changes bytes inside the kept block, and this one makes the file one byte
    // longer. The changed length lets the resume notice the difference even if the file times are
    // too coarse to show it.
    ASSERT_EQ(w.seek(3 * 4096), 0);
    ASSERT_EQ(w.write("d", 1), 1);
  }
  ASSERT_EQ(f.resume(), 0);
  EXPECT_FALSE(f.resumedAsBefore());
  EXPECT_EQ(readAt(4096, &reads), "cccc");
  EXPECT_EQ(reads, 1);

  // A plain suspension lets the blocks go.
  EXPECT_EQ(f.keptBlocks(), 4);
  ASSERT_EQ(f.suspend(), 0);
  EXPECT_EQ(f.keptBlocks(), 0);
}

TEST(File, ResumeNeverEmptiesAFileOpenedWithTruncation) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.bin", "old");
  File f;
  // The stored mode still asks for truncation, so a resume that used it literally would destroy
  // the nine bytes written next. The length after the resume comes from the system and confirms
  // that they are still there.
  ASSERT_EQ(f.open(path.c_str(), kReadWriteCreate | kOpenTruncate), 0);
  ASSERT_EQ(f.write("kept data", 9), 9);
  ASSERT_EQ(f.suspend(), 0);
  ASSERT_EQ(f.resume(), 0);
  EXPECT_EQ(f.getLength(), 9);
  EXPECT_EQ(lxtest::readFile(path), "kept data");
  EXPECT_EQ(f.save(), 0);
  EXPECT_EQ(lxtest::readFile(path), "kept data");
  EXPECT_NE(f.mode() & kModeTruncate, 0u);  // the open mode itself is kept
}

TEST(File, ModifiedTimeIsSetAndReadBack) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.bin", "x");
  File f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead | kOpenWrite), 0);
  DateTime when("03/04/2001 05:06:07");
  // With zone and daylight at 0 the text stands for UTC, so the expected seconds do not depend on
  // the machine's time zone. The text is month first: 4 March 2001.
  when.zone = 0;
  when.daylight = 0;
  ASSERT_EQ(f.setModifiedTime(when), 0);
  // The writer shares nothing, so it must let go before the file is opened again for reading
  // below.
  f.close();
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 983682367);  // 2001-03-04 05:06:07 UTC
  File g;
  ASSERT_EQ(g.open(path.c_str(), kOpenRead), 0);
  EXPECT_TRUE(g.getDateTime().equals(when));
}

TEST(File, SharedOpenRetriesOnlyAnInvalidHandle) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.bin", "abc");
  // 99 failures are more than the attempts ever made, so such an open can never succeed. With 2
  // failures the third attempt works, after two pauses.
  struct Case {
    uint32_t mode;
    int failures;
    int err;
    int opens;   // attempts made
    int sleeps;  // pauses between them
    bool opened;
    int32_t error;  // lastError after a failure
  } cases[] = {
      {kOpenRead | kOpenShared, 99, EBADF, 6, 5, false, 6},  // six tries over about one second
      {kOpenRead | kOpenShared, 2, EBADF, 3, 2, true, 0},
      {kOpenRead | kOpenShared, 99, ENOENT, 1, 0, false, 2},
      {kOpenRead | kOpenShared, 99, EACCES, 1, 0, false, 5},
      {kOpenWrite, 99, EBADF, 1, 0, false, 6},  // no share read, no retry
  };
  for (const Case& c : cases) {
    lxtest::FailingOsFileCalls calls;
    calls.openFailures = c.failures;
    calls.openErrno = c.err;
    File f;
    EXPECT_EQ(f.open(path.c_str(), c.mode) == 0, c.opened) << c.err;
    EXPECT_EQ(calls.opens, c.opens) << c.err;
    EXPECT_EQ(calls.sleeps, c.sleeps) << c.err;
    // Pauses lie only between attempts: six attempts have five of them, 1000 ms in total, and
    // there is none after the last failure.
    EXPECT_EQ(calls.sleptMs, c.sleeps * 200);
    if (!c.opened) {
      EXPECT_EQ(f.lastError(), c.error);
    }
  }
}

TEST(File, SharingViolationIsNotRetried) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.bin", "abc");
  File writer;
  ASSERT_EQ(writer.open(path.c_str(), kOpenWrite), 0);
  lxtest::FailingOsFileCalls calls;
  File reader;
  // The reader asks for sharing, and so could be retried, but the refusal has code 32 and not 6,
  // so it returns at once without a pause.
  EXPECT_EQ(reader.open(path.c_str(), kOpenRead | kOpenShared), -1);
  EXPECT_EQ(reader.lastError(), 32);
  EXPECT_EQ(calls.sleeps, 0);
}

TEST(File, AFailedOrShortWriteIsReported) {
  lxtest::TempDir dir;
  std::string path = dir.file("f.bin");
  // room is the number of bytes the system accepts before it fails with err. With room for 4 of
  // the 10 bytes the write still returns -1, yet "0123" is in the file and both length and
  // position stand at 4.
  struct Case {
    int64_t room;
    int err;
    int32_t written;  // bytes that reach the file
    int32_t error;
  } cases[] = {
      {0, ENOSPC, 0, 112},
      {4, ENOSPC, 4, 112},  // short: the rest does not fit
      {0, EIO, 0, 31},
  };
  for (const Case& c : cases) {
    File f;
    // Truncation removes what the previous case left under the same name, so the file holds only
    // this case's bytes when it is read back.
    ASSERT_EQ(f.open(path.c_str(), kReadWriteCreate | kOpenTruncate), 0);
    lxtest::FailingOsFileCalls calls;
    calls.writeRoom = c.room;
    calls.writeErrno = c.err;
    EXPECT_EQ(f.write("0123456789", 10), -1);
    EXPECT_EQ(f.lastError(), c.error);
    EXPECT_EQ(f.getLength(), c.written);
    EXPECT_EQ(f.getPosition(), c.written);
    EXPECT_EQ(lxtest::readFile(path), std::string("0123456789", static_cast<size_t>(c.written)));
  }
}

TEST(File, FailedWritesAndSeeksLeaveADumpInTheDebugLog) {
  lxtest::TempDir dir;
  std::string log = dir.file("run.log");
  std::string path = dir.file("f.bin");
  lxhsDebugLogEx(log.c_str(), 0);
  {
    File f;
    ASSERT_EQ(f.open(path.c_str(), kReadWriteCreate), 0);
    ASSERT_EQ(f.write("abc", 3), 3);
    // Declared after the first write, so those three bytes really reach the file and the failures
    // concern only what follows.
    lxtest::FailingOsFileCalls calls;
    calls.writeRoom = 0;
    EXPECT_EQ(f.write("0123456789", 10), -1);
    EXPECT_EQ(f.seek(-5), -1);
    EXPECT_EQ(f.lastError(), 131);
  }
  lxhsDebugLogEx("", 0);
  std::string text = lxtest::readFile(log);
  EXPECT_NE(text.find("File Error: File::os_write failed, bytes =  10\n"
                      "  Errno:  28\n"),
            std::string::npos)
      << text;
  // The failed write added nothing and the refused seek did not move, so the dump shows the length
  // and position left by the first write of three bytes.
  EXPECT_NE(text.find("  Name:   " + path + "\n  Length: 3\n  Pos:    3\n"), std::string::npos);
  EXPECT_NE(text.find("File Error: File::seek failed, pos =  -5\n"), std::string::npos);
}

TEST(File, EngineFilesFallBackToAnyCaseButDocumentsMatchExactly) {
  lxtest::TempDir dir;
  dir.write("History.ix", "hist");
  std::string upper = dir.file("HISTORY.IX");
  File doc;
  EXPECT_EQ(doc.open(upper.c_str(), kOpenRead), -1);
  EXPECT_EQ(doc.lastError(), 2);
  File engine;
  ASSERT_EQ(engine.open(upper.c_str(), kOpenRead | kOpenEngineFile), 0);
  // Four bytes is the size of "hist", which shows that the open found the file spelled History.ix.
  EXPECT_EQ(engine.getLength(), 4);
  EXPECT_STREQ(engine.getName(), upper.c_str());  // the name as given is kept
}

TEST(File, EngineFilesRefuseLinksAndTemporaryFilesRefuseExistingNames) {
  lxtest::TempDir dir;
  std::string target = dir.write("target.bin", "secret");
  std::string link = dir.file("INDEX_A.IX");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  File engine;
  EXPECT_EQ(engine.open(link.c_str(), kOpenRead | kOpenWrite | kOpenEngineFile), -1);
  EXPECT_EQ(engine.lastError(), 5);
  File doc;
  EXPECT_EQ(doc.open(link.c_str(), kOpenRead), 0);  // a user's link is followed

  File temp;
  EXPECT_EQ(temp.open(target.c_str(), kReadWriteCreate | kOpenTemporary), -1);
  EXPECT_EQ(temp.lastError(), 80);
  std::string fresh = dir.file("~LXX0001.TMP");
  ASSERT_EQ(temp.open(fresh.c_str(), kReadWriteCreate | kOpenTemporary), 0);
  ASSERT_EQ(temp.write("t", 1), 1);
  // The name now exists, so opening it again as a new file would fail with 80 as above. The
  // reopening inside save must leave that demand out.
  ASSERT_EQ(temp.save(), 0);  // reopening its own temporary file works
  EXPECT_EQ(lxtest::readFile(fresh), "t");
}

// One open made while another is held. In the table below a plain reader admits other readers but
// no writer, and a shared reader admits a writer that shares too. A shared writer admits shared
// readers but never a second writer.
struct ShareCase {
  uint32_t first, second;
  bool allowed;
};
// Readers share; a writer that others read alongside must share reading,
// and whoever comes second must not deny what the first one does.
const ShareCase kShareCases[] = {
    {kOpenRead, kOpenRead, true},
    {kOpenRead | kOpenShared, kOpenRead | kOpenShared, true},
    {kOpenRead, kOpenWrite, false},
    {kOpenRead, kOpenWrite | kOpenShared, false},
    {kOpenRead | kOpenShared, kOpenWrite | kOpenShared, true},
    {kOpenWrite | kOpenShared, kOpenRead | kOpenShared, true},
    {kOpenWrite | kOpenShared, kOpenRead, false},
    {kOpenWrite, kOpenRead | kOpenShared, false},
    {kOpenWrite | kOpenShared, kOpenWrite | kOpenShared, false},
};

// Traditional POSIX record locks never conflict within a single process, so share modes built on
// them would fail here. The same table is tried between processes further down.
TEST(File, ShareModesHoldBetweenTwoOpensInOneProcess) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.bin", "data");
  for (const ShareCase& c : kShareCases) {
    File a, b;
    ASSERT_EQ(a.open(path.c_str(), c.first), 0);
    EXPECT_EQ(b.open(path.c_str(), c.second) == 0, c.allowed) << c.first << " then " << c.second;
    if (!c.allowed) {
      EXPECT_EQ(b.lastError(), 32);
    }
  }
}

// Runs `second` in a child while this process holds `first`; the child's
// exit status tells whether its open worked (0) or was refused with 32 (1).
int openInChild(const std::string& path, uint32_t mode) {
  pid_t child = fork();
  if (child == 0) {
    File f;
    int r = f.open(path.c_str(), mode);
    // Leaving with _exit keeps the child from running the rest of the tests and the parent's exit
    // handlers. Status 2 stands for any other error and matches neither expected value. The
    // child's own locks end with it, so the next case starts clear of them.
    _exit(r == 0 ? 0 : f.lastError() == 32 ? 1 : 2);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(File, ShareModesHoldBetweenProcesses) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.bin", "data");
  for (const ShareCase& c : kShareCases) {
    File a;
    ASSERT_EQ(a.open(path.c_str(), c.first), 0);
    EXPECT_EQ(openInChild(path, c.second), c.allowed ? 0 : 1) << c.first << " then " << c.second;
  }
  EXPECT_EQ(openInChild(path, kOpenWrite), 0);  // nobody holds it any more
}

TEST(File, APrivateOpenTakesAndTestsNoShareLocks) {
  lxtest::TempDir dir;
  std::string path = dir.write("~LXX0001.TMP", "data");
  // Each of the usual modes, opened as a private file.
  for (uint32_t mode : {kOpenRead | kOpenShareRead | kOpenShareWrite, kOpenRead, kReadWriteCreate, kOpenWrite}) {
    // The modes share one file and none of them truncates it, so "data" is there to be read in
    // every round.
    File own;
    ASSERT_EQ(own.open(path.c_str(), mode | kOpenPrivate), 0) << mode;
    EXPECT_FALSE(lx::fileInUse(path.c_str())) << mode;
    // Any engine open, even one that shares nothing, still gets in, and then
    // holds its locks as before.
    File exclusive;
    ASSERT_EQ(exclusive.open(path.c_str(), kOpenRead | kOpenWrite), 0) << mode;
    EXPECT_TRUE(lx::fileInUse(path.c_str())) << mode;
    File second;
    EXPECT_NE(second.open(path.c_str(), kOpenRead), 0) << mode;
    EXPECT_EQ(second.lastError(), 32) << mode;
    // Its locks must be gone before the last check of the round, or fileInUse would report them
    // and not those of the private file.
    exclusive.close();
    char got[8] = {};
    if (mode & kOpenRead) {
      EXPECT_EQ(own.read(got, 4), 4);
      EXPECT_EQ(bytesOf(got, 4), "data");
    }
    // A suspended private file comes back without locks too.
    ASSERT_EQ(own.suspend(), 0);
    ASSERT_EQ(own.resume(), 0);
    EXPECT_FALSE(lx::fileInUse(path.c_str())) << mode;
  }
  // Never through a link, where a document open follows it.
  const std::string link = dir.file("~LXX0002.TMP");
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  File linked;
  EXPECT_NE(linked.open(link.c_str(), kOpenRead | kOpenPrivate), 0);
  EXPECT_EQ(linked.open(link.c_str(), kOpenRead), 0);
}

TEST(File, AnAdoptedPrivateHandleReadsAsAnOpenWouldAndIsClosedWithIt) {
  lxtest::TempDir dir;
  const std::string path = dir.write("~LXX0003.TMP", "adopted data");
  File opened;
  ASSERT_EQ(opened.open(path.c_str(), kOpenRead | kOpenPrivate), 0);
  // Taken while the first file is open, so the later difference of 1 is the adopted handle alone:
  // an adoption counts as an open, and its close as a close.
  const int32_t before = File::openFileCount();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  File own;
  ASSERT_EQ(own.adopt(fd, path.c_str(), kOpenRead | kOpenShareRead | kOpenShareWrite | kOpenPrivate), 0);
  EXPECT_EQ(File::openFileCount(), before + 1);
  // What an open by name finds.
  EXPECT_EQ(own.getSize(), opened.getSize());
  EXPECT_EQ(own.getDateTime().toFileTime(), opened.getDateTime().toFileTime());
  EXPECT_STREQ(own.getName(), path.c_str());
  EXPECT_FALSE(lx::fileInUse(path.c_str()));
  char got[16] = {};
  EXPECT_EQ(own.read(got, 12), 12);
  EXPECT_EQ(bytesOf(got, 12), "adopted data");
  // A resume opens the name again.
  ASSERT_EQ(own.suspend(), 0);
  // The suspension closed the very descriptor that was handed over. This is checked before the
  // resume, because a new open may be given the same number.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  ASSERT_EQ(own.resume(), 0);
  ASSERT_EQ(own.seek(8), 0);
  EXPECT_EQ(own.read(got, 4), 4);
  EXPECT_EQ(bytesOf(got, 4), "data");
  own.close();
  EXPECT_EQ(File::openFileCount(), before);
}

TEST(File, AHandleThatCannotBeAdoptedIsClosed) {
  lxtest::TempDir dir;
  const std::string path = dir.write("~LXX0004.TMP", "data");
  const int32_t before = File::openFileCount();
  struct Case {
    const char* what;
    bool folder;
    uint32_t mode;
  } cases[] = {
      {"a document's mode (share locks)", false, kOpenRead},
      {"a write mode", false, kOpenWrite | kOpenPrivate},
      {"a folder", true, kOpenRead | kOpenPrivate},
  };
  for (const Case& c : cases) {
    // The system lets a folder be opened for reading, so the descriptor is valid and the refusal
    // comes from adopt itself.
    const int fd = ::open(c.folder ? dir.path().c_str() : path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << c.what;
    File f;
    EXPECT_EQ(f.adopt(fd, path.c_str(), c.mode), -1) << c.what;
    EXPECT_NE(f.lastError(), 0) << c.what;
    // The handle belongs to File from the call on, even when adopt fails. A caller that closed it
    // again could hit an unrelated descriptor that has since received the same number.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << c.what;
    EXPECT_FALSE(f.hasHandle()) << c.what;
    EXPECT_EQ(f.getSize(), 0) << c.what;
  }
  File none;
  EXPECT_EQ(none.adopt(-1, path.c_str(), kOpenRead | kOpenPrivate), -1);
  EXPECT_EQ(File::openFileCount(), before);
}

TEST(File, WritersStartingTogetherAreNeverBothLetIn) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.bin", "data");
  constexpr int kChildren = 8;
  for (int round = 0; round < 5; ++round) {
    // The gate holds all children back until each can read one byte from it, so that their opens
    // fall as close together as possible.
    int gate[2], done[2];
    ASSERT_EQ(pipe(gate), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t children[kChildren];
    for (pid_t& child : children) {
      child = fork();
      if (child == 0) {
        // Each child drops its copy of the write end; otherwise the gate could never report its
        // end, and a child would wait for ever if the parent went away without writing.
        close(gate[1]);
        close(done[0]);
        char c;
        if (read(gate[0], &c, 1) != 1) _exit(3);
        File f;
        const bool in = f.open(path.c_str(), kOpenWrite) == 0;
        char r = in ? 'y' : 'n';
        if (write(done[1], &r, 1) != 1) _exit(3);
        if (in) usleep(200000);  // hold it while the others try
        // Status 0 means let in, 1 refused by a sharing conflict, 2 another error; a pipe that
        // fails gives 3. Only the first two are counted by the parent, so anything else makes the
        // sum below fall short of eight.
        _exit(in ? 0 : f.lastError() == 32 ? 1 : 2);
      }
    }
    close(gate[0]);
    close(done[1]);
    char go[kChildren];
    std::memset(go, 'g', sizeof go);
    ASSERT_EQ(write(gate[1], go, sizeof go), static_cast<ssize_t>(sizeof go));
    close(gate[1]);
    int admitted = 0, refused = 0;
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      if (WEXITSTATUS(status) == 0) ++admitted;
      if (WEXITSTATUS(status) == 1) ++refused;
    }
    // The read end stays open until all children have ended. Closed earlier, a child writing its
    // answer would be killed by SIGPIPE and would not count as a normal exit.
    close(done[0]);
    // At most one, not exactly one: the rule tested is that two writers never get in together, and
    // a round in which none succeeds does not break it.
    EXPECT_LE(admitted, 1) << "round " << round;
    EXPECT_EQ(admitted + refused, kChildren);
  }
}

TEST(File, LengthOfAStream) {
  lxtest::TempDir dir;
  std::string path = dir.write("f.bin", "12345");
  FILE* s = fopen(path.c_str(), "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(fileLengthOfStream(s), 5);
  fclose(s);
  EXPECT_EQ(fileLengthOfStream(nullptr), -1);
}

// A reader's handle kept over a suspension: held by nothing meanwhile,
// taken up again without an open while the name leads to the same file as
// it was, opened afresh (or refused) when it does not.
TEST(File, AHandleKeptOverASuspensionServesOnlyTheSameFile) {
  constexpr uint32_t kReader = kOpenRead | kOpenShared | kOpenEngineFile;
  lxtest::TempDir dir;
  const std::string path = dir.write("r.bin", std::string(3 * 4096, 'a'));
  File f;
  ASSERT_EQ(f.open(path.c_str(), kReader), 0);
  f.keepBlocks(4);
  auto readAt = [&](int32_t at, int* reads) { return fourBytesAt(f, at, reads); };
  // Counts the opens of the resume alone: 0 means that the kept handle was taken up again, 1 that
  // the name was opened afresh.
  auto resume = [&](int* opens) {
    lxtest::FailingOsFileCalls calls;
    const int r = f.resume();
    *opens = calls.opens;
    return r;
  };
  int reads = 0, opens = 0;
  EXPECT_EQ(readAt(4096, &reads), "aaaa");

  // Suspended: nothing holds the file, and an open that shares nothing
  // gets it.
  ASSERT_EQ(f.suspendKeepingHandle(), 0);
  EXPECT_TRUE(f.isSuspended());
  EXPECT_FALSE(lx::fileInUse(path.c_str()));
  {
    File alone;
    // This open may write but does not, so the file's length and times stay the same and the
    // resume below can still use the kept handle.
    EXPECT_EQ(alone.open(path.c_str(), kOpenRead | kOpenWrite), 0);
  }
  ASSERT_EQ(resume(&opens), 0);
  EXPECT_EQ(opens, 0);
  EXPECT_TRUE(f.resumedAsBefore());
  EXPECT_TRUE(lx::fileInUse(path.c_str()));
  EXPECT_EQ(readAt(4096, &reads), "aaaa");
  EXPECT_EQ(reads, 0);  // the kept block

  // Each change opens the name afresh and reads the file's own bytes.
  const struct Case {
    const char* what;
    std::function<void()> change;
    const char* bytes;
  } cases[] = {
      {"another file of the same length",
       [&] {
         const std::string other = dir.write("other.bin", std::string(3 * 4096, 'b'));
         ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
       },
       "bbbb"},
      {"the same file grown",
       [&] {
         File w;
         ASSERT_EQ(w.open(path.c_str(), kOpenWrite | kOpenShared), 0);
         ASSERT_EQ(w.seek(4096), 0);
         ASSERT_EQ(w.write("cccc", 4), 4);
         ASSERT_EQ(w.seek(3 * 4096), 0);
         ASSERT_EQ(w.write("d", 1), 1);
       },
       "cccc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(f.suspendKeepingHandle(), 0);
    c.change();
    ASSERT_EQ(resume(&opens), 0);
    EXPECT_EQ(opens, 1);
    EXPECT_FALSE(f.resumedAsBefore());
    EXPECT_TRUE(lx::fileInUse(path.c_str()));
    EXPECT_EQ(readAt(4096, &reads), c.bytes);
    // One read shows that the block kept before the change was dropped with the old handle.
    EXPECT_EQ(reads, 1);
  }

  // An open that shares nothing, made while suspended, refuses the resume,
  // and the refused resume holds nothing.
  ASSERT_EQ(f.suspendKeepingHandle(), 0);
  {
    File alone;
    ASSERT_EQ(alone.open(path.c_str(), kOpenRead | kOpenWrite), 0);
    // The other open still holds the file here, so the share locks cannot be taken. Once it has
    // closed, the check below would find any lock that the failed resume had left behind.
    EXPECT_EQ(f.resume(), -1);
  }
  EXPECT_FALSE(lx::fileInUse(path.c_str()));

  // A link in the file's place is not followed; a removed file is not found.
  File g;
  ASSERT_EQ(g.open(path.c_str(), kReader), 0);
  ASSERT_EQ(g.suspendKeepingHandle(), 0);
  const std::string target = dir.write("target.bin", std::string(3 * 4096, 'e'));
  ASSERT_EQ(std::remove(path.c_str()), 0);
  // The name now leads to a file of the same length, but by way of a link, which an open with
  // kOpenEngineFile refuses.
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  EXPECT_EQ(g.resume(), -1);
  // Removing the name takes away the link and not its target, so the target is still there for the
  // last check, which shows that no failed resume locked it.
  ASSERT_EQ(std::remove(path.c_str()), 0);
  EXPECT_EQ(g.resume(), -1);
  EXPECT_FALSE(lx::fileInUse(target.c_str()));
}

// A handle kept before a fork shares its open description with the child:
// the child opens its own, so that the parent letting go of its locks
// never lets go of the child's.
TEST(File, AChildNeverLocksTheHandleItsParentKept) {
  lxtest::TempDir dir;
  const std::string path = dir.write("r.bin", "shared bytes");
  File f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead | kOpenShared | kOpenEngineFile), 0);
  ASSERT_EQ(f.suspendKeepingHandle(), 0);
  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char c = f.resume() == 0 && f.isOpen() ? 'y' : 'n';
    // The child reports first and then waits for a byte, which keeps its file open while the
    // parent takes up and drops its own locks.
    if (write(toParent[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1) _exit(2);
    _exit(0);
  }
  char answer = 0;
  // Waiting for the answer fixes the order: the child has resumed before the parent touches its
  // handle, so the parent's release comes while the child holds the file.
  ASSERT_EQ(read(toParent[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'y');
  // The parent takes its handle up and lets it go again.
  ASSERT_EQ(f.resume(), 0);
  // The parent holds no locks from here on, so what fileInUse reports next can only come from the
  // child. If both shared one set of locks, this suspension would have released the child's as
  // well.
  ASSERT_EQ(f.suspendKeepingHandle(), 0);
  EXPECT_TRUE(lx::fileInUse(path.c_str()));  // the child's own open
  ASSERT_EQ(write(toChild[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // With the child gone and the parent still suspended, nothing may hold the file any more.
  EXPECT_FALSE(lx::fileInUse(path.c_str()));
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

}  // namespace
