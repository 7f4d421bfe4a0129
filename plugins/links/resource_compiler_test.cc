// The resource step as a build runs it (its output for the tests' own
// resources is compiled into this program; the other tests read those).
#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

// Writes source to a file in dir and runs the compiler on it with out.cc as the target. The caller
// reads out.cc after the run, so dir has to live until the checks are done. The quotes keep a path
// with spaces as one argument.
lxtest::ProgramRun compile(const lxtest::TempDir& dir, const std::string& source) {
  std::string in = dir.write("source.txt", source);
  return lxtest::runCommand(std::string(RESOURCE_COMPILER) + " '" + in + "' '" + dir.file("out.cc") + "'");
}

TEST(ResourceCompiler, MistakesAreReportedWithTheirLine) {
  struct Case {
    const char* what;
    std::string source;
    std::string message;
  } cases[] = {
      {"unknown statement", "language 1\nstrings 1 \"a\"\n", "source.txt:2: unknown statement \"strings\""},
      {"unclosed text", "# c\n\nstring 1 \"open\n", "source.txt:3: the text has no closing quote"},
      {"text twice", "string 1 \"a\"\nstring 1 \"b\"\n", "source.txt:2: string 1 given twice"},
      {"bad escape", "string 1 \"a\\q\"\n", "source.txt:1: unknown escape in a text"},
      {"rows of two lengths", "palette\n. 00000000\nend\nicon 1\n..\n...\nend\n",
       "source.txt:6: every row of a picture has the same length"},
      {"character not in the palette", "palette\n. 00000000\nend\nbitmap 2\n.x\nend\n",
       "source.txt:5: character 'x' is not in the palette"},
      {"bad colour", "palette\n. 0000000\nend\n", "source.txt:2: a palette line is one character and eight hex digits"},
      {"dialog without end", "dialog 5 \"D\"\nbutton 1 \"OK\"\n", "the dialog has no end"},
      {"unknown control", "dialog 5 \"D\"\nknob 1 \"OK\"\nend\n", "source.txt:2: unknown control kind \"knob\""},
      {"no number", "string x \"a\"\n", "source.txt:1: a number is wanted"},
      {"words after the statement", "language 1 2\n", "source.txt:1: unexpected \"2\" at the end of the line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lxtest::TempDir dir;
    lxtest::ProgramRun run = compile(dir, c.source);
    EXPECT_EQ(run.exitCode, 1);
    // Searched for inside the output, so a folder before "source.txt" does not matter.
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    EXPECT_TRUE(lxtest::readFile(dir.file("out.cc")).empty()) << "nothing written";
  }
}

TEST(ResourceCompiler, ATableIsWrittenOfWhatTheSourceHolds) {
  lxtest::TempDir dir;
  lxtest::ProgramRun run = compile(dir,
                                   "language 2052\n"
                                   "string 3 \"\xC3\xA9\"\n"
                                   "palette\n  a 01020304\nend\n"
                                   "bitmap 9\n  aa\nend\n");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  std::string out = lxtest::readFile(dir.file("out.cc"));
  // The two UTF-8 bytes C3 A9 are one character, 233, and a zero closes the text.
  EXPECT_NE(out.find("const char16_t kString3[] = {233, 0};"), std::string::npos) << out;
  // Each of the two pixels becomes the four bytes of colour 01020304.
  EXPECT_NE(out.find("1,2,3,4,1,2,3,4,"), std::string::npos) << out;
  // Bitmap 9 is 2 wide and 1 high, from its single row "aa".
  EXPECT_NE(out.find("{9, {2, 1, kBitmap0}}"), std::string::npos) << out;
  EXPECT_NE(out.find("2052,"), std::string::npos);
  EXPECT_NE(out.find("nullptr, 0"), std::string::npos) << "no icons and no dialogs";
  EXPECT_NE(out.find("registerModuleResources(&kTable)"), std::string::npos);
}

}  // namespace
