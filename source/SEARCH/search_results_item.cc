/*
 * Keeps one found document's texts, hits and word-map entries in room taken from a block store,
 * and exposes them through a public record of pointers into that room. Texts are packed into one
 * buffer and remembered as offsets; bindFields turns the offsets into the record's pointers, and
 * has to run again after a change because growing room moves the contents. Outgrown room is kept
 * until its store goes, which lets an item be refilled from its own old texts, hits or entries.
 * Only the list of spare blocks is shared between stores and locked; a store has no lock.
 */
#include "SEARCH/search_results_item.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "OBJECTS/case_tables.h"
#include "OBJECTS/container_path.h"
#include "OBJECTS/country.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/xstring.h"

namespace {

bool isBlank(const char* s) {
  if (!s) return true;
  for (; *s; ++s)
    if (*s != ' ' && *s != '\t') return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// ItemStore

namespace {

struct BlockPool {
  std::mutex lock;
  std::vector<void*> blocks;
};

BlockPool& blockPool() {
  static BlockPool* pool = new BlockPool();  // outlives every result set
  return *pool;
}

}  // namespace

void* ItemStore::takePoolBlock() {
  BlockPool& pool = blockPool();
  {
    std::lock_guard<std::mutex> hold(pool.lock);
    // The last block given back goes out first, with whatever bytes its former store left in it; a
    // new block is allocated after the lock is released.
    if (!pool.blocks.empty()) {
      void* block = pool.blocks.back();
      pool.blocks.pop_back();
      return block;
    }
  }
  return ::operator new(kPoolBlock);
}

void ItemStore::givePoolBlock(void* block) {
  if (!block) return;
  BlockPool& pool = blockPool();
  {
    std::lock_guard<std::mutex> hold(pool.lock);
    // At most 32 blocks of 64 KB, 2 MB in all, are kept; a further one is freed outside the lock.
    if (static_cast<int32_t>(pool.blocks.size()) < kKeptBlocks) {
      pool.blocks.push_back(block);
      return;
    }
  }
  ::operator delete(block);
}

ItemStore::ItemStore(bool pooled) : blockSize_(pooled ? kPoolBlock : 512), pooled_(pooled) {}

ItemStore::~ItemStore() {
  while (blocks_) {
    Block* next = blocks_->next;
    // The size decides, not pooled_: an item's own store also gets blocks of this size once it has
    // doubled that far, and newBlock took them from the pool.
    if (blocks_->bytes == kPoolBlock)
      givePoolBlock(blocks_);
    else
      ::operator delete(blocks_);
    blocks_ = next;
  }
}

char* ItemStore::newBlock(size_t bytes, bool current) {
  auto* block = static_cast<Block*>(bytes == kPoolBlock ? takePoolBlock() : ::operator new(bytes));
  block->next = blocks_;
  block->bytes = bytes;
  blocks_ = block;
  char* room = reinterpret_cast<char*>(block) + kHead;
  if (current) {
    next_ = room;
    left_ = bytes - kHead;
  }
  return room;
}

const char* ItemStore::blankText(const char* path, int32_t n, int32_t* used) {
  // Five pairs of space and NUL, the path with its NUL, and one more NUL as the empty user list: a
  // path of 5 bytes needs 10 + 5 + 2 = 17, with the path at 10 and the last NUL at 16.
  // fillFieldTexts relies on these places when it sets valueAt_ and userAt_.
  const int32_t want = 2 * (CSearchResultsItem::kNamedValues - 1) + n + 2;
  if (!blank_ || blankUsed_ != want || std::memcmp(blank_ + want - n - 2, path, static_cast<size_t>(n)) != 0) {
    // A changed path gets new room instead of overwriting the old text, which earlier items may
    // still point into.
    char* text = static_cast<char*>(take(static_cast<size_t>(want)));
    for (int32_t i = 0; i < CSearchResultsItem::kNamedValues - 1; ++i) {
      text[2 * i] = ' ';
      text[2 * i + 1] = 0;
    }
    std::memcpy(text + want - n - 2, path, static_cast<size_t>(n));
    text[want - 2] = 0;
    text[want - 1] = 0;
    blank_ = text;
    blankUsed_ = want;
  }
  *used = blankUsed_;
  return blank_;
}

void* ItemStore::take(size_t n) {
  // Rounded up to a multiple of 8, so 13 becomes 16 and next_ stays aligned for the request after
  // it.
  n = (n + 7) / 8 * 8;
  if (n > left_) {
    // Room of a quarter block or more comes in a block of its own; the
    // current block goes on serving the small requests.
    if (n + kHead > blockSize_ || (n >= blockSize_ / 4 && left_ > 0)) return newBlock(n + kHead, false);
    newBlock(blockSize_, true);
    if (!pooled_ && blockSize_ < kPoolBlock) blockSize_ *= 2;
  }
  void* room = next_;
  next_ += n;
  left_ -= n;
  return room;
}

// ---------------------------------------------------------------------------
// CSearchResultsItem

namespace {

constexpr const char* kFieldNames[CSearchResultsItem::kNamedValues] = {"_filename", "_title",     "_displayName",
                                                                       "_location", "_shortName", "_indexPath"};

// A blank text is held as one space, as a string list holds it.
constexpr const char* kBlank = " ";
// A negative length means not yet measured. For a missing text the result's pointer is kBlank
// itself, which fillFieldTexts tests by address; text made of several spaces is kept as it is.
CSearchResultsItem::Text held(CSearchResultsItem::Text t) {
  if (!t.text || t.length == 0 || *t.text == 0) return {kBlank, 1};
  if (t.length < 0) t.length = static_cast<int32_t>(std::strlen(t.text));
  return t;
}

bool inside(const void* p, const char* room, int32_t size) {
  const auto c = reinterpret_cast<uintptr_t>(p);
  const auto r = reinterpret_cast<uintptr_t>(room);
  return c >= r && c < r + static_cast<uintptr_t>(size);
}

}  // namespace

// The record starts zeroed with its size: as clear leaves it but for the
// score percent.
CSearchResultsItem::CSearchResultsItem() : store_(nullptr) { record_.scorePercent = -1; }

CSearchResultsItem::CSearchResultsItem(ItemStore* store) : store_(store) { record_.scorePercent = -1; }

ItemStore& CSearchResultsItem::store() {
  if (store_) return *store_;
  if (!own_) own_ = std::make_unique<ItemStore>(false);
  return *own_;
}

void CSearchResultsItem::clear() {
  // Only the record, the counts and the details are reset; bytes in the rooms stay readable, which
  // setFromRecord depends on when its source points into this item.
  std::memset(static_cast<void*>(&record_), 0, sizeof record_);
  record_.structSize = sizeof record_;
  record_.scorePercent = -1;
  // The room stays: items are cleared and filled again.
  textUsed_ = 0;
  userAt_ = 0;
  fieldCount_ = 0;
  hitCount_ = 0;
  mapCount_ = 0;
  if (hitDetails_) hitDetails_->clear();
  hasDocInfo_ = 0;
}

const char* CSearchResultsItem::FieldList::at(int32_t i) const {
  // Even strings are names and odd ones values: string 3 is the title's value, found through
  // valueAt_[1].
  if (i < kNamedFields) return i % 2 == 0 ? kFieldNames[i / 2] : item_.text_ + item_.valueAt_[i / 2];
  const char* s = item_.userStart();
  for (int32_t k = kNamedFields; k < i; ++k) s += std::strlen(s) + 1;
  return s;
}

char* CSearchResultsItem::textRoom(int32_t n, bool fresh) {
  if (fresh || n > roomSize_) {
    // At least doubles when it must grow: from 200 bytes, a need of 300 takes 400 and a need of
    // 500 takes 500. A fresh room that need not grow keeps the old size.
    const int32_t room = n > roomSize_ ? (n < 2 * roomSize_ ? 2 * roomSize_ : n) : roomSize_;
    room_ = static_cast<char*>(store().take(static_cast<size_t>(room)));
    roomSize_ = room;
  }
  text_ = room_;
  return room_;
}

void CSearchResultsItem::hitRoom(int32_t n) {
  if (n <= hitRoomSize_) return;
  const int32_t room = n < 2 * hitRoomSize_ ? 2 * hitRoomSize_ : n;
  auto* grown = static_cast<int32_t*>(store().take(sizeof(int32_t) * static_cast<size_t>(room)));
  // The old array stays in the store, and record_.hits may still point to it until bindFields
  // runs.
  if (hitCount_ > 0) std::memcpy(grown, hits_, sizeof(int32_t) * static_cast<size_t>(hitCount_));
  hits_ = grown;
  hitRoomSize_ = room;
}

void CSearchResultsItem::mapRoom(int32_t n) {
  if (n <= mapRoomSize_) return;
  const int32_t room = n < 2 * mapRoomSize_ ? 2 * mapRoomSize_ : n;
  auto* grown = static_cast<WordMapEntry*>(store().take(sizeof(WordMapEntry) * static_cast<size_t>(room)));
  if (mapCount_ > 0)
    std::memcpy(static_cast<void*>(grown), map_, sizeof(WordMapEntry) * static_cast<size_t>(mapCount_));
  map_ = grown;
  mapRoomSize_ = room;
}

void CSearchResultsItem::addHit(int32_t wordNumber) {
  if (hitCount_ == hitRoomSize_) hitRoom(hitCount_ < kBlockSize ? kBlockSize : hitCount_ + 1);
  hits_[hitCount_++] = wordNumber;
}

int32_t* CSearchResultsItem::setHitCount(int32_t n, bool zeroNew) {
  if (n < 0) n = 0;
  hitRoom(n);
  // Entries past the count can hold numbers from earlier use, since shrinking and clear leave them
  // in place.
  if (zeroNew && n > hitCount_) std::memset(hits_ + hitCount_, 0, sizeof(int32_t) * static_cast<size_t>(n - hitCount_));
  hitCount_ = n;
  return hits_;
}

void CSearchResultsItem::addWordMapEntry(const WordMapEntry& entry) {
  if (mapCount_ == mapRoomSize_) mapRoom(mapCount_ + 1);
  map_[mapCount_++] = entry;
}

void CSearchResultsItem::setWordMap(const WordMapEntry* entries, int32_t n) {
  if (!entries || n <= 0) {
    mapCount_ = 0;
    return;
  }
  // The entries may be this item's own: the room they are in stays.
  if (n > mapRoomSize_) {
    mapCount_ = 0;
    mapRoom(n);
  }
  // Source and target can overlap when an item is given part of its own map.
  std::memmove(static_cast<void*>(map_), entries, sizeof(WordMapEntry) * static_cast<size_t>(n));
  mapCount_ = n;
}

void CSearchResultsItem::addHitDetail(const char* text) {
  if (!hitDetails_) hitDetails_ = std::make_unique<DStringList>();
  hitDetails_->add(text);
}

const DStringList& CSearchResultsItem::hitDetails() const {
  static const DStringList* const none = new DStringList();
  return hitDetails_ ? *hitDetails_ : *none;
}

void CSearchResultsItem::setFields(const char* fileName, const char* title, const char* displayName,
                                   const char* userFields, const char* location, const char* shortName,
                                   const char* indexPath) {
  setFieldTexts({fileName, -1}, {title, -1}, {displayName, -1}, userFields, {location, -1}, {shortName, -1},
                {indexPath, -1});
}

void CSearchResultsItem::setFieldTexts(Text fileName, Text title, Text displayName, const char* userFields,
                                       Text location, Text shortName, Text indexPath) {
  fillFieldTexts(fileName, title, displayName, userFields, location, shortName, indexPath);
  bindFields();
}

void CSearchResultsItem::fillFieldTexts(Text fileName, Text title, Text displayName, const char* userFields,
                                        Text location, Text shortName, Text indexPath) {
  // In the field list's order.
  const Text values[kNamedValues] = {held(fileName), held(title),     held(displayName),
                                     held(location), held(shortName), held(indexPath)};
  int32_t userBytes = 0;
  int32_t userCount = 0;
  // userBytes counts each string with its NUL but not the list's closing one: the pair color, red
  // gives 6 + 4 = 10 bytes and 2 strings.
  if (userFields)
    for (const char* s = userFields; *s; ++userCount) {
      const int32_t n = static_cast<int32_t>(std::strlen(s)) + 1;
      userBytes += n;
      s += n;
    }
  if (userCount == 0 && values[0].text == kBlank && values[1].text == kBlank && values[2].text == kBlank &&
      values[3].text == kBlank && values[4].text == kBlank) {
    // Nothing but the index path: the store's shared text.
    text_ = store().blankText(values[5].text, values[5].length, &textUsed_);
    for (int32_t i = 0; i < kNamedValues; ++i) valueAt_[i] = 2 * i;
    userAt_ = textUsed_ - 1;
    fieldCount_ = kNamedFields;
    return;
  }
  // A value that ends the file name (the name shown as itself, the short
  // name) is that part of the file name's text.
  int32_t total = userBytes + values[0].length + 2;
  int32_t endOfName[kNamedValues];
  const auto name = reinterpret_cast<uintptr_t>(values[0].text);
  const uintptr_t nameEnd = name + static_cast<uintptr_t>(values[0].length);
  for (int32_t i = 1; i < kNamedValues; ++i) {
    const auto v = reinterpret_cast<uintptr_t>(values[i].text);
    // Sharing goes by address, not by equal letters: in "/docs/a.txt" a short name that points at
    // offset 6 and has length 5 ends where the name ends, at 11, and gets 6. A location pointing
    // at the start with length 6 ends too early, gets -1 and is copied.
    endOfName[i] =
        v >= name && v + static_cast<uintptr_t>(values[i].length) == nameEnd ? static_cast<int32_t>(v - name) : -1;
    if (endOfName[i] < 0) total += values[i].length + 1;
  }
  bool aliased = false;
  if (room_) {
    aliased = inside(userFields, room_, roomSize_);
    for (const Text& v : values) aliased = aliased || inside(v.text, room_, roomSize_);
  }
  // Texts of this item's own are read from the room they are in, a new
  // room taking the list.
  char* out = textRoom(total, aliased);
  std::memcpy(out, values[0].text, static_cast<size_t>(values[0].length));
  valueAt_[0] = 0;
  int32_t at = values[0].length;
  out[at++] = 0;
  for (int32_t i = 1; i < kNamedValues; ++i) {
    if (endOfName[i] >= 0) {
      valueAt_[i] = endOfName[i];
      continue;
    }
    valueAt_[i] = at;
    std::memcpy(out + at, values[i].text, static_cast<size_t>(values[i].length));
    at += values[i].length;
    out[at++] = 0;
  }
  // With that file name, title T, display and short name shared, location /docs/ and index path
  // /ix, the values start at 0, 12, 6, 14, 6 and 21, and userAt_ is 25.
  userAt_ = at;
  if (userBytes > 0) {
    std::memcpy(out + at, userFields, static_cast<size_t>(userBytes));
    at += userBytes;
  }
  // Without user fields this NUL lies at userAt_ itself, so userStart still gives a valid, empty
  // list.
  out[at++] = 0;
  textUsed_ = at;
  fieldCount_ = kNamedFields + userCount;
  // Set but not reset: a blank name leaves an earlier 1 standing until clear or assign.
  if (!isBlank(fileName.text)) hasDocInfo_ = 1;
}

void CSearchResultsItem::bindFields() {
  if (fieldCount_ > 0) {
    record_.fileName = text_ + valueAt_[0];
    record_.title = text_ + valueAt_[1];
    record_.displayName = text_ + valueAt_[2];
    record_.location = text_ + valueAt_[3];
    record_.shortName = text_ + valueAt_[4];
    record_.indexPath = text_ + valueAt_[5];
    record_.userFields = fieldCount_ > kNamedFields ? userStart() : nullptr;
  } else {
    record_.fileName = record_.title = record_.displayName = nullptr;
    record_.location = record_.shortName = record_.indexPath = record_.userFields = nullptr;
  }
  // Empty arrays are shown as null even when room is held. record_.hitCount is not set here from
  // the hits held.
  record_.hits = hitCount_ > 0 ? hits_ : nullptr;
  record_.wordMap = mapCount_ > 0 ? map_ : nullptr;
  record_.wordMapCount = static_cast<int16_t>(mapCount_);
  record_.hitDetails = hitDetails_ && hitDetails_->count() > 0 ? hitDetails_->text() : nullptr;
}

namespace {

bool equalNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (lx::toLowerChar(*a) != lx::toLowerChar(*b)) return false;
  return *a == *b;
}

void addPair(DStringList& list, const char* name, const char* value) {
  list.add(name);
  list.add(value ? value : "");
}

void addNumber(DStringList& list, const char* name, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  addPair(list, name, text);
}

}  // namespace

void CSearchResultsItem::assign(const CSearchResultsItem& other) {
  // Copying an item to itself would lose its hits, whose count is zeroed before the other's is
  // read.
  if (&other == this) return;
  // The pointers copied here still lead into the other item; bindFields at the end turns them to
  // this one's room.
  record_ = other.record_;
  hitCount_ = 0;
  if (other.hitCount_ > 0) {
    hitRoom(other.hitCount_);
    std::memcpy(hits_, other.hits_, sizeof(int32_t) * static_cast<size_t>(other.hitCount_));
    hitCount_ = other.hitCount_;
  }
  setWordMap(other.map_, other.mapCount_);
  textUsed_ = 0;
  fieldCount_ = 0;
  userAt_ = 0;
  if (other.fieldCount_ > 0) {
    char* out = textRoom(other.textUsed_, false);
    std::memcpy(out, other.text_, static_cast<size_t>(other.textUsed_));
    textUsed_ = other.textUsed_;
    std::memcpy(valueAt_, other.valueAt_, sizeof valueAt_);
    userAt_ = other.userAt_;
    fieldCount_ = other.fieldCount_;
  }
  if (other.hitDetails_ && other.hitDetails_->count() > 0) {
    if (!hitDetails_) hitDetails_ = std::make_unique<DStringList>();
    *hitDetails_ = *other.hitDetails_;
  } else if (hitDetails_) {
    hitDetails_->clear();
  }
  hasDocInfo_ = other.hasDocInfo_;
  bindFields();
}

void CSearchResultsItem::setFromRecord(const lxhSearchNotificationItem& source, bool keepMap) {
  // The record may point into this item: what clear empties is copied first.
  std::string details;
  const bool withDetails = source.hitDetails && !isBlank(source.hitDetails);
  if (withDetails)
    for (const char* s = source.hitDetails; *s; s += std::strlen(s) + 1) details.append(s).push_back('\0');
  // When source is this item's own record, clear zeroes it; the copy keeps the numbers and
  // pointers, and the texts they lead to are still in the room.
  const lxhSearchNotificationItem copy = source;
  clear();
  record_.modified.copy(copy.modified);
  record_.hitCount = copy.hitCount;
  record_.wordCount = copy.wordCount;
  record_.size = copy.size;
  record_.score = copy.score;
  record_.docId = copy.docId;
  record_.indexNumber = copy.indexNumber;
  record_.typeId = copy.typeId;
  setFields(copy.fileName, copy.title, copy.displayName, copy.userFields, copy.location, copy.shortName,
            copy.indexPath);
  if (copy.hits && copy.hitCount > 0) {
    // The room of this item's own hits stays while the new room is filled.
    hitRoom(copy.hitCount);
    // If the item's own hits are the source and the room was large enough, source and target are
    // the same array, hence memmove.
    std::memmove(hits_, copy.hits, sizeof(int32_t) * static_cast<size_t>(copy.hitCount));
    hitCount_ = copy.hitCount;
  }
  if (keepMap && copy.wordMap && copy.wordMapCount > 0) setWordMap(copy.wordMap, copy.wordMapCount);
  if (withDetails) {
    details.push_back('\0');
    if (!hitDetails_) hitDetails_ = std::make_unique<DStringList>();
    hitDetails_->setFromMultiString(details.data());
  }
  bindFields();
}

void CSearchResultsItem::toRecord(lxhSearchNotificationItem& out) {
  bindFields();
  out.copy(record_);
}

const char* CSearchResultsItem::userFieldValue(const char* name) const {
  if (isBlank(name) || fieldCount_ == 0) return "";
  // The six fixed names win over a user field of the same name, and a blank one gives a single
  // space rather than an empty string.
  for (int32_t i = 0; i < kNamedValues; ++i)
    if (equalNoCase(kFieldNames[i], name)) return text_ + valueAt_[i];
  // User pairs; a name without a value ends them.
  const char* s = userStart();
  // With 15 strings the pair at 12 is tested and the loop stops at 14, whose value would have to
  // be string 15.
  for (int32_t i = kNamedFields; i + 1 < fieldCount_; i += 2) {
    const char* value = s + std::strlen(s) + 1;
    if (equalNoCase(s, name)) return value;
    s = value + std::strlen(value) + 1;
  }
  return "";
}

// Reads the record's pointers, so the item must be bound.
void CSearchResultsItem::getFieldStrings(DStringList& list) const {
  addPair(list, "_filename", record_.fileName);
  addPair(list, "_displayName", record_.displayName);
  addPair(list, "_title", record_.title);
  addPair(list, "_indexPath", record_.indexPath);
  addNumber(list, "_score", record_.scorePercent);
  addNumber(list, "_hitcount", record_.hitCount);
  addNumber(list, "_size", record_.size);
  addNumber(list, "_wordcount", record_.wordCount);
  addNumber(list, "_iindex", record_.indexNumber);

  DateTime when;
  when.setFromFileDate(record_.modified);
  char text[Country::kTextSize];
  addPair(list, "_date", theCountry().dateText(text, when));
  std::snprintf(text, sizeof text, "M%2.2d/D%2.2d/Y%4.4d", record_.modified.month, record_.modified.day,
                record_.modified.year);
  addPair(list, "_genericDate", text);
  addPair(list, "_time", theCountry().timeText(text, when));

  XString location(1024), shortName(512);
  // Worked out afresh from the file and display names; the stored location and short name values
  // are not used.
  splitDocumentName(location, shortName, record_.fileName ? record_.fileName : "",
                    record_.displayName ? record_.displayName : "");
  addPair(list, "_shortName", shortName.text());
  addPair(list, "_location", location.text());
  const char* s = fieldCount_ > 0 ? userStart() : nullptr;
  for (int32_t i = kNamedFields; i + 1 < fieldCount_; i += 2) {
    const char* value = s + std::strlen(s) + 1;
    addPair(list, s, value);
    s = value + std::strlen(value) + 1;
  }
  if (hitDetails_ && hitDetails_->count() > 0) {
    std::string joined;
    // The details go out as one value, with a CR LF between them and none at the end.
    for (int32_t i = 0; i < hitDetails_->count(); ++i) {
      if (i) joined += "\r\n";
      joined += hitDetails_->at(i);
    }
    addPair(list, "_hitDetails", joined.c_str());
  }
}
