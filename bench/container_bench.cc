// Containers against the tools that take them apart, in one run:
//   - the corpus zipped, walked with CI::forEach reading every item's text
//     through the engine's own format recognition, against `unzip -p`;
//   - the corpus joined into one mailbox by "From " lines, split by the
//     rules of fileseg.dat and walked the same way, against `csplit`.
// Beside them, each walk with its items opened but not read, and the corpus
// files read as plain files the same way: what the walks cost beyond reading
// their items' text. Each figure is given in wall
// seconds and in processor seconds (user + system), the latter steadier on
// a shared machine.
//   usage: container_bench CORPUS_FOLDER [WORK_FOLDER]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "API/lxh_api.h"
#include "API/lxh_init_info.h"
#include "IMPORT/import_file.h"
#include "IMPORT/text_format.h"

namespace {

namespace fs = std::filesystem;

struct Timing {
  double wall = 0;
  double cpu = 0;
};

double cpuSeconds(int who) {
  struct rusage u;
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Times fn in wall seconds and in the processor seconds of who.
template <typename Fn>
Timing timed(int who, Fn fn) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = cpuSeconds(who);
  fn();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpuSeconds(who) - cpu};
}

Timing timeCommand(const std::string& command) {
  return timed(RUSAGE_CHILDREN, [&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  });
}

struct Walk {
  bool readText = true;  // false: items are opened but not read
  int64_t items = 0;
  int64_t itemBytes = 0;  // the items' own sizes
  int64_t textBytes = 0;  // the text read from them
};

void readText(ImportFile& file, Walk& walk) {
  TextLine line;
  while (file.readBlock(&line) != -1) walk.textBytes += line.length;
}

int32_t readItem(void* data, ImportFile* file, ContainerItemInfo* item) {
  auto* walk = static_cast<Walk*>(data);
  if (!file) return 0;
  ++walk->items;
  walk->itemBytes += item->info.size;
  if (walk->readText) readText(*file, *walk);
  return 0;
}

// Opens the container through the engine's recognition and reads every
// item's text.
bool walkContainer(const std::string& path, Walk& walk, Timing& timing) {
  bool ok = false;
  timing = timed(RUSAGE_SELF, [&] {
    ImportFile file(nullptr);
    if (file.open(path.c_str()) != 0) {
      std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), file.errorText().text());
      return;
    }
    CI items(&file, path.c_str(), nullptr);
    if (!items.isContainer()) {
      std::fprintf(stderr, "%s was not taken as a container (%s)\n", path.c_str(), file.getTypeName());
      return;
    }
    items.forEach(&readItem, &walk, 1, nullptr);
    ok = true;
  });
  return ok;
}

Timing readFolder(const std::string& folder, Walk& walk) {
  return timed(RUSAGE_SELF, [&] {
    ImportFile file(nullptr);
    for (const auto& e : fs::directory_iterator(folder)) {
      if (!e.is_regular_file() || file.open(e.path().c_str()) != 0) continue;
      ++walk.items;
      walk.itemBytes += static_cast<int64_t>(e.file_size());
      readText(file, walk);
      file.close();
    }
  });
}

void line(const char* what, double mb, const Timing& t) {
  std::printf("  %-22s %7.3f s %7.1f MB/s   cpu %7.3f s %7.1f MB/s\n", what, t.wall, mb / t.wall, t.cpu, mb / t.cpu);
}

void report(const char* what, const Walk& walk, const Timing& ours, const Timing& unread, const Timing& peer,
            const char* peerName, const Timing& plain) {
  const double mb = static_cast<double>(walk.itemBytes) / 1e6;
  std::printf("%s: %lld items, %.1f MB, text read %.1f MB\n", what, static_cast<long long>(walk.items), mb,
              static_cast<double>(walk.textBytes) / 1e6);
  line("engine walk", mb, ours);
  line("  items not read", mb, unread);
  line(peerName, mb, peer);
  line("corpus as plain files", mb, plain);
  std::printf("  engine / %s MB/s: wall %.2f, cpu %.2f; items not read: wall %.2f, cpu %.2f\n", peerName,
              peer.wall / ours.wall, peer.cpu / ours.cpu, peer.wall / unread.wall, peer.cpu / unread.cpu);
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

  Walk zipWalk, mboxWalk, plainWalk, zipUnread, mboxUnread;
  zipUnread.readText = mboxUnread.readText = false;
  Timing zipOurs, mboxOurs, zipOpened, mboxOpened;
  const bool zipOk = walkContainer(zip, zipWalk, zipOurs) && walkContainer(zip, zipUnread, zipOpened);
  const Timing unzip = timeCommand("unzip -p '" + zip + "' > /dev/null");
  const bool mboxOk = walkContainer(mbox, mboxWalk, mboxOurs) && walkContainer(mbox, mboxUnread, mboxOpened);
  const Timing csplit = timeCommand("cd '" + work + "/split' && csplit -s -z -n 6 '" + mbox + "' '/^From /' '{*}'");
  const Timing plain = readFolder(corpus, plainWalk);
  if (zipOk) report("zip", zipWalk, zipOurs, zipOpened, unzip, "unzip -p", plain);
  if (mboxOk) report("mbox", mboxWalk, mboxOurs, mboxOpened, csplit, "csplit", plain);

  lxhsDoShutDown(&r);
  fs::remove_all(work);
  return zipOk && mboxOk ? 0 : 1;
}
