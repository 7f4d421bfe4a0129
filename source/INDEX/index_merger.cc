/*
 * Adds the documents and words of source indexes to a target index in two passes. Documents go
 * first, source by source, and take ids above the target's; each source keeps a table from its old
 * ids to the new ones. The word pass needs those tables and the final document count, so it starts
 * after the last source's documents. It walks the sources' sorted keys side by side and appends
 * one joined list per word to the target's reference file. Target copies replaced by newer ones
 * are noted in a text file and cancelled last, and an update record covers the writes until the
 * target is closed.
 */
#include "INDEX/index_merger.h"

#include <cstring>

#include "INDEX/doc_info.h"
#include "INDEX/index_fixer.h"
#include "INDEX/index_library.h"
#include "INDEX/index_maker.h"
#include "INDEX/indexer.h"
#include "INDEX/ref_chain_copy.h"
#include "IO/field_word.h"
#include "IO/key_file.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/text_utils.h"

namespace {

constexpr uint32_t kIndexFiles = ixfKeyFile | ixfRefs | ixfInfo | ixfDocFile;

// "        <what> <id>[ as #<new id>] <name> <date>"
void logDocument(const char* what, uint32_t id, uint32_t newId, const DocInfo& doc) {
  if (!debugLogIsActive()) return;
  XString line(1024);
  line.appendText("        ").appendText(what).appendChar(' ').appendULong(id);
  // The new id is left out when it is 0 or equals the old one, so document 2 stored as 7 reads "2
  // as #7" and a skipped one reads just "2".
  if (newId != 0 && newId != id) line.appendText(" as #").appendULong(newId);
  char date[64] = {};
  DateTime copy(doc.modDate);
  if (!copy.isEmpty()) copy.format(date, sizeof date, "H:Ma w d O y");
  line.appendChar(' ').appendText(doc.FileName.text()).appendChar(' ').appendText(date);
  debugLog(line.text());
}

// Key order: strcmp compares the bytes unsigned.
bool sortsBefore(const XString& a, const XString& b) { return std::strcmp(a.text(), b.text()) < 0; }

}  // namespace

// ---------------------------------------------------------------------------
// SourceIndex

int32_t SourceIndex::open(const char* folder, FieldNameTable& targetFields, lxhErrorHandler* errorHandler) {
  db.setOutsideLibrary(true);
  // The info file is opened first and masked out of the second open, which takes the other three
  // files and runs only when the first succeeded.
  if (db.openAt(folder, TextDB::kRead, ixfInfo) != 0 || db.open(TextDB::kRead, kIndexFiles & ~ixfInfo) != 0) {
    db.reportOpenError(errorHandler, false);
    return -1;
  }
  reader_.attach(&db.refs());
  // Needs both field tables loaded: the source's comes with openAt above, the target's from
  // IndexMerger::open, which opens the target before any source.
  fieldWords_ = std::make_unique<FieldWordList>(db.info().fields, targetFields);
  return 0;
}

// Also 0 while no table exists, that is, until mergeDocs has gone through this source.
uint32_t SourceIndex::newId(uint32_t oldId) const {
  const uint32_t id = table ? table->convert(oldId) : 0;
  return id == 0 ? 0 : idBase + id;
}

// A key parked by nextWord is handed out before the key file is read on, so reading ahead loses
// nothing.
bool SourceIndex::readKey(XString& key, uint32_t& at) {
  if (pending_) {
    pending_ = false;
    key.assign(pendingKey_);
    at = pendingPosition_;
    return true;
  }
  KeyFile& keys = db.keyFile();
  for (;;) {
    // The two calls are tested differently: findNext must return 0, while any findFirst result
    // other than -1 counts as found.
    const bool found = started_ ? keys.findNext(kkWord) == 0 : keys.findFirst(kkWord) != -1;
    started_ = true;
    if (!found) return false;
    const WordInfo info = WordInfo::decode(keys.getInfo());
    if (info.position == 0) continue;  // a noise word: no list to merge
    keys.getKeyText(key);
    at = info.position;
    return true;
  }
}

// Words must come out in ascending order, because mergeWords compares only the current word of
// each source. Plain keys already do; field keys can change order once they carry the target's
// numbers, so they are collected per base word, sorted in fieldWords_ and handed out one per call
// before the key file is read again.
bool SourceIndex::nextWord() {
  if (exhausted) return false;
  if (!fieldWords_->empty()) {
    fieldWords_->next(word, position);
    return true;
  }
  XString key(520);
  uint32_t at = 0;
  if (!readKey(key, at)) {
    exhausted = true;
    return false;
  }
  if (std::strchr(key.text(), lx::kFieldSeparator) == nullptr) {
    word.assign(key);
    position = at;
    return true;
  }
  // Every key of this base word in a field, renumbered and put in order.
  XString base(520), other(520);
  lx::splitFieldNumber(key.text(), &base);
  fieldWords_->reset(base.text());
  fieldWords_->add(key.text(), at);
  while (readKey(other, at)) {
    XString otherBase(520);
    if (lx::splitFieldNumber(other.text(), &otherBase) < 0 || otherBase != base) {
      // This key belongs to the next word or group. It waits here until the queued field words are
      // used up. If the key file ends inside a group instead, exhausted stays false so that the
      // queue is still emptied.
      pending_ = true;
      pendingKey_.assign(other);
      pendingPosition_ = at;
      break;
    }
    fieldWords_->add(other.text(), at);
  }
  fieldWords_->finish();
  fieldWords_->next(word, position);
  return true;
}

// Uses word and position as nextWord left them, so it must be called before moving to the next
// word. The mapping turns the source's ids into target ids.
int32_t SourceIndex::copyRefs(RefWriter& writer, ChainCopy& copy, int32_t maxId) {
  IdMapping mapping;
  mapping.table = table.get();
  mapping.idBase = idBase;
  mapping.maxId = maxId;
  mapping.job = "Merge";
  reader_.seek(static_cast<int32_t>(position));
  if (CopyRefs(word.text(), writer, reader_, positions_, mapping, copy) != 0) return -1;
  // Tested apart from the copy's own result, so damage the reader noticed stops the merge even
  // when CopyRefs returned 0.
  if (reader_.sawDamage()) {
    XString text("ERROR Merge: the reference chain of ");
    text << word.text() << " in " << db.directory() << " goes on to a list that is not before it";
    return reportDamage(text.text());
  }
  return 0;
}

// ---------------------------------------------------------------------------
// IndexMerger

IndexMerger::IndexMerger(MergeJob& job, bool relativePaths) : job_(job), relativePaths_(relativePaths) {
  std::string listed;
  int32_t i = 0;
  // The paths are NUL-separated and an empty one ends the list. With "s1", "t" and iTargetIndex 1,
  // s1 becomes a source and t the target. A number outside the list leaves targetPath_ empty,
  // which open() refuses.
  for (const char* p = job.indexesToMerge; p != nullptr && *p; p += std::strlen(p) + 1, ++i) {
    if (!listed.empty()) listed += ";";
    listed += p;
    if (i == job.iTargetIndex)
      targetPath_ = p;
    else
      sourcePaths_.emplace_back(p);
  }
  debugLogString("    indexesToMerge:         ", listed.c_str());
  debugLogNumber("    iTargetIndex:           ", job.iTargetIndex);
  debugLogNumber("    fClearTarget:           ", job.fClearTarget);
  debugLogNumber("    fAllowConcurrentAccess: ", job.fAllowConcurrentAccess);
}

IndexMerger::~IndexMerger() {
  // Null once cancelReplaced has closed the file, so it is closed only once. Closing comes before
  // the removal below.
  if (cancelOut_ != nullptr) std::fclose(cancelOut_);
  for (auto& s : sources_) s->db.close(ixfAllFiles);
  target_.close(ixfAllFiles);
  if (!cancelPath_.isBlank()) removeFile(cancelPath_.text());
}

bool IndexMerger::askCancel() {
  // A cancel is remembered in the job: later calls return true without asking the callback again.
  if (job_.abortState != 0) return true;
  if (job_.pReportCallBack == nullptr) return false;
  ReportMessage message(0);
  message.word4 = reinterpret_cast<intptr_t>(&status_);
  if (job_.pReportCallBack(job_.pReportData, &message) == 0) return false;
  debugLog("Merge cancelled");
  job_.abortState = 1;
  return true;
}

// The target is opened before the sources because their field words are renumbered against its
// field table.
int32_t IndexMerger::open() {
  debugLogString("Opening index to merge (target): ", targetPath_.c_str());
  uint32_t access = TextDB::kRead | TextDB::kWrite;
  if (job_.fAllowConcurrentAccess) access |= TextDB::kShared;
  if (targetPath_.empty() || target_.openAt(targetPath_.c_str(), access, ixfFullOpen) != 0) {
    target_.reportOpenError(job_.errorHandler, false);
    return -1;
  }
  XString name(520);
  target_.getFileName(ixfCancel, name);
  cancelPath_.assign(name.text());
  cancelOut_ = std::fopen(cancelPath_.text(), "wb");
  if (cancelOut_ == nullptr) {
    ErrorMessage(3).report(job_.errorHandler, false);
    return -1;
  }
  for (const std::string& path : sourcePaths_) {
    auto source = std::make_unique<SourceIndex>();
    if (source->open(path.c_str(), target_.info().fields, job_.errorHandler) != 0) return -1;
    // Counts every id, cancelled documents included; mergeDocs also counts skipped ones in
    // docsDone, so the two totals agree at the end.
    status_.docsInSources += static_cast<int32_t>(source->db.info().DocCount);
    status_.wordsInSources += source->db.keyFile().getKeyCount(kkWord);
    sources_.push_back(std::move(source));
  }
  opened_ = true;
  return 0;
}

// Appends the source's documents to the target and then builds the id table. With 100 documents in
// the target and source ids 1 to 3 of which 2 is skipped, 1 becomes 101 and 3 becomes 102; newId
// must give the same numbers, or the word lists would point to the wrong documents.
int32_t IndexMerger::mergeDocs(SourceIndex& source) {
  debugLogString("MergeDocs: index = ", source.db.directory());
  source.idBase = target_.info().DocCount;
  debugLogNumber("    idBase = ", static_cast<int32_t>(source.idBase));
  const uint32_t count = source.db.info().DocCount;
  // Ids start at 1 and index the set directly, so it needs more than count bits.
  source.skipped.resize(static_cast<int32_t>(count) + 2);
  const bool relative = target_.info().RelativePaths != 0;
  DocInfo doc, held;
  for (uint32_t id = 1; id <= count; ++id) {
    bool skip = source.db.getDocInfo(id, doc, true) != 0 || doc.CancelVer != 0 || doc.FileName.isBlank();
    if (!skip && target_.getDocInfoByName(held, doc.FileName.text()) == 0) {
      // Equal dates count as not newer, so merging the same source twice adds no second copy.
      if (!doc.modDate.isAfter(held.modDate)) {
        skip = true;
      } else {
        target_.makeDocKey(held);
        // Only noted here. The target's copy stays live until cancelReplaced runs, after the words
        // are merged.
        std::fprintf(cancelOut_, "%u %u %s\n", held.DocId, held.SubDocCt, held.getKey());
        logDocument("Cancelled in target", held.DocId, 0, held);
      }
    }
    if (skip) {
      source.skipped.set(static_cast<int32_t>(id));
      logDocument("Skipped", id, 0, doc);
    } else {
      const uint32_t newId = target_.info().DocCount + 1;
      doc.PathId = static_cast<uint32_t>(std::max(target_.getPathId(doc.FileName.text()), 0));
      if (target_.putDocInfo(newId, doc, relative) != 0) return -1;
      target_.info().DocCount = newId;
      // An aborted document keeps its id and record but gets no name entry.
      if (!doc.isAborted) {
        target_.makeDocKey(doc);
        target_.addDocName(doc);
      }
      logDocument("Added", id, newId, doc);
    }
    status_.documentName = doc.FileName.text();
    ++status_.docsDone;
    if (askCancel()) return -1;
  }
  source.table = std::make_unique<IdConversionTable>(source.skipped, 0);
  if (!source.table->valid()) return -1;
  if (debugLogIsActive()) {
    debugLogString("    NewId table for index ", source.db.directory());
    for (uint32_t id = 1; id <= count; ++id) {
      XString line(64);
      line.appendText("        ").appendULong(id).appendText(" --> ").appendULong(source.newId(id));
      debugLog(line.text());
    }
  }
  return 0;
}

// A merge of several sorted streams: each round takes the smallest current word, joins the lists
// of the sources that hold it and moves just those sources on.
int32_t IndexMerger::mergeWords() {
  for (auto& s : sources_) s->nextWord();
  IOFile& refs = target_.refs();
  KeyFile& keys = target_.keyFile();
  // Taken after all documents are in, so it covers the new ids of every source.
  const int32_t maxId = static_cast<int32_t>(target_.info().DocCount);
  std::vector<SourceIndex*> holding;
  XString word(520);
  while (job_.abortState == 0) {
    // The smallest current word, and its sources from the last one back.
    holding.clear();
    // Later sources have higher id bases, so going backwards gives a list with falling ids. With
    // current words apple, berry, apple in sources 0, 1 and 2, holding ends as source 2, then
    // source 0.
    for (size_t i = sources_.size(); i-- > 0;) {
      SourceIndex* s = sources_[i].get();
      if (s->exhausted) continue;
      if (holding.empty() || sortsBefore(s->word, holding.front()->word)) {
        holding.assign(1, s);
      } else if (s->word == holding.front()->word) {
        holding.push_back(s);
      }
    }
    if (holding.empty()) break;
    // A copy is needed because nextWord below overwrites the source's word before the key is
    // added.
    word.assign(holding.front()->word);
    refs.seek(refs.getLength());
    const int32_t start = refs.position();
    RefWriter writer;
    writer.attach(&refs);
    ChainCopy copy;
    for (SourceIndex* s : holding) {
      if (s->copyRefs(writer, copy, maxId) != 0) {
        ErrorMessage("$E The merge stopped: a reference list of the index in %s cannot be copied.", s->db.directory())
            .report(job_.errorHandler, false);
        return -1;
      }
      s->nextWord();
    }
    // No key is written when every document of the word was skipped.
    if (copy.docs > 0) {
      WordInfo info;
      info.position = static_cast<uint32_t>(start);
      info.citeCount = copy.hits;
      info.docIdCount = copy.docs;
      uint32_t continuation = 0;
      // Stores the new list's start under the word and returns in continuation where the target's
      // existing list is; endList then links the new list to it.
      if (keys.addWordList(word.text(), info, &continuation) != 0) return -1;
      writer.endList(continuation);
      // The next round takes its start from the file's length, so this list must be in the file by
      // then.
      writer.flush();
    }
    if (askCancel()) return -1;
  }
  return refs.flush() == 0 ? 0 : -1;
}

int32_t IndexMerger::cancelReplaced() {
  // Closing writes out the buffered lines, which the call below reads back through the path.
  std::fclose(cancelOut_);
  cancelOut_ = nullptr;
  return cancelListedDocuments(target_, cancelPath_.text(), nullptr);
}

int32_t IndexMerger::run() {
  if (job_.fClearTarget) {
    IndexMaker maker(job_.errorHandler);
    IndexLibrary& library = lx::indexLibrary();
    const char* name = library.getNameByPath(targetPath_.c_str());
    maker.addToLibrary = name != nullptr ? 1 : 0;
    maker.relativePaths = relativePaths_ ? 1 : 0;
    // Keeps an own copy of the library's name for the index, since make() works on that same
    // index.
    const std::string kept = name != nullptr ? name : "";
    if (maker.make(targetPath_.c_str(), kept.c_str(), true) != 0) return job_.result = -1;
  }
  // Set to failure first, so that every early return below leaves the right result.
  job_.result = -1;
  if (open() != 0 || !opened_) return -1;
  // Made before the merge's first write to the target. Without concurrent access it also marks the
  // index as not readable meanwhile.
  IndexUpdateRecord record(target_, job_.fAllowConcurrentAccess ? 0 : IndexUpdateRecord::kNotReadable);
  // One pass: each step runs only while the caller has not cancelled.
  bool done = true;
  for (auto& s : sources_) {
    if (mergeDocs(*s) != 0) {
      done = false;
      break;
    }
  }
  // abortState is tested again after mergeWords, whose loop can also end on a cancel and still
  // return 0.
  done = done && job_.abortState == 0 && mergeWords() == 0 && job_.abortState == 0 && cancelReplaced() == 0;
  for (auto& s : sources_) s->db.close(ixfAllFiles);
  if (!done) {
    // The record stays: the target is repaired at its next lock.
    target_.markDamaged();
    target_.close(ixfAllFiles);
    return -1;
  }
  target_.close(ixfAllFiles);
  // Released only after the target is closed; until then an interruption leaves the record behind
  // for the repair.
  record.release();
  job_.result = 0;
  return 0;
}
