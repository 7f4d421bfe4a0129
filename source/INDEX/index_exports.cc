/*
 * Exposes index access as plain functions over an opaque handle, which is a TextDB checked by
 * safeCast on each use. Lookups read into the database's own current document, and the caller's
 * record then points at that document's texts. Another lookup on the same handle can therefore
 * change what an earlier record shows, and closing the handle ends the life of those texts.
 * Failures come back as null or -1.
 */
#include "API/lxh_index_api.h"

#include "INDEX/doc_info.h"
#include "INDEX/text_db.h"
#include "IO/index_info.h"
#include "OBJECTS/debug_log.h"

namespace {

// Entry and exit lines of an export in the debug log.
class ExportTrail {
 public:
  explicit ExportTrail(const char* name) : name_(name) { debugLogString(name_, "..."); }
  // Logging from the destructor gives early returns their exit line too.
  ~ExportTrail() { debugLogString(name_, " Done"); }
  ExportTrail(const ExportTrail&) = delete;
  ExportTrail& operator=(const ExportTrail&) = delete;

 private:
  const char* name_;
};

void* openIndex(const char* indexDir, int32_t flags, uint32_t fileSet) {
  if (!indexDir || !*indexDir) return nullptr;
  uint32_t access = 0;
  if (flags & kIndexOpenWrite) access |= TextDB::kWrite;
  if (flags & kIndexOpenRead) access |= TextDB::kRead;
  // Sharing is the default: a caller has to ask for exclusive access, and flags of 0 still give
  // shared.
  if ((flags & kIndexOpenExclusive) == 0) access |= TextDB::kShared;
  auto* db = new TextDB;
  db->currentDoc();
  if (db->openAt(indexDir, access, fileSet) != 0) {
    delete db;
    return nullptr;
  }
  return db;
}

void fillItem(const DocInfo& doc, uint32_t docId, lxhSearchNotificationItem& item) {
  item.structSize = sizeof(lxhSearchNotificationItem);
  item.reserved1 = 0;
  item.fileName = doc.FileName.text();
  // An empty display name tells the caller that it equals the file name.
  item.displayName = doc.DisplayName.compare(doc.FileName) == 0 ? "" : doc.DisplayName.text();
  item.title = doc.Title.text();
  FileDate date;
  doc.modDate.toFileDate(&date);
  item.modified = date;
  item.wordCount = static_cast<int32_t>(doc.WordCount);
  item.size = static_cast<int32_t>(doc.FileSize);
  item.hitCount = 0;
  item.userFields = doc.UserFields.text();
  item.docId = static_cast<int32_t>(docId);
  item.reserved4 = 0;
}

}  // namespace

LXH_EXTERN_C void* IndexOpen(const char* indexDir, int32_t flags) {
  ExportTrail trail("IndexOpen");
  return openIndex(indexDir, flags, ixfFullOpen);
}

LXH_EXTERN_C void* IndexOpenDocInfo(const char* indexDir, int32_t flags) {
  ExportTrail trail("IndexOpenDocInfo");
  return openIndex(indexDir, flags, ixfDocOnly);
}

LXH_EXTERN_C void IndexClose(void* handle) {
  ExportTrail trail("IndexClose");
  // A handle that safeCast refuses, such as one closed before, ends here with nothing but the log
  // lines.
  TextDB* db = TextDB::safeCast(handle);
  if (!db) return;
  db->close(ixfAllFiles);
  delete db;
}

LXH_EXTERN_C int32_t IndexGetDocInfo(void* handle, uint32_t docId, lxhSearchNotificationItem* item) {
  ExportTrail trail("IndexGetDocInfo");
  TextDB* db = TextDB::safeCast(handle);
  if (!db || !item) return -1;
  DocInfo& doc = db->currentDoc();
  // A cancelled record can still be read by id, so it is refused here, after the read has
  // succeeded. The caller's item stays untouched on failure.
  if (db->getDocInfo(docId, doc, false) != 0 || doc.isCancelled()) return -1;
  fillItem(doc, docId, *item);
  return 0;
}

LXH_EXTERN_C int32_t IndexGetDocInfoByName(void* handle, const char* fileName, lxhSearchNotificationItem* item) {
  ExportTrail trail("IndexGetDocInfoByName");
  TextDB* db = TextDB::safeCast(handle);
  if (!db || !item || !fileName) return -1;
  DocInfo& doc = db->currentDoc();
  if (db->getDocInfoByName(doc, fileName) != 0) return -1;
  // The caller gave a name, so the id comes from the record that was found.
  fillItem(doc, doc.DocId, *item);
  return 0;
}

LXH_EXTERN_C int32_t IndexRenameDoc(void* handle, const char* oldName, const char* newName) {
  ExportTrail trail("IndexRenameDoc");
  TextDB* db = TextDB::safeCast(handle);
  if (!db || !oldName || !newName) return -1;
  return db->renameFile(oldName, newName);
}

// Opens the index once for the whole table and renames row by row; a failed row gets 0 and the
// loop goes on. The return value is the number of renamed rows, 0 for a null table, or -1 when the
// index cannot be opened, in which case the rows keep their old results.
LXH_EXTERN_C int32_t RenameDocs(const char* indexDir, RenameDocsEntry* table, int32_t count) {
  ExportTrail trail("RenameDocs");
  void* handle = IndexOpen(indexDir, kIndexOpenExclusive | kIndexOpenWrite | kIndexOpenRead);
  if (!handle) return -1;
  int32_t renamed = 0;
  for (int32_t i = 0; table && i < count; ++i) {
    table[i].result = IndexRenameDoc(handle, table[i].oldName, table[i].newName) == 0 ? 1 : 0;
    renamed += table[i].result;
  }
  IndexClose(handle);
  return renamed;
}
