/*
 * Walks the key file of a read-only index in three phases, folders, document names and words, and
 * stops at the first fault. verify opens the files and runs the phases in order; each hands the
 * keys it reads to step, which counts them and tells whether to go on. For a word with references
 * checkChain follows the chain through reader_, which checkWords must attach first. A fault
 * returns -1 through the callers, while a stop by the user returns 0 and shows only in aborted.
 * The checks share description_, which holds one fault's text.
 */
#include "INDEX/index_verify_task.h"

#include <cstring>

#include "INDEX/doc_info.h"
#include "IO/key_file.h"
#include "IO/reference_list.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/message_texts.h"
#include "OBJECTS/text_utils.h"

namespace {

constexpr int32_t kStopQuestion = 190;  // "$Q Halt verify?"
constexpr int32_t kIndexOk = 165;       // "$I Index is OK!"

WaitBoxSize statusSize() {
  WaitBoxSize size;
  size.columns = 50;
  size.lines = 5;
  return size;
}

// An empty date adds nothing, because text is zeroed and stays so; the label in the dump then
// stands alone on its line.
void appendDate(XString& out, const DateTime& date) {
  char text[64] = {};
  DateTime copy(date);
  if (!copy.isEmpty()) copy.format(text, sizeof text, "H:Ma w d O y");
  out.appendText(text);
}

}  // namespace

IndexVerifyTask::IndexVerifyTask() : TaskControl(statusSize(), kStopQuestion, lx::engineMessageText(253)) {}

// verify leaves its files open on every return, also when the second open fails, so they are
// closed here.
IndexVerifyTask::~IndexVerifyTask() { index_.close(ixfAllFiles); }

void IndexVerifyTask::describe(StatusLine& line) {
  line.printf("%s:  %s\n", lx::engineMessageText(251), info_.name);
  line.printf(lx::engineMessageText(254), item_.text());
  line.printf("\n");
  line.printf(lx::engineMessageText(255), static_cast<long>(percent(done_, total_)));
  line.printf("\n");
}

// The item is stored and counted before update and checkAbort run, so a describe made from either
// shows the current key. The key at which the user stops is counted but not checked.
bool IndexVerifyTask::step(const char* item) {
  item_.assign(item);
  ++done_;
  update();
  return checkAbort() == 0;
}

int32_t IndexVerifyTask::corrupt(const XString& description) {
  debugLog("Index verify -- index is corrupt.  Additional information:");
  debugLog(description.text());
  lx::userChannel().postNumbered(lx::kIndexCorruptedMessage);
  lx::userChannel().post(description.text());
  return -1;
}

int32_t IndexVerifyTask::verify(const char* indexName, const char* indexFolder) {
  debugLog("Verifying index (begin)");
  info_.fill(indexName, indexFolder);
  // The header is opened first and the other files after it; when the first open fails the second
  // is not tried.
  if (index_.openAt(indexFolder, TextDB::kRead, ixfInfo) != 0 ||
      index_.open(TextDB::kRead, ixfKeyFile | ixfRefs | ixfDocFile) != 0) {
    ErrorMessage(1, indexFolder).post();
    return -1;
  }
  const IndexInfo& h = index_.info();
  total_ = static_cast<int32_t>(h.DocCount + (h.WordCount - h.ObsoleteCount) + h.DirCount);
  done_ = 0;
  struct Phase {
    const char* log;
    int32_t (IndexVerifyTask::*run)();
  };
  static constexpr Phase kPhases[] = {{"Verifying index (paths)", &IndexVerifyTask::checkFolders},
                                      {"Verifying index (docs)", &IndexVerifyTask::checkDocuments},
                                      {"Verifying index (words)", &IndexVerifyTask::checkWords}};
  for (const Phase& phase : kPhases) {
    // A phase that was stopped returns 0 like a sound one, so only this test keeps the next phase
    // from starting.
    if (aborted) break;
    debugLog(phase.log);
    if ((this->*phase.run)() != 0) return -1;
  }
  debugLog("Verifying index (done)");
  if (!aborted) lx::userChannel().postNumbered(kIndexOk);
  return 0;
}

// Returns 0 also after a stop. findFirst tells an empty range by -1 and findNext tells success by
// 0, hence the two different comparisons, which the other phases use as well.
int32_t IndexVerifyTask::checkFolders() {
  KeyFile& keys = index_.keyFile();
  XString text(520);
  for (bool more = keys.findFirst(kkFolder) != -1; more; more = keys.findNext(kkFolder) == 0) {
    keys.getKeyText(text);
    if (!step(text.text())) break;
  }
  return 0;
}

// The key is printed too, so the caller must have built it with makeDocKey. A CancelVer of 0 means
// not cancelled; any other value is the update that cancelled the document.
void IndexVerifyTask::dumpRecord(const DocInfo& doc, XString& out) {
  out.appendText("DocInfo Record\n");
  out.appendText("ID:                ").appendULong(doc.DocId).appendChar('\n');
  out.appendText("PackedFName:       ").appendText(doc.getKey()).appendChar('\n');
  out.appendText("   created:        ");
  appendDate(out, doc.createdDate);
  out.appendChar('\n').appendText("   modified:       ");
  appendDate(out, doc.modDate);
  out.appendChar('\n');
  out.appendText("   shortName:      ").appendText(doc.ShortName.text()).appendChar('\n');
  out.appendText("   title:          ").appendText(doc.Title.text()).appendChar('\n');
  out.appendText("   displayName:    ").appendText(doc.DisplayName.text()).appendChar('\n');
  out.appendText("   filename:       ").appendText(doc.FileName.text()).appendChar('\n');
  out.appendText("   isExtracted:    ").appendLong(doc.isExtracted ? 1 : 0).appendChar('\n');
  out.appendText("   isCancelled:    ").appendLong(doc.CancelVer != 0 ? 1 : 0).appendChar('\n');
  out.appendText("   subDocCount:    ").appendULong(doc.SubDocCt).appendChar('\n');
  out.appendText("   cancelVersion:  ").appendULong(doc.CancelVer).appendChar('\n');
  out.appendText("   pathId:         ").appendULong(doc.PathId).appendChar('\n');
}

// Checks each name key against the record its value points to. The order of keys and the range of
// the id come first, since the record can be looked up only by a usable id; then id, folder and
// name must agree.
int32_t IndexVerifyTask::checkDocuments() {
  KeyFile& keys = index_.keyFile();
  const uint32_t docCount = index_.info().DocCount;
  XString text(520), previous(520);
  DocInfo record, key;
  for (bool more = keys.findFirst(kkDocName) != -1; more; more = keys.findNext(kkDocName) == 0) {
    keys.getKeyText(text);
    const uint32_t id = keys.getValue();
    if (!step(text.text())) break;
    description_.assign("Document: ").appendText(text.text()).appendChar('\n');
    // Keys must rise strictly, so a repeated name is a fault as well. An empty previous means that
    // no key has been read yet.
    if (!previous.isEmpty() && std::strcmp(previous.text(), text.text()) >= 0) {
      description_.appendText("Docname out of order ").appendText(previous.text());
      return corrupt(description_);
    }
    previous.assign(text.text());
    key.setKey(text.text());
    const char* keyName = reinterpret_cast<const char*>(key.keyBytes()) + DocInfo::kKeyNameStart;
    // Ids run from 1 to docCount, so an id equal to docCount is still good.
    if (id > docCount) {
      description_.appendText("Corrupt: id > index.info.docCount\n");
      description_.appendText("index.info.docCount = ").appendULong(docCount).appendChar('\n');
      description_.appendText("id = ").appendULong(id).appendChar('\n');
      return corrupt(description_);
    }
    // Read as stored: the record's own DocId is one of the things checked.
    if (record.read(index_.docFile(), static_cast<int32_t>(id)) != 0) {
      description_.appendText("Corrupt: the document record cannot be read\nid = ").appendULong(id);
      return corrupt(description_);
    }
    // The name is rebuilt from the record's fields in key form, so that both sides of the strcmp
    // below are made alike and start at kKeyNameStart.
    index_.makeDocKey(record);
    const char* recordName = reinterpret_cast<const char*>(record.keyBytes()) + DocInfo::kKeyNameStart;
    const char* fault = nullptr;
    // Only the first mismatch is named, but the values of all three comparisons follow in the
    // description. If the key says 2 and the record holds DocId 3, the id fault is reported
    // whatever the folder and name are.
    if (record.DocId != id) {
      fault = "Corrupt: id != docInfo.id\n";
    } else if (record.PathId != key.getKeyPathId()) {
      fault = "Corrupt: docInfo.pathId != fname.getPathId\n";
    } else if (std::strcmp(recordName, keyName) != 0) {
      fault = "Corrupt: docInfo.shortName != fname.getName\n";
    }
    if (fault == nullptr) continue;
    description_.appendText(fault);
    description_.appendText("fname.getName = ").appendText(keyName).appendChar('\n');
    description_.appendText("docInfo.shortName = ").appendText(record.ShortName.text()).appendChar('\n');
    description_.appendText("fname.getPathId = ").appendULong(key.getKeyPathId()).appendChar('\n');
    description_.appendText("docInfo.pathId = ").appendULong(record.PathId).appendChar('\n');
    description_.appendText("index.info.docCount = ").appendULong(docCount).appendChar('\n');
    description_.appendText("docInfo.docId = ").appendULong(record.DocId).appendChar('\n');
    description_.appendText("id = ").appendULong(id).appendChar('\n');
    dumpRecord(record, description_);
    return corrupt(description_);
  }
  return 0;
}

int32_t IndexVerifyTask::checkWords() {
  KeyFile& keys = index_.keyFile();
  // The word and the one before trade places at each step.
  XString texts[2] = {XString(520), XString(520)};
  XString* wordText = &texts[0];
  XString* previous = &texts[1];
  reader_.attach(&index_.refs());
  // The walk in key order jumps between the lists' blocks: they are read
  // where the reference file keeps them.
  struct Viewing {
    // Switches the viewing off again on every way out of checkWords, the early returns for a fault
    // included.
    IOFile& refs;
    explicit Viewing(IOFile& r) : refs(r) { refs.setViewsKeptBlocks(true); }
    ~Viewing() { refs.setViewsKeptBlocks(false); }
  } viewing(index_.refs());
  bool first = true;
  for (bool more = keys.findFirst(kkWord) != -1; more; more = keys.findNext(kkWord) == 0) {
    keys.getKeyText(*wordText);
    const char* word = wordText->text();
    const WordInfo info = WordInfo::decode(keys.getInfo());
    if (!step(word)) break;
    // Keys compare as unsigned bytes.
    if (!first && std::strcmp(previous->text(), word) >= 0) {
      describeWord(word);
      description_.appendText(" Word out of order");
      return corrupt(description_);
    }
    first = false;
    // Only the pointers trade places, so word still points to the text just read, now held by
    // previous, and can be passed to checkChain below. A position of 0 means the word has no
    // chain.
    std::swap(wordText, previous);
    if (info.position != 0 && checkChain(word, info.position) != 0) return -1;
  }
  return 0;
}

void IndexVerifyTask::describeWord(const char* word) {
  description_.assign("Word: \"").appendText(word).appendText("\"\n");
}

// Follows the chain from position until an id of 0. Ids must fall strictly, as in 3, 2, 1, and so
// must the positions within each document.
int32_t IndexVerifyTask::checkChain(const char* word, uint32_t position) {
  const uint32_t docCount = index_.info().DocCount;
  // The description is made only for a fault: most chains are sound.
  auto describe = [&]() -> XString& {
    describeWord(word);
    description_.appendText("Word \"").appendText(word).appendText("\" Ref Pointer: ").appendULong(position);
    return description_.appendChar('\n');
  };
  // The id is printed whether or not the record could be read, as the result of the lookup is not
  // tested.
  auto appendDocument = [&](const char* label, int32_t id) {
    DocInfo doc;
    index_.getDocInfo(static_cast<uint32_t>(id), doc, false);
    description_.appendText(label).appendText(doc.FileName.text()).appendText(" (id = ").appendLong(id);
    description_.appendText(")\n");
  };
  reader_.seek(static_cast<int32_t>(position));
  int32_t previousId = 0;
  RefReader::ListView list;
  for (int32_t id = reader_.getId(); id != 0;) {
    // Sound documents are passed in one go; the first that is not, or does
    // not lie whole in the block, is checked one step at a time.
    if (reader_.passOrdered(previousId, docCount) > 0) {
      id = reader_.currentId();
      if (id == 0) break;
    }
    // The cast also catches a negative id: -1 becomes 4294967295, which is above the count. With
    // three documents an id of 9 ends here.
    if (static_cast<uint32_t>(id) > docCount) {
      describe().appendText(" id > docCount: id = ").appendLong(id).appendText(" docCount = ").appendULong(docCount);
      return corrupt(description_);
    }
    // A previousId of 0 means no document has been passed. Equal ids are a fault too, so a
    // document can stand only once in a chain.
    if (previousId != 0 && id >= previousId) {
      describe().appendText(" Id out of order: ").appendLong(id).appendText(" >= ").appendLong(previousId);
      appendDocument(" Prev Document = ", previousId);
      return corrupt(description_);
    }
    previousId = id;
    // Positions are stored from the last one back; they are read where they
    // lie when the block holds them whole.
    const bool inPlace = reader_.viewList(list);
    if (!inPlace) {
      positions_.clear();
      reader_.readList(positions_);
    }
    const uint32_t count = inPlace ? list.count : static_cast<uint32_t>(positions_.size());
    // With no positions before is 0 and the loop does not run; with one there is nothing to
    // compare.
    int32_t before = count > 0 ? (inPlace ? list.at(0) : positions_[0]) : 0;
    for (uint32_t i = 1; i < count; ++i) {
      const int32_t p = inPlace ? list.at(i) : positions_[i];
      // Stored as 9, 2 the positions pass; 6, 7 fails at 7, and 4, 4 fails because a position may
      // not repeat.
      if (p < before) {
        before = p;
        continue;
      }
      describe().appendText(" Cite out of order: ").appendLong(p).appendText(" >= ").appendLong(before);
      appendDocument(" Document = ", id);
      return corrupt(description_);
    }
    // A viewed list has not been consumed yet, so passList must step over it; readList has already
    // moved the reader to the next id.
    id = inPlace ? reader_.passList(list) : reader_.getId();
  }
  // A broken link ends the loop with an id of 0, just as the true end of a chain does, so the
  // reader has to be asked which it was.
  if (reader_.sawDamage()) {
    describe().appendText(" the chain goes on to a list that is not before it");
    return corrupt(description_);
  }
  return 0;
}
