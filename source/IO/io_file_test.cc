/*
 * Exercises the buffered byte streams against real files in temporary directories, and the
 * forward-only base class against a small in-memory reader. The tests compare three views of the
 * same bytes: what a call returns, what the stream reports about its buffer, and what a separate
 * read of the file finds. Because a changed block reaches the file only when the stream leaves it,
 * flushes, saves or closes, the point at which the file is read back is part of each check. Sizes
 * are picked so that data ends inside a block, which separates full blocks from the partial last
 * one.
 */
#include "IO/io_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "API/file_info.h"
#include "OBJECTS/message_channel.h"
#include "platform/disk_space.h"
#include "support/captured_messages.h"
#include "support/failing_os_file.h"
#include "support/temp_dir.h"

namespace {

// With the truncate bit the length starts at 0 even when an earlier round left a file under the
// same name.
constexpr uint32_t kNewFile = kOpenRead | kOpenWrite | kOpenCreate | kOpenTruncate;
constexpr uint32_t kReadWrite = kOpenRead | kOpenWrite;

using lxtest::CapturedMessages;

// Makes repeatable text in which a byte taken from the wrong block shows up. 7 and 26 share no
// factor, so 26 letters in a row all differ, and i / 26 shifts each following run by one: i = 0
// gives A, i = 1 gives H, i = 26 gives B. Letters 512 apart differ by 15 or 16 places, so
// neighbouring blocks cannot be mistaken for each other.
std::string pattern(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('A' + (i * 7 + i / 26) % 26));
  return s;
}

TEST(IOFile, SeekLoadsTheBlockAndAReadPastTheEndZeroFills) {
  lxtest::TempDir dir;
  const std::string content = pattern(1000);
  std::string path = dir.write("f.bin", content);
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  EXPECT_EQ(f.getLength(), 1000);
  ASSERT_EQ(f.seek(700), 0);
  // Blocks start at multiples of the buffer size: 700 lies in the block at 512, at cursor 700 -
  // 512 = 188. The file ends at 1000, so that block holds 1000 - 512 = 488 valid bytes, 300 of
  // them after the cursor.
  EXPECT_EQ(f.base(), 512);
  EXPECT_EQ(f.cursor(), 188);
  EXPECT_EQ(f.cursor() + f.remaining(), 488);  // valid bytes of the block
  char buf[400];
  // The filler makes the zeroed tail visible: without it, zeros already in the array would pass
  // for the work of read.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(f.read(buf, 400), 300);
  EXPECT_EQ(std::string(buf, 300), content.substr(700));
  EXPECT_EQ(std::string(buf + 300, 100), std::string(100, '\0'));
  EXPECT_TRUE(f.isAtEnd());
  // Further reads give zeros; getc gives 0; seeking back clears the end.
  EXPECT_EQ(f.read(buf, 10), 0);
  EXPECT_EQ(std::string(buf, 10), std::string(10, '\0'));
  EXPECT_EQ(f.getc(), 0);
  EXPECT_EQ(f.readLong(), 0);
  ASSERT_EQ(f.seek(0), 0);
  EXPECT_FALSE(f.isAtEnd());
  EXPECT_EQ(f.getc(), content[0]);
}

TEST(IOFile, WritingCrossesBlocksAndTheLastStaysDirtyUntilFlushed) {
  lxtest::TempDir dir;
  std::string path = dir.file("w.bin");
  const std::string content = pattern(1500);
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kNewFile), 0);
  ASSERT_EQ(f.write(content.data(), 1500), 0);
  EXPECT_EQ(f.getLength(), 1500);
  EXPECT_EQ(f.position(), 1500);
  // 1500 bytes are 512 + 512 + 476. The first two blocks were written when the cursor moved on;
  // the last 476 bytes exist only in the buffer, though length and position already count them.
  EXPECT_TRUE(f.isDirty());
  EXPECT_EQ(lxtest::readFile(path), content.substr(0, 1024));  // blocks 0 and 512
  ASSERT_EQ(f.flush(), 0);
  EXPECT_FALSE(f.isDirty());
  EXPECT_EQ(lxtest::readFile(path), content);  // the third block's 476 bytes
  EXPECT_EQ(f.close(), 0);
}

TEST(IOFile, CloseWritesTheDirtyBlock) {
  lxtest::TempDir dir;
  std::string path = dir.file("w.bin");
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kNewFile), 0);
  ASSERT_EQ(f.writeString("hello"), 0);
  // The open has created the file, but five bytes do not fill a block, so nothing has been written
  // yet.
  EXPECT_EQ(lxtest::readFile(path), "");
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(lxtest::readFile(path), "hello");
  EXPECT_EQ(f.file(), nullptr);
  EXPECT_EQ(f.mode(), 0);
}

// Runs the same mix of seeks, reads and writes on the stream and on a plain string, and compares
// result, bytes, position and length as it goes. Blocks of 16 bytes make one transfer cross many
// blocks, while larger ones also leave transfers inside a single block.
TEST(IOFile, RandomReadsAndWritesAgreeWithAModel) {
  for (int32_t block : {16, 512, 1024}) {
    lxtest::TempDir dir;
    std::string path = dir.file("r.bin");
    std::string model;
    IOFile f(block);
    ASSERT_EQ(f.open(path.c_str(), kNewFile), 0);
    uint32_t seed = 12345;
    // The fixed seed makes a failing step repeatable. Unsigned overflow wraps by definition, and
    // the shift drops the low bits, which follow short cycles in a generator of this kind. n must
    // not be 0.
    auto next = [&seed](uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % n;
    };
    for (int step = 0; step < 400; ++step) {
      // The + 1 lets the position equal the length, so that appends and reads at the very end
      // occur, and keeps the argument above 0 while the model is empty. A position past the length
      // never occurs, so no write leaves a gap.
      int32_t pos = static_cast<int32_t>(next(static_cast<uint32_t>(model.size()) + 1));
      int32_t n = static_cast<int32_t>(next(3000)) + 1;  // up to several blocks
      if (next(2) == 0) {
        std::string data(static_cast<size_t>(n), 0);
        for (char& c : data) c = static_cast<char>('a' + next(26));
        ASSERT_EQ(f.seek(pos), 0);
        ASSERT_EQ(f.write(data.data(), n), 0);
        // The model grows before the replace, so that the replaced range lies wholly inside it.
        // With 10 bytes held, a write of 5 at position 8 resizes it to 13.
        if (model.size() < static_cast<size_t>(pos + n)) model.resize(static_cast<size_t>(pos + n));
        model.replace(static_cast<size_t>(pos), static_cast<size_t>(n), data);
        ASSERT_EQ(f.position(), pos + n);
      } else {
        std::string got(static_cast<size_t>(n), 'x');
        ASSERT_EQ(f.seek(pos), 0);
        // Zero when the position equals the length; read then returns 0 and still zeroes the
        // destination.
        int32_t avail = static_cast<int32_t>(model.size()) - pos;
        int32_t expect = avail >= n ? n : avail;
        int32_t r = f.read(got.data(), n);
        ASSERT_EQ(r, avail <= 0 ? 0 : expect) << "block " << block << " step " << step;
        std::string want = model.substr(static_cast<size_t>(pos), static_cast<size_t>(expect > 0 ? expect : 0));
        // Pads the expected bytes with zeros up to the count asked for, as read does past the end.
        want.resize(static_cast<size_t>(n), '\0');
        ASSERT_EQ(got, want) << "block " << block << " step " << step;
      }
      // Checked after reads as well: a read past the end must not extend the length.
      ASSERT_EQ(f.getLength(), static_cast<int32_t>(model.size()));
    }
    ASSERT_EQ(f.close(), 0);
    EXPECT_EQ(lxtest::readFile(path), model) << "block " << block;
    // Read back through a fresh stream as well.
    IOFile g(block);
    ASSERT_EQ(g.open(path.c_str(), kOpenRead), 0);
    std::string all(model.size(), 'x');
    EXPECT_EQ(g.read(all.data(), static_cast<int32_t>(all.size())), static_cast<int32_t>(model.size()));
    EXPECT_EQ(all, model);
  }
}

TEST(IOFile, BytesNumbersAndLinesRoundTrip) {
  lxtest::TempDir dir;
  std::string path = dir.file("n.bin");
  {
    IOFile f(16);  // small blocks so that values straddle them
    ASSERT_EQ(f.open(path.c_str(), kNewFile), 0);
    // putc returns the new position, hence i + 1. With 16-byte blocks the stores at positions 16
    // and 32 first have to move to the next block.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(f.putc('a' + i % 26), i + 1);
    EXPECT_EQ(f.putShort(-2), 0);
    EXPECT_EQ(f.putLong(0x12345678), 0);
    // The numbers end at 46, so the ten bytes of this line run from the block at 32 into the one
    // at 48.
    EXPECT_EQ(f.writeLine("line one"), 0);
    EXPECT_EQ(f.writeLine(""), 0);
    EXPECT_EQ(f.close(), 0);
  }
  std::string bytes = lxtest::readFile(path);
  ASSERT_EQ(bytes.size(), 40u + 2 + 4 + 10 + 2);
  // Low byte first: -2 is 0xFFFE and is stored as FE FF, and 0x12345678 as 78 56 34 12.
  EXPECT_EQ(bytes.substr(40, 6), std::string("\xFE\xFF\x78\x56\x34\x12", 6));
  EXPECT_EQ(bytes.substr(46), "line one\r\n\r\n");

  IOFile f(16);
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(f.getc(), 'a' + i % 26);
  EXPECT_EQ(f.readShort(), -2);
  EXPECT_EQ(f.readLong(), 0x12345678);
  XString line;
  // The result counts the bytes taken, CR and LF included: 8 + 2 = 10 for a text of 8. That is how
  // an empty line, which gives 2, differs from the end, which gives -1.
  EXPECT_EQ(f.getline(line), 10);
  EXPECT_STREQ(line.text(), "line one");
  EXPECT_EQ(f.getline(line), 2);
  EXPECT_STREQ(line.text(), "");
  EXPECT_EQ(f.getline(line), -1);
  EXPECT_TRUE(f.isAtEnd());
}

TEST(IOFile, GetlineSplitsAtLineFeedsAndStopsAtTheEnd) {
  lxtest::TempDir dir;
  std::string path = dir.write("l.txt", "abc\r\ndef");
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  XString line;
  EXPECT_EQ(f.getline(line), 5);
  EXPECT_STREQ(line.text(), "abc");
  char small[3];
  // All three bytes of the last line are taken and counted, though only two fit beside the
  // terminator. The third is dropped, not kept for the next call, which therefore finds the end.
  EXPECT_EQ(f.getline(small, sizeof small), 3);
  EXPECT_STREQ(small, "de");  // what fits the caller's buffer
  EXPECT_EQ(f.getline(line), -1);
}

TEST(IOFile, GetlineTakesLinesAcrossBlocksAndStopsAtAZeroByte) {
  lxtest::TempDir dir;
  // The explicit length carries the zero byte in the middle; without it the string would stop
  // after xy. The visible text has 23 bytes, so 24 takes in the literal's own terminator, and the
  // file ends with a zero byte that closes the last line.
  const std::string path = dir.write("l.txt", std::string("abcdefghij  \nxy\0zw\nlast", 24));
  IOFile f(8);  // lines longer than the buffer
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  XString line;
  // A line feed counts among the bytes taken, a zero byte does not: the first line is 10 letters +
  // 2 spaces + LF = 13, while xy gives 2 although its zero byte is consumed too.
  const std::pair<int32_t, const char*> want[] = {{13, "abcdefghij"}, {2, "xy"}, {3, "zw"}, {4, "last"}};
  for (const auto& [taken, text] : want) {
    EXPECT_EQ(f.getline(line), taken) << text;
    EXPECT_STREQ(line.text(), text);
  }
  EXPECT_EQ(f.getline(line), -1);
}

TEST(IOFile, UngetStepsBackOneByte) {
  lxtest::TempDir dir;
  std::string content = pattern(600);
  std::string path = dir.write("u.bin", content);
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  EXPECT_EQ(f.unget(), 0);
  EXPECT_EQ(f.position(), 0);
  EXPECT_EQ(f.getc(), content[0]);
  EXPECT_EQ(f.getc(), content[1]);
  EXPECT_EQ(f.unget(), content[1]);
  EXPECT_EQ(f.getc(), content[1]);
  // Across a block boundary the previous block comes back.
  ASSERT_EQ(f.seek(512), 0);
  // The seek loaded the block at 512, so stepping back to 511 has to load block 0 again, and the
  // second getc below crosses forward once more.
  EXPECT_EQ(f.unget(), content[511]);
  EXPECT_EQ(f.position(), 511);
  EXPECT_EQ(f.getc(), content[511]);
  EXPECT_EQ(f.getc(), content[512]);
}

TEST(IOFile, NegativeSeekIsRefusedWithAMessage) {
  lxtest::TempDir dir;
  std::string path = dir.write("s.bin", "abc");
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  CapturedMessages messages;
  EXPECT_EQ(f.seek(-1), -1);
  EXPECT_TRUE(messages.contains("ERROR IOBuffer::seek failed -- negative argument -- file = " + path));
  // The refused seek moved nothing, so the stream still reads from position 0.
  EXPECT_EQ(f.getc(), 'a');
}

TEST(IOFile, SetLengthToZeroEmptiesTheFile) {
  lxtest::TempDir dir;
  std::string path = dir.write("t.bin", pattern(3000));
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kReadWrite), 0);
  ASSERT_EQ(f.seek(2500), 0);
  ASSERT_EQ(f.setLength(0), 0);
  EXPECT_EQ(f.position(), 0);
  EXPECT_EQ(f.getLength(), 0);
  // With the file cut to nothing, a leftover count here would let getc hand out old bytes from the
  // buffer.
  EXPECT_EQ(f.remaining(), 0);
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(lxtest::readFile(path), "");
}

TEST(IOFile, TruncateCutsAtThePositionAndKeepsDirtyBytesBefore) {
  lxtest::TempDir dir;
  std::string content = pattern(2000);
  std::string path = dir.write("t.bin", content);
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kReadWrite), 0);
  ASSERT_EQ(f.seek(1100), 0);
  ASSERT_EQ(f.writeString("XYZ"), 0);
  // The position is 1103 and the block at 1024 is dirty. A position at or past the new length
  // makes setLength write the block back before it cuts; otherwise XYZ would be lost.
  ASSERT_EQ(f.truncate(), 0);
  EXPECT_EQ(f.getLength(), 1103);
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(lxtest::readFile(path), content.substr(0, 1100) + "XYZ");
}

TEST(IOFile, WriteAtComesBack) {
  lxtest::TempDir dir;
  std::string path = dir.file("a.bin");
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kNewFile), 0);
  ASSERT_EQ(f.write(pattern(1200).data(), 1200), 0);
  // The position is 1200, inside the dirty block at 1024. Going to 10 writes that block's 176
  // bytes back, and coming back loads them again, so that the next text is appended after them.
  ASSERT_EQ(f.writeAt(10, "####", 4), 0);
  EXPECT_EQ(f.position(), 1200);
  ASSERT_EQ(f.writeString("end"), 0);
  ASSERT_EQ(f.close(), 0);
  std::string want = pattern(1200) + "end";
  want.replace(10, 4, "####");
  EXPECT_EQ(lxtest::readFile(path), want);
}

TEST(IOFile, AWriteOnlyStreamKeepsTheBytesAroundAnUpdate) {
  lxtest::TempDir dir;
  std::string path = dir.file("w.bin");
  const std::string content = pattern(2000);
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kOpenWrite | kOpenCreate | kOpenTruncate), 0);
  ASSERT_EQ(f.write(content.data(), 2000), 0);
  // 600 is byte 88 of the block at 512. Only four bytes change, so the other 508 must be read back
  // from the file first, even though the caller did not ask for read access.
  ASSERT_EQ(f.writeAt(600, "HEAD", 4), 0);  // block 512 was written and left
  ASSERT_EQ(f.close(), 0);
  std::string want = content;
  want.replace(600, 4, "HEAD");
  EXPECT_EQ(lxtest::readFile(path), want);
}

TEST(IOFile, CopyBlockCopiesBetweenStreams) {
  lxtest::TempDir dir;
  std::string content = pattern(1300);
  std::string from = dir.write("from.bin", content);
  std::string to = dir.file("to.bin");
  IOFile source, target;
  ASSERT_EQ(source.open(from.c_str(), kOpenRead), 0);
  ASSERT_EQ(target.open(to.c_str(), kNewFile), 0);
  ASSERT_EQ(source.seek(100), 0);
  // Copied in chunks of 512 + 512 + 76 bytes, starting at the source's position 100 and at the
  // target's 0.
  EXPECT_EQ(target.copyBlock(source, 1100, false, "test"), 0);
  EXPECT_EQ(source.position(), 1200);
  // Skipping moves the source on by 50 and leaves the target's length at 1100.
  EXPECT_EQ(target.copyBlock(source, 50, true, "skip"), 0);  // read only
  EXPECT_EQ(source.position(), 1250);
  EXPECT_EQ(target.getLength(), 1100);
  ASSERT_EQ(target.close(), 0);
  EXPECT_EQ(lxtest::readFile(to), content.substr(100, 1100));
}

TEST(IOFile, TwoStreamsShareOneFileByReference) {
  lxtest::TempDir dir;
  std::string content = pattern(800);
  std::string path = dir.write("s.bin", content);
  const int32_t before = File::openFileCount();
  // Must come from new, since the last stream to close deletes it. Each attach adds one reference.
  File* shared = new File;
  ASSERT_EQ(shared->open(path.c_str(), kOpenRead), 0);
  IOFile a, b;
  ASSERT_EQ(a.attach(shared), 0);
  ASSERT_EQ(b.attach(shared), 0);
  EXPECT_EQ(a.mode(), 1);
  EXPECT_EQ(shared->references(), 2);
  // The streams share the File but not a buffer or position: this one loads the block at 512 while
  // the other stays at 0.
  ASSERT_EQ(b.seek(600), 0);
  EXPECT_EQ(a.getc(), content[0]);
  EXPECT_EQ(a.close(), 0);
  EXPECT_TRUE(shared->isOpen());
  EXPECT_EQ(b.getc(), content[600]);  // each stream keeps its own place
  EXPECT_EQ(b.close(), 0);            // the last owner deletes the File
  // The pointer is dead by now, so the deletion is seen through the count of open files.
  EXPECT_EQ(File::openFileCount(), before);
}

TEST(IOFile, MisuseIsRefused) {
  lxtest::TempDir dir;
  std::string path = dir.write("m.bin", "abc");
  CapturedMessages messages;
  IOFile f;
  EXPECT_EQ(f.open(dir.file("missing").c_str(), kOpenRead), -1);
  EXPECT_EQ(f.file(), nullptr);
  EXPECT_EQ(f.lastError(), -1);
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(f.attach(nullptr), -1);
  EXPECT_TRUE(messages.contains("ERROR IOFile::attach -- attaching NULL"));
  EXPECT_EQ(f.save(), -1);
  EXPECT_TRUE(messages.contains("ERROR IOFile::save() -- file = NULL!"));
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  EXPECT_EQ(f.open(path.c_str(), kOpenRead), -1);  // already open
  File* other = new File;
  ASSERT_EQ(other->open(path.c_str(), kOpenRead), 0);
  EXPECT_EQ(f.attach(other), -1);
  EXPECT_TRUE(messages.contains("ERROR IOFile::attach -- already have a file"));
  // A refused attach takes no reference, so the File still belongs to the caller.
  delete other;
  EXPECT_EQ(f.getc(), 'a');
}

TEST(IOFile, SaveWritesTheDirtyBlockAndKeepsTheFile) {
  lxtest::TempDir dir;
  std::string path = dir.file("v.bin");
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kNewFile), 0);
  ASSERT_EQ(f.writeString("saved"), 0);
  ASSERT_EQ(f.save(), 0);
  EXPECT_EQ(lxtest::readFile(path), "saved");
  // The save left the position at 5 and the block loaded but clean; this write makes it dirty
  // again, and close stores it.
  ASSERT_EQ(f.writeString("+more"), 0);
  ASSERT_EQ(f.close(), 0);
  EXPECT_EQ(lxtest::readFile(path), "saved+more");
}

// The probe is a plain function pointer and cannot capture anything, so its answer travels through
// this global.
int gFreeBytes = 0;
int probeFree(const char*, lx::DiskSpace* out) {
  // One byte per block makes the number of free blocks equal to the number of free bytes.
  out->bytesPerBlock = 1;
  out->freeBlocks = static_cast<uint64_t>(gFreeBytes);
  return 0;
}

TEST(IOFile, AFailedBlockWriteIsSeenByWriteFlushAndClose) {
  lxtest::TempDir dir;
  struct Case {
    int64_t room;      // bytes the disk still takes
    int freeBytes;     // what the free-space query answers
    bool diskMessage;  // message 159 expected
  } cases[] = {
      {0, 100, true},
      {100, 100, true},     // a short write
      {0, 1 << 30, false},  // a failure while space is left: no disk message
  };
  for (const Case& c : cases) {
    std::string path = dir.file("full.bin");
    IOFile f;
    ASSERT_EQ(f.open(path.c_str(), kNewFile), 0);
    CapturedMessages messages;
    gFreeBytes = c.freeBytes;
    // Only EXPECT checks stand between here and the restore. An ASSERT would return from the test
    // on failure and leave the probe in place for later tests.
    lx::DiskSpaceProbe previous = lx::setDiskSpaceProbe(&probeFree);
    {
      lxtest::FailingOsFileCalls calls;
      calls.writeRoom = c.room;
      const std::string data = pattern(1500);
      // 1500 bytes do not fit one block, so the write has to store block 0 on the way and meets
      // the failure itself, before any flush or close. With room for 100, only part of the 512
      // bytes is taken, which counts as a failure too.
      EXPECT_EQ(f.write(data.data(), 1500), -1);  // block 0 could not be written
      EXPECT_TRUE(messages.contains("ERROR IOBuffer::flush failed.  name= " + path));
      EXPECT_EQ(f.lastError(), 112);
      EXPECT_EQ(messages.contains("Not enough space on drive /:"), c.diskMessage) << c.room;
      EXPECT_EQ(f.close(), -1);  // never success after a lost block
    }
    lx::setDiskSpaceProbe(previous);
  }
}

TEST(IOFile, AFailedFlushOnCloseIsReported) {
  lxtest::TempDir dir;
  std::string path = dir.file("c.bin");
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kNewFile), 0);
  ASSERT_EQ(f.writeString("abc"), 0);
  CapturedMessages messages;
  lxtest::FailingOsFileCalls calls;
  calls.writeRoom = 0;
  calls.writeErrno = EIO;
  EXPECT_EQ(f.flush(), -1);
  EXPECT_FALSE(f.isDirty());
  // The failed flush left the block clean, so close has nothing to write; its -1 comes from the
  // failure remembered since the open. The File is let go all the same.
  EXPECT_EQ(f.close(), -1);
  EXPECT_EQ(f.file(), nullptr);
}

TEST(IOFile, FileInfoHasNameSizeAndModifiedDate) {
  lxtest::TempDir dir;
  std::string path = dir.write("i.bin", "12345");
  // The first entry is the access time, left alone; the second is the modified time. It is set
  // after the file is written, as writing would replace it.
  struct timespec times[2] = {{0, UTIME_OMIT}, {983682367, 0}};  // 2001-03-04 05:06:07 UTC
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  FileInfo info;
  info.typeId = 7;
  EXPECT_EQ(f.getFileInfo(info), 5);
  EXPECT_STREQ(info.name, path.c_str());
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(info.modified.year, 2001);
  EXPECT_EQ(info.modified.month, 3);
  EXPECT_EQ(info.modified.day, 4);
  EXPECT_EQ(info.modified.hour, 5);
  EXPECT_EQ(info.modified.second, 7);
  EXPECT_EQ(info.typeId, 7);  // left as it was
}

TEST(IOFileStatic, UsesItsOwnBufferAndFile) {
  lxtest::TempDir dir;
  std::string path = dir.file("k.bin");
  const int32_t before = File::openFileCount();
  const std::string content = pattern(2500);
  {
    IOFile_Static f;
    EXPECT_EQ(f.bufferSize(), 1024);
    ASSERT_EQ(f.open(path.c_str(), kNewFile), 0);
    ASSERT_EQ(f.write(content.data(), 2500), 0);
    // Blocks are 1024 bytes here: two full ones make 2048, and the remaining 452 bytes wait in the
    // buffer for close.
    EXPECT_EQ(lxtest::readFile(path), content.substr(0, 2048));
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(lxtest::readFile(path), content);
    ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);  // the same object opens again
    ASSERT_EQ(f.seek(2000), 0);
    // 2000 lies in the block at 1024, at cursor 976.
    EXPECT_EQ(f.base(), 1024);
    EXPECT_EQ(f.getc(), content[2000]);
    EXPECT_EQ(f.open(dir.file("missing").c_str(), kOpenRead), -1);  // already open
  }                                                                 // the destructor closes
  EXPECT_EQ(File::openFileCount(), before);
  IOFile_Static g;
  EXPECT_EQ(g.open(dir.file("missing").c_str(), kOpenRead), -1);
  EXPECT_EQ(g.file(), nullptr);
  // The failed open attached nothing, so close has no block to write and no failure to report.
  EXPECT_EQ(g.close(), 0);
}

TEST(IOFileStatic, AttachedFileClosesAsForAnyStream) {
  lxtest::TempDir dir;
  std::string path = dir.write("k.bin", "abc");
  const int32_t before = File::openFileCount();
  IOFile_Static f;
  File* shared = new File;
  ASSERT_EQ(shared->open(path.c_str(), kOpenRead), 0);
  ASSERT_EQ(f.attach(shared), 0);
  EXPECT_EQ(f.getc(), 'a');
  // This File came from new, unlike the embedded one, so close has to delete it as the last owner;
  // the count below shows that it did.
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(File::openFileCount(), before);
}

// A forward-only stream over a text, in chunks of four bytes.
class ChunkReader : public InputBuffer {
 public:
  // The length is taken from text_, because the parameter has been moved from by then. It is set
  // in the body since a base class member cannot stand in this initializer list.
  explicit ChunkReader(std::string text) : InputBuffer(4), text_(std::move(text)) {
    length_ = static_cast<int32_t>(text_.size());
  }
  int32_t fill() override {
    // The next chunk starts where the buffered data ends, whether or not it has been read: base 4,
    // cursor 1 and remaining 3 give 8. A negative base means that nothing is loaded yet, so the
    // text starts at 0.
    int32_t start = base_ < 0 ? 0 : base_ + cursor_ + remaining_;
    if (start >= length_) {
      // Base, cursor and remaining stay as they are, so the position is kept and further calls at
      // the end give the same answer.
      flags_ |= kAtEnd;
      return -1;
    }
    // The last chunk may be short: with 10 bytes of text, the one starting at 8 holds 2.
    int32_t n = std::min<int32_t>(bufferSize_, length_ - start);
    std::memcpy(buffer_, text_.data() + start, static_cast<size_t>(n));
    base_ = start;
    cursor_ = 0;
    remaining_ = n;
    ++fills;
    return n;
  }
  int open(const char*, uint32_t) override { return -1; }
  DateTime getDateTime() override { return DateTime(); }
  const char* getName() override { return "chunks"; }
  int close() override { return 0; }
  // Counts chunks actually loaded; a call that finds the end returns before the increment.
  int fills = 0;

 private:
  std::string text_;
};

TEST(InputBuffer, ForwardStreamReadsSeeksAndUngets) {
  ChunkReader r("0123456789abcdef");
  char buf[6];
  EXPECT_EQ(r.read(buf, 6), 6);
  EXPECT_EQ(std::string(buf, 6), "012345");
  // Moves forward by loading the chunks at 8 and then 12, which leaves cursor 1 in the chunk that
  // holds c, d, e and f.
  EXPECT_EQ(r.seek(13), 0);
  EXPECT_EQ(r.getc(), 'd');
  EXPECT_EQ(r.unget(), 'd');  // the byte before the position, which stays
  EXPECT_EQ(r.position(), 14);
  EXPECT_EQ(r.getc(), 'e');
  // The position is 15 here, so the target is 20 in a stream of 16 bytes.
  EXPECT_EQ(r.skip(5), -1);  // past the end
  EXPECT_EQ(r.read(nullptr, 0), -1);
  // Going back is not possible: rewind forgets the data and says so.
  EXPECT_EQ(r.rewind(), -1);
  EXPECT_EQ(r.position(), 0);
  EXPECT_FALSE(r.isAtEnd());
}

TEST(InputBuffer, ReadPastTheEndOfAForwardStream) {
  ChunkReader r("abcdefghij");
  char buf[16];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(r.read(buf, 16), 10);
  EXPECT_EQ(std::string(buf, 16), std::string("abcdefghij\0\0\0\0\0\0", 16));
  EXPECT_TRUE(r.isAtEnd());
  EXPECT_EQ(r.read(buf, 4), 0);
  EXPECT_EQ(r.getc(), 0);
  // Ten bytes in chunks of four are 4 + 4 + 2; the reads at the end load nothing more.
  EXPECT_EQ(r.fills, 3);
}

TEST(InputBuffer, BuffersAreOwnedOrLent) {
  // Declared before the stream, so it is destroyed after it and a lent buffer outlives its user.
  uint8_t lent[8];
  ChunkReader owned("x");
  EXPECT_NE(owned.flags() & InputBuffer::kOwnsBuffer, 0u);
  EXPECT_EQ(owned.setBuffer(8, lent), 0);  // the owned one is freed here
  EXPECT_EQ(owned.flags() & InputBuffer::kOwnsBuffer, 0u);
  EXPECT_EQ(owned.bufferSize(), 8);
  EXPECT_EQ(owned.base(), -1);
  owned.clear();
  EXPECT_EQ(owned.bufferSize(), 0);
  owned.reset();  // a default buffer again
  EXPECT_EQ(owned.bufferSize(), 512);
  EXPECT_NE(owned.flags() & InputBuffer::kOwnsBuffer, 0u);
}

TEST(IOBuffer, AdvanceStepsOverBytesReadThroughData) {
  lxtest::TempDir dir;
  std::string bytes(1000, 0);
  for (int i = 0; i < 1000; ++i) bytes[i] = static_cast<char>(i);
  const std::string path = dir.write("advance.bin", bytes);
  IOFile f;
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  ASSERT_EQ(f.seek(500), 0);
  ASSERT_EQ(f.remaining(), 12);
  EXPECT_EQ(f.data()[f.cursor()], static_cast<uint8_t>(500 % 256));
  f.advance(12);  // the rest of block 0, as getc 12 times would
  EXPECT_EQ(f.position(), 512);
  EXPECT_EQ(f.remaining(), 0);
  EXPECT_EQ(f.getc(), 512 % 256);  // loads the next block
  // The byte at 512 is 0, the same value getc gives at the end, so this count is what proves the
  // load: the last block holds 488 bytes and one has been read.
  EXPECT_EQ(f.remaining(), 487);
  f.advance(487);
  EXPECT_EQ(f.position(), 1000);
  EXPECT_EQ(f.getc(), 0);
  EXPECT_TRUE(f.isAtEnd());
}

// A reader viewing the kept blocks reads what a copying reader reads, each
// whole block from the system once, and reads on as before when it stops.
TEST(IOFile, AReaderViewingKeptBlocksReadsAsACopyingOne) {
  lxtest::TempDir dir;
  const std::string content = pattern(3 * 4096 + 700);
  const std::string path = dir.write("r.bin", content);
  IOFile f(4096);
  ASSERT_EQ(f.open(path.c_str(), kOpenRead), 0);
  // Keeping is switched on in the File, viewing in the stream. The open has already loaded block
  // 0, before the counting of reads starts.
  f.file()->keepBlocks(4);
  f.setViewsKeptBlocks(true);
  struct Case {
    // The cases stay inside a block, cross a boundary, take a whole block and go back to earlier
    // ones. The partial block at 12288 is needed by the fourth case and by the sixth, which runs
    // from 12000 to 12900.
    int32_t at, count;
  } cases[] = {{10, 30}, {4090, 20}, {8192, 4096}, {12288, 700}, {100, 5000}, {12000, 900}, {4096, 1}};
  for (int pass = 0; pass < 2; ++pass) {
    lxtest::FailingOsFileCalls calls;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.at);
      std::string got(static_cast<size_t>(c.count), '?');
      ASSERT_EQ(f.seek(c.at), 0);
      const int32_t n = f.read(got.data(), c.count);
      const size_t want = std::min<size_t>(static_cast<size_t>(c.count), content.size() - static_cast<size_t>(c.at));
      EXPECT_EQ(n, static_cast<int32_t>(want));
      EXPECT_EQ(got.substr(0, want), content.substr(static_cast<size_t>(c.at), want));
    }
    // Whole blocks once; the partial last block is never kept, so read
    // at each load (two cases load it).
    EXPECT_EQ(calls.reads, pass == 0 ? 3 + 2 : 2) << "pass " << pass;
  }
  // Stopped inside a viewed block: the stream reads on from its own copy.
  ASSERT_EQ(f.seek(4100), 0);
  EXPECT_EQ(f.getc(), static_cast<uint8_t>(content[4100]));
  // The position is 4101, in the middle of the viewed block. The reads up to 4199 need the same
  // bytes without a new seek, and the one at 9000 then has to load another block into the stream's
  // own buffer.
  f.setViewsKeptBlocks(false);
  for (int i = 4101; i < 4200; ++i) ASSERT_EQ(f.getc(), static_cast<uint8_t>(content[static_cast<size_t>(i)])) << i;
  ASSERT_EQ(f.seek(9000), 0);
  EXPECT_EQ(f.getc(), static_cast<uint8_t>(content[9000]));
  EXPECT_EQ(f.close(), 0);

  // Only whole kept blocks are viewed.
  File plain;
  ASSERT_EQ(plain.open(path.c_str(), kOpenRead), 0);
  EXPECT_EQ(plain.viewKept(0, 4096), nullptr);  // no blocks kept
  plain.keepBlocks(4);
  // Refused for its size, as the next is for a position that is not a multiple of the block size.
  EXPECT_EQ(plain.viewKept(0, 512), nullptr);
  EXPECT_EQ(plain.viewKept(100, 4096), nullptr);
  EXPECT_EQ(plain.viewKept(12288, 4096), nullptr);  // the partial block
  const uint8_t* view = plain.viewKept(8192, 4096);
  // Nothing has read this block through this File before, so viewKept loads it itself. The ASSERT
  // keeps a null pointer from reaching the string constructor.
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view), 4096), content.substr(8192, 4096));
}

}  // namespace
