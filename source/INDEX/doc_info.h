// DocInfo: what an index knows of one document, kept as record number DocId
// of the document file INDEX_D.IX (a record file, vlr_file.h).
//
// Fields of the record file, found by name, in this order:
//
//    #  name           type        #  name           type
//    0  FileName       T          11  PathId         L
//    1  DisplayName    T          12  MapPtr         L
//    2  ShortName      T          13  SubDocCt       L
//    3  Title          T          14  CancelVer      L
//    4  ModDate        D local    15  UserFields     B (name, value, ... double-NUL)
//    5  UtcFileDate    U          16  HitPtr         L  (results files)
//    6  FileType       L          17  HitCount       L  (results files)
//    7  FileSize       L          18  Score          L  results files only
//    8  WordCount      L          19  FromIndexName  T  results files only
//    9  IndexedBy      L          20  FromIndexPath  T  results files only
//   10  DocId          L          last Aborted       L  1 = its import failed
//
// A document file defines rows 0-17 and then "Aborted"; a results file rows
// 0-20 and then "Aborted". A file without "Aborted" reads with the flag
// clear. The word map is the named object "Map" (10 + 32 x entries bytes,
// word_map.h) at MapPtr.
//
// Document key (265 bytes; the key text of key kind 1):
//   PathId below 65535:  5 zero bytes, "%4.4X" PathId, then the text starts at byte 5
//   PathId 65535 and up: "P%8.8X" PathId, the text starts at byte 0
//   byte 9 on: ShortName, NUL-terminated, 255 characters at most; as it is
//              in an index with exact names, else in lower case
// Example texts: 0012report.doc, P00012345report.doc.
#pragma once

#include <cstdint>
#include <cstring>

#include "IO/cite_table.h"
#include "IO/word_map.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/dstring_list.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/xstring.h"

class FoundItem;
struct FileInfo;
struct RetrievedFile;
class vlrFile;

class DocInfo {
 public:
  static constexpr int32_t kKeySize = 265;
  static constexpr int32_t kKeyNameStart = 9;
  static constexpr uint32_t kIndexedBy = 5255;        // this engine's build number
  static constexpr uint32_t kLongPathIdForm = 65535;  // from here the "P" key form
  static constexpr int32_t kUserFieldLimit = 28672;   // bytes of user fields kept
  static constexpr int32_t kBindings = 22;            // attribute slots bound by name

  // Attribute numbers in the field table above (RetrDocInfo adds its own).
  enum Field : int32_t {
    kFileName,
    kDisplayName,
    kShortName,
    kTitle,
    kModDate,
    kUtcFileDate,
    kFileType,
    kFileSize,
    kWordCount,
    kIndexedByField,
    kDocId,
    kPathId,
    kMapPtr,
    kSubDocCt,
    kCancelVer,
    kUserFields,
    kHitPtr,
    kHitCount,
    kScore,
    kFromIndexName,
    kFromIndexPath,
    kAborted
  };
  static constexpr int32_t kDocFileRows = 18;      // rows a document file defines before "Aborted"
  static constexpr int32_t kResultsFileRows = 21;  // rows a results file defines before "Aborted"

  DocInfo();
  virtual ~DocInfo();
  DocInfo(const DocInfo&) = delete;
  DocInfo& operator=(const DocInfo&) = delete;

  // Stores the record as number DocId (replaced when it exists, else
  // appended). 0, or -1 when the file is not open.
  virtual int32_t write(vlrFile& file);
  // Reads record n (-1: the current record). 0, or -1 when the file is not
  // open or the record is missing (the record is then left cleared).
  virtual int32_t read(vlrFile& file, int32_t n);
  // Finds this type's fields in file by name (again when another file or
  // another field table is bound).
  virtual void bindFields(vlrFile& file);
  // Defines this type's fields in a new file.
  virtual void defineFields(vlrFile& file);

  // Every field empty or 0, the key zeroed, IndexedBy 5255.
  void clear();
  void copy(const DocInfo& other);

  // The key from PathId and ShortName; the name as it is when exactName,
  // else lower-cased (indexes made before names were exact).
  void makeKey(bool exactName);
  // The key text (byte 0 for the "P" form, else byte 5).
  const char* getKey() const;
  const uint8_t* keyBytes() const { return reinterpret_cast<const uint8_t*>(key_); }
  // The folder id of the key, parsed at its fixed width.
  uint32_t getKeyPathId() const;
  // From a key text: a "P" text is copied whole; any other gives its first
  // four characters to bytes 5-8 and the rest to byte 9 on.
  void setKey(const char* keyText);
  // The name part of the key (byte 9 on), as makeKey writes it; the folder
  // part stays.
  void setKeyName(const char* name, bool exactName);

  // Names, dates, size and type from the description of the input file and
  // the type id of the importer that read it (0 without one). A container
  // item path gives the innermost item's name as short and display name.
  void setFileInfo(const FileInfo& info, uint16_t typeId);

  // The document as a result item: names, title, user fields, location and
  // short name (the display split of the name), indexPath, the numbers and
  // the word-map entries.
  void make(FoundItem& item, const char* indexPath) const;

  bool isCancelled() const { return isCancelled_; }
  void setCancelled(bool on) { isCancelled_ = on; }
  int32_t mapSize() const { return map.storedSize(); }
  int32_t recordPos() const { return recordPos_; }
  int32_t recordNumber() const { return recordNumber_; }

  PathName FileName;         // full name; a container item path inside a container
  PathName DisplayName;      // empty: the same as FileName
  XString Title;             // document title
  XString ShortName;         // last component of the name
  DateTime modDate;          // modification date, UTC
  DateTime createdDate;      // created date, UTC (not stored)
  uint32_t FileType = 0;     // type id of the importer that read it
  uint32_t FileSize = 0;     // bytes
  uint32_t MapPtr = 0;       // record-file position of the stored word map
  WordMap map;               // the word-position map
  uint32_t WordCount = 0;    // words indexed
  uint32_t DocId = 0;        // record number; 0 is the empty record of a new index
  uint32_t PathId = 0;       // folder id
  uint32_t CancelVer = 0;    // 0, or the update number at which it was cancelled
  uint32_t SubDocCt = 0;     // documents indexed from inside this one
  bool isExtracted = false;  // an item of a container
  bool isAborted = false;    // its import failed after its words were stored
  StringList UserFields;     // stored field names and values, alternating
  uint32_t IndexedBy = kIndexedBy;

 protected:
  // The DocInfo part of write: user fields cut, map object, fields stored.
  void storeFields(vlrFile& file);
  // The DocInfo part of read (the record already current).
  void loadFields(vlrFile& file);
  // make without binding the item.
  void fillItem(FoundItem& item, const char* indexPath) const;
  // Defines rows 0..rows-1 of the table, then "Aborted".
  static void defineRows(vlrFile& file, int32_t rows);

  const vlrFile* boundFile_ = nullptr;  // file the bindings were made for
  int32_t boundFieldCount_ = -1;        // its field count at that time
  int16_t fieldNo_[kBindings] = {};     // field number of each attribute, -1 missing

 private:
  // Zeroes the key unless it is all zero already (it is cleared for every
  // record read).
  void clearKey() {
    if (!keySet_) return;
    std::memset(key_, 0, sizeof key_);
    keySet_ = false;
  }

  char key_[kKeySize] = {};   // document key
  bool keySet_ = false;       // key_ was written since it was last zeroed
  bool isCancelled_ = false;  // CancelVer set (refined by the index's visibility rule)
  int32_t recordPos_ = 0;     // where the record was last read
  int32_t recordNumber_ = 0;
};

// A found document: the record type of search-results files. Writes itself
// as the next record; reads the hit list from its "Hits" object.
class RetrDocInfo : public DocInfo {
 public:
  RetrDocInfo();
  ~RetrDocInfo() override;

  int32_t write(vlrFile& file) override;
  int32_t read(vlrFile& file, int32_t n) override;
  void defineFields(vlrFile& file) override;

  // Also the hits, their counts, the score, FoundBy and both index texts.
  void clear();
  void copy(const RetrDocInfo& other);

  // The item cleared and filled as DocInfo::make with FromIndexPath, the
  // hit count, score and FoundBy; withHits: the HitCount positions in the
  // hit list's order. Binds the item at the end.
  void make(FoundItem& item, bool withHits);
  // The caller's retrieved-file item: date, size, counts, score, up to 126
  // hit positions from the list's end (stopping at the first 0), DocId,
  // FoundBy and the file name (255 characters).
  void makeRetrievedFile(RetrievedFile& item);

  CiteTable hits;       // word positions of the hits
  uint32_t HitPtr = 0;  // record-file position of the stored hit list
  uint32_t HitCount = 0;
  uint32_t Score = 0;
  XString FromIndexName;
  PathName FromIndexPath;
  uint32_t FoundBy = 0;    // set by the searcher; not stored
  DStringList HitDetails;  // "<word>, <hits>" per matched word when asked; not stored

 private:
  void clearFound();  // clear's own part: what DocInfo does not hold
};
