// Property sets, the streams in which compound documents keep their
// properties ("\005SummaryInformation", "\005DocumentSummaryInformation"),
// and the "Properties" viewer that writes their text properties as the
// engine's RTF fields under a "Document Properties" heading.
//
//   header: u16 byte order FE FF, u16 format 0, u32 system, 16-byte class
//     id, u32 section count (1..1023) at 24; from 28, 20 bytes a section:
//     16-byte format id, u32 offset of the section in the stream
//   section: u32 size, u32 property count, then (u32 id, u32 offset from
//     the section's start) a property, offsets not decreasing
//   value: u32 type; types 8 and 30 are texts: u32 length, the characters
//   names: the summary-information format id has fixed names (2 "Title",
//     3 "Subject", ...); other sections name their properties in their
//     property 0, a dictionary: u32 count, then u32 id, u32 length with
//     the NUL, the name
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "API/viewer_info.h"
#include "IMPORT/lxh_input_source_reader.h"

class PropertySet {
 public:
  // Parses the stream's bytes; isValid() says whether it is a property set.
  explicit PropertySet(const std::string& bytes);

  bool isValid() const { return valid_; }
  // The named text properties that are not blank, in stored order.
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

 private:
  bool readSection(const std::string& bytes, size_t offset, const uint8_t* formatId);

  bool valid_ = false;
  std::vector<std::pair<std::string, std::string>> fields_;
};

// The viewer of one property-set stream.
class PropertiesViewer {
 public:
  static constexpr uint32_t kMaxStream = 32000;  // larger streams give no text

  explicit PropertiesViewer(const lxhInputSource& source);
  ~PropertiesViewer();
  PropertiesViewer(const PropertiesViewer&) = delete;
  PropertiesViewer& operator=(const PropertiesViewer&) = delete;

  // The next part of the RTF text, as much as the block holds (with a
  // terminating zero); length 0 at the end.
  void readTextBlock(TextBlock* block);
  void restart() { offset_ = 0; }
  void getFileInfo(FileInfo* info) { reader_.getFileInfo(*info); }
  const std::string& rtf();

  // The viewer functions of the registration.
  static void fillViewerInfo(ViewerInfo* info);
  static PropertiesViewer* fromHandle(void* handle);

 private:
  lxhInputSourceReader reader_;
  bool built_ = false;
  std::string rtf_;    // the whole text, made on first use
  size_t offset_ = 0;  // of the next block in rtf_
};
