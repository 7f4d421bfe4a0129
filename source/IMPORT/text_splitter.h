// A text file of many documents one after another, as a container of its
// segments: a segment starts at a line that matches the marker of the file's
// splitting rule and runs up to the next such line; the first segment
// starts at byte 0 whatever its first line holds.
//
// Segment items are named "#<number> @<start byte>" (decimal, numbers from
// 1); a segment's text is its lines joined by line feeds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "IMPORT/buffered_isource.h"
#include "IMPORT/file_splitting_rules.h"
#include "IMPORT/generic_viewer.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/reg_exp.h"

class TextSplitter : public GenericContainer {
 public:
  // Bytes of line text read in search of a first marker, and the most a
  // segment collects before the next line starts a new one.
  static constexpr int64_t kScanLimit = 4194304;
  static constexpr uint16_t kTypeId = 233;

  // Finds the document's rule and looks for a marker line (rules may be null).
  TextSplitter(lxhInputSource* source, const FileSplittingRules* rules);

  // A rule matched and a marker line stands in the first 4 MB.
  bool isValid() const { return valid_; }
  // Whether line starts a segment under the rule found.
  bool isMarkerLine(const char* line, int32_t length) const;

  int32_t getFirst(ContainerItemInfo* info) override;
  int32_t getNext(ContainerItemInfo* info) override;
  int32_t getInfoByName(const char* name, ContainerItemInfo* info) override;
  int32_t getInfoByIndex(uint32_t, ContainerItemInfo*) override { return -1; }
  int32_t extractToFile(ContainerItemInfo* info, const char* fileName) override;
  int32_t extractToMem(ContainerItemInfo* info, void* buffer, uint32_t size) override;
  int32_t getProgress() override;

  const DString& segment() const { return segment_; }

  // Number and start position named by an item name; -1 for what it lacks.
  static void parseItemName(const char* name, int32_t& number, int64_t& position);
  // The registration record over patterns, a double-NUL list that must
  // outlive the registration call.
  static void fillViewerInfo(ViewerInfo* info, const char* patterns);

 private:
  void goTo(int64_t position);
  // Reads the next segment into info: 0, or -1 at the end.
  int32_t readSegment(ContainerItemInfo* info);
  // Brings the segment named by the item in, reading it again when another
  // one is held: 0, or -1 when it cannot be read.
  int32_t holdNamed(ContainerItemInfo* info);

  BufferedISource reader_;  // over the file
  int64_t size_ = 0;        // the file's size
  bool atEnd_ = false;
  DString segment_{1024};      // the current segment's text
  DString pending_{1024};      // the marker line that starts the next segment
  int64_t pendingAt_ = -1;     // its position, -1 none
  int64_t segmentStart_ = -1;  // the current segment's, -1 none
  int32_t number_ = 0;         // the current segment's number
  bool valid_ = false;
  FileDate modified_, created_;  // of the file
  std::string marker_;           // of the rule
  std::string upperMarker_;
  std::unique_ptr<RegExp> pattern_;  // the marker compiled, mode 0x4 only
  int32_t mode_ = 0;
  mutable std::string work_;  // a line being tested
};
