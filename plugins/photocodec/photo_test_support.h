// Test pictures for the filter's tests: simple pictures made in memory,
// written as PNM or BMP, and turned into HD Photo files by the codec's own
// command-line encoder (or decoded by its decoder) so that the filter is
// checked against an independent implementation of the format; and the
// tools to damage such files where a test wants them damaged.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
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

// A grey (P5) or colour (P6) picture of 16-bit samples, most significant
// byte first, from one sample function of x, y and channel.
inline void writePnm16(const std::string& path, int32_t width, int32_t height, bool colour,
                       const std::function<uint16_t(int32_t, int32_t, int32_t)>& sample) {
  const int32_t channels = colour ? 3 : 1;
  std::string bytes =
      std::string(colour ? "P6\n" : "P5\n") + std::to_string(width) + " " + std::to_string(height) + "\n65535\n";
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      for (int32_t c = 0; c < channels; ++c) {
        uint16_t v = sample(x, y, c);
        bytes += static_cast<char>(v >> 8);
        bytes += static_cast<char>(v & 0xFF);
      }
  writeBinary(path, bytes);
}

// An 8-bit grey (P5) picture.
inline void writePgm(const std::string& path, const Picture& p) {
  std::string bytes = "P5\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
  for (size_t i = 0; i < p.rgb.size(); i += 3) bytes += static_cast<char>(p.rgb[i + 1]);
  writeBinary(path, bytes);
}

// Reads a P6 file with maxval 255; an empty picture when it is not one.
inline Picture readPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int32_t w = 0, h = 0, maxval = 0;
  if (!(in >> magic >> w >> h >> maxval) || magic != "P6" || maxval != 255 || w <= 0 || h <= 0) return {};
  in.get();
  Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  if (!in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()))) return {};
  return p;
}

// A 24-bit BMP: blue, green, red order, bottom row first, rows padded to 4
// bytes; pixelsPerMeter gives its resolution. With alpha, a 32-bit BMP whose
// fourth byte of a pixel is alpha(x, y).
inline void writeBmp(const std::string& path, const Picture& p, int32_t pixelsPerMeter,
                     const std::function<uint8_t(int32_t, int32_t)>& alpha = nullptr) {
  const uint32_t bytesPerPixel = alpha ? 4 : 3;
  const uint32_t pitch = (static_cast<uint32_t>(p.width) * bytesPerPixel + 3) & ~3u;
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
  lx::putU16(&b[28], static_cast<uint16_t>(8 * bytesPerPixel));
  lx::putU32(&b[34], pixelBytes);
  lx::putI32(&b[38], pixelsPerMeter);
  lx::putI32(&b[42], pixelsPerMeter);
  for (int32_t y = 0; y < p.height; ++y) {
    uint8_t* out = &b[54 + static_cast<size_t>(p.height - 1 - y) * pitch];
    const uint8_t* in = p.row(y);
    for (int32_t x = 0; x < p.width; ++x) {
      uint8_t* px = out + bytesPerPixel * x;
      px[0] = in[3 * x + 2];
      px[1] = in[3 * x + 1];
      px[2] = in[3 * x];
      if (alpha) px[3] = alpha(x, y);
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

// Encodes a BMP or PNM file with the codec's tool; quality "" is lossless.
// options are more of the tool's arguments.
inline bool encodeWithTool(const std::string& input, const std::string& output, const std::string& quality = "",
                           const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {JXR_ENC_APP, "-i", input, "-o", output};
  if (!quality.empty()) {
    args.push_back("-q");
    args.push_back(quality);
  }
  args.insert(args.end(), options.begin(), options.end());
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

// One directory entry of an HD Photo container.
struct ContainerEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t value = 0;  // the data itself when it fits 4 bytes, else its offset
};

// Takes an HD Photo file apart far enough to damage or extend its directory:
// the entries are edited in place, data is appended, and bytes() gives the
// file with a new directory after everything else.
class ContainerEditor {
 public:
  explicit ContainerEditor(std::string file) : m_file(std::move(file)) {
    const uint8_t* b = data();
    uint32_t at = lx::getU32(b + 4);
    uint16_t n = lx::getU16(b + at);
    for (uint16_t i = 0; i < n; ++i) {
      const uint8_t* e = b + at + 2 + 12 * i;
      m_entries.push_back({lx::getU16(e), lx::getU16(e + 2), lx::getU32(e + 4), lx::getU32(e + 8)});
    }
  }

  std::vector<ContainerEntry>& entries() { return m_entries; }
  ContainerEntry* find(uint16_t tag) {
    for (ContainerEntry& e : m_entries)
      if (e.tag == tag) return &e;
    return nullptr;
  }
  uint32_t value(uint16_t tag) { return find(tag) ? find(tag)->value : 0; }
  // Replaces the entry of the tag, or adds it.
  void set(const ContainerEntry& entry) {
    if (ContainerEntry* e = find(entry.tag))
      *e = entry;
    else
      m_entries.push_back(entry);
  }
  void remove(uint16_t tag) {
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(), [tag](const ContainerEntry& e) { return e.tag == tag; }),
        m_entries.end());
  }
  // Appends bytes after the file's end and answers their offset.
  uint32_t append(const std::string& bytes) {
    uint32_t at = static_cast<uint32_t>(m_file.size());
    m_file += bytes;
    return at;
  }
  // The file as it stands, bytes of the image header included.
  std::string& raw() { return m_file; }

  // The file with its entries, in tag order, as a new directory at the end.
  std::string bytes() const {
    std::string out = m_file;
    if (out.size() % 2) out += '\0';
    std::vector<ContainerEntry> sorted = m_entries;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ContainerEntry& a, const ContainerEntry& b) { return a.tag < b.tag; });
    uint8_t word[4];
    lx::putU32(word, static_cast<uint32_t>(out.size()));
    out.replace(4, 4, reinterpret_cast<const char*>(word), 4);
    std::string dir(2 + 12 * sorted.size() + 4, '\0');
    uint8_t* d = reinterpret_cast<uint8_t*>(dir.data());
    lx::putU16(d, static_cast<uint16_t>(sorted.size()));
    for (size_t i = 0; i < sorted.size(); ++i) {
      uint8_t* e = d + 2 + 12 * i;
      lx::putU16(e, sorted[i].tag);
      lx::putU16(e + 2, sorted[i].type);
      lx::putU32(e + 4, sorted[i].count);
      lx::putU32(e + 8, sorted[i].value);
    }
    return out + dir;
  }

 private:
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(m_file.data()); }

  std::string m_file;                     // the file, with data appended
  std::vector<ContainerEntry> m_entries;  // the directory being built
};

// Sets width bits (up to 32) at bit `bit` after byte `at`, most significant
// bit first, as the image header lays out its fields.
inline void setBits(std::string& file, size_t at, size_t bit, int width, uint32_t value) {
  for (int i = 0; i < width; ++i) {
    size_t pos = at * 8 + bit + i;
    uint8_t mask = static_cast<uint8_t>(0x80 >> (pos % 8));
    char& c = file[pos / 8];
    if ((value >> (width - 1 - i)) & 1u)
      c = static_cast<char>(c | mask);
    else
      c = static_cast<char>(c & ~mask);
  }
}

// Runs work in a forked child with the faults' default actions and no
// output, and tells how it ended: its exit status, or 128 + the signal
// that ended it.
inline int childOutcome(const std::function<int()>& work) {
  pid_t pid = fork();
  if (pid == 0) {
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) signal(sig, SIG_DFL);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    _exit(work());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

}  // namespace lxtest
