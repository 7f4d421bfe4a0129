// Key file throughput: one million distinct words of mixed length inserted in
// random order, then each looked up; and words added as merges add them, in
// ascending runs among the words already stored.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "IO/trie_file.h"
#include "IO/trie_leaf_node.h"

namespace {

// Three benchmarks fill a TrieFile from one shared word list, each word going in with a counter
// that starts at 1. BM_LookUpWords builds its file before timing starts and then seeks every word;
// the other two time the building itself. Each runs a single iteration, so its figure is one whole
// job including create or open and close. The list and the shuffles use fixed seeds, which keeps
// the work the same from run to run.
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
      // Repeats are dropped and drawn again; they are common among the shortest words, as two
      // letters allow only 676 of them.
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
  // A separate order, so that the lookups do not follow the order of insertion.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  int64_t found = 0;
  for (auto _ : state) {
    TrieFile f;
    f.open(name.c_str(), 1);
    // Only a positive result counts as found; the check after the loop needs one for every word.
    for (const auto& w : order) found += f.seek(w.data(), int32_t(w.size())) > 0;
    f.close();
  }
  if (found != int64_t(state.iterations()) * kWords) state.SkipWithError("a word was not found");
  state.SetItemsProcessed(int64_t(state.iterations()) * kWords);
  std::remove(name.c_str());
}
BENCHMARK(BM_LookUpWords)->Unit(benchmark::kMillisecond)->Iterations(1);

// 300,000 of the words in eight runs; each run holds its new words and a
// third of the words stored before it, in ascending order. Reports the
// leaves and how full they are.
void BM_InsertAscendingRuns(benchmark::State& state) {
  const auto& list = words();
  const int total = 300000;
  // The shares add up to 1, so the runs bring 60,000, 45,000, five times 30,000 and 45,000 new
  // words.
  const double shares[] = {0.2, 0.15, 0.1, 0.1, 0.1, 0.1, 0.1, 0.15};
  std::vector<std::vector<std::string>> runs;
  std::vector<std::string> stored;
  std::mt19937 rng(11);
  int taken = 0;
  for (double share : shares) {
    std::vector<std::string> run;
    // Runs before this run's new words join stored; the other order could put a new word into the
    // run twice. The second run gets about 20,000 of the 60,000 stored words beside its 45,000 new
    // ones.
    for (const auto& w : stored)
      if (rng() % 3 == 0) run.push_back(w);
    const int n = int(share * total);
    for (int i = 0; i < n; ++i) run.push_back(list[size_t(taken + i)]);
    stored.insert(stored.end(), list.begin() + taken, list.begin() + taken + n);
    taken += n;
    std::sort(run.begin(), run.end());
    runs.push_back(std::move(run));
  }
  std::string name = benchFile();
  int64_t inserts = 0;
  uint32_t leaves = 0;
  double fill = 0;
  for (auto _ : state) {
    TrieFile f;
    f.create(name.c_str(), 513);
    uint32_t v = 0;
    for (const auto& run : runs)
      for (const auto& w : run) {
        f.insertValue(w.data(), int32_t(w.size()), ++v, nullptr);
        // Counts repeated words too, so the item rate covers about 680,000 inserts, not 300,000.
        ++inserts;
      }
    leaves = f.leafPageCount();
    int64_t used = 0;
    // Follows the chain of leaves until next() gives 0, and must finish before the file is closed.
    for (uint32_t id = f.firstLeaf(); id != 0;) {
      TrieLeafNode leaf(f.cache().getItem(id));
      used += 4073 - leaf.freeBytes();
      id = leaf.next();
    }
    // Two leaves with 1,000 and 2,000 bytes free would have 5,146 of 8,146 used, a fill of 63.2%.
    fill = 100.0 * double(used) / (4073.0 * leaves);
    f.close();
  }
  std::remove(name.c_str());
  state.counters["leaves"] = leaves;
  state.counters["fill%"] = fill;
  state.SetItemsProcessed(inserts);
}
BENCHMARK(BM_InsertAscendingRuns)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
