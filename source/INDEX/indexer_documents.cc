// The update driver's reading of documents: each file gets the next id, its
// words go to the word sorter with that id and their positions, between the
// marker words "xfirstword" (position 1) and "xlastword" (the last word's
// position), with its file-condition words at position 1; then its record
// and name key are stored.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "API/lxh_report_codes.h"
#include "IMPORT/container.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/viewer_table.h"
#include "IMPORT/word_reader.h"
#include "INDEX/attribute_words.h"
#include "INDEX/doc_info.h"
#include "INDEX/index_job.h"
#include "INDEX/indexer.h"
#include "INDEX/merge.h"
#include "INDEX/text_field_table.h"
#include "IO/key_file.h"
#include "OBJECTS/container_path.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/message_texts.h"
#include "OBJECTS/string_list.h"
#include "SEARCH/word_buf.h"

namespace {

constexpr uint32_t kIndexedBy = 5255;
constexpr int32_t kReserve = 65500;

// The value of the decimal digits word starts with; false when it is over
// what an integer word holds.
bool leadingNumber(const char* word, uint32_t& value) {
  uint64_t v = 0;
  for (const char* p = word; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    if (v > lx::kLargestWordNumber) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

// The record's names, dates, size and type from the opened document.
void takeFileInfo(DocInfo& doc, ImportFile& file) {
  doc.setFileInfo(file.info().fileInfo, file.importer() ? file.importer()->getTypeId() : 0);
}

}  // namespace

int Indexer::setupSorter() {
  const IndexerSettings& settings = job_.settings();
  maxWordLength_ = settings.maxWordLength;
  indexNumbers_ = settings.indexNumbers;
  db_.info().fields.setStoredFieldSize(settings.maxStoredFieldSize);
  if (!import_) import_ = std::make_unique<ImportFile>(&db_.alphabet(), settings.import);
  db_.refs().seek(db_.refs().getLength());
  sorter_ = std::make_unique<XWordSorter>(db_, &job_, kReserve);
  if (!sorter_->isGood()) {
    sorter_.reset();
    job_.reportError(209, "$E Not enough memory.  [%s]", "(sorter)");
    return -1;
  }
  firstNewId_ = db_.info().DocCount + 1;
  return 0;
}

void Indexer::addWord(const char* text, int32_t position, int32_t length) {
  if (sorter_ == nullptr) return;
  if (length > maxWordLength_) length = maxWordLength_;
  if (length <= 0) {
    debugLogNumber("Invalid word length: ", length);
    return;
  }
  // The usual word: whole, terminated, not a number, no noise list.
  if (length < 520 && text[length] == 0 && !(text[0] >= '0' && text[0] <= '9') && db_.noiseList().count() == 0)
    sorter_->add(text, length, static_cast<int32_t>(docIdBeingIndexed_), position);
  else
    addOtherWord(text, position, length);
  flushWhenFull();
}

void Indexer::flushWhenFull() {
  if (sorter_->flushNeeded() && sorter_->flush() != 0) job_.cancelFlag() = kAbortNow;
  if (!sorter_->isGood()) job_.cancelFlag() = kAbortNow;
}

void Indexer::addOtherWord(const char* text, int32_t position, int32_t length) {
  char copy[520];  // no allocation per word
  if (length > static_cast<int32_t>(sizeof copy) - 1) length = static_cast<int32_t>(sizeof copy) - 1;
  const char* word = text;
  if (text[length] != 0) {  // cut: a terminated copy
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = 0;
    word = copy;
  }
  if (db_.noiseList().count() > 0 && db_.noiseList().isNoise(word)) return;
  const bool number = word[0] >= '0' && word[0] <= '9';
  if (number && !indexNumbers_) return;
  sorter_->add(word, length, static_cast<int32_t>(docIdBeingIndexed_), position);
  // A number gets its integer word when the word holds it: a larger one
  // would be taken for a small one.
  uint32_t full = 0;
  if (number && leadingNumber(word, full)) {
    const int32_t value = static_cast<int32_t>(full);
    const int32_t id = static_cast<int32_t>(docIdBeingIndexed_);
    if (!(lastNumber_[0] == value && lastNumber_[1] == id && lastNumber_[2] == position)) {
      // The number's word, and the field part of the word when it has one.
      char numeric[lx::kIntegerWordLength + sizeof copy];
      int32_t n = lx::writeIntegerWord(value, numeric);
      const char* field = strchr(word, 0x04);
      if (field != nullptr) {
        const size_t rest = strlen(field);
        std::memcpy(numeric + n, field, rest + 1);
        n += static_cast<int32_t>(rest);
      }
      sorter_->add(numeric, n, id, position);
      lastNumber_[0] = value;
      lastNumber_[1] = id;
      lastNumber_[2] = position;
    }
  }
}

int Indexer::indexDoc(DocInfo& doc, ImportFile& file, bool readAhead) {
  if (job_.cancelFlag() != 0) return -1;
  IndexProgress& progress = job_.progress();
  IndexProgressInfo& info = progress.info;
  debugLogStrings("indexDoc ", doc.FileName.text(), " ...");
  progress.setFileType(file.getTypeName());
  info.fileTypeId = file.getTypeId();
  info.fileSize = static_cast<int32_t>(doc.FileSize);
  info.fileBytesDone = info.fileWordCount = 0;
  info.filePercentDone = 0;
  progress.setAdditionalInfo("");
  info.wordsInIndex = db_.keyFile().getKeyCount(kkWord);
  info.docsInIndex = static_cast<int32_t>(db_.info().DocCount - db_.info().ObsoleteCount);
  job_.reportProgress(lxhReportFileBegin);
  if (file.isBinaryType() && job_.settings().import.binaryFiles == 3) {
    info.docsIndexed += 1;
    info.binaryFiles += 1;
    job_.reportProgress(lxhReportFileBinary);
    debugLogString("Skipping binary file ", doc.FileName.text());
    return lxhReportFileBinary;
  }

  // What cannot be read is reported, the rest indexed.
  const int64_t whole = file.documentSize(), reach = file.reach();
  if (whole > reach) {
    XString why(256);
    why.appendFormatted("Only the first %lld of its %lld bytes can be read; the rest is not indexed.",
                        static_cast<long long>(reach), static_cast<long long>(whole));
    progress.setAdditionalInfo(why.text());
    job_.reportProgress(lxhReportFileFailed);
    progress.setAdditionalInfo("");
  }

  db_.info().DocCount += 1;
  docIdBeingIndexed_ = db_.info().DocCount;
  file.query(15, 0, 0);
  addWord("xfirstword", 1, 10);
  lastDocWithWords_ = docIdBeingIndexed_;

  const TextFieldTable* table = job_.settings().textFields;
  // The reader, its field tracker and the document's own rows of the text
  // field table (the tracker drops rows as blocks pass) on cache lines of
  // their own, as a thread reading ahead writes them while this one goes on.
  struct alignas(64) Reading {
    Reading(FieldNameTable& names, const TextFieldTable* engineTable, const char* fileName, const char* stored,
            ImportFile& file, const Alphabet& alphabet)
        : fields(names, selected(engineTable, fileName), stored), reader(&file, &fields, &alphabet) {}
    TextFieldTable& selected(const TextFieldTable* engineTable, const char* fileName) {
      if (engineTable && engineTable->count() > 0) {
        table.copy(*engineTable);
        table.selectForFile(fileName);
      }
      return table;
    }
    TextFieldTable table;
    FieldTracker fields;
    WordReader reader;
  };
  const char* storedFields = job_.job().storedFields;  // a packed record's field
  const auto reading =
      std::make_unique<Reading>(db_.info().fields, table, doc.FileName.text(), storedFields, file, db_.alphabet());
  WordReader& reader = reading->reader;
  int32_t counter = 500;
  // One batch of words: now and then the progress (3008) and its poll, then
  // the words; false once the job is to stop at once.
  auto takeBatch = [&](uint32_t count, const auto& perMille, uint32_t totalWords, const auto& addWords) {
    counter += static_cast<int32_t>(count);
    if (counter > 500) {
      counter = 0;
      const int32_t done = perMille();
      info.fileBytesDone = static_cast<int32_t>(static_cast<int64_t>(doc.FileSize) * done / 1000);
      info.filePercentDone = static_cast<uint16_t>(done / 10);
      info.fileWordCount = static_cast<int32_t>(totalWords);
      job_.reportProgress(lxhReportFileProgress);
      if (job_.cancelFlag() == kAbortNow) {
        debugLog("indexDoc -- lxhAbortImmediate");
        return false;
      }
    }
    addWords();
    return job_.cancelFlag() != kAbortNow;
  };
  bool pastLimit = false;  // a word lay past the last position an index stores
  if (readAhead && readAhead_ == nullptr) readAhead_ = std::make_unique<WordReadAhead>();
  if (readAhead && readAhead_->start(reader)) {
    // However this ends, the reading thread lets go of the document first.
    struct Release {
      std::unique_ptr<WordReadAhead>& ahead;
      ~Release() {
        if (ahead) ahead->cancel();
      }
    } release{readAhead_};
    WordReadAhead::Batch batch;
    while (readAhead_->next(batch)) {
      const bool go = takeBatch(
          batch.count, [&] { return batch.perMille; }, batch.totalWords,
          [&] {
            for (uint32_t i = 0; i < batch.count && !pastLimit; ++i) {
              pastLimit = batch.words[i].number > wordLimit_;
              if (!pastLimit)
                addWord(batch.textOf(i), static_cast<int32_t>(batch.words[i].number), batch.words[i].length);
            }
          });
      if (!go) {
        readAhead_.reset();  // stopped and joined
        return -1;
      }
      if (pastLimit) break;
    }
  } else {
    for (WordBuf* words = reader.readWords(); words != nullptr && !pastLimit; words = reader.readWords()) {
      const bool go = takeBatch(
          words->count(), [&] { return reader.progress(); }, reader.totalWords(),
          [&] {
            for (uint32_t i = 0; i < words->count() && !pastLimit; ++i) {
              const WordBufEntry& e = words->getEntry(static_cast<int32_t>(i));
              pastLimit = e.wordNumber > wordLimit_;
              if (!pastLimit) addWord(e.text, static_cast<int32_t>(e.wordNumber), e.length);
            }
          });
      if (!go) return -1;
    }
  }
  if (pastLimit) {
    XString why(256);
    why.appendFormatted("It has more words than an index holds; the words after the first %lu are not indexed.",
                        static_cast<unsigned long>(wordLimit_));
    progress.setAdditionalInfo(why.text());
    job_.reportProgress(lxhReportFileFailed);
    progress.setAdditionalInfo("");
  }
  // The word map lets a hit be shown without reading the document from
  // its start.
  doc.map.clear();
  doc.map.setFileDate(doc.modDate);
  if (const WordMap* map = file.importer() ? file.importer()->getWordMap() : nullptr)
    for (int32_t i = 0; i < map->count(); ++i) doc.map.addEntry(map->entry(i));
  doc.WordCount = reader.totalWords() > wordLimit_ ? wordLimit_ : reader.totalWords();
  info.fileWordCount = static_cast<int32_t>(doc.WordCount);
  info.fileBytesDone = static_cast<int32_t>(doc.FileSize);
  info.filePercentDone = 100;
  XString title;
  file.getTitle(&title);
  const int32_t titleSize = job_.settings().titleSize;
  if (titleSize > 0 && title.length() > titleSize) title.truncate(titleSize);
  doc.Title.assign(title.text());
  debugLogNumber("Done, id = ", static_cast<int32_t>(docIdBeingIndexed_));
  return 0;
}

bool Indexer::nameKeyTaken(DocInfo& doc) {
  db_.makeDocKey(doc);
  KeyFile& keys = db_.keyFile();
  if (keys.find(kkDocName, doc.getKey()) != 0 || keys.getValue() == KeyFile::kRetired) return false;
  DocInfo holder;
  if (db_.getDocInfo(keys.getValue(), holder, false) != 0) return false;
  return !holder.isCancelled() && !isContainerPath(holder.FileName.text());
}

void Indexer::finishDoc(DocInfo& doc) {
  doc.DocId = docIdBeingIndexed_;
  doc.IndexedBy = kIndexedBy;
  // The file-condition words name the file in full: made before the record
  // stores its name relative.
  StringList words(512);
  makeFileConstraintWords(doc, words);
  db_.putDocInfo(doc.DocId, doc, db_.info().RelativePaths != 0);
  // An item's key (its container's folder and its own name) can be the key
  // of a file beside the container; the file keeps it, or every update would
  // take the item for that file's old version.
  if (!doc.isAborted && !(isContainerPath(doc.FileName.text()) && nameKeyTaken(doc))) db_.addDocName(doc);
  addWord("xlastword", doc.WordCount < 1 ? 1 : static_cast<int32_t>(doc.WordCount), 9);
  for (int i = 0; i < words.count(); ++i) addConditionWord(words.at(i));
}

void Indexer::addConditionWord(const char* text) {
  if (sorter_ == nullptr) return;
  // Whole, however long the word limit: a path condition matches the name
  // as a prefix, and a name cut at the limit would match no other.
  const int32_t length = static_cast<int32_t>(strnlen(text, Merge::kMaxWordLength));
  if (length <= 0) return;
  sorter_->add(text, length, static_cast<int32_t>(docIdBeingIndexed_), 1);
  flushWhenFull();
}

void Indexer::storeAbortedDoc(DocInfo& doc) {
  if (docIdBeingIndexed_ >= 1 && lastDocWithWords_ == docIdBeingIndexed_) {
    debugLogNumber("    AbortDoc -- cancelling doc ", static_cast<int32_t>(docIdBeingIndexed_));
    doc.isAborted = true;
    doc.DocId = docIdBeingIndexed_;
    db_.putDocInfo(doc.DocId, doc, db_.info().RelativePaths != 0);
  }
  docIdBeingIndexed_ = 0;
}

void Indexer::abortDoc(DocInfo& doc, const char* text) {
  IndexProgressInfo& info = job_.progress().info;
  debugLogStrings("AbortDoc: Import file exception on file ", doc.FileName.text(), " error = ");
  debugLogString("    ", text);
  debugLogNumber("DocIdBeingIndexed = ", static_cast<int32_t>(docIdBeingIndexed_));
  debugLogNumber(" lastDocWithWordsStored = ", static_cast<int32_t>(lastDocWithWords_));
  info.inaccessibleFiles += 1;
  job_.progress().setAdditionalInfo(text);
  job_.reportProgress(lxhReportFileFailed);
  storeAbortedDoc(doc);
}

int Indexer::indexOpenDoc(DocInfo& doc, ImportFile& file, bool readAhead) {
  const int r = indexDoc(doc, file, readAhead);
  if (r != -1 && r != lxhReportFileBinary) {
    job_.progress().info.docsIndexed += 1;
    finishDoc(doc);
    job_.reportProgress(lxhReportFileDone);
  } else if (r == -1) {
    // Stopped inside the document: its words so far are kept under an
    // aborted record, so that searches pass over them and the next update
    // reads the file again.
    storeAbortedDoc(doc);
  }
  docIdBeingIndexed_ = 0;
  return r;
}

namespace {

bool hasPdfExtension(const char* name) {
  XString ext;
  PathName(name).getExtension(ext);
  ext.toLower();
  return ext.compare("pdf") == 0 || ext.compare(".pdf") == 0;
}

}  // namespace

void Indexer::indexFile(DocInfo& doc) {
  debugLogString("Indexer::indexFile ", doc.FileName.text());
  IndexProgress& progress = job_.progress();
  PathName name(doc.FileName);
  XString folder, shortName;
  name.split(folder, shortName);
  progress.setFileName(doc.FileName.text());
  progress.setFileLocation(folder.text());
  progress.info.fileSize = static_cast<int32_t>(doc.FileSize);
  progress.info.fileBytesDone = progress.info.fileWordCount = 0;
  progress.setFileType("Unknown");
  progress.setAdditionalInfo("");
  const uint32_t pathId = doc.PathId;
  const uint32_t size = doc.FileSize;
  const DateTime date = doc.modDate;
  try {
    if (import_->open(doc.FileName.text()) != 0)
      throw ImportFileException(doc.FileName.text(), import_->errorText().text());
    const uint16_t type = import_->getTypeId();
    if ((type == 202 || type == 204) && hasPdfExtension(doc.FileName.text())) {
      throw ImportFileException(
          doc.FileName.text(),
          ViewerTable::instance().findViewer("Adobe PDF") != nullptr
              ? "File could not be accessed as an Adobe Acrobat (PDF) file.  (It may have a security password.)"
              : "File could not be accessed as an Adobe Acrobat (PDF) file.  PDF file indexing support was not "
                "installed.  To index this file correctly, install Adobe Reader and then reinstall Lexhound.");
    }
    doc.PathId = pathId != 0 ? pathId : static_cast<uint32_t>(db_.getPathId(doc.FileName.text()));
    if (ImportFromContainer::safeCast(import_->importer()) != nullptr) {
      indexContainer(doc);
    } else {
      const uint32_t folderId = doc.PathId;
      takeFileInfo(doc, *import_);
      doc.PathId = folderId;
      doc.FileSize = size;
      doc.modDate = date;
      // A file's words are read ahead on a thread of their own (small ones
      // too: the thread then stays at hand for the next); a provider's
      // document is read here, as a provider belongs to the host.
      const bool readAhead = std::strstr(doc.FileName.text(), "://") == nullptr && !import_->info().isContainerItem;
      indexOpenDoc(doc, *import_, readAhead);
    }
  } catch (const ImportFileException& e) {
    abortDoc(doc, e.message());
  }
  docIdBeingIndexed_ = 0;
  import_->close();
  progress.addFileIndexed(static_cast<double>(size));
  progress.computePercent();
}

int32_t Indexer::extractedDocCallback(void* self, ImportFile* file, ContainerItemInfo* item) {
  static_cast<Indexer*>(self)->indexExtractedDoc(file, item);
  return 0;
}

void Indexer::indexContainer(DocInfo& doc) {
  debugLogStrings("indexContainer ", doc.FileName.text(), " ...");
  const uint32_t pathId = doc.PathId;
  const uint32_t size = doc.FileSize;
  const DateTime date = doc.modDate;
  takeFileInfo(doc, *import_);
  doc.FileName.assign(import_->info().fileInfo.name[0] ? import_->info().fileInfo.name : doc.FileName.text());
  doc.PathId = pathId;
  doc.FileSize = size;
  doc.modDate = date;
  const uint32_t before = db_.info().DocCount;
  containerPathId_ = pathId;
  // The container's own record follows its items, with their count.
  auto closeContainer = [&]() {
    doc.SubDocCt = db_.info().DocCount - before;
    db_.info().DocCount += 1;
    docIdBeingIndexed_ = db_.info().DocCount;
    doc.WordCount = 0;
  };
  try {
    CI items(import_.get(), doc.FileName.text(), &db_.alphabet());
    items.forEach(&Indexer::extractedDocCallback, this, 1, &job_.checker());
  } catch (const ImportFileException&) {
    // Reported as the container's problem, not its last item's.
    PathName outer(doc.FileName);
    XString folder, shortName;
    outer.split(folder, shortName);
    job_.progress().setFileName(doc.FileName.text());
    job_.progress().setFileLocation(folder.text());
    closeContainer();
    // The container goes whole: its items stored so far are cancelled with
    // it at the end of the update, and its aborted record has no name key,
    // so the next update reads it again without doubling its items.
    db_.makeDocKey(doc);
    writeCancelEntry(static_cast<int32_t>(docIdBeingIndexed_), static_cast<int32_t>(doc.SubDocCt), doc.getKey());
    lastDocWithWords_ = docIdBeingIndexed_;
    throw;
  }
  closeContainer();
  // A container whose walk was stopped is read again by the next update.
  if (job_.cancelFlag() != 0) doc.modDate.clear();
  finishDoc(doc);
  docIdBeingIndexed_ = 0;
}

void Indexer::indexExtractedDoc(ImportFile* file, ContainerItemInfo* item) {
  debugLogString("IndexExtractedDoc: ", item->itemName);
  IndexProgress& progress = job_.progress();
  IndexProgressInfo& info = progress.info;
  XString location;
  if (isContainerPath(item->info.name)) ContainerPath(item->info.name).getContainerFile(location);
  progress.setFileName(item->info.name);
  progress.setFileLocation(location.text());
  progress.setFileType("Unknown");
  progress.setAdditionalInfo("");
  info.fileSize = static_cast<int32_t>(item->info.size);
  info.fileBytesDone = info.fileWordCount = 0;
  if (file == nullptr) {
    job_.reportProgress(lxhReportFileBegin);
    info.docsIndexed += 1;
    if ((item->info.itemFlags & FileInfo::kItemEncrypted) != 0) {
      info.encryptedFiles += 1;
      progress.setFileType(lx::engineMessageText(247));
      job_.reportProgress(lxhReportFileEncrypted);
    } else {
      progress.setFileType(lx::engineMessageText(249));
      info.inaccessibleFiles += 1;
      job_.reportProgress(lxhReportFileFailed);
    }
    return;
  }
  DocInfo doc;
  try {
    takeFileInfo(doc, *file);
    doc.FileName.assign(item->info.name);
    doc.PathId = containerPathId_;
    doc.FileSize = item->info.size;
    indexOpenDoc(doc, *file);
  } catch (const ImportFileException& e) {
    abortDoc(doc, e.message());
  }
}

void Indexer::indexDataSource(DataSourceRecord& source) {
  if (source.rewind == nullptr || source.getNextDoc == nullptr || source.rewind(source.data) == -1) return;
  debugLog("Indexer::indexDataSource...");
  for (;;) {
    if (job_.cancelFlag() != 0 || metDamage()) {
      debugLog("Indexer::IndexDataSource: Done indexing input source -- cancel requested");
      break;
    }
    lxhInputSource input;
    if (source.getNextDoc(source.data, &input) == -1) {
      debugLog("Indexer::IndexDataSource: Done indexing input source");
      break;
    }
    DocInfo doc;
    try {
      indexDataSourceItem(input, doc);
    } catch (const ImportFileException& e) {
      abortDoc(doc, e.message());
      import_->close();
    }
    debugLogString("Releasing input source ", input.name ? input.name : "");
    if (input.release != nullptr) input.release(input.data);
  }
  debugLog("Indexer::indexDataSource... Done");
}

void Indexer::indexDataSourceItem(lxhInputSource& source, DocInfo& doc) {
  const char* name = source.name ? source.name : "";
  debugLogString("Indexer::indexDataSourceItem: ", name);
  const bool alwaysAdd = (job_.job().flags & lxhIndexJob::lxhAlwaysAdd) != 0;
  DateTime date;
  date.setFromFileDate(source.modified);
  DocInfo old;
  uint32_t pathId = 0;
  if (name[0] != 0 && lookUpDocument(old, name)) {
    if (old.modDate.equals(date) && !alwaysAdd) {
      debugLogString("     --> Not indexed because file with same name and date was already indexed", "");
      return;
    }
    db_.makeDocKey(old);
    writeCancelEntry(static_cast<int32_t>(old.DocId), static_cast<int32_t>(old.SubDocCt), old.getKey());
    debugLogStrings(name, " reindexed because ", "date changed");
    pathId = old.PathId;
  } else {
    debugLogString("New file added to index: ", name);
  }
  doc.clear();
  doc.PathId = pathId;
  doc.FileName.assign(name);
  IndexProgress& progress = job_.progress();
  PathName path(name);
  XString folder, shortName;
  path.split(folder, shortName);
  progress.setFileName(source.displayName != nullptr && source.displayName[0] != 0 ? source.displayName : name);
  progress.setFileLocation(folder.text());
  progress.info.fileSize = static_cast<int32_t>(source.size);
  progress.info.fileBytesDone = progress.info.fileWordCount = 0;
  progress.setFileType("Unknown");
  progress.setAdditionalInfo("");
  if (import_->openInputSource(&source) != 0) {
    debugLogString("     --> Error accessing input source ", name);
    throw ImportFileException(name, import_->errorText().text());
  }
  takeFileInfo(doc, *import_);
  if (doc.FileName.isBlank()) doc.FileName.assign(name);
  if (doc.PathId == 0) doc.PathId = static_cast<uint32_t>(db_.getPathId(doc.FileName.text()));
  indexOpenDoc(doc, *import_);
  import_->close();
  progress.addFileIndexed(static_cast<double>(doc.FileSize));
  progress.computePercent();
}

void Indexer::indexListedFiles() {
  FILE* in = fopen(toIndexPath_.text(), "rb");
  if (in == nullptr) return;
  job_.progress().info.step = ixStepReadingFiles;
  char line[2048];
  while (job_.cancelFlag() == 0 && !metDamage() && fgets(line, sizeof line, in) != nullptr) {
    XString text(line);
    text.trimRight();
    if (text.length() < 21) break;
    XString stamp;
    text.substring(stamp, 0, 19);
    DocInfo doc;
    doc.modDate.parse(stamp.text());
    const char* p = text.text() + 19;
    while (*p == ' ') ++p;
    if (*p < '0' || *p > '9') break;
    char* end = nullptr;
    doc.FileSize = static_cast<uint32_t>(strtoul(p, &end, 10));
    doc.PathId = static_cast<uint32_t>(strtoul(end, &end, 10));
    doc.FileName.assign(end);
    doc.FileName.trimLeft();
    indexFile(doc);
  }
  fclose(in);
}
