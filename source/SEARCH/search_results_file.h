// SearchResultsFile: the record file of a search's found documents. Its
// title is "SearchResults" ("SearchReport5" for a search report) and its
// user area carries the header below (little-endian, 798 bytes):
//
//     0    4  guard 0xDDEE031E
//     4  256  request text, NUL-terminated (255 characters), zero-padded
//   260    1  report flag: 0 results file, 1 search report
//   261    1  reserved, 0
//   262  508  reserved, zero
//   770    4  lowest score of the documents written
//   774    4  hit count of the search
//   778    4  file count of the search (documents found)
//   782    4  highest score
//   786    4  time of the search (seconds since 1970, UTC)
//   790    4  report length (0 in a results file)
//   794    4  guard 0xDDEE031E
//
// Record n is the n-th document found.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "INDEX/doc_info.h"
#include "IO/vlr_file.h"

class BitSet;

#pragma pack(push, 1)
// The header as held in memory (and handed out by getInfo fact 10).
struct SearchResultsHeader {
  static constexpr uint32_t kGuard = 0xDDEE031E;
  static constexpr int32_t kStoredSize = 798;

  uint32_t guard1;
  char request[256];
  int32_t reportFlag;
  int32_t reservedSmall;
  uint8_t reserved[508];
  int32_t lowestScore;
  int32_t hitCount;
  int32_t fileCount;
  int32_t highestScore;
  int32_t searchTime;
  int32_t reportLength;
  uint32_t guard2;

  SearchResultsHeader() { reset(); }
  void reset();  // zero, both guards set
  bool isValid() const { return guard1 == kGuard && guard2 == kGuard; }
  void store(uint8_t out[kStoredSize]) const;
  void load(const uint8_t in[kStoredSize]);
};
#pragma pack(pop)
static_assert(sizeof(SearchResultsHeader) == 804, "the header record is 804 bytes");

class SearchResultsFile : public vlrFile {
 public:
  static constexpr const char* kTitle = "SearchResults";

  SearchResultsFile() = default;

  // Forgets earlier state, deletes a file of that name and opens it anew
  // for reading and writing. 0 or -1.
  int32_t create(const char* name);
  // Without the write or create bit the stored header is read and checked;
  // otherwise the new file gets its title and a fresh header. 0 or -1.
  int32_t open(const char* name, uint32_t mode) override;
  int32_t attach(IOBuffer* buffer) override;
  // Writes the header when open for writing, then closes.
  void close() override;

  // 0 when the title is "SearchResults" and both guards hold, else -1.
  int32_t readHeader();
  void writeHeader();
  bool isHeaderValid() const { return header.isValid(); }
  // Request cut to 255 characters; the time of the search is now.
  void setHeader(const char* request, int32_t hitCount, int32_t fileCount, int32_t highestScore, int32_t lowestScore);

  // Make record 0, or the record after the current one, the current item.
  // -1 when there is none.
  int32_t readFirstItem();
  int32_t readNextItem();

  // Writes the plain-text listing (flags: 0x800 append, 0x400 header
  // lines, 1 or 32 hit counts, 2 or 32 hit lines). 0, or the result of the
  // posted message 143 when the listing cannot be opened.
  int32_t writeListing(const char* listingName, int32_t listingFlags);
  // Sorts the records by "ModDate" (key 8), "Score" (16) or "ShortName",
  // ascending when bit 1 of direction is set, then by "ShortName"
  // ascending. The sorted records go to a new file beside this one, which
  // then replaces it in one rename: a failed sort leaves the file as it was.
  // The file is open for reading afterwards. 0 or -1.
  int32_t sort(int32_t sortKey, int32_t direction);

  // Writes a search report (search_report_maker.h) of the items whose
  // ordinals are set in selection (every item when it is null or empty) to
  // reportName: a copy of this file with the report text after it. 0 or -1.
  int32_t makeReport(const char* reportName, int32_t amount, const BitSet* selection, int32_t flags);

  // One fact of the file (see the table in the .cc). Texts are cut to
  // size - 1 characters, records to size bytes; never more than size bytes
  // are written to buffer. Unknown facts answer -1.
  int32_t getInfo(int32_t fact, void* buffer, int32_t size);

  SearchResultsHeader header;  // the header in memory
  RetrDocInfo item;            // the current document

 protected:
  uint32_t openMode_ = 0;  // mode of the last open
};

namespace lx {
// Listing helpers shared with the results writer: a document's listed name
// (the display form of a container item path), a local date and time, the
// listing opened for appending (flag 0x800) or anew, one CR LF line.
std::string listedName(const char* fileName);
std::string localDateTimeText(const DateTime& when);
std::FILE* openListing(const char* name, int32_t flags);
void writeListingLine(std::FILE* out, const std::string& line);
}  // namespace lx

// Checks a listing file for one document (script tests): an expected name
// beginning with "~" must not be listed; otherwise it must be listed once
// with exactly the expected hits (ended by 0) on the line after it. 0, or
// -1 with the reason in error.
int32_t verifySearchListing(const char* listingName, const char* expectedName, const int32_t* expectedHits,
                            XString& error);
