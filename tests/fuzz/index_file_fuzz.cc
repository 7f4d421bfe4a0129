// Index files: a small sound index is made once; each target puts the
// bytes in place of one of its files in a fresh copy, then opens the copy,
// lists its documents, runs a fixed set of requests, lists its words and
// verifies it. A damaged index must be refused with an error: never a
// crash, a hang or an unbounded allocation.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_index_api.h"
#include "API/lxh_index_info.h"
#include "API/lxh_job_records.h"
#include "API/lxh_search_notification_item.h"
#include "INDEX/index_verify_task.h"
#include "INDEX/text_db.h"
#include "IO/index_info.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/index_dumper.h"
#include "fuzz_target.h"

namespace fs = std::filesystem;

namespace {

const char* const kRequests[] = {"harbour", "lighthouse and storm", "harbour or ka*", "storm w/5 harbour",
                                 "quiet harbour", "l?ght*", "subject contains (tide)", "harbour and not storm"};

// The sound index, made on first use. An open of a damaged index is tried
// again as one that is being written (seven times, a quarter second apart):
// here without the waits, which would only add up to the time limit.
const std::string& soundIndex() {
  static const std::string index = [] {
    lx::setIndexSleep([](int32_t) {});
    const std::string docs = lxfuzz::scratchFolder() + "/sound-docs";
    const std::string folder = lxfuzz::scratchFolder() + "/sound-index";
    fs::create_directories(docs);
    // The master noise list, which the index takes a copy of. Its words are
    // not in the documents, so the other files stay as they were without it.
    std::ofstream(std::string(lx::privateDirectory()) + "/LEXHOUND.NOI") << "whereupon\r\nyonder\r\n";
    for (int d = 0; d < 6; ++d) {
      std::ofstream out(docs + "/doc" + std::to_string(d) + ".txt");
      out << "Subject: tide " << d << "\nharbour lighthouse storm\n";
      for (int i = 0; i < 40; ++i) out << "ka" << (i * 7 + d) % 23 << " lo" << i % 5 << (i % 9 ? " " : "\n");
      out << (d % 2 ? "quiet harbour evening\n" : "storm over the harbour\n");
    }
    lxhIndexJob job;
    std::snprintf(job.indexName, sizeof job.indexName, "%s", "Fuzz");
    std::snprintf(job.indexPath, sizeof job.indexPath, "%s", folder.c_str());
    std::snprintf(job.toAdd.dir, sizeof job.toAdd.dir, "%s", docs.c_str());
    job.create = 1;
    job.add = 1;
    job.addToLibrary = 0;
    int16_t r = 5;
    lxhsDoIndexJob(&job, &r);
    if (r != 0) std::fprintf(stderr, "lxfuzz: the sound index was not made (%d)\n", r);
    return folder;
  }();
  return index;
}

std::string fileOf(const std::string& index, uint32_t type) {
  XString name(600);
  TextDB::makeFileName(index.c_str(), type, name);
  return name.text();
}

void search(const std::string& index, const char* request) {
  const std::string list = index + std::string(2, '\0');
  RetrievedFileTableOwner table(20);
  lxhSearchJob job;
  std::snprintf(job.request, sizeof job.request, "%s", request);
  job.indexesToSearch = list.data();
  job.action.searchIndexes = 1;
  job.output.listingFlags = lxhSearchJob::kResultsInMemory;
  job.resultsBuffer = &table;
  job.maxFilesToRetrieve = 20;
  int16_t r = 5;
  lxhsDoSearchJob(&job, &r);
}

void useIndex(const std::string& index) {
  lxhIndexInfo info;
  int16_t r = 5;
  lxhsGetIndexInfo(index.c_str(), &info, &r);
  if (void* handle = IndexOpen(index.c_str(), kIndexOpenRead)) {
    for (uint32_t id = 1; id <= 12; ++id) {
      lxhSearchNotificationItem item;
      IndexGetDocInfo(handle, id, &item);
    }
    lxhSearchNotificationItem item;
    IndexGetDocInfoByName(handle, "doc3.txt", &item);
    IndexClose(handle);
  }
  for (const char* request : kRequests) search(index, request);
  IndexDumper dumper;
  if (dumper.open(index.c_str()) == 0) {
    std::ostringstream out;
    dumper.showIndexInfo(out);
    dumper.listFiles("*", out);
    dumper.listWords("*", out);
    dumper.close();
  }
  IndexVerifyTask verifier;
  verifier.verify(nullptr, index.c_str());
}

void fuzzIndexFile(uint32_t type, const uint8_t* data, size_t size) {
  const std::string& sound = soundIndex();
  const std::string copy = lxfuzz::scratchFolder() + "/index";
  std::error_code e;
  fs::remove_all(copy, e);
  fs::copy(sound, copy, fs::copy_options::recursive, e);
  {
    std::ofstream out(fileOf(copy, type), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  useIndex(copy);
}

struct Component {
  const char* name;
  uint32_t type;
};

const Component kComponents[] = {
    {"index-record-file", ixfDocFile},   {"index-record-index", ixfDocIndex}, {"index-key-file", ixfKeyFile},
    {"index-reference-lists", ixfRefs}, {"index-header", ixfInfo},           {"index-lock-record", ixfLock},
    {"index-update-record", ixfUpdateRecord}, {"index-noise-list", ixfNoise}, {"index-alphabet", ixfAlphabet},
    {"index-options", ixfOptions}};

const lxfuzz::Registration components([] {
  std::vector<lxfuzz::Target> out;
  for (const Component& c : kComponents) {
    const uint32_t type = c.type;
    out.push_back({c.name, [type](const uint8_t* d, size_t n) { fuzzIndexFile(type, d, n); }, {},
                   [type] { return std::vector<std::string>{lxfuzz::readBytes(fileOf(soundIndex(), type))}; }});
  }
  return out;
});

}  // namespace
