/*
 * Runs command lines against files in a temporary directory, then checks both the returned text
 * and what is left on disk or in the environment. Null stands for completion, so those checks use
 * EXPECT_EQ with nullptr, while error texts are compared by content. The last test calls
 * compareFiles directly and then once more through the comp command.
 */
#include "OBJECTS/shell_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace {

bool exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

TEST(RunShellCommand, EchoWritesOrAppendsTheText) {
  lxtest::TempDir t;
  std::string out = t.file("x.txt");
  EXPECT_EQ(runShellCommand(("echo hello >> " + out).c_str()), nullptr);
  // Leading blanks, upper case and a missing blank before ">>" are all accepted. The text ends
  // right at the '>', so this line gives "again" while the one before gives "hello " with a blank.
  EXPECT_EQ(runShellCommand(("  ECHO again>>" + out + "  ").c_str()), nullptr);
  EXPECT_EQ(lxtest::readFile(out), "hello \nagain\n");
  EXPECT_EQ(runShellCommand(("echo fresh > " + out).c_str()), nullptr);
  EXPECT_EQ(lxtest::readFile(out), "fresh \n");
  // Without a '>' there is no output name, which counts as a file that can't be written.
  EXPECT_STREQ(runShellCommand("echo nowhere"), "Unable to write file");
  EXPECT_STREQ(runShellCommand(("echo x > " + t.file("no/dir/f")).c_str()), "Unable to write file");
}

TEST(RunShellCommand, CommandWordsAreWholeWordsInAnyCase) {
  lxtest::TempDir t;
  std::string f = t.write("x.txt", "x");
  EXPECT_STREQ(runShellCommand(("delete " + f).c_str()), "Unknown command");
  EXPECT_TRUE(exists(f));
  // A word that merely begins with "echo" is refused before the output is opened, so the file must
  // not appear.
  EXPECT_STREQ(runShellCommand(("echoes hi > " + t.file("e")).c_str()), "Unknown command");
  EXPECT_FALSE(exists(t.file("e")));
  EXPECT_EQ(runShellCommand(("DEL " + f).c_str()), nullptr);
  EXPECT_FALSE(exists(f));
  EXPECT_STREQ(runShellCommand("frobnicate"), "Unknown command");
  EXPECT_STREQ(runShellCommand(""), "Unknown command");
}

TEST(RunShellCommand, TouchAndCopy) {
  lxtest::TempDir t;
  std::string made = t.file("made");
  EXPECT_EQ(runShellCommand(("touch " + made).c_str()), nullptr);
  EXPECT_TRUE(exists(made));
  std::string src = t.write("src", "content");
  EXPECT_EQ(runShellCommand(("copy " + src + " " + t.file("dst")).c_str()), nullptr);
  EXPECT_EQ(lxtest::readFile(t.file("dst")), "content");
  // The two failures are told apart: a missing source can't be accessed, while a target in a
  // missing directory can't be written.
  EXPECT_STREQ(runShellCommand(("copy " + t.file("missing") + " " + t.file("d2")).c_str()), "Unable to access file");
  EXPECT_STREQ(runShellCommand(("copy " + src + " " + t.file("no/dir/d3")).c_str()), "Unable to write file");
}

TEST(RunShellCommand, SetPutsTheUpperCasedAssignmentIntoTheEnvironment) {
  // Starts from a known state, so a value inherited from the surrounding process can't make the
  // test pass.
  unsetenv("LXTEST_SET");
  EXPECT_EQ(runShellCommand("set lxtest_set=some value"), nullptr);
  ASSERT_NE(getenv("LXTEST_SET"), nullptr);
  EXPECT_STREQ(getenv("LXTEST_SET"), "SOME");             // up to the first white space
  EXPECT_EQ(runShellCommand("SET LXTEST_SET"), nullptr);  // no value: removed
  EXPECT_EQ(getenv("LXTEST_SET"), nullptr);
}

TEST(RunShellCommand, ExitWindowsIsRefused) {
  EXPECT_STREQ(runShellCommand("exitwindows"), "Command not supported");
  EXPECT_STREQ(runShellCommand("EXITWINDOWS now"), "Command not supported");
}

TEST(CompareFiles, IdenticalDifferentAndPrefix) {
  lxtest::TempDir t;
  // Differs from b in the blanks after "two" and in the final line feed, neither of which counts
  // as a difference.
  std::string a = t.write("a", "one\ntwo  \nthree\n");
  std::string b = t.write("b", "one\ntwo\nthree");
  std::string c = t.write("c", "one\nTWO\nthree\n");
  std::string prefix = t.write("p", "one\ntwo\n");
  std::string out = t.file("report");
  compareFiles(a.c_str(), b.c_str(), out.c_str(), false);
  EXPECT_EQ(lxtest::readFile(out), "Files are identical\n");
  // Appending keeps the first report in front of the new one. The line from a is shown as "two",
  // without its trailing blanks.
  compareFiles(a.c_str(), c.c_str(), out.c_str(), true);
  EXPECT_EQ(lxtest::readFile(out), "Files are identical\nFiles differ\n" + a + "#1: two\n" + c + "#1: TWO\n");
  // The shorter file has no third line, so its side of the report is empty after "#1: ".
  compareFiles(a.c_str(), prefix.c_str(), out.c_str(), false);
  EXPECT_EQ(lxtest::readFile(out), "Files differ\n" + a + "#1: three\n" + prefix + "#1: \n");
  // An unopened file ends the comparison, so the message stands alone without a verdict.
  compareFiles(a.c_str(), t.file("none").c_str(), out.c_str(), false);
  EXPECT_EQ(lxtest::readFile(out), "Unable to open " + t.file("none") + "\n");
  EXPECT_EQ(runShellCommand(("comp " + a + " " + b + " > " + out).c_str()), nullptr);
  EXPECT_EQ(lxtest::readFile(out), "Files are identical\n");
}

}  // namespace
