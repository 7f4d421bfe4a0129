// A page of a sound HD Photo file decoded the way a host reads it: the
// filter library loaded by name, IF_SetFile, IF_GetPageInfo, IF_LoadPage and
// IF_CloseFile, which check the headers and decode in a child process.
// Beside it, the same file decoded by the codec alone in the calling
// process, as the filter did before it isolated the decode. The argument is
// the picture's width; its height is three quarters of it.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "plugins/photocodec/if_exports.h"
#include "plugins/photocodec/jxr_glue.h"
#include "plugins/photocodec/photo_test_support.h"

namespace {

std::string benchDir() {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp");
}

// A lossy file of a gradient, width x 3/4 width, made once per width.
std::string pictureFile(int32_t width) {
  std::string base = benchDir() + "/lx_photocodec_bench." + std::to_string(getpid()) + "." + std::to_string(width);
  std::string ppm = base + ".ppm", wdp = base + ".wdp";
  lxtest::writePpm(ppm, lxtest::gradientPicture(width, width * 3 / 4));
  bool made = lxtest::encodeWithTool(ppm, wdp, "0.9");
  ::unlink(ppm.c_str());
  return made ? wdp : std::string();
}

struct Filter {
  decltype(&IF_SetFile) SetFile = nullptr;
  decltype(&IF_GetPageInfo) GetPageInfo = nullptr;
  decltype(&IF_LoadPage) LoadPage = nullptr;
  decltype(&IF_CloseFile) CloseFile = nullptr;
};

const Filter& filter() {
  static Filter f = [] {
    Filter table;
    void* lib = dlopen(PHOTOCODEC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return table;
    table.SetFile = reinterpret_cast<decltype(&IF_SetFile)>(dlsym(lib, "IF_SetFile"));
    table.GetPageInfo = reinterpret_cast<decltype(&IF_GetPageInfo)>(dlsym(lib, "IF_GetPageInfo"));
    table.LoadPage = reinterpret_cast<decltype(&IF_LoadPage)>(dlsym(lib, "IF_LoadPage"));
    table.CloseFile = reinterpret_cast<decltype(&IF_CloseFile)>(dlsym(lib, "IF_CloseFile"));
    return table;
  }();
  return f;
}

void BM_FilterLoadPage(benchmark::State& state) {
  const Filter& f = filter();
  std::string path = pictureFile(static_cast<int32_t>(state.range(0)));
  if (f.SetFile == nullptr || path.empty()) {
    state.SkipWithError("no filter library or no picture");
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    IF_HANDLE h = nullptr;
    IF_PageInfo info{};
    uint8_t* pixels = nullptr;
    int32_t size = 0;
    if (f.SetFile(path.c_str(), &h) != 0 || f.GetPageInfo(h, 0, &info) != 0 ||
        f.LoadPage(h, 0, &info, &pixels, &size) != 0) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(pixels[size - 1]);
    bytes += size;
    f.CloseFile(h);
  }
  state.SetBytesProcessed(bytes);
  ::unlink(path.c_str());
}

void BM_CodecAloneInProcess(benchmark::State& state) {
  std::string path = pictureFile(static_cast<int32_t>(state.range(0)));
  if (path.empty()) {
    state.SkipWithError("no picture");
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    PKImageDecode* decoder = nullptr;
    if (Failed(PKCodecFactory_CreateDecoderFromFile(path.c_str(), &decoder))) {
      state.SkipWithError("open failed");
      break;
    }
    decoder->guidPixFormat = GUID_PKPixelFormat24bppRGB;
    decoder->WMP.wmiI.bRGB = 1;
    I32 width = 0, height = 0;
    decoder->GetSize(decoder, &width, &height);
    U32 stride = static_cast<U32>(width) * 3;
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * height);
    PKRect rect{0, 0, width, height};
    if (Failed(decoder->Copy(decoder, &rect, pixels.data(), stride))) {
      state.SkipWithError("decode failed");
      decoder->Release(&decoder);
      break;
    }
    benchmark::DoNotOptimize(pixels.back());
    bytes += static_cast<int64_t>(pixels.size());
    decoder->Release(&decoder);
  }
  state.SetBytesProcessed(bytes);
  ::unlink(path.c_str());
}

BENCHMARK(BM_FilterLoadPage)->Arg(64)->Arg(1024)->Arg(3072)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecAloneInProcess)->Arg(64)->Arg(1024)->Arg(3072)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
