// Bases that turn a format class into a viewer handle: GenericViewer for
// formats that deliver a text stream, GenericContainer for formats that
// hold other documents. The handle is the object's address; every thunk
// checks that it names a live object of its class before using it.
#pragma once

#include <cstdint>

#include "API/file_info.h"
#include "API/lxh_error_handler.h"
#include "API/lxh_input_source.h"
#include "API/text_block.h"
#include "IMPORT/buffered_isource.h"
#include "IMPORT/viewer_info.h"
#include "OBJECTS/xstring.h"

class GenericViewer {
 public:
  static constexpr uint32_t kTag = 0x12345678;
  static constexpr uint32_t kBlockSize = 32000;

  GenericViewer(lxhInputSource* source, const char* typeName, uint32_t typeId);
  virtual ~GenericViewer();
  GenericViewer(const GenericViewer&) = delete;
  GenericViewer& operator=(const GenericViewer&) = delete;

  virtual void getFileInfo(FileInfo* info);
  virtual void readBlock(TextBlock* block) = 0;         // the next block
  virtual void restart(TextPosition* position) = 0;   // back to a position

  // Sets the four viewer functions to the thunks and the block size 32000.
  static void fillViewerInfo(ViewerInfo* info);
  // The live viewer behind a handle, or null.
  static GenericViewer* fromHandle(void* handle);

 protected:
  FileInfo fileInfo_;                 // of the document
  lxhErrorHandler errors_{20, 4096};
  lxhErrorHandler* errorsInUse_;      // errors_ unless replaced

 private:
  static void destroyThunk(void* handle);
  static void fileInfoThunk(void* handle, FileInfo* info);
  static void readThunk(void* handle, TextBlock* block);
  static void seekThunk(void* handle, TextPosition* position);

  uint32_t tag_ = kTag;
  TextBlock cache_;              // the first block, kept for a restart at 0
  char* cacheBuffer_;            // kBlockSize bytes, owned
  int32_t counter_ = -1;         // blocks delivered since a restart, -1 none
  char typeName_[40] = {};
  uint32_t typeId_;
  TextPosition lastPosition_;    // last restart asked for
};

class GenericContainer {
 public:
  static constexpr uint32_t kTag = 0x888999;

  explicit GenericContainer(lxhInputSource* source);
  virtual ~GenericContainer();
  GenericContainer(const GenericContainer&) = delete;
  GenericContainer& operator=(const GenericContainer&) = delete;

  virtual void getFileInfo(FileInfo* info);
  virtual int32_t getCount() { return -1; }
  virtual int32_t getFirst(ContainerItemInfo* info) = 0;
  virtual int32_t getNext(ContainerItemInfo* info) = 0;
  virtual int32_t getInfoByName(const char* name, ContainerItemInfo* info) = 0;
  virtual int32_t getInfoByIndex(uint32_t index, ContainerItemInfo* info) = 0;
  virtual int32_t extractToFile(ContainerItemInfo* info, const char* fileName) = 0;
  virtual int32_t extractToMem(ContainerItemInfo* info, void* buffer, uint32_t size) = 0;

  // Sets destroyViewer, getFileInfo and the container functions to thunks.
  static void fillViewerInfo(ViewerInfo* info);

 protected:
  FileInfo fileInfo_;  // of the container

 private:
  static GenericContainer* fromHandle(void* handle);
  uint32_t tag_ = kTag;
};

// The viewer of plain text files ("Ansi", "Ascii"): blocks of whole lines.
class AnsiFileParser : public GenericViewer {
 public:
  AnsiFileParser(lxhInputSource* source, const char* typeName, uint32_t typeId);
  void readBlock(TextBlock* block) override;
  void restart(TextPosition* position) override;

 private:
  XString line_{32000};    // one line of the document
  BufferedISource reader_;  // over the document
  uint32_t size_;           // the document's size
  bool pending_ = false;    // line_ holds a line read but not yet delivered
  int32_t pendingStart_ = 0;  // where that line starts
};
