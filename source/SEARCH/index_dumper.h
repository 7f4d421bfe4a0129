// IndexDumper: opens an index read-only and writes what it holds to a text
// stream: its information lines, the documents whose names match a pattern,
// the words that match a pattern with their counts and, in the detailed
// listing, each word's documents and positions; size and position
// statistics; folder and document-name keys. run() is the interactive
// inspector over an input and an output stream.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "IO/reference_list.h"

class TextDB;

class IndexDumper {
 public:
  static constexpr uint32_t kCounts = 0x1;      // occurrence counts
  static constexpr uint32_t kFileCounts = 0x4;  // file counts and the list position
  static constexpr uint32_t kDetail = 0x20;     // document records, word positions
  static constexpr uint32_t kObsolete = 0x100;  // obsolete documents too
  static constexpr uint32_t kDates = 0x200;
  static constexpr uint32_t kFieldVariants = 0x400;  // a word's field forms listed apart
  static constexpr uint32_t kAppend = 0x800;         // the script appends to its output
  static constexpr uint32_t kDefaultFlags = 0x715;

  IndexDumper();
  ~IndexDumper();
  IndexDumper(const IndexDumper&) = delete;
  IndexDumper& operator=(const IndexDumper&) = delete;

  // Closes an open index first. 0, or -1 when the index cannot be read.
  int32_t open(const char* indexFolder);
  void close();
  bool isOpen() const { return open_; }

  void showIndexInfo(std::ostream& out);
  void listFiles(const char* pattern, std::ostream& out);
  // pattern "word,id": only document id's positions in the detail.
  void listWords(const char* pattern, std::ostream& out);
  void showSizes(std::ostream& out);
  void showStatistics(std::ostream& out);
  void listKeys(const char* pattern, std::ostream& out);
  void verify();

  // Reads commands until .Q or the end of in.
  void run(std::istream& in, std::ostream& out);

  uint32_t flags = kDefaultFlags;
  bool caseSensitive = false;  // the .C switch; no listing reads it

 private:
  bool checkOpen(std::ostream& out) const;
  void openCommand(const char* argument, std::ostream& out);
  // The text of the open index's failure to open folder.
  static void openFailure(const char* folder, std::ostream& out);

  std::unique_ptr<TextDB> index_;
  RefReader reader_;
  bool open_ = false;
};
