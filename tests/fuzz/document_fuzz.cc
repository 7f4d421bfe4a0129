// Documents: one target per row of the format table, made from the table,
// so that a format registered later gets its own. The bytes are opened with
// that row's format alone and read as the indexer reads them: every word
// with its fields through a word reader, and the items of a container level
// by level, each read the same way. One more target opens them through
// recognition.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_job_records.h"
#include "IMPORT/alphabet.h"
#include "IMPORT/import_file.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/import_search_report.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/viewer_table.h"
#include "IMPORT/word_reader.h"
#include "INDEX/field_name_table.h"
#include "INDEX/text_field_table.h"
#include "IO/open_mode.h"
#include "SEARCH/search_results_file.h"
#include "fuzz_target.h"

namespace fs = std::filesystem;

namespace {

// Every word of the open document, as the indexer takes them.
void readWords(ImportFile& file, const Alphabet& alphabet) {
  FieldNameTable names;
  TextFieldTable table;
  TextFieldRow row;
  std::strcpy(row.name, "Subject");
  std::strcpy(row.startMarker, "Subject:");
  std::strcpy(row.endMarker, "$$$");
  table.add(row);
  FieldTracker tracker(names, table, nullptr);
  WordReader reader(&file, &tracker, &alphabet);
  while (reader.readWords() != nullptr) {
  }
}

int32_t readItem(void* data, ImportFile* item, ContainerItemInfo*) {
  if (item != nullptr) readWords(*item, *static_cast<const Alphabet*>(data));
  return 0;
}

// The words of the document, then those of its items when it holds any.
// A document that cannot be read throws, as the indexer meets it.
void readDocument(ImportFile& file, const Alphabet& alphabet) {
  try {
    readWords(file, alphabet);
    CI items(&file, file.info().fileInfo.name, &alphabet);
    if (items.isContainer()) items.forEach(&readItem, const_cast<Alphabet*>(&alphabet), 1, nullptr);
  } catch (const ImportFileException&) {
  }
}

// Opens the source as the row's format alone; false when it refuses it.
bool openAs(ImportFile& file, std::unique_ptr<InputSourceEx> source, const ViewerRecord& row) {
  try {
    return source && file.openSourceAs(source.release(), row) == 0;
  } catch (const ImportFileException&) {
    return false;
  }
}

// A source over the bytes: in memory, or in a file for a format that reads
// its document by name.
std::unique_ptr<InputSourceEx> sourceOver(const uint8_t* data, size_t size, bool file, const char* name) {
  auto source = std::make_unique<InputSourceEx>();
  if (file) {
    const std::string path = lxfuzz::writeScratch(name, data, size);
    if (source->open(path.c_str()) != 0) return nullptr;
  } else {
    char* text = source->setMemoryText(static_cast<uint32_t>(size));
    if (text == nullptr) return nullptr;
    if (size > 0) std::memcpy(text, data, size);
    source->setName(name);
  }
  return source;
}

// From memory; a format that reads its document by name only (archives,
// mailboxes) has it from a file.
void fuzzFormat(const ViewerRecord& row, const uint8_t* data, size_t size) {
  Alphabet alphabet;
  ImportFile file(&alphabet);
  const bool byName = (row.info().flags & ViewerInfo::kSuspendFile) != 0;
  if (openAs(file, sourceOver(data, size, byName, "document"), row) ||
      (!byName && openAs(file, sourceOver(data, size, true, "document"), row)))
    readDocument(file, alphabet);
}

void fuzzRecognition(const uint8_t* data, size_t size) {
  std::unique_ptr<InputSourceEx> source = sourceOver(data, size, false, "document");
  if (!source) return;
  Alphabet alphabet;
  ImportFile file(&alphabet);
  try {
    if (file.openSource(source.release()) != 0) return;
  } catch (const ImportFileException&) {
    return;
  }
  readDocument(file, alphabet);
}

// "document-" and the row's name in lower case, letters and digits kept,
// the rest made dashes.
std::string targetName(const ViewerRecord& row) {
  std::string name = "document-";
  for (const char* p = row.info().name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (std::isalnum(c))
      name += static_cast<char>(std::tolower(c));
    else if (name.back() != '-')
      name += '-';
  }
  while (name.back() == '-') name.pop_back();
  return name;
}

const std::vector<std::string> kDocumentSeeds = {"tests/data", "tools/lxhscript/sample/docs"};

// A search report as the engine writes it: three documents indexed, the
// results file of a request and the report made from it.
std::vector<std::string> madeReport() {
  const std::string root = lxfuzz::scratchFolder() + "/report";
  const std::string docs = root + "/docs", index = root + "/index";
  const std::string results = root + "/found.srs", report = root + "/report.srs";
  fs::create_directories(docs);
  for (int d = 0; d < 3; ++d)
    std::ofstream(docs + "/doc" + std::to_string(d) + ".txt") << "harbour lighthouse " << d << "\nstorm over the harbour\n";
  lxhIndexJob job;
  std::snprintf(job.indexName, sizeof job.indexName, "%s", "Report");
  std::snprintf(job.indexPath, sizeof job.indexPath, "%s", index.c_str());
  std::snprintf(job.toAdd.dir, sizeof job.toAdd.dir, "%s", docs.c_str());
  job.create = job.add = 1;
  job.addToLibrary = 0;
  int16_t r = 5;
  lxhsDoIndexJob(&job, &r);
  const std::string list = index + std::string(2, '\0');
  lxhSearchJob search;
  std::snprintf(search.request, sizeof search.request, "%s", "harbour or storm");
  search.indexesToSearch = list.data();
  search.action.searchIndexes = 1;
  std::snprintf(search.output.resultsName, sizeof search.output.resultsName, "%s", results.c_str());
  if (r == 0) lxhsDoSearchJob(&search, &r);
  SearchResultsFile file;
  if (r != 0 || file.open(results.c_str(), kOpenRead) != 0) {
    std::fprintf(stderr, "lxfuzz: no search report was made\n");
    return {};
  }
  file.makeReport(report.c_str(), 30, nullptr, 0);
  file.close();
  return {lxfuzz::readBytes(report)};
}

const lxfuzz::Registration formats([] {
  std::vector<lxfuzz::Target> out;
  std::set<std::string> named;
  // One target for rows of the same name (a format registered twice).
  for (const ViewerRecord* row = ViewerTable::instance().first(); row; row = row->next()) {
    const std::string name = targetName(*row);
    if (!named.insert(name).second) continue;
    const bool report = row->info().typeId == ImportSearchReport::kTypeId;
    out.push_back({name, [row](const uint8_t* d, size_t n) { fuzzFormat(*row, d, n); }, kDocumentSeeds,
                   report ? &madeReport : nullptr});
  }
  return out;
});

const lxfuzz::Registration recognition("recognition", &fuzzRecognition, kDocumentSeeds);

}  // namespace
