/*
 * Checks the built-in formats in two ways. The first two tests call registerBuiltInViewers(),
 * collect the records it added and compare them one by one with a table of expected rows, without
 * and with the unzip module. The others feed small documents made in memory to the table, and look
 * at the score one record gives or at the record that is chosen in the end. The tests share the
 * process-wide viewer table, where registrations pile up, so the helpers look at the newest
 * records or at those added by one call.
 */
#include "IMPORT/builtin_viewers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "IMPORT/import_base.h"
#include "IMPORT/import_file.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/lxh_input_source_reader.h"
#include "IMPORT/viewer_table.h"
#include "IMPORT/zip_file.h"
#include "support/temp_dir.h"

namespace {

enum Made { kViewer, kImport, kViewerEx, kContainer };

// One built-in registration as it must come out, in registration order.
struct Row {
  const char* name;
  uint16_t typeId;
  uint32_t flags;
  std::string signature;  // empty: none
  uint32_t offset = 0;
  bool upper = false;
  uint16_t signatureScore = 0;
  // Patterns in list order; for a container an empty list means they are not compared.
  std::vector<std::string> patterns = {};
  uint16_t patternScore = 0;
  // False for the two binary formats as well: their recogniser is handed to the table separately,
  // and info.recognize stays null.
  bool recognizer = false;  // a recogniser in the record
  Made made = kViewer;
  bool wildcards = false;  // the signature is a wildcard pattern
};

// Takes ints so that bytes above 127 and zeros can be listed; a zero stays part of the string,
// where a plain literal would end at it.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// Rows stand in registration order, so a change of order in registerBuiltInViewers() must be made
// here too. There are 37 without the ZIP row and 38 with it.
std::vector<Row> expectedRows(bool withZip) {
  // The zero is added through bytes() because a literal converted to a string stops at its first
  // zero.
  const std::string report = bytes({0xFF}) + "KWZ-VLRD" + bytes({0}) + "SearchReport5";
  std::vector<Row> rows = {
      {"HTML", 226, 0x12, "", 0, false, 0, {}, 0, true, kViewer},
      {"Microsoft RTF", 212, 0x400, "{\\RTF", 0, true, 100, {}, 0, false, kImport},
      {"Ansi", 202, 0x4, "", 0, false, 0, {}, 0, false, kViewer},
      {"XML", 234, 0x10, "", 0, false, 0, {}, 0, true, kViewer},
      {"Microsoft PowerPoint", 230, 0x4, "", 0, false, 0, {"PowerPoint Document*"}, 100, false, kViewer},
      {"Microsoft Word 1.x", 216, 0x4, bytes({0x9B, 0xA5}), 0, false, 100, {}, 0, false, kViewer},
      {"Microsoft Word 2.x", 216, 0x4, bytes({0xDB, 0xA5}), 0, false, 100, {}, 0, false, kViewer},
      {"Microsoft Word 6.x", 217, 0x4, bytes({0xDC, 0xA5}), 0, false, 100, {}, 0, false, kViewer},
      {"Microsoft Word 97", 228, 0x4, bytes({0xEC, 0xA5}), 0, false, 100, {}, 0, false, kViewer},
      {"WordPerfect 5.x", 219, 0x400, "\xFFWPC", 0, false, 100, {}, 0, true, kImport},
      {"WordPerfect 6.x", 220, 0x400, "\xFFWPC", 0, false, 100, {}, 0, true, kImport},
      {"WordPerfect 6.x (embedded)", 235, 0x400, "\xFFWPC", 4, false, 100, {}, 0, true, kImport},
      {"WordPerfect 4.2", 218, 0x400, "", 0, false, 0, {}, 0, false, kImport},
      {"Ascii", 203, 0, "", 0, false, 0, {}, 0, false, kViewer},
      {"Binary (Filtered)", 207, 0xC00, "", 0, false, 0, {"*"}, 0, false, kImport},
      {"Binary (skipped)", 204, 0xC00, "", 0, false, 0, {"*"}, 0, false, kImport},
      {"Ami Pro", 201, 0x10, "[ver]\r\n\t", 0, false, 100, {}, 0, false, kViewer},
      {"Multimate",
       211,
       0x400,
       std::string("\\??") + std::string(13, '\0'),
       404,
       false,
       100,
       {},
       0,
       false,
       kImport,
       true},
      {"Lexhound Hypertext", 208, 0x10, "LEXHOUND HYPERTEXT", 0, true, 100, {}, 0, false, kViewer},
      {"Microsoft Word for DOS", 209, 0x400, bytes({0x31, 0xBE, 0, 0, 0, 0xAB}), 0, false, 100, {}, 0, true, kImport},
      {"Microsoft Write", 215, 0x400, bytes({0x31, 0xBE, 0, 0, 0, 0xAB}), 0, false, 100, {}, 0, true, kImport},
      {"Microsoft Works", 210, 0x400, bytes({0x01, 0xFE, 0x01}), 0, false, 100, {}, 0, false, kImport},
      {"Microsoft Works", 210, 0x400, bytes({0x06, 0xFE, 0x01}), 0, false, 100, {}, 0, false, kImport},
      {"Microsoft Works", 210, 0x400, bytes({0x04, 0xFE, 0x01}), 0, false, 100, {}, 0, false, kImport},
      {"Microsoft Works", 210, 0x400, bytes({0x04, 0xFE, 0x0D}), 0, false, 100, {}, 0, false, kImport},
      {"WordStar 5 or later", 214, 0x400, bytes({0x1D, 0x7D, 0, 0}), 0, false, 100, {}, 0, false, kImport},
      {"WordStar (older)", 221, 0x400, "", 0, false, 0, {}, 0, false, kImport},
      {"WordStar 2000", 213, 0x400, "\x7F WS2000\xFF", 0, false, 100, {}, 0, false, kImport},
      {"Search Report", 101, 0x2400, report, 0, false, 100, {}, 0, false, kImport},
      {"OLE 2.0 Compound Doc",
       205,
       0x400,
       bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}),
       0,
       false,
       100,
       {},
       0,
       false,
       kImport},
      {"Properties", 224, 0x10, bytes({0xFE, 0xFF, 0, 0}), 0, false, 100, {"*summary*"}, 100, false, kViewerEx},
      {"XHTML", 231, 0x12, "LxhCrypt", 0, false, 100, {}, 0, false, kViewer},
      {"Microsoft Excel", 225, 0x4, bytes({0x09, 0x08, 0x08, 0, 0, 0x05}), 0, false, 100, {}, 0, false, kViewer},
      {"Microsoft Excel 97", 229, 0x4, bytes({0x09, 0x08, 0x10, 0, 0, 0x06}), 0, false, 100, {}, 0, false, kViewer},
      {"Segmented Text", 233, 0x1, "", 0, false, 0, {}, 100, false, kContainer},
      {"Eudora Message Store", 0, 0x9, "", 0, false, 0, {"*.TOC", "*.MBX"}, 100, false, kContainer},
  };
  // The ZIP record comes after the mailbox and before the catch-all, which has to stay last.
  if (withZip) rows.push_back({"ZIP Archive", 0, 0x1, "PK\x03\x04", 0, false, 100, {}, 0, false, kContainer});
  rows.push_back({"Ansi", 202, 0x4, "", 0, false, 0, {"*"}, 10, false, kViewer});
  return rows;
}

// The records one call of registerBuiltInViewers adds, in registration order.
std::vector<const ViewerRecord*> registerAndCollect(const BuiltInViewerSettings& settings) {
  // The table lists its records newest first, so the new ones are those ahead of the old head. A
  // null head, from an empty table, makes the walk run to the end.
  const ViewerRecord* before = ViewerTable::instance().first();
  registerBuiltInViewers(settings);
  std::vector<const ViewerRecord*> out;
  for (const ViewerRecord* r = ViewerTable::instance().first(); r && r != before; r = r->next()) out.push_back(r);
  std::reverse(out.begin(), out.end());
  return out;
}

void expectRows(const std::vector<const ViewerRecord*>& records, const std::vector<Row>& rows) {
  // Fatal, because the loop indexes records by row; it leaves this function only, and the calling
  // test goes on.
  ASSERT_EQ(records.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const ViewerInfo& info = records[i]->info();
    SCOPED_TRACE("row " + std::to_string(i + 1) + " " + row.name);
    EXPECT_STREQ(info.name, row.name);
    EXPECT_EQ(uint16_t{info.typeId}, row.typeId);
    EXPECT_EQ(uint32_t{info.flags}, row.flags);
    // A negative length counts as no signature, like 0.
    EXPECT_EQ(static_cast<size_t>(std::max<int>(int16_t{info.signatureLength}, 0)), row.signature.size());
    if (!row.signature.empty()) {
      ASSERT_TRUE(info.signature != nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.signature), row.signature.size()), row.signature);
      EXPECT_EQ(uint32_t{info.signatureOffset}, row.offset);
      EXPECT_EQ(info.signatureWildcards != 0, row.wildcards);
      EXPECT_EQ(info.signatureUpperCase != 0, row.upper);
      EXPECT_EQ(uint16_t{info.signatureScore}, row.signatureScore);
    }
    std::vector<std::string> patterns;
    for (int p = 0; p < records[i]->patterns().count(); ++p) patterns.push_back(records[i]->patterns().at(p));
    // The text splitter's patterns come from the rules in force, so its row leaves them open by
    // being a container with an empty list.
    if (row.made != kContainer || !row.patterns.empty()) {
      EXPECT_EQ(patterns, row.patterns);
    }
    // The score matters only with a pattern to earn it; the 100 in the "Segmented Text" row is
    // compared only if the rules gave patterns.
    if (!patterns.empty()) {
      EXPECT_EQ(uint16_t{info.namePatternScore}, row.patternScore);
    }
    EXPECT_EQ(info.recognize != nullptr, row.recognizer);
    EXPECT_NE(std::string(info.buildDate), "");
    switch (row.made) {
      case kImport:
        EXPECT_TRUE(info.makeImport != nullptr);
        // Importers keep the record's default block size, while viewers get theirs from
        // fillViewerInfo().
        EXPECT_EQ(uint32_t{info.textBlockSize}, 2048u);
        break;
      case kViewer:
        EXPECT_TRUE(info.makeImport == nullptr);
        EXPECT_EQ(uint32_t{info.textBlockSize}, 32000u);
        break;
      case kViewerEx: EXPECT_TRUE(info.makeViewerEx != nullptr); break;
      case kContainer:
        EXPECT_STREQ(info.pageUnitName, "-");
        EXPECT_TRUE(info.getFirst != nullptr);
        break;
    }
    if (row.made != kContainer) {
      EXPECT_STREQ(info.pageUnitName, "Page");
      EXPECT_STREQ(info.paragraphUnitName, "Paragraph");
    }
  }
}

// Every id of the rows names the last row registered under it, and that
// row's record is the one a request by the type's name finds.
void expectTypeIds(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // Id 0 is shared by the mailbox and ZIP rows, so it stands for no one type.
    if (row.typeId == 0) continue;
    // Not null after the loop, since row itself matches. For 216 it ends on "Microsoft Word 2.x".
    const Row* last = nullptr;
    for (const Row& r : rows)
      if (r.typeId == row.typeId) last = &r;
    EXPECT_STREQ(ViewerTable::instance().getTypeName(row.typeId), last->name) << row.typeId;
    const ViewerRecord* found = ViewerTable::instance().findViewer(ViewerTable::instance().getTypeName(row.typeId));
    ASSERT_NE(found, nullptr) << row.typeId;
    // Compares the id and not the record, as a name such as "Microsoft Works" belongs to several
    // records.
    EXPECT_EQ(uint16_t{found->info().typeId}, row.typeId);
  }
}

TEST(BuiltInViewers, EveryRowInItsOrderWithoutTheZipModule) {
  // The module's registration outlives a test, so this one needs a process where it has not
  // happened earlier.
  if (ZipRegistration::instance().isRegistered()) GTEST_SKIP() << "the unzip module is registered in this process";
  const std::vector<Row> rows = expectedRows(false);
  expectRows(registerAndCollect({}), rows);
  expectTypeIds(rows);
  EXPECT_STREQ(ViewerTable::instance().getTypeName(209), "Microsoft Word for DOS");
}

#ifdef DUNZIP_MODULE_DIR
TEST(BuiltInViewers, EveryRowInItsOrderWithTheZipModule) {
  if (ZipRegistration::instance().isRegistered()) GTEST_SKIP() << "the unzip module is registered in this process";
  BuiltInViewerSettings settings;
  settings.homeFolder = DUNZIP_MODULE_DIR;
  const std::vector<Row> rows = expectedRows(true);
  expectRows(registerAndCollect(settings), rows);
  expectTypeIds(rows);
}
#endif

// The record of the table, newest first, that a document is opened with.
struct Chosen {
  uint16_t typeId = 0;
  std::string record;
};

Chosen choose(const std::string& content, const char* name, const ImportSettings& settings = ImportSettings()) {
  // Registers once per process for this function. scoreOf() and the last test have statics of
  // their own, so the set can be in the table several times; the newest copy then wins ties and
  // lookups by name.
  static const bool registered = (registerBuiltInViewers(), true);
  (void)registered;
  InputSourceEx source;
  std::memcpy(source.setMemoryText(static_cast<uint32_t>(content.size())), content.data(), content.size());
  source.setName(name);
  std::unique_ptr<ImportBase> made(ViewerTable::instance().makeImport(source.record(), nullptr, nullptr, settings));
  Chosen out;
  if (!made) return out;
  out.typeId = made->importInfo().fileInfo.typeId;
  if (made->importInfo().viewer) out.record = made->importInfo().viewer->info().name;
  return out;
}

// The score the newest record of name gives a document.
int scoreOf(const char* record, const std::string& content, const char* name,
            const ImportSettings& settings = ImportSettings()) {
  static const bool registered = (registerBuiltInViewers(), true);
  (void)registered;
  const ViewerRecord* r = ViewerTable::instance().findViewer(record);
  // -1 tells a record that does not exist from one that scores 0.
  if (!r) return -1;
  InputSourceEx source;
  std::memcpy(source.setMemoryText(static_cast<uint32_t>(content.size())), content.data(), content.size());
  source.setName(name);
  lxhInputSourceReader reader(*source.record());
  InputFromISource probe(source.record());
  return r->recognize(&reader, &probe, settings);
}

TEST(BuiltInViewers, RecognitionEdgeCases) {
  // Plain text scores with the catch-all only.
  const Chosen plain = choose("Words of a plain letter about the harbour.\n", "letter.txt");
  EXPECT_EQ(plain.record, "Ansi");
  EXPECT_EQ(plain.typeId, 202);
  // An RTF group in lower case.
  const Chosen rtf = choose("{\\rtf1\\ansi harbour}", "note.rtf");
  EXPECT_EQ(rtf.record, "Microsoft RTF");
  EXPECT_EQ(rtf.typeId, 212);
  // "summary" in the stream's name decides for the property-set signature.
  const std::string propertySet = bytes({0xFE, 0xFF, 0, 0}) + std::string(60, '\0');
  EXPECT_EQ(scoreOf("Properties", propertySet, "\x05SummaryInformation"), 100);
  // The literal is split because D is a hex digit and would otherwise become part of the \x05
  // escape. The name also shows that patterns ignore case.
  EXPECT_EQ(scoreOf("Properties", propertySet,
                    "\x05"
                    "DocumentSUMMARYInformation"),
            100);
  // Signature without the name, then name without the signature: each alone scores 0.
  EXPECT_EQ(scoreOf("Properties", propertySet, "Contents"), 0);
  EXPECT_EQ(scoreOf("Properties", "not a property set", "\x05SummaryInformation"), 0);
}

TEST(BuiltInViewers, BinaryDocumentsByTheBinaryFilesOption) {
  std::string binary;
  // 37 is odd, so every 256 steps run through all 256 byte values. The first is 0, which by itself
  // makes isBinaryDocument() answer 1.
  for (int i = 0; i < 4000; ++i) binary.push_back(static_cast<char>((i * 37) % 256));
  ImportSettings filtered;
  filtered.binaryFiles = 1;
  ImportSettings skipped;
  skipped.binaryFiles = 3;
  EXPECT_EQ(scoreOf("Binary (Filtered)", binary, "blob.bin", filtered), 30);
  EXPECT_EQ(scoreOf("Binary (skipped)", binary, "blob.bin", filtered), 0);
  // The catch-all's 10 loses to the filter's 30, which is why the next line expects the binary
  // record.
  EXPECT_EQ(scoreOf("Ansi", binary, "blob.bin", filtered), 10);
  EXPECT_EQ(choose(binary, "blob.bin", filtered).record, "Binary (Filtered)");
  EXPECT_EQ(scoreOf("Binary (skipped)", binary, "blob.bin", skipped), 30);
  EXPECT_EQ(scoreOf("Binary (Filtered)", binary, "blob.bin", skipped), 0);
  EXPECT_EQ(choose(binary, "blob.bin", skipped).record, "Binary (skipped)");
}

TEST(BuiltInViewers, WriteIsScoredBeforeDosWordAndTheRecognisersDecide) {
  static const bool registered = (registerBuiltInViewers(), true);
  (void)registered;
  int write = -1, dos = -1, i = 0;
  // Positions count from the newest record, and only the first hit of each name is kept, so a
  // smaller one means scored earlier.
  for (const ViewerRecord* r = ViewerTable::instance().first(); r; r = r->next(), ++i) {
    if (write < 0 && std::string(r->info().name) == "Microsoft Write") write = i;
    if (dos < 0 && std::string(r->info().name) == "Microsoft Word for DOS") dos = i;
  }
  ASSERT_GE(write, 0);
  ASSERT_GE(dos, 0);
  EXPECT_LT(write, dos);
  for (uint16_t kind : {uint16_t{0}, uint16_t{1}}) {
    // A 128-byte header and five bytes of text: the value at 14 is where the text ends, 133, and
    // the word at 96 is 0 for Word for DOS and 1 for Write.
    std::string doc(128, '\0');
    std::memcpy(doc.data(), "\x31\xBE\x00\x00\x00\xAB", 6);
    const uint32_t end = 128 + 5;
    std::memcpy(&doc[14], &end, 4);
    std::memcpy(&doc[96], &kind, 2);
    doc += "words";
    // Both signatures match in both rounds, so the 0 comes from the recogniser's refusal.
    EXPECT_EQ(scoreOf("Microsoft Write", doc, "a.doc"), kind ? 100 : 0);
    EXPECT_EQ(scoreOf("Microsoft Word for DOS", doc, "a.doc"), kind ? 0 : 100);
    EXPECT_EQ(choose(doc, "a.doc").record, kind ? "Microsoft Write" : "Microsoft Word for DOS");
  }
}

}  // namespace
