// The small text file that a PDF viewer's plug-in reads to highlight one
// found document's hits. Lines end in CR LF:
//
//   Lexhound Highlight File
//   [File]
//   <the document's file name>
//   [Hits]
//   <hit count>
//   <one hit word number per line>
//   [PageMap]
//   <entry count>
//   <one line per word-map entry: position, blank, word number>
//
// Numbers are decimal.
#pragma once

#include <cstdint>

#include "OBJECTS/dstring.h"
#include "OBJECTS/long_array.h"

class PdfHighlightFile {
 public:
  PdfHighlightFile();
  PdfHighlightFile(const PdfHighlightFile&) = delete;
  PdfHighlightFile& operator=(const PdfHighlightFile&) = delete;

  void setFileName(const char* name) { fileName_.assign(name ? name : ""); }
  void addHit(int32_t wordNumber);
  void addPageMapEntry(int32_t wordNumber, int32_t position);

  // Writes the file under outputName, replacing it. The text goes to a new
  // file of a unique name in the same folder first, which is then renamed
  // over outputName: a link standing at outputName is replaced, never
  // followed, and a reader never sees half a file. 0, or -1 when the file
  // cannot be made.
  int write(const char* outputName) const;

  // The default output: "~lxpdf.tmp" in the engine's private folder (the
  // temporary folder while that is blank).
  static void defaultOutputName(DString& out);

  int32_t hitCount() const { return hitCount_; }
  int32_t pageMapCount() const { return pageMapCount_; }

 private:
  DString fileName_;      // the document's file name
  LongArray hits_;        // hit word numbers, in the item's order
  int32_t hitCount_;      // entries used in hits_
  LongArray pageMap_;     // pairs: word number, position
  int32_t pageMapCount_;  // pairs used in pageMap_
};
