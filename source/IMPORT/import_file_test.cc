#include "IMPORT/import_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "API/job_settings.h"
#include "API/lexhound_instance.h"
#include "API/lxh_api.h"
#include "API/lxh_init_info.h"
#include "API/user_options.h"
#include "API/viewer_records.h"
#include "IMPORT/container.h"
#include "IMPORT/generic_sources.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/plain_text_import.h"
#include "IMPORT/text_format.h"
#include "IMPORT/text_link.h"
#include "IMPORT/viewer_table.h"
#include "IMPORT/word_reader.h"
#include "INDEX/doc_info.h"
#include "INDEX/field_name_table.h"
#include "INDEX/text_field_table.h"
#include "IO/word_map.h"
#include "OBJECTS/abort_checker.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/engine_dirs.h"
#include "platform/disk_space.h"
#include "support/document_text.h"
#include "support/temp_dir.h"
#include "support/test_container.h"

namespace {

// A test container: "CONT", then per item its name, flags, declared size
// and actual size, one per line, followed by the content bytes.
using TestItem = lxtest::ContainerItem;

std::string box(const std::vector<TestItem>& items) {
  std::string out = "CONT";
  for (const TestItem& i : items) {
    const size_t declared = i.declared < 0 ? i.content.size() : static_cast<size_t>(i.declared);
    out += i.name + "\n" + std::to_string(i.flags) + "\n" + std::to_string(declared) + "\n" +
           std::to_string(i.content.size()) + "\n" + i.content;
  }
  return out;
}

std::vector<TestItem> parseBox(const std::string& bytes) {
  std::vector<TestItem> items;
  size_t p = 4;
  auto line = [&](std::string& out) {
    const size_t e = bytes.find('\n', p);
    out = bytes.substr(p, e - p);
    p = e + 1;
  };
  while (p < bytes.size()) {
    TestItem it;
    std::string f, d, a;
    line(it.name);
    line(f);
    line(d);
    line(a);
    it.flags = static_cast<uint32_t>(std::stoul(f));
    it.declared = std::stoll(d);
    it.content = bytes.substr(p, std::stoul(a));
    p += it.content.size();
    items.push_back(it);
  }
  return items;
}

ImportBase* makeText(MakeViewerParams* params) { return new ImportAnsi(new InputFromISource(params->source)); }

// Registers the test formats once in the engine's table.
void registerTestFormats() {
  static bool done = false;
  if (done) return;
  done = true;
  static const uint8_t kSig[] = {'C', 'O', 'N', 'T'};
  ViewerInfo box = lxtest::containerFormat<parseBox>("Test Box", 251, kSig, 4);
  lxhRegisterViewer(&box);
  ViewerInfo text;
  std::strcpy(text.name, "Test Text");
  text.flags = ViewerInfo::kMakesImport;
  text.namePatterns = "*.txt\0";
  text.namePatternScore = 100;
  text.makeImport = &makeText;
  lxhRegisterViewer(&text);
}

using lxtest::documentText;
using lxtest::filesIn;

class ImportFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTestFormats();
    lx::setPrivateDirectory(dir_.path().c_str());
    xtmp_ = dir_.path() + "/XTMP";
  }
  void TearDown() override {
    lx::setPrivateDirectory("");
    lx::setExtractionLimit(int64_t{1} << 30);
  }
  lxtest::TempDir dir_;
  std::string xtmp_;
};

}  // namespace

TEST_F(ImportFileTest, PlainTextFileAndOpenErrors) {
  const std::string path = dir_.write("doc.txt", "Hello world\nsecond line\n");
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0);
  EXPECT_TRUE(f.isOpen());
  EXPECT_EQ(documentText(f), "Hello world\nsecond line\n");
  TextLine line;
  EXPECT_EQ(f.readBlock(&line), -1);  // still at the end
  f.rewind();
  EXPECT_EQ(f.readBlock(&line), 0);
  EXPECT_EQ(f.readBlock(&line), 0);
  line.lineType = 0;
  EXPECT_EQ(f.readBlock(&line), -1);
  EXPECT_EQ(line.lineType, TextLine::kTextEnd);
  EXPECT_EQ(line.length, 0);

  ImportFile missing(nullptr);
  EXPECT_EQ(missing.open(dir_.file("none.txt").c_str()), -1);
  EXPECT_FALSE(missing.isOpen());
  EXPECT_FALSE(missing.errorText().isEmpty());

  // A file whose own name holds '>' is a file, not a container path.
  const std::string odd = dir_.write("a>b.txt", "odd name\n");
  ImportFile oddFile(nullptr);
  ASSERT_EQ(oddFile.open(odd.c_str()), 0);
  EXPECT_EQ(documentText(oddFile), "odd name\n");
}

// One object opens file after file (the indexer's way): each reads its own
// text and size, whatever was opened, refused or read before it.
TEST_F(ImportFileTest, FileAfterFileEachReadsItsOwnText) {
  std::string big;
  for (int i = 0; big.size() < 150000; ++i) big += "line " + std::to_string(i) + " of the big file\n";
  // Whole lines of big from a line start at or after from, about n bytes.
  auto piece = [&big](size_t from, size_t n) {
    from = big.find('\n', from) + 1;
    return big.substr(from, big.rfind('\n', from + n) + 1 - from);
  };
  const struct {
    std::string name, text;
  } files[] = {{"big.txt", big},
               {"small.txt", "just one line\n"},
               {"none.txt", ""},
               {"empty.txt", ""},
               {"medium.txt", piece(0, 3000)},
               {"medium2.txt", piece(5000, 3000)},
               {"other.txt", "another text\nin two lines\n"},
               {"none2.txt", ""},
               {"big2.txt", piece(70000, 80000)}};
  ImportFile f(nullptr);
  for (int round = 0; round < 2; ++round) {
    for (const auto& file : files) {
      const bool missing = file.name.rfind("none", 0) == 0;
      const std::string path = missing ? dir_.file(file.name) : dir_.write(file.name, file.text);
      if (missing) {
        EXPECT_EQ(f.open(path.c_str()), -1) << file.name;
        EXPECT_FALSE(f.isOpen());
        EXPECT_FALSE(f.errorText().isEmpty());
        continue;
      }
      ASSERT_EQ(f.open(path.c_str()), 0) << file.name;
      const uint32_t size = f.info().fileInfo.size;  // a copy: the record is packed
      EXPECT_EQ(size, static_cast<uint32_t>(file.text.size())) << file.name;
      EXPECT_EQ(documentText(f), file.text) << file.name;
    }
    f.close();
  }
}

TEST_F(ImportFileTest, NestedExtractionLeavesNoTemporaryFiles) {
  const std::string inner =
      box({{"q", 0, "first"}, {"filler", 0, std::string(70000, 'z')}, {"c.txt", 0, "hello nested world\n"}});
  const std::string outer = box({{"b.box", 0, inner}, {"other.txt", 0, "x"}});
  const std::string a = dir_.write("a.box", outer);
  for (const std::string& path : {a + ">0|b.box>2|c.txt", a + ">|b.box>7|c.txt"}) {
    ImportFile f(nullptr);
    ASSERT_EQ(f.open(path.c_str()), 0) << path << " " << f.errorText().text();
    EXPECT_EQ(filesIn(xtmp_).size(), 0u);  // the 19-byte item lies in memory
    EXPECT_EQ(documentText(f), "hello nested world\n");
    EXPECT_STREQ(f.info().fileInfo.displayName, (a + " -> b.box -> c.txt").c_str());
    EXPECT_EQ(f.info().isContainerItem, 1);
    f.close();
    EXPECT_EQ(filesIn(xtmp_).size(), 0u) << path;
  }
  ImportFile bad(nullptr);
  EXPECT_EQ(bad.open((a + ">0|b.box>2|nothing.txt").c_str()), -1);
  EXPECT_STREQ(bad.errorText().text(), "Unable to extract file");
  EXPECT_EQ(filesIn(xtmp_).size(), 0u);
}

TEST_F(ImportFileTest, MemoryThresholdAndTemporaryFileLife) {
  const std::string a =
      dir_.write("m.box", box({{"small", 0, std::string(63999, 's')}, {"large", 0, std::string(64000, 'l')}}));
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(a.c_str()), 0);
  ImportFromContainer* c = ImportFromContainer::safeCast(f.importer());
  ASSERT_NE(c, nullptr);
  ContainerViewer* v = c->getContainerViewer();
  ContainerItemInfo item;
  ASSERT_EQ(v->getInfoByIndex(0, &item), 0);
  ExtractedFile* small = v->extractItem(&item);
  ASSERT_NE(small, nullptr);
  EXPECT_TRUE(small->tempName().isEmpty());
  ASSERT_EQ(v->getInfoByIndex(1, &item), 0);
  ExtractedFile* large = v->extractItem(&item);
  ASSERT_NE(large, nullptr);
  EXPECT_FALSE(large->tempName().isEmpty());
  EXPECT_EQ(filesIn(xtmp_).size(), 1u);
  const uint32_t size = large->record()->size;
  EXPECT_EQ(size, 64000u);
  // The engine's own temporary file is read without share locks, so no
  // other open sees it in use.
  EXPECT_FALSE(lx::fileInUse(large->tempName().text()));
  char head[4] = {};
  large->seekTo(0);
  EXPECT_EQ(large->record()->read(large->record()->data, head, 4), 4);
  EXPECT_EQ(std::string(head, 4), std::string(4, 'l'));
  delete large;
  delete small;
  EXPECT_EQ(filesIn(xtmp_).size(), 0u);
}

// Closing an extracted file deletes the file under it only when its name is
// one the engine gives its own temporary files ("*~LX*.TMP", any case).
TEST_F(ImportFileTest, OnlyTheEnginesOwnTemporaryNamesGoAtTheClose) {
  const struct {
    const char* name;
    bool deleted;
  } cases[] = {
      {"~LXX0001.TMP", true}, {"~lxx0002.tmp", true}, {"~LX.TMP", true},   {"a~Lxb.Tmp", true},
      {"keep.TMP", false},    {"~LX0003.txt", false}, {"~LXTMP", false},   {"LX0004.TMP", false},
      {"~L0005.TMP", false},  {"~LX.TMPX", false},    {"x.TMP~LX", false},
  };
  ContainerItemInfo item;
  copyString(item.itemName, "item.txt", sizeof item.itemName);
  for (const auto& c : cases) {
    const std::string path = dir_.write(c.name, "text");
    delete new ExtractedFile(path.c_str(), item);
    EXPECT_EQ(::access(path.c_str(), F_OK) != 0, c.deleted) << c.name;
  }
}

// The extraction folder's free space is asked once for a run of small
// items, again for each item once they take a sixteenth of it, and again
// after a second; an item that does not fit is refused before it is written.
TEST_F(ImportFileTest, FreeSpaceIsAskedAgainAsItemsTakeAShareOfIt) {
  static int asked = 0;
  static uint64_t freeKB = 0;
  const lx::DiskSpaceProbe previous = lx::setDiskSpaceProbe([](const char*, lx::DiskSpace* out) {
    ++asked;
    out->bytesPerBlock = 1024;
    out->freeBlocks = freeKB;
    return 0;
  });
  constexpr uint32_t kItem = 70000;  // above the memory threshold: a temporary file
  std::vector<TestItem> items;
  for (int i = 0; i < 8; ++i) items.push_back({"i" + std::to_string(i), 0, std::string(kItem, 'a' + i)});
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(dir_.write("many.box", box(items)).c_str()), 0);
  ContainerViewer* v = ImportFromContainer::safeCast(f.importer())->getContainerViewer();
  uint32_t next = 0;
  const auto extractNext = [&]() {
    ContainerItemInfo item;
    EXPECT_EQ(v->getInfoByIndex(next++, &item), 0);
    std::unique_ptr<ExtractedFile> got(v->extractItem(&item));
    return got != nullptr && got->size() == kItem;
  };
  freeKB = 1 << 20;  // 1 GiB: the items take far less than a sixteenth
  asked = 0;
  EXPECT_TRUE(extractNext());
  EXPECT_TRUE(extractNext());
  EXPECT_EQ(asked, 1);
  // Twice an item's size free (16 of them no longer fit): asked for each.
  freeKB = 2 * kItem / 1024 + 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(lx::FreeSpaceGauge::kFreshMs + 50));
  asked = 0;
  EXPECT_TRUE(extractNext());
  EXPECT_TRUE(extractNext());
  EXPECT_EQ(asked, 2);
  // Less than an item free: refused, nothing left behind.
  freeKB = kItem / 1024 - 1;
  EXPECT_FALSE(extractNext());
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(filesIn(xtmp_).size(), 0u);
  lx::setDiskSpaceProbe(previous);
}

TEST_F(ImportFileTest, ExtractionIsBoundedByTheLimit) {
  lx::setExtractionLimit(100000);
  TestItem liar{"liar", 0, std::string(150000, 'b'), 70000};  // claims less than it writes
  TestItem huge{"huge", 0, "tiny", 5000000};                  // claims more than allowed
  TestItem fits{"fits", 0, std::string(90000, 'f')};
  // More than any disk this engine counts free space for (it counts at most
  // 2,000,000,000 bytes), so only the free-space bound can refuse it.
  TestItem vast{"vast", 0, "tiny", 0xFFFFFF00};
  const std::string a = dir_.write("bomb.box", box({liar, huge, fits, vast}));
  const std::string log = dir_.file("extract.log");
  lxhsDebugLogEx(log.c_str(), 0);
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(a.c_str()), 0);
  ContainerViewer* v = ImportFromContainer::safeCast(f.importer())->getContainerViewer();
  ContainerItemInfo item;
  for (uint32_t i : {0u, 1u}) {
    ASSERT_EQ(v->getInfoByIndex(i, &item), 0);
    EXPECT_EQ(v->extractItem(&item), nullptr) << i;
  }
  ASSERT_EQ(v->getInfoByIndex(2, &item), 0);
  ExtractedFile* ok = v->extractItem(&item);
  ASSERT_NE(ok, nullptr);  // within the limit
  const uint32_t size = ok->record()->size;
  EXPECT_EQ(size, 90000u);
  delete ok;
  lx::setExtractionLimit(INT64_MAX);
  ASSERT_EQ(v->getInfoByIndex(3, &item), 0);
  EXPECT_EQ(v->extractItem(&item), nullptr);
  lxhsDebugLogEx("", 0);
  std::set<std::string> refused;  // items of the "Disk full" lines
  for (const std::string& line : lxtest::splitLines(lxtest::readFile(log)))
    if (line.find("Extraction failed: Disk full") != std::string::npos)
      for (const char* name : {"liar", "huge", "fits", "vast"})
        if (line.find(name) != std::string::npos) refused.insert(name);
  EXPECT_EQ(refused, (std::set<std::string>{"liar", "huge", "vast"}));
  EXPECT_EQ(filesIn(xtmp_).size(), 0u);
  // Through an open the failure is the extraction's.
  lx::setExtractionLimit(100000);
  ImportFile bomb(nullptr);
  EXPECT_EQ(bomb.open((a + ">1|huge").c_str()), -1);
  EXPECT_STREQ(bomb.errorText().text(), "Unable to extract file");
  EXPECT_EQ(filesIn(xtmp_).size(), 0u);
}

TEST_F(ImportFileTest, TemporaryNamesAreNeverSharedBetweenThreads) {
  constexpr int kThreads = 6, kEach = 40;
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kEach; ++i) {
        PathName name;
        if (lx::makeExtractionTempFile(name) == 0) made[static_cast<size_t>(t)].emplace_back(name.text());
      }
    });
  for (std::thread& t : threads) t.join();
  std::set<std::string> names;
  for (const auto& list : made) {
    EXPECT_EQ(list.size(), static_cast<size_t>(kEach));
    names.insert(list.begin(), list.end());
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(filesIn(xtmp_).size(), static_cast<size_t>(kThreads * kEach));
  for (const std::string& n : names) std::remove(n.c_str());
}

// The temporary file's own create handle reads the item a viewer wrote in
// place; a file the viewer put under the name instead is opened by name.
TEST_F(ImportFileTest, AnExtractedItemIsReadThroughTheCreatesHandle) {
  for (const bool replaced : {false, true}) {
    PathName temp;
    int handle = -1;
    ASSERT_EQ(lx::makeExtractionTempFile(temp, &handle), 0);
    ASSERT_GE(handle, 0);
    const std::string text = replaced ? "written beside and renamed" : "written in place";
    const std::string target = replaced ? std::string(temp.text()) + ".new" : std::string(temp.text());
    {
      // In place: the temporary file is written without emptying it.
      std::ofstream out(target, replaced ? std::ios::binary : std::ios::binary | std::ios::in);
      out << text;
    }
    if (replaced) {
      ASSERT_EQ(std::rename(target.c_str(), temp.text()), 0);
    }
    // The date the viewer leaves on it, as a file time for the record.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, temp.text(), times, 0), 0);
    DateTime when;
    when.setFromFileTime((1600000000ull + 11644473600ull) * 10000000ull);
    ContainerItemInfo item;
    copyString(item.itemName, "item.txt", sizeof item.itemName);
    {
      // Marks the create's own open (the file is read with pread, so its
      // offset stays), to tell it from an open of the name again.
      ASSERT_EQ(::lseek(handle, 5, SEEK_SET), 5);
      ExtractedFile file(temp.text(), item, handle);
      if (!replaced) {
        EXPECT_EQ(::lseek(handle, 0, SEEK_CUR), 5) << "the create's handle is read";
      }
      ASSERT_TRUE(file.isOpen()) << replaced;
      EXPECT_EQ(file.size(), static_cast<int64_t>(text.size())) << replaced;
      EXPECT_FALSE(lx::fileInUse(temp.text()));
      std::string got(text.size(), '\0');
      file.seekTo(0);
      EXPECT_EQ(file.record()->read(file.record()->data, got.data(), static_cast<int32_t>(got.size())),
                static_cast<int32_t>(got.size()));
      EXPECT_EQ(got, text) << replaced;
      FileDate date;
      when.toFileDate(&date);
      EXPECT_EQ(std::memcmp(&file.record()->modified, &date, sizeof date), 0) << replaced;
    }
    EXPECT_EQ(fcntl(handle, F_GETFD), -1) << replaced;
    EXPECT_EQ(filesIn(xtmp_).size(), 0u) << replaced;
  }
}

TEST_F(ImportFileTest, TemporaryNamesWrapAndRecreateTheFolder) {
  lx::setTempNameCounter(0xF000);
  PathName a, b, c;
  ASSERT_EQ(lx::makeExtractionTempFile(a), 0);
  EXPECT_NE(a.find("~LXXF000.TMP"), -1) << a.text();
  ASSERT_EQ(lx::makeExtractionTempFile(b), 0);
  EXPECT_NE(b.find("~LXX0000.TMP"), -1) << b.text();
  std::remove(a.text());
  std::remove(b.text());
  ASSERT_EQ(rmdir(xtmp_.c_str()), 0);
  ASSERT_EQ(lx::makeExtractionTempFile(c), 0);  // counter 1: the folder is made again
  EXPECT_NE(c.find("~LXX0001.TMP"), -1) << c.text();
  // A name that is taken is never shared.
  lx::setTempNameCounter(1);
  PathName d;
  ASSERT_EQ(lx::makeExtractionTempFile(d), 0);
  EXPECT_STRNE(d.text(), c.text());
  std::remove(c.text());
  std::remove(d.text());
  // The folder gone in the middle of a run is made again too.
  ASSERT_EQ(rmdir(xtmp_.c_str()), 0);
  lx::setTempNameCounter(5);
  PathName e;
  ASSERT_EQ(lx::makeExtractionTempFile(e), 0);
  EXPECT_NE(e.find("~LXX0005.TMP"), -1) << e.text();
  EXPECT_EQ(filesIn(xtmp_).size(), 1u);
  std::remove(e.text());
  // The name is the counter in upper-case hexadecimal, at least four digits.
  for (const uint32_t n : {0xABCDu, 0x10000u, 0x2468ACEu}) {
    lx::setTempNameCounter(n);
    PathName f;
    ASSERT_EQ(lx::makeExtractionTempFile(f), 0);
    char expected[32];
    std::snprintf(expected, sizeof expected, "/~LXX%4.4X.TMP", n);
    EXPECT_NE(f.find(expected), -1) << f.text();
    std::remove(f.text());
  }
}

namespace {
struct Seen {
  std::vector<std::string> names;
  std::vector<bool> opened;
  std::vector<std::string> types;
};
int32_t collect(void* data, ImportFile* file, ContainerItemInfo* item) {
  auto* s = static_cast<Seen*>(data);
  s->names.push_back(item->info.name);
  s->opened.push_back(file != nullptr);
  s->types.push_back(file ? file->getTypeName() : "");
  return 0;
}
int polls = 0;
int countPolls(void*) {
  ++polls;
  return 0;
}
}  // namespace

TEST_F(ImportFileTest, ForEachOverEncryptedEmptyAndNestedItems) {
  const std::string inner = box({{"deep.txt", 0, "deep\n"}});
  const std::string a = dir_.write("c.box", box({{"secret.txt", FileInfo::kItemEncrypted, "x"},
                                                 {"blank.txt", FileInfo::kItemEmpty, ""},
                                                 {"note.txt", 0, "note\n"},
                                                 {"sub.box", 0, inner}}));
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(a.c_str()), 0);
  CI ci(&f, a.c_str(), nullptr);
  ASSERT_TRUE(ci.isContainer());
  EXPECT_EQ(ci.count(), 4);
  Seen seen;
  polls = 0;
  AbortChecker abort(&countPolls, nullptr, 100);
  EXPECT_EQ(ci.forEach(&collect, &seen, 1, &abort), -1);
  const std::vector<std::string> names = {a + ">0|secret.txt", a + ">2|note.txt", a + ">3|sub.box>0|deep.txt"};
  EXPECT_EQ(seen.names, names);
  EXPECT_EQ(seen.opened, std::vector<bool>({false, true, true}));
  EXPECT_EQ(seen.types[1], "Ascii");
  EXPECT_GE(polls, 4);  // one poll per item
  EXPECT_EQ(filesIn(xtmp_).size(), 0u);
}

TEST_F(ImportFileTest, ContainerLinesCutTheLabelNeverTheLink) {
  const std::string longName(500, 'n');
  const std::string a = dir_.write("l.box", box({{longName, 0, "abc"}}));
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(a.c_str()), 0);
  TextLine line;
  ASSERT_EQ(f.readBlock(&line), 0);
  const std::string text(line.text, static_cast<size_t>(line.length));
  EXPECT_LE(line.length, 1023);
  EXPECT_EQ(text.front(), '\x02');
  const size_t h = text.find('\x03');
  ASSERT_NE(h, std::string::npos);
  EXPECT_EQ(text.back(), '\x03');
  TextLink link;
  link.parse(text.substr(h + 1, text.size() - h - 2).c_str());
  ContainerPath target(link.fileName);
  XString item;
  target.getItemName(item);
  EXPECT_EQ(item.length(), static_cast<int>(std::min<size_t>(longName.size(), 511 - a.size() - 3)));
  XString file;
  target.getContainerFile(file);
  EXPECT_STREQ(file.text(), a.c_str());
  EXPECT_EQ(line.displayLength, static_cast<int16_t>(h - 2));
  EXPECT_TRUE(line.flags & TextLine::kLabel);
  EXPECT_EQ(f.readBlock(&line), -1);
}

TEST_F(ImportFileTest, WordReaderEndToEnd) {
  const std::string path = dir_.write("words.txt", "Hello World, hello again.\nSecond LINE\n");
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0);
  Alphabet alphabet;
  WordReader reader(&f, nullptr, &alphabet);
  std::vector<std::pair<std::string, uint32_t>> got;
  while (WordBuf* words = reader.readWords())
    for (uint32_t i = 0; i < words->count(); ++i)
      got.emplace_back(words->getEntry(static_cast<int32_t>(i)).text,
                       words->getEntry(static_cast<int32_t>(i)).wordNumber);
  const std::vector<std::pair<std::string, uint32_t>> expected = {{"hello", 1}, {"world", 2},  {"hello", 3},
                                                                  {"again", 4}, {"second", 5}, {"line", 6}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(reader.totalWords(), 6u);
  reader.rewind();
  WordBuf* again = reader.readWords();
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(again->getEntry(0).text, "hello");
}

TEST_F(ImportFileTest, HyphenVariantsThroughTheWordReader) {
  Alphabet alphabet;
  for (int32_t option = 0; option <= 4 && alphabet.hyphenMode() != 3; ++option) alphabet.setHyphenOption(option);
  ASSERT_EQ(alphabet.hyphenMode(), 3);
  ImportSettings settings;
  settings.hyphens = 4;
  // Within one line, and with the hyphen at the end of a line so that the
  // word goes on in the next block.
  for (const char* text : {"inter-national\n", "inter-\nnational\n"}) {
    const std::string path = dir_.write("hyph.txt", text);
    ImportFile f(nullptr, settings);
    ASSERT_EQ(f.open(path.c_str()), 0);
    WordReader reader(&f, nullptr, &alphabet);
    std::vector<std::pair<std::string, uint32_t>> got;
    int blocks = 0;
    while (WordBuf* words = reader.readWords()) {
      ++blocks;
      for (uint32_t i = 0; i < words->count(); ++i)
        got.emplace_back(words->getEntry(static_cast<int32_t>(i)).text,
                         words->getEntry(static_cast<int32_t>(i)).wordNumber);
    }
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"inter", 1},         {"inter-national", 1},
                                                                    {"international", 1}, {"inter-national", 2},
                                                                    {"international", 2}, {"national", 2}};
    EXPECT_EQ(got, expected) << text;
    EXPECT_EQ(reader.totalWords(), 2u) << text;
    EXPECT_GE(blocks, text[6] == '\n' ? 2 : 1) << text;
  }
}

namespace {
int gBuildFails = 0;
// An importer that reads nothing while it is made (as a viewer that opens
// the file by itself would).
class IdleImport : public ImportBase {
 public:
  int32_t getProgress() override { return 0; }
  int readNextBlock() override { return -1; }
  void markHits(CiteTable*) override {}
  int32_t getBlock(TextLine*) override { return 0; }
  void rewind() override {}
  void close() override {}
  int checkHeader() override { return 0; }
  void getTitle(XString*) override {}
};
ImportBase* makeMaybe(MakeViewerParams*) { return gBuildFails ? nullptr : new IdleImport; }
}  // namespace

TEST_F(ImportFileTest, SuspendingFormatsNeedAnOpenFile) {
  ViewerTable table;
  ViewerInfo info;
  std::strcpy(info.name, "Suspending");
  info.flags = ViewerInfo::kMakesImport | ViewerInfo::kSuspendFile;
  info.namePatterns = "*\0";
  info.namePatternScore = 50;
  info.makeImport = &makeMaybe;
  table.registerViewer(info);
  const std::string path = dir_.write("s.dat", "text\n");
  InputSourceEx file;
  ASSERT_EQ(file.open(path.c_str()), 0);
  gBuildFails = 1;
  EXPECT_EQ(table.makeImport(file.record(), nullptr, nullptr), nullptr);
  EXPECT_FALSE(file.file().isSuspended());  // resumed after the failed build
  gBuildFails = 0;
  ImportBase* made = table.makeImport(file.record(), nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(file.file().isSuspended());
  delete made;
  InputSourceEx memory;
  std::memcpy(memory.setMemoryText(5), "text\n", 5);
  EXPECT_EQ(table.makeImport(memory.record(), nullptr, nullptr), nullptr);
}

TEST_F(ImportFileTest, TextFieldsEncodeTheirWords) {
  const std::string path = dir_.write("fields.txt", "Title: Hello World\nbody text\n");
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0);
  FieldNameTable names;
  TextFieldTable table;
  TextFieldRow row;
  std::strcpy(row.name, "Title");
  std::strcpy(row.startMarker, "Title:");
  std::strcpy(row.endMarker, "$$$");
  table.add(row);
  FieldTracker tracker(names, table, nullptr);
  const int32_t id = names.getId("Title");
  ASSERT_GT(id, 0);
  char hex[16];
  std::snprintf(hex, sizeof hex, "\x04%x", static_cast<unsigned>(id));
  Alphabet alphabet;
  WordReader reader(&f, &tracker, &alphabet);
  std::vector<std::string> got;
  while (WordBuf* words = reader.readWords())
    for (uint32_t i = 0; i < words->count(); ++i) got.emplace_back(words->getEntry(static_cast<int32_t>(i)).text);
  const std::vector<std::string> expected = {std::string("title") + hex, std::string("hello") + hex,
                                             std::string("world") + hex, "body", "text"};
  EXPECT_EQ(got, expected);
  // With the fields suppressed the words are indexed plainly.
  ImportSettings suppressed;
  suppressed.suppressFields = true;
  ImportFile g(nullptr, suppressed);
  ASSERT_EQ(g.open(path.c_str()), 0);
  WordReader plain(&g, &tracker, &alphabet);
  got.clear();
  while (WordBuf* words = plain.readWords())
    for (uint32_t i = 0; i < words->count(); ++i) got.emplace_back(words->getEntry(static_cast<int32_t>(i)).text);
  EXPECT_EQ(got, (std::vector<std::string>{"title", "hello", "world", "body", "text"}));
}

TEST_F(ImportFileTest, HitsAreMarkedAlsoAfterABookmark) {
  std::string text;
  for (int i = 1; i <= 15; ++i) text += "w" + std::to_string(i) + (i % 4 == 0 ? "\n" : " ");
  const std::string path = dir_.write("hits.txt", text);
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0);
  CiteTable hits;
  for (int32_t w : {12, 9, 5}) hits.append(w);
  f.setHits(&hits);
  auto marked = [&f]() {
    std::vector<std::string> out;
    TextLine line;
    while (f.readBlock(&line) != -1)
      for (int i = 0; i < line.wordCount; ++i)
        if (line.wordOffsets[i] > 0 && line.text[line.wordOffsets[i] - 1] == 1)
          out.emplace_back(line.text + line.wordOffsets[i], static_cast<size_t>(line.wordLengths[i]));
    return out;
  };
  EXPECT_EQ(marked(), (std::vector<std::string>{"w5", "w9", "w12"}));
  // A bookmark after word 9: only 12 is marked from there.
  f.rewind();
  TextLine line;
  f.readBlock(&line);
  f.readBlock(&line);
  WordMapEntry mark;
  ASSERT_EQ(f.getBookmark(&mark), 0);
  EXPECT_EQ(mark.wordNumber, 8u);
  f.readBlock(&line);
  f.gotoBookmark(&mark);
  f.readBlock(&line);  // w9 .. w12
  f.readBlock(&line);  // w13 ..
  ImportFile g(nullptr);
  ASSERT_EQ(g.open(path.c_str()), 0);
  g.setHits(&hits);
  g.readBlock(&line);
  g.readBlock(&line);
  g.readBlock(&line);
  WordMapEntry after;
  ASSERT_EQ(g.getBookmark(&after), 0);  // after word 12
  g.gotoBookmark(&mark);                // back to after word 8
  std::vector<std::string> out;
  while (g.readBlock(&line) != -1)
    for (int i = 0; i < line.wordCount; ++i)
      if (line.wordOffsets[i] > 0 && line.text[line.wordOffsets[i] - 1] == 1)
        out.emplace_back(line.text + line.wordOffsets[i], static_cast<size_t>(line.wordLengths[i]));
  EXPECT_EQ(out, (std::vector<std::string>{"w9", "w12"}));
}

TEST_F(ImportFileTest, IndexAlphabetIsReadOnce) {
  lxtest::TempDir index;
  Alphabet upper;
  upper.setUpperCase(true);
  const std::string alphabetFile = index.file("INDEX_A.IX");
  ASSERT_EQ(upper.writeFile(alphabetFile.c_str()), 0);
  const std::string path = dir_.write("case.txt", "MiXed\n");
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0);
  f.setAlphabet(index.path().c_str());
  EXPECT_STREQ(f.alphabet().fileName().text(), alphabetFile.c_str());
  f.setAlphabet(index.path().c_str());  // the same folder: not read again
  EXPECT_STREQ(f.alphabet().fileName().text(), alphabetFile.c_str());
  f.setAlphabet(dir_.file("no-such-index").c_str());  // unreadable: the alphabet stays
  EXPECT_STREQ(f.alphabet().fileName().text(), alphabetFile.c_str());
}

namespace {
// The hidden text of a listing line (between its two codes 3).
std::string hiddenText(const TextLine& line) {
  const std::string text(line.text, static_cast<size_t>(line.length));
  const size_t open = text.find('\x03');
  const size_t close = open == std::string::npos ? open : text.find('\x03', open + 1);
  if (close == std::string::npos) return "";
  return text.substr(open + 1, close - open - 1);
}

std::vector<std::string> markedWords(ImportFile& f) {
  std::vector<std::string> out;
  TextLine line;
  while (f.readBlock(&line) != -1)
    for (int i = 0; i < line.wordCount; ++i)
      if (line.wordOffsets[i] > 0 && line.text[line.wordOffsets[i] - 1] == 1)
        out.emplace_back(line.text + line.wordOffsets[i], static_cast<size_t>(line.wordLengths[i]));
  return out;
}
}  // namespace

TEST_F(ImportFileTest, OpenLinkFollowsAContainerListingLine) {
  const std::string a = dir_.write("list.box", box({{"one.txt", 0, "first item\n"}, {"two.txt", 0, "second item\n"}}));
  ImportFile listing(nullptr);
  ASSERT_EQ(listing.open(a.c_str()), 0);
  std::vector<std::string> links;
  TextLine line;
  while (listing.readBlock(&line) != -1) links.push_back(hiddenText(line));
  ASSERT_EQ(links.size(), 2u);
  const std::vector<std::string> expected = {"first item\n", "second item\n"};
  for (size_t i = 0; i < links.size(); ++i) {
    EXPECT_EQ(links[i].substr(0, 2), "*F") << links[i];
    TextLink link;
    link.parse(links[i].c_str());
    ImportFile item(nullptr);
    ASSERT_EQ(item.openLink(&link), 0) << links[i] << " " << item.errorText().text();
    EXPECT_EQ(item.info().isContainerItem, 1);
    EXPECT_EQ(documentText(item), expected[i]);
  }
  EXPECT_EQ(filesIn(xtmp_).size(), 0u);
}

TEST_F(ImportFileTest, OpenLinkTakesTheFoundDocumentsHitsAndIndexAlphabet) {
  const std::string path = dir_.write("found.txt", "alpha beta gamma\ndelta epsilon\n");
  lxtest::TempDir index;
  Alphabet upper;
  upper.setUpperCase(true);
  const std::string alphabetFile = index.file("INDEX_A.IX");
  ASSERT_EQ(upper.writeFile(alphabetFile.c_str()), 0);

  // The link as a search report would write it, read back from its text.
  TextLink made;
  made.setWordTarget(4);
  made.fileName = path.c_str();
  XString text(1024);
  made.encode(text);
  TextLink link;
  link.parse(text.text());
  ASSERT_STREQ(link.fileName.text(), path.c_str());
  ASSERT_EQ(link.number, 4);
  for (int32_t w : {4, 2}) link.document().hits.append(w);
  link.document().FromIndexPath = index.path().c_str();

  ImportFile f(nullptr);
  ASSERT_EQ(f.openLink(&link), 0) << f.errorText().text();
  EXPECT_EQ(f.info().hasHits, 1);
  EXPECT_STREQ(f.alphabet().fileName().text(), alphabetFile.c_str());
  EXPECT_EQ(markedWords(f), (std::vector<std::string>{"beta", "delta"}));

  // A link with only a second name opens that name.
  TextLink second;
  second.secondName = path.c_str();
  ImportFile g(nullptr);
  ASSERT_EQ(g.openLink(&second), 0) << g.errorText().text();
  EXPECT_EQ(g.info().hasHits, 0);
  EXPECT_EQ(documentText(g), "alpha beta gamma\ndelta epsilon\n");
}

TEST_F(ImportFileTest, DamagedLinksFailCleanly) {
  const std::string good = dir_.write("good.txt", "good text\n");
  const std::string a = dir_.write("d.box", box({{"one.txt", 0, "item\n"}}));
  struct Case {
    std::string text;
    std::string error;  // empty: the input's own error text
  };
  const std::vector<Case> cases = {
      {"*F" + good.substr(0, good.size() - 2) + " ", ""},  // cut short
      {"*@12 ", ""},                                       // no target
      {"*", ""},
      {"", ""},
      {"*F" + a + ">5|gone.txt ", "Unable to extract file"},
      {"*F" + a + ">0|one.txt>0|deeper.txt ", "Unable to extract file"},
      {"*G" + good +
           "\x1f"
           "10\x1f"
           "5\x1f"
           "TIF ",
       "Link outside its file"},
      {"*G" + good +
           "\x1f"
           "2\x1f"
           "9\x1f"
           "TIF ",
       "Link outside its file"},
      {"*G" + good +
           "\x1f"
           "0\x1f"
           "4 ",
       "Damaged link"},  // no type field
      {"*G" + good +
           "\x1f"
           "-1\x1f"
           "4\x1f"
           "TIF ",
       "Damaged link"},
      {"*G" + good +
           "\x1f"
           "0\x1f"
           "0\x1f"
           "TIF ",
       "Damaged link"},
      {"*G" + good +
           "\x1f"
           "0x\x1f"
           "4\x1f"
           "TIF ",
       "Damaged link"},
      {"*G\x1f"
       "0\x1f"
       "4\x1f"
       "TIF ",
       "Damaged link"},
      {"*G" + dir_.file("gone.bin") +
           "\x1f"
           "0\x1f"
           "4\x1f"
           "TIF ",
       ""},
  };
  for (const Case& c : cases) {
    ImportFile f(nullptr);
    ASSERT_EQ(f.open(good.c_str()), 0);  // an open document is closed by the failure
    TextLink link;
    link.parse(c.text.c_str());
    EXPECT_EQ(f.openLink(&link), -1) << c.text;
    EXPECT_FALSE(f.isOpen()) << c.text;
    EXPECT_FALSE(f.errorText().isEmpty()) << c.text;
    if (!c.error.empty()) {
      EXPECT_STREQ(f.errorText().text(), c.error.c_str()) << c.text;
    }
    TextLine line;
    EXPECT_EQ(f.readBlock(&line), -1) << c.text;
  }
  ImportFile f(nullptr);
  EXPECT_EQ(f.openLink(nullptr), -1);
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(filesIn(xtmp_).size(), 0u);
}

// A composite link inside its file opens that byte range as a document.
TEST_F(ImportFileTest, CompositeLinkOpensTheRecordsBytes) {
  const std::string before = "outer bytes ", inner = "inner object words\n";
  const std::string path = dir_.write("outer.txt", before + inner + "after");
  LinkRecord record;
  record.name = path.c_str();
  record.offset = static_cast<int32_t>(before.size());
  record.length = static_cast<int32_t>(inner.size());
  record.typeName = "TXT";
  TextLink made;
  made.setRecordTarget(record);
  XString text(2048);
  made.encode(text);
  TextLink link;
  link.parse(text.text());
  ImportFile f(nullptr);
  ASSERT_EQ(f.openLink(&link), 0) << f.errorText().text();
  EXPECT_EQ(lxtest::documentText(f), "inner object words\n");
}

namespace {
// The FileInfo of a named document, for the base of a MemoryDoc (copied).
const FileInfo* namedInfo(const std::string& name) {
  static thread_local FileInfo info;
  info.clear();
  std::snprintf(info.name, sizeof info.name, "%s", name.c_str());
  return &info;
}

// A document of a data source held in memory; counts its releases.
class MemoryDoc : public GenericInputSource {
 public:
  MemoryDoc(const std::string& name, const std::string& text, int* released)
      : GenericInputSource(namedInfo(name)), text_(text), released_(released) {}
  ~MemoryDoc() override { ++*released_; }
  int32_t read(void* buffer, int32_t count) override {
    const int32_t left = static_cast<int32_t>(text_.size()) - position();
    const int32_t n = left < count ? (left > 0 ? left : 0) : count;
    if (n > 0) std::memcpy(buffer, text_.data() + position(), static_cast<size_t>(n));
    return n;
  }
  uint32_t getSize() const override { return static_cast<uint32_t>(text_.size()); }

 private:
  std::string text_;
  int* released_;
};

struct Shelf {
  std::vector<std::pair<std::string, std::string>> docs;  // name, text
  std::vector<std::string> asked;                         // names the provider was asked for
  int released = 0;
};

int32_t openShelfDoc(void* data, const char* name, lxhInputSource* out) {
  auto* shelf = static_cast<Shelf*>(data);
  shelf->asked.emplace_back(name);
  for (const auto& d : shelf->docs)
    if (d.first == name) {
      (new MemoryDoc(d.first, d.second, &shelf->released))->makeInputSource(out);
      return 0;
    }
  return -1;
}

class DataSourceOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTestFormats();
    std::strcpy(info_.WorkDir, work_.path().c_str());
    std::strcpy(info_.HomeDir, home_.path().c_str());
    int16_t r = 7;
    lxhsDoInit(&info_, &r);
    ASSERT_EQ(r, 0);
    ASSERT_NE(LexhoundInstance::current(), nullptr);
  }
  void TearDown() override {
    while (LexhoundInstance::current()) {
      int16_t r = 0;
      lxhsDoShutDown(&r);
    }
    lx::setHomeDirectory(nullptr);
    lx::setPrivateDirectory(nullptr);
  }
  lxtest::TempDir work_;
  lxtest::TempDir home_;
  lxhInitInfo info_;
};
}  // namespace

TEST_F(DataSourceOpenTest, NamesAProviderClaimsOpenThroughIt) {
  Shelf shelf;
  shelf.docs = {{"shelf://notes/a.txt", "shelved words here\n"},
                {"shelf://odd/box.box>1|x.txt", "a data-source name with a greater-than sign\n"}};
  DataSourceProviderInfo provider;
  provider.name = "shelf://";
  provider.data = &shelf;
  provider.openDocument = &openShelfDoc;
  LexhoundInstance::current()->getDataSourceList().addProvider(provider);

  for (const auto& doc : shelf.docs) {
    ImportFile f(nullptr, lx::importSettings());
    const int before = shelf.released;
    ASSERT_EQ(f.open(doc.first.c_str()), 0) << doc.first << " " << f.errorText().text();
    EXPECT_EQ(shelf.asked.back(), doc.first);
    EXPECT_EQ(shelf.released, before + 1);  // copied into memory, then let go
    EXPECT_EQ(f.info().isContainerItem, 0);
    EXPECT_STREQ(f.info().fileInfo.name, doc.first.c_str());
    EXPECT_EQ(documentText(f), doc.second);
  }

  // The provider claims the name but has no such document.
  const size_t asked = shelf.asked.size();
  const int released = shelf.released;
  ImportFile missing(nullptr, lx::importSettings());
  EXPECT_EQ(missing.open("shelf://notes/none.txt"), -1);
  EXPECT_STREQ(missing.errorText().text(), "Unable to access data source");
  EXPECT_FALSE(missing.isOpen());
  EXPECT_EQ(shelf.asked.size(), asked + 1);
  EXPECT_EQ(shelf.released, released);

  // Names no provider claims (the prefix is compared with case) are files.
  for (const char* name : {"SHELF://notes/a.txt", "other://notes/a.txt"}) {
    ImportFile f(nullptr, lx::importSettings());
    EXPECT_EQ(f.open(name), -1) << name;
    EXPECT_STRNE(f.errorText().text(), "Unable to access data source") << name;
    EXPECT_FALSE(f.errorText().isEmpty()) << name;
  }
  EXPECT_EQ(shelf.asked.size(), asked + 1);

  // A link the engine makes of a found document opens it too.
  TextLink link;
  link.setWordTarget(2);
  link.fileName = "shelf://notes/a.txt";
  ImportFile linked(nullptr, lx::importSettings());
  ASSERT_EQ(linked.openLink(&link), 0) << linked.errorText().text();
  EXPECT_EQ(documentText(linked), "shelved words here\n");
  EXPECT_EQ(shelf.asked.size(), asked + 2);

  // A link read from a document's text names a file, whatever it holds:
  // the provider is never asked.
  TextLink fromText;
  fromText.parse("*Fshelf://notes/a.txt *@2 ");
  ASSERT_TRUE(fromText.isFromText());
  ImportFile refused(nullptr, lx::importSettings());
  EXPECT_EQ(refused.openLink(&fromText), -1);
  EXPECT_STRNE(refused.errorText().text(), "Unable to access data source");
  EXPECT_EQ(shelf.asked.size(), asked + 2);

  // A job without a live engine has no providers.
  int16_t r = 0;
  lxhsDoShutDown(&r);
  ASSERT_EQ(LexhoundInstance::current(), nullptr);
  ImportFile after(nullptr, lx::importSettings());
  EXPECT_EQ(after.open("shelf://notes/a.txt"), -1);
  EXPECT_STRNE(after.errorText().text(), "Unable to access data source");
  EXPECT_EQ(shelf.asked.size(), asked + 2);
}

namespace {

// A word of Windows-1252 letters, from its UTF-8 spelling by the C library.
std::string windows1252Of(const std::string& utf8) {
  iconv_t cd = iconv_open("CP1252", "UTF-8");
  std::string out(utf8.size(), '\0');
  char* ip = const_cast<char*>(utf8.data());
  char* op = out.data();
  size_t il = utf8.size(), ol = out.size();
  EXPECT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1)) << utf8;
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}

using NumberedWords = std::vector<std::pair<uint32_t, std::string>>;

// The words of every line read to the end, as the lines hold them.
NumberedWords numberedWords(ImportFile& f) {
  NumberedWords out;
  TextLine line;
  while (f.readBlock(&line) != -1)
    for (int i = 0; i < line.wordCount; ++i)
      out.emplace_back(line.firstWord + static_cast<uint32_t>(i) + 1,
                       std::string(line.text + line.wordOffsets[i], static_cast<size_t>(line.wordLengths[i])));
  return out;
}

// A UTF-8 document of accented words between runs of letters that
// Windows-1252 lacks; after the first 5000 bytes every line starts with a
// byte that is not UTF-8 (a word break there), so that a reader starting at
// a later line could not judge the document UTF-8 by itself.
struct Utf8Document {
  std::string bytes;
  NumberedWords words;                // expected, in Windows-1252
  std::vector<size_t> lineStarts;     // byte offset of each line
  std::vector<uint32_t> wordsBefore;  // words before each line
};

Utf8Document makeUtf8Document() {
  const std::vector<std::string> letters = {"caf\xC3\xA9",
                                            "na\xC3\xAFve",
                                            "Stra\xC3\x9F"
                                            "e",
                                            "gar\xC3\xA7on",
                                            "\xC3\xBC"
                                            "ber",
                                            "se\xC3\xB1or",
                                            "\xC3\xA0",
                                            "K\xC3\xB6ln",
                                            "plain"};
  const std::vector<std::string> breaks = {" ", " \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 ", "\xE6\x9D\xB1",
                                           " \xF0\x9F\x98\x80 "};
  std::mt19937 random(23);
  Utf8Document d;
  while (d.words.size() < 3500) {
    d.lineStarts.push_back(d.bytes.size());
    d.wordsBefore.push_back(static_cast<uint32_t>(d.words.size()));
    if (d.bytes.size() > 5000) d.bytes += "\xFF ";
    const int n = 4 + static_cast<int>(random() % 8);
    for (int k = 0; k < n; ++k) {
      const std::string& w = letters[random() % letters.size()];
      d.bytes += w;
      d.words.emplace_back(static_cast<uint32_t>(d.words.size() + 1), windows1252Of(w));
      d.bytes += k + 1 < n ? breaks[random() % breaks.size()] : "\n";
    }
  }
  return d;
}

}  // namespace

// A UTF-8 file read by both plain-text importers: the ANSI importer (this
// test's "*.txt" format) and the "Ansi" viewer (any other name). Words are
// Windows-1252 and numbered as the indexer numbers them, the word map keeps
// the file's own byte offsets, and a reader resuming there reads on in the
// document's mode.
TEST_F(ImportFileTest, Utf8FileThroughBothPlainTextImporters) {
  lx::setupHooks().registerBuiltInViewers();  // the "Ansi" viewer, as engine set-up does
  const Utf8Document d = makeUtf8Document();
  bool cutAtInputBlock = false;  // a character that one 512-byte block of the input cuts
  for (size_t at = 512; at < d.bytes.size(); at += 512)
    cutAtInputBlock |= (static_cast<unsigned char>(d.bytes[at]) & 0xC0) == 0x80;
  ASSERT_TRUE(cutAtInputBlock);
  for (const auto& [name, typeId] : {std::pair<std::string, uint16_t>{"doc.txt", 203}, {"doc.text", 202}}) {
    const std::string path = dir_.write(name, d.bytes);
    ImportFile f(nullptr);
    ASSERT_EQ(f.open(path.c_str()), 0) << name;
    EXPECT_EQ(f.getTypeId(), typeId) << name;
    EXPECT_EQ(numberedWords(f), d.words) << name;
    const WordMap* map = f.importer()->getWordMap();
    ASSERT_NE(map, nullptr) << name;
    ASSERT_GE(map->count(), 2) << name;
    for (int32_t i = 0; i < map->count(); ++i) {
      const WordMapEntry entry = map->entry(i);
      const auto line = std::find(d.lineStarts.begin(), d.lineStarts.end(), entry.inputOffset);
      ASSERT_NE(line, d.lineStarts.end()) << name << ": entry " << i << " at " << entry.inputOffset;
      EXPECT_EQ(entry.wordNumber, d.wordsBefore[static_cast<size_t>(line - d.lineStarts.begin())]) << name;
      ImportFile resumed(nullptr);
      ASSERT_EQ(resumed.open(path.c_str()), 0);
      WordMapEntry copy = entry;
      resumed.gotoBookmark(&copy);
      EXPECT_EQ(numberedWords(resumed), NumberedWords(d.words.begin() + entry.wordNumber, d.words.end()))
          << name << ": resumed at word " << entry.wordNumber;
    }
  }
}

// "Ansi" documents that are not UTF-8 keep their bytes; letters Windows-1252
// lacks are word breaks in a UTF-8 one; the byte-order mark decides alone.
TEST_F(ImportFileTest, AnsiViewerJudgesEachDocument) {
  lx::setupHooks().registerBuiltInViewers();
  const struct {
    const char* name;
    std::string bytes, text;
  } cases[] = {
      {"latin.text", "le th\xE9 vert \x93quoted\x94\n", "le th\xE9 vert \x93quoted\x94\n"},
      {"cyrillic.text", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 city\n", "       city\n"},
      {"bom.text",
       "\xEF\xBB\xBFGr\xC3\xB6\xC3\x9F"
       "e \xFF\n",
       "Gr\xF6\xDF"
       "e  \n"},
      {"late.text", std::string(6000, 'a') + "\n\xE2\x80\x9Cna\xC3\xAFve\xE2\x80\x9D\n",
       std::string(6000, 'a') + "\n\x93na\xEFve\x94\n"},
  };
  for (const auto& c : cases) {
    ImportFile f(nullptr);
    ASSERT_EQ(f.open(dir_.write(c.name, c.bytes).c_str()), 0) << c.name;
    EXPECT_EQ(f.getTypeId(), 202) << c.name;
    std::string text;
    TextLine line;
    XString s(8192);
    while (f.readBlock(&line) != -1) {
      s.clear();
      line.getText(s);
      text += s.text();
      if (line.lineType != TextLine::kWrapped) text += '\n';
    }
    EXPECT_EQ(text, c.text) << c.name;
  }
}

namespace {

TEST_F(ImportFileTest, OpenedAsOneFormatTheBytesSkipRecognition) {
  const std::string bytes = box({{"inner.txt", 0, "harbour light"}});
  auto memory = [&bytes] {
    auto source = new InputSourceEx();
    std::memcpy(source->setMemoryText(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    source->setName("memory");
    return source;
  };
  ImportFile recognised(nullptr);
  ASSERT_EQ(recognised.openSource(memory()), 0);
  EXPECT_TRUE(CI(&recognised, "memory", nullptr).isContainer());

  const ViewerRecord* text = ViewerTable::instance().findViewer("Test Text");
  ASSERT_NE(text, nullptr);
  ImportFile forced(nullptr);
  ASSERT_EQ(forced.openSourceAs(memory(), *text), 0);
  EXPECT_FALSE(CI(&forced, "memory", nullptr).isContainer());
  EXPECT_EQ(documentText(forced).substr(0, 13), bytes.substr(0, 13));
  // The next open recognises again.
  ImportFile again(nullptr);
  ASSERT_EQ(again.openSourceAs(memory(), *text), 0);
  ASSERT_EQ(again.openSource(memory()), 0);
  EXPECT_TRUE(CI(&again, "memory", nullptr).isContainer());
}

}  // namespace
