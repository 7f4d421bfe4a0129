// ImportFromViewer: a text-stream viewer's output read as plain text. The
// viewer's blocks come through an InputFromViewer; each block that carries a
// position becomes a word-map entry, so a bookmark can send the viewer back
// to the block instead of re-reading from the start.
// ImportRtfFromViewer: the output of viewers that write the engine's RTF
// (viewer flag 0x10), read by the RTF reader in its viewer dialect.
//
// Unmapped text is taken in runs from the input's buffer, not through
// nextByte (which a subclass therefore does not override).
//
// A word-map entry made here keeps the viewer position as: inputOffset =
// position word 0, reserved[0..7] = position words 1 and 2 (little-endian).
#pragma once

#include <cstdint>

#include "IMPORT/import_text.h"
#include "IMPORT/rtf_reader.h"
#include "IO/word_map_entry.h"

class InputFromViewer;
class ViewerRecord;
struct TextBlock;

class ImportFromViewer : public ImportText {
 public:
  // Character modes: 1 maps every character from the OEM to the ANSI code
  // page, 0 and 2 take them as they are.
  static int charModeFor(uint32_t viewerFlags);

  // Takes over input; the type name and id are the record's.
  ImportFromViewer(const ViewerRecord* record, InputFromViewer* input, int charMode);
  ~ImportFromViewer() override;

  int32_t getProgress() override;
  int getBookmark(WordMapEntry* entry) override;  // -1: only word-map entries resume
  void gotoBookmark(WordMapEntry* entry) override;
  int readNextBlock() override;
  void rewind() override;

  int charMode() const { return charMode_; }

 private:
  static void onBlock(void* data, TextBlock* block);
  void newBlock(const TextBlock& block);

  InputFromViewer* viewerInput_;  // the same object as input_
  int charMode_;
  WordMapEntry current_;  // entry of the latest positioned block
};

class ImportRtfFromViewer : public ImportFromViewer {
 public:
  // Takes over input; reads the type alias from the output's first bytes.
  ImportRtfFromViewer(const ViewerRecord* record, InputFromViewer* input);
  ~ImportRtfFromViewer() override;

  void gotoBookmark(WordMapEntry* entry) override;  // rewinds first
  int readNextBlock() override;
  void rewind() override;
  void getTypeAlias(XString& out) override;  // untouched without an alias

 private:
  RtfReader rtf_;
};
