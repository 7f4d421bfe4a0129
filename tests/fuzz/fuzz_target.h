// The fuzz targets. Each is a plain function over one input, registered by
// name with the files its corpus starts from; a fuzzer program runs one
// target (scripts/fuzz.sh), and the replay test runs every kept input and
// seed through its target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lxfuzz {

using TargetFn = std::function<void(const uint8_t* data, size_t size)>;

struct Target {
  std::string name;
  TargetFn run;
  std::vector<std::string> seeds;  // files or folders, relative to the source tree
  // Seeds made when they are needed (an index's own files), or null.
  std::function<std::vector<std::string>()> madeSeeds;
};

// Registers targets made on first use of targets(), after the engine is
// set up (the document targets are made from the format table).
class Registration {
 public:
  explicit Registration(std::function<std::vector<Target>()> make);
  Registration(const std::string& name, TargetFn run, std::vector<std::string> seeds);
};

// Every registered target, by name.
const std::vector<Target>& targets();
// The target of that name, or null.
const Target* findTarget(const std::string& name);

// The engine, started once for the process on folders of its own, quiet.
void setUpEngine();
// A folder of the process's own that lives as long as the process.
const std::string& scratchFolder();
// Writes the bytes to a file of that name in the scratch folder; its path.
std::string writeScratch(const std::string& name, const uint8_t* data, size_t size);
// The bytes of the file; empty when it cannot be read.
std::string readBytes(const std::string& path);

// Every seed file of the target (folders walked, sorted), and its kept
// inputs under tests/fuzz/regressions/NAME/.
std::vector<std::string> seedFiles(const Target& target);
// The seeds' bytes: the files', then the made ones.
std::vector<std::string> seedInputs(const Target& target);
std::vector<std::string> keptInputs(const std::string& name);

std::string sourcePath(const std::string& relative);

}  // namespace lxfuzz
