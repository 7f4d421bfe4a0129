// The unzip module called directly, on archives that zip makes here.
#include "dunzip_api.h"
#include "dunzip_inflater.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

// Drives the module through its command block and checks the return codes, the item record and the
// bytes left on disk. The fixture builds archives by running zip in a temporary folder, a Block
// opens one at its first operation and releases it when it goes out of scope, and a rename
// callback steers extractions to a path the test picked. Member edits the raw bytes of a finished
// archive to produce damage. Fields set on a block stay set between runs, so the order of steps
// inside a test matters. Shell quoting here needs a path that has no single quote in it.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// A command block over an archive; released when the test is done with it.
struct Block {
  explicit Block(const std::string& zip) : path(zip) {
    // Zeroing matters beyond tidiness: a null state tells the module that nothing is open yet, and
    // a null message keeps failures silent.
    std::memset(&c, 0, sizeof c);
    c.structSize = sizeof c;
    // Points into this object's own path, so a Block must not be copied or moved: the copy would
    // name the first one's string and release the same state a second time.
    c.zipFile = path.c_str();
    c.item = &item;
  }
  ~Block() {
    // Release looks at neither zipFile nor index, but it does check structSize, so a test that
    // changes the size has to restore it before this runs.
    c.function = DUNZIP_RELEASE;
    dunzip(&c);
  }
  int32_t run(int32_t function) {
    c.function = function;
    return dunzip(&c);
  }
  std::string name() const { return std::string(item.name, strnlen(item.name, sizeof item.name)); }

  std::string path;
  DunzipCommand c;
  // Holds nothing meaningful until an operation has filled it; later ones overwrite it in place.
  DunzipItem item;
};

// The rename callback of the tests: the output path is the string behind data.
int32_t renameTo(char* name, void* data) {
  const std::string& out = *static_cast<std::string*>(data);
  // The module's buffer is DUNZIP_OUTPUT_NAME_SIZE bytes; a longer path would be cut here, zero
  // included. The folder and item name it arrives with are overwritten.
  std::snprintf(name, DUNZIP_OUTPUT_NAME_SIZE, "%s", out.c_str());
  return 0;
}

class DunzipModule : public ::testing::Test {
 protected:
  // Runs zip in the test folder; the archive's path.
  std::string zip(const std::string& name, const std::string& arguments) {
    // The command runs inside the test folder, so the arguments use relative names. The archive
    // named in them must be the same as name, or the returned path points at nothing.
    const lxtest::ProgramRun r = lxtest::runCommand("cd " + quoted(dir_.path()) + " && zip -q " + arguments);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns a string.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return dir_.file(name);
  }
  // gtest builds a fresh fixture for each test, so the same file names can come back in several
  // tests without meeting.
  lxtest::TempDir dir_;
};

TEST_F(DunzipModule, ListsItemsWithSizesDatesAndFolders) {
  dir_.write("docs/a.txt", "alpha text\n");
  dir_.write("b.txt", std::string(5000, 'b'));
  // A known modification time, shown in local time (the tests run in UTC).
  ASSERT_EQ(lxtest::runCommand("touch -d '2021-03-04 05:06:30' " + quoted(dir_.file("b.txt"))).exitCode, 0);
  // With -r the folder gets an item of its own ahead of its content, so two arguments make three
  // items: docs/, docs/a.txt and b.txt.
  const std::string archive = zip("t.zip", "-r t.zip docs b.txt");
  Block b(archive);
  ASSERT_EQ(b.run(DUNZIP_COUNT), DUNZIP_OK);
  ASSERT_EQ(b.c.itemCount, 3);
  struct Want {
    const char* name;
    uint32_t size;
    bool folder;
  } wants[] = {{"docs/", 0, true}, {"docs/a.txt", 11, false}, {"b.txt", 5000, false}};
  for (int i = 0; i < 3; ++i) {
    b.c.index = i;
    ASSERT_EQ(b.run(DUNZIP_ITEM), DUNZIP_OK) << i;
    EXPECT_EQ(b.item.index, i);
    EXPECT_EQ(b.name(), wants[i].name);
    EXPECT_EQ(b.item.size, wants[i].size) << wants[i].name;
    EXPECT_EQ((b.item.attributes & DUNZIP_FOLDER) != 0, wants[i].folder) << wants[i].name;
    EXPECT_EQ(b.item.attributes & DUNZIP_ENCRYPTED_ITEM, 0u);
  }
  // The record still holds the loop's last item, b.txt. The 30 seconds set by touch do not show,
  // as the field ends at the minutes.
  EXPECT_STREQ(b.item.dateTime, "03/04/2021 05:06");
  // DUNZIP_FIRST ignores index, which is still 2 here, and gives item 0.
  ASSERT_EQ(b.run(DUNZIP_FIRST), DUNZIP_OK);
  EXPECT_EQ(b.name(), "docs/");
  // With three items, 3 is the first index past the end; together with -1 it covers both sides of
  // the range check.
  b.c.index = 3;
  EXPECT_EQ(b.run(DUNZIP_ITEM), DUNZIP_INDEX_OUT_OF_BOUNDS);
  b.c.index = -1;
  EXPECT_EQ(b.run(DUNZIP_ITEM), DUNZIP_INDEX_OUT_OF_BOUNDS);
}

// The years run from the first to the last that a zip entry's DOS date can hold, with a leap day
// and the last full minute of signed 32-bit time between them. For 2107 the module writes 21 and
// 07 as two digit pairs.
TEST_F(DunzipModule, DatesAcrossTheArchiveRangeAreListedAsMonthDayYear) {
  struct When {
    int year, month, day, hour, minute;
  } cases[] = {
      {1980, 1, 1, 0, 0}, {1999, 12, 31, 23, 59}, {2000, 2, 29, 12, 30}, {2038, 1, 19, 3, 14}, {2107, 12, 31, 23, 58}};
  std::string names;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const When& w = cases[i];
    const std::string file = "d" + std::to_string(i) + ".txt";
    dir_.write(file, "x");
    char touch[64];
    // Whole minutes are used, so the two-second steps of DOS times cannot shift what is listed.
    std::snprintf(touch, sizeof touch, "%04d-%02d-%02d %02d:%02d:00", w.year, w.month, w.day, w.hour, w.minute);
    ASSERT_EQ(lxtest::runCommand("touch -d '" + std::string(touch) + "' " + quoted(dir_.file(file))).exitCode, 0);
    names += " " + file;
  }
  // names starts with a space, which separates the first file from the archive name. Items follow
  // the argument order, so index i in the archive is cases[i].
  Block b(zip("dates.zip", "dates.zip" + names));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const When& w = cases[i];
    char want[32];
    std::snprintf(want, sizeof want, "%02d/%02d/%04d %02d:%02d", w.month, w.day, w.year, w.hour, w.minute);
    b.c.index = static_cast<int32_t>(i);
    ASSERT_EQ(b.run(DUNZIP_ITEM), DUNZIP_OK) << i;
    EXPECT_STREQ(b.item.dateTime, want) << i;
  }
}

// A star also crosses slashes, which is why *.txt finds Docs/Report.TXT inside its folder. The
// quoted "notes" finds nothing, since its 5 characters cannot equal the 9 of notes.txt.
TEST_F(DunzipModule, SearchesByPatternOrByQuotedName) {
  dir_.write("Docs/Report.TXT", "r");
  dir_.write("notes.txt", "n");
  dir_.write("image.png", "i");
  const std::string archive = zip("s.zip", "-r s.zip Docs notes.txt image.png");
  Block b(archive);
  struct Case {
    const char* pattern;
    std::vector<std::string> found;
  } cases[] = {
      {"*.txt", {"Docs/Report.TXT", "notes.txt"}},
      {"\"docs\\report.txt\"", {"Docs/Report.TXT"}},  // case and slashes alike
      {"\"notes\"", {}},                              // a quoted name is the whole name
      {"?mage.*", {"image.png"}},
  };
  for (const Case& c : cases) {
    // The search position lives in the block and stands at the end after the previous pattern;
    // without this reset the next case would find nothing.
    ASSERT_EQ(b.run(DUNZIP_COUNT), DUNZIP_OK);  // starts the search again
    b.c.pattern = c.pattern;
    std::vector<std::string> found;
    int32_t r;
    while ((r = b.run(DUNZIP_FIND_NEXT)) == DUNZIP_OK) found.push_back(b.name());
    // Shows that the loop ended because the items ran out and not because of an error.
    EXPECT_EQ(r, DUNZIP_NOTHING_TO_DO) << c.pattern;
    EXPECT_EQ(found, c.found) << c.pattern;
  }
  // The missing pattern is refused before the search position is looked at, so the answer is a bad
  // command even though the search already stands at its end.
  b.c.pattern = nullptr;
  EXPECT_EQ(b.run(DUNZIP_FIND_NEXT), DUNZIP_BAD_COMMAND);
}

TEST_F(DunzipModule, ExtractionWritesOnlyTheFileTheRenameCallbackNames) {
  // 18 bytes of lines and 70000 of filler make 70018, more than the module's 65536-byte copy
  // buffer, yet far below the limit for reading a member whole.
  const std::string text = "line one\nline two\n" + std::string(70000, 'x');
  dir_.write("src/data.txt", text);
  const std::string archive = zip("e.zip", "-j e.zip src/data.txt");
  lxtest::TempDir into, elsewhere;
  std::string output = elsewhere.file("chosen.out");
  Block b(archive);
  b.c.index = 0;
  // The destination only goes into the name proposed to the callback. Pointing it at a separate
  // empty folder lets the test see whether anything is written there against the callback's
  // answer.
  b.c.destination = into.path().c_str();
  b.c.overwrite = 1;

  // Without a callback, or with one that names nothing, nothing is written.
  EXPECT_EQ(b.run(DUNZIP_EXTRACT), DUNZIP_CREATE_OUTPUT);
  // Answers success but empties the name, so the empty string alone has to stop the extraction.
  b.c.rename = [](char* name, void*) -> int32_t {
    name[0] = 0;
    return 0;
  };
  EXPECT_EQ(b.run(DUNZIP_EXTRACT), DUNZIP_CREATE_OUTPUT);
  // Here the buffer keeps the proposed path inside the destination folder, so the non-zero answer
  // alone has to stop the write.
  b.c.rename = [](char*, void*) -> int32_t { return -1; };
  EXPECT_EQ(b.run(DUNZIP_EXTRACT), DUNZIP_CREATE_OUTPUT);

  b.c.rename = &renameTo;
  b.c.renameData = &output;
  ASSERT_EQ(b.run(DUNZIP_EXTRACT), DUNZIP_OK);
  EXPECT_EQ(lxtest::readFile(output), text);
  // A longer file in the way is replaced whole.
  elsewhere.write("chosen.out", text + text);
  // The file in the way is twice as long, 140036 bytes. Had the module not emptied it first, the
  // second half would remain behind the new text.
  ASSERT_EQ(b.run(DUNZIP_EXTRACT), DUNZIP_OK);
  EXPECT_EQ(lxtest::readFile(output), text);
  EXPECT_EQ(lxtest::runCommand("ls -A " + quoted(into.path())).out, "");  // the folder got nothing
  // An existing file is replaced only when asked.
  b.c.overwrite = 0;
  // Without overwrite the file is opened with O_EXCL, so the open itself fails and the content is
  // untouched, as the next line checks.
  EXPECT_EQ(b.run(DUNZIP_EXTRACT), DUNZIP_CREATE_OUTPUT);
  EXPECT_EQ(lxtest::readFile(output), text);
}

TEST_F(DunzipModule, ExtractionStopsAtTheLimitAndAtTheListedSize) {
  // 4 MiB of zeros deflate to very little, so the archive is small while its listed size is
  // 4194304 bytes.
  dir_.write("zeros.bin", std::string(4 << 20, '\0'));
  const std::string bomb = zip("bomb.zip", "-9 bomb.zip zeros.bin");
  std::string output = dir_.file("out.bin");
  {
    Block b(bomb);
    b.c.rename = &renameTo;
    b.c.renameData = &output;
    b.c.overwrite = 1;
    // The listed 4 MiB is compared with this 1 MiB before the output is opened, so no file needs
    // to exist afterwards; the check below also accepts an empty one.
    b.c.outputLimit = 1 << 20;
    EXPECT_EQ(b.run(DUNZIP_EXTRACT), DUNZIP_DISK_FULL);
    struct stat st;
    EXPECT_TRUE(stat(output.c_str(), &st) != 0 || st.st_size == 0);
    b.c.outputLimit = 8 << 20;
    ASSERT_EQ(b.run(DUNZIP_EXTRACT), DUNZIP_OK);
    EXPECT_EQ(lxtest::readFile(output).size(), size_t{4} << 20);
  }

  // An archive whose directory lists 100 bytes for 4 MB of data: what is
  // written never passes the listed size.
  std::string bytes = lxtest::readFile(bomb);
  const auto setSize = [&bytes](size_t at) {
    const uint32_t listed = 100;
    // Copies the number in the machine's byte order, which fits zip's little-endian fields on a
    // little-endian machine.
    std::memcpy(&bytes[at], &listed, 4);
  };
  setSize(22);  // the local header's uncompressed size
  const size_t central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  // The uncompressed size stands 24 bytes into a central entry and 22 into a local header; both
  // are changed so that the two headers agree on the false size.
  setSize(central + 24);
  const std::string lying = dir_.write("lying.zip", bytes);
  Block b(lying);
  b.c.rename = &renameTo;
  b.c.renameData = &output;
  b.c.overwrite = 1;
  ASSERT_EQ(b.run(DUNZIP_ITEM), DUNZIP_OK);
  EXPECT_EQ(b.item.size, 100u);
  // The whole read gives libdeflate room for 100 bytes and fails, then the streamed read refuses a
  // chunk that would pass 100. The test asks for a failure, not for one particular code.
  EXPECT_NE(b.run(DUNZIP_EXTRACT), DUNZIP_OK);
  // The output still held the 4 MiB of the extraction above, so a small size also proves that the
  // old content was removed.
  EXPECT_LE(lxtest::readFile(output).size(), 100u);
}

TEST_F(DunzipModule, DamagedOrMissingArchivesAndBadCommands) {
  dir_.write("a.txt", std::string(20000, 'a'));
  const std::string good = zip("g.zip", "g.zip a.txt");
  const std::string whole = lxtest::readFile(good);
  // Half the file loses the directory at its end, without which libzip does not accept it as an
  // archive.
  const std::string cut = dir_.write("cut.zip", whole.substr(0, whole.size() / 2));
  const std::string text = dir_.write("plain.zip", "this is no archive at all\n");
  struct Case {
    std::string path;
    int32_t code;
  } cases[] = {
      {cut, DUNZIP_UNEXPECTED_END}, {text, DUNZIP_UNEXPECTED_END}, {dir_.file("none.zip"), DUNZIP_ZIP_NOT_FOUND}};
  for (const Case& c : cases) {
    Block b(c.path);
    // The message callback has no data argument and must be a lambda without captures, so the list
    // it fills has to be static; it is cleared for each case.
    static std::vector<int32_t> reported;
    reported.clear();
    b.c.message = [](int32_t code, int32_t, const char*) -> int32_t {
      reported.push_back(code);
      return 1;
    };
    EXPECT_EQ(b.run(DUNZIP_COUNT), c.code) << c.path;
    // One code in the list means the failure was reported once, not again on the way out.
    EXPECT_EQ(reported, std::vector<int32_t>{c.code}) << c.path;
  }
  Block b(good);
  // The archive opens normally first; the unknown function is refused only when run() picks the
  // operation.
  EXPECT_EQ(b.run(99), DUNZIP_BAD_COMMAND);
  b.c.structSize = 142;  // the 32-bit size is not this block's
  EXPECT_EQ(b.run(DUNZIP_COUNT), DUNZIP_BAD_COMMAND);
  // Restored so that the next check reaches the missing path, and so that the destructor's release
  // is not refused, which would leak the open archive.
  b.c.structSize = sizeof b.c;
  b.c.zipFile = nullptr;
  EXPECT_EQ(b.run(DUNZIP_COUNT), DUNZIP_BAD_COMMAND);
  EXPECT_EQ(dunzip(nullptr), DUNZIP_BAD_COMMAND);
}

// One member of an archive zip made, and where its fields stand.
struct Member {
  std::string bytes;   // the whole archive
  std::string text;    // the member's own text
  // Stays 0: these archives begin with the local header of their single member.
  size_t local = 0;    // its local header
  size_t central = 0;  // its central directory entry
  size_t data = 0;     // its stored data
  uint32_t stored = 0;

  Member(std::string archive, std::string content) : bytes(std::move(archive)), text(std::move(content)) {
    central = bytes.find(std::string("PK\x01\x02", 4));
    // The data follows the 30 fixed bytes of the local header, then the name and the extra field,
    // whose lengths stand at offsets 26 and 28.
    data = local + 30 + u16(local + 26) + u16(local + 28);
    // A constructor cannot use ASSERT, so a missing directory leaves stored at 0 and the test
    // checks central itself.
    if (central != std::string::npos) stored = u32(central + 20);
  }
  // The casts to uint8_t keep bytes of 0x80 and above from being sign-extended where char is
  // signed. Bytes 0x34 0x12 give 0x1234.
  uint16_t u16(size_t at) const { return static_cast<uint16_t>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); }
  uint32_t u32(size_t at) const { return u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16; }
  void setU16(size_t at, uint16_t v) {
    bytes[at] = static_cast<char>(v);
    bytes[at + 1] = static_cast<char>(v >> 8);
  }
  void setU32(size_t at, uint32_t v) {
    setU16(at, static_cast<uint16_t>(v));
    setU16(at + 2, static_cast<uint16_t>(v >> 16));
  }
  // The same field in both headers: local offset, central offset.
  void setBoth(size_t localField, size_t centralField, uint32_t v) {
    setU32(local + localField, v);
    setU32(central + centralField, v);
  }
};

// Damaged members give the same code through both ways of reading a member,
// and leave nothing in the output; only intact ones come out of the whole
// read.
TEST_F(DunzipModule, DamagedMembersGiveTheSameCodesThroughBothInflaters) {
  std::string text;
  // The multiplication scatters the numbers over the lines, so the deflated data stays long enough
  // for damage in its middle. The largest product, 2999 * 7919, fits an int.
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i * 7919 % 10007) + " of the member\n";
  dir_.write("d.txt", text);
  dir_.write("e.txt", "");
  const Member deflated(lxtest::readFile(zip("d.zip", "-9 d.zip d.txt")), text);
  const Member stored(lxtest::readFile(zip("s.zip", "-0 s.zip d.txt")), text);
  const Member empty(lxtest::readFile(zip("e.zip", "e.zip e.txt")), "");
  for (const Member* m : {&deflated, &stored, &empty}) ASSERT_NE(m->central, std::string::npos);
  // Makes sure zip chose the intended methods, 8 for deflated and 0 for stored; otherwise the
  // cases below would exercise the wrong branch.
  ASSERT_EQ(deflated.u16(deflated.central + 10), 8);
  ASSERT_EQ(stored.u16(stored.central + 10), 0);
  ASSERT_EQ(stored.stored, text.size());

  struct Case {
    const char* what;
    const Member& from;
    void (*damage)(Member&);
    int32_t code;
    bool intact = false;  // taken by the whole read where it is allowed
  } cases[] = {
      {"deflated, intact", deflated, [](Member&) {}, DUNZIP_OK, true},
      {"stored, intact", stored, [](Member&) {}, DUNZIP_OK, true},
      {"empty, intact", empty, [](Member&) {}, DUNZIP_OK, true},
      {"deflated data garbled", deflated,
       [](Member& m) {
         // Overwrites 64 bytes starting a third of the way in, so that decoding starts well and
         // breaks inside the data.
         for (size_t i = m.data + m.stored / 3; i < m.data + m.stored / 3 + 64; ++i) m.bytes[i] = '\xff';
       },
       DUNZIP_STRUCTURE_INVALID},
      {"deflated, CRC wrong", deflated, [](Member& m) { m.setBoth(14, 16, m.u32(m.central + 16) ^ 1); },
       DUNZIP_BAD_CRC},
      {"stored, CRC wrong", stored, [](Member& m) { m.setBoth(14, 16, m.u32(m.central + 16) ^ 1); }, DUNZIP_BAD_CRC},
      {"stored, a byte changed", stored, [](Member& m) { m.bytes[m.data + 100] ^= 0x20; }, DUNZIP_BAD_CRC},
      {"deflated, listed size short", deflated, [](Member& m) { m.setBoth(22, 24, m.u32(m.central + 24) - 1); },
       DUNZIP_STRUCTURE_INVALID},
      // The data ends before the listed size, its CRC agrees: taken as it is.
      {"deflated, listed size long", deflated, [](Member& m) { m.setBoth(22, 24, m.u32(m.central + 24) + 1); },
       DUNZIP_OK},
      {"stored, listed size long", stored, [](Member& m) { m.setBoth(22, 24, m.u32(m.central + 24) + 1); },
       DUNZIP_STRUCTURE_INVALID},
      {"deflated, stored size cut", deflated, [](Member& m) { m.setBoth(18, 20, m.stored / 2); }, DUNZIP_BAD_CRC},
      // The deflated data ends where it says; what lies past it is not read.
      {"deflated, stored size past the end", deflated,
       [](Member& m) { m.setBoth(18, 20, static_cast<uint32_t>(m.bytes.size())); }, DUNZIP_OK},
      {"stored, stored size cut", stored, [](Member& m) { m.setBoth(18, 20, m.stored / 2); }, DUNZIP_BAD_CRC},
      {"unknown method", deflated,
       [](Member& m) {
         // The method stands at offset 8 locally and 10 centrally. Being neither stored nor
         // deflated, it skips the whole read, and libzip refuses the member before the output is
         // opened.
         m.setU16(m.local + 8, 17);
         m.setU16(m.central + 10, 17);
       },
       DUNZIP_UNKNOWN_METHOD},
  };
  const DunzipInflater inflaters[] = {DunzipInflater::kWhole, DunzipInflater::kStreamed, DunzipInflater::kBySize};
  for (const Case& c : cases) {
    // Damage goes into a copy, because several cases start from the same member.
    Member damaged = c.from;
    c.damage(damaged);
    const std::string archive = dir_.write("damaged.zip", damaged.bytes);
    for (DunzipInflater inflater : inflaters) {
      const std::string where = std::string(c.what) + ", inflater " + std::to_string(static_cast<int>(inflater));
      std::string output = dir_.file("out.txt");
      dir_.write("out.txt", "left from before");
      // A block keeps its archive open while the path stays the same, so the rewritten damaged.zip
      // needs a new block to be read afresh.
      Block b(archive);
      b.c.rename = &renameTo;
      b.c.renameData = &output;
      b.c.overwrite = 1;
      // dunzipWith is called directly to choose the reader, so the function is set by hand instead
      // of through Block::run.
      b.c.function = DUNZIP_EXTRACT;
      bool whole = false;
      EXPECT_EQ(dunzipWith(&b.c, inflater, &whole), c.code) << where;
      // A member may succeed and still not count as whole. With the listed size one byte too long,
      // libdeflate reports short output, the whole read gives up and the streamed read delivers
      // the text.
      EXPECT_EQ(whole, c.intact && inflater != DunzipInflater::kStreamed) << where;
      const std::string written = lxtest::readFile(output);
      // A failure before the output is opened leaves the old content, while a later one empties
      // the file; both are accepted, but part of a member is not.
      if (c.code == DUNZIP_OK)
        EXPECT_TRUE(written == c.from.text) << where;
      else
        EXPECT_TRUE(written.empty() || written == "left from before") << where;
    }
  }
}

TEST_F(DunzipModule, EncryptedItemsAreFlaggedAndNotExtracted) {
  dir_.write("secret.txt", "hidden words");
  const std::string archive = zip("enc.zip", "-e -P pass enc.zip secret.txt");
  Block b(archive);
  ASSERT_EQ(b.run(DUNZIP_FIRST), DUNZIP_OK);
  EXPECT_EQ(b.name(), "secret.txt");
  EXPECT_NE(b.item.attributes & DUNZIP_ENCRYPTED_ITEM, 0u);
  std::string output = dir_.file("out.txt");
  b.c.rename = &renameTo;
  b.c.renameData = &output;
  b.c.overwrite = 1;
  // Encryption is checked before the callback is asked and before any file is opened, so the
  // output must not exist at all.
  EXPECT_EQ(b.run(DUNZIP_EXTRACT), DUNZIP_ENCRYPTED);
  struct stat st;
  EXPECT_NE(stat(output.c_str(), &st), 0);
}

// A callback that calls the module with its own block again is told busy;
// the outer extraction goes on.
TEST_F(DunzipModule, ABlockInUseAnswersBusy) {
  dir_.write("a.txt", "aaa");
  const std::string archive = zip("busy.zip", "busy.zip a.txt");
  struct Data {
    DunzipCommand* block;
    std::string output;
    // -1 is none of the module's results, so it would show that the inner call never ran.
    int32_t inner = -1;
  } data;
  Block b(archive);
  data.block = &b.c;
  data.output = dir_.file("busy.out");
  b.c.overwrite = 1;
  b.c.renameData = &data;
  b.c.rename = [](char* name, void* p) -> int32_t {
    auto* d = static_cast<Data*>(p);
    // Both calls share one block, so the function is changed for the inner call and put back
    // before the outer extraction goes on.
    const int32_t saved = d->block->function;
    d->block->function = DUNZIP_COUNT;
    d->inner = dunzip(d->block);
    d->block->function = saved;
    std::snprintf(name, DUNZIP_OUTPUT_NAME_SIZE, "%s", d->output.c_str());
    return 0;
  };
  EXPECT_EQ(b.run(DUNZIP_EXTRACT), DUNZIP_OK);
  // The refused call returns without clearing the busy mark, which still belongs to the outer one.
  EXPECT_EQ(data.inner, DUNZIP_BUSY);
  EXPECT_EQ(lxtest::readFile(data.output), "aaa");
}

// One block per archive: blocks on several threads at once each read their
// own archive whole.
TEST_F(DunzipModule, BlocksOnThreadsRunAtOnce) {
  constexpr int kThreads = 4;
  std::vector<std::string> archives, texts;
  for (int t = 0; t < kThreads; ++t) {
    // Letter and length both differ per thread (30001 bytes of a, 31001 of b and so on), so data
    // mixed up between blocks would not compare equal.
    texts.push_back(std::string(30000 + t * 1000, static_cast<char>('a' + t)) + "\n");
    dir_.write("t" + std::to_string(t) + ".txt", texts.back());
    archives.push_back(
        zip("t" + std::to_string(t) + ".zip", "t" + std::to_string(t) + ".zip t" + std::to_string(t) + ".txt"));
  }
  // Sized before the threads start: each thread writes its own element and the vector never
  // reallocates under them.
  std::vector<int> good(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      Block b(archives[t]);
      std::string output = dir_.file("out" + std::to_string(t));
      b.c.rename = &renameTo;
      b.c.renameData = &output;
      b.c.overwrite = 1;
      // Later rounds reuse the open archive and the kept buffers, and replace the file of the
      // round before.
      for (int round = 0; round < 20; ++round)
        if (b.run(DUNZIP_EXTRACT) == DUNZIP_OK && lxtest::readFile(output) == texts[t]) ++good[t];
    });
  }
  // The counts are read only after every join, so the checks need no lock.
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(good[t], 20) << t;
}

}  // namespace
