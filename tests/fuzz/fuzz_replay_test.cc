// Every fuzz target over its seeds and over the inputs kept from its
// findings (tests/fuzz/regressions/NAME/), in the normal test build: an
// input that once crashed, hung or leaked is run again each time.
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz_target.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> targetNames() {
  std::vector<std::string> names;
  for (const lxfuzz::Target& t : lxfuzz::targets()) names.push_back(t.name);
  return names;
}

class FuzzReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, SeedsAndKeptInputsRunThroughTheTarget) {
  const lxfuzz::Target* target = lxfuzz::findTarget(GetParam());
  ASSERT_NE(target, nullptr);
  const std::vector<std::string> seeds = lxfuzz::seedInputs(*target);
  EXPECT_FALSE(seeds.empty()) << "a target starts from seeds";
  for (const std::string& seed : seeds)
    target->run(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
  for (const std::string& path : lxfuzz::keptInputs(target->name)) {
    SCOPED_TRACE(path);
    const std::string bytes = lxtest::readFile(path);
    target->run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(targetNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string name = param.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A folder of kept inputs whose target was renamed would never run again.
TEST(FuzzRegressions, EveryFolderNamesATarget) {
  const std::string root = lxfuzz::sourcePath("tests/fuzz/regressions");
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    if (!entry.is_directory()) continue;
    EXPECT_NE(lxfuzz::findTarget(entry.path().filename().string()), nullptr) << entry.path();
  }
}

// The document targets come from the format table: the formats read so far
// each have one, and recognition one of its own.
TEST(FuzzTargets, TheFormatTableGivesTheDocumentTargets) {
  for (const char* name : {"document-microsoft-rtf", "document-ascii", "document-ole-2-0-compound-doc",
                           "document-microsoft-excel-97", "recognition"})
    EXPECT_NE(lxfuzz::findTarget(name), nullptr) << name;
}

}  // namespace
