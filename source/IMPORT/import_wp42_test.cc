/*
 * Checks the WordPerfect 4.2 importer end to end: each test writes a small document to a temporary
 * directory and reads it back through the registered viewer record. One test covers notes, fixed
 * and paired functions and converted characters; the other shows that opening by content picks a
 * different type for a file that this importer can read.
 */
#include "IMPORT/import_wp42.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "IMPORT/import_file.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/lxh_input_source_reader.h"
#include "IMPORT/viewer_table.h"
#include "OBJECTS/xstring.h"
#include "support/builtin_viewers_once.h"
#include "support/document_text.h"
#include "support/temp_dir.h"

namespace {

// The non-blank lines of a WordPerfect 4.2 file opened as type 218 through
// its registration.
std::vector<std::string> linesAsWP42(const std::string& path, uint16_t* typeId) {
  lxtest::registerBuiltInViewersOnce();
  std::vector<std::string> out;
  const ViewerRecord* record = ViewerTable::instance().findViewer(ImportWP42::kTypeName);
  if (!record) return out;
  InputSourceEx source;
  if (source.open(path.c_str()) != 0) return out;
  // The source and reader are declared before the importer, so they are destroyed after it and
  // stay valid while it reads.
  lxhInputSourceReader reader(*source.record());
  std::unique_ptr<ImportBase> importer(record->makeImporter(&reader, nullptr, nullptr));
  if (!importer) return out;
  *typeId = importer->importInfo().fileInfo.typeId;
  // The cast holds because this record makes an ImportWP42, which derives from ImportText.
  auto* text = static_cast<ImportText*>(importer.get());
  while (text->readNextBlock() != -1) {
    const std::string s = lxtest::trimmedText(text->format().line());
    if (!s.empty()) out.push_back(s);
  }
  return out;
}

TEST(ImportWP42Test, FootnotesCommentsAndFunctions) {
  lxtest::TempDir dir;
  std::string doc = "Harbour log\x0D";
  doc += "Pilot";
  // The explicit length keeps the zero bytes, which would otherwise end the string. The text is a
  // separate literal because the 'b' of "board" would be read as another hex digit of the escape.
  doc += std::string("\xE2\x01\x02\x03\xFF\x00\x00", 7) + "board at the buoy" + "\xE2";
  doc += " waits\xFF\x0D";
  doc += std::string("\xF2\x00\x00\x00\x00", 5) + "check cargo" + "\xF2";
  // 0xC3 has a total length of 5, so four data bytes are consumed and a tab is given, which
  // trimming removes from the expected line.
  doc += std::string("\xC3\x01\x02\x03\x04", 5) + "tabbed";
  doc += std::string("\xD1\x10\x20\xD1", 4) + "kept";  // a paired function is stepped over
  doc += std::string("\xE1\x82\x00", 3) + "\x0D";      // OEM 0x82
  const std::string path = dir.write("log.wp", doc);
  uint16_t typeId = 0;
  const std::vector<std::string> lines = linesAsWP42(path, &typeId);
  EXPECT_EQ(typeId, ImportWP42::kTypeId);
  const std::string e(1, oemToAnsiChar('\x82'));
  EXPECT_EQ(lines, (std::vector<std::string>{"Harbour log", "Pilot", "[Footnote: board at the buoy]", "waits!",
                                             "[Comment: check cargo]", "tabbed" + std::string("kept") + e}));
}

TEST(ImportWP42Test, NeverChosenByContent) {
  lxtest::registerBuiltInViewersOnce();
  lxtest::TempDir dir;
  const std::string path = dir.write("plain.wp", std::string("Words of a letter\x0D", 18));
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0);
  EXPECT_NE(f.getTypeId(), ImportWP42::kTypeId);
  uint16_t typeId = 0;
  EXPECT_EQ(linesAsWP42(path, &typeId), (std::vector<std::string>{"Words of a letter"}));
}

}  // namespace
