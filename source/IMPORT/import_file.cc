/*
 * Opens a document from a name, a link, a record or a given source, and passes reads on to the
 * importer made for it. The opening routes close the previous document, set reader_, and meet in
 * open2, which makes the importer and fills info_. input_ is either the reusable fileInput_, an
 * owned source, or null when the caller keeps the source. ContainerExtractor follows a path down
 * through nested containers to one item, while CI walks the items of an opened container and opens
 * each in an ImportFile of its own.
 */
#include "IMPORT/import_file.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "IMPORT/container.h"
#include "IMPORT/data_source_list.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/text_format.h"
#include "IMPORT/text_link.h"
#include "IMPORT/viewer_table.h"
#include "INDEX/doc_info.h"
#include "INDEX/text_db.h"
#include "OBJECTS/abort_checker.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/state_stack.h"
#include "OBJECTS/text_utils.h"

namespace {

// Built on first use and shared by the objects that are given no alphabet.
const Alphabet& fallbackAlphabet() {
  static const Alphabet a;
  return a;
}

// Pops the state text pushed for an open on every way out.
class StateGuard {
 public:
  StateGuard(XString& text, const char* label, const char* name) {
    text = label;
    text << (name ? name : "");
    theStateStack().push(text.text());
  }
  // Pops without checking what is on top, so guards must end in reverse order, as nested scopes
  // do: open2's entry goes before openName's.
  ~StateGuard() { theStateStack().pop(); }
  StateGuard(const StateGuard&) = delete;
  StateGuard& operator=(const StateGuard&) = delete;
};

bool isPlainFile(const char* name) {
  PathName p(name);
  // A directory exists too, hence the second test.
  return p.exists() && !isDirectory(name);
}

}  // namespace

// ---- ImportFile

ImportFile::ImportFile(const Alphabet* alphabet, const ImportSettings& settings)
    : settings_(settings), name_(1024), error_(512), stateText_(1100) {
  alphabet_.assign(alphabet ? *alphabet : fallbackAlphabet());
}

ImportFile::~ImportFile() { ImportFile::close(); }

void ImportFile::close() {
  // A failed open can leave an input behind: it goes too.
  if (file_.isOpen()) file_.close();
  // The importer goes before the input it reads from.
  delete importer_;
  importer_ = nullptr;
  if (input_ != nullptr && input_ == fileInput_.get()) {
    input_->close();  // kept, with its read-ahead window, for the next file
  } else {
    delete input_;
  }
  // Null also stands for a source that belongs to the caller, which close must leave alone.
  input_ = nullptr;
  // kHits stays set, so hits given before an open apply to the document opened next; openLink
  // depends on it.
  flags_ &= ~(kOpen | kAtEnd);
}

int64_t ImportFile::reach() const {
  // The smaller of two limits: a source of 5000 bytes under an importer that reaches 3000 gives
  // 3000. Without an importer the source's limit stands.
  const int64_t source = reader_.reach();
  const int64_t importer = importer_ ? importer_->reach() : source;
  return importer < source ? importer : source;
}

int ImportFile::open(const char* name) { return openName(name, true); }

int ImportFile::openName(const char* name, bool dataSources) {
  close();
  error_.clear();
  if (!name) name = "";
  StateGuard state(stateText_, "ImportFile::open ", name);
  InputSourceEx* input = nullptr;
  DataSourceList* sources = settings_.dataSources;
  // A provider is asked just when the caller allows it, the name holds "://" and a provider claims
  // it; otherwise the name goes on to the tests for a container path and a file.
  if (dataSources && std::strstr(name, "://") && sources && sources->findProvider(name) >= 0) {
    input = sources->openDocument(name);
    if (!input) {
      error_ = "Unable to access data source";
      return -1;
    }
  } else if (isContainerPath(name) && !isPlainFile(name)) {
    // A file whose own name holds '>' still opens as a file.
    ContainerExtractor extractor(&alphabet_, settings_);
    extractor.setErrorHandler(&errors_);
    // The extractor gives up ownership of the item it returns, so the item outlives this local
    // object.
    input = extractor.extract(name);
    if (!input) {
      error_ = "Unable to extract file";
      return -1;
    }
  } else {
    // A plain file is read through the one source this object keeps.
    if (!fileInput_) fileInput_ = std::make_unique<InputSourceEx>();
    input = fileInput_.get();
    if (input->open(name) != 0) {
      // The error text and the access report are collected before the input is closed.
      error_ = input->errorText();
      DString report(1024);
      accessReport(report, name);
      XString line(2048);
      line << "Unable to access " << name << " " << error_.text() << " " << report.text();
      debugLog(line.text());
      input->close();
      return -1;
    }
  }
  // From here on close() is responsible for the input. The failures above return before this, so
  // input_ stays null after them.
  input_ = input;
  name_ = name;
  reader_.setSource(*input_->record());
  return open2(input_->containerItemMark());
}

int ImportFile::openLink(TextLink* link) {
  if (!link) {
    close();
    error_ = "No link";
    return -1;
  }
  RetrDocInfo& found = link->document();
  // Hits and alphabet are set before the document is opened, so that open2 marks the record and
  // makes the importer with them. Both survive the close() at the start of the open.
  if (found.hits.getCount() > 0) setHits(&found.hits);
  if (!found.FromIndexPath.isBlank()) setAlphabet(found.FromIndexPath.text());
  if (link->isComposite()) return openRecord(link->fileName.text());
  // A target taken from a document's text names a file: such text never
  // reaches a data-source provider.
  return openName(link->fileName.isEmpty() ? link->secondName.text() : link->fileName.text(), !link->isFromText());
}

namespace {

// A record target: "name", 31, offset, 31, length, 31, type. false when it
// is not of that form or a number is not a plain decimal.
bool parseRecord(const char* text, std::string& name, int64_t& offset, int64_t& length) {
  // The text must split into exactly four parts: "a.doc", "100", "50" and a type give name a.doc,
  // offset 100 and length 50. The type has to be present but is not handed back. offset and length
  // may already be changed when the result is false.
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = text; *p; ++p) {
    if (*p == 31) {
      parts.push_back(part);
      part.clear();
    } else {
      part += *p;
    }
  }
  parts.push_back(part);
  if (parts.size() != 4 || parts[0].empty()) return false;
  int64_t* numbers[2] = {&offset, &length};
  for (int i = 0; i < 2; ++i) {
    const std::string& digits = parts[static_cast<size_t>(i) + 1];
    // Ten digits are at most 9999999999, which fits int64_t, so the sum in the loop cannot
    // overflow.
    if (digits.empty() || digits.size() > 10) return false;
    *numbers[i] = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      *numbers[i] = *numbers[i] * 10 + (c - '0');
    }
  }
  name = parts[0];
  // An object of no bytes is refused.
  return length > 0;
}

}  // namespace

int ImportFile::openRecord(const char* record) {
  close();
  error_.clear();
  std::string name;
  int64_t offset = 0, length = 0;
  if (!parseRecord(record ? record : "", name, offset, length)) {
    error_ = "Damaged link";
    return -1;
  }
  if (!fileInput_) fileInput_ = std::make_unique<InputSourceEx>();
  InputSourceEx* file = fileInput_.get();
  if (file->open(name.c_str()) != 0) {
    error_ = file->errorText();
    file->close();
    return -1;
  }
  // Two numbers of ten digits cannot overflow int64_t when added. The INT32_MAX limit makes the
  // casts to int32_t below exact.
  if (offset + length > file->size() || offset + length > INT32_MAX) {
    file->close();
    error_ = "Link outside its file";
    return -1;
  }
  // The object's bytes become a document of their own, named after the file.
  auto object = std::make_unique<InputSourceEx>();
  char* bytes = object->setMemoryText(static_cast<uint32_t>(length));
  // Reads through the file's record, so the file may be closed only after the bytes are copied. A
  // short read counts as a failure.
  InputFromISourceSegment range(file->record(), static_cast<int32_t>(offset), static_cast<int32_t>(length));
  const bool read = bytes && range.read(bytes, static_cast<int32_t>(length)) == length;
  file->close();
  if (!read) {
    error_ = "Unable to read the linked object";
    return -1;
  }
  object->setName(name.c_str());
  // Not the kept fileInput_, so the next close() deletes it.
  input_ = object.release();
  name_ = name.c_str();
  reader_.setSource(*input_->record());
  return open2(0);
}

int ImportFile::openInputSource(lxhInputSource* source) {
  close();
  error_.clear();
  if (!source) return -1;
  name_ = source->name ? source->name : "";
  // input_ stays null: the source remains the caller's and is not deleted by close().
  reader_.setSource(*source);
  return open2(0);
}

int ImportFile::openSource(InputSourceEx* input) {
  // Deletes an owned input_, so the source passed in must not be the one this object already
  // holds.
  close();
  error_.clear();
  if (!input) return -1;
  // Taken over even if open2 then fails; the next close() or the destructor deletes it.
  input_ = input;
  name_ = input->record()->name ? input->record()->name : "";
  reader_.setSource(*input->record());
  return open2(input->containerItemMark());
}

int ImportFile::openSourceAs(InputSourceEx* input, const ViewerRecord& record) {
  // Holds for this one open: open2 then asks the given record for the importer and does not let
  // the viewer table choose.
  format_ = &record;
  const int r = openSource(input);
  format_ = nullptr;
  return r;
}

int ImportFile::open2(uint8_t mark) {
  StateGuard state(stateText_, "ImportFile::open2 ", name_.text());
  lxhInputSource source;
  source.copy(reader_.getSource());
  ImportBase* made = nullptr;
  if (format_ != nullptr) {
    lxhInputSourceReader reader(source);
    made = format_->makeImporter(&reader, &errors_, &alphabet_);
  } else {
    made = ViewerTable::instance().makeImport(&source, &errors_, &alphabet_, settings_);
  }
  delete importer_;
  importer_ = made;
  if (!importer_) {
    error_ = "Unable to create viewer";
    return -1;
  }
  importer_->setTitleSize(settings_.titleSize);
  flags_ |= kOpen;
  flags_ &= ~kAtEnd;
  info_.copy(importer_->importInfo());
  // The copy above has overwritten the whole record, so what this object knows better than the
  // importer is put in afterwards.
  info_.hasHits = (flags_ & kHits) ? 1 : 0;
  info_.isContainerItem = mark;
  // For an item from a container, name_ is the full path through the container, so the name to
  // show is derived from it.
  if (mark) {
    ContainerPath path(name_);
    XString display(1024);
    path.getDisplayName(display);
    copyString(info_.fileInfo.displayName, display.text(), sizeof info_.fileInfo.displayName);
  }
  typeId_ = info_.fileInfo.typeId;
  return 0;
}

void ImportFile::rewind() {
  // Without this readBlock would keep answering -1 after the end had been reached once.
  flags_ &= ~kAtEnd;
  if (importer_) importer_->rewind();
}

int ImportFile::readBlock(TextLine* line) {
  if (flags_ & kAtEnd) return -1;
  if (!importer_) return -1;
  const int r = importer_->readNextBlock();
  // Hits are marked on the block just read and before getBlock hands it over, so that the line can
  // carry them.
  if (flags_ & kHits) importer_->markHits(&hits_);
  if (r != -1) {
    importer_->getBlock(line);
    return r;
  }
  // Remembered, so that further calls return at once and do not ask the importer to read past its
  // end.
  flags_ |= kAtEnd;
  if (line) {
    line->clear();
    line->lineType = TextLine::kTextEnd;
  }
  return -1;
}

int ImportFile::getBookmark(WordMapEntry* entry) { return importer_ ? importer_->getBookmark(entry) : -1; }

int ImportFile::gotoBookmark(WordMapEntry* entry) {
  flags_ &= ~kAtEnd;
  if (!importer_) return -1;
  importer_->gotoBookmark(entry);
  return 0;
}

void ImportFile::setHits(CiteTable* hits) {
  if (!hits) return;
  // A copy is kept, so the caller's table may go. There is no way here to switch hits off again:
  // null is ignored.
  hits_.copy(*hits);
  flags_ |= kHits;
  info_.hasHits = 1;
}

void ImportFile::setAlphabet(const char* name) {
  if (isBlank(name)) return;
  debugLogString("ImportFile::setAlphabet ", name);
  XString path(1024);
  // The name is first taken as that of an index, whose alphabet file is looked up, and then as an
  // alphabet file itself. If neither can be read, the alphabet in use stays.
  TextDB::makeFileName(name, ixfAlphabet, path);
  if (path.compareNoCase(alphabet_.fileName().text()) == 0) {
    debugLog("   Already read, skipping read.");
    return;
  }
  Alphabet read;
  bool ok = false;
  if (read.readFile(path.text()) == 0) {
    debugLog("   alphabet read OK");
    ok = true;
  } else if (read.readFile(name) == 0) {
    debugLogString("   alphabet file read from ", name);
    ok = true;
  }
  if (ok) applyAlphabet(&read);
}

void ImportFile::applyAlphabet(const Alphabet* alphabet) {
  if (!alphabet) return;
  alphabet_.assign(*alphabet);
  // The importer is given this object's copy, because the alphabet passed in may be short-lived,
  // like the local one in setAlphabet.
  if (importer_) importer_->setAlphabet(&alphabet_);
}

int32_t ImportFile::getWords(WordBuf* words, FieldTracker* fields) {
  return importer_ ? importer_->getWords(words, fields) : -1;
}

int32_t ImportFile::getLineWords(WordBuf* words, FieldTracker* fields, LineWords* line) {
  if (!importer_) {
    if (line) line->count = 0;
    return -1;
  }
  return importer_->getLineWords(words, fields, line);
}

int32_t ImportFile::query(int32_t code, intptr_t a, int32_t b) { return importer_ ? importer_->query(code, a, b) : -1; }

void ImportFile::setTextMetrics(TextMetrics* metrics) {
  if (importer_) importer_->setTextMetrics(metrics);
}

int ImportFile::isBinaryType() const {
  return info_.viewer && (info_.viewer->info().flags & ViewerInfo::kBinary) ? 1 : 0;
}

void ImportFile::getTitle(XString* out) {
  if (!out) return;
  // A title already in the document's record wins; the importer's is the fallback.
  if (!isBlank(info_.fileInfo.title)) {
    *out = info_.fileInfo.title;
    return;
  }
  out->clear();
  if (importer_) importer_->getTitle(out);
}

// ---- ContainerExtractor

ContainerExtractor::ContainerExtractor(const Alphabet* alphabet, const ImportSettings& settings)
    : outer_(new InputSourceEx), errorsInUse_(&errors_), settings_(settings) {
  alphabet_.assign(alphabet ? *alphabet : fallbackAlphabet());
}

ContainerExtractor::~ContainerExtractor() {
  // The importer goes before the sources it may be reading from.
  delete importer_;
  delete extracted_;
  delete outer_;
}

// The caller owns the result. Null means that the outer file did not open, the path names no item,
// or a level could not be extracted.
ExtractedFile* ContainerExtractor::extract(const char* path) {
  debugLogString("Extracting: ", path);
  ContainerPath parsed(path);
  XString file(1024);
  parsed.getContainerFile(file);
  if (outer_->open(file.text()) != 0) {
    debugLogString("Unable to open ", file.text());
    debugLogString("   reason = ", outer_->errorText().text());
  } else if (parsed.getPartCount() > 0) {
    if (ExtractedFile* result = ExtractFromContainer(outer_, parsed, 0)) {
      debugLogString("Extracted ok: ", path);
      return result;
    }
  }
  debugLogString("Extraction failed: ", path);
  return nullptr;
}

// Handles the part of the path numbered level and calls itself on a new extractor for the next.
// For an item inside a container inside a file, level 0 extracts the inner container into
// extracted_ and level 1, the last, returns the item to the caller.
ExtractedFile* ContainerExtractor::ExtractFromContainer(InputSourceEx* source, const ContainerPath& path, int level) {
  debugLogString("ExtractFromContainer... ", path.text());
  delete importer_;
  importer_ = ViewerTable::instance().makeImport(source->record(), errorsInUse_, &alphabet_, settings_);
  if (!importer_) {
    debugLog("ExtractFromContainer: could not make ImportFromContainer");
    return nullptr;
  }
  debugLog("ImportBase created");
  ImportFromContainer* container = ImportFromContainer::safeCast(importer_);
  if (!container) {
    debugLog("SafeCast to ImportFromContainer failed");
    return nullptr;
  }
  uint32_t index = 0;
  XString name(1024);
  path.getPart(level, index, name);
  ContainerViewer* viewer = container->getContainerViewer();
  item_.clear();
  // The index is tried first but counts only if the name at that place matches, ignoring case;
  // otherwise the item is searched for by name.
  bool found = viewer->getInfoByIndex(index, &item_) == 0 && name.compareNoCase(item_.itemName) == 0;
  if (!found) {
    // Drops what the lookup by index may have filled in.
    item_.clear();
    found = viewer->getInfoByName(name.text(), &item_) == 0;
  }
  if (!found) {
    debugLog("ExtractFromContainer: could not getInfoByName or getInfoByIndex");
    return nullptr;
  }
  ExtractedFile* got = viewer->extractItem(&item_);
  if (!got) {
    debugLog("ExtractFromContainer: could not extract to temp file");
    return nullptr;
  }
  delete extracted_;
  extracted_ = got;
  if (level == path.getPartCount() - 1) {
    extracted_ = nullptr;  // the caller owns the last level
    return got;
  }
  ContainerExtractor inner(&alphabet_);
  inner.setErrorHandler(errorsInUse_);
  // The container stays in extracted_ because the inner extractor reads from it; it is deleted
  // with this object, after the inner call has returned. The result is no longer owned by the
  // inner extractor, so it survives that one's destruction.
  return inner.ExtractFromContainer(got, path, level + 1);
}

// ---- CI

CI::CI(ImportFile* file, const char* path, const Alphabet* alphabet) : path_(path), file_(file) {
  alphabet_.assign(alphabet ? *alphabet : fallbackAlphabet());
  // Without a file, or with one that is no container, viewer_ stays null and forEach returns -1.
  if (!file) return;
  if (ImportFromContainer* c = ImportFromContainer::safeCast(file->importer())) {
    viewer_ = c->getContainerViewer();
    isContainer_ = viewer_ != nullptr;
    count_ = viewer_ ? viewer_->getCount() : 0;
  }
}

CI::~CI() {
  if (ownsFile_) delete file_;
}

// Returns -1 when the items are used up, and also when there are none or no viewer. Another value
// means that the walk was aborted at that item.
int32_t CI::forEach(Callback callback, void* data, int recurse, AbortChecker* abort) {
  debugLogString("CI::forEach -- ", path_.text());
  if (!viewer_) return -1;
  int32_t r = viewer_->getFirst(&item_);
  if (r == -1) return -1;
  for (; r != -1; r = viewer_->getNext(&item_)) {
    // An abort inside a nested container is noticed here too, at the next item of the outer one,
    // since both share the same checker.
    if (abort && abort->answer) return r;
    debugLogString("CI::forEach: extracting... #", item_.itemName);
    ContainerPath itemPath(path_);
    // The name becomes the full path from the outermost file, since a nested walk starts from
    // itemPath and appends its own items to it.
    itemPath.appendItem(item_.index, item_.itemName);
    copyString(item_.info.name, itemPath.text(), sizeof item_.info.name);
    if (item_.info.itemFlags & FileInfo::kItemEncrypted) {
      // An encrypted item is reported with a null file, so callbacks must expect that. An empty
      // item is passed over without a call.
      if (callback) callback(data, nullptr, &item_);
    } else if (!(item_.info.itemFlags & FileInfo::kItemEmpty)) {
      if (ExtractedFile* extracted = viewer_->extractItem(&item_)) {
        debugLogString("CI::forEach: processing extracted item ", item_.itemName);
        // Deleted also when a reader throws, so its temporary file goes.
        std::unique_ptr<ImportFile> opened(new ImportFile(&alphabet_, file_->settings()));
        // openSource takes the extracted item over, even on failure, so opened deletes it at the
        // end of this block. An item that does not open is not reported.
        if (opened->openSource(extracted) == 0) {
          item_.info.typeId = opened->getTypeId();
          copyString(item_.info.typeName, opened->getTypeName(), sizeof item_.info.typeName);
          // When recursing, a nested container is replaced by its items: the callback hears of
          // those, not of the container. Otherwise it is passed on like a document.
          if (recurse && ImportFromContainer::safeCast(opened->importer())) {
            CI nested(opened.get(), itemPath.text(), &alphabet_);
            nested.forEach(callback, data, 1, abort);
          } else if (callback) {
            // The file passed is deleted right after the call, so the callback must not keep the
            // pointer.
            callback(data, opened.get(), &item_);
          }
        }
      }
    }
    if (abort) {
      abort->callCount = abort->pollInterval;
      abort->checkAbort();
    }
  }
  return r;
}
