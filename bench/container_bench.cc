// Containers against the tools that take them apart, in one run:
//   - the corpus zipped, walked with CI::forEach reading every item's text
//     through the engine's own format recognition, against `unzip -p`;
//   - the corpus joined into one mailbox by "From " lines, split by the
//     rules of fileseg.dat and walked the same way, against `csplit`.
// Prints bytes, seconds, MB/s and the ratio to each peer.
//   usage: container_bench CORPUS_FOLDER [WORK_FOLDER]
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_init_info.h"
#include "IMPORT/import_file.h"
#include "IMPORT/text_format.h"

namespace {

namespace fs = std::filesystem;

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double timeCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return seconds(start);
}

struct Walk {
  int64_t items = 0;
  int64_t itemBytes = 0;  // the items' own sizes
  int64_t textBytes = 0;  // the text read from them
};

int32_t readItem(void* data, ImportFile* file, ContainerItemInfo* item) {
  auto* walk = static_cast<Walk*>(data);
  if (!file) return 0;
  ++walk->items;
  walk->itemBytes += item->info.size;
  TextLine line;
  while (file->readBlock(&line) != -1) walk->textBytes += line.length;
  return 0;
}

// Opens the container through the engine's recognition and reads every
// item's text; the seconds it took.
double walkContainer(const std::string& path, Walk& walk) {
  const auto start = std::chrono::steady_clock::now();
  ImportFile file(nullptr);
  if (file.open(path.c_str()) != 0) {
    std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), file.errorText().text());
    return -1;
  }
  CI items(&file, path.c_str(), nullptr);
  if (!items.isContainer()) {
    std::fprintf(stderr, "%s was not taken as a container (%s)\n", path.c_str(), file.getTypeName());
    return -1;
  }
  items.forEach(&readItem, &walk, 1, nullptr);
  return seconds(start);
}

void report(const char* what, const Walk& walk, double ours, double peer, const char* peerName) {
  const double mb = static_cast<double>(walk.itemBytes) / 1e6;
  std::printf("%s: %lld items, %.1f MB, text read %.1f MB\n", what, static_cast<long long>(walk.items), mb,
              static_cast<double>(walk.textBytes) / 1e6);
  std::printf("  engine walk   %7.3f s  %7.1f MB/s\n", ours, mb / ours);
  std::printf("  %-12s  %7.3f s  %7.1f MB/s\n", peerName, peer, mb / peer);
  std::printf("  ratio engine/%s MB/s: %.2f\n", peerName, peer / ours);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: container_bench CORPUS_FOLDER [WORK_FOLDER]\n");
    return 2;
  }
  const std::string corpus = fs::absolute(argv[1]).string();
  const std::string work = argc > 2 ? fs::absolute(argv[2]).string() : "/tmp/container_bench";
  fs::remove_all(work);
  fs::create_directories(work + "/private");
  fs::create_directories(work + "/split");

  // The inputs: the corpus zipped, and joined into one mailbox.
  const std::string zip = work + "/corpus.zip", mbox = work + "/corpus.mbox";
  if (std::system(("cd '" + corpus + "' && zip -q -r '" + zip + "' .").c_str()) != 0) return 1;
  {
    std::ofstream out(mbox, std::ios::binary);
    int n = 0;
    for (const auto& e : fs::directory_iterator(corpus)) {
      if (!e.is_regular_file()) continue;
      out << "From bench-" << ++n << " Mon Jan  1 00:00:00 2001\n";
      std::ifstream in(e.path(), std::ios::binary);
      out << in.rdbuf() << "\n";
    }
  }
  std::ofstream(work + "/private/fileseg.dat") << "Lexhound File Splitting Rules\r\nMail,'From ',*.mbox,8\r\n";

  // The engine, with the unzip module from the build folder.
  lxhInitInfo init;
  std::snprintf(init.HomeDir, sizeof init.HomeDir, "%s", DUNZIP_MODULE_DIR);
  std::snprintf(init.WorkDir, sizeof init.WorkDir, "%s", (work + "/private").c_str());
  int16_t r = 0;
  lxhsDoInit(&init, &r);
  if (r != 0) {
    std::fprintf(stderr, "init failed: %d\n", r);
    return 1;
  }

  Walk zipWalk;
  const double zipOurs = walkContainer(zip, zipWalk);
  const double unzip = timeCommand("unzip -p '" + zip + "' > /dev/null");
  Walk mboxWalk;
  const double mboxOurs = walkContainer(mbox, mboxWalk);
  const double csplit = timeCommand("cd '" + work + "/split' && csplit -s -z -n 6 '" + mbox + "' '/^From /' '{*}'");
  if (zipOurs > 0) report("zip", zipWalk, zipOurs, unzip, "unzip -p");
  if (mboxOurs > 0) report("mbox", mboxWalk, mboxOurs, csplit, "csplit");

  lxhsDoShutDown(&r);
  fs::remove_all(work);
  return zipOurs > 0 && mboxOurs > 0 ? 0 : 1;
}
