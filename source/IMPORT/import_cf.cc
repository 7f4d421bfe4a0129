/*
 * Reads the streams of a compound file one after another as a single document. The constructor
 * opens stream 0; readNextBlock and getWords drain the current importer, then nextStream saves its
 * position in current_ and opens the next stream from there. stream_, source_ and importer_ change
 * together, and an importer is destroyed before the source it reads. Damage sets failed_, after
 * which block and word reads return -1.
 */
#include "IMPORT/import_cf.h"

#include <cstdio>

#include "API/lxh_error_handler.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/viewer_table.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/text_utils.h"

namespace {

// Compared with >, so a title counts as complete from 81 characters on.
constexpr int32_t kTitleComplete = 80;

struct TypeName {
  uint16_t id;
  const char* name;
};

// The type of the document from a type its stream's importer reports; 0
// when that type says nothing about the document.
TypeName documentTypeOf(uint16_t streamType) {
  // 216 is folded into 217. Id 0 leaves foundId_ unset, so the next stream's importer gets its
  // chance to name the type.
  switch (streamType) {
    case 216:
    case 217: return {217, "Microsoft Word 6.x"};
    case 225: return {225, "Microsoft Excel"};
    case 228: return {228, "Microsoft Word 97"};
    case 229: return {229, "Microsoft Excel 97"};
    case 230: return {230, "Microsoft PowerPoint"};
    default: return {0, ""};
  }
}

}  // namespace

ImportCF::ImportCF(InputBuffer* input, const Alphabet* alphabet, lxhErrorHandler* errors) : errors_(errors) {
  if (alphabet) alphabet_.assign(*alphabet);
  name_ = input && input->getName() ? input->getName() : "";
  file_ = std::make_unique<CompoundFile>(input, true);
  if (!file_->isValid()) {
    failed_ = true;
    return;
  }
  // Has to come before the sizes are added up, because it can remove streams from the list.
  applyType();
  for (int32_t k = 0; k < file_->getStreamCount(); ++k) totalSize_ += file_->getStreamSize(k);
  openStream(0);
}

ImportCF::~ImportCF() { close(); }

void ImportCF::setCfType(uint16_t id, const char* name) { setType(name, id); }

void ImportCF::applyType() {
  // Later matches override earlier ones, and an id found by an importer overrides them all: a
  // "Book" stream holding BIFF8 is 225 by its name and 229 once its importer is known.
  setCfType(205, "OLE 2.0 Compound Doc");
  if (file_->findStream("PowerPoint Document") >= 0) {
    setCfType(230, "Microsoft PowerPoint");
    // The slides' own stream is dropped just when another stream supplies the text.
    if (file_->findStream("Text_Content") >= 0) file_->removeStream("PowerPoint Document");
    file_->removeStream("Current User");
    file_->removeStream("Pictures");
  }
  // "Book" holds a BIFF5 workbook, "Workbook" a BIFF8 one.
  if (file_->findStream("Book") >= 0 || file_->findStream("Workbook") >= 0) setCfType(225, "Microsoft Excel");
  if (file_->findStream("WordDocument") >= 0) setCfType(228, "Microsoft Word");
  if (foundId_) setCfType(foundId_, documentTypeOf(foundId_).name);
}

void ImportCF::damaged(const char* tag, const CompoundFileError& e) {
  failed_ = true;
  char message[512];
  std::snprintf(message, sizeof message, "%s Compound file \"%s\" appears to be damaged: %s", tag, name_.c_str(),
                e.reason());
  throw ImportFileException(name_.c_str(), message);
}

int ImportCF::openStream(int32_t k) {
  if (k >= file_->getStreamCount()) return -1;
  stream_ = k;
  try {
    auto source = std::make_unique<CfStreamSource>();
    if (source->openStream(file_.get(), file_->getStreamId(k)) != 0) return -1;
    source->source().flags |= lxhInputSource::kCompoundStream;
    debugLogNumber("StartDoc for document at word ", static_cast<int32_t>(current_.wordNumber));
    ImportBase* made = ViewerTable::instance().makeImport(&source->source(), errors_, &alphabet_);
    if (!made) return -1;
    // The old importer goes first because it reads from source_; the new source must then be
    // stored, as the new importer reads from it.
    importer_.reset();
    source_ = std::move(source);
    importer_.reset(made);
    if (hasMetrics_) importer_->setTextMetrics(&metrics_);
    importer_->rewind();
    if (k > 0) {
      // Word numbers carry on from current_, but the offset handed over is 0 because the importer
      // starts at the beginning of its own stream.
      WordMapEntry from = current_;
      from.inputOffset = 0;
      importer_->gotoBookmark(&from);
    }
    // The first stream whose importer knows the document's kind names it.
    if (!foundId_) foundId_ = documentTypeOf(importer_->getTypeId()).id;
    applyType();
  } catch (const CompoundFileError& e) {
    damaged("[e2]", e);
  }
  return 0;
}

// Fetches the position before the importer that knows it is destroyed. A next stream that gets no
// importer also gives -1, which ends the document there.
int ImportCF::nextStream() {
  WordMapEntry at;
  importer_->getBookmark(&at);
  if (at.wordNumber < current_.wordNumber)
    debugLogString("ERROR: word count reset at ", file_->entryName(file_->getStreamId(stream_)));
  current_.wordNumber = at.wordNumber;
  current_.inputOffset += static_cast<uint32_t>(file_->getStreamSize(stream_));
  current_.paragraph = at.paragraph;
  current_.page = at.page;
  importer_.reset();
  source_.reset();
  return openStream(stream_ + 1);
}

int32_t ImportCF::getProgress() {
  if (!importer_ || failed_) return 1000;
  // Above 1000000 bytes sizes are counted in units of 1024, to keep them within int32_t. With two
  // streams of 4000 bytes and the second half read, done is 4000 * 500 / 1000 + 4000 = 6000 of
  // 8000.
  const int32_t d = totalSize_ <= 1000000 ? 1 : 1024;
  int64_t done = static_cast<int64_t>(file_->getStreamSize(stream_) / d) * importer_->getProgress() / 1000;
  for (int32_t k = 0; k < stream_; ++k) done += file_->getStreamSize(k) / d;
  const int64_t total = totalSize_ / d;
  if (total <= 0) return 1000;
  return scaledRatio(static_cast<int32_t>(done), static_cast<int32_t>(total), 1000);
}

int ImportCF::getBookmark(WordMapEntry* entry) {
  // current_ moves on when a stream ends, so this is where the current stream began, not the place
  // reached within it.
  if (entry) *entry = current_;
  return -1;
}

void ImportCF::gotoBookmark(WordMapEntry* entry) {
  if (!entry) return;
  // Kept, so that a later rewind returns here as well.
  start_ = *entry;
  rewind();
  if (importer_) importer_->gotoBookmark(entry);
}

int ImportCF::readNextBlock() {
  if (failed_) return -1;
  try {
    while (importer_) {
      if (importer_->readNextBlock() == 0) return 0;
      if (nextStream() != 0) return -1;
    }
  } catch (const CompoundFileError& e) {
    damaged("[e1]", e);
  }
  return -1;
}

void ImportCF::markHits(CiteTable* hits) {
  if (importer_) importer_->markHits(hits);
}

int32_t ImportCF::getBlock(TextLine* line) {
  if (importer_) return importer_->getBlock(line);
  line->clear();
  line->lineType = 5;
  return -1;
}

void ImportCF::rewind() {
  if (failed_) return;
  current_ = start_;
  applyType();
  // An importer still on stream 0 is reused; otherwise that stream is opened anew. foundId_ and
  // the title outlast a rewind.
  if (stream_ == 0 && importer_) {
    if (hasMetrics_) importer_->setTextMetrics(&metrics_);
    importer_->rewind();
  } else {
    importer_.reset();
    source_.reset();
    openStream(0);
  }
}

void ImportCF::close() {
  importer_.reset();
  source_.reset();
  if (file_) file_->close();
}

int ImportCF::checkHeader() { return file_ && file_->isValid() ? 0 : -1; }

void ImportCF::setAlphabet(Alphabet* alphabet) {
  if (!alphabet) return;
  // The copy also serves the streams opened later.
  alphabet_.assign(*alphabet);
  if (importer_) importer_->setAlphabet(&alphabet_);
}

void ImportCF::setTextMetrics(TextMetrics* metrics) {
  if (!metrics) return;
  metrics_ = *metrics;
  hasMetrics_ = true;
  if (importer_) importer_->setTextMetrics(&metrics_);
}

void ImportCF::updateTitle() {
  if (titleComplete_ || !importer_) return;
  importer_->getTitle(&title_);
  if (title_.length() > kTitleComplete) titleComplete_ = true;
}

int32_t ImportCF::getWords(WordBuf* words, FieldTracker* fields) {
  if (failed_ || !importer_) return -1;
  try {
    for (;;) {
      const int32_t n = importer_->getWords(words, fields);
      // Must run before nextStream, which destroys the importer that holds the title.
      updateTitle();
      if (n > 0) return n;
      if (nextStream() != 0) return -1;
    }
  } catch (const CompoundFileError& e) {
    damaged("[e2]", e);
  }
}

int32_t ImportCF::query(int32_t code, intptr_t a, int32_t b) { return importer_ ? importer_->query(code, a, b) : -1; }

void ImportCF::getTypeAlias(XString& out) { out = info_.fileInfo.typeName; }

void ImportCF::getTitle(XString* out) {
  if (out) *out = title_;
}

ImportBase* makeCompoundImport(MakeViewerParams* params) {
  if (!params || !params->source) return nullptr;
  const char* name = params->source->name ? params->source->name : "";
  try {
    // Damage met while opening the first stream already arrives as an ImportFileException tagged
    // "[e2]" and passes through; the catch below turns what is thrown before that into "[e3]".
    return new ImportCF(new InputFromISource(params->source), nullptr, params->errors);
  } catch (const CompoundFileError& e) {
    char message[512];
    std::snprintf(message, sizeof message, "[e3] Compound file \"%s\" appears to be damaged: %s", name, e.reason());
    throw ImportFileException(name, message);
  }
}
