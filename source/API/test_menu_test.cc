/*
 * Runs the test menu and several of its self-tests against scripted input, and compares their
 * exact output and the files they leave behind. Tests that need the engine's private folder start
 * an EngineIndex first; the input stream then plays the console user, one line per answer. The
 * last test drives a memory input source through the callbacks in its record, without the menu.
 */
#include "API/test_menu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "API/engine_self_tests.h"
#include "API/memory_input_source.h"
#include "support/engine_index.h"
#include "support/temp_dir.h"

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search resumes one character after each hit, so overlapping occurrences count too: "aa"
  // occurs twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::vector<std::string> privateFiles(const lxtest::EngineIndex& engine) {
  std::vector<std::string> names;
  const std::string folder = engine.privateFile("");
  // These are scratch names the self-tests may use; the ones still present are returned, so an
  // empty result means the tests cleaned up.
  for (const char* name : {"settings.tmp", "page.wds", "page.hlt"}) {
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link counts as present even when its target
    // is gone.
    if (::lstat((folder + name).c_str(), &st) == 0) names.emplace_back(name);
  }
  return names;
}

// A page with a title, a link and an entity, as a user's file would have.
constexpr const char* kPage =
    "<HTML><HEAD><TITLE>Harbour notes</TITLE></HEAD>\n<BODY><H1>Ships &amp; boats</H1>\n"
    "<P>The <A HREF=\"x.htm\">lighthouse</A> keeper's log, page 12.</P>\n</BODY></HTML>\n";

}  // namespace

// The two strings fix both the order of the keys and the choice of automatic entries, so a change
// to the table has to be made here as well.
TEST(TestMenu, TableHoldsTheEntriesInOrderWithSevenAutomatic) {
  std::istringstream in;
  std::ostringstream out;
  TestMenu menu(in, out);
  std::string keys, automatic;
  for (const TestMenuItem& item : menu.items()) {
    keys += item.label[0];
    if (item.automatic) automatic += item.label[0];
    EXPECT_EQ(item.test == nullptr, std::strcmp(item.label, "X Exit") == 0) << item.label;
  }
  EXPECT_EQ(keys, "123456789AHVIX");
  EXPECT_EQ(automatic, "125789A");
  // 'x' finds an entry without a test and 'Z' finds none; both answer -1.
  EXPECT_EQ(menu.runEntry('x'), -1);
  EXPECT_EQ(menu.runEntry('Z'), -1);
}

TEST(TestMenu, AutoTestsOverARealFolderAllPass) {
  lxtest::EngineIndex engine;
  ASSERT_EQ(engine.start(), 0);
  lxtest::TempDir docs;
  docs.write("a.txt", "the lantern shone over the harbour\n");
  docs.write("b.txt", "a second lantern\n");
  // The two lines are the folder and the search word for the hit mapping test.
  std::istringstream in(docs.path() + "\nlantern\n");
  std::ostringstream out;
  TestMenu menu(in, out);
  EXPECT_EQ(menu.runAutoTests(), 0) << out.str();
  const std::string text = out.str();
  // Seven entries pass, yet eight lines are expected below, because fileNameTest reports on
  // relative and virtual paths separately.
  EXPECT_NE(text.find("\nPassed: 7"), std::string::npos) << text;
  EXPECT_EQ(text.find("FAILED"), std::string::npos) << text;
  // Each automatic entry spoke for itself.
  for (const char* line : {"Math tests PASSED\n", "Map Hits Test PASSED\n", "ArrayV test PASSED\n",
                           "Date tests PASSED\n", "WordPrefixMatcher test PASSED\n", "DSettingsBuffer test PASSED\n",
                           "Relative paths test PASSED\n", "Virtual Paths test Test PASSED\n"})
    EXPECT_EQ(occurrences(text, line), 1u) << line << text;
  EXPECT_TRUE(privateFiles(engine).empty());
}

TEST(TestMenu, AFailingTestIsCountedAndTheRunFails) {
  lxtest::EngineIndex engine;
  ASSERT_EQ(engine.start(), 0);
  lxtest::TempDir docs;
  docs.write("a.txt", "lanterns of the harbour\n");
  // A wildcard finds "lanterns", whose bytes differ from the word asked.
  std::istringstream in(docs.path() + "\nlantern*\n");
  std::ostringstream out;
  TestMenu menu(in, out);
  EXPECT_EQ(menu.runAutoTests(), -1);
  const std::string text = out.str();
  EXPECT_NE(text.find("Map Hits Test FAILED\n"), std::string::npos) << text;
  // The last "Passed: " starts the summary, and comparing everything from there on also proves
  // that nothing follows it. The 6 passes and 1 failure add up to the seven automatic entries, so
  // the run went on after the failure.
  const size_t end = text.rfind("\nPassed: ");
  ASSERT_NE(end, std::string::npos) << text;
  EXPECT_EQ(text.substr(end), "\nPassed: 6\nFAILED: 1**** Auto tests FAILED ****\n");
}

TEST(SelfTests, ArrayPartsPassAndTheObjectsLogTheirLives) {
  // The log is shared by the tests of this process, so only the text added after this point may be
  // judged.
  const std::string before = testLogText();
  std::istringstream in;
  std::ostringstream out;
  EXPECT_EQ(arrayVTest(in, out), 0);
  EXPECT_EQ(out.str(), "Array Tests PASSED\nArrayV test PASSED\n");
  const std::string log = testLogText();
  ASSERT_EQ(log.compare(0, before.size(), before), 0);  // the log only grows
  const std::string added = log.substr(before.size());
  EXPECT_GT(occurrences(added, "TestObject()\n"), 0u);
  // Every object the two object parts made, ended: element 8 of each array
  // holds "1" and "9999" when the arrays go.
  EXPECT_EQ(occurrences(added, "TestObject()\n"), occurrences(added, "~TestObject: "));
  // Equal totals alone would not show which values the objects held at their end, so two known
  // ones are looked for.
  EXPECT_GT(occurrences(added, "~TestObject: 1\n"), 0u);
  EXPECT_GT(occurrences(added, "~TestObject: 9999\n"), 0u);
}

TEST(SelfTests, TestObjectStartsAt9999AndEndsDeleted) {
  // The object is built in storage that belongs to the test, so its bytes can still be examined
  // after the destructor has run.
  alignas(TestObject) unsigned char storage[sizeof(TestObject)];
  auto* object = new (storage) TestObject;
  EXPECT_STREQ(object->text(), "9999");
  object->set("kept");
  // The pointer is taken now because text() may not be called once the object has ended.
  const char* text = object->text();
  object->~TestObject();
  EXPECT_STREQ(text, "Deleted");  // the bytes the element leaves behind
  const std::string log = testLogText();
  // The log shows "kept" although the bytes now read "Deleted", so the destructor logs the old
  // text before overwriting it. Comparing the end of the log leaves entries of earlier tests out
  // of it.
  EXPECT_EQ(log.substr(log.size() - std::strlen("~TestObject: kept\n")), "~TestObject: kept\n");
}

TEST(SelfTests, WordSorterTestRunsItsIterationsOverAFileOfItsOwn) {
  lxtest::EngineIndex engine;
  ASSERT_EQ(engine.start(), 0);
  // The line answers the prompt for the number of iterations, and two "RBT Test #" lines must
  // follow.
  std::istringstream in("2\n");
  std::ostringstream out;
  TestMenu menu(in, out);
  EXPECT_EQ(menu.runEntry('6'), 0) << out.str();
  EXPECT_EQ(out.str(), "Enter number of iterations: RBT Test #1\nRBT Test #2\nRBT Test PASSED\n");
  struct stat st;
  // A nonzero result means the entry is absent, so the sorter's temporary file was removed.
  EXPECT_NE(::lstat(engine.privateFile("~LXRBT.TMP").c_str(), &st), 0);
}

TEST(SelfTests, PathTestsPassInLinuxForm) {
  std::istringstream in;
  std::ostringstream out;
  EXPECT_EQ(fileNameTest(in, out), 0);
  EXPECT_EQ(out.str(), "Relative paths test PASSED\nVirtual Paths test Test PASSED\n");
}

TEST(SelfTests, SettingsBufferTestUsesAFileOfItsOwn) {
  lxtest::EngineIndex engine;
  ASSERT_EQ(engine.start(), 0);
  // A link planted under the test's file name is neither followed nor
  // removed: the test takes another name.
  lxtest::TempDir elsewhere;
  const std::string victim = elsewhere.write("victim.txt", "keep me\n");
  const std::string planted = engine.privateFile("settings.tmp");
  ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
  std::istringstream in;
  std::ostringstream out;
  // The planted link must cause no failure, only another file name.
  EXPECT_EQ(settingsBufferTest(in, out), 0) << out.str();
  EXPECT_EQ(out.str(), "DSettingsBuffer test PASSED\n");
  EXPECT_EQ(lxtest::readFile(victim), "keep me\n");
  struct stat st;
  // lstat reports on the link; stat would follow it to victim.txt, and the S_ISLNK check could not
  // succeed.
  ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(::lstat(engine.privateFile("settings#1.tmp").c_str(), &st), 0);  // removed after the run
}

TEST(SelfTests, HtmlHighlightMarksTheLastWordOfAPage) {
  lxtest::EngineIndex engine;
  ASSERT_EQ(engine.start(), 0);
  lxtest::TempDir dir;
  const std::string page = dir.write("page.htm", kPage);
  std::istringstream in(page + "\n");
  std::ostringstream out;
  TestMenu menu(in, out);
  // The table's key is 'H'; the lower-case letter also covers the case folding in runEntry.
  EXPECT_EQ(menu.runEntry('h'), 0) << out.str();
  EXPECT_EQ(out.str(), "Enter name of file to test\nHtml hit highlight test on file " + page + ": PASSED\n");
  EXPECT_TRUE(privateFiles(engine).empty());
  EXPECT_EQ(lxtest::readFile(page), kPage);  // the input is only read
}

TEST(SelfTests, HtmlHighlightFailsWithoutItsInput) {
  lxtest::EngineIndex engine;
  ASSERT_EQ(engine.start(), 0);
  lxtest::TempDir dir;
  const std::string missing = dir.file("none.htm");
  std::istringstream in(missing + "\n");
  std::ostringstream out;
  EXPECT_EQ(htmlHighlightTest(in, out), -1);
  // The prompt runs straight into the message here, while a successful run has a line end after
  // it.
  EXPECT_EQ(out.str(), "Enter name of file to test" + std::string("FAILED: unable to open input ") + missing + "\n");
}

TEST(MemoryInputSource, ReadsSeeksAndReleasesThroughItsRecord) {
  const char text[] = "0123456789";
  // The object is created with new and never deleted here; the release call at the end gives it up
  // through the record.
  auto* memory = new MemoryInputSource("Test", text, 10);
  lxhInputSource source;
  memory->fill(source);
  EXPECT_STREQ(source.name, "Test");
  EXPECT_EQ(source.size, 10u);
  char buffer[16] = {};
  EXPECT_EQ(source.read(source.data, buffer, 4), 4);
  // The text is compared by the length just read, so the test does not depend on a terminator in
  // the buffer.
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // Sixteen characters are asked for, but only 10 - 4 = 6 remain; the next read then answers 0 for
  // the end.
  EXPECT_EQ(source.read(source.data, buffer, 16), 6);  // clipped at the end
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(source.read(source.data, buffer, 4), 0);
  EXPECT_EQ(source.seek(source.data, 8), 0);
  EXPECT_EQ(source.read(source.data, buffer, 4), 2);
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_EQ(source.seek(source.data, -1), -1);  // never before the text
  // The refused seek leaves the position alone: 8 from the last good seek plus the 2 characters
  // read.
  EXPECT_EQ(memory->position(), 10);
  // Unlike a negative position, one beyond the end is accepted, and reads there give 0.
  EXPECT_EQ(source.seek(source.data, 20), 0);
  EXPECT_EQ(source.read(source.data, buffer, 4), 0);
  // Data that is no such object is refused.
  int other = 0;
  EXPECT_EQ(source.read(&other, buffer, 4), -1);
  EXPECT_EQ(source.seek(&other, 0), -1);
  // The foreign pointer goes first, because source.data may not be used after its own release.
  source.release(&other);
  source.release(source.data);
}
