// Test pictures for the filter's tests: simple pictures made in memory,
// written as PPM or BMP, and turned into HD Photo files by the codec's own
// command-line encoder (or decoded by its decoder) so that the filter is
// checked against an independent implementation of the format.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OBJECTS/le_coding.h"

extern char** environ;

namespace lxtest {

// An RGB picture, 3 bytes a pixel, top row first.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;

  const uint8_t* row(int32_t y) const { return rgb.data() + static_cast<size_t>(y) * width * 3; }
};

// Smooth ramps in every channel, which a lossy codec keeps close.
inline Picture gradientPicture(int32_t width, int32_t height) {
  Picture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* px = p.rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
      px[0] = static_cast<uint8_t>(40 + 170 * x / (width > 1 ? width - 1 : 1));
      px[1] = static_cast<uint8_t>(30 + 180 * y / (height > 1 ? height - 1 : 1));
      px[2] = static_cast<uint8_t>(200 - 150 * (x + y) / (width + height));
    }
  return p;
}

inline void writeBinary(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// P6 with maxval 255.
inline void writePpm(const std::string& path, const Picture& p) {
  std::string bytes = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
  bytes.append(reinterpret_cast<const char*>(p.rgb.data()), p.rgb.size());
  writeBinary(path, bytes);
}

// Reads a P6 file with maxval 255; an empty picture when it is not one.
inline Picture readPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int32_t w = 0, h = 0, maxval = 0;
  if (!(in >> magic >> w >> h >> maxval) || magic != "P6" || maxval != 255 || w <= 0 || h <= 0)
    return {};
  in.get();
  Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  if (!in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size())))
    return {};
  return p;
}

// A 24-bit BMP: blue, green, red order, bottom row first, rows padded to 4
// bytes; pixelsPerMeter gives its resolution.
inline void writeBmp(const std::string& path, const Picture& p, int32_t pixelsPerMeter) {
  const uint32_t pitch = (static_cast<uint32_t>(p.width) * 3 + 3) & ~3u;
  const uint32_t pixelBytes = pitch * static_cast<uint32_t>(p.height);
  std::vector<uint8_t> b(54 + pixelBytes, 0);
  b[0] = 'B';
  b[1] = 'M';
  lx::putU32(&b[2], static_cast<uint32_t>(b.size()));
  lx::putU32(&b[10], 54);
  lx::putU32(&b[14], 40);
  lx::putI32(&b[18], p.width);
  lx::putI32(&b[22], p.height);
  lx::putU16(&b[26], 1);
  lx::putU16(&b[28], 24);
  lx::putU32(&b[34], pixelBytes);
  lx::putI32(&b[38], pixelsPerMeter);
  lx::putI32(&b[42], pixelsPerMeter);
  for (int32_t y = 0; y < p.height; ++y) {
    uint8_t* out = &b[54 + static_cast<size_t>(p.height - 1 - y) * pitch];
    const uint8_t* in = p.row(y);
    for (int32_t x = 0; x < p.width; ++x) {
      out[3 * x] = in[3 * x + 2];
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x];
    }
  }
  writeBinary(path, std::string(b.begin(), b.end()));
}

// Runs a program without a shell; its exit status, or -1.
inline int runProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Encodes a BMP or PPM file with the codec's tool; quality "" is lossless.
inline bool encodeWithTool(const std::string& input, const std::string& output,
                           const std::string& quality = "") {
  std::vector<std::string> args = {JXR_ENC_APP, "-i", input, "-o", output};
  if (!quality.empty()) {
    args.push_back("-q");
    args.push_back(quality);
  }
  return runProgram(args) == 0;
}

// Decodes an HD Photo file with the codec's tool into a PPM picture.
inline Picture decodeWithTool(const std::string& input, const std::string& ppmPath) {
  if (runProgram({JXR_DEC_APP, "-i", input, "-o", ppmPath}) != 0) return {};
  return readPpm(ppmPath);
}

// The largest difference of one byte between two equally long buffers.
inline int maxDifference(const uint8_t* a, const uint8_t* b, size_t n) {
  int worst = 0;
  for (size_t i = 0; i < n; ++i) {
    int d = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    if (d > worst) worst = d;
  }
  return worst;
}

// How far the codec may move a byte of a smooth picture at the default
// quality; lossless files must match exactly.
constexpr int kLossyTolerance = 12;

}  // namespace lxtest
