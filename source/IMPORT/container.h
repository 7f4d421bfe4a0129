// Containers: documents that hold other documents (archives, mailboxes,
// split text files). The engine side of an open container viewer, the
// extraction of one item to memory or to a temporary file, and the importer
// that shows a container as one line per item, each line carrying a hidden
// link to its item.
//
// Temporary files are named "~LXX%4.4X.TMP" in the folder "XTMP" of the
// private folder, created exclusively so that two jobs never share one, and
// deleted when the ExtractedFile over them is closed.
#pragma once

#include <cstdint>

#include "API/lxh_input_source.h"
#include "API/text_block.h"
#include "API/viewer_info.h"
#include "IMPORT/import_base.h"
#include "IMPORT/input_source_ex.h"
#include "OBJECTS/path_name.h"

class ViewerRecord;

namespace lx {
// The largest item extracted to a file (1 GiB unless set); free disk space
// bounds it further.
int64_t extractionLimit();
void setExtractionLimit(int64_t bytes);
// A new temporary file of its own in the extraction folder, created empty
// and exclusively; -1 when none could be made. With readHandle the create's
// own handle, open for reading, is handed out there (the caller closes it);
// else it is closed.
int makeExtractionTempFile(PathName& out, int* readHandle = nullptr);
// Sets the name counter (for tests of the wrap).
void setTempNameCounter(uint32_t n);
// Writes an extracted item's bytes as the whole of the file (made when
// missing): 0, or -1 when it cannot be written.
int writeExtractedItem(const char* fileName, const char* data, int32_t size);
// Copies an item's text with its terminating zero into a caller's buffer of
// size bytes, as much of it as fits. 0.
int copyExtractedItem(void* buffer, uint32_t size, const char* text, int32_t length);

// The free space of an extraction folder that items are held against. The
// system is asked again for another folder, after a second, and once the
// items taken since the last answer reach a sixteenth of what was free, so
// a disk filling up still refuses an item before it is written.
class FreeSpaceGauge {
 public:
  static constexpr int64_t kFreshMs = 1000;
  // The free bytes to hold an item of size against (freeDiskSpaceBytes's
  // answer, -1 when unknown); the item counts as taken.
  int32_t freeFor(const char* folder, uint32_t size);

 private:
  PathName folder_;
  int32_t free_ = -1;      // the last answer
  int64_t taken_ = 0;      // bytes of items held against it since
  int64_t askedAtMs_ = 0;  // when, on the steady clock
};
}  // namespace lx

class ExtractedFile : public InputSourceEx {
 public:
  static constexpr uint32_t kMemoryLimit = 64000;  // items below go to memory

  ExtractedFile(uint32_t memorySize, const ContainerItemInfo& item);
  // Over a temporary file; with readHandle >= 0 (a read handle of it,
  // taken over and closed in any case) the file is not opened again.
  ExtractedFile(const char* tempFileName, const ContainerItemInfo& item, int readHandle = -1);
  ~ExtractedFile() override;

  char* getBuffer() { return memoryText(); }
  void getFileInfo(FileInfo& info) override;
  // Closes the source, then deletes a temporary file (only a name that
  // matches "*~LX*.TMP").
  void close() override;
  const PathName& tempName() const { return tempName_; }
  const ContainerItemInfo& item() const { return item_; }

 private:
  void setItem(const ContainerItemInfo& item);

  PathName tempName_;       // empty for memory extraction
  ContainerItemInfo item_;  // the item, names adjusted
};

class ContainerViewer {
 public:
  ContainerViewer(const ViewerRecord* record, void* handle);
  ~ContainerViewer();
  ContainerViewer(const ContainerViewer&) = delete;
  ContainerViewer& operator=(const ContainerViewer&) = delete;

  int32_t getCount();
  int32_t getFirst(ContainerItemInfo* info);
  int32_t getNext(ContainerItemInfo* info);
  int32_t getInfoByName(const char* name, ContainerItemInfo* info);
  int32_t getInfoByIndex(uint32_t index, ContainerItemInfo* info);
  // A new ExtractedFile of the item, or null (encrypted, empty, too large
  // for the disk or the limit, or the viewer failed).
  ExtractedFile* extractItem(ContainerItemInfo* info);
  void destroy();  // the viewer's destroyViewer once

  ImportFileInfo& fileInfo() { return fileInfo_; }
  int32_t ordinal() const { return ordinal_; }
  void* handle() const { return handle_; }

 private:
  ImportFileInfo fileInfo_;   // the container's own information
  int32_t count_ = -1;        // cached getCount
  int32_t ordinal_ = 0;       // of the current item
  ViewerInfo info_;           // copy of the registration
  void* handle_;              // the viewer handle
  lx::FreeSpaceGauge space_;  // of the extraction folder
  lxhInputSource source_;     // kept for the viewer interface
};

class ImportFromContainer : public ImportBase {
 public:
  ImportFromContainer(const ViewerRecord* record, void* handle);
  ~ImportFromContainer() override;

  static ImportFromContainer* safeCast(ImportBase* importer);
  ContainerViewer* getContainerViewer() { return viewer_; }

  int32_t getProgress() override;
  int getBookmark(WordMapEntry*) override { return -1; }
  void gotoBookmark(WordMapEntry*) override {}
  int readNextBlock() override;
  void markHits(CiteTable*) override {}
  int32_t getBlock(TextLine* line) override;
  void rewind() override;
  void close() override;
  int checkHeader() override { return viewer_ ? 0 : -1; }
  void setAlphabet(Alphabet*) override {}
  void setTextMetrics(TextMetrics*) override {}
  int32_t query(int32_t, intptr_t, int32_t) override { return -1; }
  void getTypeAlias(XString&) override {}
  void getTitle(XString* out) override;
  WordMap* getWordMap() override { return nullptr; }

  const ContainerItemInfo& currentItem() const { return item_; }

 private:
  const char* classTag_ = "ImportFromContainer";
  ContainerViewer* viewer_;  // owned
  ContainerItemInfo item_;   // the current item
  int32_t current_ = -1;     // its ordinal, -1 before the first
  bool atEnd_ = false;
};
