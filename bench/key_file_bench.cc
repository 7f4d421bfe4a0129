// Key file throughput: one million distinct words of mixed length inserted in
// random order, then each looked up.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "IO/trie_file.h"

namespace {

constexpr int kWords = 1000000;

const std::vector<std::string>& words() {
  static const std::vector<std::string> list = [] {
    std::mt19937 rng(2024);
    std::unordered_set<std::string> seen;
    std::vector<std::string> out;
    out.reserve(kWords);
    while (int(out.size()) < kWords) {
      // Mostly short words, some long ones, as in running text.
      int n = 2 + int(rng() % 8);
      if (rng() % 10 == 0) n += int(rng() % 20);
      std::string w = "3";
      for (int i = 0; i < n; ++i) w += char('a' + rng() % 26);
      if (seen.insert(w).second) out.push_back(w);
    }
    return out;
  }();
  return list;
}

std::string benchFile() {
  const char* dir = getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/key_file_bench_" + std::to_string(getpid()) + ".ix";
}

void BM_InsertWords(benchmark::State& state) {
  const auto& list = words();
  std::string name = benchFile();
  for (auto _ : state) {
    TrieFile f;
    f.create(name.c_str(), 513);
    uint32_t v = 0;
    for (const auto& w : list) f.insertValue(w.data(), int32_t(w.size()), ++v, nullptr);
    f.close();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWords);
}
BENCHMARK(BM_InsertWords)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LookUpWords(benchmark::State& state) {
  const auto& list = words();
  std::string name = benchFile();
  {
    TrieFile f;
    f.create(name.c_str(), 513);
    uint32_t v = 0;
    for (const auto& w : list) f.insertValue(w.data(), int32_t(w.size()), ++v, nullptr);
    f.close();
  }
  std::vector<std::string> order(list);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  int64_t found = 0;
  for (auto _ : state) {
    TrieFile f;
    f.open(name.c_str(), 1);
    for (const auto& w : order) found += f.seek(w.data(), int32_t(w.size())) > 0;
    f.close();
  }
  if (found != int64_t(state.iterations()) * kWords) state.SkipWithError("a word was not found");
  state.SetItemsProcessed(int64_t(state.iterations()) * kWords);
  std::remove(name.c_str());
}
BENCHMARK(BM_LookUpWords)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
