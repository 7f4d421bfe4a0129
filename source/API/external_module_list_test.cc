/*
 * Checks which files and folders the module list accepts, and what a process sees of the modules
 * from its first engine start on. The fixture tests build folders of copied modules, run their own
 * lists on them and compare both the counts and the debug log's lines. The two death tests run in
 * child processes, since the process's list and the parser table outlive an engine instance and
 * would carry over between tests. There initChecks starts the engine twice, to tell what is kept
 * for the process from what belongs to one instance.
 */
#include "API/external_module_list.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "API/dll_interface.h"
#include "API/lexhound_instance.h"
#include "API/lxh_api.h"
#include "IMPORT/data_source_list.h"
#include "IMPORT/viewer_table.h"
#include "OBJECTS/debug_log.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kThreeParsers = std::string(LXTEST_MODULE_DIR) + "/lxtest_viewer_module.so";
const std::string kNoParser = std::string(LXTEST_MODULE_DIR) + "/lxtest_viewer_module_none.so";

// A copy of a built module at path, with the given mode.
void copyModule(const std::string& from, const std::string& to, mode_t mode) {
  // A failed ASSERT leaves only this helper; the calling test goes on and fails at its later
  // checks.
  ASSERT_FALSE(lxtest::readFile(from).empty()) << from;
  FILE* out = std::fopen(to.c_str(), "wb");
  ASSERT_NE(out, nullptr) << to;
  const std::string bytes = lxtest::readFile(from);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
  std::fclose(out);
  // Set after writing, because the umask limits the mode a new file gets: under umask 022 the
  // group write bit of 0775 could not come from creation.
  ASSERT_EQ(chmod(to.c_str(), mode), 0);
}

std::string makeFolder(const lxtest::TempDir& dir, const char* name, mode_t mode) {
  const std::string path = dir.file(name);
  EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
  // As with the files, the mode is set apart from the creation: mkdir with 0777 under umask 022
  // would give 0755, and the folder meant to be refused would be accepted.
  EXPECT_EQ(chmod(path.c_str(), mode), 0);
  return path;
}

class ExternalModules : public ::testing::Test {
 protected:
  void SetUp() override { lxhsDebugLogEx(logs.file("modules.log").c_str(), 0); }
  void TearDown() override { lxhsDebugLogEx("", 0); }
  // Logging is stopped while the file is read and started again afterwards, so a test can fetch
  // the text and go on logging.
  std::string log() {
    lxhsDebugLogEx("", 0);
    std::string text = lxtest::readFile(logs.file("modules.log"));
    lxhsDebugLogEx(logs.file("modules.log").c_str(), 4);
    return text;
  }
  // A folder apart from dir, so the log never turns up among the files under test.
  lxtest::TempDir logs;
  lxtest::TempDir dir;
};

// One entry of the folder is fit to load and four are refused, each for a different reason. The
// link's target is itself a good module with mode 0755, so the link alone is what gets it refused.
TEST_F(ExternalModules, LoadsOnlyTrustedSharedLibraries) {
  const std::string folder = makeFolder(dir, "viewers", 0755);
  copyModule(kNoParser, folder + "/provider.so", 0755);
  copyModule(kNoParser, folder + "/notes.txt", 0755);
  copyModule(kNoParser, folder + "/shared.so", 0775);
  copyModule(kNoParser, dir.file("elsewhere.so"), 0755);
  ASSERT_EQ(symlink(dir.file("elsewhere.so").c_str(), (folder + "/link.so").c_str()), 0);
  ASSERT_EQ(mkdir((folder + "/sub.so").c_str(), 0755), 0);

  // The parser table is shared by the whole process, so its count is compared with the earlier one
  // rather than with zero.
  const uint16_t parsers = ViewerTable::instance().count();
  DataSourceList providers;
  ExternalModuleList list;
  list.loadFolder(folder.c_str(), &providers);
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(ViewerTable::instance().count(), parsers);  // answered -1 at once
  ASSERT_EQ(providers.count(), 1);
  EXPECT_EQ(providers.findProvider("lxmod://x"), 0);

  const std::string text = log();
  const struct {
    const char* file;
    const char* why;
  } skipped[] = {{"notes.txt", "not a \".so\" file"},
                 {"shared.so", "writable by group or others"},
                 {"link.so", "a symbolic link"},
                 {"sub.so", "not a regular file"}};
  for (const auto& s : skipped) {
    // The closing line break makes the reason match to its end, not just as the start of a longer
    // one.
    const std::string line = "Viewer file skipped: " + folder + "/" + s.file + " -- " + s.why + "\n";
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_NE(text.find("Loading external viewer: " + folder + "/provider.so\n"), std::string::npos);
  // The "Loading" line is written before the load is tried, so its absence shows that the link was
  // never opened.
  EXPECT_EQ(text.find("Loading external viewer: " + folder + "/link.so"), std::string::npos);
  EXPECT_NE(text.find("calling lxhMakeViewerInfo...\n"), std::string::npos);
  EXPECT_NE(text.find("     Data Source Provider registered: lxmod://\n"), std::string::npos);
}

// The modules inside are fit to load, so it is the folder that stops them: one is writable by
// everyone, one is reached through a link, one does not exist. Only the first two leave a line in
// the log.
TEST_F(ExternalModules, UntrustedOrMissingFoldersLoadNothing) {
  const std::string open = makeFolder(dir, "open", 0777);
  copyModule(kNoParser, open + "/provider.so", 0755);
  const std::string real = makeFolder(dir, "real", 0755);
  copyModule(kNoParser, real + "/provider.so", 0755);
  ASSERT_EQ(symlink(real.c_str(), dir.file("linked").c_str()), 0);

  DataSourceList providers;
  ExternalModuleList list;
  for (const std::string& folder : {open, dir.file("linked"), dir.file("missing")})
    list.loadFolder(folder.c_str(), &providers);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(providers.count(), 0);
  const std::string text = log();
  EXPECT_NE(text.find("Viewer folder skipped: " + open + " -- writable by group or others\n"), std::string::npos);
  EXPECT_NE(text.find("Viewer folder skipped: " + dir.file("linked") + " -- a symbolic link\n"), std::string::npos);
  EXPECT_EQ(text.find("missing"), std::string::npos);  // nothing to say
  EXPECT_EQ(text.find("Loading external viewer"), std::string::npos);
}

// With room for one module, the first file read fills the list and the second is refused before
// loading. Which of the two comes first depends on the directory order, so the test checks only
// counts and the reason.
TEST_F(ExternalModules, AFullListLoadsNoFurtherModule) {
  const std::string folder = makeFolder(dir, "viewers", 0755);
  copyModule(kNoParser, folder + "/one.so", 0755);
  copyModule(kNoParser, folder + "/two.so", 0755);
  DataSourceList providers;
  ExternalModuleList list(1);
  list.loadFolder(folder.c_str(), &providers);
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(providers.count(), 1);
  EXPECT_NE(log().find(" -- the module list is full\n"), std::string::npos);
  // Loaded outside the list, to show that a refusal by registerModule comes before the move.
  DllModule more;
  ASSERT_EQ(more.load(kNoParser.c_str()), 0);
  EXPECT_FALSE(list.registerModule(more, &providers));
  EXPECT_TRUE(more.isLoaded());  // still the caller's
}

// What a process sees of the modules from its first lxhsDoInit on; each
// failed check is one line on stderr and the exit code 1.
int initChecks(const lxtest::TempDir& home, const lxtest::TempDir& work) {
  int failures = 0;
  // Failures are counted by hand because the parent process sees only the exit code and stderr.
  auto check = [&failures](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "failed: %s\n", what);
      ++failures;
    }
  };
  lxhInitInfo info;
  std::strcpy(info.HomeDir, home.path().c_str());
  std::strcpy(info.WorkDir, work.path().c_str());
  // Starts at a value other than 0, so the check passes only if the engine really writes its
  // result.
  int16_t r = 7;
  lxhsDoInit(&info, &r);
  check(r == 0, "init");
  for (const char* name : {"Module Test Alpha", "Module Test Beta", "Module Test Gamma"})
    check(ViewerTable::instance().findViewer(name) != nullptr, name);
  const uint16_t parsers = ViewerTable::instance().count();
  check(LexhoundInstance::current()->getDataSourceList().count() == 1, "one provider");

  // RTLD_NOLOAD yields a handle only when the library is already loaded, so this proves the
  // engine's load without causing one. The handle also holds a reference, which keeps the function
  // found below callable after the shutdown.
  void* module = dlopen(home.file("viewers/three.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  check(module != nullptr, "module stays loaded");
  if (!module) return 1;
  auto calls = reinterpret_cast<int32_t (*)(int32_t*, int32_t)>(dlsym(module, "lxtestCalls"));
  check(calls != nullptr, "module's call record");
  if (!calls) return 1;
  int32_t asked[8] = {};
  // Three parsers take four calls: indexes 0, 1 and 2 each fill a record, and index 3 gets the -1
  // that ends the loop.
  check(calls(asked, 8) == 4 && asked[0] == 0 && asked[1] == 1 && asked[2] == 2 && asked[3] == 3, "indexes 0-3");

  const std::string doc = work.write("doc.dat", "LXMODBbeta words here\n");
  lxhsDoGetFileText(doc.c_str(), work.file("doc.out").c_str(), &r);
  check(r == 0 && lxtest::readFile(work.file("doc.out")).find("beta words here") != std::string::npos, "document");
  lxhsDoGetFileText("lxmod://item7", work.file("item.out").c_str(), &r);
  check(r == 0 && lxtest::readFile(work.file("item.out")).find("provided lxmod://item7") != std::string::npos,
        "provider document");

  // After a restart the module's call record still stands at 4 and the parser count is unchanged,
  // while the provider count falls to 0, because the provider list belongs to the instance that
  // was shut down.
  lxhsDoShutDown(&r);
  lxhsDoInit(&info, &r);
  check(r == 0, "second init");
  check(calls(asked, 8) == 4, "not asked again");
  check(ViewerTable::instance().count() == parsers, "no parser again");
  check(LexhoundInstance::current()->getDataSourceList().count() == 0, "new instance has no provider");
  lxhsDoShutDown(&r);
  dlclose(module);
  std::fprintf(stderr, "checks done\n");
  return failures == 0 ? 0 : 1;
}

// Run in a fresh process, so that nothing is loaded yet; the folders are
// gone before it exits.
TEST(ExternalModulesDeathTest, FirstInitLoadsTheHomeFolderModulesOnce) {
  // In this style the child runs the test program anew instead of going on from a fork, so it
  // inherits no loaded modules.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    int rc;
    {
      lxtest::TempDir home;
      lxtest::TempDir work;
      const std::string folder = home.file("viewers");
      mkdir(folder.c_str(), 0755);
      chmod(folder.c_str(), 0755);
      copyModule(kThreeParsers, folder + "/three.so", 0755);
      rc = initChecks(home, work);
    }
    // _Exit runs no destructors, so the inner block must end first for the temporary folders to be
    // removed.
    std::_Exit(rc);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "checks done");
}

// A home folder without "viewers" is a normal setup: the start must succeed and leave the provider
// list empty.
TEST(ExternalModulesDeathTest, InitWithoutAViewersFolderSucceeds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    bool ok;
    {
      lxtest::TempDir home;
      lxtest::TempDir work;
      lxhInitInfo info;
      std::strcpy(info.HomeDir, home.path().c_str());
      std::strcpy(info.WorkDir, work.path().c_str());
      int16_t r = 7;
      lxhsDoInit(&info, &r);
      ok = r == 0 && LexhoundInstance::current()->getDataSourceList().count() == 0;
      lxhsDoShutDown(&r);
    }
    // The parent matches this text as well as the exit code, so it is written before _Exit.
    std::fprintf(stderr, ok ? "init ok\n" : "init failed\n");
    std::_Exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "init ok");
}

}  // namespace
