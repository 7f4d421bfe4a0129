/*
 * Compresses an index by copying it without its dropped documents and swapping the copy in for the
 * old files. compressIndex() builds a Compressor, whose constructor checks the disk space, opens
 * the old index, makes a temporary one and decides which ids are kept. run() then copies document
 * records, names and reference lists in that order, converting old ids to new ones through one
 * table. The job's cancel flag works both ways: the copy steps watch it, and a failure sets it.
 * The old data files are only read until replaceFiles() commits the swap.
 */
#include "INDEX/compressor.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "API/lxh_report_codes.h"
#include "INDEX/doc_info.h"
#include "INDEX/id_conversion_table.h"
#include "INDEX/index_file_swap.h"
#include "INDEX/index_fixer.h"
#include "INDEX/index_job.h"
#include "INDEX/index_maker.h"
#include "INDEX/ref_chain_copy.h"
#include "IO/key_file.h"
#include "IO/reference_list.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/message_texts.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"

namespace {

constexpr int32_t kProgressEvery = 21;     // documents or names between progress messages
constexpr int32_t kMostWordInterval = 50;  // words between progress messages, at most
constexpr int64_t kSpaceCap = 2000000000;  // free bytes are counted up to this
constexpr const char* kTempName = "\x01TEMP\x01";

std::string grouped(int32_t n) {
  XString s;
  s.setGrouping(true);
  s.appendLong(n);
  return s.text();
}

// The header figures a compression changes, to put back when it fails.
struct HeaderCounts {
  uint32_t docCount, obsoleteCount, fragmentation, wordCount, compressed, keyFileVersion;
  explicit HeaderCounts(const IndexInfo& h)
      : docCount(h.DocCount),
        obsoleteCount(h.ObsoleteCount),
        fragmentation(h.Fragmentation),
        wordCount(h.WordCount),
        compressed(h.Compressed),
        keyFileVersion(h.KeyFileVersion) {}
  void restore(IndexInfo& h) const {
    h.DocCount = docCount;
    h.ObsoleteCount = obsoleteCount;
    h.Fragmentation = fragmentation;
    h.WordCount = wordCount;
    h.Compressed = compressed;
    h.KeyFileVersion = keyFileVersion;
  }
};

}  // namespace

int compressIndex(CIndexJob& job) {
  if (availableMemory() < Compressor::kMinMemory) {
    ErrorMessage(112).report(job.job().errorHandler, true);
    return -1;
  }
  Compressor compressor(job.job().indexName, job.job().indexPath, job);
  if (compressor.ready() && compressor.hasTable() && job.cancelFlag() == 0) return compressor.run();
  return -1;
}

Compressor::Compressor(const char* indexName, const char* indexPath, CIndexJob& job) : job_(job) {
  (void)indexName;  // the index is named in the progress by its header
  debugLogString("Compressor: index = ", indexPath);
  if (setup(indexPath) != 0) refuse();
}

// setSplitPercent() acts on the class and not on one file, so the normal split is put back here
// however the job ended. new_ is closed before its files are deleted; tempMade_ is false again
// when replaceFiles() has already deleted them.
Compressor::~Compressor() {
  TrieFile::setSplitPercent(kNormalSplit);
  table_.reset();
  dropped_.free();
  new_.close(ixfAllFiles);
  old_.close(ixfAllFiles);
  if (tempMade_) deleteTempIndex();
}

int Compressor::refuse() {
  if (job_.cancelFlag() == 0) job_.cancelFlag() = 1;
  ready_ = false;
  return -1;
}

bool Compressor::stopped() const { return job_.cancelFlag() != 0; }

int Compressor::diskFull() { return job_.isDiskFull(); }

int Compressor::setup(const char* indexPath) {
  const lx::FaultWatch faults;
  lxhIndexJob& record = job_.job();
  indexFolder_.assign(indexPath);
  if (record.tempFileDir != nullptr && !isBlank(record.tempFileDir)) {
    // A folder of the caller's: the temporary index gets a new folder of its
    // own in it, so that nothing there is replaced.
    tempFolder_.assign(record.tempFileDir);
    tempFolder_.makeFullPath();
    tempFolder_.appendComponent("TMP");
    if (tempFolder_.makeUnique() != 0) {
      job_.reportError(3, lx::engineMessageText(3));
      return -1;
    }
  } else {
    tempFolder_ = indexFolder_;
    tempFolder_.appendComponent("TMP");
    tempIsIndexTmp_ = true;
  }

  // Room for a copy of the whole index.
  const int32_t freeKB = freeDiskSpaceKB(tempFolder_.text());
  // A negative figure stays -1 and skips the question below. The product needs 64 bits: 4,000,000
  // KB make 4,096,000,000 bytes, which are then cut to 2,000,000,000.
  const int64_t freeBytes = freeKB < 0 ? -1 : std::min<int64_t>(static_cast<int64_t>(freeKB) * 1024, kSpaceCap);
  const int32_t needed = TextDB::sumFileSizes(indexPath, ixfAllFiles);
  if (freeBytes >= 1 && freeBytes < needed) {
    XString root;
    indexFolder_.getRoot(root);
    ErrorMessage question(2);
    question.addText(root.text()).addText(grouped(needed / 1024).c_str());
    question.addText(grouped(static_cast<int32_t>(freeBytes / 1024)).c_str());
    if (question.ask() == 0) {
      debugLog("Compressor: not enough disk space, not compressed");
      return -1;
    }
  }

  TextDB::CKF(indexPath);
  if (old_.openAt(indexPath, TextDB::kRead | TextDB::kWrite, ixfInfo) != 0 ||
      old_.open(TextDB::kRead, ixfDocFile | ixfKeyFile | ixfRefs) != 0) {
    old_.reportOpenError(record.errorHandler, false);
    return -1;
  }
  oldCount_ = static_cast<int32_t>(old_.info().DocCount);
  if (oldCount_ <= 0) {
    debugLog("Compressor: the index holds no documents");
    return -1;
  }

  IndexMaker maker(record.errorHandler);
  maker.addToLibrary = 0;
  if (createDirectoryPath(tempFolder_.text()) != 0 || maker.make(tempFolder_.text(), kTempName, true) != 0) {
    job_.reportError(3, lx::engineMessageText(3));
    return -1;
  }
  // Set only once the index is made, so that the destructor deletes nothing this object did not
  // make.
  tempMade_ = true;
  new_.setOutsideLibrary(true);
  if (new_.openAt(tempFolder_.text(), TextDB::kRead | TextDB::kWrite, ixfInfo) != 0) {
    job_.reportError(3, lx::engineMessageText(3));
    return -1;
  }
  IndexProgress& progress = job_.progress();
  progress.info.wordsInIndex = static_cast<int32_t>(old_.info().WordCount);
  progress.info.docsInIndex = oldCount_;
  progress.setIndex(old_.info().Name, record.indexPath);

  // Documents kept: every one that is not obsolete and has a name.
  dropped_.resize(oldCount_ + 2);
  DocInfo doc;
  for (int32_t id = 1; id <= oldCount_; ++id) {
    const bool readable = old_.getDocInfo(static_cast<uint32_t>(id), doc, true) == 0;
    // With ids 1 to 5, of which 2 is obsolete and 4 has no name, liveCount_ ends at 3 and becomes
    // the new DocCount.
    if (!readable || doc.CancelVer != 0 || doc.FileName.isBlank())
      dropped_.set(id);
    else
      ++liveCount_;
  }
  // A record that cannot be read was marked as dropped above. Without this test a damaged index
  // would be compressed with those documents left out.
  if (faults.sawDamage()) return -1;  // the job reports the damage
  const CompressSettings& settings = job_.compressSettings;
  table_ = std::make_unique<IdConversionTable>(dropped_, settings.tableBytes);
  if (!table_->valid()) {
    table_.reset();
    ErrorMessage(112).report(record.errorHandler, true);
    return -1;
  }
  if (settings.diagnostics) {
    debugLogNumber("Compress: table size = ", table_->tableBytes());
    debugLogNumber("          maxEntries = ", table_->maxEntries());
    debugLogNumber("          count =      ", table_->idCount());
    debugLogNumber("          increment =  ", table_->step());
    table_->verify();
    if (!settings.diagnosticsFile.empty()) table_->writeDiagnostics(settings.diagnosticsFile.c_str());
  }
  ready_ = true;
  // The copy adds keys in the order the old key file yields them, which is what this split is for.
  // It is set last, so a setup that fails leaves the normal one.
  TrieFile::setSplitPercent(kAscendingSplit);
  return 0;
}

// Maps the three copy steps onto one scale: documents give 0 to 3, names 2 to 8 and references 6
// to 100. Halfway through each, p is 50 and the values are 50 / 30 = 1, 50 / 15 + 2 = 5 and 50 *
// 94 / 100 + 6 = 53.
void Compressor::progress(int32_t phase, int32_t done, int32_t total) {
  const int32_t p = percent(done, total);
  const int32_t value = phase == 1 ? p / 30 : phase == 2 ? p / 15 + 2 : p * 94 / 100 + 6;
  IndexProgressInfo& info = job_.progress().info;
  info.step = ixStepCompressing;
  info.compressPercentDone = static_cast<int16_t>(value);
  job_.reportProgress(lxhReportCompressProgress);
}

// Stores each kept record under its new id; convert() gives 0 for a dropped one. A cancel ends the
// loop but the result is still 0, as in the other copy steps, so run() has to test stopped() after
// each of them.
int Compressor::copyDocuments() {
  DocInfo in, out;
  for (int32_t id = 1; id <= oldCount_ && !stopped(); ++id) {
    const uint32_t newId = table_->convert(static_cast<uint32_t>(id));
    if (newId != 0) {
      if (old_.getDocInfo(static_cast<uint32_t>(id), in, false) != 0) return -1;
      checkAssertion(in.CancelVer == 0, __FILE__, __LINE__, "!docInfo.cancelVersion");
      out.copy(in);
      if (new_.putDocInfo(newId, out, false) != 0) return -1;
    }
    if (id % kProgressEvery == 0) {
      progress(1, id, oldCount_);
      if (diskFull()) return -1;
    }
  }
  return 0;
}

int Compressor::copyNames() {
  KeyFile& in = old_.keyFile();
  KeyFile& out = new_.keyFile();
  XString text(520);
  for (bool more = in.findFirst(kkFolder) != -1; more && !stopped(); more = in.findNext(kkFolder) == 0) {
    in.getKeyText(text);
    // The value of a folder key is copied unchanged; only the document names below have their ids
    // converted.
    if (out.add(kkFolder, text.text(), in.getValue()) != 0) return -1;
  }
  int32_t names = 0;
  for (bool more = in.findFirst(kkDocName) != -1; more && !stopped(); more = in.findNext(kkDocName) == 0) {
    const uint32_t id = in.getValue();
    if (id == 0) continue;
    const uint32_t newId = table_->convert(id);
    if (newId != 0) {
      in.getKeyText(text);
      if (out.add(kkDocName, text.text(), newId) != 0) return -1;
    }
    if (++names % kProgressEvery == 0) {
      progress(2, names, liveCount_);
      if (diskFull()) return -1;
    }
  }
  return 0;
}

// Walks the words in key order and appends each rewritten list to the end of the new reference
// file, then adds the word's key with the start and the counts of that list. The key comes last
// because the counts are known only after CopyRefs().
int Compressor::copyReferences() {
  KeyFile& in = old_.keyFile();
  KeyFile& out = new_.keyFile();
  IOFile& refsOut = new_.refs();
  RefReader reader;
  reader.attach(&old_.refs());
  RefWriter writer;
  refsOut.seek(refsOut.getLength());
  const int32_t oldWords = static_cast<int32_t>(old_.info().WordCount);
  // 1,000 words give 10 and a message every 11 words; 20,000 give 200, cut to 50, and a message
  // every 51. Below 100 words the interval is 0, and the + 1 where it is used prevents a division
  // by zero.
  const int32_t interval = std::min(oldWords / 100, kMostWordInterval);
  memCheck(__FILE__, __LINE__, "Before compress refs");
  IdMapping mapping;
  mapping.table = table_.get();
  mapping.maxId = oldCount_;
  mapping.job = "Compress";
  std::vector<int32_t> positions;
  XString word(520);
  int32_t done = 0;
  for (bool more = in.findFirst(kkWord) != -1; more && !stopped(); more = in.findNext(kkWord) == 0) {
    in.getKeyText(word);
    const WordInfo info = WordInfo::decode(in.getInfo());
    if (info.position == 0) {
      // A noise word keeps its key without a list.
      if (out.add(kkWord, word.text(), 0) != 0) return -1;
      ++wordsCopied_;
    } else {
      reader.seek(static_cast<int32_t>(info.position));
      const int32_t start = refsOut.position();
      writer.attach(&refsOut);
      ChainCopy copy;
      if (CopyRefs(word.text(), writer, reader, positions, mapping, copy) != 0) {
        job_.reportError(0, "$E Compression stopped: a reference list of the index cannot be copied.", word.text());
        return -1;
      }
      if (reader.sawDamage()) {
        XString text("ERROR Compress: the reference chain of ");
        text << word.text() << " goes on to a list that is not before it";
        return reportDamage(text.text());
      }
      // A word found only in dropped documents gets no key and is not counted, so the new
      // WordCount can be lower than the old.
      if (copy.docs > 0) {
        writer.endList(0);
        WordInfo newInfo;
        newInfo.position = static_cast<uint32_t>(start);
        newInfo.citeCount = copy.hits;
        newInfo.docIdCount = copy.docs;
        uint8_t bytes[12];
        newInfo.encode(bytes);
        if (out.addWithInfo(kkWord, word.text(), bytes, nullptr) != 0) return -1;
        ++wordsCopied_;
        maxCites_ = std::max(maxCites_, static_cast<int32_t>(copy.hits));
      }
    }
    if (++done % (interval + 1) == 0) {
      progress(3, done, oldWords);
      if (diskFull()) return -1;
    }
  }
  progress(3, done, oldWords);
  // A write that fails only on flushing still stops the job before any file is replaced.
  return refsOut.flush() == 0 ? 0 : -1;
}

// Returns 0 only when the new files have become the index. A failure or a stop during the copying
// leaves the old files in place, and the destructor removes the temporary index.
int Compressor::run() {
  debugLog("Compressor::run...");
  int result = -1;
  const bool made = new_.createFile(ixfKeyFile) == 0 && new_.createFile(ixfRefs) == 0 &&
                    new_.createFile(ixfDocFile) == 0 &&
                    new_.open(TextDB::kRead | TextDB::kWrite, ixfDocFile | ixfKeyFile | ixfRefs) == 0;
  if (!made) {
    ErrorMessage(1, tempFolder_.text()).report(job_.job().errorHandler, true);
  } else if (copyDocuments() == 0 && !stopped() && copyNames() == 0 && !stopped() && copyReferences() == 0 &&
             !stopped()) {
    result = 0;
  }
  new_.close(ixfAllFiles);
  if (result != 0 || stopped()) {
    if (job_.cancelFlag() == 0) job_.cancelFlag() = 1;
    debugLog("Compressor::run -- stopped, the index is unchanged");
    return -1;
  }
  result = replaceFiles();
  old_.close(ixfAllFiles);
  if (result == 0) TextDB::CKF(indexFolder_.text());
  debugLogNumber("Compressor::run... Done, result = ", result);
  return result;
}

int Compressor::replaceFiles() {
  uint32_t flags = IndexUpdateRecord::kNotReadable | IndexUpdateRecord::kSwappingFiles;
  if (tempIsIndexTmp_) flags |= IndexUpdateRecord::kTempIndex;
  // Made before any file moves, so that a swap cut short leaves a record by which the next writer
  // can repair the index.
  auto record = std::make_unique<IndexUpdateRecord>(old_, flags);
  old_.close(ixfDocFile | ixfKeyFile | ixfRefs);

  const std::vector<std::string> targets = IndexFileSwap::componentTargets(indexFolder_.text());
  const std::vector<std::string> sources = IndexFileSwap::componentTargets(tempFolder_.text());
  IndexFileSwap swap;
  // Both lists come from the same function, so equal indexes name the same component. The last one
  // is the header: with four components, 0 to 2 are added here and 3 is staged separately.
  for (size_t i = 0; i + 1 < targets.size(); ++i) swap.add(sources[i], targets[i]);
  swap.addStaged(targets.back());  // the header, written below

  IndexInfo& header = old_.info();
  const HeaderCounts before(header);
  header.DocCount = static_cast<uint32_t>(liveCount_);
  header.ObsoleteCount = 0;
  header.Fragmentation = 1;
  header.WordCount = static_cast<uint32_t>(wordsCopied_);
  header.Compressed = static_cast<uint32_t>(std::time(nullptr));
  header.KeyFileVersion = 0;
  const std::string stagedHeader = targets.back() + IndexFileSwap::kNewSuffix;
  int32_t swapped = -1;
  // The header is written under its staged name only after the others are staged, so that commit()
  // brings it in together with them. A failure in either step leaves swapped at -1.
  if (swap.stage() == 0) {
    if (header.write(stagedHeader.c_str()) == 0)
      swapped = swap.commit();
    else
      swap.dropStaged();
  }
  if (swapped == 0) {
    // From here the new files are the index: the record goes first, then
    // the old files.
    record->release();
    record.reset();
    swap.dropOld();
    deleteTempIndex();
    return 0;
  }
  // run() still closes old_ after this, so the figures in memory must match the old files again.
  before.restore(header);
  XString text("$E The compressed index could not replace the index in %s: ");
  text << (swap.reason().empty() ? "the new header could not be written" : swap.reason().c_str());
  if (swapped == -2) {
    // Some old files are still set aside: the record stays, readers are
    // refused, and the next writer puts them back. The header is left as
    // it is on disk.
    old_.markDamaged();
    text << ". The index is repaired when it is next opened for writing.";
  } else {
    record->release();
    text << ". The index is unchanged.";
  }
  job_.reportError(0, text.text(), indexFolder_.text());
  return -1;
}

// Called after a successful swap or by the destructor. The files are closed before they are
// deleted, and clearing tempMade_ keeps the destructor from deleting twice.
void Compressor::deleteTempIndex() {
  new_.close(ixfAllFiles);
  IndexMaker::deleteIndex(tempFolder_.text(), false);
  tempMade_ = false;
}
