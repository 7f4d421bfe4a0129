// Thumbnail stamps as the publisher makes them for a web page (SaveJpegStamp,
// 255 on the longer side), set against `gm convert -thumbnail 255x255` on the
// same files in the same run (a whole process each). The pictures are made
// first with `gm convert`: JPEG and GIF, 1 to 12 megapixels in turn. Prints
// the total seconds of each and the ratio.
//   usage: stamp_bench [PICTURES] [FOLDER]
// PICTURES defaults to 200; FOLDER (default a new one under /tmp) keeps the
// pictures between runs.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "publishing/thumbnail_stamps.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

bool run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 200;
  std::string folder = argc > 2 ? argv[2] : "";
  if (folder.empty()) {
    char pattern[] = "/tmp/stamp-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    folder = pattern;
  }
  std::vector<std::string> pictures;
  for (int i = 0; i < count; ++i) {
    const int megapixels = 1 + i % 12;
    const int width = static_cast<int>(1000 * std::sqrt(megapixels * 4.0 / 3.0) + 0.5);
    const int height = megapixels * 1000000 / width;
    const std::string path = folder + "/p" + std::to_string(i) + (i % 2 ? ".gif" : ".jpg");
    if (!exists(path) && !run({"gm", "convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                               "gradient:red-blue", "-swirl", "90", path})) {
      std::fprintf(stderr, "gm convert could not make %s\n", path.c_str());
      return 1;
    }
    pictures.push_back(path);
  }

  double ours = 0, tool = 0;
  int made = 0, madeByTool = 0;
  for (const std::string& picture : pictures) {
    const std::string stamp = picture + ".stamp.jpg", other = picture + ".gm.jpg";
    auto start = Clock::now();
    SaveJpegStamp(picture, stamp, 100000, 75000);  // bounded to 255 on the longer side
    ours += std::chrono::duration<double>(Clock::now() - start).count();
    made += exists(stamp);
    start = Clock::now();
    run({"gm", "convert", "-thumbnail", "255x255", picture, other});
    tool += std::chrono::duration<double>(Clock::now() - start).count();
    madeByTool += exists(other);
    unlink(stamp.c_str());
    unlink(other.c_str());
  }
  std::printf("pictures %d (JPEG and GIF, 1 to 12 megapixels) in %s\n", count, folder.c_str());
  std::printf("SaveJpegStamp            total %.2f s, %d stamps\n", ours, made);
  std::printf("gm convert -thumbnail    total %.2f s, %d stamps\n", tool, madeByTool);
  std::printf("ratio (ours / gm)        %.3f\n", tool > 0 ? ours / tool : 0.0);
  return made == count ? 0 : 1;
}
