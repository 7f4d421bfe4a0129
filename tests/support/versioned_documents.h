// A folder of small text documents whose words name each file and its
// version, for tests that update an index again and again and check what
// searches find against what the folder holds. Header only: include it from
// test programs that link the engine.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "API/dll_interface.h"
#include "API/lxh_api.h"
#include "API/lxh_error_handler.h"
#include "API/lxh_init_info.h"
#include "API/lxh_job_records.h"

namespace lxtest {

// The engine started on one folder as its private and home folder: 0 or
// the engine's result.
inline int16_t startEngineIn(const std::string& folder) {
  lxhInitInfo info;
  std::snprintf(info.WorkDir, sizeof info.WorkDir, "%s", folder.c_str());
  std::snprintf(info.HomeDir, sizeof info.HomeDir, "%s", folder.c_str());
  int16_t r = 7;
  lxhsDoInit(&info, &r);
  return r;
}
// Shuts the engine down, however often it was started.
inline void stopEngine() {
  while (dllInterface::current()) {
    int16_t r = 0;
    lxhsDoShutDown(&r);
  }
}

// Document n at version v reads
//   fN vV harbour
//   marker marker ...        (markerHits(n, v) times)
//   quiet harbour evening    (even versions) or loud storm (odd ones)
//   w12 w513 ...             kFiller words that no request asks for
// and is dated by its version, so that every change is seen as one.
class VersionedDocuments {
 public:
  static constexpr int kFiller = 400;
  explicit VersionedDocuments(std::string folder) : folder_(std::move(folder)) {}

  static std::string name(int n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "doc%03d.txt", n);
    return buffer;
  }
  // The version mod 32 can be told from the hit count of the marker.
  static int32_t markerHits(int, int v) { return 1 + v % 32; }
  static std::string text(int n, int v) {
    std::string t = "f" + std::to_string(n) + " v" + std::to_string(v) + " harbour\n";
    for (int i = 0; i < markerHits(n, v); ++i) t += "marker ";
    t += v % 2 == 0 ? "\nquiet harbour evening\n" : "\nloud storm\n";
    // Words no request asks for, so that storing a document takes a while.
    for (int i = 0; i < kFiller; ++i) t += "w" + std::to_string((n * 31 + v * 7 + i) % 997) + (i % 16 == 15 ? "\n" : " ");
    return t;
  }

  // Writes document n at version v; false when it could not.
  bool write(int n, int v) {
    const std::string path = folder_ + "/" + name(n);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << text(n, v);
      if (!out.flush()) return false;
    }
    const timespec when[2] = {{kEpoch + v * 4, 0}, {kEpoch + v * 4, 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), when, 0) != 0) return false;
    versions_[n] = v;
    history_[n].push_back(v);
    return true;
  }
  bool remove(int n) {
    versions_.erase(n);
    return std::remove((folder_ + "/" + name(n)).c_str()) == 0;
  }

  const std::string& folder() const { return folder_; }
  const std::map<int, int>& versions() const { return versions_; }  // document -> its version
  // Every version document n was ever written at.
  const std::vector<int>& history(int n) const {
    static const std::vector<int> none;
    const auto it = history_.find(n);
    return it == history_.end() ? none : it->second;
  }

 private:
  static constexpr time_t kEpoch = 1600000000;
  std::string folder_;
  std::map<int, int> versions_;
  std::map<int, std::vector<int>> history_;
};

// A request with the documents it must find, told from their number and version.
struct VersionedRequest {
  const char* request;
  const char* conditions;
  std::function<bool(int n, int v)> finds;
};

// Words, a phrase, AND, OR, a wildcard and a file condition.
inline const std::vector<VersionedRequest>& versionedRequests() {
  static const std::vector<VersionedRequest> requests = {
      {"marker", "", [](int, int) { return true; }},
      {"f7", "", [](int n, int) { return n == 7; }},
      {"quiet harbour", "", [](int, int v) { return v % 2 == 0; }},
      {"marker and v2", "", [](int, int v) { return v == 2; }},
      {"v1 or v3", "", [](int, int v) { return v == 1 || v == 3; }},
      {"f1*", "", [](int n, int) { return std::to_string(n)[0] == '1'; }},
      {"storm", "xfilter (name \"doc1*.txt\")", [](int n, int v) { return v % 2 == 1 && VersionedDocuments::name(n).rfind("doc1", 0) == 0; }},
  };
  return requests;
}

// What one search job found: its result, the error codes it reported (and
// the first one's text) and each document's file name (without its folder)
// with its hit count.
struct VersionedFound {
  int16_t result = -1;
  std::vector<int32_t> errors;
  std::string firstMessage;  // the text of the first error, if any
  std::map<std::string, int32_t> hits;
  bool reported(int32_t code) const {
    for (int32_t e : errors)
      if (e == code) return true;
    return false;
  }
  // Found something, or found nothing and said only that.
  bool answered() const {
    return result == 0 || (hits.empty() && errors.size() == 1 && errors[0] == kNothingFound);
  }
  static constexpr int32_t kNothingFound = 122;
};

inline VersionedFound searchVersioned(const std::string& index, const std::string& request,
                                      const std::string& conditions = "") {
  constexpr int32_t kMax = 4000;
  const std::string indexes = index + std::string(2, '\0');
  lxhErrorHandler errors(20, 4000);
  RetrievedFileTableOwner table(kMax);
  lxhSearchJob job;
  std::snprintf(job.request, sizeof job.request, "%s", request.c_str());
  std::snprintf(job.fileConditions, sizeof job.fileConditions, "%s", conditions.c_str());
  job.action.searchIndexes = 1;
  job.indexesToSearch = indexes.data();
  job.errorHandler = &errors;
  job.output.listingFlags = lxhSearchJob::kResultsInMemory;
  job.resultsBuffer = &table;
  job.maxFilesToRetrieve = kMax;
  VersionedFound found;
  lxhsDoSearchJob(&job, &found.result);
  for (int32_t i = 0; i < errors.count; ++i) found.errors.push_back(errors.codes[i]);
  if (errors.count > 0) found.firstMessage = errors.getMessage(0);
  for (int32_t i = 0; i < table.count; ++i) {
    const std::string path = table.item(i)->fileName;
    found.hits[path.substr(path.rfind('/') + 1)] = table.item(i)->hitCount;
  }
  return found;
}

// The names each request must find in the documents as they stand, with
// the marker's hit counts where the request is the marker alone.
inline std::map<std::string, int32_t> expectedFound(const VersionedDocuments& docs, const VersionedRequest& r) {
  std::map<std::string, int32_t> out;
  const bool counted = std::string(r.request) == "marker";
  for (const auto& [n, v] : docs.versions())
    if (r.finds(n, v)) out[VersionedDocuments::name(n)] = counted ? VersionedDocuments::markerHits(n, v) : -1;
  return out;
}

// found with the hit counts dropped where expected has none.
inline std::map<std::string, int32_t> comparable(const VersionedFound& found,
                                                 const std::map<std::string, int32_t>& expected) {
  std::map<std::string, int32_t> out = found.hits;
  for (auto& [name, hits] : out) {
    const auto it = expected.find(name);
    if (it != expected.end() && it->second < 0) hits = -1;
  }
  return out;
}

// Each request's documents with their hit counts, for comparing two indexes.
inline std::map<std::string, std::map<std::string, int32_t>> allFound(const std::string& index) {
  std::map<std::string, std::map<std::string, int32_t>> out;
  for (const VersionedRequest& r : versionedRequests())
    out[std::string(r.request) + " | " + r.conditions] = searchVersioned(index, r.request, r.conditions).hits;
  return out;
}

}  // namespace lxtest
