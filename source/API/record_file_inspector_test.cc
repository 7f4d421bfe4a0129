/*
 * Runs RecordFileInspector on short command scripts and compares its whole output, prompts
 * included, with strings rebuilt from the same rule that filled the files. makeFile writes records
 * whose contents follow from their number, and recordText and statsText produce the answers
 * expected for them. run gives each script to a fresh inspector, so no open file or verbose
 * setting carries over from one case to the next. The fixture supplies a 20-record file in a
 * folder of its own, while the verify test builds a larger one.
 */
#include "API/record_file_inspector.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "IO/vlr_file.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kRecords = 20;

// Record n holds "docN" and 10 x n.
void makeFile(const std::string& name, int records) {
  vlrFile f;
  // A failed ASSERT leaves only this helper, not the test that called it. When SetUp is the
  // caller, googletest then skips the test body; a test that calls makeFile itself runs on.
  ASSERT_EQ(f.openFile(name.c_str(), 7, true), 0);
  f.addField("Name", 'T');
  f.addField("Count", 'L');
  for (int n = 0; n < records; ++n) {
    f.clearRecord();
    f.setText(0, ("doc" + std::to_string(n)).c_str());
    f.setLong(1, n * 10);
    f.appendRecord(n);
  }
  f.close();
}

// Record n's fields under the heading of record number shown.
std::string recordText(int n, int shown) {
  // Field names end at column 20: 16 blanks before the 4 letters of Name, 15 before the 5 of
  // Count.
  return "Record " + std::to_string(shown) + ":\n" + std::string(16, ' ') + "Name: doc" + std::to_string(n) + "\n" +
         std::string(15, ' ') + "Count: " + std::to_string(n * 10) + "\n";
}
std::string recordText(int n) { return recordText(n, n); }

std::string statsText(int records) {
  return "Records: " + std::to_string(records) + " Fields: 2\n   Name (T)\n   Count (L)\n";
}

std::string run(const std::string& script) {
  std::istringstream in(script);
  std::ostringstream out;
  RecordFileInspector inspector;
  EXPECT_EQ(inspector.run(in, out), 0);
  return out.str();
}

// One prompt precedes each command read, and one more is written before the end of input is
// noticed, so a script of three commands expects four prompts.
const std::string kPrompt = "\n--> ";

class Inspector : public ::testing::Test {
 protected:
  void SetUp() override { makeFile(file, kRecords); }
  // Must stay declared before file, whose initializer calls it.
  lxtest::TempDir dir;
  std::string file = dir.file("DOCS.VLR");
};

TEST_F(Inspector, CommandsAnswerAsDocumented) {
  const std::string opened = "OK\n" + statsText(kRecords);
  const std::string help = RecordFileInspector::helpText();
  struct Case {
    std::string script;
    std::string expected;
  };
  // In the range cases a start below 0 begins at record 0 and an end of -1 means the last record:
  // "0x12 - -1" prints 18 and 19. "18-", with nothing after the dash, prints nothing.
  const Case cases[] = {
      // Capitals work; with verbose off there is no prompt and moves say nothing.
      {"OPEN " + file + "\nverbose\nnext\ntop\nend\n", kPrompt + opened + kPrompt},
      {"OPENI " + file + "\nverbose\n? 0x10-0x12\n",
       kPrompt + opened + kPrompt + recordText(16) + recordText(17) + recordText(18)},
      {"open " + file + "\ntop\nend\nprev\ngoto 0x5\n",
       kPrompt + opened + kPrompt + recordText(0) + kPrompt + recordText(kRecords - 1) + kPrompt +
           recordText(kRecords - 2) + kPrompt + recordText(5) + kPrompt},
      {"open " + file + ";stats;open " + file + "\n",
       kPrompt + opened + kPrompt + statsText(kRecords) + kPrompt + "File is already open\n" + kPrompt},
      {"open " + file + "\nverbose\n? 3\n? -1-1\n? 18-\n",
       kPrompt + opened + kPrompt + recordText(3) + recordText(0) + recordText(1)},
      {"open " + file + "\nverbose\n?  0x12 - -1\n", kPrompt + opened + kPrompt + recordText(18) + recordText(19)},
      {"frobnicate now\nverbose\nfrobnicate\n",
       kPrompt + "Unrecognized command: frobnicate now\n" + help + kPrompt + "Unrecognized command: frobnicate\n"},
      {"help\nquit\nhelp\n", kPrompt + help + kPrompt},
      {"open " + dir.file("NONE.VLR") + "\n", kPrompt + "FAIL\nRecords: 0 Fields: 0\n" + kPrompt},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.script), c.expected) << c.script;
}

TEST_F(Inspector, HelpTextIsExact) {
  EXPECT_EQ(std::string(RecordFileInspector::helpText()),
            "open [filename]     Open file\nopeni [filename]    Open file with index\nnew [filename]      Create "
            "new file\nclose [filename]    Close file\nexport [filename]   Export file to ascii\nimport[filename]    "
            "Import file from ascii\nquit                Quit\nhelp                Help\nstats               "
            "Display file stats\n? NN{-MM}           Dump record(s) (0xNN for hex)\n@ NNN               Dump "
            "record at NNN\nverify              Read every record in file\n");
}

TEST_F(Inspector, ExportsImportsAndReadsByPosition) {
  int32_t position = 0;
  {
    vlrFile f;
    ASSERT_EQ(f.openFile(file.c_str(), 1, false), 0);
    ASSERT_EQ(f.readRecord(7), 0);
    position = f.recordPtr();
  }
  const std::string text = dir.file("docs.txt");
  const std::string copy = dir.file("COPY.VLR");
  // The first verbose silences the prompts and the second brings them back, so the output ends
  // with the stats of the imported copy between two prompts.
  const std::string out = run("verbose\nopen " + file + "\nexport " + text + "\n@ " + std::to_string(position) +
                              "\nclose\nnew " + copy + "\nimport " + text + "\n? 3\nverbose\nstats\n");
  // A record read by position has no number of its own.
  EXPECT_EQ(out, kPrompt + recordText(7, 0) + "OK\n" + recordText(3) + kPrompt + statsText(kRecords) + kPrompt);
  EXPECT_NE(lxtest::readFile(text).find("doc19"), std::string::npos);
}

TEST(InspectorVerify, CountsEveryFiveHundredRecords) {
  lxtest::TempDir dir;
  const std::string file = dir.file("MANY.VLR");
  makeFile(file, 1001);
  // Progress is written at every 500th record, so the 1001st adds no line.
  EXPECT_EQ(run("verbose;open " + file + ";verify\n"), kPrompt + "Verified 500 records\nVerified 1000 records\n");
}

}  // namespace
