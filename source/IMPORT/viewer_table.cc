/*
 * Keeps the registered document parsers and turns an input source into an importer. Registration
 * wraps each ViewerInfo in a record that fills its empty function slots, and links it at the head
 * of the table's list. For a document, the table asks each record for a score, then has the best
 * ones build an importer until one succeeds. A record builds either through the module's own
 * import maker or by making a viewer handle and laying an importer over it. A score of 0 means not
 * recognised, and a null importer sends the search on to the next candidate.
 */
#include "IMPORT/viewer_table.h"

#include <cstring>
#include <vector>

#include "API/lxh_export.h"
#include "API/text_block.h"
#include "API/viewer_records.h"
#include "IMPORT/alphabet.h"
#include "IMPORT/container.h"
#include "IMPORT/import_base.h"
#include "IMPORT/import_from_viewer.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/input_from_viewer.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/lxh_input_source_reader.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/message_texts.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"

namespace {

// Reports the call and returns, so the engine carries on with whatever failure value the stub
// gives.
void warnNull(const char* function) {
  XString text("WARNING: Null viewer api function called -- ");
  text << function;
  lx::internalChannel().post(text.text());
}

// Stubs for the slots a module left empty. makeViewer answers null, so a
// missing slot never passes for a handle.
void* stubMakeViewer(lxhInputSource*) {
  warnNull("makeViewer");
  return nullptr;
}
void stubDestroyViewer(void*) { warnNull("destroyViewer"); }
void stubReadTextBlock(void*, TextBlock*) { warnNull("readTextBlock"); }
// Unlike the other stubs this one posts no warning, so a module without seeking is passed over
// silently.
void stubSeekTextBlock(void*, TextPosition*) {}
void stubGetFileInfo(void*, FileInfo*) { warnNull("getFileInfo"); }
int32_t stubGetCount(void*) {
  warnNull("getCount");
  return 0;
}
int32_t stubGetFirst(void*, ContainerItemInfo*) {
  warnNull("getFirst");
  return -1;
}
int32_t stubGetNext(void*, ContainerItemInfo*) {
  warnNull("getNext");
  return -1;
}
int32_t stubGetInfoByName(void*, const char*, ContainerItemInfo*) {
  warnNull("getInfoByName");
  return -1;
}
int32_t stubGetInfoByIndex(void*, uint32_t, ContainerItemInfo*) {
  warnNull("getInfoByIndex");
  return -1;
}
int32_t stubExtractToMem(void*, ContainerItemInfo*, void*, uint32_t) {
  warnNull("extractToMem");
  return -1;
}
int32_t stubExtractToFile(void*, ContainerItemInfo*, const char*) {
  warnNull("extractToFile");
  return -1;
}

}  // namespace

// After construction the slots stubbed here can be called without a null test. recognize,
// makeImport, makeViewerEx and setEngineServices get no stub, because their being null decides
// which path is taken elsewhere. The signature stays a pointer to the module's bytes, which must
// therefore outlive the record.
ViewerRecord::ViewerRecord(const ViewerInfo& info, SettingsRecognizeFn recognizeWith) : recognizeWith_(recognizeWith) {
  info_.copy(info);
  if (info_.namePatterns) {
    // Each step skips one string and its NUL, and an empty string ends the list: *.txt, NUL,
    // *.log, NUL, NUL gives two patterns.
    for (const char* p = info_.namePatterns; *p; p += std::strlen(p) + 1) {
      patterns_.add(p);
      filter_.add(p);
    }
    // The caller's list need only last through registration, so the pointer is dropped; from here
    // on patterns_ and filter_ hold the patterns.
    info_.namePatterns = nullptr;
  }
  if (isBlank(info_.pageUnitName)) info_.pageUnitName = lx::engineMessageText(286);
  if (isBlank(info_.paragraphUnitName)) info_.paragraphUnitName = lx::engineMessageText(287);
  if (info_.textBlockSize == 0) info_.textBlockSize = 2048;
  if (!info_.makeViewer) info_.makeViewer = &stubMakeViewer;
  if (!info_.destroyViewer) info_.destroyViewer = &stubDestroyViewer;
  if (!info_.readTextBlock) info_.readTextBlock = &stubReadTextBlock;
  if (!info_.seekTextBlock) info_.seekTextBlock = &stubSeekTextBlock;
  if (!info_.getFileInfo) info_.getFileInfo = &stubGetFileInfo;
  if (!info_.getCount) info_.getCount = &stubGetCount;
  if (!info_.getFirst) info_.getFirst = &stubGetFirst;
  if (!info_.getNext) info_.getNext = &stubGetNext;
  if (!info_.getInfoByName) info_.getInfoByName = &stubGetInfoByName;
  if (!info_.getInfoByIndex) info_.getInfoByIndex = &stubGetInfoByIndex;
  if (!info_.extractToMem) info_.extractToMem = &stubExtractToMem;
  if (!info_.extractToFile) info_.extractToFile = &stubExtractToFile;
}

// patterns_ and filter_ must change together: recognize tests the count of the first and matches
// against the second. An empty list lifts the name restriction altogether. A score of 0 keeps a
// record that has names only from being recognised.
void ViewerRecord::setNamePatterns(const StringList& patterns, uint16_t score) {
  patterns_.clear();
  filter_ = FilenameFilter();
  for (int i = 0; i < patterns.count(); ++i) {
    patterns_.add(patterns.at(i));
    filter_.add(patterns.at(i));
  }
  info_.namePatternScore = score;
}

// The tests narrow down in turn: file name, signature, then recogniser. Failing one gives 0 at
// once. Scores are read as signed 16-bit numbers, so a stored 40000 becomes -25536 and counts as
// 0.
int ViewerRecord::recognize(lxhInputSourceReader* reader, InputFromISource* probe,
                            const ImportSettings& settings) const {
  lxhInputSource source;
  source.copy(reader->getSource());
  const int16_t sigLength = info_.signatureLength;
  const bool hasSignature = sigLength > 0;
  const bool hasRecognizer = info_.recognize || recognizeWith_;
  // Names alone decide only when there is neither signature nor recogniser; otherwise a matching
  // name merely lets the document through to the next test, and namePatternScore is not used.
  if (patterns_.count() > 0) {
    if (!filter_.matches(source.name ? source.name : "")) return 0;
    if (!hasSignature && !hasRecognizer)
      return static_cast<int16_t>(info_.namePatternScore) > 0 ? static_cast<int16_t>(info_.namePatternScore) : 0;
  }
  if (hasSignature) {
    // The limit of 255 keeps the read within bytes and leaves room for the closing NUL in the two
    // 257-byte texts below.
    if (sigLength > 255 || !probe || !info_.signature) return 0;
    uint8_t bytes[256];
    if (probe->seek(static_cast<int32_t>(info_.signatureOffset)) != 0) return 0;
    if (probe->read(bytes, sigLength) != sigLength) return 0;
    if (info_.signatureUpperCase)
      for (int i = 0; i < sigLength; ++i) bytes[i] = static_cast<uint8_t>(upperAscii(static_cast<char>(bytes[i])));
    // The signature is counted by its length and need not end in NUL, so both sides are copied and
    // terminated before they are compared as texts.
    if (info_.signatureWildcards) {
      char text[257];
      std::memcpy(text, bytes, static_cast<size_t>(sigLength));
      text[sigLength] = 0;
      char pattern[257];
      std::memcpy(pattern, info_.signature, static_cast<size_t>(sigLength));
      pattern[sigLength] = 0;
      if (!wildcardMatch(text, pattern)) return 0;
    } else if (std::memcmp(bytes, info_.signature, static_cast<size_t>(sigLength)) != 0) {
      return 0;
    }
  }
  int16_t score = 0;
  // A recogniser has the last word even after the signature matched; signatureScore counts only
  // where there is none. The settings-aware function goes before the module's own.
  if (recognizeWith_)
    score = static_cast<int16_t>(recognizeWith_(&source, settings));
  else if (info_.recognize)
    score = static_cast<int16_t>(info_.recognize(&source));
  else if (hasSignature)
    score = static_cast<int16_t>(info_.signatureScore);
  return score > 0 ? score : 0;
}

// makeViewerEx is preferred since it gets the error handler and alphabet too. The fallback is
// never null, as the constructor put a stub there.
void* ViewerRecord::makeViewerHandle(MakeViewerParams* params) const {
  if (!params->source) return nullptr;
  if (info_.makeViewerEx) return info_.makeViewerEx(params);
  return info_.makeViewer(params->source);
}

// With kSuspendFile the engine's file is suspended before the module is called, which needs a
// file-backed source. Failure must resume it, because the table goes on to try other records on
// the same source; success leaves it suspended.
ImportBase* ViewerRecord::makeImporter(lxhInputSourceReader* reader, lxhErrorHandler* errors,
                                       Alphabet* alphabet) const {
  if (!(info_.flags & ViewerInfo::kSuspendFile)) return build(reader, errors, alphabet);
  InputSourceEx* ex = InputSourceEx::fromSource(&reader->getSource());
  if (!ex || !ex->isFileBacked()) return nullptr;
  ex->suspendFile();
  ImportBase* made = build(reader, errors, alphabet);
  if (!made) ex->resumeFile();
  return made;
}

// The source and params handed to the module are locals, so their addresses are good only until
// this method returns.
ImportBase* ViewerRecord::build(lxhInputSourceReader* reader, lxhErrorHandler* errors, Alphabet* alphabet) const {
  lxhInputSource source;
  source.copy(reader->getSource());
  MakeViewerParams params;
  params.source = &source;
  params.errors = errors;
  params.alphabetTables = alphabet ? static_cast<const lxhAlphabet*>(alphabet) : nullptr;
  ImportFileInfo made;
  ImportBase* importer = nullptr;
  if (info_.flags & ViewerInfo::kMakesImport) {
    if (!info_.makeImport) return nullptr;
    importer = info_.makeImport(&params);
    if (!importer) return nullptr;
    copyString(made.fileInfo.typeName, importer->importInfo().fileInfo.typeName, sizeof made.fileInfo.typeName);
    const uint16_t typeId = importer->importInfo().fileInfo.typeId;
    // The importer's type is written after the reader has filled in the file's details, so it
    // stands whatever the reader put there.
    reader->getFileInfo(made.fileInfo);
    copyString(made.fileInfo.typeName, importer->importInfo().fileInfo.typeName, sizeof made.fileInfo.typeName);
    made.fileInfo.typeId = typeId;
    // The importer is owned here until it is returned, so a rejected header must delete it.
    if (importer->checkHeader() != 0) {
      delete importer;
      return nullptr;
    }
  } else {
    importer = buildOverViewer(reader, &params, made);
    if (!importer) return nullptr;
  }
  made.viewer = this;
  made.viewerFlagsMark =
      (info_.flags & (ViewerInfo::kContainer | ViewerInfo::kMarkHtml | ViewerInfo::kMarkReport)) ? 1 : 0;
  made.isContainer = (info_.flags & ViewerInfo::kContainer) ? 1 : 0;
  made.isContainerItem = 0;
  importer->setFileInfo(&made);
  importer->setAlphabet(alphabet);
  return importer;
}

// Returns null only when no handle could be made. A container is returned early, with the record's
// own type and name, as the output and alias steps below apply to text viewers alone.
ImportBase* ViewerRecord::buildOverViewer(lxhInputSourceReader* reader, MakeViewerParams* params,
                                          ImportFileInfo& made) const {
  void* handle = makeViewerHandle(params);
  if (!handle) return nullptr;
  reader->getFileInfo(made.fileInfo);
  made.fileInfo.typeId = info_.typeId;
  copyString(made.fileInfo.typeName, info_.name, sizeof made.fileInfo.typeName);
  if (info_.flags & ViewerInfo::kContainer) return new ImportFromContainer(this, handle);
  auto* input = new InputFromViewer(this, handle);
  ImportFromViewer* importer = (info_.flags & ViewerInfo::kRtfOutput)
                                   ? new ImportRtfFromViewer(this, input)
                                   : new ImportFromViewer(this, input, ImportFromViewer::charModeFor(info_.flags));
  // What the viewer knows of the document: a title of its own as the
  // display name, a title text, a type.
  FileInfo viewer;
  input->getFileInfo(viewer);
  if (!isBlank(viewer.displayName))
    copyString(made.fileInfo.displayName, viewer.displayName, sizeof made.fileInfo.displayName);
  if (!isBlank(viewer.title)) copyString(made.fileInfo.title, viewer.title, sizeof made.fileInfo.title);
  // A viewer that serves several formats may name another one the table
  // knows under the same name (a page's own type alias); any other id it
  // reports is its own affair. Else the output may name the type.
  const ViewerTable& table = table_ ? *table_ : ViewerTable::instance();
  // A record made outside a table looks ids up in the shared instance. If the viewer reports the
  // record's own id or 0, known is empty and the alias alone can change the type.
  XString known(viewer.typeId != 0 && viewer.typeId != info_.typeId ? table.getTypeName(viewer.typeId) : "");
  XString alias(64);
  importer->getTypeAlias(alias);
  if (!known.isEmpty() && known.compareNoCase(viewer.typeName) == 0) {
    made.fileInfo.typeId = viewer.typeId;
    copyString(made.fileInfo.typeName, known.text(), sizeof made.fileInfo.typeName);
  } else if (!alias.isEmpty()) {
    // The output names the document's type.
    made.fileInfo.typeId = importer->getTypeId();
    copyString(made.fileInfo.typeName, alias.text(), sizeof made.fileInfo.typeName);
  }
  return importer;
}

ViewerTable::ViewerTable() = default;

// The list owns the records; byId_ refers to the same ones and must not free them as well.
ViewerTable::~ViewerTable() {
  while (head_) {
    ViewerRecord* next = head_->next_;
    delete head_;
    head_ = next;
  }
}

ViewerTable& ViewerTable::instance() {
  static ViewerTable table;
  return table;
}

// Records go in at the head, so the newest is asked first, wins ties in makeImport and is the one
// findViewer returns for a repeated name. Id 0 stays out of the index. idSize_ is one more than
// the largest id: after 3 and 233 it is 234.
void ViewerTable::registerViewer(const ViewerInfo& info, ViewerRecord::SettingsRecognizeFn recognizeWith) {
  auto* record = new ViewerRecord(info, recognizeWith);
  record->table_ = this;
  record->next_ = head_;
  head_ = record;
  ++count_;
  const uint16_t id = record->info_.typeId;
  if (id != 0) {
    byId_.put(id, record);
    if (id >= idSize_) idSize_ = id + 1;
  }
}

ViewerRecord* ViewerTable::findViewer(const char* name) const {
  if (!name) return nullptr;
  for (ViewerRecord* r = head_; r; r = r->next_) {
    XString own(r->info_.name);
    if (own.compareNoCase(name) == 0) return r;
  }
  return nullptr;
}

// A registered viewer's name comes first; the two fixed names answer for ids without a record.
// Unknown ids give an empty string, never null.
const char* ViewerTable::getTypeName(uint32_t typeId) const {
  if (typeId > 0 && static_cast<int32_t>(typeId) < idSize_) {
    const ViewerRecord* r = byId_.at(static_cast<int32_t>(typeId));
    if (r) return r->info_.name;
  }
  if (typeId == 232) return "Database Record";
  if (typeId == 237) return "Eudora Message";
  return "";
}

// Reaches only the viewers registered by the time of the call.
void ViewerTable::setEngineServices(EngineServices* services) {
  for (ViewerRecord* r = head_; r; r = r->next_)
    if (r->info_.setEngineServices) r->info_.setEngineServices(services);
}

ImportBase* ViewerTable::makeImport(lxhInputSource* source, lxhErrorHandler* errors, Alphabet* alphabet,
                                    const ImportSettings& settings) {
  if (!source) return nullptr;
  lxhInputSourceReader reader(*source);
  InputFromISource probe(source);
  debugLogString("ViewerTable::makeImport ", source->name ? source->name : "");
  struct Candidate {
    const ViewerRecord* record;
    int score;
  };
  // Room for the usual number of formats on the stack: every document is
  // recognised.
  constexpr size_t kInlineCandidates = 32;
  Candidate inlineCandidates[kInlineCandidates];
  std::vector<Candidate> moreCandidates;
  Candidate* candidates = inlineCandidates;
  if (count_ > kInlineCandidates) {
    moreCandidates.resize(count_);
    candidates = moreCandidates.data();
  }
  size_t found = 0;
  for (ViewerRecord* r = head_; r; r = r->next_) {
    const int score = r->recognize(&reader, &probe, settings);
    // A score of exactly 100 is acted on at once, before the rest of the list is asked.
    if (score == 100) {
      if (ImportBase* made = r->makeImporter(&reader, errors, alphabet)) return made;
    }
    if (score > 0 && found < count_) candidates[found++] = {r, score};
  }
  // Picks the highest score left and sets it to 0 once its importer fails, so the loop ends. The
  // strict comparison keeps list order among equals: with 40, 70, 70 the second is tried first,
  // then the third, then the first, and then null is returned.
  for (;;) {
    int best = -1;
    for (size_t i = 0; i < found; ++i)
      if (candidates[i].score > 0 && (best < 0 || candidates[i].score > candidates[static_cast<size_t>(best)].score))
        best = static_cast<int>(i);
    if (best < 0) return nullptr;
    Candidate& c = candidates[static_cast<size_t>(best)];
    if (ImportBase* made = c.record->makeImporter(&reader, errors, alphabet)) return made;
    c.score = 0;
  }
}

// Adds to the shared table. The record is copied, so the caller may reuse its ViewerInfo
// afterwards; null is ignored.
LXH_EXTERN_C void lxhRegisterViewer(ViewerInfo* info) {
  if (info) ViewerTable::instance().registerViewer(*info);
}

LXH_EXTERN_C void _lxhRegisterViewer(ViewerInfo* info) { lxhRegisterViewer(info); }
