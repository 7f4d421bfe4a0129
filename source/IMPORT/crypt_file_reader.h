// CryptFileReader: the viewer of scrambled HTML files ("XHTML", type 231).
// Such a file is an HTML page whose bytes were shifted by shiftScramble
// with the file's own signature as the key; it reads like the plain page.
// The shift is obfuscation and hides nothing from anyone who has this code.
//
//   offset  length  content
//   0       8       the signature, kSignature (also the key)
//   8       rest    the page, byte i shifted as byte i of a text scrambled
//                   whole (the key walked backwards from its last byte)
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "IMPORT/generic_viewer.h"
#include "IMPORT/html_reader.h"
#include "IMPORT/lxh_input_source_reader.h"

// The page behind the signature, descrambled as it is read. record() is an
// input source whose positions count from the first byte after the
// signature.
class ScrambledSource : public lxhInputSourceReader {
 public:
  static constexpr const char* kSignature = "LxhCrypt";
  static constexpr int32_t kHeaderLength = 8;

  explicit ScrambledSource(const lxhInputSource& source);
  ScrambledSource(const ScrambledSource&) = delete;
  ScrambledSource& operator=(const ScrambledSource&) = delete;

  lxhInputSource* record() { return &record_; }

  // A page as a scrambled file: the signature, then the scrambled bytes.
  static std::string scramble(const std::string& page);

 private:
  static int32_t seekThunk(void* data, int32_t position);
  static int32_t readThunk(void* data, void* buffer, int32_t count);

  int64_t position_ = 0;   // in the page
  lxhInputSource record_;  // the descrambled view
};

class CryptFileReader : public GenericViewer {
 public:
  static constexpr const char* kTypeName = "XHTML";
  static constexpr uint16_t kTypeId = 231;

  explicit CryptFileReader(lxhInputSource* source);
  ~CryptFileReader() override;

  void getFileInfo(FileInfo* info) override;
  void readBlock(TextBlock* block) override { html_->readBlock(block); }
  void restart(TextPosition* position) override { html_->restart(position); }

 private:
  std::unique_ptr<ScrambledSource> scrambled_;
  std::unique_ptr<HtmlReader> html_;  // over the scrambled source's record
};
