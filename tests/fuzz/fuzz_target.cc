/*
 * Gathers the fuzz targets registered across the program and gives them a started engine, scratch
 * files and seeds. Registration objects only store functions during static initialization; the
 * first call of targets() starts the engine, runs those functions and sorts what they return by
 * name, and findTarget searches that fixed list. A function stored after that call is never run.
 * Seeds and kept inputs come from the source tree, while files written for the engine go to a
 * scratch folder that is removed at normal exit.
 */
#include "fuzz_target.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "API/dll_interface.h"
#include "API/lxh_api.h"
#include "API/lxh_init_info.h"

namespace fs = std::filesystem;

namespace lxfuzz {

namespace {

// A static inside a function exists as soon as the first Registration asks for it, whatever order
// the source files are initialized in.
std::vector<std::function<std::vector<Target>()>>& makers() {
  static std::vector<std::function<std::vector<Target>()>> list;
  return list;
}

void quietText(void*, const char*) {}
// Answers each question with 0 without asking, so a run never waits for a user.
int32_t quietNo(void*, const char*) { return 0; }
void quietBeep(void*) {}

// The scratch folder goes with the process.
struct Scratch {
  std::string path;
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lxfuzz-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs the string's own buffer. On failure
    // path stays empty and the destructor removes nothing.
    if (char* made = mkdtemp(pattern.data())) path = made;
  }
  ~Scratch() {
    std::error_code ignored;
    // The error code form is used so that a failed removal does not throw out of a destructor.
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

}  // namespace

Registration::Registration(std::function<std::vector<Target>()> make) { makers().push_back(std::move(make)); }

Registration::Registration(const std::string& name, TargetFn run, std::vector<std::string> seeds) {
  // Captured by value, because the arguments are gone by the time the function runs.
  makers().push_back([name, run, seeds] { return std::vector<Target>{{name, run, seeds, nullptr}}; });
}

const std::vector<Target>& targets() {
  static const std::vector<Target> all = [] {
    // The engine comes first, as a maker may read its tables; the document targets are made from
    // the format table.
    setUpEngine();
    std::vector<Target> out;
    for (const auto& make : makers())
      for (Target& t : make()) out.push_back(std::move(t));
    // Sorting makes the order independent of the order of registration.
    std::sort(out.begin(), out.end(), [](const Target& a, const Target& b) { return a.name < b.name; });
    return out;
  }();
  return all;
}

const Target* findTarget(const std::string& name) {
  for (const Target& t : targets())
    if (t.name == name) return &t;
  return nullptr;
}

const std::string& scratchFolder() {
  static Scratch scratch;
  return scratch.path;
}

std::string writeScratch(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = scratchFolder() + "/" + name;
  // A file of the same name is replaced. The stream closes on return, so the caller opens a
  // complete file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void setUpEngine() {
  static const bool started = [] {
    const std::string work = scratchFolder() + "/work";
    fs::create_directories(work);
    lxhInitInfo info;
    std::snprintf(info.WorkDir, sizeof info.WorkDir, "%s", work.c_str());
    // The unzip module stands in the build folder.
    std::snprintf(info.HomeDir, sizeof info.HomeDir, "%s", LEXCORE_FUZZ_MODULE_DIR);
    info.pShowErrorFn = &quietText;
    info.pShowInfoFn = &quietText;
    info.pAskYesNoFn = &quietNo;
    info.pAskYesNoAllFn = &quietNo;
    info.pBeepFn = &quietBeep;
    // Preset to a nonzero value, so a start that never sets the result counts as failed. The
    // static runs this once, and a failure is not tried again.
    int16_t r = 7;
    lxhsDoInit(&info, &r);
    if (r != 0) std::fprintf(stderr, "lxfuzz: the engine did not start (%d)\n", r);
    return r == 0;
  }();
  (void)started;
}

std::string sourcePath(const std::string& relative) { return std::string(LEXCORE_SOURCE_DIR) + "/" + relative; }

namespace {

// Adds the file itself, or every regular file below a folder; a path that does not exist adds
// nothing.
void collect(const fs::path& path, std::vector<std::string>& out) {
  std::error_code e;
  if (fs::is_directory(path, e)) {
    for (const auto& entry : fs::recursive_directory_iterator(path, e))
      if (entry.is_regular_file()) out.push_back(entry.path().string());
  } else if (fs::is_regular_file(path, e)) {
    out.push_back(path.string());
  }
}

}  // namespace

std::vector<std::string> seedFiles(const Target& target) {
  std::vector<std::string> out;
  for (const std::string& s : target.seeds) collect(sourcePath(s), out);
  std::sort(out.begin(), out.end());
  // unique drops only neighbours, so it relies on the sort. A file reached through two seed paths
  // is then listed once.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::string> seedInputs(const Target& target) {
  std::vector<std::string> out;
  // Seeds from files come first and those made by the engine after them.
  for (const std::string& path : seedFiles(target)) out.push_back(readBytes(path));
  if (target.madeSeeds)
    for (std::string& made : target.madeSeeds()) out.push_back(std::move(made));
  return out;
}

std::vector<std::string> keptInputs(const std::string& name) {
  std::vector<std::string> out;
  // A target without a folder of kept inputs gets an empty list.
  collect(sourcePath("tests/fuzz/regressions/" + name), out);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace lxfuzz
