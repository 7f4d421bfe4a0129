// Decoding speed of packed integer lists: 10 million values in 10,000 lists
// of 1,000 descending values (20-bit wide), read from a file through IOFile.
// The argument is the IOFile's block size: with the default 512 bytes the
// block reads (one system call each) take much of the time, with 32 KiB
// blocks the figure is mostly decoding.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "IO/bit_io.h"
#include "IO/io_file.h"
#include "OBJECTS/d_list.h"

namespace {

constexpr int32_t kLists = 10000;
constexpr int32_t kValuesPerList = 1000;
constexpr int64_t kValues = int64_t{kLists} * kValuesPerList;

// The test file, written once per process.
const std::string& listFile() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp != nullptr ? tmp : "/tmp") + "/bit_io_bench_" + std::to_string(getpid()) + ".bin";
    IOFile file;
    file.open(p.c_str(), 7 | 32);
    BitIO bits(&file);
    for (int32_t l = 0; l < kLists; ++l) {
      DList list;
      int32_t v = 1000000 - l;  // 20 bits
      for (int32_t i = 0; i < kValuesPerList; ++i) list.append(v -= 1 + (i * 7 + l) % 900);
      bits.writeList(list);
    }
    bits.flush();
    file.close();
    std::atexit([] { std::remove(listFile().c_str()); });
    return p;
  }();
  return path;
}

void BM_ReadLists(benchmark::State& state) {
  const std::string& path = listFile();
  for (auto _ : state) {
    IOFile file(static_cast<int32_t>(state.range(0)));
    file.open(path.c_str(), 1);
    BitIO bits(&file);
    DList list;
    int64_t sum = 0;
    for (int32_t l = 0; l < kLists; ++l) {
      list.clear();
      bits.readList(list);
      sum += list.getCount();
    }
    benchmark::DoNotOptimize(sum);
    file.close();
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ReadLists)->Arg(512)->Arg(32768)->Unit(benchmark::kMillisecond);

void BM_ReadBits(benchmark::State& state) {
  const std::string& path = listFile();
  for (auto _ : state) {
    IOFile file(static_cast<int32_t>(state.range(0)));
    file.open(path.c_str(), 1);
    BitIO bits(&file);
    uint64_t sum = 0;
    for (int32_t l = 0; l < kLists; ++l) {
      const int32_t w = static_cast<int32_t>(bits.readBits(5));
      const uint32_t count = bits.readBits(w);
      for (uint32_t i = 0; i < count; ++i) sum += bits.readBits(w);
    }
    benchmark::DoNotOptimize(sum);
    file.close();
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ReadBits)->Arg(512)->Arg(32768)->Unit(benchmark::kMillisecond);

void BM_SkipLists(benchmark::State& state) {
  const std::string& path = listFile();
  for (auto _ : state) {
    IOFile file(static_cast<int32_t>(state.range(0)));
    file.open(path.c_str(), 1);
    BitIO bits(&file);
    for (int32_t l = 0; l < kLists; ++l) bits.skipList();
    file.close();
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_SkipLists)->Arg(512)->Arg(32768)->Unit(benchmark::kMillisecond);

}  // namespace
