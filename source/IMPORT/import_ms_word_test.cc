/*
 * Tests that drive the two importers over documents built in memory, by two routes. openDocument
 * goes through the registered viewers and an ImportFile, so it shows which format the bytes are
 * recognised as, the type reported and the text. linesOf puts one chosen importer straight over
 * the bytes, which leaves checkHeader and readNextBlock as the code under test. The good files
 * come from dosWordFile and worksFile; the tests of refusals overwrite header fields in them with
 * putAt.
 */
#include "IMPORT/import_ms_word.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "IMPORT/import_file.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/viewer_table.h"
#include "OBJECTS/xstring.h"
#include "support/builtin_viewers_once.h"
#include "support/document_text.h"
#include "support/memory_document.h"
#include "support/office_builders.h"
#include "support/word_processor_files.h"

namespace {

using lxtest::le16;
using lxtest::le32;

using lxtest::dosWordFile;
using lxtest::worksFile;

void putAt(std::string& s, size_t at, const std::string& bytes) { lxtest::putBytesAt(s, at, bytes); }

// After a failed open only status is set; the rest stay at these defaults, so a test asserts
// status 0 before it looks at them.
struct Opened {
  int status = -1;
  uint16_t typeId = 0;
  std::string record;  // the registration that made the importer
  std::string text;
};

Opened openDocument(const std::string& bytes) {
  lxtest::registerBuiltInViewersOnce();
  InputSourceEx source;
  std::memcpy(source.setMemoryText(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
  // One name serves every document, so a difference in the format chosen can only come from the
  // bytes.
  source.setName("memo.doc");
  ImportFile f(nullptr);
  Opened out;
  out.status = f.openInputSource(source.record());
  if (out.status != 0) return out;
  out.typeId = f.getTypeId();
  if (const ViewerRecord* r = f.importer()->importInfo().viewer) out.record = r->info().name;
  out.text = lxtest::documentText(f);
  return out;
}

// The importer's non-blank lines over bytes, through checkHeader and
// readNextBlock, joined by line feeds.
template <typename Importer>
std::string linesOf(const std::string& bytes, int* header) {
  lxtest::MemoryDocument<Importer> doc(bytes);
  *header = doc.header();
  std::string out;
  if (*header != 0) return out;
  auto take = [&] {
    const std::string line = lxtest::trimmedText(doc.importer().format().line());
    if (line.empty()) return;
    if (!out.empty()) out += "\n";
    out += line;
  };
  // The bound of 1000 turns an importer that never reports its end into a failed comparison
  // instead of a test that hangs.
  for (int guard = 0; guard < 1000 && doc.importer().readNextBlock() != -1; ++guard) take();
  take();  // the line the text's end completed
  return out;
}

TEST(ImportMSWord, DosWordAndWriteAreToldApartByTheirTextKind) {
  // 0x82 and 0x9C are OEM letters; Write keeps its bytes as they are.
  const std::string body = "Caf\x82 and \x9C in the harbour\r";
  const Opened dos = openDocument(dosWordFile(body, false));
  ASSERT_EQ(dos.status, 0);
  EXPECT_EQ(dos.record, "Microsoft Word for DOS");
  EXPECT_EQ(dos.typeId, ImportMSWord::kTypeId);
  // The expected OEM letters are run through oemToAnsiChar, the mapping the importer must agree
  // with, while the Write half below looks for bytes 0x82 and 0x9C unchanged.
  const std::string oem = std::string("Caf") + oemToAnsiChar('\x82') + " and " + oemToAnsiChar('\x9C');
  EXPECT_NE(dos.text.find(oem + " in the harbour"), std::string::npos) << dos.text;

  const Opened write = openDocument(dosWordFile(body, true));
  ASSERT_EQ(write.status, 0);
  EXPECT_EQ(write.record, "Microsoft Write");
  EXPECT_EQ(write.typeId, ImportMSWord::kTypeId);
  EXPECT_NE(write.text.find("Caf\x82 and \x9C in the harbour"), std::string::npos) << write.text;
  // The formatting after the text end is not read.
  EXPECT_EQ(write.text.find("formatting"), std::string::npos);
  EXPECT_EQ(dos.text.find("formatting"), std::string::npos);
}

TEST(ImportMSWord, ControlBytesAndTheCharacterTable) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;  // lines, trimmed
  } cases[] = {
      {"196 is a hyphen in both kinds", "north\xC4south", "north-south"},
      {"7 and 255 are blanks",
       "a\x07"
       "b\xFF"
       "c",
       "a b c"},
      {"146 is an apostrophe", "pilot\x92s", "pilot's"},
      {"13 ends the line, 10 is nothing", "one\r\ntwo\nthree", "one\ntwothree"},
      {"a form text field gives its result", "name: \x13 FORMTEXTO \x01\x14Hansen\x15 signed", "name: Hansen signed"},
      {"any other field is dropped with its result", "page \x13 PAGE \x14 7 \x15 of", "page  of"},
      {"a form field without a result", "x\x13 FORMTEXTO only\x15y", "xy"},
  };
  for (const Case& c : cases) {
    // Each expectation holds for OEM and Windows text alike, so the bytes in these cases must be
    // ones that both tables treat the same. In "page  of" the two blanks are those on either side
    // of the dropped field; only the ends of a line are trimmed.
    for (bool windows : {false, true}) {
      int header = -1;
      const std::string got = linesOf<ImportMSWord>(dosWordFile(c.text, windows), &header);
      ASSERT_EQ(header, 0) << c.what;
      EXPECT_EQ(got, c.expected) << c.what << " windows " << windows;
    }
  }
}

TEST(ImportMSWord, HeadersThatFailTheirChecks) {
  const std::string good = dosWordFile("some words", false);
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
  } cases[] = {
      {"u16 at 2 not 0", 2, le16(1)},
      {"u16 at 4 not AB00", 4, le16(0xAB01)},
      {"text end at 128", 14, le32(128)},
      {"text end past the file", 14, le32(static_cast<uint32_t>(good.size()) + 1)},
  };
  // Each case damages one field of a file that is otherwise accepted. The two text ends sit right
  // at the limits: 128 is the largest value that is too small, the file size plus 1 the smallest
  // that is too large.
  for (const Case& c : cases) {
    std::string bad = good;
    putAt(bad, c.at, c.bytes);
    int header = 0;
    linesOf<ImportMSWord>(bad, &header);
    EXPECT_EQ(header, -1) << c.what;
  }
  int header = -1;
  EXPECT_EQ(linesOf<ImportMSWord>(good, &header), "some words");
  EXPECT_EQ(header, 0);
  // 90 bytes are fewer than the 98 of kHeaderSize, so the u16 at 96 is not there to be read.
  linesOf<ImportMSWord>(good.substr(0, 90), &header);
  EXPECT_EQ(header, -1);
}

TEST(ImportMSWorks, TextBetweenItsOffsetsInEitherCharacterSet) {
  const std::string body = "Ferry times \x82t\x82\rlast line";
  const Opened windows = openDocument(worksFile(body, 6));
  ASSERT_EQ(windows.status, 0);
  EXPECT_EQ(windows.record, "Microsoft Works");
  EXPECT_EQ(windows.typeId, ImportMSWord::kTypeId);
  EXPECT_EQ(windows.text.find("property"), std::string::npos);
  EXPECT_NE(windows.text.find("Ferry times \x82t\x82"), std::string::npos) << windows.text;
  std::string oem = worksFile(body, 1);
  const Opened dos = openDocument(oem);
  ASSERT_EQ(dos.status, 0);
  const std::string e(1, oemToAnsiChar('\x82'));
  EXPECT_NE(dos.text.find("Ferry times " + e + "t" + e), std::string::npos) << dos.text;
  EXPECT_NE(dos.text.find("last line"), std::string::npos);
}

TEST(ImportMSWorks, OffsetsThatAreRefused) {
  struct Case {
    const char* what;
    uint32_t start, end;
  } cases[] = {
      {"a text start below 128", 127, 300},
      {"an end before the start", 300, 299},
      {"an end past the file", 256, 100000},
  };
  for (const Case& c : cases) {
    // The text is built at 300, then both offsets are replaced: 127 is one below the lowest start,
    // 299 one below its own start.
    std::string s = worksFile("words of the text", 6, 300);
    putAt(s, 34, le32(c.start));
    putAt(s, 38, le32(c.end));
    int header = 0;
    linesOf<ImportMSWorks>(s, &header);
    EXPECT_EQ(header, -1) << c.what;
  }
  int header = -1;
  EXPECT_EQ(linesOf<ImportMSWorks>(worksFile("at 128 exactly", 6, 128), &header), "at 128 exactly");
  EXPECT_EQ(header, 0);
}

TEST(ImportMSWord, RewindReadsTheTextAgain) {
  lxtest::MemoryDocument<ImportMSWord> doc(dosWordFile("first line\rsecond line\r", true));
  ASSERT_EQ(doc.header(), 0);
  // Reading runs to the end of the text here, so rewind has to revive an importer that has already
  // reported -1.
  const std::vector<std::string> once = doc.lines();
  doc.importer().rewind();
  EXPECT_EQ(doc.lines(), once);
  EXPECT_EQ(once, (std::vector<std::string>{"first line", "second line"}));
}

}  // namespace
