// Reference-list throughput: one word's list of one million postings
// (100,000 documents with 10 positions each) written to a reference file,
// then read back document by document into a cite table.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "IO/cite_table.h"
#include "IO/io_file.h"
#include "IO/reference_list.h"

namespace {

// One generated list serves three benchmarks: writing it, reading every position back, and
// stepping from document to document without reading positions. writeList() makes the file for all
// three, and the two readers call it before their timing starts. An id of 0 ends the list for the
// readers, so no document may have that id. Both readers check their totals after the loop and
// report an error if anything is missing.
constexpr int32_t kDocs = 100000;
constexpr int32_t kPositionsPerDoc = 10;
// Widened before multiplying, so that iterations times postings is also computed in 64 bits.
constexpr int64_t kPostings = int64_t(kDocs) * kPositionsPerDoc;

struct Doc {
  int32_t id;
  int32_t positions[kPositionsPerDoc];
};

const std::vector<Doc>& docs() {
  static const std::vector<Doc> list = [] {
    std::mt19937 rng(99);
    std::vector<Doc> out(kDocs);
    // Ids fall by 1 to 3 per document from 300,001, so even 100,000 steps of 3 end at 1 and never
    // reach 0.
    int32_t id = 3 * kDocs + 1;
    for (Doc& d : out) {
      id -= 1 + int32_t(rng() % 3);
      d.id = id;
      int32_t p = 20000 + int32_t(rng() % 20000);
      for (int32_t& v : d.positions) {
        v = p;
        // Positions fall strictly; after nine steps of at most 1,000 from at least 20,000, the
        // last is still 11,000 or more.
        p -= 1 + int32_t(rng() % 1000);
      }
    }
    return out;
  }();
  return list;
}

std::string benchFile() {
  const char* dir = getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/reference_list_bench_" + std::to_string(getpid()) + ".ix";
}

int32_t writeList(const std::string& name) {
  IOFile f(64 * 1024);
  f.open(name.c_str(), kOpenRead | kOpenWrite | kOpenCreate | kOpenTruncate);
  RefWriter w;
  w.attach(&f);
  w.seek(0);
  CiteTable positions;
  for (const Doc& d : docs()) {
    // Each document is its id followed by its positions, the order in which BM_ReadReferenceList
    // takes them back.
    w.putId(d.id);
    fillCiteTableFromArray(d.positions, kPositionsPerDoc, positions);
    w.writeList(positions);
  }
  w.endList(0);
  const int32_t length = f.getLength();
  f.close();
  return length;
}

void BM_WriteReferenceList(benchmark::State& state) {
  const std::string name = benchFile();
  // Builds the documents now, so that the first timed pass does not include generating them.
  docs();
  int32_t bytes = 0;
  for (auto _ : state) bytes = writeList(name);
  state.counters["file_bytes"] = bytes;
  state.SetItemsProcessed(int64_t(state.iterations()) * kPostings);
  std::remove(name.c_str());
}
BENCHMARK(BM_WriteReferenceList)->Unit(benchmark::kMillisecond);

void BM_ReadReferenceList(benchmark::State& state) {
  const std::string name = benchFile();
  writeList(name);
  int64_t read = 0;
  for (auto _ : state) {
    IOFile f(64 * 1024);
    f.open(name.c_str(), kOpenRead);
    RefReader r;
    r.attach(&f);
    r.seek(0);
    CiteTable positions;
    for (int32_t id = r.getId(); id != 0; id = r.getId()) {
      // Emptied so that getCount() below covers this document alone.
      positions.clear();
      r.readList(positions);
      read += positions.getCount();
    }
    f.close();
  }
  if (read != int64_t(state.iterations()) * kPostings) state.SkipWithError("postings lost");
  state.SetItemsProcessed(int64_t(state.iterations()) * kPostings);
  std::remove(name.c_str());
}
BENCHMARK(BM_ReadReferenceList)->Unit(benchmark::kMillisecond);

void BM_SkipReferenceList(benchmark::State& state) {
  const std::string name = benchFile();
  writeList(name);
  int64_t ids = 0;
  for (auto _ : state) {
    IOFile f(64 * 1024);
    f.open(name.c_str(), kOpenRead);
    RefReader r;
    r.attach(&f);
    r.seek(0);
    // getId() is called only for the first document; after that skipList() itself returns the next
    // id.
    for (int32_t id = r.getId(); id != 0; id = r.skipList()) ++ids;
    f.close();
  }
  if (ids != int64_t(state.iterations()) * kDocs) state.SkipWithError("documents lost");
  // Reports postings although only ids are counted, which makes the rate comparable with
  // BM_ReadReferenceList.
  state.SetItemsProcessed(int64_t(state.iterations()) * kPostings);
  std::remove(name.c_str());
}
BENCHMARK(BM_SkipReferenceList)->Unit(benchmark::kMillisecond);

}  // namespace
