// ZIP archives through the unzip module: archives made by zip in the test,
// read through the module built beside the engine, and a stand-in module
// that answers the codes a test chooses.
#include "IMPORT/zip_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "API/lxh_api.h"
#include "IMPORT/builtin_viewers.h"
#include "IMPORT/container.h"
#include "IMPORT/import_file.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/text_format.h"
#include "IMPORT/viewer_table.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/xstring.h"
#include "support/document_text.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// For paths put into shell commands. Bytes such as 0x81 pass unchanged; a single quote within the
// path would end the quoting.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

using lxtest::filesIn;

// A FileDate of a time_t in UTC (the tests run in UTC), cut to the minute as
// the module's date text is.
FileDate minuteOf(time_t t) {
  // struct tm counts years from 1900 and months from 0, so July 2022 is 122 and 6 there. Seconds
  // are left out: 09:10:40 gives 09:10.
  struct tm u;
  gmtime_r(&t, &u);
  FileDate d;
  d.year = static_cast<uint16_t>(u.tm_year + 1900);
  d.month = static_cast<uint8_t>(u.tm_mon + 1);
  d.day = static_cast<uint8_t>(u.tm_mday);
  d.hour = static_cast<uint8_t>(u.tm_hour);
  d.minute = static_cast<uint8_t>(u.tm_min);
  return d;
}

// Compares the bytes of the whole struct, so fields that minuteOf does not set must be equal too.
bool sameDate(const FileDate& a, const FileDate& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Documents and archives go into docs_, the engine's own files into work_, so a test can look for
// leftover temporary files without meeting its own input.
class ZipFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lx::setPrivateDirectory(work_.path().c_str());
    // A fatal failure here keeps the test body from running without the module.
    ASSERT_EQ(zip_.load(DUNZIP_MODULE_DIR, ""), 0);
  }
  // The private directory is a setting of the engine, not of the fixture, and would otherwise
  // still name this test's folder in the next one.
  void TearDown() override { lx::setPrivateDirectory(""); }
  // Runs zip in the folder of the test's documents; the archive's path.
  std::string zip(const std::string& name, const std::string& arguments) {
    // The arguments must name the archive as well, since name only forms the path returned. A
    // second run on the same archive adds to it.
    const lxtest::ProgramRun r = lxtest::runCommand("cd " + quoted(docs_.path()) + " && zip -q " + arguments);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return docs_.file(name);
  }
  std::vector<ContainerItemInfo> listing(ZipFile& z) {
    std::vector<ContainerItemInfo> items;
    ContainerItemInfo item;
    // A failed item ends this loop just as the end of the list does, so callers check the number
    // of items they get.
    for (int32_t r = z.getFirst(&item); r == 0; r = z.getNext(&item)) items.push_back(item);
    return items;
  }

  lxtest::TempDir work_, docs_;
  // Each ZipFile keeps a reference to this, so it has to live longer than the ones made in a test
  // body.
  DynaZip zip_;
};

// One archive is built in five runs, which fixes the order of its members and lets each have its
// own options: stored, compressed, a folder, encrypted and a name outside ASCII.
TEST_F(ZipFileTest, ListsMembersWithFlagsConvertedNamesAndDates) {
  const std::string oemName = "caf\x81.txt";  // 0x81 is u-umlaut in code page 437
  docs_.write("stored.txt", "stored words here\n");
  docs_.write("deflated.txt", std::string(3000, 'd') + " deflated words\n");
  docs_.write("folder/inner.txt", "inner words\n");
  docs_.write("secret.txt", "secret words\n");
  docs_.write(oemName, "oem words\n");
  // The 40 seconds are there to be lost: the listing gives the time only to the minute.
  ASSERT_EQ(lxtest::runCommand("touch -d '2022-07-08 09:10:40' " + quoted(docs_.file("deflated.txt"))).exitCode, 0);
  zip("a.zip", "-0 a.zip stored.txt");
  zip("a.zip", "-9 a.zip deflated.txt");
  zip("a.zip", "-r a.zip folder");
  zip("a.zip", "-e -P pw a.zip secret.txt");
  const std::string archive = zip("a.zip", "a.zip " + quoted(oemName));

  ZipFile z(nullptr, zip_);
  ASSERT_EQ(z.open(archive.c_str()), 0);
  // Five documents make six items, because the recursive run stores "folder/" as an item of its
  // own.
  EXPECT_EQ(z.getCount(), 6);
  const std::vector<ContainerItemInfo> items = listing(z);
  ASSERT_EQ(items.size(), 6u);
  std::vector<std::string> names;
  for (const ContainerItemInfo& i : items) names.emplace_back(i.itemName);
  EXPECT_EQ(names, (std::vector<std::string>{"stored.txt", "deflated.txt", "folder/", "folder/inner.txt", "secret.txt",
                                             oemName}));
  for (uint32_t i = 0; i < items.size(); ++i) EXPECT_EQ(uint32_t{items[i].index}, i);

  // Sizes are those of the unpacked text: 18 bytes for the first, and 3000 letters plus 16 bytes
  // of " deflated words" with its line end for the second.
  EXPECT_EQ(uint32_t{items[0].info.size}, 18u);
  EXPECT_EQ(uint32_t{items[1].info.size}, 3016u);
  struct stat st;
  ASSERT_EQ(stat(docs_.file("deflated.txt").c_str(), &st), 0);
  EXPECT_TRUE(sameDate(items[1].info.modified, minuteOf(st.st_mtime)));
  EXPECT_EQ(uint32_t{items[2].info.itemFlags}, FileInfo::kItemEmpty);  // the folder
  EXPECT_EQ(uint32_t{items[3].info.itemFlags}, 0u);
  EXPECT_EQ(uint32_t{items[4].info.itemFlags}, FileInfo::kItemEncrypted);
  // The name is shown converted and kept as stored for extraction.
  const std::string shown = std::string("caf") + oemToAnsiChar('\x81') + ".txt";
  // If the conversion changed nothing, the checks below could not tell the shown name from the
  // stored one.
  ASSERT_NE(shown, oemName);
  EXPECT_EQ(std::string(items[5].info.displayName), shown);
  EXPECT_EQ(std::string(items[5].info.name), shown);
  EXPECT_EQ(std::string(items[5].itemName), oemName);

  ContainerItemInfo found;
  ASSERT_EQ(z.getInfoByName(oemName.c_str(), &found), 0);
  EXPECT_EQ(uint32_t{found.index}, 5u);
  ASSERT_EQ(z.getInfoByName("FOLDER\\Inner.TXT", &found), 0);  // case and either slash
  EXPECT_EQ(uint32_t{found.index}, 3u);
  // Not found is the engine's own code 101, set after the module's search has run out.
  EXPECT_EQ(z.getInfoByName("missing.txt", &found), -1);
  EXPECT_EQ(z.lastError(), ZipCommand::kItemNotFound);
  EXPECT_STREQ(z.errorText(), "Item not found");
  // Six items have the indexes 0 to 5, so 6 is the first one refused, before the module is asked.
  EXPECT_EQ(z.getInfoByIndex(6, &found), -1);
  z.close();
  // After close the call is stopped by isOpen, which also replaces the error text.
  EXPECT_EQ(z.getFirst(&found), -1);
  EXPECT_STREQ(z.errorText(), "Zip file not open");
}

// One large item and one in a subfolder are written under names unlike their own, so a file made
// from the stored name or folder would show up in the listing at the end.
TEST_F(ZipFileTest, ExtractsIntoExactlyTheDestinationWithTheItemsDate) {
  const std::string deflated = std::string(100000, 'z') + "\nlast line\n";
  docs_.write("big.txt", deflated);
  docs_.write("sub/small.txt", "small\n");
  // A date years back cannot be mistaken for the time of the extraction, which is what the file
  // would have if its date were not set.
  ASSERT_EQ(lxtest::runCommand("touch -d '2019-01-02 03:04:05' " + quoted(docs_.file("sub/small.txt"))).exitCode, 0);
  const std::string archive = zip("x.zip", "-r x.zip big.txt sub");
  ZipFile z(nullptr, zip_);
  ASSERT_EQ(z.open(archive.c_str()), 0);
  lxtest::TempDir out;
  ContainerItemInfo item;
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {{"big.txt", deflated}, {"sub/small.txt", "small\n"}};
  for (const Case& c : cases) {
    ASSERT_EQ(z.getInfoByName(c.name, &item), 0) << c.name;
    const std::string destination = out.file(std::string("dest-") + (c.name[0] == 'b' ? "big" : "small"));
    ASSERT_EQ(z.extract(&item, destination.c_str()), 0) << c.name;
    EXPECT_EQ(lxtest::readFile(destination), c.text);
    struct stat st;
    ASSERT_EQ(stat(destination.c_str(), &st), 0);
    // The file's time goes through the same FileDate form as the item's, so the two can be
    // compared byte by byte.
    DateTime written;
    written.setFromTimeT(st.st_mtime);
    FileDate writtenDate;
    written.toFileDate(&writtenDate);
    EXPECT_TRUE(sameDate(writtenDate, item.info.modified)) << c.name;
  }
  // Nothing else was written: no folders, no other names.
  EXPECT_EQ(filesIn(out.path()), (std::vector<std::string>{"dest-big", "dest-small"}));
}

TEST_F(ZipFileTest, ACutArchiveThrowsUnexpectedEnd) {
  docs_.write("a.txt", std::string(50000, 'a'));
  const std::string whole = zip("w.zip", "w.zip a.txt");
  const std::string cut = docs_.file("cut.zip");
  // A ZIP archive has its directory at the end, so the first half has the member's start but no
  // directory, and the count in open already fails.
  const size_t half = lxtest::readFile(whole).size() / 2;
  ASSERT_EQ(lxtest::runCommand("head -c " + std::to_string(half) + " " + quoted(whole) + " > " + quoted(cut)).exitCode,
            0);
  ZipFile z(nullptr, zip_);
  try {
    z.open(cut.c_str());
    FAIL() << "no exception";
  } catch (const ImportFileException& e) {
    // The exception carries the archive's path as its file name and the logged line as its
    // message, with code 2 and its text.
    EXPECT_STREQ(e.fileName(), cut.c_str());
    EXPECT_NE(std::string(e.message()).find("Unexpected end of zip file"), std::string::npos) << e.message();
    EXPECT_NE(std::string(e.message()).find("DynaZip error 2 accessing file: " + cut), std::string::npos);
  }
}

// The engine's extraction limit reaches the module: an item larger than it
// stops with "Disk full" before anything is written, and a damaged item's
// temporary file goes with the exception.
TEST_F(ZipFileTest, TheLimitAndDamageStopAnExtractionCleanly) {
  // 3145728 zero bytes pack into a very small archive. What counts against the limit of 1048576 is
  // the unpacked size.
  docs_.write("zeros.bin", std::string(3 << 20, '\0'));
  docs_.write("plain.txt", "plain stored words\n");
  const std::string archive = zip("bomb.zip", "-9 bomb.zip zeros.bin");
  ZipFile z(nullptr, zip_);
  ASSERT_EQ(z.open(archive.c_str()), 0);
  ContainerItemInfo item;
  ASSERT_EQ(z.getFirst(&item), 0);
  // Set after open on purpose: the command reads the limit at each operation.
  lx::setExtractionLimit(1 << 20);
  // The file is made empty beforehand, so that the check after the exception can show that nothing
  // was written to it.
  const std::string destination = work_.write("dest.bin", "");
  try {
    z.extract(&item, destination.c_str());
    // Records the failure without leaving the test, so the limit below is still set back for the
    // tests that follow.
    ADD_FAILURE() << "no exception";
  } catch (const ImportFileException& e) {
    EXPECT_NE(std::string(e.message()).find("Disk full"), std::string::npos) << e.message();
  }
  lx::setExtractionLimit(int64_t{1} << 30);
  EXPECT_EQ(lxtest::readFile(destination), "");

  // A stored member with one byte changed fails its CRC.
  std::string bytes = lxtest::readFile(zip("crc.zip", "-0 crc.zip plain.txt"));
  const size_t at = bytes.find("stored words");
  ASSERT_NE(at, std::string::npos);
  // One letter for another keeps all lengths and offsets right; only the checksum no longer fits.
  bytes[at] = 'S';
  const std::string damaged = docs_.write("damaged.zip", bytes);
  static bool builtIn = false;
  if (!builtIn) registerBuiltInViewers();
  builtIn = true;
  // Uses the engine's own module and viewer table, not the fixture's zip_, because ImportFile
  // finds its viewer through them.
  ZipRegistration::instance().registerZip(DUNZIP_MODULE_DIR, "");
  ImportFile f(nullptr);
  try {
    // The part after the archive's path names the item inside it, by index 0 and stored name.
    f.open((damaged + ">0|plain.txt").c_str());
    ADD_FAILURE() << "no exception";
  } catch (const ImportFileException& e) {
    EXPECT_NE(std::string(e.message()).find("Bad CRC"), std::string::npos) << e.message();
  }
  // f still exists here, so the temporary file must have gone with the exception and not with the
  // document.
  EXPECT_TRUE(filesIn(work_.file("XTMP")).empty());
}

// The stand-in module answers the chosen code to one function: codes of a
// damaged archive throw, the others answer -1 with the code's text.
TEST_F(ZipFileTest, ModuleCodesThrowOrFail) {
  lxtest::TempDir home;
  fs::copy_file(std::string(LXTEST_MODULE_DIR) + "/lxtest_fake_dunzip.so", home.file(DynaZip::kLibraryName));
  DynaZip fake;
  ASSERT_EQ(fake.load(home.path().c_str(), ""), 0);
  // function is the operation that is to answer code; 5 and 77 stand for a second code with the
  // same text and for a code not in the table.
  struct Case {
    int32_t function, code;
    bool throws;
    const char* text;
  } cases[] = {
      {DUNZIP_COUNT, 2, true, "Unexpected end of zip file"},
      {DUNZIP_COUNT, 3, true, "Zip file structure invalid"},
      {DUNZIP_COUNT, 4, true, "Out of memory"},
      {DUNZIP_COUNT, 5, true, "Out of memory"},
      {DUNZIP_COUNT, 9, true, "Zip file not found"},
      {DUNZIP_COUNT, 11, false, "Nothing to do"},
      {DUNZIP_COUNT, 25, false, "Index out of bounds"},
      {DUNZIP_COUNT, 29, true, "Error opening archive"},
      {DUNZIP_COUNT, 45, false, "Unzip DLL busy"},
      {DUNZIP_COUNT, 47, true, "Bad command structure"},
      {DUNZIP_COUNT, 77, false, "Zip error code 77"},
      {DUNZIP_ITEM, 39, true, "Bad CRC"},
      {DUNZIP_ITEM, 41, false, "File skipped, encrypted"},
      {DUNZIP_ITEM, 42, true, "File skipped, unknown compression method"},
      {DUNZIP_ITEM, 48, false, "Operation cancelled"},
      {DUNZIP_EXTRACT, 28, true, "Error creating output file"},
      {DUNZIP_EXTRACT, 49, false, "Operation skipped"},
      {DUNZIP_EXTRACT, 50, true, "Disk full"},
  };
  lxtest::TempDir out;
  for (const Case& c : cases) {
    const std::string archive = "/fake/fake-" + std::to_string(c.function) + "-" + std::to_string(c.code) + ".zip";
    ZipFile z(nullptr, fake);
    bool thrown = false;
    int32_t result = 0;
    try {
      result = z.open(archive.c_str());
      ContainerItemInfo item;
      // A code for the count already shows in open. One for an item needs an open that succeeds,
      // and one for an extraction needs an item as well.
      if (result == 0 && c.function == DUNZIP_ITEM) result = z.getInfoByIndex(1, &item);
      if (result == 0 && c.function == DUNZIP_EXTRACT) {
        ASSERT_EQ(z.getInfoByIndex(1, &item), 0);
        // With code 49 and index 1, extract looks at the item again, finds the same name and tries
        // a second time; the answer must still be -1 with that code.
        result = z.extract(&item, out.file("item").c_str());
      }
    } catch (const ImportFileException& e) {
      thrown = true;
      EXPECT_NE(std::string(e.message()).find(c.text), std::string::npos) << e.message();
    }
    EXPECT_EQ(thrown, c.throws) << c.code;
    // When open or a later call throws, result keeps its earlier value, so it is compared only for
    // codes that do not throw.
    if (!c.throws) {
      EXPECT_EQ(result, -1) << c.code;
      EXPECT_EQ(z.lastError(), c.code);
      EXPECT_STREQ(z.errorText(), c.text);
    }
  }
  // The stand-in's items list and extract as the module's do.
  ZipFile z(nullptr, fake);
  // This name carries no code, so the operations succeed.
  ASSERT_EQ(z.open("/fake/plain.zip"), 0);
  ContainerItemInfo item;
  ASSERT_EQ(z.getInfoByName("item2.txt", &item), 0);
  EXPECT_EQ(uint32_t{item.index}, 2u);
  ASSERT_EQ(z.extract(&item, out.file("two").c_str()), 0);
  EXPECT_EQ(lxtest::readFile(out.file("two")), "fake item 2");
}

// Where the module is looked for, and what the log says of each try.
TEST_F(ZipFileTest, LoadOutcomesAreLogged) {
  lxtest::TempDir withFake, empty, other, noEntry, logs;
  fs::copy_file(std::string(LXTEST_MODULE_DIR) + "/lxtest_fake_dunzip.so", withFake.file(DynaZip::kLibraryName));
  fs::copy_file(std::string(LXTEST_MODULE_DIR) + "/lxtest_variant_exports.so", noEntry.file(DynaZip::kLibraryName));
  // The same folder that works by its absolute path is given as a relative one, so a refusal can
  // only come from the form of the path.
  const std::string relative = fs::relative(withFake.path(), fs::current_path()).string();
  ASSERT_NE(relative[0], '/');
  const std::string fakePath = withFake.file(DynaZip::kLibraryName);
  struct Case {
    // home is tried before library. In the last case home has a module without the entry point,
    // and the good one in library is not used instead.
    std::string home, library;
    bool ready;
    std::vector<std::string> lines;  // in this order among the log's lines
  } cases[] = {
      {withFake.path(),
       empty.path(),
       true,
       {"LoadLibrary: " + fakePath, "Dynazip Library found in " + fakePath, "   GetProcAddress(dunzip) = 0x"}},
      {empty.path(),
       withFake.path(),
       true,
       {"LoadLibrary: " + empty.file(DynaZip::kLibraryName), "DynaZip not found, LoadLibrary returned error 2",
        "LoadLibrary: " + fakePath, "Dynazip Library found in " + fakePath}},
      {empty.path(),
       other.path(),
       false,
       {"LoadLibrary: " + empty.file(DynaZip::kLibraryName), "DynaZip not found, LoadLibrary returned error 2",
        "LoadLibrary: " + other.file(DynaZip::kLibraryName), "DynaZip not found, LoadLibrary returned error 2",
        "RegisterZip: No ZIP library found"}},
      // A relative folder and a blank one are never tried.
      {relative, "", false, {"DynaZip::load...", "RegisterZip: No ZIP library found"}},
      // A module without the entry point is loaded but not ready.
      {noEntry.path(),
       withFake.path(),
       false,
       {"Dynazip Library found in " + noEntry.file(DynaZip::kLibraryName),
        "   GetProcAddress(dunzip) = ", "RegisterZip: No ZIP library found"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string log = logs.file("load" + std::to_string(n++) + ".log");
    lxhsDebugLogEx(log.c_str(), 0);
    // Module, table and registration are new for each case, so nothing loaded or registered
    // earlier can decide the outcome.
    DynaZip zip;
    ViewerTable table;
    ZipRegistration registration(zip, table);
    registration.registerZip(c.home.c_str(), c.library.c_str());
    // The second call separates the two outcomes: after a success it only logs that the format is
    // registered, after a failure it tries again.
    registration.registerZip(c.home.c_str(), c.library.c_str());
    lxhsDebugLogEx("", 0);
    EXPECT_EQ(zip.isReady(), c.ready) << c.home;
    EXPECT_EQ(registration.isRegistered(), c.ready);
    const ViewerRecord* record = table.findViewer("ZIP Archive");
    EXPECT_EQ(record != nullptr, c.ready) << c.home;
    const std::vector<std::string> lines = lxtest::splitLines(lxtest::readFile(log));
    // The position only moves forward, so the wanted lines must come in the given order, with
    // others allowed between them. Once one is missing, the rest are reported too.
    size_t at = 0;
    for (const std::string& want : c.lines) {
      while (at < lines.size() && lines[at].find(want) == std::string::npos) ++at;
      EXPECT_LT(at, lines.size()) << "missing in order: " << want << " (" << c.home << ")";
    }
    for (const std::string& line : lines) {
      if (line.find("LoadLibrary: ") != std::string::npos) {
        EXPECT_NE(line.find("LoadLibrary: /"), std::string::npos) << line;  // absolute paths only
      }
    }
    const bool again = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("RegisterZip... already registered") != std::string::npos;
    });
    EXPECT_EQ(again, c.ready);
    // Only the cases whose module is ready have a record to look at.
    if (record) {
      EXPECT_EQ(record->info().flags, ViewerInfo::kContainer);
      EXPECT_EQ(record->info().signatureLength, 4);
      EXPECT_EQ(std::memcmp(record->info().signature, "PK\x03\x04", 4), 0);
      EXPECT_EQ(record->info().extractToMemAllowed, 0);
      EXPECT_STREQ(record->info().paragraphUnitName, "File");
      EXPECT_STREQ(record->info().pageUnitName, "-");
    }
  }
}

// Through the engine's open: an archive's items by their paths, and a cut
// archive's exception out of the open.
TEST_F(ZipFileTest, ItemPathsOpenThroughTheEngine) {
  static bool builtIn = false;
  if (!builtIn) registerBuiltInViewers();  // the formats of the members
  builtIn = true;
  ZipRegistration::instance().registerZip(DUNZIP_MODULE_DIR, "");
  ASSERT_TRUE(ZipRegistration::instance().isRegistered());
  docs_.write("in/one.txt", "first member words\n");
  // The angle bracket also separates an archive from its item in a path, so this name tests that
  // appendItem and the engine's open keep the two apart.
  docs_.write("odd>name.txt", "angle bracket words\n");
  const std::string archive = zip("p.zip", "-r p.zip in odd\\>name.txt");
  // The indexes start at 1 because the folder "in/" is stored first and has index 0.
  struct Case {
    uint32_t index;
    const char* name;
    const char* text;
  } cases[] = {{1, "in/one.txt", "first member words"}, {2, "odd>name.txt", "angle bracket words"}};
  for (const Case& c : cases) {
    ContainerPath path(archive.c_str());
    path.appendItem(c.index, c.name);
    // The document ends with each round, which is what lets the check after the loop find no
    // temporary files.
    ImportFile f(nullptr);
    ASSERT_EQ(f.open(path.text()), 0) << path.text() << " " << f.errorText().text();
    EXPECT_EQ(lxtest::documentText(f), std::string(c.text) + "\n");
    EXPECT_EQ(std::string(f.info().fileInfo.displayName), archive + " -> " + c.name);
  }
  EXPECT_TRUE(filesIn(work_.file("XTMP")).empty());  // every temporary file went with its document

  // The first 100 bytes still begin with the ZIP signature, so the file is recognised as an
  // archive and then fails in the count, whose exception must come out of the engine's open.
  const std::string cut = docs_.file("cut.zip");
  ASSERT_EQ(lxtest::runCommand("head -c 100 " + quoted(archive) + " > " + quoted(cut)).exitCode, 0);
  ImportFile f(nullptr);
  EXPECT_THROW(f.open(cut.c_str()), ImportFileException);
}

}  // namespace
