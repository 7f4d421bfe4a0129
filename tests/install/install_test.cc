// The library as a user gets it: this build installed into a temporary
// prefix (and the tree moved elsewhere, so that nothing may point back to
// the build or to where it was installed), then programs of one's own built
// against that tree alone: a C program with pkg-config, a C++ program with
// find_package(lexcore).
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/word_positions.h"

namespace {

namespace fs = std::filesystem;

// One word for /bin/sh.
std::string shellWord(const std::string& text) { return "'" + text + "'"; }

class InstalledTree : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string first = dir_.file("first");
    const lxtest::ProgramRun install = lxtest::runCommand(
        shellWord(CMAKE_PROGRAM) + " --install " + shellWord(LEXCORE_BUILD_DIR) + " --prefix " + shellWord(first));
    ASSERT_EQ(install.exitCode, 0) << install.out;
    prefix_ = dir_.file("prefix");
    fs::rename(first, prefix_);
  }

  std::string lib(const std::string& name) const { return prefix_ + "/lib/" + name; }

  // The folder the callers index: a few notes whose words the test counts.
  std::string writeNotes() {
    notes_ = {
        {"quay.txt", "The harbour wall.\nA boat left the harbour at dawn; HARBOUR lights.\n"},
        {"inn.txt", "An inn above the Harbour.\n"},
        {"field.txt", "Sheep in a field, far from the sea.\n"},
        {"reef.txt", "Harbours and reefs; the harbour master came.\n"},
    };
    for (const auto& [name, text] : notes_) dir_.write("notes/" + name, text);
    return dir_.file("notes");
  }

  // What a caller prints for request (one word): "<hits> <file>" for each
  // file that holds it, then "<files> files, <hits> hits".
  std::multiset<std::string> expectedLines(const std::string& folder, const std::string& word) const {
    std::multiset<std::string> lines;
    int files = 0, hits = 0;
    for (const auto& [name, text] : notes_) {
      const int n = lxtest::wordCount(text, word);
      if (n == 0) continue;
      lines.insert(std::to_string(n) + " " + folder + "/" + name);
      ++files;
      hits += n;
    }
    lines.insert(std::to_string(files) + " files, " + std::to_string(hits) + " hits");
    return lines;
  }

  // Runs a caller built against the tree with its private folder and a new
  // index folder.
  lxtest::ProgramRun runCaller(const std::string& program, const std::string& index, const std::string& folder,
                               const std::string& request) {
    fs::create_directories(dir_.file("private"));
    return lxtest::runCommand(shellWord(program) + " " + shellWord(dir_.file("private")) + " " + shellWord(index) +
                              " " + shellWord(folder) + " " + shellWord(request));
  }

  // The callers' main path, an empty search and a job that fails.
  void checkCaller(const std::string& program) {
    const std::string folder = writeNotes();
    ASSERT_EQ(expectedLines(folder, "harbour").size(), 4u) << "three notes hold the word";
    const lxtest::ProgramRun found = runCaller(program, dir_.file("index"), folder, "harbour");
    ASSERT_EQ(found.exitCode, 0) << found.out;
    const std::vector<std::string> lines = lxtest::splitLines(found.out);
    EXPECT_EQ(std::multiset<std::string>(lines.begin(), lines.end()), expectedLines(folder, "harbour")) << found.out;

    // Nothing found: the job answers -1 and its message list, lent by the
    // caller, holds why.
    const lxtest::ProgramRun none = runCaller(program, dir_.file("index2"), folder, "lighthouse");
    EXPECT_EQ(none.exitCode, 1) << none.out;
    EXPECT_NE(none.out.find("search failed\n$"), std::string::npos) << none.out;

    // An index that cannot be made: the message names its folder.
    const std::string blocked = folder + "/quay.txt/index";
    const lxtest::ProgramRun failed = runCaller(program, blocked, folder, "harbour");
    EXPECT_EQ(failed.exitCode, 1) << failed.out;
    EXPECT_NE(failed.out.find("index failed"), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find(blocked), std::string::npos) << failed.out;
  }

  lxtest::TempDir dir_;
  std::string prefix_;                        // the installed tree, moved
  std::map<std::string, std::string> notes_;  // file name -> text
};

TEST_F(InstalledTree, HoldsTheLibraryTheProgramsTheHeadersAndThePackageFiles) {
  const std::string version = LEXCORE_VERSION;
  const std::string major = version.substr(0, version.find('.'));
  const std::string real = "liblexcore.so." + version, soname = "liblexcore.so." + major;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lib(real))));
  EXPECT_TRUE(fs::is_symlink(lib(soname)));
  EXPECT_EQ(fs::read_symlink(lib(soname)), real);
  EXPECT_TRUE(fs::is_symlink(lib("liblexcore.so")));
  EXPECT_EQ(fs::read_symlink(lib("liblexcore.so")), soname);
  const lxtest::ProgramRun dynamic = lxtest::runCommand("readelf -d " + shellWord(lib(real)));
  EXPECT_NE(dynamic.out.find("Library soname: [" + soname + "]"), std::string::npos) << dynamic.out;

  for (const char* plugin : {"libphotocodec.so", "libRavenpost.so", "libglyphgate.so", "libglyphgatex.so"})
    EXPECT_TRUE(fs::is_regular_file(lib(plugin))) << plugin;
  // The unzip module stands beside the engine, where the engine looks for it,
  // and exports its one entry point.
  ASSERT_TRUE(fs::is_regular_file(lib("libdunzip32.so")));
  const lxtest::ProgramRun unzipExports =
      lxtest::runCommand("nm -D --defined-only " + shellWord(lib("libdunzip32.so")));
  ASSERT_EQ(unzipExports.exitCode, 0) << unzipExports.out;
  std::vector<std::string> unzipNames;
  for (const std::string& line : lxtest::splitLines(unzipExports.out)) {
    std::istringstream fields(line);
    std::string address, kind, name;
    if (fields >> address >> kind >> name) unzipNames.push_back(name);
  }
  EXPECT_EQ(unzipNames, std::vector<std::string>{"dunzip"}) << unzipExports.out;
  struct stat st {};
  ASSERT_EQ(stat((prefix_ + "/bin/lxhscript").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  for (const char* file : {"include/lexcore/lxh_api.h", "lib/cmake/lexcore/lexcoreConfig.cmake",
                           "lib/cmake/lexcore/lexcoreConfigVersion.cmake", "share/lexcore/sample/sample.lxs",
                           "share/lexcore/sample/docs/harbour.txt"})
    EXPECT_TRUE(fs::is_regular_file(prefix_ + "/" + file)) << file;

  const std::string pkgConfig = "PKG_CONFIG_PATH=" + shellWord(lib("pkgconfig")) + " pkg-config ";
  const lxtest::ProgramRun modversion = lxtest::runCommand(pkgConfig + "--modversion lexcore");
  EXPECT_EQ(modversion.out, version + "\n");
  const lxtest::ProgramRun flags = lxtest::runCommand(pkgConfig + "--cflags --libs lexcore");
  ASSERT_EQ(flags.exitCode, 0) << flags.out;
  std::istringstream words(flags.out);
  std::set<std::string> seen;
  for (std::string w; words >> w;) {
    if (w.rfind("-I", 0) == 0 || w.rfind("-L", 0) == 0)
      seen.insert(w.substr(0, 2) + fs::canonical(w.substr(2)).string());
    else
      seen.insert(w);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"-I" + fs::canonical(prefix_ + "/include").string(),
                                         "-L" + fs::canonical(prefix_ + "/lib").string(), "-llexcore"}));
}

// The library exports exactly the functions its installed headers declare:
// no C++ symbol a caller could bind to by accident.
TEST_F(InstalledTree, ExportsOnlyTheDeclaredCFunctions) {
  std::set<std::string> declared;
  const std::regex declaration(R"(LXH_EXTERN_C[^;(]*?(\w+)\s*\()");
  for (const fs::directory_entry& header : fs::directory_iterator(prefix_ + "/include/lexcore")) {
    std::string code;
    for (const std::string& line : lxtest::splitLines(lxtest::readFile(header.path())))
      if (line.rfind("#", 0) != 0) code += line + "\n";  // the macro's own definition aside
    for (std::sregex_iterator m(code.begin(), code.end(), declaration), end; m != end; ++m) declared.insert((*m)[1]);
  }
  ASSERT_GT(declared.size(), 40u);

  const lxtest::ProgramRun nm = lxtest::runCommand("nm -D --defined-only " + shellWord(lib("liblexcore.so")));
  ASSERT_EQ(nm.exitCode, 0) << nm.out;
  std::set<std::string> exported;
  for (const std::string& line : lxtest::splitLines(nm.out)) {
    std::istringstream fields(line);
    std::string address, kind, name;
    if (fields >> address >> kind >> name) exported.insert(name);
  }
  for (const std::string& name : exported) EXPECT_NE(name.rfind("_Z", 0), 0u) << "a C++ symbol: " << name;
  EXPECT_EQ(exported, declared);
}

// Each installed header compiles alone, with nothing but the installed tree
// on the include path: in C and in C++, warnings as errors.
TEST_F(InstalledTree, EveryHeaderCompilesAloneInCAndCxx) {
  int headers = 0;
  for (const fs::directory_entry& header : fs::directory_iterator(prefix_ + "/include/lexcore")) {
    ++headers;
    const std::string name = header.path().filename().string();
    const std::string source = dir_.write("one.c", "#include <lexcore/" + name + ">\nint main(void) { return 0; }\n");
    const std::string include = " -I" + shellWord(prefix_ + "/include") + " ";
    const lxtest::ProgramRun c =
        lxtest::runCommand(shellWord(C_COMPILER) + " -std=c11 -Wall -Wextra -Wshadow -pedantic -Werror" + include +
                           "-fsyntax-only " + shellWord(source));
    EXPECT_EQ(c.exitCode, 0) << header.path() << "\n" << c.out;
    const lxtest::ProgramRun cxx =
        lxtest::runCommand(shellWord(CXX_COMPILER) + " -std=c++20 -Wall -Wextra -Wshadow -Werror" + include +
                           "-fsyntax-only -x c++ " + shellWord(source));
    EXPECT_EQ(cxx.exitCode, 0) << header.path() << "\n" << cxx.out;
  }
  EXPECT_GT(headers, 10);
}

TEST_F(InstalledTree, CProgramBuiltWithPkgConfig) {
  const std::string program = dir_.file("search_folder_c");
  const lxtest::ProgramRun build =
      lxtest::runCommand(shellWord(C_COMPILER) + " -std=c11 -Wall -Wextra -pedantic -Werror " + CALLER_FLAGS + " " +
                         shellWord(std::string(LEXCORE_CALLER_DIR) + "/search_folder.c") + " -o " + shellWord(program) +
                         " $(PKG_CONFIG_PATH=" + shellWord(lib("pkgconfig")) +
                         " pkg-config --cflags --libs lexcore) -Wl,-rpath," + shellWord(prefix_ + "/lib"));
  ASSERT_EQ(build.exitCode, 0) << build.out;
  checkCaller(program);
}

TEST_F(InstalledTree, CxxProgramBuiltWithFindPackage) {
  const std::string build = dir_.file("caller-build");
  const lxtest::ProgramRun configure = lxtest::runCommand(
      shellWord(CMAKE_PROGRAM) + " -S " + shellWord(LEXCORE_CALLER_DIR) + " -B " + shellWord(build) +
      " -G Ninja -DCMAKE_PREFIX_PATH=" + shellWord(prefix_) + " -DCMAKE_CXX_COMPILER=" + shellWord(CXX_COMPILER) +
      " -DCMAKE_CXX_FLAGS=" + shellWord(std::string("-Wall -Wextra -Werror ") + CALLER_FLAGS));
  ASSERT_EQ(configure.exitCode, 0) << configure.out;
  const lxtest::ProgramRun make = lxtest::runCommand(shellWord(CMAKE_PROGRAM) + " --build " + shellWord(build));
  ASSERT_EQ(make.exitCode, 0) << make.out;
  checkCaller(build + "/search_folder");
}

// The installed lxhscript finds the installed library beside it and runs
// the installed sample over the installed documents.
TEST_F(InstalledTree, LxhscriptRunsTheInstalledSample) {
  const std::string docs = prefix_ + "/share/lexcore/sample/docs";
  const std::string script = dir_.write("sample.lxs", lxtest::readFile(prefix_ + "/share/lexcore/sample/sample.lxs"));
  const lxtest::ProgramRun run =
      lxtest::runCommand("LXH_SAMPLE_DOCS=" + shellWord(docs) + " LXH_SAMPLE_INDEX=" + shellWord(dir_.file("index")) +
                         " " + shellWord(prefix_ + "/bin/lxhscript") + " --private " + shellWord(dir_.file("private")) +
                         " " + shellWord(script));
  ASSERT_EQ(run.exitCode, 0) << run.out;
  int harbour = 0;
  for (const fs::directory_entry& doc : fs::directory_iterator(docs))
    if (lxtest::wordCount(lxtest::readFile(doc.path()), "harbour") > 0) {
      ++harbour;
      EXPECT_NE(run.out.find(doc.path().string()), std::string::npos) << doc.path() << "\n" << run.out;
    }
  EXPECT_GT(harbour, 0);
}

}  // namespace
