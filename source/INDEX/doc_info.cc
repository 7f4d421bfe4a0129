/*
 * Holds the data of one document and moves it between the record file, the document key and the
 * items handed out for search results. Writing and reading first bind the attributes to the file's
 * field numbers by name, then store or load them through those numbers. The word map and the hit
 * list are objects of their own in the file, and the record holds their positions. The key is
 * built from PathId and ShortName, so both must be set before makeKey. The retrieval variant adds
 * hits, score and source index to the same record layout.
 */
#include "INDEX/doc_info.h"

#include <cstring>

#include "API/file_info.h"
#include "API/lxh_job_records.h"
#include "API/lxh_search_notification_item.h"
#include "INDEX/found_item.h"
#include "IO/vlr_file.h"
#include "OBJECTS/case_tables.h"
#include "OBJECTS/container_path.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/text_utils.h"

namespace {

struct FieldRow {
  const char* name;
  char type;
};

// Indexed by DocInfo::Field.
constexpr FieldRow kRows[] = {
    {"FileName", 'T'},      {"DisplayName", 'T'}, {"ShortName", 'T'}, {"Title", 'T'},     {"ModDate", 'D'},
    {"UtcFileDate", 'U'},   {"FileType", 'L'},    {"FileSize", 'L'},  {"WordCount", 'L'}, {"IndexedBy", 'L'},
    {"DocId", 'L'},         {"PathId", 'L'},      {"MapPtr", 'L'},    {"SubDocCt", 'L'},  {"CancelVer", 'L'},
    {"UserFields", 'B'},    {"HitPtr", 'L'},      {"HitCount", 'L'},  {"Score", 'L'},     {"FromIndexName", 'T'},
    {"FromIndexPath", 'T'}, {"Aborted", 'L'},
};
// The table is indexed by Field values without further checks, so a missing row would mean reading
// past its end. This checks the number of rows, not their order, which has to follow the enum as
// well.
static_assert(sizeof kRows / sizeof kRows[0] == DocInfo::kBindings, "one row per binding");

// Fixed-width hexadecimal digits; -1 when one is not a hex digit.
int64_t parseHex(const char* text, int width) {
  // 64 bits hold eight digits, up to FFFFFFFF, as a positive value, so -1 can stand for a bad
  // digit alone. The end of a short text is a bad digit too, and nothing behind it is read.
  int64_t v = 0;
  for (int i = 0; i < width; ++i) {
    const char c = text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return -1;
    // For "01A3" the value goes 0, 1, 26, 419.
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

DocInfo::DocInfo() { clear(); }

DocInfo::~DocInfo() = default;

// The field binding stays, since it describes the file and not the document; an object reused for
// many records need not look the names up again.
void DocInfo::clear() {
  FileName.clear();
  DisplayName.clear();
  Title.clear();
  ShortName.clear();
  modDate.clear();
  createdDate = modDate;  // cleared alike, the zone looked up once
  FileType = FileSize = MapPtr = WordCount = DocId = PathId = CancelVer = SubDocCt = 0;
  map.clear();
  isExtracted = false;
  isAborted = false;
  isCancelled_ = false;
  UserFields.clear();
  IndexedBy = kIndexedBy;
  clearKey();
  recordPos_ = recordNumber_ = 0;
}

// The field binding is not taken over; the copy binds itself at its next read or write.
void DocInfo::copy(const DocInfo& other) {
  if (&other == this) return;
  FileName = other.FileName;
  DisplayName = other.DisplayName;
  Title = other.Title;
  ShortName = other.ShortName;
  modDate = other.modDate;
  createdDate = other.createdDate;
  FileType = other.FileType;
  FileSize = other.FileSize;
  MapPtr = other.MapPtr;
  map.copy(other.map);
  WordCount = other.WordCount;
  DocId = other.DocId;
  PathId = other.PathId;
  CancelVer = other.CancelVer;
  SubDocCt = other.SubDocCt;
  isExtracted = other.isExtracted;
  isAborted = other.isAborted;
  isCancelled_ = other.isCancelled_;
  UserFields.copyFrom(other.UserFields);
  IndexedBy = other.IndexedBy;
  std::memcpy(key_, other.key_, sizeof key_);
  keySet_ = other.keySet_;
  recordPos_ = other.recordPos_;
  recordNumber_ = other.recordNumber_;
}

// Fills in what is known from the file itself. DocId, PathId and WordCount are not touched, so the
// path id has to be set separately before makeKey.
void DocInfo::setFileInfo(const FileInfo& info, uint16_t typeId) {
  FileName = info.name;
  // A document inside a container takes its short name from the item, not from the part behind the
  // last slash of the whole path.
  if (isContainerPath(info.name)) {
    ContainerPath(info.name).getItemName(ShortName);
    DisplayName = ShortName;
    isExtracted = true;
  } else {
    char nameText[PathName::kCapacity];  // on the stack: made for every document
    PathName name(nameText, sizeof nameText);
    name.assign(info.name);
    name.getFileName(ShortName);
    DisplayName = ShortName;
    isExtracted = false;
  }
  // A display name supplied by the caller wins over the short name set above.
  if (!isBlank(info.displayName)) DisplayName = info.displayName;
  modDate.setFromFileDate(info.modified);
  createdDate.setFromFileDate(info.created);
  FileSize = info.size;
  FileType = typeId;
}

// ---------------------------------------------------------------------------
// Document key

void DocInfo::makeKey(bool exactName) {
  // Both forms share one buffer, with the name at kKeyNameStart. The short form has its four
  // digits at offset 5, the long one has P at 0 and eight digits from 1. Path id 0x1A3 in the
  // short form gives 01A3 followed by the name.
  keySet_ = true;
  // Leaves key_[0] at 0, which is how getKey and getKeyPathId recognize the short form after an
  // earlier long key.
  std::memset(key_, 0, kKeyNameStart);
  if (PathId < kLongPathIdForm) {
    writeHexDigits(key_ + 5, PathId, 4, true);  // "%4.4X"
  } else {
    key_[0] = 'P';
    writeHexDigits(key_ + 1, PathId, 8, true);  // "%8.8X"
  }
  setKeyName(ShortName, exactName);
}

// In the short form the text starts behind five unused zero bytes. The pointer leads into this
// object, so a later change of the key changes the text.
const char* DocInfo::getKey() const { return key_[0] == 'P' ? key_ : key_ + 5; }

uint32_t DocInfo::getKeyPathId() const {
  const int64_t v = key_[0] == 'P' ? parseHex(key_ + 1, 8) : parseHex(key_ + 5, 4);
  // Digits that cannot be read give path id 0, the same answer as a real path id of 0.
  return v < 0 ? 0 : static_cast<uint32_t>(v);
}

// The reverse of getKey: takes the key text and puts it back at the offsets makeKey uses. Null
// gives an empty key that still counts as set.
void DocInfo::setKey(const char* keyText) {
  std::memset(key_, 0, sizeof key_);
  keySet_ = true;
  if (!keyText) return;
  // P is not a hexadecimal digit, so a short key starting with its path id cannot be mistaken for
  // the long form.
  if (keyText[0] == 'P') {
    std::strncpy(key_, keyText, sizeof key_ - 1);
    return;
  }
  const size_t n = std::strlen(keyText);
  // A text under four characters is copied as far as it goes and leaves the name empty;
  // getKeyPathId then meets a zero byte and answers 0.
  std::memcpy(key_ + 5, keyText, n < 4 ? n : 4);
  if (n > 4) std::strncpy(key_ + kKeyNameStart, keyText + 4, kKeySize - kKeyNameStart - 1);
}

void DocInfo::setKeyName(const char* name, bool exactName) {
  keySet_ = true;
  // Clears the whole name part first, so a shorter name leaves nothing of a longer one behind. The
  // path id in front stays.
  std::memset(key_ + kKeyNameStart, 0, kKeySize - kKeyNameStart);
  if (!name) return;
  const unsigned char* lower = lx::lowerMap();
  // Stops one byte before the end, so a name that is too long is cut and the key still ends in 0.
  // The cast to unsigned keeps characters above 127 from giving a negative index.
  for (int32_t i = 0; name[i] && kKeyNameStart + i < kKeySize - 1; ++i)
    key_[kKeyNameStart + i] = exactName ? name[i] : static_cast<char>(lower[static_cast<unsigned char>(name[i])]);
}

// ---------------------------------------------------------------------------
// Record file

void DocInfo::bindFields(vlrFile& file) {
  // The field count is compared as well, because fields added to the same file after the last
  // binding would otherwise stay unknown.
  if (boundFile_ == &file && boundFieldCount_ == file.fieldCount()) return;
  // Each attribute gets the first field of its name, as findField gives it.
  // The file's fields are walked once: a field is first taken for the row
  // it usually is (its own number, or "Aborted" last), so that every record
  // written by a new DocInfo binds with one comparison per field.
  for (int16_t& n : fieldNo_) n = -1;
  const int32_t count = file.fieldCount();
  for (int32_t f = 0; f < count; ++f) {
    const char* name = file.fieldDescriptor(f).name;
    int32_t row = -1;
    // Rows are defined from the front of kRows, so field number and row usually agree. Aborted is
    // added last and in a file with fewer rows gets a lower number than its row, hence the second
    // test.
    if (f < kBindings && std::strcmp(name, kRows[f].name) == 0)
      row = f;
    else if (std::strcmp(name, kRows[kAborted].name) == 0)
      row = kAborted;
    else
      for (int32_t i = 0; i < kBindings && row < 0; ++i)
        if (std::strcmp(name, kRows[i].name) == 0) row = i;
    // A repeated name keeps its first field, and an unknown name is ignored. Attributes the file
    // lacks keep -1.
    if (row >= 0 && fieldNo_[row] < 0) fieldNo_[row] = static_cast<int16_t>(f);
  }
  boundFile_ = &file;
  boundFieldCount_ = file.fieldCount();
}

// The rows wanted must end before Aborted, which is added here in any case; otherwise it would be
// defined twice.
void DocInfo::defineRows(vlrFile& file, int32_t rows) {
  for (int32_t i = 0; i < rows; ++i) file.addField(kRows[i].name, kRows[i].type);
  file.addField(kRows[kAborted].name, kRows[kAborted].type);
}

void DocInfo::defineFields(vlrFile& file) { defineRows(file, kDocFileRows); }

// Also changes the object: user fields over the limit are cut down, MapPtr gets the new position,
// and a display name equal to the file name is emptied. The caller must have bound the fields and
// cleared the record.
void DocInfo::storeFields(vlrFile& file) {
  if (UserFields.bytesUsed() > kUserFieldLimit) {
    debugLogNumber("WARNING! user fields too long, size = ", UserFields.bytesUsed());
    debugLog("Data beyond 28k will be truncated");
    StringList kept(UserFields.bytesUsed());
    // User fields are name and value in turn. Pairs are kept or dropped whole, and a last name
    // without a value is dropped when the list is cut.
    for (int32_t i = 0; i + 1 < UserFields.count(); i += 2) {
      const char* name = UserFields.at(i);
      const char* value = UserFields.at(i + 1);
      const int64_t size = static_cast<int64_t>(kept.bytesUsed()) + static_cast<int64_t>(std::strlen(name)) +
                           static_cast<int64_t>(std::strlen(value)) + 5;
      // No break here: after a pair that is too large, a later and smaller one can still be kept.
      if (size < kUserFieldLimit) {
        kept.add(name);
        kept.add(value);
      }
    }
    UserFields.copyFrom(kept);
  }

  // The map is written ahead of the fields because the record stores the position it was given.
  int32_t pos = 0;
  if (IOBuffer* out = file.beginObject("Map", map.storedSize(), &pos)) {
    MapPtr = static_cast<uint32_t>(pos);
    map.write(*out);
    file.endObject();
  }

  // A blank display name stands for the file name itself; fillItem treats the two cases alike when
  // it splits the name.
  if (DisplayName.compare(FileName) == 0) DisplayName.clear();
  // The date is stored twice, as it is in UtcFileDate and converted to local time in ModDate. The
  // copy keeps modDate itself unchanged.
  DateTime local(modDate);
  local.convertZone(DateTime::zoneMinutes(), DateTime::daylightAdjustment());
  file.setText(fieldNo_[kFileName], FileName);
  file.setText(fieldNo_[kDisplayName], DisplayName);
  file.setText(fieldNo_[kShortName], ShortName);
  file.setTimeUtc(fieldNo_[kUtcFileDate], modDate);
  file.setDate(fieldNo_[kModDate], local);
  file.setText(fieldNo_[kTitle], Title);
  if (UserFields.count() > 0) file.setStringList(fieldNo_[kUserFields], UserFields);
  // The unsigned values pass through signed fields and are cast back in loadFields, so values
  // above 0x7FFFFFFF survive the round trip.
  file.setLong(fieldNo_[kDocId], static_cast<int32_t>(DocId));
  file.setLong(fieldNo_[kPathId], static_cast<int32_t>(PathId));
  file.setLong(fieldNo_[kFileSize], static_cast<int32_t>(FileSize));
  file.setLong(fieldNo_[kFileType], static_cast<int32_t>(FileType));
  file.setLong(fieldNo_[kWordCount], static_cast<int32_t>(WordCount));
  file.setLong(fieldNo_[kIndexedByField], static_cast<int32_t>(IndexedBy));
  file.setLong(fieldNo_[kMapPtr], static_cast<int32_t>(MapPtr));
  file.setLong(fieldNo_[kCancelVer], static_cast<int32_t>(CancelVer));
  file.setLong(fieldNo_[kSubDocCt], static_cast<int32_t>(SubDocCt));
  // Written only when set; a normal record relies on the caller's clearRecord for having no value
  // here.
  if (isAborted) file.setLong(fieldNo_[kAborted], 1);
}

// The record goes to the number DocId, so DocId must be set before. The record is cleared first
// because storeFields leaves out empty user fields and an unset Aborted.
int32_t DocInfo::write(vlrFile& file) {
  if (!file.isOpen()) return -1;
  bindFields(file);
  file.clearRecord();
  storeFields(file);
  file.putRecord(static_cast<int32_t>(DocId));
  return 0;
}

void DocInfo::loadFields(vlrFile& file) {
  file.getText(fieldNo_[kFileName], FileName);
  file.getText(fieldNo_[kDisplayName], DisplayName);
  file.getText(fieldNo_[kShortName], ShortName);
  file.getTimeUtc(fieldNo_[kUtcFileDate], modDate);
  // Without a UTC date the local one is taken and converted to zone 0, so that modDate has the
  // same meaning in both cases.
  if (modDate.year == 0) {
    file.getDate(fieldNo_[kModDate], modDate);
    modDate.convertZone(0, 0);
  }
  file.getText(fieldNo_[kTitle], Title);
  file.getStringList(fieldNo_[kUserFields], UserFields);
  DocId = static_cast<uint32_t>(file.getLong(fieldNo_[kDocId]));
  PathId = static_cast<uint32_t>(file.getLong(fieldNo_[kPathId]));
  FileSize = static_cast<uint32_t>(file.getLong(fieldNo_[kFileSize]));
  FileType = static_cast<uint32_t>(file.getLong(fieldNo_[kFileType]));
  WordCount = static_cast<uint32_t>(file.getLong(fieldNo_[kWordCount]));
  IndexedBy = static_cast<uint32_t>(file.getLong(fieldNo_[kIndexedByField]));
  MapPtr = static_cast<uint32_t>(file.getLong(fieldNo_[kMapPtr]));
  CancelVer = static_cast<uint32_t>(file.getLong(fieldNo_[kCancelVer]));
  isCancelled_ = CancelVer != 0;
  SubDocCt = static_cast<uint32_t>(file.getLong(fieldNo_[kSubDocCt]));
  isAborted = file.getLong(fieldNo_[kAborted]) != 0;

  // Emptied first, so a record without a map, or one whose map cannot be opened, does not keep the
  // map of the record read before.
  map.clear();
  if (MapPtr != 0) {
    char nameText[XString::kDefaultCapacity];  // on the stack: read for every record
    XString name(nameText, sizeof nameText);
    if (IOBuffer* in = file.openObject(static_cast<int32_t>(MapPtr), name)) {
      map.read(*in);
      file.restorePosition();
    }
  }
}

// Loads record n, or with -1 the record the file already holds. On failure the object is cleared,
// so nothing of an earlier document can be taken for this one.
int32_t DocInfo::read(vlrFile& file, int32_t n) {
  if (!file.isOpen()) {
    clear();
    return -1;
  }
  bindFields(file);
  if (n != -1) {
    // Valid numbers run from 0 to the record count less 1. A number outside also clears the file's
    // own record, which a later call with -1 would otherwise load.
    if (n < 0 || n >= file.getRecordCount()) {
      clear();
      file.clearRecord();
      return -1;
    }
    if (file.readRecord(n) != 0) {
      clear();
      return -1;
    }
  }
  // What loadFields does not set is cleared; the rest it sets whole.
  createdDate.clear();
  isExtracted = false;
  clearKey();
  recordPos_ = file.recordPtr();
  recordNumber_ = file.currentRecordNumber();
  loadFields(file);
  return 0;
}

void DocInfo::make(FoundItem& item, const char* indexPath) const {
  fillItem(item, indexPath);
  item.bindFields();
}

// Leaves out the final bindFields, because the retrieval variant adds hit count, score and hits
// before it makes that call.
void DocInfo::fillItem(FoundItem& item, const char* indexPath) const {
  const char* userFields = UserFields.count() > 0 ? UserFields.text() : nullptr;
  // A plain name shown as itself (or with no display name) splits at its
  // last '/' as splitDocumentName splits it: location and short name are
  // taken from the name in place.
  const char* name = FileName;
  const int32_t n = static_cast<int32_t>(strnlen(name, PathName::kCapacity - 1));
  // The lengths are compared first, so memcmp stays within both texts.
  const bool sameAsName = DisplayName.length() == FileName.length() &&
                          std::memcmp(DisplayName.text(), name, static_cast<size_t>(FileName.length())) == 0;
  const bool shownAsName = sameAsName || isBlank(DisplayName);
  if (n == 0 && DisplayName.length() == 0) {
    // No name (a document found without its record): blanks and the index path.
    item.fillFieldTexts({nullptr, 0}, {Title, Title.length()}, {nullptr, 0}, userFields, {nullptr, 0}, {nullptr, 0},
                        {indexPath, -1});
  } else if (shownAsName && !isContainerPath(name)) {
    const char* last = static_cast<const char*>(memrchr(name, '/', static_cast<size_t>(n)));
    const int32_t slash = last ? static_cast<int32_t>(last - name) : -1;
    // A display name that is the name is taken from the name.
    const FoundItem::Text display =
        sameAsName ? FoundItem::Text{name, FileName.length()} : FoundItem::Text{DisplayName, DisplayName.length()};
    // For "/docs/a.txt" the slash is at 5: the location is the first 5 characters, the short name
    // the 5 from offset 6. For "/a.txt" the location is the slash itself. Without a slash, -1
    // gives an empty location and the whole name as short name.
    item.fillFieldTexts({name, FileName.length()}, {Title, Title.length()}, display, userFields,
                        {name, slash < 0 ? 0 : (slash == 0 ? 1 : slash)}, {name + slash + 1, n - slash - 1},
                        {indexPath, -1});
  } else {
    // On the stack: made for every found document.
    char locationText[XString::kDefaultCapacity], shortText[XString::kDefaultCapacity];
    XString location(locationText, sizeof locationText), shortName(shortText, sizeof shortText);
    // Container paths and names with a display name of their own cannot be split in place, so the
    // parts are built in separate buffers.
    splitDocumentName(location, shortName, FileName, DisplayName);
    item.fillFieldTexts({FileName, FileName.length()}, {Title, Title.length()}, {DisplayName, DisplayName.length()},
                        userFields, {location, location.length()}, {shortName, shortName.length()}, {indexPath, -1});
  }
  lxhSearchNotificationItem& r = item.record();
  FileDate date;
  modDate.toFileDate(&date);
  r.modified = date;
  r.size = static_cast<int32_t>(FileSize);
  r.indexedByBuild = static_cast<int32_t>(IndexedBy);
  r.typeId = static_cast<int32_t>(FileType);
  r.wordCount = static_cast<int32_t>(WordCount);
  r.docId = static_cast<int32_t>(DocId);
  item.setWordMap(map.count() > 0 ? &map.entry(0) : nullptr, map.count());
}

// ---------------------------------------------------------------------------
// RetrDocInfo

RetrDocInfo::RetrDocInfo() = default;

RetrDocInfo::~RetrDocInfo() = default;

void RetrDocInfo::clear() {
  DocInfo::clear();
  clearFound();
}

// Separate from clear so that read can reset the retrieval part and leave the rest to the base
// class.
void RetrDocInfo::clearFound() {
  hits.clear();
  HitPtr = HitCount = Score = FoundBy = 0;
  FromIndexName.clear();
  FromIndexPath.clear();
  HitDetails.clear();
}

void RetrDocInfo::copy(const RetrDocInfo& other) {
  if (&other == this) return;
  DocInfo::copy(other);
  hits.copy(other.hits);
  HitPtr = other.HitPtr;
  HitCount = other.HitCount;
  Score = other.Score;
  FoundBy = other.FoundBy;
  FromIndexName = other.FromIndexName;
  FromIndexPath = other.FromIndexPath;
  HitDetails = other.HitDetails;
}

void RetrDocInfo::defineFields(vlrFile& file) { defineRows(file, kResultsFileRows); }

int32_t RetrDocInfo::write(vlrFile& file) {
  if (!file.isOpen()) return -1;
  bindFields(file);
  file.clearRecord();
  storeFields(file);
  // As with the map, the hits are written first, because the record holds their position.
  int32_t pos = 0;
  if (IOBuffer* out = file.beginObject("Hits", hits.estimatedSize(), &pos)) {
    HitPtr = static_cast<uint32_t>(pos);
    hits.writeTo(out);
    file.endObject();
  }
  file.setLong(fieldNo_[kHitPtr], static_cast<int32_t>(HitPtr));
  file.setLong(fieldNo_[kHitCount], static_cast<int32_t>(HitCount));
  file.setLong(fieldNo_[kScore], static_cast<int32_t>(Score));
  file.setText(fieldNo_[kFromIndexName], FromIndexName);
  file.setText(fieldNo_[kFromIndexPath], FromIndexPath);
  // Results are appended in the order they are written. DocId would not do as record number, since
  // documents of different indexes can share one.
  file.appendRecord(file.getRecordCount());
  return 0;
}

int32_t RetrDocInfo::read(vlrFile& file, int32_t n) {
  clearFound();  // DocInfo::read clears the rest
  if (DocInfo::read(file, n) != 0) return -1;
  // A file without the result fields still reads as a success; hits, score and source index then
  // stay cleared.
  if (file.fieldCount() < kResultsFileRows) return 0;
  HitPtr = static_cast<uint32_t>(file.getLong(fieldNo_[kHitPtr]));
  HitCount = static_cast<uint32_t>(file.getLong(fieldNo_[kHitCount]));
  Score = static_cast<uint32_t>(file.getLong(fieldNo_[kScore]));
  file.getText(fieldNo_[kFromIndexName], FromIndexName);
  file.getText(fieldNo_[kFromIndexPath], FromIndexPath);
  if (HitPtr != 0) {
    XString name;
    if (IOBuffer* in = file.openObject(static_cast<int32_t>(HitPtr), name)) {
      hits.readFrom(in);
      file.restorePosition();
    }
  }
  return 0;
}

// The item gets the common part, then the retrieval values, and is bound last. Without withHits it
// still carries the hit count, but no positions.
void RetrDocInfo::make(FoundItem& item, bool withHits) {
  debugLogNumber("RetrDocInfo::make CSearchResultsItem, mapct = ", map.count());
  item.clear();
  fillItem(item, FromIndexPath);
  lxhSearchNotificationItem& r = item.record();
  r.hitCount = static_cast<int32_t>(HitCount);
  r.score = static_cast<int32_t>(Score);
  r.indexNumber = static_cast<int16_t>(FoundBy);
  if (withHits) {
    const int32_t n = static_cast<int32_t>(HitCount);
    // The last n values, in stored order, end at entry n - 1 (walked by
    // block: a found document's hits are copied for every result); entries
    // in front of the list's values are 0.
    int32_t i = n - hits.getCount();
    // The index i is where the list's first value belongs. With 5 hits and 3 values it is 2, and
    // entries 0 and 1 are 0. With 3 hits and 5 values it is -2, and the first two values are
    // dropped.
    int32_t* out = item.setHitCount(n, i > 0);
    for (DListNode* node = hits.firstNode(); node != nullptr && !hits.isHeader(node); node = node->next) {
      const DListBlock* block = node->block;
      if (block == nullptr || block->count <= 0) continue;
      const int32_t from = i < 0 ? -i : 0;  // values in front of entry 0 are dropped
      // Limits the copy to the entries left, so a list longer than its count says cannot write
      // past entry n - 1.
      const int32_t to = n - i < block->count ? n - i : block->count;
      if (from < to)
        std::memcpy(out + i + from, block->values + from, sizeof(int32_t) * static_cast<size_t>(to - from));
      // Advances by the whole block even when part or none of it was copied, so i stays the place
      // of the next block's first value.
      i += block->count;
    }
    if (i < n) {  // blocks holding fewer values than the list's count: the rest 0
      const int32_t at = i > 0 ? i : 0;
      std::memset(out + at, 0, sizeof(int32_t) * static_cast<size_t>(n - at));
    }
  }
  item.bindFields();
}

void RetrDocInfo::makeRetrievedFile(RetrievedFile& item) {
  FileDate date;
  modDate.toFileDate(&date);
  item.modified = date;
  item.size = static_cast<int32_t>(FileSize);
  item.wordCount = static_cast<int32_t>(WordCount);
  item.hitCount = static_cast<int32_t>(HitCount);
  item.score = static_cast<int32_t>(Score);
  int32_t listed = 0;
  // The walk ends at a value of 0 or at kMaxHits. hitCount keeps the full number, so it can be
  // larger than hitsListed.
  for (int32_t v = hits.getLast(); v != 0 && listed < RetrievedFile::kMaxHits; v = hits.next()) item.hits[listed++] = v;
  item.hitsListed = listed;
  item.docId = static_cast<int32_t>(DocId);
  item.indexNumber = static_cast<int32_t>(FoundBy);
  FileName.copyTo(item.fileName, 256);
}
