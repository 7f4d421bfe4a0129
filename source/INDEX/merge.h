// The merge file MERGETMP.IX of an update and the merge of its tracks into
// the index. All numbers little-endian.
//
// A track: word records in ascending unsigned byte order, each word once.
//   u16 length (1..512) | text | u32 refLen | u32 citeCount | u32 docIdCount
//   | refLen bytes of reference data: per document, highest id first, the id
//     and its positions (highest first), then the run's end (reference_list.h)
// then zero bytes to the next multiple of 16 (16 when already aligned) and
// the 17-byte end marker: 4 zero bytes, "* EndTrack *", 1 zero byte. Its
// first two zero bytes read as a length of 0, which ends the track.
// Before the tracks are read the file gets a 42-byte end marker (8 zero
// bytes, " *** End of Merge File *** ", 7 zero bytes) and 1024 zero bytes.
//
// The merge takes each word from every track that holds it, newest track
// first (higher track numbers hold higher document ids), copies the tracks'
// reference data unchanged to the end of the reference file, ends the list
// with the continuation to the word's older list and a byte '*', and stores
// the new list's position and the summed counts with the word's key.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "IO/cite_table.h"
#include "IO/io_file.h"
#include "IO/key_file.h"
#include "IO/reference_list.h"
#include "OBJECTS/heap.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/xstring.h"

class CIndexJob;

// The buffered writer of the merge file.
class TrackWriter : public IOFile {
 public:
  TrackWriter() : IOFile(kBufferBytes) {}
  static constexpr int32_t kBufferBytes = 65536;
};

// The merge file and the writing of tracks into it.
class MergeFile {
 public:
  static constexpr int32_t kMaxTracks = 100;
  static constexpr int32_t kTrackLimit = 98;
  static constexpr int32_t kMaxWordLength = 512;
  static constexpr int32_t kDefaultSize = 10485760;
  static constexpr int32_t kMinSize = 524288;

  MergeFile() = default;
  virtual ~MergeFile();  // closes and deletes the merge file
  MergeFile(const MergeFile&) = delete;
  MergeFile& operator=(const MergeFile&) = delete;

  // Opens (creates or truncates) name for the tracks. The size limit is
  // sizeLimit when 1 or more, else 10 MiB, and at most half the free space
  // of the folder's drive; below 512 KiB the open fails. 0 or -1.
  int openFileBuffer(const char* name, int32_t sizeLimit);

  void beginTrack();
  void beginWord(const char* text, int32_t length);
  void addDoc(int32_t id);
  void addCite(int32_t position) {
    cites_.push_back(position);
    ++citeCount_;
  }
  void endTrack();

  int32_t trackCount() const { return trackCount_; }
  int32_t trackStart(int32_t track) const { return trackStarts_[track]; }
  bool trackLimitReached() const { return trackLimitReached_ != 0; }
  int32_t sizeLimit() const { return sizeLimit_; }
  // Bytes the writer may still write before the size limit.
  int32_t spaceLeft() const { return sizeLimit_ - (out_ ? out_->position() : 0); }
  int32_t wordsToMerge() const { return wordsToMerge_; }
  // A track could not be written as asked (document ids out of order, or a
  // write failed): its words cannot be merged.
  bool failed() const { return failed_ != 0; }
  TrackWriter* writer() { return out_.get(); }
  const char* fileName() const { return name_.text(); }

 protected:
  void writePendingDoc();
  void endWord();
  void writeCounts(const uint8_t* counts);  // the current word's 12 count bytes, in place
  void resetTracks();

  std::unique_ptr<TrackWriter> out_;  // the merge file while open
  PathName name_{"MERGE.TMP"};        // the merge file
  int32_t sizeLimit_ = 0;             // bytes the tracks may take
  int32_t trackStarts_[kMaxTracks] = {};
  int32_t trackCount_ = 0;
  int32_t trackLimit_ = kTrackLimit;
  int32_t trackLimitReached_ = 0;
  char word_[kMaxWordLength + 1] = {};  // word being written
  int32_t wordOpen_ = 0;                // 1 between beginWord and its end
  int32_t headerPos_ = 0;               // where its 12 count bytes go
  int32_t refStart_ = 0;                // first byte of its reference data
  int32_t citeCount_ = 0;               // positions of the word in the track
  int32_t docIdCount_ = 0;              // documents of the word in the track
  int32_t pendingId_ = 0;               // document whose positions are collected
  RefWriter refWriter_;                 // on the track writer
  std::vector<int32_t> cites_;          // positions of the pending document
  int32_t wordsToMerge_ = 0;            // words written since the last merge
  int32_t failed_ = 0;                  // see failed()
};

class Merge : public MergeFile {
 public:
  // The word a track is at, as read from it.
  struct MergeWord {
    char word[kMaxWordLength + 2];
    uint16_t len;
    uint32_t refLen;
    uint32_t citeCount;
    uint32_t docIdCount;
  };

  // job may be null (no progress messages, no cancellation).
  Merge(KeyFile* keyFile, IOFile* refFile, CIndexJob* job);
  ~Merge() override;

  // Merges every track into the key file and the reference file. 0, or -1
  // when the track readers could not be opened or the disk ran full (the
  // words merged so far stay merged). An immediate stop asked by the caller
  // does not cut a merge short: documents already stored keep their words.
  int merge();
  // The track's next record into its MergeWord and onto the heap; -1 at the
  // end of the track or at a damaged record (the track is then dropped).
  int getWord(int32_t track);
  // Forgets all tracks; the next track is written from position 0.
  void reset();

  int32_t wordsMerged() const { return wordsMerged_; }
  const MergeWord& current(int32_t track) const { return words_[track]; }

 private:
  static int32_t compareTracks(void* self, int32_t a, int32_t b);
  // getWord without the push: 0, or -1 when the track has ended.
  int readWord(int32_t track);
  void reportDamage(int32_t track, int32_t position);
  void publishProgress(const char* word);
  void closeReaders();

  KeyFile* keyFile_;                    // the index's key file
  IOFile* refFile_;                     // the index's reference file
  CIndexJob* job_;                      // may be null
  RefWriter refOut_;                    // ends lists in the reference file
  std::unique_ptr<MergeWord[]> words_;  // current word per track
  std::unique_ptr<IOFile> readers_[kMaxTracks];
  uint8_t trackEmpty_[kMaxTracks] = {};
  uint64_t prefixes_[kMaxTracks] = {};  // each current word's first 8 bytes, for the heap
  uint16_t heapSlots_[kMaxTracks + 1] = {};
  IntHeap heap_;
  int32_t wordsMerged_ = 0;
  int32_t progressCounter_ = 0;
  bool refsUnmarked_ = false;  // bytes copied into the reference file's block, not yet marked written
};
