// Bases that turn a format class into a viewer handle: GenericViewer for
// formats that deliver a text stream, GenericContainer for formats that
// hold other documents. The handle is the object's address; every thunk
// checks that it names a live object of its class before using it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "API/file_info.h"
#include "API/lxh_error_handler.h"
#include "API/lxh_input_source.h"
#include "API/text_block.h"
#include "API/viewer_info.h"
#include "IMPORT/buffered_isource.h"
#include "OBJECTS/ansi_text_decoder.h"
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
  virtual void readBlock(TextBlock* block) = 0;      // the next block
  virtual void restart(TextPosition* position) = 0;  // back to a position

  // Sets the four viewer functions to the thunks and the block size 32000.
  static void fillViewerInfo(ViewerInfo* info);
  // The live viewer behind a handle, or null.
  static GenericViewer* fromHandle(void* handle);

 protected:
  FileInfo fileInfo_;  // of the document
  lxhErrorHandler errors_{20, 4096};
  lxhErrorHandler* errorsInUse_;  // errors_ unless replaced

 private:
  static void destroyThunk(void* handle);
  static void fileInfoThunk(void* handle, FileInfo* info);
  static void readThunk(void* handle, TextBlock* block);
  static void seekThunk(void* handle, TextPosition* position);

  uint32_t tag_ = kTag;
  TextBlock cache_;       // the first block, kept for a restart at 0
  char* cacheBuffer_;     // kBlockSize bytes, owned
  int32_t counter_ = -1;  // blocks delivered since a restart, -1 none
  char typeName_[40] = {};
  uint32_t typeId_;
  TextPosition lastPosition_;  // last restart asked for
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
  // How far the items read so far reach into the container's file, 0 to
  // 1000; -1 when the container cannot tell.
  virtual int32_t getProgress() { return -1; }

  // Sets destroyViewer, getFileInfo and the container functions to thunks.
  static void fillViewerInfo(ViewerInfo* info);
  // getProgress of the live container behind a handle; -1 for any other handle.
  static int32_t progressOf(void* handle);

 protected:
  FileInfo fileInfo_;  // of the container

 private:
  static GenericContainer* fromHandle(void* handle);
  uint32_t tag_ = kTag;
};

// The viewer of plain text files ("Ansi", "Ascii"): blocks of whole lines.
// A line longer than the line buffer, or than a whole block, comes in parts
// on consecutive blocks, each cut after a blank where it has one, so that
// every word arrives whole. "Ansi" text is read through an AnsiTextDecoder
// a block at a time, so a UTF-8 document comes out in Windows-1252; "Ascii"
// (OEM) text passes as it is. A block's position is the file's byte
// position of its first line, with the decoder's mode in effect there in
// the position's third word.
class AnsiFileParser : public GenericViewer {
 public:
  static constexpr uint32_t kLineBuffer = 32000;

  AnsiFileParser(lxhInputSource* source, const char* typeName, uint32_t typeId);
  void readBlock(TextBlock* block) override;
  void restart(TextPosition* position) override;

 private:
  // Reads on in the current line until it ends or the line buffer is full.
  void topUp();
  // The length of line_'s first n bytes cut after their last blank (n when
  // they hold none).
  uint32_t cutAfterBlank(uint32_t n) const;

  std::string line_;          // what is read of the current line and not yet delivered
  BufferedISource reader_;    // over the document
  int64_t size_;              // the document's size
  bool pending_ = false;      // a line is being delivered
  bool lineEnds_ = false;     // line_ runs to the line's end
  int64_t pendingStart_ = 0;  // where line_ starts in the document
  AnsiTextDecoder decoder_;   // the document's text to engine text
  std::vector<uint8_t> raw_;  // the part of a block's lines decoded from a copy
};
