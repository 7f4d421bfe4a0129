/*
 * Indexes a folder, searches the new index for a word and tests the byte offset of each mapped hit
 * against the file itself. runMapHitsTest gives both jobs the address of one MapHitsCheck as
 * callback data. For a found document, onMessage maps the hits, rereads the word at each offset
 * and sets failed on a mismatch. The verdict is taken from that shared record at the end, so it
 * has to live as long as both jobs.
 */
#include "API/map_hits_check.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "OBJECTS/engine_dirs.h"

namespace {

struct MapHitsCheck {
  std::ostream* out;
  std::string word;
  bool failed = false;
  int32_t documents = 0;
};

bool sameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The casts keep bytes above 127 from reaching tolower as negative values, which it doesn't
  // accept.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

int32_t onMessage(void* data, ReportMessage* message) {
  auto* check = static_cast<MapHitsCheck*>(data);
  if (message->code != lxhReportFound || message->word2 == 0) return 0;
  const auto* item = reinterpret_cast<const lxhSearchNotificationItem*>(message->word2);
  ++check->documents;
  MapHitsJob job(*item);
  int16_t result = -1;
  lxhsMapHitsInFile(&job, const_cast<lxhSearchNotificationItem*>(item), &result);
  std::ifstream file(item->fileName ? item->fileName : "", std::ios::binary);
  for (int32_t i = 0; i < job.nTableEntries; ++i) {
    std::string read(check->word.size(), '\0');
    // A read that ran into the end of the file leaves the fail bit set, and with it the next seekg
    // would not move.
    file.clear();
    file.seekg(job.table[i].byteOffset);
    file.read(read.data(), static_cast<std::streamsize>(read.size()));
    // A hit 3 bytes before the end of the file yields 3 bytes for a 7-letter word; the shorter
    // string then differs in size and counts as a mismatch.
    read.resize(static_cast<size_t>(file.gcount()));
    // A failed mapping makes each of its table entries a mismatch, whatever was read.
    if (result != 0 || !sameNoCase(read, check->word)) {
      check->failed = true;
      *check->out << "Hit mismatch in " << item->fileName << " at " << job.table[i].byteOffset << " -- " << check->word
                  << " != " << read << "\n";
    }
  }
  return 0;
}

}  // namespace

int32_t runMapHitsTest(std::istream& in, std::ostream& out) {
  out << "Testing hit mapping\n";
  std::string folder, word;
  out << "Directory to index ";
  std::getline(in, folder);
  out << "Word to search for ";
  std::getline(in, word);
  MapHitsCheck check{&out, word};

  PrivateDirPath index("maphits.ix");
  lxhIndexJob indexJob;
  std::snprintf(indexJob.indexName, sizeof indexJob.indexName, "%s", "maphits");
  std::snprintf(indexJob.indexPath, sizeof indexJob.indexPath, "%s", index.text());
  std::snprintf(indexJob.toAdd.dir, sizeof indexJob.toAdd.dir, "%s", folder.c_str());
  indexJob.create = 1;
  indexJob.add = 1;
  indexJob.pReportCallBack = onMessage;
  indexJob.pReportData = &check;
  int16_t result = -1;
  lxhsDoIndexJob(&indexJob, &result);
  if (result != 0) {
    out << "Index job failed\n";
    check.failed = true;
  } else {
    // The list of index paths ends with an extra null. The job only points into this string, so it
    // has to stay alive until the search is over.
    const std::string indexes = std::string(index.text()) + std::string(2, '\0');
    lxhSearchJob search;
    std::snprintf(search.request, sizeof search.request, "%s", word.c_str());
    search.action.searchIndexes = 1;
    search.indexesToSearch = indexes.data();
    search.pReportCallBack = onMessage;
    search.pReportData = &check;
    lxhsDoSearchJob(&search, &result);
    if (result != 0) check.failed = true;
  }
  out << (check.failed ? "Map Hits Test FAILED\n" : "Map Hits Test PASSED\n");
  return check.failed ? -1 : 0;
}
