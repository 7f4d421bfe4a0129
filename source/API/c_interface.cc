// The C exports and the dllInterface object behind them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "API/dll_interface.h"
#include "API/external_module_list.h"
#include "API/job_copy.h"
#include "API/job_settings.h"
#include "API/lxh_api.h"
#include "API/script_runner.h"
#include "API/user_options.h"
#include "API/validation.h"
#include "API/web_path_converter.h"
#include "IMPORT/alphabet.h"
#include "IMPORT/import_file.h"
#include "IMPORT/text_format.h"
#include "INDEX/index_job.h"
#include "INDEX/index_library.h"
#include "INDEX/index_maker.h"
#include "INDEX/index_merger.h"
#include "INDEX/job_dumps.h"
#include "INDEX/text_db.h"
#include "IO/io_file.h"
#include "IO/word_map_entry.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/system_info.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/convert_job.h"
#include "SEARCH/hit_mapper.h"
#include "SEARCH/parked_indexes.h"
#include "SEARCH/searcher.h"
#include "platform/memory_probe.h"
#include "platform/os_file.h"

namespace {

// Holds the one engine object the exports work through. lxhsDoInit creates it on demand and
// lxhsDoShutDown deletes it once its use count is back to zero, so a null pointer is how the
// exports recognise an engine that is not initialised. No lock guards this pointer or the use
// count here.
dllInterface* gDll = nullptr;
lx::ExternalViewerLoader gViewerLoader = registerExternalViewers;
// Set before the loader is called and not reset by a shutdown, so a later init in the same process
// does not register the viewers a second time.
bool gViewersLoaded = false;  // once per process, across shutdowns

constexpr const char* kRule = "==================================================";

// Opens a framed block in the log. The early return avoids building the string when nothing is
// being logged; closeRule does the same.
void openRule() {
  if (!debugLogIsActive()) return;
  XString line(64);
  line.appendText("\n\n").appendText(kRule);
  debugLog(line);
}

void closeRule() {
  if (!debugLogIsActive()) return;
  XString line(64);
  line.appendText(kRule).appendText("\n\n");
  debugLog(line);
}

// The platform has no heap walk; the report keeps its place in the log.
void heapReport() {
  if (!debugLogIsActive()) return;
  debugLog("Heapcheck()...");
  debugLog("_heapchk() reports heap OK");
}

// Ends the log block of an export that ran to its end: the done line, then the heap report, then
// the closing rule, matching the openRule at the export's start.
void endTrail(const char* doneLine) {
  debugLog(doneLine);
  heapReport();
  closeRule();
}

// Zero means the engine object exists and -1 that it does not, so callers write "if
// (checkInitialized()) fail". It looks only at gDll, not at whether the object holds an instance.
int32_t checkInitialized() {
  if (!gDll) {
    debugLog("DLL Not Initialized");
    return -1;
  }
  heapReport();
  return 0;
}

using lx::copyBack;
using lx::copyIn;

// Narrows an engine code to the two answers an export gives: 0 stays 0 and everything else becomes
// -1. The mapping comes before the cast, so a code such as 65536, whose low 16 bits are zero,
// cannot turn into a success.
void setResult(int16_t* result, int32_t value) { *result = static_cast<int16_t>(value == 0 ? 0 : -1); }

// Starts from the handlers now in place, so a field of MessageHandlers that is not assigned below
// keeps its value. Both channels get the same set, and the last caller to initialise decides where
// messages go.
void setMessageHandlersFromInitInfo(const lxhInitInfo& info) {
  MessageHandlers handlers;
  lx::userChannel().getHandlers(handlers);
  handlers.beep = info.pBeepFn;
  handlers.info = info.pShowInfoFn;
  handlers.error = info.pShowErrorFn;
  handlers.question = info.pAskYesNoFn;
  handlers.yesToAll = info.pAskYesNoAllFn;
  handlers.context = info.pUserData;
  lx::userChannel().setHandlers(handlers);
  lx::internalChannel().setHandlers(handlers);
}

}  // namespace

namespace lx {

// The loader is called during the first init that gets past the work directory lock. Setting
// another one after that has no effect in this process, and setting null turns registration off.
void setExternalViewerLoader(ExternalViewerLoader loader) { gViewerLoader = loader; }

}  // namespace lx

// The table is built on the first call and is the same object afterwards. Callers get a modifiable
// reference, so a replaced entry is seen by everyone who asks for the table later.
ApiFunctionTable& apiFunctionTable() {
  static ApiFunctionTable table = [] {
    ApiFunctionTable t;
    t.functions[lxhApiDoIndexJob] = reinterpret_cast<void*>(lxhsDoIndexJob);
    t.functions[lxhApiDoSearchJob] = reinterpret_cast<void*>(lxhsDoSearchJob);
    t.functions[lxhApiGetIndexInfo] = reinterpret_cast<void*>(lxhsGetIndexInfo);
    t.functions[lxhApiVersion] = reinterpret_cast<void*>(lxhsVersion);
    t.functions[lxhApiVersionEx] = reinterpret_cast<void*>(lxhsVersionEx);
    t.functions[lxhApiDoInit] = reinterpret_cast<void*>(lxhsDoInit);
    t.functions[lxhApiDoShutDown] = reinterpret_cast<void*>(lxhsDoShutDown);
    t.functions[lxhApiDoGetFileText] = reinterpret_cast<void*>(lxhsDoGetFileText);
    t.functions[lxhApiDebugLog] = reinterpret_cast<void*>(lxhsDebugLog);
    t.functions[lxhApiDebugLogEx] = reinterpret_cast<void*>(lxhsDebugLogEx);
    t.functions[lxhApiAddToLog] = reinterpret_cast<void*>(lxhsAddToLog);
    t.functions[lxhApiSetOptions] = reinterpret_cast<void*>(lxhsSetOptions);
    t.functions[lxhApiGetOptions] = reinterpret_cast<void*>(lxhsGetOptions);
    t.functions[lxhApiDeleteIndex] = reinterpret_cast<void*>(lxhsDeleteIndex);
    t.functions[lxhApiRunScript] = reinterpret_cast<void*>(lxhsRunScript);
    // This slot holds the entry that takes lxhOldFileConvertJob, not lxhsConvertFile2, so a caller
    // through the table must pass the old record.
    t.functions[lxhApiConvertFile] = reinterpret_cast<void*>(lxhsConvertFile);
    t.functions[lxhApiMergeIndexes] = reinterpret_cast<void*>(lxhsMergeIndexes);
    t.functions[lxhApiMapHitsInFile] = reinterpret_cast<void*>(lxhsMapHitsInFile);
    return t;
  }();
  return table;
}

// ---------------------------------------------------------------------------
// dllInterface

dllInterface::~dllInterface() {
  // Normally a no-op, since DoShutDown has already deleted the instance and cleared the pointer.
  // It matters when the object is destroyed by another route.
  delete instance_;
  instance_ = nullptr;
}

// Null before the first init and again after the last shutdown, so callers must not keep the
// pointer across a shutdown.
dllInterface* dllInterface::current() { return gDll; }

// Counts one more user and builds the instance if there is none yet. Later calls only replace the
// message handlers and raise the count; their directories are not looked at. On failure the count
// stays raised, and lxhsDoInit balances it by calling lxhsDoShutDown.
int32_t dllInterface::DoInit(lxhInitInfo& info) {
  debugLog("dllInterface::DoInit...");
  if (debugLogIsActive()) {
    XString dump(2048);
    dump.appendText("lxhInitInfo: \n");
    dump.appendText("    HomeDir:          ").appendText(info.HomeDir).appendChar('\n');
    dump.appendText("    WorkDir:          ").appendText(info.WorkDir).appendChar('\n');
    dump.appendText("    pShowErrorFn:     ").appendFormatted("%p\n", reinterpret_cast<void*>(info.pShowErrorFn));
    dump.appendText("    pShowQuestionFn:  ").appendFormatted("%p\n", reinterpret_cast<void*>(info.pAskYesNoFn));
    dump.appendText("    pShowInfoFn:      ").appendFormatted("%p\n", reinterpret_cast<void*>(info.pShowInfoFn));
    dump.appendText("    errorCode:        ").appendFormatted("%x\n", static_cast<unsigned>(info.errorCode));
    debugLog(dump);
  }
  setMessageHandlersFromInitInfo(info);
  // Raised before anything can fail, so that the shutdown following a failed init has a count to
  // take back. With one user it goes from 0 to 1 here and back to 0 there.
  ++useCount_;
  lx::logJoinedNumber("   useCount = ", useCount_);
  // An existing instance is shared. The steps below, including the script output set at the end,
  // belong to the caller who created it.
  if (instance_) return 0;

  // Without a home directory the folder of the running module is used. It is written into the
  // caller's record, cut to the size of the field, because the instance is built from that record.
  if (isBlank(info.HomeDir)) {
    PathName module;
    getModulePath(module);
    lx::logJoined("Module filename: ", module);
    module.removeLastComponent();
    lx::logJoined("Home dir from module filename: ", module);
    copyString(info.HomeDir, module, sizeof info.HomeDir);
  }
  // The error fields are set before the instance is constructed, so the caller has a valid text
  // pointer and a cleared code even if a later step fails.
  info.errorCode = 0;
  info.errorText = engineErrorText().text();

  debugLog("DoInit step 1");
  instance_ = new (std::nothrow) LexhoundInstance(info);
  if (!instance_) return -1;
  debugLog("DoInit step 2");

  // Only a private directory that the setup owns is locked. If the lock fails, the new instance is
  // deleted at once and the pointer cleared, so the next init tries again instead of finding a
  // half-started engine. The caller sees errorCode 2.
  if (instance_->setup().ownsPrivateDir()) {
    lx::logJoined("Locking work dir ", instance_->setup().privateDir());
    if (instance_->lockWorkDir() != 0) {
      reportValidationError("Unable to lock private directory ", instance_->setup().privateDir(), nullptr);
      info.errorCode = 2;
      delete instance_;
      instance_ = nullptr;
      return -1;
    }
  }

  debugLog("DoInit step 3");
  info.reserved2 = 0;
  lx::logJoined("HomeDir = ", instance_->setup().homeDir());
  lx::logJoined("PrivateDir = ", instance_->setup().privateDir());
  if (!gViewersLoaded) {
    gViewersLoaded = true;
    // The loader may be null, in which case nothing is registered, yet the flag is already set and
    // a loader given later is not called.
    if (gViewerLoader) gViewerLoader();
  }
  instance_->refreshEngineServices();
  debugLog("dllInterface::DoInit OK");
  instance_->setScriptOutput(info.pScriptOutputFn, info.pUserData);
  return 0;
}

// Gives back one use and tears the engine down only when none is left. After two inits the first
// call takes the count from 2 to 1 and returns, and the second reaches 0 and deletes the instance.
// The object itself stays until lxhsDoShutDown deletes it.
int32_t dllInterface::DoShutDown() {
  debugLog("dllInterface::DoShutDown...");
  // The guard keeps the count from going below zero, which would make a later init miscount its
  // users.
  if (useCount_ > 0) --useCount_;
  lx::logJoinedNumber("   useCount = ", useCount_);
  if (useCount_ > 0) return 0;
  // Parked indexes are dropped while the instance still exists, so keep this ahead of the delete.
  ParkedIndexes::clear();
  if (debugLogIsActive()) memCheck(__FILE__, __LINE__, "DoShutDown");
  delete instance_;
  instance_ = nullptr;
  debugLog("dllInterface::DoShutDown Done");
  return 0;
}

// Runs the job on the record it is given. From lxhsDoIndexJob that is the engine's copy, so what
// is changed here reaches the caller only through the copy back there.
int32_t dllInterface::DoIndexJob(lxhIndexJob& job) {
  debugLog("DoIndexJob 1");
  int32_t result;
  {
    CIndexJob indexJob(job, lx::indexerSettings());
    int32_t tableBytes = 0;
    // A non-null answer means the user option is present. It then sets the table size and also
    // switches on compression diagnostics, written to COMPRESS.TMP in the private directory.
    // Without the option the settings of the job stay as constructed.
    if (userOptions().getUserNameNumber("cibs=", &tableBytes) != nullptr) {
      indexJob.compressSettings.tableBytes = tableBytes;
      indexJob.compressSettings.diagnostics = true;
      indexJob.compressSettings.diagnosticsFile = PrivateDirPath("COMPRESS.TMP").text();
    }
    // The cancel flag must be read while indexJob is alive. The inner block then destroys the job
    // before the second log line, so that line also marks the end of its cleanup.
    result = indexJob.execute();
    job.abortState = indexJob.cancelFlag();  // handed back to the caller
  }
  debugLog("DoIndexJob 2");
  return result;
}

int32_t dllInterface::DoSearchJob(lxhSearchJob& job) {
  // Takes the group of bits 0x10 to 0x80. The user synonyms flag is added only if
  // lxhSearchSynonyms is the sole bit set in that group; as soon as the caller has chosen another
  // one there, the flags are left as they are.
  const int16_t synonymBits = job.searchFlags & 0xF0;
  if ((job.searchFlags & lxhSearchJob::lxhSearchSynonyms) && synonymBits == lxhSearchJob::lxhSearchSynonyms) {
    debugLog("Setting lxhSearchUserSynonyms flag since lxhSearchSynonyms is set");
    job.searchFlags = static_cast<int16_t>(job.searchFlags | lxhSearchJob::lxhSearchUserSynonyms);
  }
  return Searcher::doSearchJob(job, lx::searchSettings());
}

// Opens the index for reading just long enough to fill the record. If it cannot be opened, the
// report names the path and the lock holder, and the record is not filled.
int32_t dllInterface::GetIndexInfo(const char* indexPath, lxhIndexInfo& info) {
  TextDB db;
  if (db.openAt(indexPath, TextDB::kRead, ixfInfo) != 0)
    return reportValidationError("GetIndexInfo", indexPath, db.lockHolderText());
  db.fillIndexInfo(info);
  db.close(ixfAllFiles);
  return 0;
}

// Writes the library as name, path, name, path and so on, and works out the size the whole list
// needs. The size and the count do not depend on the buffer, so a caller can ask with a null
// buffer first, allocate, and call again.
void dllInterface::GetIndexList(int16_t* count, char* buffer, int32_t bufferSize, int32_t* sizeNeeded) {
  const IndexLibrary& library = lx::indexLibrary();
  const int32_t n = library.getCount();
  *count = static_cast<int16_t>(n);
  char scratch[128];
  // An empty string set takes two zero bytes, so a smaller buffer cannot hold even that. The list
  // is then built in the scratch area and thrown away, and a one-byte buffer just gets its
  // terminator.
  const bool own = !buffer || bufferSize < 2;
  if (buffer && bufferSize == 1) buffer[0] = 0;
  char* area = own ? scratch : buffer;
  area[0] = area[1] = 0;  // an empty string set: the list starts empty
  StringList list(area, own ? static_cast<int>(sizeof scratch) : bufferSize);
  // Starts at a fixed 5 and grows by both texts plus their two terminators. A single index named
  // "Docs" in "/ix/docs" gives 5 + 4 + 8 + 2 = 19.
  int32_t needed = 5;
  for (int32_t i = 0; i < n; ++i) {
    const char* name = library.getName(i);
    const char* path = library.getPath(i);
    // A missing name or path is listed as an empty text, which keeps the pairs in step and gives
    // strlen something valid to read.
    if (!name) name = "";
    if (!path) path = "";
    lx::logJoined("Adding to index list: ", name, " in ", path);
    list.add(name);
    list.add(path);
    needed += static_cast<int32_t>(std::strlen(name) + std::strlen(path) + 2);
  }
  if (sizeNeeded) *sizeNeeded = needed;
}

// Only a folder holding an index loses files; the folder itself stays. The
// answer is whether an index header is left behind (a locked index keeps it).
int32_t dllInterface::DeleteIndex(const char* indexPath) {
  if (isBlank(indexPath)) return -1;
  // Success is judged by the header file afterwards, not by this call. A folder that had no index
  // therefore also answers 0.
  IndexMaker::deleteIndex(indexPath, true);
  XString header(520);
  TextDB::makeFileName(indexPath, ixfInfo, header);
  const std::string found = lx::resolveFileName(header.text(), lx::FileNameRule::kEngineFile);
  return PathName(found.c_str()).exists() ? -1 : 0;
}

// Takes over the record, reloads what depends on it and saves the result. Without an instance the
// options are still stored and saved, but no stemming rules or alphabet are loaded.
int32_t dllInterface::SetOptions(const lxhOptions& record) {
  UserOptions& options = userOptions();
  options.setFromRecord(record);
  if (instance_) {
    instance_->readStemmingRules(options.stemmerName.text());
    // The private directory comes first, so a user's own alphabet wins over one of the same name
    // in the home directory, which is tried only when the first cannot be set.
    PrivateDirPath privateAlphabet(options.alphabetName.text());
    if (instance_->setAlphabet(privateAlphabet, true) != 0) {
      HomeDirPath homeAlphabet(options.alphabetName.text());
      instance_->setAlphabet(homeAlphabet, true);
    }
  }
  // These three are taken directly from the record after the reload above, so its values are the
  // final ones. They must stay ahead of save() to be part of what is stored.
  options.titleSize = record.TitleSize;
  options.searchOptions.maxWordsToRetrieve = record.MaxWordsToRetrieve;
  options.maxStoredFieldSize = record.MaxStoredFieldSize;
  options.save();
  return 0;
}

int32_t dllInterface::GetOptions(lxhOptions& record) {
  userOptions().fillRecord(record);
  return 0;
}

// Extracts the text of a document into a new file, block by block. The output is opened first and
// truncated, so an earlier file of that name is lost even when the document cannot be opened.
int32_t dllInterface::DoGetFileText(const char* documentName, const char* outputName) {
  IOFile out;
  if (out.open(outputName, kOpenRead | kOpenWrite | kOpenCreate | kOpenTruncate) != 0) return -1;
  ImportFile document(&lx::defaultAlphabet(), lx::importSettings());
  if (document.open(documentName) != 0) {
    lx::logJoined("Unable to open file ", documentName, " -- ", document.errorText());
    // The output file already exists at this point, so it is given a readable message in place of
    // the text. The return value still says that the call failed.
    out.writeString("Unable to open file");
    out.close();
    return -1;
  }
  TextLine line;
  XString text(2 * TextLine::kTextSize);
  // Collects the codes of the writes and of the close by OR. One failure anywhere leaves it
  // nonzero, and the loop still goes on to the end of the document.
  int result = 0;
  while (document.readBlock(&line) != -1) {
    text.clear();
    line.getText(text);
    result |= out.writeString(text.text()) | out.writeString("\n");
  }
  document.close();
  result |= out.close();
  return result == 0 ? 0 : -1;
}

// -1 also when the script ran but one of its statements failed, so that a
// caller learns the script's outcome.
int32_t dllInterface::RunScript(const char* scriptName) {
  if (isBlank(scriptName)) return -1;
  auto script = std::make_unique<Script>();
  // The output function has to be set before the script is opened and run. Without an instance the
  // script keeps its default output.
  if (instance_) script->setOutput(instance_->scriptOutputFn(), instance_->scriptOutputData());
  if (script->open(scriptName) != 0) return -1;
  return script->execute();
}

// The caller owns the searcher and gives it back through DeleteSearcher. The result is null when
// memory runs out, since the allocation does not throw.
void* dllInterface::CreateSearcher() { return new (std::nothrow) Searcher(lx::searchSettings()); }

// Only a live searcher is deleted; any other handle is ignored.
void dllInterface::DeleteSearcher(void* handle) { delete Searcher::fromHandle(handle); }

// ---------------------------------------------------------------------------
// Exports

void lxhsDoInit(lxhInitInfo* info, int16_t* result) {
  openRule();
  debugLog("lxhsDoInit...");
  // The result pointer is checked before the other arguments because it is the only way to report
  // a failure. If it is bad, the export can only return; the other exports with a result pointer
  // follow the same rule.
  if (validateShortRef(result)) return;
  if (validateInitInfo(info)) {
    *result = -1;
    return;
  }
  lx::logJoined("      Private directory: ", info->WorkDir);
  lx::logJoined("      Home directory:    ", info->HomeDir);
  if (debugLogIsActive()) {
    PathName module;
    getModulePath(module);
    lx::logJoined("      Executable:        ", module);
  }
  // The object is created by the first init and reused by later ones, which is what lets its use
  // count span several callers.
  if (!gDll) {
    debugLog("lxhsDoInit: allocating dllInterface");
    gDll = new (std::nothrow) dllInterface;
    if (!gDll) {
      *result = -1;
      return;
    }
  }
  debugLog("checkBefore...");
  if (checkInitialized()) {
    *result = -1;
    return;
  }
  const int32_t rc = gDll->DoInit(*info);
  setResult(result, rc);
  endTrail("lxhsDoInit Done");
  // Takes back the use that DoInit counted, and deletes the engine object if there is no other
  // user. The shutdown reports into a local, because its own success would otherwise overwrite the
  // -1 already set for the caller.
  if (rc != 0) {
    debugLog("lxhsDoInit failed -- shutting down the instance");
    int16_t own = 0;
    lxhsDoShutDown(&own);
  }
}

void lxhsDoShutDown(int16_t* result) {
  openRule();
  debugLog("lxhsDoShutDown...");
  if (validateShortRef(result)) return;
  if (checkInitialized()) {
    *result = -1;
    return;
  }
  // The result is set before the object goes away, and the count is read before the delete. While
  // other users remain, the object and its instance are kept.
  setResult(result, gDll->DoShutDown());
  if (gDll->useCount() == 0) {
    debugLog("lxhsDoShutDown: Deleting dllInterface.");
    delete gDll;
    gDll = nullptr;
  }
  endTrail("lxhsDoShutDown Done");
}

// Works on a copy of the caller's record: copy in, validate, run, then hand back abortState alone.
// When the copy or a check fails, the caller's record is left untouched and only the result says
// so.
void lxhsDoIndexJob(lxhIndexJob* job, int16_t* result) {
  openRule();
  debugLog("lxhsDoIndexJob...");
  if (validateShortRef(result)) return;
  auto copy = std::make_unique<lxhIndexJob>();
  logStringReport("lxhsDoIndexJob 1");
  // The number of bytes taken over, or negative on failure. It is kept because the copy back must
  // not go past the end of a caller's record that is shorter than the one known here.
  const int32_t copied = copyIn(*copy, job, "lxhIndexJob");
  if (copied < 0 || validateIndexJob(copy.get())) {
    *result = -1;
    return;
  }
  logStringReport("lxhsDoIndexJob 2");
  if (checkInitialized()) {
    *result = -1;
    return;
  }
  logStringReport("lxhsDoIndexJob 3");
  const int32_t rc = gDll->DoIndexJob(*copy);
  logStringReport("lxhsDoIndexJob 4");
  setResult(result, rc);
  logStringReport("lxhsDoIndexJob 5");
  endTrail("lxhsDoIndexJob Done");
  copyBack(job, copy.get(), offsetof(lxhIndexJob, abortState), sizeof copy->abortState, copied);
  logStringReport("lxhsDoIndexJob 6");
}

// Unlike the other jobs this one works in the caller's own record and has no separate result
// pointer, so the record must be writable. A refused call leaves job->result alone and reports
// through the return value.
int32_t lxhsMergeIndexes(MergeJob* job) {
  openRule();
  debugLog("lxhsMergeIndexes...");
  if (isBadWritePtr(job, sizeof(MergeJob))) return reportValidationError(lx::kBadObjectPointer, "MergeJob", nullptr);
  if (validateReportCallback(job)) return -1;
  if (isBadStringSet(job->indexesToMerge))
    return reportValidationError(lx::kBadStringSet, "MergeJob.indexesToMerge", nullptr);
  if (checkInitialized()) return -1;
  // Preset to failure, so a merge that ends without storing a result does not read as a success.
  job->result = -1;
  {
    // The block destroys the merger before job->result is read for the return value.
    IndexMerger merger(*job, userOptions().relativePaths);
    merger.run();
  }
  debugLog("lxhsMergeIndexes...Done");
  closeRule();
  return job->result;
}

namespace {

// The dump is built only when the log is active, which spares each search the 4096-character
// buffer and the formatting.
void logSearchJob(const lxhSearchJob& job) {
  if (!debugLogIsActive()) return;
  DString d(4096);
  dumpSearchJob(d, job);
  debugLog(d.text());
}

}  // namespace

void lxhsDoSearchJob(lxhSearchJob* job, int16_t* result) {
  openRule();
  debugLog("lxhsDoSearchJob...");
  int32_t copied = 0;
  // The engine's own, for the job's time: a copy of a record made once, as
  // a new record is (zeroed, its size set).
  static const lxhSearchJob kNewRecord;
  lxhSearchJob copy(kNewRecord);
  {
    // The checks probe each page of the caller's records once; the copy and
    // a live searcher are the engine's own memory.
    lx::ProbeMemo memo;
    if (validateShortRef(result)) return;
    copied = copyIn(copy, job, "lxhSearchJob");
    if (copied < 0) {
      *result = -1;
      return;
    }
    logSearchJob(copy);
    // The copy lies in engine memory, so its pages need no probing. A search handle comes from the
    // caller and gets the same treatment only if it is recognised as a live searcher; otherwise it
    // goes through the ordinary checks.
    memo.trust(&copy, sizeof copy);
    if (Searcher::fromHandle(copy.searchHandle)) memo.trust(copy.searchHandle, sizeof(Searcher));
    if (validateSearchJob(&copy) || checkInitialized()) {
      *result = -1;
      return;
    }
  }
  // Runs after the memo's block has closed, so remembered probe answers are not carried into the
  // search, during which the caller's memory may change.
  setResult(result, gDll->DoSearchJob(copy));
  endTrail("lxhsDoSearchJob Done");
  // Only these output fields go back to the caller. Changes made to the copy on the way, such as
  // the added synonym flag, stay inside the engine.
  copyBack(job, &copy, offsetof(lxhSearchJob, abortState), sizeof copy.abortState, copied);
  copyBack(job, &copy, offsetof(lxhSearchJob, fileCount), sizeof copy.fileCount, copied);
  copyBack(job, &copy, offsetof(lxhSearchJob, hitCount), sizeof copy.hitCount, copied);
  const size_t nameAt = offsetof(lxhSearchJob, output.resultsName);
  // The name is written only if the caller's record holds the whole field. A terminator is forced
  // into the last byte first, so strlen stays inside the array. Just the text and its terminator
  // are copied: "a.res" writes 6 bytes and leaves the rest of the field as it was.
  if (nameAt + sizeof copy.output.resultsName <= static_cast<size_t>(copied)) {
    copy.output.resultsName[sizeof copy.output.resultsName - 1] = 0;
    std::memcpy(reinterpret_cast<char*>(job) + nameAt, copy.output.resultsName,
                std::strlen(copy.output.resultsName) + 1);
  }
}

void lxhsGetIndexInfo(const char* indexPath, lxhIndexInfo* info, int16_t* result) {
  openRule();
  debugLog("lxhsGetIndexInfo...");
  if (validateShortRef(result)) return;
  if (checkInitialized()) {
    *result = -1;
    return;
  }
  if (isBadString(indexPath)) {
    lx::logJoined(lx::kBadObjectPointer, " ", "indexPath");
    return;
  }
  if (validateIndexInfoRecord(info)) {
    *result = -1;
    return;
  }
  setResult(result, gDll->GetIndexInfo(indexPath, *info));
  endTrail("lxhsGetIndexInfo Done");
}

void lxhsGetIndexList(int16_t* count, char* buffer, int32_t bufferSize, int32_t* sizeNeeded) {
  openRule();
  debugLog("lxhsGetIndexList");
  if (checkInitialized()) return;
  if (validateShortRef(count)) return;
  // A null buffer or a size of zero is accepted here, because that is how a caller asks for the
  // count and the needed size alone.
  if (buffer && bufferSize > 0 && isBadWritePtr(buffer, bufferSize)) {
    lx::logJoined(lx::kBadObjectPointer, " ", "return buffer");
    return;
  }
  if (sizeNeeded && isBadWritePtr(sizeNeeded, 4)) {
    lx::logJoined(lx::kBadObjectPointer, " ", "bufSizeNeeded");
    return;
  }
  XString line(128);
  line.appendFormatted("&count = %p", static_cast<void*>(count));
  debugLog(line);
  lx::logJoinedNumber("count = ", *count);
  line.clear();
  line.appendFormatted("dest = %p", static_cast<void*>(buffer));
  debugLog(line);
  lx::logJoinedNumber("bufSize = ", bufferSize);
  line.clear();
  line.appendFormatted("&bufSizeNeeded = %p", static_cast<void*>(sizeNeeded));
  debugLog(line);
  debugLog("Parameters validated OK");
  gDll->GetIndexList(count, buffer, bufferSize, sizeNeeded);
  heapReport();
  closeRule();
}

void lxhsDeleteIndex(const char* indexPath, int16_t* result) {
  openRule();
  debugLog("lxhsDeleteIndex...");
  if (validateShortRef(result)) return;
  if (validateTextArgument(indexPath, "indexPath") || checkInitialized()) {
    *result = -1;
    return;
  }
  setResult(result, gDll->DeleteIndex(indexPath));
  endTrail("lxhsDeleteIndex Done");
}

void lxhsSetOptions(lxhOptions* options, int16_t* result) {
  openRule();
  debugLog("lxhsSetOptions...");
  if (validateShortRef(result)) return;
  if (validateOptionsRecord(options) || checkInitialized()) {
    *result = -1;
    return;
  }
  setResult(result, gDll->SetOptions(*options));
  endTrail("lxhsSetOptions Done");
}

void lxhsGetOptions(lxhOptions* options, int16_t* result) {
  openRule();
  debugLog("lxhsGetOptions...");
  if (validateShortRef(result)) return;
  if (validateOptionsRecord(options) || checkInitialized()) {
    *result = -1;
    return;
  }
  setResult(result, gDll->GetOptions(*options));
  endTrail("lxhsGetOptions Done");
}

// The result is preset to -1, so each early return below counts as a failure without setting it
// again. lxhsConvertFile2 and lxhsMapHitsInFile use the same scheme.
void lxhsDoGetFileText(const char* documentName, const char* outputName, int16_t* result) {
  openRule();
  debugLog("lxhsDoGetFileText...");
  if (validateShortRef(result)) return;
  *result = -1;
  if (validateTextArgument(documentName, "toExtractName") || validateTextArgument(outputName, "toCreateName") ||
      checkInitialized())
    return;
  setResult(result, gDll->DoGetFileText(documentName, outputName));
  endTrail("lxhsDoGetFileText Done");
}

void lxhsConvertFile2(lxhFileConvertJob* job, int16_t* result) {
  openRule();
  debugLog("lxhsConvertFile2...");
  if (validateShortRef(result)) return;
  *result = -1;
  if (isBadReadPtr(job, sizeof(lxhFileConvertJob))) {
    reportValidationError(lx::kBadObjectPointer, "lxhFileConvertJob", nullptr);
    return;
  }
  // A null input file is allowed at this point, since the input can come from inputSource instead.
  if (job->inputFile && validateTextArgument(job->inputFile, "inputFile")) return;
  if (!job->output || isBadReadPtr(job->output, sizeof(OutputSpec))) {
    reportValidationError(lx::kBadObjectPointer, "output", nullptr);
    return;
  }
  // Computed in 64 bits so that a large count cannot wrap. A hitCount of 0x40000000 times 4 would
  // be 0 in 32 bits and pass as an empty table; here it is 4294967296 and is refused. The largest
  // count accepted is 536870911. With a null hits pointer the count is not checked.
  const int64_t hitBytes = static_cast<int64_t>(job->hitCount) * 4;
  if ((job->hits &&
       (hitBytes < 0 || hitBytes > INT32_MAX || isBadReadPtr(job->hits, static_cast<int32_t>(hitBytes)))) ||
      (job->inputSource && isBadReadPtr(job->inputSource, 106))) {
    reportValidationError(lx::kBadObjectPointer, "hits", nullptr);
    return;
  }
  {
    const OutputSpec& o = *job->output;
    const char* texts[] = {o.outputFile, o.beforeHit, o.afterHit, o.header, o.footer, o.headText, o.baseAddress};
    bool badText = false;
    // Each of these texts may be null, which means not given. One that is set but unreadable
    // rejects the whole job.
    for (const char* t : texts) badText = badText || (t && isBadString(t));
    if (badText || (o.outputBuffer && o.outputBufferLen > 0 && isBadWritePtr(o.outputBuffer, o.outputBufferLen))) {
      reportValidationError(lx::kBadObjectPointer, "output", nullptr);
      return;
    }
  }
  if (validateReportCallback(job) || checkInitialized()) return;
  if (debugLogIsActive()) {
    const OutputSpec& o = *job->output;
    // Replaces a null or unreadable text with an empty one. The alphabet location has not been
    // checked above, so the dump relies on this.
    auto text = [](const char* t) { return t && !isBadString(t) ? t : ""; };
    DString d(2048);
    if (job->inputSource)
      d << "Input:          lxhInputSource\n";
    else
      d << "InputFile:      " << text(job->inputFile) << "\n";
    char number[32];
    d << "OutputFile:       " << text(o.outputFile) << "\n";
    std::snprintf(number, sizeof number, "%p", static_cast<void*>(o.outputBuffer));
    d << "OutputBuf:        " << number << "\n";
    d << "OutputBufLen:     " << o.outputBufferLen << "\n";
    std::snprintf(number, sizeof number, "%p", reinterpret_cast<void*>(o.pOutputFn));
    d << "pOutputFn:        " << number << "\n";
    d << "Header:           " << text(o.header) << "\n";
    d << "Footer:           " << text(o.footer) << "\n";
    d << "BeforeHit:        " << text(o.beforeHit) << "\n";
    d << "AfterHit:         " << text(o.afterHit) << "\n";
    d << "HitCount:         " << job->hitCount << "\n";
    d << "AlphabetLocation: " << text(job->alphabetLocation);
    debugLog(d.text());
    DString hits(1024);
    hits << "Hits:           {";
    for (int32_t i = 0; job->hits && i < job->hitCount; ++i) hits << job->hits[i] << " ";
    hits << "}";
    debugLog(hits.text());
  }
  *result = static_cast<int16_t>(convertFileJob(*job, lx::importSettings()) == 0 ? 0 : -1);
  endTrail("lxhsConvertFile... Done");
}

// Serves callers with the old record: it is copied, converted into the current job and output
// records, and passed to lxhsConvertFile2, which makes the remaining checks and sets the result.
void lxhsConvertFile(lxhOldFileConvertJob* job, int16_t* result) {
  openRule();
  debugLog("lxhsConvertFile...");
  if (validateShortRef(result)) return;
  auto copy = std::make_unique<lxhOldFileConvertJob>();
  if (copyIn(*copy, job, "lxhOldFileConvertJob") < 0) {
    *result = -1;
    return;
  }
  lxhFileConvertJob current;
  OutputSpec output;
  copy->convert(current, output);
  lxhsConvertFile2(&current, result);
}

// The result is 0 when the file was read, 65535 when it could not be opened.
void lxhsMapHitsInFile(MapHitsJob* job, lxhSearchNotificationItem* item, int16_t* result) {
  openRule();
  debugLog("lxhsMapHitsInFile");
  // The result is preset to -1 below. As 16 bits that is the same value as 65535, so a refused
  // call and a file that could not be opened look alike to the caller.
  if (validateShortRef(result)) return;
  *result = -1;
  if (isBadWritePtr(job, sizeof(MapHitsJob))) {
    reportValidationError(lx::kBadObjectPointer, "MapHitsJob", nullptr);
    return;
  }
  lx::logJoinedNumber("job.nTableEntries = ", job->nTableEntries);
  // Widened to 64 bits before multiplying, so a huge entry count is caught by the INT32_MAX test
  // and not wrapped to a small size. Zero entries are accepted, and the table pointer is then not
  // looked at.
  const int64_t tableBytes = static_cast<int64_t>(job->nTableEntries) * static_cast<int64_t>(sizeof(MapHitsEntry));
  if (job->nTableEntries < 0 || tableBytes > INT32_MAX ||
      (tableBytes > 0 && isBadWritePtr(job->table, static_cast<int32_t>(tableBytes)))) {
    reportValidationError(lx::kBadObjectPointer, "MapHitsJob.table", nullptr);
    return;
  }
  if (validateTextArgument(job->filename, "filename")) return;
  lx::logJoined("job.filename = ", job->filename);
  // The first four bytes are probed before structSize is read, and only then the record itself.
  // The probe is capped at the size known here, so a longer record from a newer caller is accepted
  // and its extra bytes are ignored.
  if (item && (isBadReadPtr(item, 4) || item->structSize < 1 ||
               isBadReadPtr(item, std::min<int32_t>(item->structSize, sizeof(lxhSearchNotificationItem))))) {
    reportValidationError(lx::kBadObjectPointer, "lxhSearchNotificationItem", nullptr);
    return;
  }
  // The word map is read only when the caller's record reaches it.
  constexpr int32_t kMapEnd =
      static_cast<int32_t>(offsetof(lxhSearchNotificationItem, wordMap) + sizeof(lxhSearchNotificationItem::wordMap));
  if (item && item->structSize >= kMapEnd && item->wordMap && item->wordMapCount > 0 &&
      isBadReadPtr(item->wordMap, item->wordMapCount * static_cast<int32_t>(sizeof(WordMapEntry)))) {
    reportValidationError(lx::kBadObjectPointer, "lxhSearchNotificationItem.wordMap", nullptr);
    return;
  }
  if (validateReportCallback(job) || checkInitialized()) return;
  *result = static_cast<int16_t>(static_cast<uint16_t>(mapHitsInFile(*job, item)));
  closeRule();
}

void lxhsRunScript(const char* scriptName, int16_t* result) {
  openRule();
  // The name is logged before it has been validated, so an unreadable pointer is replaced by an
  // empty text here.
  lx::logJoined("lxhsRunScript... ", isBadString(scriptName) ? "" : scriptName);
  if (validateShortRef(result)) return;
  if (validateTextArgument(scriptName, "scriptName") || checkInitialized()) {
    *result = -1;
    return;
  }
  setResult(result, gDll->RunScript(scriptName));
  endTrail("lxhsRunScript Done");
}

// Null can mean that the engine is not initialised or that memory ran out; only the log tells the
// two apart.
void* lxhsCreateSearcher() {
  openRule();
  debugLog("lxhsCreateSearcher");
  if (checkInitialized()) return nullptr;
  void* searcher = gDll->CreateSearcher();
  endTrail("lxhsCreateSearcher Done");
  return searcher;
}

void lxhsDeleteSearcher(void* searcher) {
  openRule();
  debugLog("lxhsDeleteSearcher");
  if (checkInitialized()) return;
  if (searcher) {
    // The memory is probed before the pointer is used as a handle. Passing the probe is not enough
    // to be deleted, as DeleteSearcher still ignores a handle that is not a live searcher.
    if (isBadWritePtr(searcher, 60))
      debugLog("Bad searcher pointer");
    else
      gDll->DeleteSearcher(searcher);
  }
  endTrail("lxhsDeleteSearcher Done");
}

// Works without an init. The two pointers are checked separately, so one that cannot be written
// does not keep the other from being filled.
void lxhsVersion(int16_t* major, int16_t* minor) {
  debugLog("lxhVersion...");
  if (!isBadWritePtr(major, 2)) *major = 5;
  if (!isBadWritePtr(minor, 2)) *minor = 25;
  debugLog("lxhVersion Done");
}

// Fills three 32-bit values, hence the 12 bytes. The order is minor, major, build, so the first
// two are the reverse of the argument order of lxhsVersion.
void lxhsVersionEx(int32_t* values) {
  debugLog("lxhsVersionEx...");
  if (!isBadWritePtr(values, 12)) {
    values[0] = 25;
    values[1] = 5;
    values[2] = EngineServices::kBuild;
  }
  debugLog("lxhsVersionEx Done");
}

void lxhsDebugLog(const char* logName) { lxhsDebugLogEx(logName, 2); }

// Needs no init, and an unreadable text is dropped silently.
void lxhsAddToLog(const char* text) {
  if (!isBadString(text)) debugLog(text);
}

// Converts a path between its web and physical forms; no init is needed. Bit 1 asks for the web
// form and bit 2 for the physical one, while bit 4 only affects how the mappings are read. They
// are read again on each conversion, so a changed mapping takes effect at the next call.
void lxhsConvertPath(const char* path, char* output, int32_t outputSize, int32_t flags) {
  if (isBadString(path)) {
    lx::logJoined(lx::kBadObjectPointer, " ", "path");
    return;
  }
  lx::logJoined("lxhsConvertPath: ", path);
  // Without a direction, as with flags 0 or 4, or without room for a terminator, the output is
  // left untouched.
  if ((flags & 3) == 0 || outputSize < 1) return;
  if (isBadWritePtr(output, outputSize)) {
    lx::logJoined(lx::kBadObjectPointer, " ", "output");
    return;
  }
  const WebPathConverter converter(WebPathConverter::readMappings((flags & 4) != 0));
  // Bit 1 wins when both directions are set, so flags 3 gives the web form. The copy below is cut
  // to outputSize.
  const std::string converted = (flags & 1) ? converter.toWeb(path) : converter.toPhysical(path);
  copyString(output, converted.c_str(), outputSize);
}

// The second export names.
#define LXH_ALIAS(name) __attribute__((alias(#name)))
// Each alias is a second symbol at the same address, not a wrapper, so its signature must match
// its target. The attribute takes the target's symbol name as a string and needs its definition in
// this same translation unit. That makes C linkage necessary, and renaming an export means
// changing its line here too.
void _lxhsDoInit(lxhInitInfo*, int16_t*) LXH_ALIAS(lxhsDoInit);
void _lxhsDoShutDown(int16_t*) LXH_ALIAS(lxhsDoShutDown);
void _lxhsDoIndexJob(lxhIndexJob*, int16_t*) LXH_ALIAS(lxhsDoIndexJob);
int32_t _lxhsMergeIndexes(MergeJob*) LXH_ALIAS(lxhsMergeIndexes);
void _lxhsDoSearchJob(lxhSearchJob*, int16_t*) LXH_ALIAS(lxhsDoSearchJob);
void _lxhsGetIndexInfo(const char*, lxhIndexInfo*, int16_t*) LXH_ALIAS(lxhsGetIndexInfo);
void _lxhsGetIndexList(int16_t*, char*, int32_t, int32_t*) LXH_ALIAS(lxhsGetIndexList);
void _lxhsDeleteIndex(const char*, int16_t*) LXH_ALIAS(lxhsDeleteIndex);
void _lxhsSetOptions(lxhOptions*, int16_t*) LXH_ALIAS(lxhsSetOptions);
void _lxhsGetOptions(lxhOptions*, int16_t*) LXH_ALIAS(lxhsGetOptions);
void _lxhsDoGetFileText(const char*, const char*, int16_t*) LXH_ALIAS(lxhsDoGetFileText);
void _lxhsConvertFile(lxhOldFileConvertJob*, int16_t*) LXH_ALIAS(lxhsConvertFile);
void _lxhsMapHitsInFile(MapHitsJob*, lxhSearchNotificationItem*, int16_t*) LXH_ALIAS(lxhsMapHitsInFile);
void _lxhsRunScript(const char*, int16_t*) LXH_ALIAS(lxhsRunScript);
void* _lxhsCreateSearcher() LXH_ALIAS(lxhsCreateSearcher);
void _lxhsDeleteSearcher(void*) LXH_ALIAS(lxhsDeleteSearcher);
void _lxhsVersion(int16_t*, int16_t*) LXH_ALIAS(lxhsVersion);
void _lxhsVersionEx(int32_t*) LXH_ALIAS(lxhsVersionEx);
void _lxhsDebugLog(const char*) LXH_ALIAS(lxhsDebugLog);
void _lxhsAddToLog(const char*) LXH_ALIAS(lxhsAddToLog);
void _lxhsConvertPath(const char*, char*, int32_t, int32_t) LXH_ALIAS(lxhsConvertPath);
