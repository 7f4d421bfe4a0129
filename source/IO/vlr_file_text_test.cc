/*
 * Takes record files through their text forms: getFieldText for single values, exportText and
 * importText for whole files. makeSample supplies the shared content, one record with all fields
 * set and one with just two, so that full and missing values are both met. The round trip goes
 * from file to text, into a second file, and out to text again once that file was closed and
 * reopened. Hand-written text then shows where an import stops and what a file that can't be
 * opened does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IO/vlr_file.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/xstring.h"
#include "support/temp_dir.h"

namespace {

std::string fieldText(const vlrFile& f, int32_t i) {
  XString s(1024);
  f.getFieldText(i, s);
  return s.text();
}

std::string rawText(const vlrFile& f, int32_t i) {
  XString s(1024);
  f.getText(i, s);
  return std::string(s.text(), size_t(s.length()));
}

DateTime sampleDate() {
  DateTime d;
  d.year = 2003;
  d.month = 7;
  d.day = 14;
  d.hour = 9;
  d.minute = 30;
  d.second = 45;
  return d;
}

// A file of the five typed fields and a character field, two records.
void makeSample(vlrFile& f) {
  f.addField("Flags", 'B');
  f.addField("ModDate", 'D');
  f.addField("Size", 'L');
  f.addField("Rank", 'S');
  f.addField("Title", 'T');
  f.addField("Mark", 'C');
  f.addField("Stamp", 'U');
  f.clearRecord();
  // The zero in the middle shows that a binary value is carried by its length and its hex digits,
  // not ended like a text.
  const uint8_t bytes[] = {0xA5, 0x00, 0x10};
  f.setField(0, bytes, 3);
  f.setDate(1, sampleDate());
  f.setLong(2, -70000);
  f.setShort(3, 12);
  f.setText(4, "He said \"hi\", twice");
  f.setText(5, "x");
  f.setTimeUtc(6, sampleDate());
  f.appendRecord(0);
  f.clearRecord();
  f.setText(4, "plain");
  f.setLong(2, 5);
  f.appendRecord(1);
}

TEST(VlrFileText, FieldTextForms) {
  vlrFile f;
  lxtest::TempDir dir;
  ASSERT_EQ(f.openFile(dir.file("R.DAT").c_str(), 7, false), 0);
  makeSample(f);
  f.readRecord(0);
  EXPECT_EQ(fieldText(f, 0), "Binary 3 bytes: [a5 00 10 ]");
  EXPECT_EQ(fieldText(f, 1), "07/14/2003 09:30:45");
  EXPECT_EQ(fieldText(f, 2), "-70000");
  EXPECT_EQ(fieldText(f, 3), "12");
  EXPECT_EQ(fieldText(f, 4), "He said \"hi\", twice");
  EXPECT_EQ(fieldText(f, 5), "");  // no text form for this letter
  f.readRecord(1);
  EXPECT_EQ(fieldText(f, 0), "(empty)");
}

TEST(VlrFileText, ExportWritesTheFieldLineAndOneLinePerRecord) {
  lxtest::TempDir dir;
  vlrFile f;
  ASSERT_EQ(f.openFile(dir.file("R.DAT").c_str(), 7, false), 0);
  makeSample(f);
  std::string out = dir.file("r.txt");
  f.exportText(out.c_str());
  std::string expect =
      "_B_Flags,_D_ModDate,_L_Size,_S_Rank,_T_Title,_C_Mark,_U_Stamp\r\n"
      "\"\\xa50010\",\"07/14/2003 09:30:45\",-70000,12,\"He said \"\"hi\"\", twice\",x,\"07/14/2003 09:30:45\"\r\n";
  std::string got = lxtest::readFile(out);
  // Must stop the test on failure: the substr call for the second record throws when its start
  // lies past the end.
  ASSERT_GE(got.size(), expect.size());
  EXPECT_EQ(got.substr(0, expect.size()), expect);
  // The second record: an empty binary value, no date, 5, 0, plain, no mark.
  std::string second = got.substr(expect.size());
  // An empty binary value is "\x" without digits. The date after it is quoted as well, since even
  // an empty date's text holds a blank.
  EXPECT_EQ(second.substr(0, 6), "\"\\x\",\"");
  EXPECT_NE(second.find(",5,0,plain,"), std::string::npos) << second;
  EXPECT_EQ(second.substr(second.size() - 2), "\r\n");
}

TEST(VlrFileText, ExportThenImportReproducesTheFile) {
  lxtest::TempDir dir;
  std::string text = dir.file("r.txt");
  {
    vlrFile f;
    ASSERT_EQ(f.openFile(dir.file("A.DAT").c_str(), 7, false), 0);
    makeSample(f);
    f.exportText(text.c_str());
  }
  vlrFile g;
  ASSERT_EQ(g.openFile(dir.file("B.DAT").c_str(), 7, false), 0);
  g.importText(text.c_str());
  ASSERT_EQ(g.fieldCount(), 7);
  const char* names[] = {"Flags", "ModDate", "Size", "Rank", "Title", "Mark", "Stamp"};
  const char types[] = {'B', 'D', 'L', 'S', 'T', 'C', 'U'};
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(g.fieldDescriptor(i).name, names[i]);
    EXPECT_EQ(g.fieldType(i), types[i]);
  }
  ASSERT_EQ(g.getRecordCount(), 2);
  g.readRecord(0);
  uint8_t bytes[4] = {};
  int32_t n = 0;
  g.getField(0, bytes, 4, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(bytes[0], 0xA5);
  EXPECT_EQ(bytes[1], 0x00);
  EXPECT_EQ(bytes[2], 0x10);
  DateTime d;
  g.getDate(1, d);
  EXPECT_EQ(d.compare(sampleDate()), 0);
  EXPECT_EQ(g.getLong(2), -70000);
  EXPECT_EQ(g.getShort(3), 12);
  EXPECT_EQ(rawText(g, 4), "He said \"hi\", twice");
  EXPECT_EQ(rawText(g, 5), "x");
  DateTime stamp;
  g.getTimeUtc(6, stamp);
  EXPECT_EQ(stamp.compare(sampleDate()), 0);
  EXPECT_EQ(stamp.zone, 0);
  g.readRecord(1);
  // An unset stamp is exported as a date text with month 0, which importText skips, so the field
  // comes back without bytes.
  EXPECT_EQ(g.record().fieldLength(6), 0);
  EXPECT_EQ(g.record().fieldLength(0), 0);
  g.getDate(1, d);
  EXPECT_TRUE(d.isEmpty());
  EXPECT_EQ(rawText(g, 4), "plain");
  // Closed first, so that h reads what reached the disk and not what g still holds.
  g.close();
  // The rebuilt file exports to the same text.
  vlrFile h;
  ASSERT_EQ(h.openFile(dir.file("B.DAT").c_str(), 1, false), 0);
  std::string again = dir.file("again.txt");
  h.exportText(again.c_str());
  // Compares texts, not stored records: the unset Rank goes out as 0, and importText then sets it
  // to 0 outright.
  EXPECT_EQ(lxtest::readFile(again), lxtest::readFile(text));
}

TEST(VlrFileText, ImportRules) {
  lxtest::TempDir dir;
  // The names lack the "_T_" form, so both fields get type T. A line of fewer than 4 characters
  // ends the import, so the empty line keeps "after" out although that line is well formed.
  std::string text = dir.write("in.txt",
                               "Name,Note\r\n"
                               "first,\"with blank\"\r\n"
                               "second,\r\n"
                               "\r\n"
                               "after,the end\r\n");
  vlrFile f;
  ASSERT_EQ(f.openFile(dir.file("R.DAT").c_str(), 7, false), 0);
  // Whatever the file held before is replaced.
  f.addField("Old", 'L');
  f.clearRecord();
  f.setLong(0, 1);
  f.appendRecord(0);
  f.importText(text.c_str());
  ASSERT_EQ(f.fieldCount(), 2);
  EXPECT_EQ(f.fieldType(0), 'T');
  EXPECT_STREQ(f.fieldDescriptor(1).name, "Note");
  ASSERT_EQ(f.getRecordCount(), 2);  // the empty line ends the import
  f.readRecord(0);
  EXPECT_EQ(rawText(f, 1), "with blank");
  f.readRecord(1);
  EXPECT_EQ(rawText(f, 0), "second");
  EXPECT_EQ(f.record().fieldLength(1), 0);  // empty, not the line before's value
  f.close();
  vlrFile g;
  ASSERT_EQ(g.openFile(dir.file("R.DAT").c_str(), 1, false), 0);
  g.firstRecord();
  EXPECT_EQ(rawText(g, 0), "first");

  vlrFile none;
  ASSERT_EQ(none.openFile(dir.file("S.DAT").c_str(), 7, false), 0);
  // importText returns before its clear() when the text can't be opened, so a wrong name does not
  // empty the record file.
  none.importText(dir.file("missing.txt").c_str());
  EXPECT_EQ(none.getRecordCount(), 0);
  none.exportText((dir.path() + "/no/such/folder/x.txt").c_str());
}

}  // namespace
