/*
 * Keeps the documents found by a search as records in a vlrFile, with a summary header in the
 * file's user area, and lists, sorts and describes them. The header is worked on in memory:
 * opening an existing file loads it, and close() stores it when the file was opened for writing.
 * Reading goes through one shared current item, which readFirstItem and readNextItem fill and
 * which listing and sorting overwrite. Sorting builds a second file of the same kind and renames
 * it over the first. The last function reads a text listing back and compares one document's hits
 * with those expected.
 */
#include "SEARCH/search_results_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <ctime>
#include "IO/open_mode.h"
#include "IO/vlr_sorter.h"
#include "OBJECTS/ansi_text_decoder.h"
#include "OBJECTS/case_tables.h"
#include "OBJECTS/container_path.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"

// The whole object is cleared as raw bytes, so the struct must hold plain data only. Setting both
// guards makes a fresh header pass isValid().
void SearchResultsHeader::reset() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  guard1 = kGuard;
  guard2 = kGuard;
}

// Packs the 804 bytes in memory into 798: the two int32 fields after the request shrink to one
// byte each, which saves 6 and moves the later fields from offset 776 to 770. The reserved block
// is not copied but stored as zeros.
void SearchResultsHeader::store(uint8_t out[kStoredSize]) const {
  std::memset(out, 0, kStoredSize);
  lx::putU32(out + 0, guard1);
  // Only 255 characters are copied; byte 259 keeps its zero from the memset and so ends the text.
  std::memcpy(out + 4, request, 255);
  out[260] = static_cast<uint8_t>(reportFlag);
  out[261] = static_cast<uint8_t>(reservedSmall);
  lx::putU32(out + 770, static_cast<uint32_t>(lowestScore));
  lx::putU32(out + 774, static_cast<uint32_t>(hitCount));
  lx::putU32(out + 778, static_cast<uint32_t>(fileCount));
  lx::putU32(out + 782, static_cast<uint32_t>(highestScore));
  lx::putU32(out + 786, static_cast<uint32_t>(searchTime));
  lx::putU32(out + 790, static_cast<uint32_t>(reportLength));
  lx::putU32(out + 794, guard2);
}

// The guards are taken from the stored bytes, replacing those set by reset(), so isValid()
// afterwards judges the file and not the fresh header.
void SearchResultsHeader::load(const uint8_t in[kStoredSize]) {
  reset();
  guard1 = lx::getU32(in + 0);
  std::memcpy(request, in + 4, 256);
  // Stored bytes need not contain a NUL; without this a full request would be read on into the
  // fields behind it.
  request[255] = '\0';
  reportFlag = in[260];
  reservedSmall = static_cast<int8_t>(in[261]);
  lowestScore = static_cast<int32_t>(lx::getU32(in + 770));
  hitCount = static_cast<int32_t>(lx::getU32(in + 774));
  fileCount = static_cast<int32_t>(lx::getU32(in + 778));
  highestScore = static_cast<int32_t>(lx::getU32(in + 782));
  searchTime = static_cast<int32_t>(lx::getU32(in + 786));
  reportLength = static_cast<int32_t>(lx::getU32(in + 790));
  guard2 = lx::getU32(in + 794);
}

int32_t SearchResultsFile::create(const char* name) {
  // The qualified call bypasses the override below, so the header in memory is not written to the
  // file being left. Call close() first when it should be.
  if (isOpen()) vlrFile::close();
  clear();
  header.reset();
  if (!name || !*name) return -1;
  removeFile(name);
  return open(name, kOpenRead | kOpenWrite | kOpenCreate);
}

// A file counts as new only when both the write and the create bit are given; write alone opens an
// existing file for change and loads its header. When the title or a guard is wrong the result is
// -1, but nothing here closes the file again, so the caller still has to.
int32_t SearchResultsFile::open(const char* name, uint32_t mode) {
  if (vlrFile::open(name, mode) != 0) {
    debugLogString("vlrFile open failed", name);
    return -1;
  }
  openMode_ = mode;
  if (!(mode & kOpenWrite) || !(mode & kOpenCreate)) return readHeader();
  item.defineFields(*this);
  setTitle(kTitle);
  header.reset();
  return 0;
}

int32_t SearchResultsFile::attach(IOBuffer* buffer) {
  // Marks the file as read-only for close(), which would otherwise go by the mode of an earlier
  // open and write a header into the attached buffer.
  openMode_ = kOpenRead;
  if (vlrFile::attach(buffer) != 0) return -1;
  return readHeader();
}

// The header has to be stored while the file is still open. A base class destructor cannot reach
// this override, so a file that was written needs an explicit close(), or changes made to the
// header in memory are lost.
void SearchResultsFile::close() {
  if (isOpen() && (openMode_ & (kOpenWrite | kOpenCreate))) writeHeader();
  vlrFile::close();
}

int32_t SearchResultsFile::readHeader() {
  uint8_t stored[SearchResultsHeader::kStoredSize];
  getUserData(stored, sizeof stored);
  header.load(stored);
  // The header is loaded before the check, so its fields are filled in even when the answer is -1,
  // as it is for a search report, whose title differs.
  return (std::strcmp(title(), kTitle) == 0 && header.isValid()) ? 0 : -1;
}

void SearchResultsFile::writeHeader() {
  uint8_t stored[SearchResultsHeader::kStoredSize];
  header.store(stored);
  setUserData(stored, sizeof stored);
}

void SearchResultsFile::setHeader(const char* request, int32_t hitCount, int32_t fileCount, int32_t highestScore,
                                  int32_t lowestScore) {
  // Clearing first removes the rest of a longer earlier request, and since at most 255 characters
  // follow, the last byte stays zero. The values reach the file only through writeHeader() or
  // close().
  std::memset(header.request, 0, sizeof header.request);
  if (request) std::strncpy(header.request, request, 255);
  header.hitCount = hitCount;
  header.fileCount = fileCount;
  header.highestScore = highestScore;
  header.lowestScore = lowestScore;
  header.searchTime = static_cast<int32_t>(std::time(nullptr));
}

namespace {

int32_t copyText(void* buffer, int32_t size, const char* text) {
  if (!buffer || size < 1) return -1;
  copyString(static_cast<char*>(buffer), text ? text : "", size);
  return 0;
}

}  // namespace

//  fact  answer
//   0    the request text into buffer; 0
//   1    the number of records
//   3    the file's name into buffer; 0
//   4    the file's modification date as a DateTime into buffer; 0
//   5    the file's length in bytes
//   6    the current position in the file
//   7    the current record's number
//   8    "Search Results", or "Search Report" for a report, into buffer; 0
//  10    the 804-byte header record into buffer (at most size bytes); 0
//  11    record number `size` into the RetrDocInfo given as buffer; 0
//  other -1
int32_t SearchResultsFile::getInfo(int32_t fact, void* buffer, int32_t size) {
  switch (fact) {
    case 0: return copyText(buffer, size, header.request);
    case 1: return getRecordCount();
    case 3: return copyText(buffer, size, name().c_str());
    case 4: {
      if (!buffer || size < static_cast<int32_t>(sizeof(DateTime))) return -1;
      DateTime when;
      struct stat st;
      // When the file cannot be examined the answer is still 0, with the DateTime as its
      // constructor left it.
      if (stat(name().c_str(), &st) == 0) when.setFromTimeT(st.st_mtime);
      std::memcpy(buffer, static_cast<const void*>(&when), sizeof when);
      return 0;
    }
    case 5: {
      struct stat st;
      return stat(name().c_str(), &st) == 0 ? static_cast<int32_t>(st.st_size) : -1;
    }
    case 6: return vlrFile::buffer() ? vlrFile::buffer()->position() : -1;
    case 7: return currentRecordNumber();
    case 8: return copyText(buffer, size, header.reportFlag ? "Search Report" : "Search Results");
    case 11:
      if (!buffer) return -1;
      // The size is a record number here and sets no bound on what is written: buffer must point
      // to a constructed RetrDocInfo, because read() is called on it.
      return static_cast<RetrDocInfo*>(buffer)->read(*this, size) == 0 ? 0 : -1;
    case 10: {
      if (!buffer || size < 1) return -1;
      // Hands out the layout in memory, not the stored 798 bytes. A size of 100 gives the first
      // guard and 96 bytes of the request, which then may lack its NUL.
      int32_t n = size < static_cast<int32_t>(sizeof header) ? size : static_cast<int32_t>(sizeof header);
      std::memcpy(buffer, static_cast<const void*>(&header), static_cast<size_t>(n));
      return 0;
    }
    default: return -1;
  }
}

int32_t SearchResultsFile::readFirstItem() {
  if (!isOpen() || getRecordCount() < 1) return -1;
  return item.read(*this, 0);
}

int32_t SearchResultsFile::readNextItem() {
  // The walk has no counter of its own but goes on from the file's current record, so a loop body
  // must not move to another record. With 3 records and number 2 current, n is 3 and the walk
  // ends. An unreadable record ends it too.
  int32_t n = currentRecordNumber() + 1;
  if (!isOpen() || n < 0 || n >= getRecordCount()) return -1;
  return item.read(*this, n);
}

namespace lx {

// A document's name as listed: the display form of a container item path.
std::string listedName(const char* fileName) {
  if (!fileName) return "";
  if (!isContainerPath(fileName)) return fileName;
  ContainerPath path(fileName);
  XString shown(2048);
  path.getDisplayName(shown);
  return shown.text();
}

std::string localDateTimeText(const DateTime& when) {
  char date[DateTime::kTextSize], time[DateTime::kTextSize];
  return std::string(when.dateText(date)) + " " + when.timeText(time);
}

std::FILE* openListing(const char* name, int32_t flags) {
  if (!name || !*name) return nullptr;
  // Binary mode keeps the CR LF that writeListingLine writes from being translated on systems that
  // change line ends in text mode.
  return std::fopen(name, (flags & 0x800) ? "ab" : "wb");
}

void writeListingLine(std::FILE* out, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fwrite("\r\n", 1, 2, out);
}

}  // namespace lx

int32_t SearchResultsFile::writeListing(const char* listingName, int32_t flags) {
  std::FILE* out = lx::openListing(listingName, flags);
  if (!out) return lx::userChannel().postNumbered(143, listingName ? listingName : "");
  debugLogString("Listing search results:", listingName);
  // Each header line begins with an asterisk, the mark by which verifySearchListing passes over
  // it. The totals come from the stored header and are not counted from the records listed below.
  if (flags & 0x400) {
    DateTime when;
    when.setFromTimeT(header.searchTime);
    lx::writeListingLine(out, "* Lexhound Search Listing");
    lx::writeListingLine(out, std::string("* Search Request:   \"") + lx::engineTextToUtf8(header.request) + "\"");
    lx::writeListingLine(out, "* Search Performed: " + lx::localDateTimeText(when));
    lx::writeListingLine(out, "* Retrieved " + std::to_string(header.fileCount) + " documents containing " +
                                  std::to_string(header.hitCount) + " hits");
  }
  for (int32_t r = readFirstItem(); r == 0; r = readNextItem()) {
    std::string line;
    // Flag 32 asks for both the count and the hit line, 1 for the count alone and 2 for the hit
    // line alone. A count of 12 is written as three spaces, 12 and a space before the name.
    if (flags & (32 | 1)) {
      char count[24];
      std::snprintf(count, sizeof count, "%5d ", static_cast<int32_t>(item.HitCount));
      line += count;
    }
    line += lx::listedName(item.FileName.text());
    lx::writeListingLine(out, line);
    debugLog(line.c_str());
    if (flags & (2 | 32)) {
      std::string hitsLine = "     {";
      // A zero ends the hits. Hits 3 and 17 give the line {3 17 } after five spaces, the form that
      // verifySearchListing takes apart.
      for (int32_t h = item.hits.getFirst(); h; h = item.hits.nextForward()) hitsLine += std::to_string(h) + " ";
      hitsLine += "}";
      lx::writeListingLine(out, hitsLine);
      debugLog(hitsLine.c_str());
    }
  }
  if (std::ferror(out) | std::fclose(out)) return lx::userChannel().postNumbered(143, listingName);
  return 0;
}

int32_t SearchResultsFile::sort(int32_t sortKey, int32_t direction) {
  if (!isOpen()) return -1;
  const char* field = sortKey == 8 ? "ModDate" : (sortKey == 16 ? "Score" : "ShortName");
  vlrSorter sorter(this);
  sorter.addKey(field, (direction & 2) != 0);
  // Records with equal dates or scores are put in name order, ascending whatever the direction of
  // the first key.
  if (std::strcmp(field, "ShortName") != 0) sorter.addKey("ShortName", true);
  if (sorter.sort() != 0) return -1;
  const int32_t expected = getRecordCount();

  // The sorted copy is made beside this file, so that the rename below
  // stays within one file system.
  const std::string original = name();
  PathName work(original.c_str());
  // For docs/a.dat the work file goes into docs. A bare a.dat leaves nothing once its last
  // component is removed, so the current folder is named instead.
  work.removeLastComponent();
  if (work.length() == 0) work.assign(".");
  work.appendComponent("~LXSRT.TMP");
  if (work.makeUnique() != 0) return -1;
  SearchResultsFile sorted;
  if (sorted.create(work.text()) != 0) return -1;
  // Must follow create(), which resets the header. The copy keeps the request, totals and search
  // time of the original, and sorted.close() stores them.
  sorted.header = header;
  for (int32_t i = 0; i < sorter.resultCount(); ++i) {
    getRecordByPtr(static_cast<int32_t>(sorter.results()[i]));
    // A record that cannot be read is left out here, which makes the copy shorter than expected
    // and so fails the sort further down.
    if (item.read(*this, -1) != 0) continue;
    debugLogString("Adding to sorter:", item.FileName.text());
    item.write(sorted);
  }
  sorted.close();
  // Writes report no failure on their own: the copy replaces this file only
  // when it reads back whole.
  int32_t copied = -1;
  {
    SearchResultsFile check;
    if (check.open(work.text(), kOpenRead) == 0) {
      copied = 0;
      // Counts the records that really read back. If the third of 5 fails, the walk stops at 2,
      // which differs from the record count, and the copy is rejected.
      for (int32_t r = check.readFirstItem(); r == 0; r = check.readNextItem()) ++copied;
      if (copied != check.getRecordCount()) copied = -1;
    }
    check.close();
  }
  debugLogNumber("Copied records to temp: count =", copied);

  const uint32_t mode = openMode_;
  close();
  // The rename is tried only when the copy has as many records as the original had at the start.
  // Otherwise the work file is removed and the untouched original reopened, so the caller still
  // has an open file along with the -1.
  if (copied != expected || renameFile(work.text(), original.c_str()) != 0) {
    removeFile(work.text());
    open(original.c_str(), mode & ~6u);
    return -1;
  }
  // The records are already sorted on disk at this point; -1 here means only that the file could
  // not be opened again.
  if (open(original.c_str(), mode & ~6u) != 0) {
    lx::userChannel().postWithText("Error sorting results -- unable to open %s", original.c_str());
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// verifySearchListing

namespace {

void dropTrailingWhite(std::string& line) {
  // Lines are split at the LF alone, so the CR of each listing line is still there and has to go
  // before a line can be tested for being empty.
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\n'))
    line.pop_back();
}

bool containsNoCase(const std::string& text, const std::string& name) {
  // An empty name matches any line, so an expected name of "~" alone demands that no document is
  // listed at all.
  if (name.empty()) return true;
  return findNoCase(text.c_str(), name.c_str()) != nullptr;
}

}  // namespace

int32_t verifySearchListing(const char* listingName, const char* expectedName, const int32_t* expectedHits,
                            XString& error) {
  error.assign("");
  std::ifstream in(listingName ? listingName : "", std::ios::binary);
  if (!in) {
    error.appendText("Unable to open file ").appendText(listingName);
    return -1;
  }
  std::string name = expectedName ? expectedName : "";
  bool mustBeAbsent = false;
  if (!name.empty() && name[0] == '~') {
    mustBeAbsent = true;
    name.erase(0, 1);
  }
  bool found = false;
  std::string line;
  while (std::getline(in, line)) {
    dropTrailingWhite(line);
    if (!line.empty() && line[0] == '*') continue;
    if (line.empty() || !containsNoCase(line, name)) continue;
    // Reading goes on after a match so that a second line with the name is noticed. The match is
    // on part of the line: a.txt is also found in data.txt.
    if (found) {
      error.appendText("Duplicate item: ").appendText(name.c_str()).appendText(" in ").appendText(line.c_str());
      return -1;
    }
    found = true;
    if (mustBeAbsent) {
      error.appendText("Item should not be retrieved: ").appendText(name.c_str());
      return -1;
    }
    std::string hitsLine;
    if (std::getline(in, hitsLine)) {
      dropTrailingWhite(hitsLine);
      // One blank line between the document and its hits is tolerated.
      if (hitsLine.empty() && std::getline(in, hitsLine)) dropTrailingWhite(hitsLine);
    }
    const int32_t* expect = expectedHits;
    size_t i = 0;
    while (i < hitsLine.size()) {
      while (i < hitsLine.size() && (hitsLine[i] == '{' || hitsLine[i] == '}' || hitsLine[i] == ' ')) ++i;
      size_t start = i;
      while (i < hitsLine.size() && hitsLine[i] != '{' && hitsLine[i] != '}' && hitsLine[i] != ' ') ++i;
      // Reached when only braces and spaces were left, as at the closing brace; an empty piece
      // would otherwise be taken as hit 0.
      if (start == i) break;
      int32_t got = std::atoi(hitsLine.substr(start, i - start).c_str());
      // A null or used-up list wants 0, so a surplus hit fails: with 3, 17, 0 expected, the line
      // {3 17 25 } ends in the mismatch 25 != 0. The pointer is never moved past the closing 0.
      int32_t want = (expect && *expect) ? *expect : 0;
      if (got != want) {
        error.appendText("Hits mismatch: ").appendLong(got).appendText(" != ").appendLong(want);
        error.appendText(" in ").appendText(line.c_str());
        return -1;
      }
      if (expect && *expect) ++expect;
    }
    // Expected hits left over mean the line was too short: {3 } against 3, 17, 0 reports 17 as not
    // found.
    if (expect && *expect) {
      error.appendText("Hit not found: ").appendLong(*expect).appendText(" in ").appendText(line.c_str());
      return -1;
    }
  }
  if (!found && !mustBeAbsent) {
    error.appendText("Not retrieved: ").appendText(name.c_str());
    return -1;
  }
  return 0;
}
