// The fuzzer's entry points: LEXCORE_FUZZ_TARGET names the target when the
// program holds several; LEXCORE_FUZZ_LIST=1 prints their names and exits;
// LEXCORE_FUZZ_SEEDS=DIR writes the target's seeds into DIR and exits.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz_target.h"

namespace {

const lxfuzz::Target* chosen = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const auto& all = lxfuzz::targets();
  if (const char* list = std::getenv("LEXCORE_FUZZ_LIST"); list && *list == '1') {
    for (const lxfuzz::Target& t : all) std::printf("%s\n", t.name.c_str());
    std::exit(0);
  }
  const char* name = std::getenv("LEXCORE_FUZZ_TARGET");
  chosen = name ? lxfuzz::findTarget(name) : all.size() == 1 ? &all[0] : nullptr;
  if (chosen == nullptr) {
    std::fprintf(stderr, "set LEXCORE_FUZZ_TARGET to one of:\n");
    for (const lxfuzz::Target& t : all) std::fprintf(stderr, "  %s\n", t.name.c_str());
    std::exit(2);
  }
  if (const char* dir = std::getenv("LEXCORE_FUZZ_SEEDS"); dir && *dir) {
    int n = 0;
    for (const std::string& seed : lxfuzz::seedInputs(*chosen))
      std::ofstream(std::string(dir) + "/seed-" + std::to_string(++n), std::ios::binary) << seed;
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  chosen->run(data, size);
  return 0;
}
