/*
 * Drives the document source in its memory and file forms, mostly through the seek and read
 * callbacks of its published record, as an importer would. A seek only stores the position and a
 * read leaves it where it was, so a test seeks before reading from a new place. Small providers
 * with their own callbacks show what loading and the 64-bit reader do with records whose data is
 * no InputSourceEx. The later tests stack the block and line readers on the same records, so a
 * change to the source's end-of-data results shows there too.
 */
#include "IMPORT/input_source_ex.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "IMPORT/buffered_isource.h"
#include "IMPORT/input_from_isource.h"
#include "support/failing_os_file.h"
#include "support/temp_dir.h"

// Packed fields are copied before gtest binds a reference to them.
template <typename T>
static T lx_copy(T v) {
  return v;
}

// The callback returns the number of document bytes and zeroes the rest of the request: at 90 of
// 120, a read of 100 gives 30 bytes of text and 70 zeros.
TEST(InputSourceExTest, MemoryReadZeroFillsPastTheEnd) {
  InputSourceEx s;
  char* text = s.setMemoryText(120);
  ASSERT_NE(text, nullptr);
  const char* onDisk = s.record()->path;
  EXPECT_EQ(onDisk, nullptr);  // a memory text is no file
  // The source reads straight from this buffer, so bytes written after setMemoryText returned are
  // still the ones delivered.
  for (int i = 0; i < 120; ++i) text[i] = static_cast<char>('a' + i % 26);
  lxhInputSource* r = s.record();
  EXPECT_EQ(lx_copy(r->size), 120u);
  char buf[100];
  // Filled with x so that the zeros checked below can only have come from the callback.
  std::memset(buf, 'x', sizeof buf);
  r->seek(r->data, 90);
  EXPECT_EQ(r->read(r->data, buf, 100), 30);
  EXPECT_EQ(buf[0], text[90]);
  for (int i = 30; i < 100; ++i) ASSERT_EQ(buf[i], 0) << i;
  std::memset(buf, 'x', sizeof buf);
  r->seek(r->data, 120);
  EXPECT_EQ(r->read(r->data, buf, 100), 0);
  for (char c : buf) ASSERT_EQ(c, 0);
  EXPECT_EQ(r->read(r->data, buf, 0), 0);
}

TEST(InputSourceExTest, FileOpenReadAndMissingFile) {
  lxtest::TempDir dir;
  const std::string path = dir.write("doc.txt", "hello world");
  InputSourceEx s;
  ASSERT_EQ(s.open(path.c_str()), 0);
  EXPECT_TRUE(s.isOpen());
  EXPECT_TRUE(s.isFileBacked());
  EXPECT_EQ(lx_copy(s.record()->size), 11u);
  EXPECT_STREQ(s.record()->name, path.c_str());
  char buf[8] = {};
  s.record()->seek(s.record()->data, 6);
  EXPECT_EQ(s.record()->read(s.record()->data, buf, 5), 5);
  // buf starts zeroed and the read asks for five of its eight bytes, which leaves the terminator
  // this comparison needs.
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(InputSourceEx::fromSource(s.record()), &s);
  const char* onDisk = s.record()->path;
  EXPECT_STREQ(onDisk, path.c_str());
  s.close();
  // Fetched anew because close() clears the path and publishes the record again with a null
  // pointer in its place.
  onDisk = s.record()->path;
  EXPECT_EQ(onDisk, nullptr);
  EXPECT_FALSE(s.isOpen());
  EXPECT_EQ(s.record()->read(s.record()->data, buf, 5), -1);  // closed

  InputSourceEx missing;
  EXPECT_EQ(missing.open(dir.file("none.txt").c_str()), -1);
  EXPECT_FALSE(missing.errorText().isEmpty());
  EXPECT_FALSE(missing.isOpen());
}

// 64 bits wide, so that products such as 5 * kGiB do not overflow int.
constexpr int64_t kGiB = int64_t{1} << 30;

TEST(InputSourceExTest, ADocumentPastFourGigabytesIsReadToItsEnd) {
  lxtest::TempDir dir;
  const int64_t at3 = 3 * kGiB, at45 = 4 * kGiB + kGiB / 2;
  const std::string path = dir.writeSparse("huge.txt", 5 * kGiB,
                                           {{at3, "third gigabyte\n"}, {at45, "past four\n"}, {5 * kGiB - 4, "end\n"}});
  InputSourceEx s;
  ASSERT_EQ(s.open(path.c_str()), 0);
  EXPECT_EQ(s.size(), 5 * kGiB);
  EXPECT_EQ(lx_copy(s.record()->size), UINT32_MAX);  // the record's field keeps its width
  lxhInputSourceReader reader(*s.record());
  EXPECT_EQ(reader.size(), 5 * kGiB);
  EXPECT_EQ(reader.reach(), 5 * kGiB);
  char buf[16] = {};
  // 4.5 GiB does not fit the record's 32-bit seek callback; the reader finds the live
  // InputSourceEx behind the data pointer and calls its seekTo instead.
  ASSERT_EQ(reader.seek(at45), 0);
  ASSERT_EQ(reader.read(buf, 9), 9);
  EXPECT_EQ(std::string(buf, 9), "past four");

  // Line by line, the positions go on past 2 and 4 GiB.
  BufferedISource in(s.record(), 2048);
  // The last entry starts four bytes before the end, exactly the length of "end" and its newline,
  // so reading that line must leave the reader at its end.
  const struct {
    int64_t at;
    const char* line;
  } lines[] = {{at3, "third gigabyte"}, {at45, "past four"}, {5 * kGiB - 4, "end"}};
  for (const auto& l : lines) {
    in.seek(l.at);
    EXPECT_EQ(in.getPosition(), l.at);
    XString line(64);
    in.readLine(line);
    EXPECT_STREQ(line.text(), l.line) << l.at;
  }
  EXPECT_TRUE(in.atEnd());
  // The block reader of the binary filters reads its first 2 GiB - 1.
  InputFromISource blocks(s.record());
  EXPECT_EQ(blocks.getLength(), INT32_MAX);
}

// A caller's document source that records where it is asked to read.
struct CallerSource {
  // Positions exactly as the callback received them; a 64-bit position cut to 32 bits would show
  // up here as a negative number.
  std::vector<int32_t> seeks;
  int reads = 0;
  static int32_t seek(void* data, int32_t position) {
    static_cast<CallerSource*>(data)->seeks.push_back(position);
    return 0;
  }
  static int32_t read(void* data, void* buffer, int32_t count) {
    ++static_cast<CallerSource*>(data)->reads;
    std::memset(buffer, 'x', static_cast<size_t>(count));
    return count;
  }
};

TEST(InputSourceExTest, ACallersSourceIsNeverToldAWrappedPosition) {
  CallerSource caller;
  lxhInputSource record;
  // 3 GiB fits the unsigned size field but exceeds INT32_MAX, so the document is larger than its
  // own seek callback can address.
  record.size = static_cast<uint32_t>(3 * kGiB);
  record.data = &caller;
  record.seek = &CallerSource::seek;
  record.read = &CallerSource::read;
  lxhInputSourceReader reader(record);
  EXPECT_EQ(reader.size(), 3 * kGiB);
  EXPECT_EQ(reader.reach(), INT32_MAX);  // its seek takes 32 bits
  char buf[8];
  ASSERT_EQ(reader.seek(INT32_MAX - 4), 0);
  EXPECT_EQ(reader.read(buf, 4), 4);
  // One past INT32_MAX is 2147483648, which would turn negative as an int32_t; the reader refuses
  // it before calling the source.
  EXPECT_EQ(reader.seek(int64_t{INT32_MAX} + 1), -1);
  EXPECT_EQ(reader.read(buf, 4), 0);  // read no further
  // Only the first seek and the first read reached the caller; the refused pair was answered by
  // the reader alone.
  EXPECT_EQ(caller.seeks, (std::vector<int32_t>{INT32_MAX - 4}));
  EXPECT_EQ(caller.reads, 1);
  InputFromISource blocks(&record);
  EXPECT_EQ(blocks.getLength(), INT32_MAX);  // never a negative length
}

TEST(InputSourceExTest, AFailedOpenSaysWhyInTheSystemsOwnWords) {
  lxtest::TempDir dir;
  const std::string path = dir.write("locked.txt", "text");
  InputSourceEx s;
  {
    // The block confines the injected failure, so the open after it meets the real system and
    // reports its own error.
    lxtest::FailingOsFileCalls calls;
    calls.openFailures = 1;
    calls.openErrno = EACCES;
    EXPECT_EQ(s.open(path.c_str()), -1);
  }
  // A search rather than an equality, since the system's words may stand inside a longer message.
  EXPECT_NE(std::string(s.errorText().text()).find(std::strerror(EACCES)), std::string::npos) << s.errorText().text();
  // A folder renamed away: the path is not found.
  EXPECT_EQ(s.open(dir.file("gone/doc.txt").c_str()), -1);
  // openFile clears the error text before each attempt, so this text cannot be left over from the
  // EACCES failure.
  EXPECT_NE(std::string(s.errorText().text()).find(std::strerror(ENOENT)), std::string::npos) << s.errorText().text();
}

TEST(InputSourceExTest, FileReadsAnywhereGiveWhatTheFileHolds) {
  // Reads across the read-ahead window's ends, backwards, larger than it,
  // at and past the file's end: each as a direct read of the file gives.
  lxtest::TempDir dir;
  std::string bytes(200000, '\0');
  // The letters repeat every 26 bytes, but i / 251 shifts them by one at each 251-byte step, so
  // data taken from 65536 bytes too early or too late does not match.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  const std::string path = dir.write("big.txt", bytes);
  InputSourceEx s;
  ASSERT_EQ(s.open(path.c_str()), 0);
  lxhInputSource* r = s.record();
  // The order matters, as each read meets the window left by the one before. The first fills 0 to
  // 65536 and the second is served from it; 65000 + 1024 passes its end, so the window moves to
  // 65000 and then also serves 65536. Position 100 lies before it and moves it back. The
  // 70000-byte read exceeds the window and goes directly to the file.
  const struct {
    int32_t position;
    int32_t count;
  } reads[] = {{0, 512},       {512, 512},    {65000, 1024}, {65536, 512}, {100, 300}, {131000, 800},
               {70000, 70000}, {199800, 512}, {200000, 16},  {250000, 8},  {0, 1},     {199999, 1}};
  std::vector<char> buffer(80000);
  for (const auto& read : reads) {
    SCOPED_TRACE(testing::Message() << read.position << " " << read.count);
    std::fill(buffer.begin(), buffer.end(), 'x');
    r->seek(r->data, read.position);
    const int32_t got = r->read(r->data, buffer.data(), read.count);
    const int64_t left = static_cast<int64_t>(bytes.size()) - read.position;
    // At or past the end a file-backed read gives -1, where a memory text gives 0. At 199800 only
    // 200 of the 512 bytes remain, so 200 is expected.
    const int32_t expected = left <= 0 ? -1 : static_cast<int32_t>(std::min<int64_t>(left, read.count));
    EXPECT_EQ(got, expected);
    for (int32_t i = 0; i < read.count; ++i) {
      const char want = read.position + i < static_cast<int64_t>(bytes.size()) ? bytes[read.position + i] : '\0';
      ASSERT_EQ(buffer[i], want) << i;
    }
    // The byte just after the request must keep its x: zero-filling stops at count. The buffer is
    // larger than the largest request, so this index exists.
    EXPECT_EQ(buffer[read.count], 'x');
  }
  // Opened again over another file, the source reads that file.
  ASSERT_EQ(s.open(dir.write("small.txt", "other text").c_str()), 0);
  // r still points at the record, a member of s that open() updates in place; the reopening also
  // discarded the window over the first file.
  r->seek(r->data, 0);
  char small[16] = {};
  EXPECT_EQ(r->read(r->data, small, 10), 10);
  EXPECT_STREQ(small, "other text");
}

TEST(InputSourceExTest, FromSourceRefusesForeignData) {
  lxhInputSource foreign;
  int notASource = 5;
  // fromData looks the address up among the live sources before reading anything through it, so
  // the int is never taken for an object.
  foreign.data = &notASource;
  EXPECT_EQ(InputSourceEx::fromSource(&foreign), nullptr);
  EXPECT_EQ(InputSourceEx::fromSource(nullptr), nullptr);
}

// A record kept beyond its source's life reads nothing, also right after
// it was read through, in this thread or in another one.
TEST(InputSourceExTest, TheRecordOfADestroyedSourceIsRefused) {
  lxtest::TempDir dir;
  const std::string path = dir.write("a.txt", "abc");
  auto* source = new InputSourceEx;
  ASSERT_EQ(source->open(path.c_str()), 0);
  // A copy, because the source's own record goes away with it; the copy keeps the callbacks and
  // the now dangling data pointer.
  const lxhInputSource record = *source->record();
  char text[4] = {};
  // Hands the turn over: 1 once the other thread has read through the record, 2 once the source is
  // deleted. Both threads thus hold a remembered look-up when the deletion happens.
  std::atomic<int> step{0};
  int32_t before = 0, after = 0;
  std::thread other([&] {
    char b[4] = {};
    record.seek(record.data, 0);
    before = record.read(record.data, b, 3);
    step = 1;
    while (step != 2) std::this_thread::yield();
    after = record.read(record.data, b, 3);
  });
  while (step != 1) std::this_thread::yield();
  EXPECT_EQ(record.seek(record.data, 0), 0);
  EXPECT_EQ(record.read(record.data, text, 3), 3);
  EXPECT_STREQ(text, "abc");
  // The destructor raises the count of destroyed sources, which makes the remembered look-up of
  // both threads stale; without that the next callback would touch freed memory.
  delete source;
  step = 2;
  other.join();
  EXPECT_EQ(before, 3);
  EXPECT_EQ(after, -1);
  EXPECT_EQ(record.seek(record.data, 0), -1);
  EXPECT_EQ(record.read(record.data, text, 3), -1);
  EXPECT_EQ(InputSourceEx::fromSource(&record), nullptr);

  // A new source is found, wherever it lies.
  InputSourceEx again;
  ASSERT_EQ(again.open(path.c_str()), 0);
  // Only successful look-ups are remembered, so the refusals above cannot hide a source created
  // later.
  EXPECT_EQ(InputSourceEx::fromSource(again.record()), &again);
  EXPECT_EQ(again.record()->read(again.record()->data, text, 3), 3);
}

TEST(InputSourceExTest, LoadFromSourceCopiesTextAndNames) {
  InputSourceEx from;
  std::memcpy(from.setMemoryText(5), "abcde", 5);
  from.setName("db://row/1");
  from.setDisplayName("Row one");
  InputSourceEx to;
  ASSERT_EQ(to.loadFromSource(from.record()), 0);
  // Loading allocates through setMemoryText with size + 1, which sets the record's size to 6 for a
  // while; it must be back at 5 here.
  EXPECT_EQ(lx_copy(to.record()->size), 5u);
  EXPECT_STREQ(to.memoryText(), "abcde");
  EXPECT_STREQ(to.record()->name, "db://row/1");
  EXPECT_STREQ(to.record()->displayName, "Row one");
}

// A provider's document: its text, handed out at most `chunk` bytes a read.
struct Provided {
  std::string text;
  int32_t chunk = 1 << 30;
  size_t at = 0;
  static int32_t seek(void* data, int32_t position) {
    static_cast<Provided*>(data)->at = static_cast<size_t>(position);
    return 0;
  }
  static int32_t read(void* data, void* buffer, int32_t count) {
    auto* self = static_cast<Provided*>(data);
    // Once the text is used up this is 0, and the zero returned ends the loading loop early.
    const size_t left = self->text.size() - self->at;
    const size_t n = std::min({left, static_cast<size_t>(count), static_cast<size_t>(self->chunk)});
    std::memcpy(buffer, self->text.data() + self->at, n);
    self->at += n;
    return static_cast<int32_t>(n);
  }
};

TEST(InputSourceExTest, LoadFromSourceTakesOnlyADeclaredSizeThatIsDelivered) {
  struct Case {
    uint32_t declared;
    int32_t chunk;
    int result;
  };
  const std::string text = "the provider's text";
  const uint32_t n = static_cast<uint32_t>(text.size());
  // The text has 19 bytes. In chunks of 3 it takes seven reads, the last giving one byte. With 20
  // declared, the read after the 19th byte gives 0 and loading fails. The last two sizes are
  // refused before any memory is requested.
  const Case cases[] = {
      {n, 1 << 30, 0},
      {n, 3, 0},  // read in pieces until it is had
      {0, 1 << 30, 0},
      {n + 1, 1 << 30, -1},  // more than it delivers
      {0xFFFFFFFFu, 1 << 30, -1},
      {0x80000000u, 1 << 30, -1},  // more than a read can count
  };
  for (const Case& c : cases) {
    Provided p{text, c.chunk};
    lxhInputSource source;
    source.name = "db://row/2";
    source.size = c.declared;
    source.data = &p;
    source.seek = &Provided::seek;
    source.read = &Provided::read;
    InputSourceEx to;
    EXPECT_EQ(to.loadFromSource(&source), c.result) << c.declared << "/" << c.chunk;
    if (c.result == 0) {
      EXPECT_EQ(std::string(to.memoryText()), text.substr(0, c.declared));
      EXPECT_EQ(lx_copy(to.record()->size), c.declared);
    } else {
      // Holds on both ways to fail: an oversized declaration never opens the source, and a short
      // delivery closes it again.
      EXPECT_FALSE(to.isOpen());
    }
  }
}

TEST(InputSourceExTest, APipeOrDeviceIsRefusedWithoutWaiting) {
  lxtest::TempDir dir;
  const std::string pipe = dir.file("feed.pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& name : {pipe, std::string("/dev/null")}) {
    // In a child that the alarm ends, should the open wait for a writer.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // If open() blocks, SIGALRM kills the child after five seconds, WIFEXITED is then false, and
      // the test fails instead of hanging.
      alarm(5);
      InputSourceEx s;
      // _exit skips destructors and exit handlers, so the child does not tear down the temporary
      // folder it shares with the parent.
      _exit(s.open(name.c_str()) == -1 && s.errorText().compare("Not a regular file") == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
  }
}

TEST(InputFromISourceTest, ReadsAcrossBlocksAndRefusesWrites) {
  InputSourceEx s;
  char* text = s.setMemoryText(1500);
  // A period of 251 does not divide a power-of-two block size, so a block delivered in place of
  // its neighbour would show.
  for (int i = 0; i < 1500; ++i) text[i] = static_cast<char>(i % 251);
  InputFromISource in(s.record());
  EXPECT_EQ(in.getLength(), 1500);
  in.seek(510);
  unsigned char buf[10];
  EXPECT_EQ(in.read(buf, 10), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(buf[i], (510 + i) % 251);
  EXPECT_EQ(in.open("x", 1), -1);
  EXPECT_EQ(in.writeBlock(0, 1), -1);
}

TEST(BufferedISourceTest, EmptySourceEndsAtFirstFillAndFileReadsLines) {
  InputSourceEx empty;
  // Size 0 still allocates the terminating byte, so the source is open yet has nothing to read,
  // which differs from a closed one.
  empty.setMemoryText(0);
  BufferedISource b(empty.record(), 64);
  EXPECT_EQ(b.fill(), -1);
  EXPECT_TRUE(b.atEnd());

  lxtest::TempDir dir;
  IsInputFile f;
  EXPECT_EQ(f.open(dir.file("missing").c_str()), -1);
  EXPECT_FALSE(f.source().isOpen());
  const std::string path = dir.write("lines.txt", "one\ntwo\n");
  ASSERT_EQ(f.open(path.c_str()), 0);
  XString line;
  f.readLine(line);
  EXPECT_STREQ(line.text(), "one");
  // "one" and its newline take four bytes, so the position is that of the next line, whatever the
  // reader has buffered ahead.
  EXPECT_EQ(f.getPosition(), 4);
  f.readLine(line);
  EXPECT_STREQ(line.text(), "two");
  f.seek(4);
  f.readLine(line);
  EXPECT_STREQ(line.text(), "two");
}

// A seek inside the block at hand reads it again without asking the source;
// any other seek, and one after the source ended, asks it again.
TEST(BufferedISourceTest, ASeekInsideTheBlockAtHandReadsItAgain) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
  InputSourceEx memory;
  std::memcpy(memory.setMemoryText(static_cast<uint32_t>(text.size())), text.data(), text.size());
  struct Counted {
    lxhInputSource inner;
    int reads = 0;
    static int32_t seek(void* data, int32_t position) {
      auto* c = static_cast<Counted*>(data);
      return c->inner.seek(c->inner.data, position);
    }
    static int32_t read(void* data, void* buffer, int32_t count) {
      auto* c = static_cast<Counted*>(data);
      ++c->reads;
      return c->inner.read(c->inner.data, buffer, count);
    }
  } counted{*memory.record()};
  // Keeps the size of the memory source but sends both callbacks through Counted, which counts
  // each read and forwards it to the inner record.
  lxhInputSource record = *memory.record();
  record.data = &counted;
  record.seek = &Counted::seek;
  record.read = &Counted::read;
  BufferedISource in(&record, 128);
  const auto readAt = [&](int64_t at, int n) {
    in.seek(at);
    EXPECT_EQ(in.getPosition(), at);
    std::string got;
    for (int i = 0; i < n; ++i) got += static_cast<char>(in.getc());
    return got;
  };
  EXPECT_EQ(readAt(0, 10), text.substr(0, 10));
  EXPECT_EQ(counted.reads, 1);
  EXPECT_EQ(readAt(3, 5), text.substr(3, 5));
  EXPECT_EQ(readAt(0, 128), text.substr(0, 128));  // the whole block, then on
  EXPECT_EQ(counted.reads, 1);
  EXPECT_EQ(static_cast<char>(in.getc()), text[128]);  // the next block
  EXPECT_EQ(counted.reads, 2);
  // One more read has to supply both 127 and 128, so the new block must start at the position
  // sought, not at a multiple of 128.
  EXPECT_EQ(readAt(127, 2), text.substr(127, 2));  // before the block at hand
  EXPECT_EQ(counted.reads, 3);
  EXPECT_EQ(readAt(290, 10), text.substr(290, 10));
  EXPECT_TRUE(in.atEnd());
  const int before = counted.reads;
  EXPECT_EQ(readAt(295, 5), text.substr(295, 5));  // the last fill ended the source
  // Only an increase is required; how many reads the reader needs after the end is left open.
  EXPECT_GT(counted.reads, before);
}
