// PPointParser: the text of a PowerPoint 97 presentation's "PowerPoint
// Document" stream.
//
//   record: u16 version (low 4 bits; 15 = a container of records) and
//     instance, u16 type, u32 length, the data
//   UserEditAtom 4085 (the last one in the stream is the newest edit):
//     data 8 u32 offset of the previous edit (0 none), 12 u32 offset of
//     its persist directory, 16 u32 persist id of the document container
//   PersistPtrIncrementalBlock 6002: u32 words, runs of a header (first
//     persist id in the low 20 bits, count in the high 12) and that many
//     stream offsets
//   Document 1000 holds SlidePersistAtoms 1011 (data 0 u32 persist id of a
//     slide); text is in TextCharsAtoms 4000 (UTF-16LE) and TextBytesAtoms
//     4008 (8-bit), anywhere below a container
//
// Text: the document container's, then each slide's, page breaks between.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "API/text_block.h"
#include "IMPORT/buffered_isource.h"
#include "IMPORT/generic_viewer.h"

// One record as read.
struct PptRecord {
  static constexpr uint32_t kMaxData = 4094;

  uint16_t versionInstance = 0;
  uint16_t type = 0;
  uint32_t length = 0;
  const char* kind = "";      // the type's name
  int64_t position = 0;       // of the header
  int64_t end = 0;            // past the data
  std::vector<uint8_t> data;  // of an atom, at most kMaxData bytes
  std::string text;           // of a text atom

  bool isContainer() const { return (versionInstance & 0x0F) == 0x0F; }
  uint32_t u32(size_t at) const;
};

class PptDocument {
 public:
  PptDocument(BufferedISource& reader, const char* name);

  // Reads the user edits, their persist directories and the slide list.
  // -1 on an error (the log says which).
  int read();
  // The text of the container at offset, appended to out; false when the
  // record there is no container.
  bool writeContainer(int64_t offset, std::string& out);
  // The presentation's text; stops at an error.
  void writeText(std::string& out);

  bool unsupported() const { return unsupported_; }
  bool failed() const { return error_; }
  const std::string& errorLog() const { return log_; }

 private:
  int readRecord(PptRecord& r, uint32_t maxData = PptRecord::kMaxData);
  int64_t findUserEditAtom();
  int readPersistDirectory(int64_t offset);
  void collectSlides(int64_t end, int depth);
  void error(const char* text, int64_t number, const char* more = nullptr);

  BufferedISource& reader_;
  std::string name_;
  std::string log_;  // at most 2048 characters
  bool error_ = false;
  bool unsupported_ = false;
  int64_t size_;
  std::vector<uint8_t> userEdit_;  // the newest edit's data
  std::vector<uint32_t> slides_;   // persist ids, in stream order
  std::vector<uint32_t> persist_;  // stream offset by persist id
  std::vector<bool> persistSet_;   // the id has an offset
};

class PPointParser : public GenericViewer {
 public:
  explicit PPointParser(lxhInputSource* source);

  void readBlock(TextBlock* block) override;
  void restart(TextPosition* position) override;

  bool isValid() const { return valid_; }
  const std::string& text() const { return text_; }
  const std::string& errorLog() const { return errorLog_; }

 private:
  BufferedISource reader_;
  std::string text_;
  std::string errorLog_;
  size_t cursor_ = 0;
  bool done_ = false;
  bool valid_ = false;
};
