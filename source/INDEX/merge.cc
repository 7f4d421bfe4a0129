/*
 * Collects sorted words with their documents and positions as tracks in one temporary file, then
 * merges the tracks into an index's key and reference files. A track is written as beginTrack,
 * then beginWord, addDoc and addCite for its words, then endTrack; the counts of a word are filled
 * into its record once they are known. For the merge each track gets its own reader on the
 * writer's open file, and a heap of track numbers yields the smallest word. Words must ascend
 * within a track and document ids descend, or the lists come out in the wrong order.
 */
#include "INDEX/merge.h"

#include <cstdio>
#include <cstring>

#include "API/lxh_report_codes.h"
#include "INDEX/index_job.h"
#include "IO/open_mode.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/text_utils.h"

#include <algorithm>

namespace {

constexpr char kTrackEnd[17] = {0, 0, 0, 0, '*', ' ', 'E', 'n', 'd', 'T', 'r', 'a', 'c', 'k', ' ', '*', 0};
constexpr char kFileEndText[] = " *** End of Merge File *** ";
constexpr int32_t kReaderBytes = 16384;
constexpr int32_t kProgressEvery = 501;
// Reference data up to this size goes from a track reader's block to the
// reference file's block in one copy (longer copies are logged).
constexpr int32_t kDirectCopyBytes = 500;

}  // namespace

// Closed before it is removed, as some platforms refuse to delete an open file. Without a
// successful open nothing is deleted.
MergeFile::~MergeFile() {
  if (out_) {
    out_->close();
    out_.reset();
    removeFile(name_.text());
  }
}

int MergeFile::openFileBuffer(const char* name, int32_t sizeLimit) {
  if (out_) {
    debugLog("ASSERTION FAILED: !out");
    return -1;
  }
  name_.assign(name);
  int32_t limit = sizeLimit >= 1 ? sizeLimit : kDefaultSize;
  PathName folder(name_);
  folder.removeLastComponent();
  const int32_t freeKB = freeDiskSpaceKB(folder.isBlank() ? "." : folder.text());
  // A negative figure leaves the limit as it is.
  if (freeKB >= 0) {
    // KB times 512 is half the free space in bytes: 10000 KB give 5,120,000, which replaces the
    // default of 10,485,760. The product is 64-bit because from 4 GiB free it no longer fits an
    // int32_t.
    const int64_t half = static_cast<int64_t>(freeKB) * 512;
    if (half < limit) limit = static_cast<int32_t>(half);
  }
  if (limit < kMinSize) {
    debugLogString("MergeFile::openFileBuffer() -- Not enough space on drive ", folder.text());
    debugLogNumber("   Size available = ", limit);
    return -1;
  }
  sizeLimit_ = limit;
  debugLogNumber("MergeFile: maxLen = ", limit);
  auto out = std::make_unique<TrackWriter>();
  if (out->open(name_.text(), kOpenRead | kOpenWrite | kOpenCreate | kOpenTruncate) != 0) {
    debugLogString("Error opening merge file ", name_.text());
    debugLogNumber("Errno = ", errno);
    return -1;
  }
  // Taken over after the open has succeeded, so a failed open leaves the object closed and a later
  // call may try again.
  out_ = std::move(out);
  resetTracks();
  return 0;
}

// The file stays open and is not shortened: new tracks overwrite the old bytes from position 0.
void MergeFile::resetTracks() {
  trackCount_ = 0;
  trackLimitReached_ = 0;
  failed_ = 0;
  wordsToMerge_ = 0;
  wordOpen_ = 0;
  pendingId_ = 0;
  std::memset(trackStarts_, 0, sizeof trackStarts_);
  if (out_) out_->seek(0);
}

// The track number indexes trackStarts_ unchecked, so callers have to heed trackLimitReached()
// before they start another track.
void MergeFile::beginTrack() {
  word_[0] = 0;
  wordOpen_ = 0;
  pendingId_ = 0;
  trackStarts_[trackCount_] = out_->position();
  refWriter_.attach(out_.get());
}

// Ends the previous word itself, so callers just start the next one. The text needs no closing
// zero; bytes past 512 are dropped.
void MergeFile::beginWord(const char* text, int32_t length) {
  if (wordOpen_) endWord();
  if (length > kMaxWordLength) length = kMaxWordLength;
  // The length, the text and 12 zero bytes for the counts: straight into
  // the writer's block when they fit (the run's end marks them written),
  // else in one write.
  const int32_t bytes = 2 + length + 12;
  // For a word of 5 bytes at position 100 the text starts at 102, the counts at 107 and the
  // reference data at 119.
  headerPos_ = out_->position() + 2 + length;
  if (out_->base() >= 0 && out_->cursor() >= 0 && out_->cursor() + bytes < out_->bufferSize()) {
    uint8_t* record = out_->data() + out_->cursor();
    lx::putU16(record, static_cast<uint16_t>(length));
    std::memcpy(record + 2, text, static_cast<size_t>(length));
    std::memset(record + 2 + length, 0, 12);
    out_->advance(bytes);
  } else {
    uint8_t record[2 + kMaxWordLength + 12];
    lx::putU16(record, static_cast<uint16_t>(length));
    std::memcpy(record + 2, text, static_cast<size_t>(length));
    std::memset(record + 2 + length, 0, 12);
    out_->write(record, bytes);
  }
  // Taken after the record's head, so that refLen covers the reference data alone.
  refStart_ = out_->position();
  refWriter_.attach(out_.get());  // the word's list starts where the writer stands
  citeCount_ = docIdCount_ = 0;
  pendingId_ = 0;
  // Counts records, not distinct words: a word in three tracks adds 3. wordsMerged_ counts the
  // same way, so their ratio is the progress.
  ++wordsToMerge_;
  std::memcpy(word_, text, static_cast<size_t>(length));
  word_[length] = 0;
  wordOpen_ = 1;
}

// The previous document is complete once a new one starts, and is written now.
void MergeFile::addDoc(int32_t id) {
  writePendingDoc();
  pendingId_ = id;
  ++docIdCount_;
}

void MergeFile::writePendingDoc() {
  // 0 stands for no pending document, so it cannot serve as a document id.
  if (pendingId_ == 0) return;
  // One refused id marks the whole file as failed, and merge() then merges none of its tracks.
  if (refWriter_.putId(pendingId_) != 0) failed_ = 1;
  refWriter_.writeList(cites_.data(), static_cast<int32_t>(cites_.size()));
  cites_.clear();
  pendingId_ = 0;
}

// The order matters: the last document and the run's end must be written before the length is
// taken, or refLen would fall short and the reader would take leftover bytes for the next record.
void MergeFile::endWord() {
  if (!wordOpen_) return;
  writePendingDoc();
  refWriter_.endRun();
  const int32_t refLen = out_->position() - refStart_;
  if (docIdCount_ > citeCount_) {
    debugLog("Error writing merge track -- docIdCount < citeCount");
    debugLogString("   word = ", word_);
    debugLogNumber("   citeCount = ", citeCount_);
    debugLogNumber("   docIdCount = ", docIdCount_);
    debugLog("ASSERTION FAILED: docIdCount <= citeCount");
  }
  uint8_t counts[12];
  lx::putU32(counts, static_cast<uint32_t>(refLen));
  lx::putU32(counts + 4, static_cast<uint32_t>(citeCount_));
  lx::putU32(counts + 8, static_cast<uint32_t>(docIdCount_));
  writeCounts(counts);
  wordOpen_ = 0;
}

void MergeFile::writeCounts(const uint8_t* counts) {
  const int32_t base = out_->base();
  // The counts lie before the writer's position, so from the block's base on they are in the
  // buffer.
  if (headerPos_ >= base) {
    // In the buffered block, which the run's end marked written.
    std::memcpy(out_->data() + (headerPos_ - base), counts, 12);
    return;
  }
  // Bytes before the buffered block were written out when the writer moved
  // on: they go straight to the file, so the writer keeps its block.
  int32_t done = 0;
  if (base > headerPos_ && out_->file() != nullptr) {
    // The counts may straddle the block's start: with headerPos_ 65530 and base 65536, 6 bytes go
    // to the file and the other 6 through writeAt at 65536.
    done = std::min(12, base - headerPos_);
    File* file = out_->file();
    file->seek(headerPos_);
    if (file->write(counts, done) != done) failed_ = 1;
  }
  if (done < 12) out_->writeAt(headerPos_ + done, counts + done, 12 - done);
}

void MergeFile::endTrack() {
  endWord();
  static const uint8_t zeros[16] = {};
  // Gives 1 to 16 bytes: position 40 takes 8, position 48 takes 16. After a pad of 1 the end
  // marker's first zero completes the two-byte length of 0.
  const int32_t pad = 16 - (out_->position() % 16);
  out_->write(zeros, pad);
  out_->write(kTrackEnd, sizeof kTrackEnd);
  ++trackCount_;
  // With the limit of 98 this is set once 97 tracks are written, which leaves room in the
  // 100-entry arrays.
  if (trackCount_ + 1 >= trackLimit_) trackLimitReached_ = 1;
}

Merge::Merge(KeyFile* keyFile, IOFile* refFile, CIndexJob* job)
    : keyFile_(keyFile), refFile_(refFile), job_(job), words_(new MergeWord[kMaxTracks]) {
  std::memset(words_.get(), 0, sizeof(MergeWord) * kMaxTracks);
}

// The readers use the file owned by the base class, whose destructor runs after this one, so they
// are closed first.
Merge::~Merge() { closeReaders(); }

// A positive result puts a nearer the top.
int32_t Merge::compareTracks(void* self, int32_t a, int32_t b) {
  const Merge* m = static_cast<const Merge*>(self);
  // Smaller word on top. The first eight bytes (zero-padded) decide most
  // comparisons; past them a word of eight bytes or fewer has ended.
  const uint64_t pa = m->prefixes_[a], pb = m->prefixes_[b];
  if (pa != pb) return pb < pa ? -1 : 1;
  const int32_t la = m->words_[a].len, lb = m->words_[b].len;
  if (la > 8 && lb > 8) {
    // strcmp compares unsigned bytes, the same order as the prefixes; b comes first to turn the
    // sign round.
    const int c = strcmp(m->words_[b].word + 8, m->words_[a].word + 8);
    if (c != 0) return c;
  } else if (la != lb) {
    // The shorter word goes first: "document" and "documents" share all eight prefix bytes and
    // differ here, 8 against 9.
    return lb - la;
  }
  return a - b;  // equal words: the newer track first
}

void Merge::closeReaders() {
  for (auto& r : readers_) {
    if (r) r->close();
    r.reset();
  }
}

// Used to fill the heap at the start. The merge loop calls readWord instead and swaps the top
// entry in place.
int Merge::getWord(int32_t track) {
  if (readWord(track) != 0) return -1;
  heap_.push(track);
  return 0;
}

int Merge::readWord(int32_t track) {
  if (trackEmpty_[track]) return -1;
  IOFile* in = readers_[track].get();
  MergeWord& mw = words_[track];
  const int32_t position = in->position();
  // The whole record usually lies in the reader's buffer: taken from there.
  const bool buffered = in->remaining() >= 2 + kMaxWordLength + 12;
  const int32_t len = buffered ? lx::getU16(in->peek()) : static_cast<uint16_t>(in->readShort());
  if (buffered) in->advance(2);
  // A length of 0 is the end of the track; the flag makes later calls return at once instead of
  // reading into the next track.
  if (len == 0) {
    trackEmpty_[track] = 1;
    return -1;
  }
  mw.len = static_cast<uint16_t>(len);
  bool damaged = len > kMaxWordLength;
  uint64_t prefix = 0;  // the word's first eight bytes, zero-padded, as a number in byte order
  if (!damaged && buffered) {
    const uint8_t* p = in->peek();
    std::memcpy(mw.word, p, static_cast<size_t>(len));
    mw.word[len] = 0;
    mw.refLen = lx::getU32(p + len);
    mw.citeCount = lx::getU32(p + len + 4);
    mw.docIdCount = lx::getU32(p + len + 8);
    uint64_t first;
    std::memcpy(&first, p, sizeof first);  // the buffer holds at least the longest record
    // The swap puts the first byte highest on a little-endian machine, so comparing the numbers
    // orders words as comparing their bytes does.
    prefix = __builtin_bswap64(first);
    // A short word has count bytes behind it in those eight, which the mask clears: length 3
    // shifts by 40 and keeps the top 24 bits. The length is at least 1, so the shift is at most
    // 56.
    if (len < 8) prefix &= ~uint64_t{0} << (8 * (8 - len));
    in->advance(len + 12);
  } else if (!damaged) {
    in->read(mw.word, len);
    mw.word[len] = 0;
    mw.refLen = static_cast<uint32_t>(in->readLong());
    mw.citeCount = static_cast<uint32_t>(in->readLong());
    mw.docIdCount = static_cast<uint32_t>(in->readLong());
    uint8_t first[8] = {};
    std::memcpy(first, mw.word, static_cast<size_t>(std::min(len, 8)));
    // Builds the same number as the buffered branch, byte by byte from a zero-padded copy.
    for (uint8_t b : first) prefix = prefix << 8 | b;
  }
  if (!damaged) {
    damaged =
        mw.refLen < 1 || mw.refLen >= 4000000 || mw.citeCount < 1 || mw.docIdCount < 1 || mw.citeCount < mw.docIdCount;
  } else {
    // Clears what the previous record left, so that the damage report does not show an old word;
    // len keeps the value that was read.
    mw.word[0] = 0;
    mw.refLen = mw.citeCount = mw.docIdCount = 0;
  }
  if (!damaged) prefixes_[track] = prefix;
  if (damaged) {
    reportDamage(track, position);
    trackEmpty_[track] = 1;  // the rest of a damaged track cannot be trusted
    return -1;
  }
  ++wordsMerged_;
  if (++progressCounter_ >= kProgressEvery) {
    progressCounter_ = 0;
    // Reference data copied straight into the block is marked written
    // before the caller hears from the job.
    if (refsUnmarked_) {
      refFile_->markWritten();
      refsUnmarked_ = false;
    }
    publishProgress(mw.word);
  }
  return 0;
}

void Merge::publishProgress(const char* word) {
  if (job_ == nullptr) return;
  IndexProgressInfo& info = job_->progress().info;
  info.wordsInIndex = keyFile_->getKeyCount(kkWord);
  // Held at 100 at most.
  info.mergePercentDone = std::min(100, percent(wordsMerged_, wordsToMerge_));
  job_->progress().computePercent();
  job_->reportProgress(lxhReportMergeProgress);
  job_->isDiskFull();
  if (debugLogIsActive()) {
    XString s(1024);
    s.appendText("Merging word: ").appendText(word).appendText(" Merged: ").appendLong(wordsMerged_);
    s.appendText(" To Merge: ").appendLong(wordsToMerge_).appendText(" Percent Done: ");
    s.appendLong(info.mergePercentDone);
    debugLog(s.text());
  }
}

void Merge::reportDamage(int32_t track, int32_t position) {
  const MergeWord& mw = words_[track];
  debugLog("Problem detected in merge file -- Merge track information:");
  debugLogNumber("   Track =                ", track);
  debugLogNumber("   TrackCount =           ", trackCount_);
  debugLogNumber("   Position in file =     ", position);
  debugLogNumber("   MergeWord.len =        ", mw.len);
  debugLogString("   MergeWord.word =       ", mw.word);
  debugLogNumber("   MergeWord.refLen =     ", static_cast<int32_t>(mw.refLen));
  debugLogNumber("   MergeWord.citeCount =  ", static_cast<int32_t>(mw.citeCount));
  debugLogNumber("   MergeWord.docIdCount = ", static_cast<int32_t>(mw.docIdCount));
  if (job_ != nullptr) job_->reportError(0, "$E Problem detected in merge file", name_.text());
}

// Closes the file with its end marker, opens a reader per track, then takes words in ascending
// order until the heap is empty. Afterwards the tracks are forgotten, also when it stops early.
int Merge::merge() {
  debugLog("Merge...");
  if (!out_ || refFile_ == nullptr || keyFile_ == nullptr) return -1;
  if (failed_) {
    debugLog("Merge: a track is damaged, nothing merged");
    reset();
    return -1;
  }
  static const uint8_t zeros[1024] = {};
  out_->write(zeros, 8);
  out_->write(kFileEndText, 27);
  out_->write(zeros, 7);
  // More than the 526 bytes of the longest record head, so even the last track's end has that much
  // behind it.
  out_->write(zeros, 1024);
  // The readers take their bytes from the file, so the writer's block must be written out before
  // they start.
  out_->flush();

  int32_t savedStep = 0;
  if (job_ != nullptr) {
    IndexProgressInfo& info = job_->progress().info;
    info.mergePercentDone = 0;
    savedStep = info.step;
    info.step = ixStepMerging;
    job_->progress().computePercent();
    job_->reportProgress(lxhReportMergeProgress);
  }

  heap_.init(heapSlots_, kMaxTracks, &Merge::compareTracks, this);
  wordsMerged_ = 0;
  // Every reader is opened before a word is read: if one fails, the index has not been touched.
  for (int32_t t = 0; t < trackCount_; ++t) {
    auto reader = std::make_unique<IOFile>(kReaderBytes);
    if (reader->attach(out_->file()) != 0 || reader->seek(trackStarts_[t]) != 0) {
      closeReaders();
      reset();
      return -1;
    }
    readers_[t] = std::move(reader);
    trackEmpty_[t] = 0;
  }
  // The result is not needed: a track that is empty or damaged at its first record does not get
  // onto the heap.
  for (int32_t t = 0; t < trackCount_; ++t) getWord(t);

  debugLog("Merge... 2");
  // New lists are appended; older lists stay where they are and are reached through the
  // continuation.
  refFile_->seek(refFile_->getLength());
  bool stopped = false;
  while (!heap_.isEmpty() && heap_.count() > 0) {
    // Tested between words, so a word once begun gets its complete list and its key entry.
    if (job_ != nullptr && job_->overfull) {
      stopped = true;
      break;
    }
    int32_t top = heap_.top();
    char word[kMaxWordLength + 2];
    // Copied with its closing zero, because readWord overwrites the track's entry while the word
    // is still needed for comparison and for the key.
    std::memcpy(word, words_[top].word, static_cast<size_t>(words_[top].len) + 1);
    const int32_t start = refFile_->position();
    uint32_t citeTotal = 0, docTotal = 0;
    // One round per track that holds the word. The heap gives the newest track first, so ids keep
    // descending across the joined data. With 3 positions in one track and 5 in another, citeTotal
    // ends at 8.
    do {
      const MergeWord& mw = words_[top];
      // The totals and the length must be taken before readWord, which reuses the same entry.
      citeTotal += mw.citeCount;
      docTotal += mw.docIdCount;
      IOFile& in = *readers_[top];
      const int32_t n = static_cast<int32_t>(mw.refLen);
      // The direct copy needs all n bytes in the reader's block and room for them in the reference
      // file's block; otherwise copyBlock moves them.
      if (n <= kDirectCopyBytes && in.remaining() >= n && refFile_->base() >= 0 && refFile_->cursor() >= 0 &&
          refFile_->cursor() + n < refFile_->bufferSize()) {
        // Both blocks hold the bytes: copied across, marked written when the list ends.
        std::memcpy(refFile_->data() + refFile_->cursor(), in.peek(), static_cast<size_t>(n));
        refFile_->advance(n);
        in.advance(n);
        refsUnmarked_ = true;
      } else {
        refFile_->copyBlock(in, n, false, mw.word);
      }
      // The track's next word takes its place in the heap.
      if (readWord(top) == 0)
        heap_.replaceTop(top);
      else
        heap_.pop();
      // With the heap empty, top must be negative, and the loop condition tests that before it
      // indexes words_.
      top = heap_.top();
    } while (top >= 0 && strcmp(words_[top].word, word) == 0);
    WordInfo info;
    info.position = static_cast<uint32_t>(start);
    info.citeCount = citeTotal;
    info.docIdCount = docTotal;
    uint32_t continuation = 0;
    // Must come before endList, which writes the continuation this call hands back.
    keyFile_->addWordList(word, info, &continuation);
    refOut_.attach(refFile_);       // at the end of the file, after the copied data
    refOut_.endList(continuation);  // its flush marks the copied data written
    refsUnmarked_ = false;
    refOut_.flush();
    refFile_->putc(42);
  }

  debugLog("Merge: Saving output files...");
  refFile_->flush();
  debugLog("Merge: closing...");
  // Closed before reset(), which sends the writer back to the start of the file they share.
  closeReaders();
  // The lists stored so far are flushed by now and stay; the rest of the tracks is given up.
  if (stopped) {
    reset();
    return -1;
  }
  if (job_ != nullptr) {
    IndexProgressInfo& info = job_->progress().info;
    info.wordsInIndex = keyFile_->getKeyCount(kkWord);
    info.mergePercentDone = 100;
    info.step = savedStep;
    job_->progress().computePercent();
    job_->reportProgress(lxhReportMergeProgress);
  }
  reset();
  debugLog("Merge... Done");
  return 0;
}

// The merge file stays open, so after this the same object can take new tracks and merge again.
void Merge::reset() {
  std::memset(words_.get(), 0, sizeof(MergeWord) * kMaxTracks);
  std::memset(trackEmpty_, 0, sizeof trackEmpty_);
  heap_.init(heapSlots_, kMaxTracks, &Merge::compareTracks, this);
  wordsMerged_ = 0;
  resetTracks();
}
