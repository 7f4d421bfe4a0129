// The OCR link through its shared libraries, each test with copies of its
// own in a folder beside the fake engine it is to load. The copies stay
// loaded: the leak checker of sanitizer builds cannot walk the threads once
// several libraries with thread-local data have been unloaded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ocr_link.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// One line of the fake engine's log. A load or unload line holds just the kind and the engine; the
// other fields are filled for calls, in the order name, engine, answer, working directory,
// arguments.
struct LogLine {
  std::string kind;  // load, call, unload
  std::string name;  // of the entry called
  std::string engine;
  int32_t answer = 0;
  std::string cwd;
  std::vector<intptr_t> args;
};

// An export of a loaded module, with the type it is declared with.
#define OCR_IN(module, name) reinterpret_cast<decltype(&name)>(dlsym(module, #name))

std::string currentFolder() {
  // Room for four times PATH_MAX. If getcwd still fails the result is an empty string.
  std::vector<char> buffer(PATH_MAX * 4);
  return getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string();
}

// Goes back to the folder it was made in.
class KeepWorkingFolder {
 public:
  KeepWorkingFolder() : folder_(currentFolder()) {}
  ~KeepWorkingFolder() { EXPECT_EQ(chdir(folder_.c_str()), 0); }

 private:
  std::string folder_;
};

class OcrLink : public ::testing::Test {
 protected:
  // Puts a copy of the module (and of the engine, when given) into the
  // test's folder and loads the module from there.
  void load(const std::string& module, const std::string& engine, const std::string& engineName = "libglyphcore.so") {
    // The engine may replace an earlier copy, while copying a module that is already there throws.
    // A test therefore loads each module once into its folder.
    if (!engine.empty()) fs::copy_file(engine, folder.file(engineName), fs::copy_options::overwrite_existing);
    std::string copy = folder.file(fs::path(module).filename().string());
    fs::copy_file(module, copy);
    // RTLD_LOCAL keeps the exports out of the global scope. Several modules with the same export
    // names are loaded in this program, so each is reached through its own handle.
    handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
  }
  static std::string engine(const std::string& name) { return std::string(LXTEST_LINKS_DIR) + "/" + name; }

  std::vector<LogLine> log() const {
    std::vector<LogLine> out;
    // The file is read anew on each call, so a result shows the log up to that moment and does not
    // grow afterwards.
    for (const std::string& text : lxtest::splitLines(lxtest::readFile(logFile))) {
      std::istringstream words(text);
      LogLine line;
      words >> line.kind;
      if (line.kind == "call") {
        // Fields are split at white space, so the working directory of a logged call must not
        // contain any.
        words >> line.name >> line.engine >> line.answer >> line.cwd;
        long long v;
        while (words >> v) line.args.push_back(static_cast<intptr_t>(v));
      } else {
        words >> line.engine;
      }
      out.push_back(line);
    }
    return out;
  }
  // The kinds of the lines, with the entry's name for calls.
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const LogLine& l : log()) out.push_back(l.kind == "call" ? l.name : l.kind);
    return out;
  }

  lxtest::TempDir folder;
  lxtest::TempDir logs;
  // The order of these members matters: the file name is built from the folder above it, and the
  // variable below takes the file name. The variable is set before the test body loads an engine.
  std::string logFile = logs.file("ocr.log");
  lxtest::ScopedEnv logEnv{"LXTEST_OCR_LOG", logFile.c_str()};
  void* handle = nullptr;
};

// Covers the hold: the three name calls in between find the engine loaded, so the log has a single
// load and a single unload.
TEST_F(OcrLink, InitializeHoldsTheEngineUntilUninitialize) {
  load(GLYPHGATE_LIBRARY, engine("libglyphcore.so"));
  int32_t init = OCR_IN(handle, OCRInitialize)(1, 2, 3);
  std::vector<int32_t> answers;
  for (int i = 0; i < 3; ++i) answers.push_back(OCR_IN(handle, OCRGetProductName)(10 + i, 20 + i));
  EXPECT_NE(OCR_IN(handle, OCRUninitialize)(4), 0);
  EXPECT_EQ(events(), (std::vector<std::string>{"load", "OCRInitialize", "OCRGetProductName", "OCRGetProductName",
                                                "OCRGetProductName", "OCRUninitialize", "unload"}));
  std::vector<LogLine> lines = log();
  EXPECT_EQ(lines[1].answer, init);
  EXPECT_EQ(lines[1].args, (std::vector<intptr_t>{1, 2, 3}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[2 + i].answer, answers[i]);
    EXPECT_EQ(lines[2 + i].args, (std::vector<intptr_t>{10 + i, 20 + i}));
  }
  EXPECT_EQ(lines[5].args, std::vector<intptr_t>{4});
  EXPECT_EQ(OCR_IN(handle, OCRUninitialize)(4), 0) << "nothing loaded: nothing called";
  // Still seven lines: the second uninitialize reached no engine and loaded none.
  EXPECT_EQ(events().size(), 7u);
}

TEST_F(OcrLink, OtherCallsLoadAndUnloadTheEngineEachTime) {
  load(GLYPHGATE_LIBRARY, engine("libglyphcore.so"));
  // Leaves a load and an unload with no call between them, as the check calls no entry of the
  // engine.
  EXPECT_EQ(OCR_IN(handle, OCRIsAvailable)(), 1);
  OCR_IN(handle, OCRGetCurrentLanguage)(5);
  OCR_IN(handle, OCRSetCurrentLanguage)(6);
  EXPECT_EQ(events(), (std::vector<std::string>{"load", "unload", "load", "OCRGetCurrentLanguage", "unload", "load",
                                                "OCRSetCurrentLanguage", "unload"}));
}

TEST_F(OcrLink, ArgumentsAndAnswersPassUnchanged) {
  load(GLYPHGATE_LIBRARY, engine("libglyphcore.so"));
  // Holds the engine for the whole test. OCRSetFlags needs that, and without it the last log line
  // after a call would be an unload and not the call.
  ASSERT_NE(OCR_IN(handle, OCRInitialize)(0, 0, 0), 7);
  // Needs more than 32 bits: cut to 32 it would arrive as 0x12345678. The -1 in the first case
  // covers the sign in the same way.
  const intptr_t big = static_cast<intptr_t>(0x7FFF12345678LL);
  struct Case {
    const char* name;
    std::function<int32_t()> call;
    std::vector<intptr_t> args;
  };
  std::vector<Case> cases = {
      {"OCRGetProductName", [&] { return OCR_IN(handle, OCRGetProductName)(big, -1); }, {big, -1}},
      {"OCRListFormats", [&] { return OCR_IN(handle, OCRListFormats)(3, 4); }, {3, 4}},
      {"OCRPreferences", [&] { return OCR_IN(handle, OCRPreferences)(5, big); }, {5, big}},
      {"OCRProcessImagesEx",
       [&] { return OCR_IN(handle, OCRProcessImagesEx)(1, 2, 3, 4, 5, 6, 7, big); },
       {1, 2, 3, 4, 5, 6, 7, big}},
      {"OCRProcessImagesEx2", [&] { return OCR_IN(handle, OCRProcessImagesEx2)(9, 8, 7, 6); }, {9, 8, 7, 6}},
      {"OCRSetFlags", [&] { return OCR_IN(handle, OCRSetFlags)(1, 0, 1, 0); }, {1, 0, 1, 0}},
      {"OCRGetCurrentLanguage", [&] { return OCR_IN(handle, OCRGetCurrentLanguage)(big); }, {big}},
      {"OCRSetCurrentLanguage", [&] { return OCR_IN(handle, OCRSetCurrentLanguage)(44); }, {44}},
      {"OCRGetLanguageInfo", [&] { return OCR_IN(handle, OCRGetLanguageInfo)(2, 3); }, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t answer = c.call();
    // The newest line has to be this case's call, with the arguments sent and the answer the
    // caller received.
    LogLine last = log().back();
    EXPECT_EQ(last.name, c.name);
    EXPECT_EQ(last.args, c.args);
    EXPECT_EQ(last.answer, answer);
  }
  OCR_IN(handle, OCRUninitialize)(0);
  EXPECT_EQ(events().back(), "unload");
}

TEST_F(OcrLink, ImageCallsRunInTheModuleFolderAndComeBackToTheCallersOfAnyLength) {
  load(GLYPHGATE_LIBRARY, engine("libglyphcore.so"));
  // Both folders are resolved first, because getcwd reports a path without symbolic links and the
  // comparison is by text.
  std::string moduleFolder = fs::canonical(folder.path()).string();
  lxtest::TempDir deep;
  // Each round adds 29 characters, so the path ends up between 400 and 428 long while each folder
  // name stays short.
  std::string caller = fs::canonical(deep.path()).string();
  while (caller.size() < 400) caller += "/a-folder-name-of-some-length";
  fs::create_directories(caller);
  // Declared after the temporary folder, so it is destroyed first and the process has left that
  // folder before it is removed.
  KeepWorkingFolder keep;
  ASSERT_EQ(chdir(caller.c_str()), 0);

  struct Case {
    const char* name;
    std::function<void()> call;
    bool inModuleFolder;
  } cases[] = {
      {"OCRProcessImagesEx", [&] { OCR_IN(handle, OCRProcessImagesEx)
                                   (1, 2, 3, 4, 5, 6, 7, 8); }, true},
      {"OCRProcessImagesEx2", [&] { OCR_IN(handle, OCRProcessImagesEx2)
                                    (1, 2, 3, 4); }, true},
      {"OCRListFormats", [&] { OCR_IN(handle, OCRListFormats)
                               (1, 2); }, true},
      {"OCRGetProductName", [&] { OCR_IN(handle, OCRGetProductName)
                                  (1, 2); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.call();
    std::vector<LogLine> lines = log();
    ASSERT_GE(lines.size(), 2u);
    // Nothing holds the engine here, so each call logs a load, the call and an unload, and the
    // call is the last line but one.
    const LogLine& call = lines[lines.size() - 2];
    EXPECT_EQ(call.name, c.name);
    EXPECT_EQ(call.cwd, c.inModuleFolder ? moduleFolder : caller);
    // Checked for each case, so a call that failed to return would not be hidden by the next one.
    EXPECT_EQ(currentFolder(), caller);
  }
}

TEST_F(OcrLink, AnEngineWithoutProcessImagesEx2IsAcceptedAndAnswers7ForIt) {
  load(GLYPHGATE_LIBRARY, engine("noex2/libglyphcore.so"));
  EXPECT_EQ(OCR_IN(handle, OCRIsAvailable)(), 1);
  // The engine is loaded and unloaded for this, but no entry is called, as the loop at the end
  // confirms.
  EXPECT_EQ(OCR_IN(handle, OCRProcessImagesEx2)(1, 2, 3, 4), 7);
  int32_t name = OCR_IN(handle, OCRGetProductName)(1, 2);
  // The engine is not held, so the last line is the unload and the call stands just before it.
  EXPECT_EQ(log().at(log().size() - 2).answer, name);
  int32_t images = OCR_IN(handle, OCRProcessImagesEx)(1, 2, 3, 4, 5, 6, 7, 8);
  EXPECT_EQ(log().at(log().size() - 2).answer, images);
  for (const std::string& e : events()) EXPECT_NE(e, "OCRProcessImagesEx2");
}

TEST_F(OcrLink, WithoutAnEngineEveryCallAnswers7) {
  struct Case {
    const char* what;
    // The second library does load, but it lacks the required entries and is refused after the
    // lookup. Both ways of failing must look the same to the caller.
    std::string engine;
  } cases[] = {{"no engine file", ""},
               {"an engine without the entries", std::string(LXTEST_LINKS_DIR) + "/libxvexutil.so"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case keeps the engine file of one from being found by the other, and gives
    // each module copy a path of its own.
    lxtest::TempDir own;
    if (!c.engine.empty()) fs::copy_file(c.engine, own.file("libglyphcore.so"));
    fs::copy_file(GLYPHGATE_LIBRARY, own.file("libglyphgate.so"));
    void* module = dlopen(own.file("libglyphgate.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr);
    // The two exceptions to the answer 7 are this one, which says 0 for no, and OCRUninitialize
    // below, which has nothing to release.
    EXPECT_EQ(OCR_IN(module, OCRIsAvailable)(), 0);
    EXPECT_EQ(OCR_IN(module, OCRInitialize)(1, 2, 3), 7);
    EXPECT_EQ(OCR_IN(module, OCRGetProductName)(1, 2), 7);
    EXPECT_EQ(OCR_IN(module, OCRListFormats)(1, 2), 7);
    EXPECT_EQ(OCR_IN(module, OCRPreferences)(1, 2), 7);
    EXPECT_EQ(OCR_IN(module, OCRProcessImagesEx)(1, 2, 3, 4, 5, 6, 7, 8), 7);
    EXPECT_EQ(OCR_IN(module, OCRProcessImagesEx2)(1, 2, 3, 4), 7);
    EXPECT_EQ(OCR_IN(module, OCRSetFlags)(1, 2, 3, 4), 7);
    EXPECT_EQ(OCR_IN(module, OCRGetCurrentLanguage)(1), 7);
    EXPECT_EQ(OCR_IN(module, OCRSetCurrentLanguage)(1), 7);
    EXPECT_EQ(OCR_IN(module, OCRGetLanguageInfo)(1, 2), 7);
    EXPECT_EQ(OCR_IN(module, OCRUninitialize)(1), 0);
  }
  EXPECT_TRUE(events().empty());
}

TEST_F(OcrLink, SetFlagsGoesThroughOnlyWhileTheEngineIsLoaded) {
  load(GLYPHGATE_LIBRARY, engine("libglyphcore.so"));
  // The engine file is present and could be loaded, so the 7 comes from nobody holding it.
  EXPECT_EQ(OCR_IN(handle, OCRSetFlags)(1, 2, 3, 4), 7);
  EXPECT_TRUE(events().empty()) << "no load for it";
  OCR_IN(handle, OCRInitialize)(0, 0, 0);
  int32_t flags = OCR_IN(handle, OCRSetFlags)(1, 2, 3, 4);
  EXPECT_EQ(log().back().name, "OCRSetFlags");
  EXPECT_EQ(log().back().answer, flags);
  OCR_IN(handle, OCRUninitialize)(0);
}

TEST_F(OcrLink, EachBuildLoadsItsOwnEngine) {
  // Both engines and both modules share one folder, so only the file name built into each module
  // can tell it which engine to load.
  fs::copy_file(engine("libglyphcorex.so"), folder.file("libglyphcorex.so"));
  load(GLYPHGATE_LIBRARY, engine("libglyphcore.so"));
  void* x = nullptr;
  {
    fs::copy_file(GLYPHGATEX_LIBRARY, folder.file("libglyphgatex.so"));
    x = dlopen(folder.file("libglyphgatex.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(x, nullptr);
  }
  OCR_IN(handle, OCRGetProductName)(1, 1);
  OCR_IN(x, OCRGetProductName)(2, 2);
  std::vector<LogLine> lines = log();
  // Two calls without a hold give three lines each, which puts the calls at 1 and 4.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1].engine, "glyphcore");
  EXPECT_EQ(lines[1].args, (std::vector<intptr_t>{1, 1}));
  EXPECT_EQ(lines[4].engine, "glyphcorex");
  EXPECT_EQ(lines[4].args, (std::vector<intptr_t>{2, 2}));
}

}  // namespace
