// 100 MB read and written through IOFile, beside plain read(2)/write(2) of the
// same blocks on the same file. The block size is the argument; IOFile uses
// it as its buffer size, so both sides move the same blocks. A last pair
// reads the file byte by byte through getc against a plain block read that
// the caller then walks byte by byte.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "IO/io_file.h"

namespace {

// Six benchmarks form three pairs, one side of each going through IOFile and the other straight to
// the system calls. The read and getc pairs share the file that sourceFile() makes on its first
// call; each write benchmark makes its own target and unlinks it after the timed loop. Opening and
// closing are inside every timed pass. The loops count bytes asked for, not bytes returned, so the
// block size must divide kTotal for the totals to hold: 104,857,600 bytes are 204,800 blocks of
// 512 or 1,600 of 65536.
constexpr int64_t kTotal = 100LL * 1024 * 1024;

std::string benchDir() {
  const char* t = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the names built from it would land in the root
  // folder.
  return std::string(t && *t ? t : "/tmp");
}

// One 100 MB file shared by the read benchmarks, made once.
const std::string& sourceFile() {
  // The initialiser of a function-local static runs once, so later callers get the path without
  // writing the file again.
  static std::string path = [] {
    std::string p = benchDir() + "/lx_io_file_bench_source." + std::to_string(getpid());
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char> block(1 << 20);
    // The factor 31 is odd, so each run of 256 bytes holds every byte value once: 7, 38, 69 and so
    // on, wrapping at 256.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
    // One hundred writes of 1 MiB each add up to kTotal.
    for (int64_t done = 0; done < kTotal; done += static_cast<int64_t>(block.size()))
      if (::write(fd, block.data(), block.size()) < 0) break;
    ::close(fd);
    std::atexit([] { ::unlink(sourceFile().c_str()); });
    return p;
  }();
  return path;
}

std::string targetFile() { return benchDir() + "/lx_io_file_bench_target." + std::to_string(getpid()); }

void BM_ReadIOFile(benchmark::State& state) {
  const int32_t block = static_cast<int32_t>(state.range(0));
  // Fetched before the timed loop, so that making the file, if this is the first call, is not
  // measured.
  const std::string& path = sourceFile();
  std::vector<char> out(static_cast<size_t>(block));
  for (auto _ : state) {
    IOFile f(block);
    if (f.open(path.c_str(), kOpenRead) != 0) state.SkipWithError("open failed");
    int64_t sum = 0;
    for (int64_t done = 0; done < kTotal; done += block) sum += f.read(out.data(), block);
    f.close();
    // Keeps the compiler from dropping the sum as unused.
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * kTotal);
}

void BM_ReadSystem(benchmark::State& state) {
  const size_t block = static_cast<size_t>(state.range(0));
  const std::string& path = sourceFile();
  std::vector<char> out(block);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    int64_t sum = 0;
    for (int64_t done = 0; done < kTotal; done += static_cast<int64_t>(block)) sum += ::read(fd, out.data(), block);
    ::close(fd);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * kTotal);
}

void BM_WriteIOFile(benchmark::State& state) {
  const int32_t block = static_cast<int32_t>(state.range(0));
  const std::string path = targetFile();
  std::vector<char> data(static_cast<size_t>(block), 'w');
  for (auto _ : state) {
    IOFile f(block);
    // Truncating on open makes each pass write a file that starts empty, as O_TRUNC does in
    // BM_WriteSystem.
    if (f.open(path.c_str(), kOpenRead | kOpenWrite | kOpenCreate | kOpenTruncate) != 0)
      state.SkipWithError("open failed");
    int failed = 0;
    for (int64_t done = 0; done < kTotal; done += block) failed |= f.write(data.data(), block);
    // The result of close() counts too: a pass succeeds only if every write and the close return
    // 0.
    failed |= f.close();
    if (failed) state.SkipWithError("write failed");
  }
  ::unlink(path.c_str());
  state.SetBytesProcessed(state.iterations() * kTotal);
}

void BM_WriteSystem(benchmark::State& state) {
  const size_t block = static_cast<size_t>(state.range(0));
  const std::string path = targetFile();
  std::vector<char> data(block, 'w');
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    bool failed = false;
    // The comparison binds tighter than |=, so a short write marks the pass as failed just as -1
    // does.
    for (int64_t done = 0; done < kTotal; done += static_cast<int64_t>(block))
      failed |= ::write(fd, data.data(), block) != static_cast<ssize_t>(block);
    ::close(fd);
    if (failed) state.SkipWithError("write failed");
  }
  ::unlink(path.c_str());
  state.SetBytesProcessed(state.iterations() * kTotal);
}

void BM_GetcIOFile(benchmark::State& state) {
  const int32_t block = static_cast<int32_t>(state.range(0));
  const std::string& path = sourceFile();
  for (auto _ : state) {
    IOFile f(block);
    if (f.open(path.c_str(), kOpenRead) != 0) state.SkipWithError("open failed");
    // Unsigned, so that the sum may wrap without undefined behaviour.
    uint32_t sum = 0;
    for (int64_t done = 0; done < kTotal; ++done) sum += static_cast<uint32_t>(f.getc());
    f.close();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * kTotal);
}

void BM_GetcSystem(benchmark::State& state) {
  const size_t block = static_cast<size_t>(state.range(0));
  const std::string& path = sourceFile();
  std::vector<unsigned char> buf(block);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    // This sum does wrap: 256 bytes of the pattern add up to 32,640, and 409,600 such groups give
    // 13,369,344,000, well over 32 bits.
    uint32_t sum = 0;
    for (int64_t done = 0; done < kTotal; done += static_cast<int64_t>(block)) {
      ssize_t n = ::read(fd, buf.data(), block);
      // Walks only the bytes that arrived; a result of 0 or -1 skips the walk.
      for (ssize_t i = 0; i < n; ++i) sum += buf[static_cast<size_t>(i)];
    }
    ::close(fd);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * kTotal);
}

}  // namespace

BENCHMARK(BM_ReadIOFile)->Arg(512)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSystem)->Arg(512)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteIOFile)->Arg(512)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSystem)->Arg(512)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetcIOFile)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetcSystem)->Arg(4096)->Unit(benchmark::kMillisecond);
