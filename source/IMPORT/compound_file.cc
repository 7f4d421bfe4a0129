/*
 * Turns the sector chains of a compound file into streams that can be read by offset, and lists
 * those worth importing. Constructing a CompoundFile checks the header, opens the cursors for
 * directory, MiniFAT and mini stream in that order, then loads and filters the entries.
 * CfStream::readBlock has step find the sector through a FAT reader and fetches it with
 * readSector; a mini stream follows the MiniFAT and takes its bytes from the root's stream. A
 * chain that ends or an entry that is refused gives -1, while cfDamage throws.
 */
#include "IMPORT/compound_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "IO/io_file.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/text_utils.h"

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr int kHeaderDifat = 0x4C;
// The array fills the header to its last byte: 0x4C + 109 * 4 = 512. Later FAT sector numbers come
// from the DIFAT sectors.
constexpr int32_t kHeaderDifatCount = 109;

// Callers pass from = 1 to step over a leading control character. Only ASCII letters are folded,
// and a text too short for the prefix does not match.
bool startsNoCase(const std::string& text, size_t from, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (text.size() < from + n) return false;
  for (size_t i = 0; i < n; ++i) {
    char a = text[from + i], b = prefix[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

bool equalsNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    // The mismatch test precedes the end test, so a shorter string fails at its NUL and neither
    // pointer runs past its end.
    if (x != y) return false;
    if (!x) return true;
  }
}

// More than one byte in 32 is a control character other than white space.
bool looksBinary(const uint8_t* bytes, int32_t n) {
  int32_t controls = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t c = bytes[i];
    if (c < 32 && !(c >= 9 && c <= 13)) ++controls;
  }
  // Multiplying avoids rounding n / 32: 512 bytes may hold 16 control characters, the 17th makes
  // them binary. No bytes at all are not binary.
  return controls * 32 > n;
}

void appendId(std::string& line, int32_t id) {
  char text[16];
  if (id < 0)
    line += "----";
  else {
    // Four digits are the minimum, not a limit: 26 gives 001a, while 0x12345 keeps its five.
    std::snprintf(text, sizeof text, "%4.4x", static_cast<unsigned>(id));
    line += text;
  }
}

}  // namespace

// ---- damage

CompoundFileError::CompoundFileError(const char* reason) {
  // The text is copied and cut to fit, so the exception does not depend on the caller's buffer.
  std::snprintf(reason_, sizeof reason_, "%s", reason ? reason : "");
}

void cfDamage(const char* reason) {
  debugLogString("[e0] Compound file appears to be damaged: ", reason ? reason : "");
  throw CompoundFileError(reason);
}

// ---- FAT readers

CfFatReaderBase::CfFatReaderBase(CompoundFile* file)
    : file_(file), entriesPerCache_(file->sectorSize() / 4), cache_(static_cast<size_t>(file->sectorSize())) {}

int32_t CfFatReaderBase::getNext(int32_t sector) {
  // With 512-byte sectors a record has 128 entries: sector 300 needs record 2, which begins at
  // entry 256, and its successor is at place 44 there.
  if (firstCached_ < 0 || sector < firstCached_ || sector - firstCached_ >= entriesPerCache_) {
    if (readRecord(sector / entriesPerCache_) != 0) cfDamage("Unable to read FAT record");
  }
  return lx::getI32(&cache_[static_cast<size_t>(sector - firstCached_) * 4]);
}

void CfFatReaderBase::dump(const char* label, int32_t start) {
  if (!debugLogIsActive()) return;
  std::string line = label;
  line += "{";
  const int32_t limit = file_->sectorLimit();
  // The count bounds the walk, because a chain that loops would never turn negative.
  for (int32_t s = start, n = 0; s >= 0 && n <= limit; s = getNext(s), ++n) {
    char text[16];
    std::snprintf(text, sizeof text, "%d ", s);
    line += text;
  }
  line += "}";
  debugLog(line.c_str());
}

void CfFatReader::dump(const char*, int32_t start) { CfFatReaderBase::dump("Entries from FAT:      ", start); }

int CfFatReader::readRecord(int32_t r) {
  if (r < 0) cfDamage("Invalid record number");
  int32_t fatSector;
  if (r < kHeaderDifatCount) {
    fatSector = file_->headerI32(kHeaderDifat + 4 * r);
  } else {
    // The last entry of a DIFAT sector is a link, which leaves 127 with 512-byte sectors. Record
    // 300 lies 191 past the header's share, so d is 1: two DIFAT sectors are read, and the number
    // is at place 191 - 127 = 64 of the second.
    const int32_t perDifat = file_->sectorSize() / 4 - 1;
    const int32_t d = (r - kHeaderDifatCount) / perDifat;
    if (static_cast<uint32_t>(d) > static_cast<uint32_t>(file_->headerI32(0x48))) cfDamage("DIF error #1");
    int32_t sector = file_->headerI32(0x44);
    for (int32_t i = 0; i <= d; ++i) {
      if (sector < 0) cfDamage("DIF error #2");
      // cache_ serves as the buffer for DIFAT sectors too. The wanted number must be taken out of
      // it before the FAT sector is read over it.
      if (file_->readSector(sector, cache_.data()) != 0) cfDamage("DIF error #3");
      sector = lx::getI32(&cache_[static_cast<size_t>(perDifat) * 4]);
    }
    fatSector = lx::getI32(&cache_[static_cast<size_t>(r - kHeaderDifatCount - d * perDifat) * 4]);
  }
  // The cache counts as empty until the read succeeds, so a failed one is not taken for a record.
  // getNext turns the -1 into damage.
  firstCached_ = -1;
  if (fatSector < 0 || file_->readSector(fatSector, cache_.data()) != 0) return -1;
  firstCached_ = r * entriesPerCache_;
  return 0;
}

void CfMiniFatReader::dump(const char*, int32_t start) { CfFatReaderBase::dump("Entries from MiniFAT:  ", start); }

int CfMiniFatReader::readRecord(int32_t r) {
  // Record r lies at r * sector size in the MiniFAT stream, so this lookup itself follows a chain
  // in the FAT. Failure throws here instead of returning -1.
  firstCached_ = -1;
  if (r < 0 || static_cast<int64_t>(r) * static_cast<int64_t>(cache_.size()) > INT32_MAX ||
      file_->miniFat().readBlock(r * static_cast<int32_t>(cache_.size()), cache_.data()) != 0)
    cfDamage("FAT read sector failed");
  firstCached_ = r * entriesPerCache_;
  return 0;
}

// ---- CfStream

int CfStream::open(CompoundFile* file, int32_t id) {
  // Dropping the old reader and chain first lets one cursor be opened again on another stream.
  close();
  file_ = file;
  id_ = id;
  sectorSize_ = file->sectorSize();
  miniSectorSize_ = file->miniSectorSize();
  maxChain_ = file->sectorLimit();
  if (id == kMiniFatId) {
    start_ = file->headerI32(0x3C);
    const int64_t size = static_cast<int64_t>(sectorSize_) * static_cast<uint32_t>(file->headerI32(0x40));
    size_ = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
  } else if (id == kDirectoryId) {
    start_ = file->headerI32(0x30);
    // No size is known for the directory. With 0, readBlock skips its range check and the end of
    // the chain decides.
    size_ = 0;
  } else {
    if (file->readEntry(id, entry_) != 0) return -1;
    start_ = lx::getI32(entry_ + 116);
    const uint32_t size = lx::getU32(entry_ + 120);
    size_ = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
  }
  current_ = start_;
  index_ = 0;
  chain_.clear();
  blockAt_ = -1;
  // The root, id 0, stays regular whatever its size: mini sectors are cut from its stream, so as a
  // mini stream it would have to read itself. With a cutoff of 4096, 4095 bytes are mini and 4096
  // are not.
  mini_ = id > 0 && static_cast<uint32_t>(size_) < file->miniCutoff();
  if (mini_) {
    fat_ = std::make_unique<CfMiniFatReader>(file);
    // A mini chain is bounded by the mini stream's sectors.
    maxChain_ = file->miniStream().getSize() / (miniSectorSize_ > 0 ? miniSectorSize_ : 1) + 1;
  } else {
    fat_ = std::make_unique<CfFatReader>(file);
  }
  // No stream holds more than its chain can: a larger size is damage, and
  // reading it to its end would take zeros for gigabytes.
  const int64_t most = static_cast<int64_t>(maxChain_) * (mini_ ? miniSectorSize_ : sectorSize_);
  // A 100,000-byte file with 512-byte sectors has a maxChain_ of 196, so a regular stream is cut
  // to at most 100,352 bytes.
  if (size_ > most) size_ = static_cast<int32_t>(std::min<int64_t>(most, INT32_MAX));
  return 0;
}

// sectorSize_ is kept, so that readBlock on a closed stream still zeroes the whole buffer before
// it returns -1.
void CfStream::close() {
  fat_.reset();
  file_ = nullptr;
  current_ = -1;
  index_ = 0;
  chain_.clear();
}

// The number that ends the chain is stored as well: sectors 5 and 9 give {5, 9, -2}. Then step(1)
// makes 9 current and returns 0, while step(2) leaves current_ negative and returns -1.
int32_t CfStream::step(int32_t index) {
  // A chain longer than the file has sectors loops.
  if (index > maxChain_) return -1;
  // The sectors met so far are kept, so that going back costs nothing.
  if (chain_.empty()) chain_.push_back(start_);
  while (static_cast<int32_t>(chain_.size()) <= index && chain_.back() >= 0)
    chain_.push_back(fat_->getNext(chain_.back()));
  if (static_cast<int32_t>(chain_.size()) <= index) {
    index_ = static_cast<int32_t>(chain_.size()) - 1;
    current_ = chain_.back();
    return -1;
  }
  index_ = index;
  current_ = chain_[static_cast<size_t>(index)];
  return current_ < 0 ? -1 : 0;
}

int CfStream::readBlock(int32_t offset, uint8_t* buffer) {
  if (!file_ || offset < 0 || (size_ > 0 && offset >= size_)) {
    std::memset(buffer, 0, static_cast<size_t>(sectorSize_));
    return -1;
  }
  if (!mini_) {
    if (step(offset / sectorSize_) != 0) {
      std::memset(buffer, 0, static_cast<size_t>(sectorSize_));
      return -1;
    }
    if (file_->readSector(current_, buffer) != 0) {
      std::memset(buffer, 0, static_cast<size_t>(sectorSize_));
      return -1;
    }
    return 0;
  }
  // Zeroing first means that a mini chain ending inside the block leaves zeros after its data;
  // that still counts as success.
  std::memset(buffer, 0, static_cast<size_t>(sectorSize_));
  if (step(offset / miniSectorSize_) != 0) return -1;
  CfStream& ministream = file_->miniStream();
  if (block_.size() != static_cast<size_t>(sectorSize_)) {
    block_.assign(static_cast<size_t>(sectorSize_), 0);
    blockAt_ = -1;
  }
  // 512 / 64 gives 8 mini sectors per block. readHeader refuses mini sectors larger than a sector,
  // so this is at least 1.
  const int32_t count = sectorSize_ / miniSectorSize_;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t at = static_cast<int64_t>(miniSectorSize_) * current_;
    if (at > INT32_MAX) cfDamage("SECT past EOF");
    // Mini sector 19 of 64 bytes starts at 1216 in the root's stream: with 512-byte sectors the
    // block at 1024 is needed, and its bytes 192 to 255 are copied.
    const int32_t blockStart = static_cast<int32_t>(at) - static_cast<int32_t>(at) % sectorSize_;
    if (blockStart != blockAt_) {
      // Marked empty before the read, so that a failed one cannot pass for a cached block later.
      blockAt_ = -1;
      if (ministream.readBlock(blockStart, block_.data()) != 0) return -1;
      blockAt_ = blockStart;
    }
    std::memcpy(buffer + i * miniSectorSize_, block_.data() + (static_cast<int32_t>(at) - blockStart),
                static_cast<size_t>(miniSectorSize_));
    // step also advances index_, so each round asks for the place after the one just copied.
    if (i + 1 == count || step(index_ + 1) != 0) break;
  }
  return 0;
}

// ---- CompoundFile

CompoundFile::CompoundFile(InputBuffer* input, bool ownsInput) : input_(input), ownsInput_(ownsInput) {
  entries_.reserve(32);
  if (!input_) return;
  try {
    valid_ = readHeader() == 0;
  } catch (const CompoundFileError&) {
    // The destructor does not run when a constructor throws, so owned input has to be deleted
    // here.
    if (ownsInput_) delete input_;
    input_ = nullptr;
    throw;
  }
}

CompoundFile::~CompoundFile() {
  close();
  if (ownsInput_) delete input_;
}

// The input is closed even when it is not owned; ownership only decides who deletes it. entries_
// and names_ stay, so findStream and entryName still answer.
void CompoundFile::close() {
  if (!open_) return;
  directory_.close();
  miniFatStream_.close();
  miniStream_.close();
  dirCache_.clear();
  listed_.clear();
  if (input_) input_->close();
  open_ = false;
}

int32_t CompoundFile::getStreamId(int32_t k) const {
  return k >= 0 && k < getStreamCount() ? listed_[static_cast<size_t>(k)].id : -1;
}

int32_t CompoundFile::getStreamSize(int32_t k) const {
  return k >= 0 && k < getStreamCount() ? listed_[static_cast<size_t>(k)].size : 0;
}

uint32_t CompoundFile::miniCutoff() const { return lx::getU32(header_ + 0x38); }
int32_t CompoundFile::headerI32(int offset) const { return lx::getI32(header_ + offset); }

// The extra one allows for a partial last sector.
int32_t CompoundFile::sectorLimit() const {
  const int32_t length = input_ ? input_->getLength() : 0;
  return sectorSize_ > 0 ? length / sectorSize_ + 1 : 0;
}

int CompoundFile::readSector(int32_t n, uint8_t* buffer) {
  if (!open_) cfDamage("");
  if (n < 0) cfDamage("Negative SECT");
  // Worked out in 64 bits, so that a huge n meets the length check instead of wrapping round into
  // the file.
  const int64_t position = (static_cast<int64_t>(n) + 1) * sectorSize_;
  if (position >= input_->getLength()) cfDamage("SECT past EOF");
  if (input_->seek(static_cast<int32_t>(position)) != 0) return -1;
  // Any bytes at all count as success, so a file that ends inside its last sector can still be
  // read.
  return input_->read(buffer, sectorSize_) > 0 ? 0 : -1;
}

bool CompoundFile::inUse(const uint8_t* e) {
  const uint16_t nameLength = lx::getU16(e + 64);
  if (e[66] > 5 || nameLength > 64) return false;
  // Type 0 alone does not make an entry unused; name, size and start must all be zero too.
  return nameLength != 0 || e[0] != 0 || lx::getU32(e + 120) != 0 || lx::getU32(e + 116) != 0;
}

bool CompoundFile::isStream(const uint8_t* e) { return inUse(e) && e[66] == 2 && lx::getI32(e + 116) >= 0; }

std::string CompoundFile::nameOf(const uint8_t* e) {
  std::string name;
  const int units = lx::getU16(e + 64) / 2;
  for (int i = 0; i < units && i < 32; ++i) {
    const char c = static_cast<char>(e[2 * i]);
    if (c == 0 && e[2 * i + 1] == 0) break;
    name.push_back(c);
  }
  return name;
}

// With 512-byte sectors, four entries share one: id 10 is in directory sector 2, at byte 256. An
// entry not in use is still copied out, although the result is -1.
int CompoundFile::readEntry(int32_t id, uint8_t* entry) {
  if (id < 0 || entriesPerSector_ <= 0) return -1;
  const int32_t sector = id / entriesPerSector_;
  if (sector != dirCached_) {
    dirCached_ = -1;
    if (static_cast<int64_t>(sector) * sectorSize_ > INT32_MAX) return -1;
    if (directory_.readBlock(sector * sectorSize_, dirCache_.data()) != 0) return -1;
    dirCached_ = sector;
  }
  std::memcpy(entry, &dirCache_[static_cast<size_t>(id % entriesPerSector_) * kEntrySize], kEntrySize);
  return inUse(entry) ? 0 : -1;
}

int CompoundFile::readStreamEntry(int32_t k, uint8_t* entry) {
  const int32_t id = getStreamId(k);
  return id < 0 ? -1 : readEntry(id, entry);
}

int CompoundFile::readHeader() {
  if (input_->read(header_, 512) != 512 || std::memcmp(header_, kSignature, 8) != 0) {
    // open_ is still false here, so close() would not close the input later.
    input_->close();
    return -1;
  }
  // Must precede the first use of a cursor, as readSector throws while this is false. Refusals
  // below leave it set, and close() then does the cleanup.
  open_ = true;
  const uint16_t major = lx::getU16(header_ + 0x1A);
  const uint16_t shift = lx::getU16(header_ + 0x1E);
  const uint16_t miniShift = lx::getU16(header_ + 0x20);
  if (shift < 4 || shift > 20 || miniShift < 4 || miniShift > 20 || major < 2 || major > 10) return -1;
  sectorSize_ = 1 << shift;
  miniSectorSize_ = 1 << miniShift;
  // Mini sectors are copied out of whole sectors.
  if (miniSectorSize_ > sectorSize_) return -1;
  entriesPerSector_ = sectorSize_ / kEntrySize;
  // Sectors under 128 bytes hold no whole entry, so the smallest shift that gets past this is 7.
  if (entriesPerSector_ == 0) return -1;
  dirCache_.assign(static_cast<size_t>(sectorSize_), 0);
  // The directory comes first, because opening the mini stream reads entry 0 through it and
  // dirCache_.
  directory_.open(this, CfStream::kDirectoryId);
  // The mini stream first: the listing reads some streams already.
  miniFatStream_.open(this, CfStream::kMiniFatId);
  miniStream_.open(this, 0);
  return loadDirectory();
}

int32_t CompoundFile::countEntries() {
  // A directory whose chain comes back to a sector, or that would hold
  // more entries than the file has room for, ends there.
  const int32_t maxEntries = input_->getLength() / kEntrySize;
  std::vector<bool> seen(static_cast<size_t>(sectorLimit()) + 1, false);
  uint8_t entry[kEntrySize];
  int32_t count = 0;
  while (count < maxEntries) {
    const bool newSector = count % entriesPerSector_ == 0;
    // Counting ends at the first entry that readEntry refuses, so each id below the count has been
    // read once.
    if (readEntry(count, entry) != 0) break;
    if (newSector) {
      // currentSector tells of the last block read, so it is asked right after readEntry has moved
      // to a new sector.
      const int32_t s = directory_.currentSector();
      if (s < 0 || static_cast<size_t>(s) >= seen.size() || seen[static_cast<size_t>(s)]) break;
      seen[static_cast<size_t>(s)] = true;
    }
    ++count;
  }
  return count;
}

// Only the first 512 bytes are judged, through a cursor of its own. An empty stream passes as
// text.
bool CompoundFile::isOle10Text(int32_t id) {
  CfStream stream;
  if (stream.open(this, id) != 0) return false;
  std::vector<uint8_t> block(static_cast<size_t>(sectorSize_));
  std::vector<uint8_t> head;
  for (int32_t at = 0; head.size() < 512 && at < stream.getSize(); at += sectorSize_) {
    if (stream.readBlock(at, block.data()) != 0) break;
    head.insert(head.end(), block.begin(), block.end());
  }
  const int32_t n = std::min<int32_t>(512, stream.getSize());
  if (static_cast<int32_t>(head.size()) < n) head.resize(static_cast<size_t>(n), 0);
  if (looksBinary(head.data(), n)) return false;
  // The data follows a 4-byte length, so a bitmap file shows its BM at bytes 4 and 5.
  return !(n >= 6 && head[4] == 'B' && head[5] == 'M');
}

int CompoundFile::loadDirectory() {
  const int32_t count = countEntries();
  entryCount_ = count;
  entries_.clear();
  names_.clear();
  listed_.clear();
  entries_.push_back(Entry{});  // ids below 1 are never looked at
  for (int32_t i = 1; i < count; ++i) {
    Entry e{};
    if (readEntry(i, e.bytes) != 0) return -1;
    e.link = 0;
    entries_.push_back(e);
    std::string name = nameOf(e.bytes);
    if (isBlank(name.c_str())) name = "  ";
    names_.push_back(name);
    const bool stream = isStream(e.bytes);
    const int32_t size = static_cast<int32_t>(std::min<uint32_t>(lx::getU32(e.bytes + 120), INT32_MAX));
    // The signed comparison drops names that begin with byte 0 to 2 and also those that begin with
    // 0x80 or above.
    bool candidate = stream && !name.empty() && static_cast<signed char>(name[0]) > 2;
    // This verdict replaces the one above in both directions, as such a name usually begins with a
    // control character.
    if (stream && startsNoCase(name, 1, "Ole10Native")) candidate = isOle10Text(i);
    // These are prefix tests, so a stream named Database is skipped along with Data.
    const bool skip = (stream && (startsNoCase(name, 0, "1Table") || startsNoCase(name, 0, "0Table") ||
                                  startsNoCase(name, 0, "Data"))) ||
                      startsNoCase(name, 1, "META");
    if (skip) candidate = false;
    // Summary streams are listed even when a rule above has ruled them out.
    if (candidate || (stream && name.find("Summary") != std::string::npos)) listed_.push_back({i, size});
  }
  repairLinks();
  return 0;
}

// Gives each entry the way back up its sibling tree: if entry 3 has left 2 and right 5, both get
// link 3. Child links are left out, so the top entry of a storage keeps 0 and findEntry does not
// climb into the parent storage.
void CompoundFile::repairLinks() {
  debugLog("Before repairLinks:");
  dumpEntries();
  for (int32_t i = 1; i < entryCount_; ++i) {
    const uint8_t* e = entries_[static_cast<size_t>(i)].bytes;
    const int32_t left = lx::getI32(e + 68), right = lx::getI32(e + 72);
    if (isValidId(left)) entries_[static_cast<size_t>(left)].link = i;
    if (isValidId(right)) entries_[static_cast<size_t>(right)].link = i;
  }
  debugLog("After repairLinks");
  dumpEntries();
}

void CompoundFile::dumpEntries() const {
  if (!debugLogIsActive()) return;
  for (int32_t i = 1; i < entryCount_; ++i) {
    const Entry& e = entries_[static_cast<size_t>(i)];
    std::string line;
    appendId(line, i);
    line += ": L-";
    appendId(line, lx::getI32(e.bytes + 68));
    line += " R-";
    appendId(line, lx::getI32(e.bytes + 72));
    line += " U-";
    // The only column that repairLinks changes between the two dumps.
    appendId(line, e.link);
    line += " C-";
    appendId(line, lx::getI32(e.bytes + 76));
    char size[16];
    std::snprintf(size, sizeof size, " %8.8x ", lx::getU32(e.bytes + 120));
    line += size;
    line += names_[static_cast<size_t>(i - 1)];
    debugLog(line.c_str());
  }
}

// The pointer goes into names_, which is filled during construction, so it holds as long as the
// CompoundFile does.
const char* CompoundFile::entryName(int32_t id) const {
  return isValidId(id) ? names_[static_cast<size_t>(id - 1)].c_str() : "";
}

// Storages are searched as well as streams, and case counts, unlike in findEntry.
int32_t CompoundFile::findStream(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return static_cast<int32_t>(i) + 1;
  return -1;
}

// Only the listing changes; the entry can still be found by name or id. An unknown name gives -1,
// which no listed id equals.
void CompoundFile::removeStream(const char* name) {
  const int32_t id = findStream(name);
  for (auto it = listed_.begin(); it != listed_.end(); ++it)
    if (it->id == id) {
      listed_.erase(it);
      return;
    }
}

int32_t CompoundFile::findEntry(const char* name, int32_t start) const {
  if (!name || !isValidId(start)) return -1;
  std::vector<bool> visited(static_cast<size_t>(entryCount_) + 1, false);
  // Up the sibling tree to its top; links that loop stop where they meet.
  int32_t top = start;
  visited[static_cast<size_t>(top)] = true;
  for (int32_t up = entries_[static_cast<size_t>(top)].link; isValidId(up) && !visited[static_cast<size_t>(up)];
       up = entries_[static_cast<size_t>(top)].link) {
    top = up;
    visited[static_cast<size_t>(top)] = true;
  }
  // The climb has marked its own path, which the search down must be free to visit again.
  visited.assign(visited.size(), false);
  // Each node, then its left subtree, then on to its right sibling.
  std::vector<int32_t> pending{top};
  while (!pending.empty()) {
    const int32_t id = pending.back();
    pending.pop_back();
    if (!isValidId(id)) continue;
    // A node met twice means that the links loop or join, so the search gives up.
    if (visited[static_cast<size_t>(id)]) return -1;
    visited[static_cast<size_t>(id)] = true;
    if (equalsNoCase(names_[static_cast<size_t>(id - 1)].c_str(), name)) return id;
    const uint8_t* e = entries_[static_cast<size_t>(id)].bytes;
    // The right sibling is pushed first, so that the left one is popped before it.
    pending.push_back(lx::getI32(e + 72));
    pending.push_back(lx::getI32(e + 68));
  }
  return -1;
}
