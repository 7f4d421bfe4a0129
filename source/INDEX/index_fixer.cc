#include "INDEX/index_fixer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "INDEX/cancel_file.h"
#include "INDEX/doc_info.h"
#include "INDEX/index_file_swap.h"
#include "INDEX/index_job.h"
#include "INDEX/index_maker.h"
#include "INDEX/text_db.h"
#include "IO/file.h"
#include "IO/index_info.h"
#include "IO/io_file.h"
#include "IO/open_mode.h"
#include "IO/vlr_file.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/xstring.h"

namespace {

constexpr const char* kSignature = "Lexhound Index FInfo";

void componentPath(const char* folder, uint32_t type, PathName& out) {
  XString name(520);
  TextDB::makeFileName(folder, type, name);
  out.assign(name.text());
}

bool exists(const char* path) { return fileSize(path) >= 0; }

}  // namespace

IndexUpdateRecord::IndexUpdateRecord(TextDB& db, uint32_t f) : flags(f) {
  componentPath(db.directory(), ixfUpdateRecord, path);
  refsLength = db.refs().getLength();
  updates = static_cast<int32_t>(db.info().Updates);
  keyFileVersion = static_cast<int32_t>(db.info().KeyFileVersion);
  docCount = static_cast<int32_t>(db.info().DocCount);
  if (write(path.text()) != 0) debugLogString("Unable to write ", path.text());
}

IndexUpdateRecord::~IndexUpdateRecord() {
  if (keep || path.isBlank()) return;
  removeFile(path.text());
  if (!exists(path.text())) return;
  debugLogString("Unable to delete ", path.text());
  if (FILE* f = fopen(path.text(), "r+b")) {
    fwrite("++++++++++++", 1, 12, f);  // no longer begins with the signature
    fclose(f);
  }
  sleepMilliseconds(250);
  removeFile(path.text());
}

int IndexUpdateRecord::write(const char* name) const {
  IOFile f;
  if (f.open(name, kOpenWrite | kOpenCreate | kOpenTruncate) != 0) return -1;
  XString line(256);
  line.appendText(kSignature);
  line.appendFormatted(" %d %d %d %d %u\n", static_cast<int>(refsLength), static_cast<int>(updates),
                       static_cast<int>(keyFileVersion), static_cast<int>(docCount), flags);
  const int w = f.writeString(line.text());
  return f.close() == 0 && w == 0 ? 0 : -1;
}

int IndexUpdateRecord::read(const char* name) {
  path.assign(name ? name : "");
  IOFile f;
  if (f.open(path.text(), kOpenRead | kOpenEngineFile) != 0) return -1;
  char text[512] = {};
  const int32_t got = f.read(text, static_cast<int32_t>(sizeof text) - 1);
  f.close();
  if (got < 0) return -1;
  text[got < 0 ? 0 : got] = 0;
  const size_t n = strlen(kSignature);
  if (strncmp(text, kSignature, n) != 0) return -1;
  // The numbers may be split by blanks, tabs, carriage returns or line
  // feeds; a missing number reads as 0.
  const char* p = text + n;
  int32_t* fields[] = {&refsLength, &updates, &keyFileVersion, &docCount};
  for (int32_t* field : fields) {
    char* end = nullptr;
    *field = static_cast<int32_t>(strtol(p, &end, 10));
    p = end;
  }
  char* end = nullptr;
  flags = static_cast<uint32_t>(strtoul(p, &end, 10));
  return 0;
}

int IndexFixer::open(const char* indexFolder) {
  folder_.assign(indexFolder ? indexFolder : "");
  componentPath(folder_.text(), ixfUpdateRecord, recordPath_);
  componentPath(folder_.text(), ixfInfo, headerPath_);
  damaged_ = 0;
  record_.keep = 1;
  if (record_.read(recordPath_.text()) != 0) return -1;
  // Files rewritten in place cannot be taken back; those of a swap can, as
  // the old ones were only set aside.
  const bool swap = (record_.flags & IndexUpdateRecord::kSwappingFiles) != 0;
  if (((record_.flags & kNotReadable) != 0 && !swap) || record_.updates < 1) damaged_ = 1;
  IndexInfo header;
  if (header.read(headerPath_.text()) != 0) damaged_ = 1;
  return 0;
}

void IndexFixer::fixRefs() {
  if (record_.refsLength < 1) {
    damaged_ = 1;
    return;
  }
  PathName refs;
  componentPath(folder_.text(), ixfRefs, refs);
  File f;
  if (f.open(refs.text(), kOpenRead | kOpenWrite | kOpenEngineFile) != 0) {
    damaged_ = 1;
    return;
  }
  if (f.getLength() > record_.refsLength) f.truncate(record_.refsLength);
  f.close();
}

void IndexFixer::fixDocs() {
  PathName docs;
  componentPath(folder_.text(), ixfDocFile, docs);
  vlrFile file;
  if (file.openFile(docs.text(), kOpenRead | kOpenWrite, true) != 0) {
    damaged_ = 1;
    return;
  }
  if (record_.docCount >= 0 && file.getRecordCount() > record_.docCount + 1) file.truncateAfter(record_.docCount);

  // Old versions that the update had begun to cancel are valid again. An
  // entry stands for the ids from id - count to id.
  PathName cancel;
  componentPath(folder_.text(), ixfCancel, cancel);
  CancelFileReader in;
  if (in.open(cancel.text()) == 0) {
    CancelEntry entry;
    while (in.next(entry)) {
      const int64_t id = entry.id;
      if (id < 1) continue;
      for (int64_t d = id - (entry.subDocCount > 0 ? entry.subDocCount : 0); d <= id; ++d) {
        if (d < 1 || d > record_.docCount) continue;
        DocInfo doc;
        if (doc.read(file, static_cast<int32_t>(d)) != 0) continue;
        if (doc.CancelVer == 0 && !doc.isAborted) continue;
        doc.isAborted = false;
        doc.CancelVer = 0;
        doc.DocId = static_cast<uint32_t>(d);
        doc.write(file);
      }
    }
  }
  file.close();
}

void IndexFixer::fixIndexInfo() {
  debugLog("IndexFixer::fixIndexInfo...");
  IndexInfo header;
  if (header.read(headerPath_.text()) != 0) {
    damaged_ = 1;
    return;
  }
  debugLogNumber("Old keyFileVersion = ", static_cast<int32_t>(header.KeyFileVersion));
  header.KeyFileVersion = static_cast<uint32_t>(record_.keyFileVersion);
  header.Updates = static_cast<uint32_t>(record_.updates);
  header.DocCount = static_cast<uint32_t>(record_.docCount);
  header.SignatureOverridden = 0;
  debugLogNumber("New keyFileVersion = ", static_cast<int32_t>(header.KeyFileVersion));
  if (header.write(headerPath_.text()) != 0) damaged_ = 1;
  debugLog("IndexFixer::fixIndexInfo... Done");
}

int IndexFixer::fix(const char* indexFolder) {
  debugLog("IndexFixer::fix...");
  if (open(indexFolder) != 0) {
    debugLog("IndexFixer::fix aborted, read failed");
    return -1;
  }
  // A compression stopped while swapping its files: the old set goes back
  // before anything else is repaired.
  if ((record_.flags & IndexUpdateRecord::kSwappingFiles) != 0 &&
      IndexFileSwap::restore(IndexFileSwap::componentTargets(folder_.text())) != 0)
    damaged_ = 1;
  fixRefs();
  fixDocs();
  fixIndexInfo();
  if ((record_.flags & IndexUpdateRecord::kTempIndex) != 0) {
    PathName temp(folder_);
    temp.appendComponent("TMP");
    if (isDirectory(temp.text())) IndexMaker::deleteIndex(temp.text(), true);
  }
  if (damaged_) {
    // The record stays: it is the evidence, and writers stay refused.
    debugLog("IndexFixer::fix -- index damaged, update record kept");
    return -1;
  }
  removeFile(recordPath_.text());
  // The repair runs under the writer's lock, which the key-file check
  // would wait for in vain; the indexer checks the key files when it ends.
  appendHistory("Restored Index", folder_.text());
  debugLog("IndexFixer::fix... Done");
  return 0;
}

namespace {

std::unique_ptr<IndexRepair> makeFixer() { return std::make_unique<IndexFixer>(); }

// The index store repairs through the indexer's fixer.
[[maybe_unused]] const bool kRepairInstalled = (setIndexRepairMaker(&makeFixer), true);

}  // namespace
