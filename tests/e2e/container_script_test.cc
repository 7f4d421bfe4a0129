// Containers through lxhscript as a user runs it: a ZIP archive that zip
// makes, a mailbox store with its table of contents and a log split by the
// rules of fileseg.dat, indexed from one folder. A word of one item is found
// in that item, shown by its path, and the item opens again by its path.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/script_output.h"
#include "support/temp_dir.h"

namespace {

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::string hexOf(size_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%zx", n);
  return text;
}

void putI32(std::string& out, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

// A table of contents of messages given as (position, length, sender, subject).
struct Message {
  size_t position, length;
  std::string sender, subject;
};
std::string tableOfContents(const std::vector<Message>& messages) {
  std::string out(104, '\0');
  out[0] = '0';
  out[102] = static_cast<char>(messages.size());
  for (const Message& m : messages) {
    std::string entry(218, '\0');
    putI32(entry, 0, static_cast<int32_t>(m.position));
    putI32(entry, 4, static_cast<int32_t>(m.length));
    std::memcpy(&entry[50], m.sender.data(), m.sender.size());
    std::memcpy(&entry[114], m.subject.data(), m.subject.size());
    out += entry;
  }
  return out;
}

TEST(ContainerScript, ItemsOfAnArchiveAMailboxAndASplitLogAreFoundAndOpenedByTheirPaths) {
  lxtest::TempDir dir;
  const std::string docs = dir.file("docs"), index = dir.file("index"), priv = dir.file("private");

  // The archive: its second member holds the word.
  dir.write("src/calm.txt", "calm water all day\n");
  dir.write("src/sub/harbour.txt", "the harbour master keeps watch\n");
  dir.write("docs/readme.txt", "plain words only\n");
  const lxtest::ProgramRun zipped = lxtest::runCommand("cd " + quoted(dir.file("src")) + " && zip -q " +
                                                       quoted(docs + "/notes.zip") + " calm.txt sub/harbour.txt");
  ASSERT_EQ(zipped.exitCode, 0) << zipped.out;
  const std::string zipItem = docs + "/notes.zip>" + hexOf(1) + "|sub/harbour.txt";
  const std::string zipShown = docs + "/notes.zip -> sub/harbour.txt";

  // The mailbox: its second message holds the word.
  const std::string first = "nothing to see\r\n", second = "a lighthouse on the point\r\n";
  dir.write("docs/Box.mbx", first + second);
  dir.write("docs/Box.toc",
            tableOfContents({{0, first.size(), "ann", "first"}, {first.size(), second.size(), "bob", "second"}}));
  const std::string mailName = "second (bob) {1@" + hexOf(first.size()) + "}";
  const std::string mailItem = docs + "/Box.mbx>" + hexOf(first.size()) + "|" + mailName;
  const std::string mailShown = docs + "/Box.mbx -> " + mailName;

  // The log: its second segment holds the word.
  const std::string log = "== start\nengine warm\n== next\na tugboat passed\n== end\nquiet\n";
  dir.write("docs/run.log", log);
  dir.write("private/fileseg.dat", "Lexhound File Splitting Rules\r\nRuns,'== ',*.log,8\r\n");
  const std::string logName = "#2 @" + std::to_string(log.find("== next"));
  const std::string logItem = docs + "/run.log>2|" + logName;
  const std::string logShown = docs + "/run.log -> " + logName;

  const std::string script =
      dir.write("containers.lxs",
                "LEXHOUND SCRIPT\nSET INDEXNAME Containers\nSET INDEXPATH " + index + "\nSET DOCPATH " + docs +
                    "\nCREATE\nADD\nSET INDEXES " + index +
                    "\nSET REQUEST harbour\nSEARCH\nSET REQUEST lighthouse\nSEARCH\nSET REQUEST tugboat\nSEARCH\n"
                    "LIST TEXT \"" +
                    zipItem +
                    "\" > zip.txt\n"
                    "LIST TEXT \"" +
                    mailItem +
                    "\" > mail.txt\n"
                    "LIST TEXT \"" +
                    logItem + "\" > log.txt\n");
  const lxtest::ProgramRun run =
      lxtest::runCommand(std::string(LXHSCRIPT_PROGRAM) + " --private " + priv + " " + script);
  ASSERT_EQ(run.exitCode, 0) << run.out;

  const std::vector<std::vector<std::string>> found = lxtest::foundFiles(run.out);
  ASSERT_EQ(found.size(), 3u) << run.out;
  // Found documents are shown by the display form of their item paths.
  EXPECT_EQ(found[0], std::vector<std::string>{zipShown}) << run.out;
  EXPECT_EQ(found[1], std::vector<std::string>{mailShown}) << run.out;
  EXPECT_EQ(found[2], std::vector<std::string>{logShown}) << run.out;

  EXPECT_EQ(lxtest::readFile(priv + "/zip.txt"), "the harbour master keeps watch\n");
  EXPECT_NE(lxtest::readFile(priv + "/mail.txt").find("a lighthouse on the point"), std::string::npos);
  EXPECT_EQ(lxtest::readFile(priv + "/log.txt"), "== next\na tugboat passed\n");
}

// An archive cut short is reported as unreadable; the job goes on with the
// other documents.
TEST(ContainerScript, ACutArchiveIsReportedAndTheRestIsIndexed) {
  lxtest::TempDir dir;
  const std::string docs = dir.file("docs"), index = dir.file("index");
  dir.write("src/big.txt", std::string(40000, 'q') + "\n" + "harbour\n");
  const std::string whole = dir.file("whole.zip");
  ASSERT_EQ(lxtest::runCommand("cd " + quoted(dir.file("src")) + " && zip -q " + quoted(whole) + " big.txt").exitCode,
            0);
  const std::string bytes = lxtest::readFile(whole);
  dir.write("docs/cut.zip", bytes.substr(0, bytes.size() / 2));
  dir.write("docs/other.txt", "the harbour wall\n");
  const std::string script =
      dir.write("cut.lxs", "LEXHOUND SCRIPT\nSET INDEXNAME Cut\nSET INDEXPATH " + index + "\nSET DOCPATH " + docs +
                               "\nCREATE\nADD\nSET INDEXES " + index + "\nSET REQUEST harbour\nSEARCH\n");
  const lxtest::ProgramRun run =
      lxtest::runCommand(std::string(LXHSCRIPT_PROGRAM) + " --private " + dir.file("private") + " " + script);
  EXPECT_NE(run.out.find("Unexpected end of zip file"), std::string::npos) << run.out;
  const std::vector<std::vector<std::string>> found = lxtest::foundFiles(run.out);
  ASSERT_EQ(found.size(), 1u) << run.out;
  EXPECT_EQ(found[0], std::vector<std::string>{docs + "/other.txt"}) << run.out;
}

// A mailbox's messages are read as the HTML pages the store makes of them:
// their sender, subject and date are fields, their words are words, and
// the markup around them is none.
TEST(ContainerScript, MailboxMessagesAreIndexedWithTheirFields) {
  lxtest::TempDir dir;
  const std::string docs = dir.file("docs"), index = dir.file("index");
  const std::string first = "<html><body><b>Spring tides</b> at the quay</body></html>\r\n";
  const std::string second = "Gulls over the breakwater\r\n";
  dir.write("docs/Box.mbx", first + second);
  dir.write("docs/Box.toc", tableOfContents({{0, first.size(), "harbour master", "tide tables"},
                                             {first.size(), second.size(), "pilot", "weather"}}));
  const std::string box = docs + "/Box.mbx -> ";
  const std::string one = box + "tide tables (harbour master) {0@0}";
  const std::string two = box + "weather (pilot) {1@" + hexOf(first.size()) + "}";
  struct Case {
    const char* request;
    std::vector<std::string> files;
  } cases[] = {
      {"msgsubject contains tide", {one}},
      {"msgsender contains master", {one}},
      {"msgsender contains pilot", {two}},
      {"msgsubject contains gulls", {}},
      {"spring and quay", {one}},
      {"breakwater", {two}},
      {"body", {}},  // a tag's name
  };
  std::string statements = "LEXHOUND SCRIPT\nSET INDEXNAME Mail\nSET INDEXPATH " + index + "\nSET DOCPATH " + docs +
                           "\nCREATE\nADD\nSET INDEXES " + index + "\n";
  for (const Case& c : cases) statements += std::string("SET REQUEST ") + c.request + "\nSEARCH\n";
  const std::string script = dir.write("mail.lxs", statements);
  const lxtest::ProgramRun run =
      lxtest::runCommand(std::string(LXHSCRIPT_PROGRAM) + " --private " + dir.file("private") + " " + script);
  const std::vector<std::vector<std::string>> found = lxtest::foundFiles(run.out);
  ASSERT_EQ(found.size(), std::size(cases)) << run.out;
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(found[i], cases[i].files) << cases[i].request << "\n" << run.out;
}

}  // namespace
