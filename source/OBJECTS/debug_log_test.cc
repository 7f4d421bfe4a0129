/*
 * Switches the engine's debug log on and off through lxhsDebugLogEx, writes through the free
 * logging functions and checks the text that reaches the file. The fixture's fresh folder is also
 * TMPDIR and the current folder, so listing it shows which files were made. A log is read back
 * only after it is closed, and the closing call adds a last line of its own. One test builds
 * DebugLog objects directly and leaves the engine's log out.
 */
#include "OBJECTS/debug_log.h"

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "API/lxh_api.h"
#include "OBJECTS/fixed_size_pool.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> lines(const std::string& path) { return lxtest::splitLines(lxtest::readFile(path)); }

std::vector<std::string> folderNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// Runs a test inside a fresh folder that is also the current and temporary
// folder, so that a stray log file would show; closes the engine's log after.
class DebugLogTest : public ::testing::Test {
 protected:
  DebugLogTest() : tmp_("TMPDIR", dir_.path().c_str()) {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  // The destructor body runs before the members are destroyed, so the log is closed and the folder
  // is no longer the current one by the time dir_ goes.
  ~DebugLogTest() override {
    lxhsDebugLogEx("", 0);
    std::filesystem::current_path(old_);
  }
  std::string logPath(const char* name = "run.log") { return dir_.file(name); }

  // Declared ahead of tmp_ because the constructor passes its path to tmp_, and members are built
  // in order of declaration.
  lxtest::TempDir dir_;
  lxtest::ScopedEnv tmp_;
  std::filesystem::path old_;
};

TEST_F(DebugLogTest, OffMeansNoFile) {
  lxtest::ScopedEnv env("DBGLXH", "1");  // not read
  EXPECT_FALSE(debugLogIsActive());
  debugLog("text");
  debugLogString("label", "text");
  debugLogStrings("a", "b", "c");
  debugLogNumber("count", 1);
  debugLogNumbers("pair", 1, 2);
  EXPECT_EQ(memCheck("file.cc", 1, "x"), 0);
  engineDebugLog();  // building the engine's log opens nothing either
  EXPECT_FALSE(debugLogIsActive());
  EXPECT_TRUE(folderNames(dir_.path()).empty());
}

TEST_F(DebugLogTest, SwitchedOnWritesBannerHeaderAndLines) {
  std::string path = logPath();
  lxhsDebugLogEx(path.c_str(), 0);
  ASSERT_TRUE(debugLogIsActive());
  debugLog("plain");
  debugLogString("label", "text");
  debugLogStrings("a", "b", "c");
  debugLogNumber("count", 255);
  debugLogNumbers("pair", -1, 16);
  memCheck(nullptr, 0, "here");
  lxhsDebugLogEx("  ", 0);  // a blank name closes the log
  EXPECT_FALSE(debugLogIsActive());
  debugLog("after close");

  std::vector<std::string> l = lines(path);
  ASSERT_GE(l.size(), 20u);
  const std::string rule(61, '=');
  EXPECT_EQ(l[0], rule);
  EXPECT_EQ(l[1].rfind("Lexhound Engine for Windows -- 32-bit 5255 (", 0), 0u) << l[1];
  EXPECT_EQ(l[2].rfind("DLL Windows 32-bit ", 0), 0u) << l[2];
  EXPECT_EQ(l[3], rule);
  EXPECT_EQ(l[4].rfind("Linux version ", 0), 0u) << l[4];
  EXPECT_EQ(l[5], rule);
  EXPECT_EQ(l[6], "");
  EXPECT_TRUE(std::regex_match(l[7], std::regex(R"( Log started at: \d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"))) << l[7];
  EXPECT_EQ(l[8].rfind("Linux version ", 0), 0u);
  EXPECT_EQ(l[9], "Win32 Memory Information");
  EXPECT_TRUE(std::regex_match(l[11], std::regex(R"(    Total Physical Memory: \d{1,3}(,\d\d\d)*)"))) << l[11];
  EXPECT_EQ(l[17], "");
  EXPECT_EQ(l[18], "Time zone information: ");
  EXPECT_EQ(l[19], "    Time zone in minutes: 0    Daylight savings adjustment: 0");  // TZ=UTC
  EXPECT_EQ(l[20].rfind("Location:  /", 0), 0u) << l[20];

  // The call that closes the log is itself the log's last line.
  EXPECT_EQ(l.back(), "lxhsDebugLogEx    ");
  // From eight before the end to one before it is seven lines: five calls with one line each and
  // two from memCheck. Text written after the close would have pushed them out of place. The hex
  // form shows all 32 bits, so -1 reads 0xffffffff.
  std::vector<std::string> tail(l.end() - 8, l.end() - 1);
  EXPECT_EQ(tail,
            (std::vector<std::string>{"plain", "label text", "a b c", "count 255 (0xff)",
                                      "pair -1 (0xffffffff) 16 (0x10)", "memCheck...  here", "memCheck OK --  here"}));
  // Only the named file was made; the engine's default name is never used.
  EXPECT_EQ(folderNames(dir_.path()), std::vector<std::string>{"run.log"});
}

TEST_F(DebugLogTest, StringReportShowsTheSharedPool) {
  std::string path = logPath();
  logStringReport("off");  // nothing while the log is off
  lxhsDebugLogEx(path.c_str(), 0);
  // One item stays out while the report is written, so the alloc count is at least 1. Only the sum
  // is tested exactly: 200 items with one out would be 199 free and 1 used.
  void* item = lx::stringBufferPool().take();
  logStringReport("after one take");
  lx::stringBufferPool().giveBack(item);
  lxhsDebugLogEx("", 0);
  std::string text = lxtest::readFile(path);
  EXPECT_EQ(text.find("String report off"), std::string::npos);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      text, m,
      std::regex(R"(String report after one take -- item count: (\d+) free count: (\d+) alloc count: (\d+)\n)")));
  int items = std::stoi(m[1]), free = std::stoi(m[2]), used = std::stoi(m[3]);
  EXPECT_GE(items, 200);
  EXPECT_GE(used, 1);
  EXPECT_EQ(items, free + used);
}

TEST_F(DebugLogTest, AppendKeepsEarlierLinesAndPlainOpenEmpties) {
  std::string path = logPath();
  // Option 4 keeps what the file holds. The second call comes while the log is still open on the
  // same path, and both runs must be found in order.
  lxhsDebugLogEx(path.c_str(), 4);
  debugLog("first run");
  lxhsDebugLogEx(path.c_str(), 4);
  debugLog("second run");
  lxhsDebugLogEx("", 0);
  std::string text = lxtest::readFile(path);
  EXPECT_NE(text.find("first run\n"), std::string::npos);
  EXPECT_NE(text.find("second run\n"), std::string::npos);
  EXPECT_LT(text.find("first run"), text.find("second run"));

  // Option 0 empties an existing file, so the earlier runs are gone once the log is opened this
  // way.
  lxhsDebugLogEx(path.c_str(), 0);
  debugLog("third run");
  lxhsDebugLogEx("", 0);
  text = lxtest::readFile(path);
  EXPECT_EQ(text.find("first run"), std::string::npos);
  EXPECT_NE(text.find("third run\n"), std::string::npos);
}

TEST_F(DebugLogTest, ElapsedPrefixAndLineEnds) {
  std::string path = logPath();
  // Option 1 puts the elapsed time before each line, the banner's rule included.
  lxhsDebugLogEx(path.c_str(), 1);
  // A feed that ends the text is not doubled, and empty and null text both give a line of the
  // prefix alone.
  debugLog("ends in a feed\n");
  debugLog("");
  debugLog(nullptr);
  lxhsDebugLogEx("", 0);
  std::vector<std::string> l = lines(path);
  ASSERT_GE(l.size(), 4u);
  l.pop_back();  // the closing call's own line
  const std::regex prefix(R"( {2}\d:\d\d:\d\d\.\d\d -- )");
  EXPECT_TRUE(std::regex_match(l[l.size() - 3], std::regex(R"( {2}\d:\d\d:\d\d\.\d\d -- ends in a feed)")))
      << l[l.size() - 3];
  EXPECT_TRUE(std::regex_match(l[l.size() - 2], prefix)) << l[l.size() - 2];
  EXPECT_TRUE(std::regex_match(l.back(), prefix)) << l.back();
  EXPECT_TRUE(std::regex_match(l[0], std::regex(R"( {2}\d:\d\d:\d\d\.\d\d -- =+)")));
}

TEST_F(DebugLogTest, EmptyTextWritesAnEmptyLine) {
  std::string path = logPath();
  lxhsDebugLogEx(path.c_str(), 0);
  debugLog("x\n");
  debugLog("");
  debugLog("y");
  lxhsDebugLogEx("", 0);
  std::string text = lxtest::readFile(path);
  // The search text begins with the feed that ends the line before x. The feed after x came with
  // the text, the empty call adds the blank line, and the closing call shows its empty name as
  // nothing after two blanks.
  EXPECT_NE(text.find("\nx\n\ny\nlxhsDebugLogEx  \n"), std::string::npos);
}

TEST_F(DebugLogTest, ReopenAfterNewlineKeepsAppending) {
  std::string path = logPath();
  lxhsDebugLogEx(path.c_str(), 2);
  debugLog("\nsection");
  // The file was closed and reopened: a rename now leaves the log on the new
  // file name's old inode no longer.
  debugLog("next");
  lxhsDebugLogEx("", 0);
  std::string text = lxtest::readFile(path);
  // The text spans both calls, so a reopening that emptied the file or added an extra feed would
  // fail the match.
  EXPECT_NE(text.find("\nsection\nnext\n"), std::string::npos);
}

TEST_F(DebugLogTest, FileThatCannotBeOpenedLeavesTheLogSilent) {
  std::string path = dir_.path() + "/missing/folder/x.log";
  lxhsDebugLogEx(path.c_str(), 0);
  EXPECT_FALSE(debugLogIsActive());
  debugLog("nowhere");
  EXPECT_TRUE(folderNames(dir_.path()).empty());
}

TEST_F(DebugLogTest, LinesFromTwoThreadsNeverInterleave) {
  std::string path = logPath();
  lxhsDebugLogEx(path.c_str(), 1);
  constexpr int kLines = 2000;
  // Each writer pads with 300 copies of its own letter, so a piece of the other thread's line
  // inside a line shows up as a foreign letter.
  const std::string padA(300, 'a'), padB(300, 'b');
  auto writer = [](const std::string& pad, char tag) {
    for (int i = 0; i < kLines; ++i) {
      // Rotating through three log functions covers calls that join a label with a value as well
      // as plain text: i = 4 writes the padding, then 4 (0x4).
      switch (i % 3) {
        case 0: debugLogString(pad.c_str(), std::string(1, tag).c_str()); break;
        case 1: debugLogNumber(pad.c_str(), i); break;
        default: debugLog((pad + "!").c_str()); break;
      }
    }
  };
  std::thread a(writer, padA, 'A'), b(writer, padB, 'B');
  a.join();
  b.join();
  lxhsDebugLogEx("", 0);

  int counts[2] = {0, 0};
  const std::regex prefix(R"( {2}\d:\d\d:\d\d\.\d\d -- )");
  const std::regex numberA(padA + R"( \d+ \(0x[0-9a-f]+\))"), numberB(padB + R"( \d+ \(0x[0-9a-f]+\))");
  for (const std::string& l : lines(path)) {
    if (l.find("aaaaaaaaaa") == std::string::npos && l.find("bbbbbbbbbb") == std::string::npos) continue;
    // The prefix is 16 characters: two blanks, ten for a time such as 0:00:01.25, and four for the
    // dashes with their blanks.
    ASSERT_TRUE(std::regex_match(l.substr(0, 16), prefix)) << l;
    const std::string body = l.substr(16);
    const std::string& pad = body[0] == 'a' ? padA : padB;
    char tag = body[0] == 'a' ? 'A' : 'B';
    const std::regex& number = body[0] == 'a' ? numberA : numberB;
    // The first letter of the body decides the writer, and the body must then be exactly one of
    // that writer's three forms.
    bool whole = body == pad + " " + tag || body == pad + "!" || std::regex_match(body, number);
    ASSERT_TRUE(whole) << body.substr(0, 80);
    ++counts[body[0] == 'a' ? 0 : 1];
  }
  // Whole lines alone would not show a lost one; the counts do.
  EXPECT_EQ(counts[0], kLines);
  EXPECT_EQ(counts[1], kLines);
}

TEST_F(DebugLogTest, ConstructorBuildsThePathAndOpensOnlyWhenAsked) {
  lxtest::ScopedEnv where("LXTEST_LOG_DIR", dir_.path().c_str());
  lxtest::ScopedEnv unset("LXTEST_NO_SUCH_VAR", nullptr);
  lxtest::ScopedEnv trigger("LXTEST_LOG_ON", "1");
  // Each row gives a name, a folder and the path they must form: a set variable is expanded, an
  // unset one is left as written, a closing slash is not doubled, and a null or empty name becomes
  // debug.log.
  struct Case {
    const char* name;
    const char* directory;
    std::string path;
  } cases[] = {
      {"a.log", "%LXTEST_LOG_DIR%", dir_.path() + "/a.log"},
      {"a.log", "%LXTEST_NO_SUCH_VAR%", "%LXTEST_NO_SUCH_VAR%/a.log"},
      {nullptr, "/var/x/", "/var/x/debug.log"},
      {"", nullptr, dir_.path() + "/debug.log"},  // the temporary folder
  };
  for (const Case& c : cases) {
    DebugLog log(c.name, c.directory, 0, nullptr, "t");
    EXPECT_EQ(log.path(), c.path);
    EXPECT_FALSE(log.isActive());
  }
  EXPECT_TRUE(folderNames(dir_.path()).empty());

  {
    // The block ends the three logs before the folder is listed and env.log is read back.
    DebugLog now("now.log", dir_.path().c_str(), DebugLog::kOpenAtOnce, nullptr, "t");
    EXPECT_TRUE(now.isActive());
    DebugLog env("env.log", dir_.path().c_str(), DebugLog::kOpenIfEnvironmentSet, "LXTEST_LOG_ON", "t");
    EXPECT_TRUE(env.isActive());
    env.writeLine("through the member");
    DebugLog quiet("quiet.log", dir_.path().c_str(), DebugLog::kOpenIfEnvironmentSet, "LXTEST_NO_SUCH_VAR", "t");
    EXPECT_FALSE(quiet.isActive());
  }
  std::vector<std::string> names = folderNames(dir_.path());
  std::set<std::string> got(names.begin(), names.end());
  EXPECT_EQ(got, (std::set<std::string>{"now.log", "env.log"}));
  // The file holds the one line and nothing else, so a log opened by the constructor writes no
  // banner.
  EXPECT_EQ(lxtest::readFile(dir_.file("env.log")), "through the member\n");
}

}  // namespace
