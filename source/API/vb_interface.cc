// The lxhvb exports: each turns its record into the engine's public record,
// calls the C export and copies the outputs back. Client objects are
// reached through Dispatcher (status handlers, message handlers) and
// OleDataSource (documents to index).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "API/dispatcher.h"
#include "API/lxh_api.h"
#include "API/ole_data_source.h"
#include "API/search_dispatcher.h"
#include "API/validation.h"
#include "API/vb_interface.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/search_results.h"
#include "platform/memory_probe.h"

// The client's message object together with what is needed to recognise it again. The engine gets
// its address as pUserData and hands it back to the callbacks, where handlerOf accepts it only if
// it is the current gHandler and still carries the tag; the destructor clears the tag.
struct VbMessageHandler {
  static constexpr uint32_t kTag = 0x11111111;

  explicit VbMessageHandler(const lx::VARIANT& handler) : dispatcher(&handler) {}
  ~VbMessageHandler() { tag = 0; }

  uint32_t tag = kTag;
  Dispatcher dispatcher;
  // Counts the lxhvbInit calls not yet matched by lxhvbShutDown: the call that creates the handler
  // stands for the 1, each later one adds 1, and the object goes when the count reaches 0.
  int32_t useCount = 1;
};

namespace {

// Null until an lxhvbInit with a VT_DISPATCH handler, and again after destroyHandler. A client
// without a handler is not counted, so its repeated init and shutdown calls go on to the engine
// instead of changing a count.
VbMessageHandler* gHandler = nullptr;

constexpr const char* kTextTooLong = "Parameter Validation Error: Text Too Long";
constexpr int32_t kPathSize = 512;  // the engine records' path fields

const std::string kStars(78, '*');

// The banner of an export's entry and exit in the debug log.
void enterTrail(const char* name) {
  if (!debugLogIsActive()) return;
  const std::string line = "\n\n\n" + kStars + "\n" + kStars + "\n" + std::string(21, ' ') + name + "...\n" + kStars;
  debugLog(line.c_str());
}

// The exports that log an entry banner call this on each of their return paths, so a new early
// return needs its own call.
void exitTrail(const char* name) {
  if (!debugLogIsActive()) return;
  const std::string line = kStars + "\n" + std::string(21, ' ') + name + "...Done\n" + kStars + "\n" + kStars + "\n";
  debugLog(line.c_str());
}

// Gives the caller's own pointer, not a copy, or a literal "", so the result is not null but lasts
// only as long as the caller's text.
const char* textOrEmpty(const char* text) { return text && !isBadString(text) ? text : ""; }

// The record's fields (texts in double quotes) and its bytes in hexadecimal.
class RecordDump {
 public:
  // The fields gather in out_ and reach the log in one piece from write, so a chain must end with
  // it. Each method tests the log switch itself and does nothing while logging is off.
  explicit RecordDump(const char* name) : name_(name) {
    if (debugLogIsActive()) out_ << name << ":\n";
  }
  RecordDump& text(const char* field, const char* value) {
    if (debugLogIsActive()) out_ << "    " << field << " = \"" << textOrEmpty(value) << "\"\n";
    return *this;
  }
  RecordDump& number(const char* field, int32_t value) {
    if (debugLogIsActive()) out_ << "    " << field << " = " << value << "\n";
    return *this;
  }
  RecordDump& variant(const char* field, const lx::VARIANT* v) {
    if (!debugLogIsActive()) return *this;
    out_ << "    " << field << " = ";
    if (!v || isBadReadPtr(v, sizeof *v)) {
      out_ << "(null)\n";
      return *this;
    }
    switch (v->vt & lx::VT_TYPEMASK) {
      case lx::VT_EMPTY: out_ << "VT_EMPTY\n"; break;
      case lx::VT_I2: out_ << "VT_I2 " << static_cast<int32_t>(v->iVal) << "\n"; break;
      case lx::VT_I4: out_ << "VT_I4 " << v->lVal << "\n"; break;
      case lx::VT_BOOL: out_ << "VT_BOOL " << static_cast<int32_t>(v->boolVal) << "\n"; break;
      case lx::VT_BSTR: out_ << "VT_BSTR\n"; break;  // the value may be private
      case lx::VT_DISPATCH: out_ << (v->pdispVal ? "VT_DISPATCH\n" : "VT_DISPATCH (null)\n"); break;
      default: out_ << "type " << static_cast<int32_t>(v->vt) << "\n"; break;
    }
    return *this;
  }
  void write(const void* record, int32_t size) {
    if (!debugLogIsActive()) return;
    out_ << "Hex dump of " << name_ << ", " << size << " bytes: ";
    const auto* bytes = static_cast<const uint8_t*>(record);
    // Room for a space, two digits and the null: byte 10 becomes " 0a". Reading the record as
    // uint8_t keeps each value to two digits.
    char hex[4];
    for (int32_t i = 0; i < size; ++i) {
      if (i % 16 == 0) out_ << "\n   ";
      std::snprintf(hex, sizeof hex, " %2.2x", bytes[i]);
      out_ << hex;
    }
    debugLog(out_.text());
  }

 private:
  const char* name_;
  DString out_{4096};
};

// A caller's path into an engine field of kPathSize bytes. A text that does
// not fit is refused (never cut into another path): false, the error named
// by field in the error text and the handler.
bool copyPath(char* out, const char* text, const char* field, lxhErrorHandler* errors) {
  // Emptied first, so a refusal leaves no old path behind. A null text is an optional path not
  // given and counts as success.
  out[0] = 0;
  if (!text) return true;
  // strlen below reads to the null, so the text is probed first. An unreadable text goes only into
  // the engine error text, not to the handler.
  if (!lx::canReadString(text, 1 << 20)) {
    reportValidationError(lx::kBadObjectPointer, field, nullptr);
    return false;
  }
  // 511 characters and the null fill the field; 512 are refused.
  if (std::strlen(text) >= static_cast<size_t>(kPathSize)) {
    reportValidationError(kTextTooLong, field, nullptr);
    if (errors && !isBadWritePtr(errors, sizeof *errors)) {
      XString message(256);
      message.appendText("$E 0000 ").appendText(kTextTooLong).appendText(" ").appendText(field);
      lxhErrorHandler::addMessage(errors, 0, message.text(), field, nullptr);
    }
    return false;
  }
  std::memcpy(out, text, std::strlen(text) + 1);
  return true;
}

void vbShowError(void* context, const char* text);
void vbShowInfo(void* context, const char* text);
int32_t vbAskQuestion(void* context, const char* text);

// Tests the pointer in steps: readable first, then the same address as the current handler, then
// the tag. After destroyHandler gHandler is null, so a late message finds no handler and is only
// logged.
VbMessageHandler* handlerOf(void* context) {
  if (!context || isBadReadPtr(context, sizeof(VbMessageHandler))) return nullptr;
  auto* h = static_cast<VbMessageHandler*>(context);
  return h == gHandler && h->tag == VbMessageHandler::kTag ? h : nullptr;
}

void logBadHandler(const char* text) { debugLogString("Bad message handler sending", textOrEmpty(text)); }

void vbShowError(void* context, const char* text) {
  if (VbMessageHandler* h = handlerOf(context))
    h->dispatcher.callText("ReceiveErrorMessage", text);
  else
    logBadHandler(text);
}

void vbShowInfo(void* context, const char* text) {
  if (VbMessageHandler* h = handlerOf(context))
    h->dispatcher.callText("ReceiveInfoMessage", text);
  else
    logBadHandler(text);
}

// Answers 0 when there is no handler or the client's object has no ReceiveQuestion method (an id
// of -1); otherwise the answer is what the method call gives.
int32_t vbAskQuestion(void* context, const char* text) {
  VbMessageHandler* h = handlerOf(context);
  if (!h) {
    logBadHandler(text);
    return 0;
  }
  const lx::DISPID id = h->dispatcher.getDispId("ReceiveQuestion");
  return id == -1 ? 0 : h->dispatcher.invoke(id, true, true, text, 0, 0, 0, "ReceiveQuestion");
}

// Setting gHandler to null is what makes handlerOf refuse the old address and lets the next
// lxhvbInit start afresh.
void destroyHandler() {
  delete gHandler;
  gHandler = nullptr;
}

// Cuts the text to the client's buffer, which lxhvbInit has already probed: with a size of 10,
// "Initialized OK" arrives as "Initializ" and a null. A size of 0 means no buffer, and nothing is
// written.
void copyOutcome(VbInitInfo& info, const char* text) {
  if (info.MessageBufferSize < 1) return;
  const size_t n = std::min(std::strlen(text), static_cast<size_t>(info.MessageBufferSize - 1));
  std::memcpy(info.MessageBuffer, text, n);
  info.MessageBuffer[n] = 0;
}

}  // namespace

VbMessageHandler* vbMessageHandler() { return gHandler; }

void lxhvbVersion(VbVersion* version) {
  if (isBadWritePtr(version, sizeof *version)) return;
  int32_t values[3] = {0, 0, 0};
  lxhsVersionEx(values);
  version->major = static_cast<int16_t>(values[1]);
  version->minor = static_cast<int16_t>(values[0]);
  version->build = values[2];
}

void lxhvbInit(VbInitInfo* info) {
  enterTrail("lxhvbInit");
  // A repeated call only raises the count; info is neither read nor written, so Initialized and
  // the message buffer keep what the caller put there.
  if (gHandler) {
    debugLog("lxhvbInit: already initialized");
    ++gHandler->useCount;
    exitTrail("lxhvbInit");
    return;
  }
  if (isBadWritePtr(info, sizeof *info)) {
    debugLog("Bad input parameter: initInfo");
    exitTrail("lxhvbInit");
    return;
  }
  // Set before the remaining checks, so each failure below leaves -1; only a result of 0 from
  // lxhsDoInit changes it.
  info->Initialized = -1;
  if (info->MessageBufferSize < 0 ||
      (info->MessageBufferSize > 0 && isBadWritePtr(info->MessageBuffer, info->MessageBufferSize))) {
    debugLog("Init: bad message return pointer");
    exitTrail("lxhvbInit");
    return;
  }
  const lx::VARIANT messageHandler = fromVbVariant(info->MessageHandler);
  RecordDump("VbInitInfo")
      .text("HomeDir", info->HomeDir)
      .text("WorkDir", info->WorkDir)
      .number("InitFlags", info->InitFlags)
      .number("MessageBufferSize", info->MessageBufferSize)
      .variant("MessageHandler", &messageHandler)
      .write(info, sizeof *info);

  lxhInitInfo init;
  // Errors left from earlier calls would otherwise end up in this call's outcome text.
  engineErrorText().clear();
  if (!copyPath(init.HomeDir, info->HomeDir, "HomeDir", nullptr) ||
      !copyPath(init.WorkDir, info->WorkDir, "WorkDir", nullptr)) {
    copyOutcome(*info, engineErrorText().text());
    exitTrail("lxhvbInit");
    return;
  }
  bool madeHandler = false;
  if ((messageHandler.vt & lx::VT_TYPEMASK) == lx::VT_DISPATCH) {
    // gHandler must be in place before lxhsDoInit: handlerOf compares with it, so a message sent
    // while the engine starts would otherwise be taken for one with a bad handler.
    gHandler = new VbMessageHandler(messageHandler);
    madeHandler = true;
    init.pShowErrorFn = &vbShowError;
    init.pShowInfoFn = &vbShowInfo;
    init.pAskYesNoFn = &vbAskQuestion;
    init.pUserData = gHandler;
    gHandler->dispatcher.logTypeInfo("Message handler: ");
  }
  int16_t result = -1;
  lxhsDoInit(&init, &result);
  std::string outcome;
  if (result == 0) {
    info->Initialized = 0;
    outcome = "Initialized OK";
  } else {
    outcome = engineErrorText().text();
    if (isBlank(outcome.c_str())) outcome = "Error Initializing Lexhound Engine";
    // The next call tries again and reports its own outcome.
    if (madeHandler) destroyHandler();
  }
  if (result == 0) {
    if (info->InitFlags & vbInitTestInfo) lx::userChannel().post("$I 0000 This is a test info message");
    if (info->InitFlags & vbInitTestQuestion) {
      const int32_t answer = lx::userChannel().ask("$Q 0000 This is a test question");
      debugLogNumber("Test question answered", answer);
    }
    if (info->InitFlags & vbInitTestError) lx::userChannel().post("$E 0000 This is a test error message");
  }
  copyOutcome(*info, outcome.c_str());
  exitTrail("lxhvbInit");
}

void lxhvbShutDown() {
  enterTrail("lxhvbShutDown");
  if (gHandler) {
    // After two lxhvbInit calls the first shutdown brings the count from 2 to 1 and leaves the
    // engine running; the second brings it to 0 and goes on.
    if (--gHandler->useCount > 0) {
      debugLogNumber("lxhvbShutDown: uses left", gHandler->useCount);
      exitTrail("lxhvbShutDown");
      return;
    }
    // The handler goes before the engine is shut down, so from here on its callbacks find no
    // handler and only log.
    destroyHandler();
  }
  int16_t result = 0;
  lxhsDoShutDown(&result);
  exitTrail("lxhvbShutDown");
}

// The word "time" anywhere in the name, in upper or lower case and in folder names too, selects
// lxhsDebugLogEx with 1, so "Runtime.log" does. The lower-case copy serves only the search; the
// engine gets the name as given.
void lxhvbDebugLog(const char* logName) {
  const char* name = textOrEmpty(logName);
  debugLogString("lxhvbDebugLog:", name);
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find("time") != std::string::npos)
    lxhsDebugLogEx(name, 1);
  else
    lxhsDebugLog(name);
}

namespace {

// The caller's status handler VARIANT, or null when there is none.
const lx::VARIANT* statusVariant(const VbVariant* given, lx::VARIANT& out) {
  // The answer points to the caller's out, so that variable must outlive the dispatcher built from
  // it.
  if (!given || isBadReadPtr(given, sizeof *given)) return nullptr;
  out = fromVbVariant(*given);
  return &out;
}

}  // namespace

// text is passed on directly only when textOrEmpty found something in it, which rules out a null
// or unreadable pointer; the rest becomes an empty list.
VbWordList::VbWordList(const char* text) : list(isBlank(textOrEmpty(text)) ? "" : text, " ", '"') {}

// Fills the engine job from the client's. The job's filter sets come from the word lists in out,
// so out must last until the engine is done. On false the job is only partly filled and must not
// be run.
bool toEngineIndexJob(const VbIndexJob& vb, VbEngineIndexJob& out) {
  lxhIndexJob* job = &out.job;
  lxhErrorHandler* errors = vb.ErrorHandler;
  job->errorHandler = errors;
  std::snprintf(job->indexName, sizeof job->indexName, "%s", textOrEmpty(vb.IndexName));
  if (!copyPath(job->indexPath, vb.IndexPath, "IndexPath", errors) ||
      !copyPath(job->toAdd.dir, vb.ToAddDir, "ToAddDir", errors) ||
      !copyPath(job->toAdd.dirListName, vb.ToAddDirListName, "ToAddDirListName", errors) ||
      !copyPath(job->toAdd.fileListName, vb.ToAddFileListName, "ToAddFileListName", errors) ||
      !copyPath(job->toRemoveListName, vb.ToRemoveListName, "ToRemoveListName", errors))
    return false;
  out.include = std::make_unique<VbWordList>(static_cast<const char*>(vb.ToAddIncludeFilters));
  out.exclude = std::make_unique<VbWordList>(static_cast<const char*>(vb.ToAddExcludeFilters));
  out.stored = std::make_unique<VbWordList>(static_cast<const char*>(vb.StoredFields));
  job->toAdd.includeFilters = out.include->set();
  job->toAdd.excludeFilters = out.exclude->set();
  job->storedFields = out.stored->set();
  // Gives 1 or 0 instead of the masked value, because a flag above bit 15 would be lost in
  // int16_t: 0x10000 would become 0.
  auto bit = [](int32_t word, int32_t b) { return static_cast<int16_t>((word & b) != 0 ? 1 : 0); };
  job->create = bit(vb.Action, vbActionCreate);
  job->add = bit(vb.Action, vbActionAdd);
  job->compress = bit(vb.Action, vbActionCompress);
  job->removeListed = bit(vb.Action, vbActionRemoveListed);
  job->removeDeleted = bit(vb.Action, vbActionRemoveDeleted);
  job->caseSensitive = bit(vb.Flags, vbIndexCaseSensitive);
  job->accentSensitive = bit(vb.Flags, vbIndexAccentSensitive);
  job->relativePaths = bit(vb.Flags, vbIndexRelativePaths);
  job->addToLibrary = bit(vb.Flags, vbIndexAddToLibrary);
  job->allowConcurrentAccess = bit(vb.Flags, vbIndexConcurrentAccess);
  return true;
}

// vb is not const because the number of files is adjusted and written back for the client. The job
// points into out's request copy, word lists and result table, so out must stay in place while the
// search runs and its results are sent.
bool toEngineSearchJob(VbSearchJob& vb, VbEngineSearchJob& out) {
  lxhSearchJob* job = &out.job;
  lxhErrorHandler* errors = vb.ErrorHandler;
  job->errorHandler = errors;
  // request gets as much as its field holds; request2 gets the whole text when it is readable as a
  // string within 8192.
  std::snprintf(job->request, sizeof job->request, "%s", textOrEmpty(vb.Request));
  if (vb.Request && !isBadStringPtr(vb.Request, 8192)) {
    out.request = vb.Request;
    job->request2 = out.request.c_str();
  }
  if (!copyPath(job->filesToSearch.dir, vb.DirToSearch, "DirToSearch", errors) ||
      !copyPath(job->filesToSearch.dirListName, vb.DirListName, "DirListName", errors) ||
      !copyPath(job->output.listingName, vb.OutputListingName, "OutputListingName", errors))
    return false;
  out.include = std::make_unique<VbWordList>(static_cast<const char*>(vb.IncludeFilters));
  out.exclude = std::make_unique<VbWordList>(static_cast<const char*>(vb.ExcludeFilters));
  out.indexes = std::make_unique<VbWordList>(static_cast<const char*>(vb.IndexesToSearch));
  job->filesToSearch.includeFilters = out.include->set();
  job->filesToSearch.excludeFilters = out.exclude->set();
  job->indexesToSearch = out.indexes->set();
  // What to search follows from what was filled in: indexes when the list has a set, files when a
  // folder or a folder list is named, or both.
  job->action.searchIndexes = out.indexes->set() ? 1 : 0;
  job->action.searchFiles = !isBlank(job->filesToSearch.dir) || !isBlank(job->filesToSearch.dirListName) ? 1 : 0;
  job->searchFlags = static_cast<int16_t>(vb.SearchFlags & 0xFFFF);
  job->fuzziness = static_cast<int16_t>(vb.Fuzziness & 0xFFFF);
  job->output.listingFlags = vb.ListingFlags;
  job->sortType = 16;  // by hits
  job->timeoutSeconds = vb.TimeoutSeconds;
  // Results in memory need a table, so a count of 0 becomes 256. Without that flag 0 means no
  // table.
  if ((vb.ListingFlags & lxhResultsInMemory) && vb.MaxFilesToRetrieve == 0) vb.MaxFilesToRetrieve = 256;
  if (vb.MaxFilesToRetrieve != 0) {
    // Only 0 asks for no table, so 1 and -3 are both raised to 5, and large counts come down to
    // kVbMostFilesToRetrieve.
    const int32_t max = std::clamp(static_cast<int32_t>(vb.MaxFilesToRetrieve), 5, kVbMostFilesToRetrieve);
    vb.MaxFilesToRetrieve = max;
    out.table = std::make_unique<RetrievedFileTableOwner>(max);
    job->maxFilesToRetrieve = static_cast<int16_t>(max);
    job->resultsBuffer = out.table.get();
  }
  return true;
}

int32_t runEngineSearch(lxhSearchJob& job, CSearchResults* set) {
  if (set) return set->search(job);
  int16_t result = -1;
  lxhsDoSearchJob(&job, &result);
  return result;
}

void lxhvbIndex(VbIndexJob* vb, const VbVariant* statusGiven) {
  enterTrail("lxhvbIndex");
  lx::VARIANT statusCopy;
  const lx::VARIANT* statusHandler = statusVariant(statusGiven, statusCopy);
  if (isBadWritePtr(vb, sizeof *vb)) {
    debugLog("Bad Index job");
    exitTrail("lxhvbIndex");
    return;
  }
  RecordDump("VbIndexJob")
      .text("IndexName", vb->IndexName)
      .text("IndexPath", vb->IndexPath)
      .number("Action", vb->Action)
      .number("Flags", vb->Flags)
      .text("ToAddDir", vb->ToAddDir)
      .text("ToAddDirListName", vb->ToAddDirListName)
      .text("ToAddIncludeFilters", vb->ToAddIncludeFilters)
      .text("ToAddExcludeFilters", vb->ToAddExcludeFilters)
      .text("ToRemoveListName", vb->ToRemoveListName)
      .text("ToAddFileListName", vb->ToAddFileListName)
      .text("StoredFields", vb->StoredFields)
      .variant("statusHandler", statusHandler)
      .write(vb, sizeof *vb);

  auto engine = std::make_unique<VbEngineIndexJob>();
  if (!toEngineIndexJob(*vb, *engine)) {
    vb->Result = -1;
    exitTrail("lxhvbIndex");
    return;
  }
  lxhIndexJob* job = &engine->job;
  Dispatcher status(statusHandler);
  if (status.isValid()) {
    job->pReportCallBack = &DispatchIndexMessage;
    // The job keeps the address of this local object, so it has to live until lxhsDoIndexJob
    // returns.
    job->pReportData = &status;
  } else {
    debugLog("No callback set up because status handler blank or invalid");
  }
  std::unique_ptr<OleDataSource> source;
  DataSourceRecord sourceRecord;
  // A null DataSource is normal and leaves the job without one; so does an object that
  // OleDataSource finds not valid, and the job still runs.
  if (auto* client = static_cast<lx::IDispatch*>(vb->DataSource)) {
    source = std::make_unique<OleDataSource>(client);
    if (source->isValid()) {
      source->makeDataSourceRecord(&sourceRecord);
      sourceRecord.structSize = sizeof sourceRecord;
      sourceRecord.release = nullptr;  // the source is this call's own
      job->dataSource = &sourceRecord;
    }
  }
  int16_t result = -1;
  lxhsDoIndexJob(job, &result);
  vb->Result = result;
  source.reset();  // CloseDataSource
  exitTrail("lxhvbIndex");
}

void lxhvbSearch(VbSearchJob* vb, const VbVariant* statusGiven) {
  enterTrail("lxhvbSearch");
  lx::VARIANT statusCopy;
  const lx::VARIANT* statusHandler = statusVariant(statusGiven, statusCopy);
  if (isBadWritePtr(vb, sizeof *vb)) {
    debugLog("Bad search job");
    exitTrail("lxhvbSearch");
    return;
  }
  RecordDump("VbSearchJob")
      .text("Request", vb->Request)
      .text("DirToSearch", vb->DirToSearch)
      .text("DirListName", vb->DirListName)
      .text("IncludeFilters", vb->IncludeFilters)
      .text("ExcludeFilters", vb->ExcludeFilters)
      .text("IndexesToSearch", vb->IndexesToSearch)
      .text("OutputListingName", vb->OutputListingName)
      .number("SearchFlags", vb->SearchFlags)
      .number("Fuzziness", vb->Fuzziness)
      .number("ListingFlags", vb->ListingFlags)
      .number("MaxFilesToRetrieve", vb->MaxFilesToRetrieve)
      .number("TimeoutSeconds", vb->TimeoutSeconds)
      .variant("statusHandler", statusHandler)
      .write(vb, sizeof *vb);

  auto engine = std::make_unique<VbEngineSearchJob>();
  if (!toEngineSearchJob(*vb, *engine)) {
    vb->Result = -1;
    exitTrail("lxhvbSearch");
    return;
  }
  lxhSearchJob* job = &engine->job;

  SearchDispatcher status(statusHandler, job);
  if (status.isValid()) {
    job->pReportCallBack = &SearchDispatcher::DispatchSearchMessage;
    // pReportData is a void pointer and drops the type, so the address of the Dispatcher base is
    // taken first; the callback has to cast back to that same type.
    job->pReportData = static_cast<Dispatcher*>(&status);
    if (status.hasHitCountByWord())
      job->searchFlags = static_cast<int16_t>(job->searchFlags | lxhSearchJob::lxhSearchHitWords);
  } else {
    debugLog("No callback setup because statusHandler empty or invalid");
  }
  int32_t result = -1;
  // No handle means a search on its own. A handle that fromHandle does not recognise runs no
  // search and leaves Result at -1.
  if (!vb->ResultsHandle) {
    result = runEngineSearch(*job, nullptr);
  } else if (CSearchResults* set = CSearchResults::fromHandle(vb->ResultsHandle)) {
    result = runEngineSearch(*job, set);
  }
  vb->Result = result;
  vb->FileCount = job->fileCount;
  vb->HitCount = job->hitCount;
  // Result and the counts are filled in first, and engine still holds the job and its table while
  // the results are sent.
  if (status.isValid() && status.wantsResults()) status.sendResults();
  exitTrail("lxhvbSearch");
}

void lxhvbConvertFile(VbConvertJob* vb) {
  enterTrail("lxhvbConvertFile");
  if (isBadReadPtr(vb, sizeof *vb)) {
    debugLog("Bad convert job");
    exitTrail("lxhvbConvertFile");
    return;
  }
  RecordDump("VbConvertJob")
      .text("InputFile", vb->InputFile)
      .text("OutputFile", vb->OutputFile)
      .number("OutputFormat", vb->OutputFormat)
      .text("Hits", vb->Hits)
      .write(vb, sizeof *vb);
  // The job stores pointers to these trimmed copies, and to hits below, so they must live until
  // lxhsConvertFile returns.
  DString input(textOrEmpty(vb->InputFile)), output(textOrEmpty(vb->OutputFile));
  input.trim();
  output.trim();
  // Each token's leading decimal number is one hit.
  std::vector<int32_t> hits;
  const std::string hitText = textOrEmpty(vb->Hits);
  size_t at = 0;
  // "3 [7, 12]" splits into 3, 7 and 12, with empty pieces between neighbouring separators, which
  // are skipped. A token without a leading number counts as hit 0, as strtol gives 0.
  while (at < hitText.size()) {
    const size_t end = hitText.find_first_of(" [](),;", at);
    const std::string token = hitText.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!token.empty()) hits.push_back(static_cast<int32_t>(std::strtol(token.c_str(), nullptr, 10)));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  lxhOldFileConvertJob job;
  job.inputFile = input.text();
  job.outputFile = output.text();
  job.outputFormat = vb->OutputFormat;
  job.beforeHit = vb->BeforeHit;
  job.afterHit = vb->AfterHit;
  job.header = vb->Header;
  job.footer = vb->Footer;
  job.errorHandler = vb->ErrorHandler;
  job.baseAddress = vb->BaseHRef;
  job.hitCount = static_cast<int32_t>(hits.size());
  job.hits = hits.empty() ? nullptr : hits.data();
  int16_t result = 0;
  lxhsConvertFile(&job, &result);
  exitTrail("lxhvbConvertFile");
}

void lxhvbSetOptions(int32_t binaryFiles, int32_t hyphens, int32_t indexNumbers, const char* alphabetName,
                     const char* binaryFilterTextChars, const char* stemmingRulesFile, const char* noiseWordFile) {
  // From the current options, so that those not set here keep their values.
  lxhOptions options;
  int16_t result = 0;
  lxhsGetOptions(&options, &result);
  if (result != 0) return;
  options.BinaryFiles = static_cast<int16_t>(binaryFiles);
  options.Hyphens = static_cast<int16_t>(hyphens);
  options.IndexNumbers = indexNumbers != 0 ? 1 : 0;
  char path[kPathSize];
  // A path that copyPath refuses leaves its option as lxhsGetOptions gave it, and the others still
  // go through; a null path succeeds and empties the option.
  if (copyPath(path, alphabetName, "AlphabetName", nullptr))
    std::memcpy(options.AlphabetName, path, sizeof options.AlphabetName);
  if (copyPath(path, stemmingRulesFile, "StemmingRulesFile", nullptr))
    std::memcpy(options.StemmingRulesFile, path, sizeof options.StemmingRulesFile);
  if (copyPath(path, noiseWordFile, "NoiseWordFile", nullptr))
    std::memcpy(options.NoiseWordFile, path, sizeof options.NoiseWordFile);
  std::snprintf(options.BinaryFilterTextChars, sizeof options.BinaryFilterTextChars, "%s",
                textOrEmpty(binaryFilterTextChars));
  lxhsSetOptions(&options, &result);
}

void lxhvbGetOptions(int32_t* binaryFiles, int32_t* hyphens, int32_t* indexNumbers, char* alphabetName,
                     char* binaryFilterTextChars, char* stemmingRulesFile, char* noiseWordFile) {
  lxhOptions options;
  int16_t result = 0;
  lxhsGetOptions(&options, &result);
  if (result != 0) return;
  // Each output is optional on its own: one that cannot be written is skipped and the rest are
  // still filled.
  if (!isBadWritePtr(binaryFiles, 4)) *binaryFiles = options.BinaryFiles;
  if (!isBadWritePtr(hyphens, 4)) *hyphens = options.Hyphens;
  if (!isBadWritePtr(indexNumbers, 4)) *indexNumbers = options.IndexNumbers;
  // Writes at most 255 characters and a null, so a text output takes no more than 256 bytes.
  auto copyText = [](char* out, const char* text) {
    const size_t n = std::min<size_t>(std::strlen(text), 255);
    if (!out || isBadWritePtr(out, static_cast<int32_t>(std::strlen(text) + 1))) return;
    std::memcpy(out, text, n);
    out[n] = 0;
  };
  copyText(alphabetName, options.AlphabetName);
  copyText(binaryFilterTextChars, options.BinaryFilterTextChars);
  copyText(stemmingRulesFile, options.StemmingRulesFile);
  copyText(noiseWordFile, options.NoiseWordFile);
}

// Gives each export a second symbol with a leading underscore for the same code, not a wrapper.
// The alias names its target by the exact symbol, so the exports need C linkage, and a changed
// parameter list must be repeated here.
#define LXH_ALIAS(name) __attribute__((alias(#name)))
void _lxhvbVersion(VbVersion*) LXH_ALIAS(lxhvbVersion);
void _lxhvbInit(VbInitInfo*) LXH_ALIAS(lxhvbInit);
void _lxhvbShutDown() LXH_ALIAS(lxhvbShutDown);
void _lxhvbDebugLog(const char*) LXH_ALIAS(lxhvbDebugLog);
void _lxhvbSearch(VbSearchJob*, const VbVariant*) LXH_ALIAS(lxhvbSearch);
void _lxhvbIndex(VbIndexJob*, const VbVariant*) LXH_ALIAS(lxhvbIndex);
void _lxhvbGetOptions(int32_t*, int32_t*, int32_t*, char*, char*, char*, char*) LXH_ALIAS(lxhvbGetOptions);
void _lxhvbSetOptions(int32_t, int32_t, int32_t, const char*, const char*, const char*, const char*)
    LXH_ALIAS(lxhvbSetOptions);
void _lxhvbConvertFile(VbConvertJob*) LXH_ALIAS(lxhvbConvertFile);
