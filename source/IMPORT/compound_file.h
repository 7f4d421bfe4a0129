// CompoundFile: a read-only reader of OLE2 compound files (structured
// storage), in which the office formats of the 1990s keep their streams.
// All numbers are little-endian; sector n of the file starts at byte
// (n + 1) * sector size.
//
//   header (512 bytes at 0)
//     0x00  D0 CF 11 E0 A1 B1 1A E1     signature
//     0x1A  u16   major version (2..10 accepted)
//     0x1E  u16   sector shift (4..20; 9 = 512 bytes, 12 = 4096)
//     0x20  u16   mini-sector shift (4..20; 6 = 64 bytes)
//     0x30  i32   first directory sector
//     0x38  u32   mini-stream cutoff: smaller streams live in the mini stream
//     0x3C  i32   first MiniFAT sector
//     0x40  u32   number of MiniFAT sectors
//     0x44  i32   first DIFAT sector
//     0x48  u32   number of DIFAT sectors
//     0x4C  i32[109] the first 109 FAT sector numbers
//   FAT / MiniFAT sector: sector size / 4 next-sector numbers; a negative one
//     ends a chain.
//   DIFAT sector: sector size / 4 - 1 FAT sector numbers, then the number of
//     the next DIFAT sector.
//   directory entry (128 bytes, the directory's own chain of sectors)
//     0    UTF-16LE name, 64 bytes     64  u16 name length in bytes with its NUL
//     66   u8 type (1 storage, 2 stream, 5 root)
//     68   i32 left sibling  72  i32 right sibling  76  i32 child
//     116  i32 start sector  120  u32 stream size
//   Entry 0 (the root) holds the mini stream: the small streams' 64-byte
//   sectors, chained through the MiniFAT.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

class CompoundFile;
class InputBuffer;

// Damage found inside a compound file; the reason is one of the texts of
// cfDamage's callers (at most 127 characters).
class CompoundFileError : public std::exception {
 public:
  explicit CompoundFileError(const char* reason);
  const char* reason() const { return reason_; }
  const char* what() const noexcept override { return reason_; }

 private:
  char reason_[128];
};

// Logs "[e0] Compound file appears to be damaged: " and the reason, then
// throws CompoundFileError.
[[noreturn]] void cfDamage(const char* reason);

// Reads one FAT-like table a sector at a time, keeping the last one.
class CfFatReaderBase {
 public:
  explicit CfFatReaderBase(CompoundFile* file);
  virtual ~CfFatReaderBase() = default;
  CfFatReaderBase(const CfFatReaderBase&) = delete;
  CfFatReaderBase& operator=(const CfFatReaderBase&) = delete;

  // Writes the chain from start to the debug log (diagnostics only).
  virtual void dump(const char* label, int32_t start);
  // Loads table record r (one sector of entries) into the cache; 0 or -1.
  virtual int readRecord(int32_t r) = 0;

  // The sector that follows sector in its chain; throws on damage.
  // REQUIRES: sector >= 0.
  int32_t getNext(int32_t sector);

 protected:
  CompoundFile* file_;          // not owned
  int32_t firstCached_ = -1;    // table index of cache entry 0, -1 none
  int32_t entriesPerCache_;     // cache size / 4
  std::vector<uint8_t> cache_;  // one sector of entries
};

// The FAT, found through the header's DIFAT array and the DIFAT sectors.
class CfFatReader : public CfFatReaderBase {
 public:
  using CfFatReaderBase::CfFatReaderBase;
  void dump(const char* label, int32_t start) override;
  int readRecord(int32_t r) override;
};

// The MiniFAT, which is a stream of the file itself.
class CfMiniFatReader : public CfFatReaderBase {
 public:
  using CfFatReaderBase::CfFatReaderBase;
  void dump(const char* label, int32_t start) override;
  int readRecord(int32_t r) override;
};

// A cursor over one stream of a compound file.
class CfStream {
 public:
  static constexpr int32_t kDirectoryId = -1;
  static constexpr int32_t kMiniFatId = -2;

  CfStream() = default;
  CfStream(const CfStream&) = delete;
  CfStream& operator=(const CfStream&) = delete;

  // Opens the directory (-1), the MiniFAT (-2) or directory entry id; -1
  // when the entry cannot be read.
  int open(CompoundFile* file, int32_t id);
  void close();
  int32_t getSize() const { return size_; }
  int32_t getSectorSize() const { return sectorSize_; }
  bool isMini() const { return mini_; }
  // The file sector that the last readBlock of a regular stream read.
  int32_t currentSector() const { return current_; }
  // Fills buffer (one sector size) with the block of the stream that holds
  // offset: a mini stream with that many consecutive mini sectors. -1 with
  // the buffer zeroed when the chain ends first; throws on damage.
  int readBlock(int32_t offset, uint8_t* buffer);

 private:
  int32_t step(int32_t index);  // walks the chain to index; -1 at its end

  int32_t id_ = 0;           // directory id, or -1 / -2
  uint8_t entry_[128] = {};  // its directory entry
  CompoundFile* file_ = nullptr;
  bool mini_ = false;
  int32_t size_ = 0;
  int32_t index_ = 0;     // place of current_ in the chain
  int32_t current_ = -1;  // current sector number
  int32_t start_ = -1;
  int32_t sectorSize_ = 0;
  int32_t miniSectorSize_ = 0;
  int32_t maxChain_ = 0;        // no chain is longer than the file has sectors
  std::vector<int32_t> chain_;  // the chain's sectors from start_, as far as walked
  std::unique_ptr<CfFatReaderBase> fat_;
  std::vector<uint8_t> block_;  // a mini stream's last block of the root's stream
  int32_t blockAt_ = -1;        // its offset there, -1 none
};

class CompoundFile {
 public:
  static constexpr int32_t kEntrySize = 128;

  // Reads header and directory when input is open; owned input is deleted
  // with the file. Throws CompoundFileError on damage.
  CompoundFile(InputBuffer* input, bool ownsInput);
  ~CompoundFile();
  CompoundFile(const CompoundFile&) = delete;
  CompoundFile& operator=(const CompoundFile&) = delete;

  bool isValid() const { return valid_; }
  void close();

  // The streams worth importing, in directory order.
  int32_t getStreamCount() const { return static_cast<int32_t>(listed_.size()); }
  int32_t getStreamId(int32_t k) const;    // -1 out of range
  int32_t getStreamSize(int32_t k) const;  // 0 out of range

  // Copies directory entry id into entry (128 bytes); -1 when it cannot be
  // read or is not in use.
  int readEntry(int32_t id, uint8_t* entry);
  int readStreamEntry(int32_t k, uint8_t* entry);
  // Id of the first entry named exactly name, or -1.
  int32_t findStream(const char* name) const;
  // Takes that entry off the listed streams.
  void removeStream(const char* name);
  // Id of the entry named name (case ignored) among the siblings of start,
  // the entries of one storage; -1 when not found or the tree loops.
  int32_t findEntry(const char* name, int32_t start) const;
  int isValidId(int32_t id) const { return id >= 1 && id < entryCount_ ? 1 : 0; }
  // The name of entry id (1 .. count - 1) as the engine sees it.
  const char* entryName(int32_t id) const;
  int32_t entryCount() const { return entryCount_; }

  // Header values.
  int32_t sectorSize() const { return sectorSize_; }
  int32_t miniSectorSize() const { return miniSectorSize_; }
  uint32_t miniCutoff() const;
  int32_t headerI32(int offset) const;
  // Sectors the file can hold: a bound for every chain.
  int32_t sectorLimit() const;

  // Reads file sector n into buffer (one sector size). -1 when it reads
  // short; throws for a sector outside the file.
  int readSector(int32_t n, uint8_t* buffer);
  CfStream& miniStream() { return miniStream_; }
  CfStream& miniFat() { return miniFatStream_; }
  InputBuffer* input() { return input_; }

  // The entry's name: the low byte of each UTF-16 unit.
  static std::string nameOf(const uint8_t* entry);
  // Type 0..5, name length at most 64, and something set.
  static bool inUse(const uint8_t* entry);
  // In use, type 2, start sector not negative.
  static bool isStream(const uint8_t* entry);

 private:
  struct Entry {
    uint8_t bytes[kEntrySize];
    int32_t link;  // the entry naming this one as a sibling, 0 none
  };

  int readHeader();
  int loadDirectory();
  int32_t countEntries();
  void repairLinks();
  void dumpEntries() const;
  bool isOle10Text(int32_t id);

  InputBuffer* input_;
  bool open_ = false;
  bool ownsInput_;
  int32_t sectorSize_ = 0;
  int32_t miniSectorSize_ = 0;
  CfStream directory_;             // id -1
  CfStream miniFatStream_;         // id -2
  CfStream miniStream_;            // id 0, the root's stream
  std::vector<uint8_t> dirCache_;  // one directory sector
  int32_t dirCached_ = -1;         // index of the cached directory sector
  int32_t entriesPerSector_ = 0;
  struct Listed {
    int32_t id;
    int32_t size;
  };
  std::vector<Listed> listed_;      // streams worth importing
  std::vector<Entry> entries_;      // index = directory id; 0 a placeholder
  std::vector<std::string> names_;  // names of entries 1, 2, ... at 0, 1, ...
  int32_t entryCount_ = 0;
  bool valid_ = false;
  uint8_t header_[512] = {};
};
