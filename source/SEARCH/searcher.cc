/*
 * Carries a job from its setup to its last message. doSearch() readies the abort checker, writer
 * and tree, then goes through the indexes and the files, and what they find comes back through
 * writeFound(), which stores and counts a document before reporting it. Stopping is cooperative:
 * messages and checkAbort() poll the caller, and the loops leave off when told to. A searcher kept
 * by its caller reuses its tree and index for the next job, while one made for a single job tries
 * to take its index from the parked ones. Faults are gathered along the way and turn the job's
 * result into -1.
 */
#include "SEARCH/searcher.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "API/lxh_error_handler.h"
#include "API/lxh_report_codes.h"
#include "API/lxh_search_notification_item.h"
#include "IMPORT/alphabet.h"
#include "IMPORT/data_source_list.h"
#include "INDEX/doc_info.h"
#include "INDEX/text_db.h"
#include "IO/cite_table.h"
#include "IO/index_info.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/live_set.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/state_stack.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/file_scanner.h"
#include "SEARCH/index_search.h"
#include "SEARCH/job_abort_checker.h"
#include "SEARCH/parked_indexes.h"
#include "SEARCH/results_writer.h"
#include "SEARCH/search_notification_handler.h"
#include "SEARCH/search_results.h"
#include "SEARCH/search_tree.h"
#include "SEARCH/searcher_index.h"

namespace {

std::atomic<int32_t> gLiveSearchers{0};

// Searchers alive: a handle is looked up here, never read before it is known.
lx::LiveSet& liveSearchers() {
  // Allocated once and never deleted, so that searchers destroyed while the process exits can
  // still take themselves off the set.
  static lx::LiveSet* live = new lx::LiveSet();
  return *live;
}

constexpr int32_t kErrNoFilesRetrieved = 122;
constexpr int32_t kQuestionSearchLimit = 161;

int pollJob(void* job) {
  auto* j = static_cast<lxhSearchJob*>(job);
  // The state is handed over by way of a local because a reference cannot bind to a field of a
  // packed record; the new value is written back below.
  int32_t answer = j->abortState;  // copied: the record is packed
  const int32_t r = lx::askCallbackAbort(j->pReportCallBack, j->pReportData, answer);
  j->abortState = answer;
  return r;
}

void logReportMessage(const lxhSearchJob& job, const ReportMessage& m) {
  if (!debugLogIsActive()) return;
  std::string line;
  switch (m.code) {
    case lxhReportSearchBegin:
      line = std::string("Starting search for ") + (job.request2 ? job.request2 : job.request);
      break;
    case lxhReportSearching:
      // word1 has two uses: 0 says that an index is being searched, another value is the number of
      // files searched so far. word3 carries the address of the name as an integer.
      line = std::string("Searching in ") + (m.word1 == 0 ? "index " : "file ") +
             (m.word3 ? reinterpret_cast<const char*>(m.word3) : "");
      if (m.word2 != 0)
        line += "       (Files to search: " + std::to_string(m.word2) + "  Files searched: " + std::to_string(m.word1) +
                ")";
      break;
    case lxhReportFound:
      line = std::string("Found: ") + (m.word3 ? reinterpret_cast<const char*>(m.word3) : "") + " " +
             std::to_string(m.word1) + " hits ";
      break;
    default: return;
  }
  debugLog(line.c_str());
}

}  // namespace

Searcher::Searcher(const SearchSettings& settings) {
  // Read only here, not again for each job. sendFound() may raise the limit, and a kept searcher
  // takes the raised value into its next job.
  searchLimit_ = settings.searchLimit;
  debugLogNumber("Searcher::Searcher count =", ++gLiveSearchers);
  liveSearchers().add(this);
}

Searcher::~Searcher() {
  // Leaving the set comes first, so that fromHandle() no longer finds this searcher while its
  // parts are being taken down.
  liveSearchers().remove(this);
  tag_ = 0;
  if (index_) {
    // A page may be reading through it.
    const SearcherIndex::Use use(*index_);
    index_->index().close(ixfAllFiles);
  }
  // The guard above refers to the index and has to be gone by now. This gives up only the
  // searcher's share: a result set that reads its records through the index keeps it alive.
  index_.reset();
  // The tree was given a plain pointer to the checker, so it goes before the checker does.
  tree_.reset();
  writer_.reset();
  checker_.reset();
  debugLogNumber("Searcher::~Searcher count =", --gLiveSearchers);
}

// Unknown handles and null give null, because the address is looked up before anything is read
// through it. The result is a plain pointer that does not keep the searcher alive, so the caller
// must see to it that nobody destroys it meanwhile.
Searcher* Searcher::fromHandle(void* handle) {
  if (!liveSearchers().contains(handle)) return nullptr;
  auto* s = static_cast<Searcher*>(handle);
  return s->tag_ == kTag ? s : nullptr;
}

int32_t Searcher::liveCount() { return gLiveSearchers.load(); }

TextDB& Searcher::index() { return sharedIndex()->index(); }

const std::shared_ptr<SearcherIndex>& Searcher::sharedIndex() {
  if (!index_) index_ = std::make_shared<SearcherIndex>();
  return index_;
}

CiteTable& Searcher::hitTable() {
  if (!hits_) hits_ = std::make_unique<CiteTable>();
  return *hits_;
}

RetrDocInfo& Searcher::foundRecord() {
  if (!found_) found_ = std::make_unique<RetrDocInfo>();
  return *found_;
}

int16_t Searcher::doSearchJob(lxhSearchJob& job, const SearchSettings& settings) {
  if (!job.searchHandle) {
    debugLog("Searcher::doSearchJob 1");
    auto searcher = std::make_unique<Searcher>(settings);
    // Must be set before the search starts: searchIndex() goes by it to look for a parked index,
    // and doSearch() to leave the result set unconnected to an index that is about to go.
    searcher->oneJob_ = true;
    debugLog("Searcher::doSearchJob 2");
    int16_t r = searcher->doSearch(job, settings);
    debugLog("Searcher::doSearchJob 3");
    return r;
  }
  debugLog("Searcher::doSearchJob -- using supplied searcher");
  Searcher* searcher = fromHandle(job.searchHandle);
  if (!searcher) return -1;
  return searcher->doSearch(job, settings);
}

int Searcher::checkAbortSlow() {
  // There is no checker before the first job, so there is nothing that could ask for a stop.
  if (!checker_) return 0;
  const int r = checker_->checkAbort();
  if (r && job_ && job_->abortState == -1) debugLog("Searcher::checkAbort -- abort requested");
  return r;
}

void Searcher::sendMessage(ReportMessage& message) {
  lxhSearchJob* job = job_;
  if (!job) return;
  if (debugLogIsActive()) logReportMessage(*job, message);
  const lxhReportCallback callback = job->pReportCallBack;
  // Without a callback the message has been logged and that is all; no poll follows either.
  if (!callback) return;
  callback(job->pReportData, &message);
  if (message.code != lxhReportJobEnd && checker_) {
    // A poll at once.
    checker_->callCount = checker_->pollInterval;
    // The answer is not needed here. The checker keeps it, and the next checkAbort() in the search
    // loops acts on it.
    checkAbortSlow();
  }
}

void Searcher::sendStatus(int32_t code, intptr_t word1, intptr_t word2, intptr_t word3) {
  ReportMessage m(code);
  m.word1 = word1;
  m.word2 = word2;
  m.word3 = word3;
  sendMessage(m);
}

int Searcher::parseRequest(const Alphabet& alphabet) {
  // Cleared before the parse, so a parse that fails never leaves a tree that looks ready for use.
  // Only beginSearch() sets it again, after success.
  treeUnused_ = false;
  // An existing tree has to be bound again even for the same request, since doSearch() has
  // replaced the checker and perhaps the job it pointed to.
  if (tree_)
    tree_->bind(job_, checker_.get(), alphabet);
  else
    tree_ = std::make_unique<SearchTree>(job_, checker_.get(), alphabet);
  // Comes after binding and before parsing, so that the tree works with the rules of the current
  // settings and not with a pointer from an earlier job.
  tree_->setStemmingRules(settings_.stemmingRules.get());
  return tree_->parse();
}

// The tree of the first parse can be given away once, because a search leaves its hits in the
// tree's terms. If three calls come with alphabets that parse alike, the first takes the tree from
// beginSearch() and the other two parse again, so the job parses three times in all.
int Searcher::parseForIndex(const Alphabet& alphabet) {
  if (treeUnused_ && tree_->parsesAlike(alphabet)) {
    treeUnused_ = false;
    debugLog("Searcher::parseForIndex -- the request parses alike");
    return 0;
  }
  return parseRequest(alphabet);
}

int Searcher::beginSearch() {
  debugLog("Searcher::beginSearch...");
  writer_ = std::make_unique<ResultsWriter>(job_, settings_);
  // Zeroed before the first return, so that a job refused here does not show the counts of an
  // earlier run.
  job_->fileCount = 0;
  job_->hitCount = 0;
  // A blank request is accepted as long as there are file conditions, which are then the whole
  // search.
  if (isBlank(job_->request2) && isBlank(job_->fileConditions)) return -1;
  ReportMessage begin(lxhReportSearchBegin);
  begin.word4 = reinterpret_cast<intptr_t>(job_);
  sendMessage(begin);
  // Parsing with the default alphabet comes before any index is touched, so a faulty request ends
  // the job at once.
  if (parseRequest(lx::defaultAlphabet()) != 0) return -1;
  treeUnused_ = true;
  debugLog("Searcher::beginSearch Done");
  return 0;
}

void Searcher::checkDiagnosticRequest() {
  const char* text = job_->request2 ? job_->request2 : "";
  while (*text == ' ') ++text;
  // Nothing to do unless the text begins with "kwz" in any case.
  static const char kPrefix[] = "kwz";
  // Stops at the first character that differs. The end of a shorter text differs from every letter
  // of the prefix, so nothing is read beyond it.
  for (int i = 0; i < 3; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != kPrefix[i]) return;
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const char* answer = nullptr;
  // Position 3 is within the string because the prefix matched. Only seven characters are
  // compared, so "KWZVersion 2" is answered too.
  if (lower.compare(3, 7, "version") == 0)
    answer = "Lexhound engine build 5255, " __DATE__ " " __TIME__;
  else if (lower.compare(3, 6, "notice") == 0)
    answer = "Lexhound engine. All rights reserved by its authors.";
  if (!answer) return;
  // The answer is delivered as a found document, with the text as its name and title. It passes
  // through writeFound() and so counts as a file, which also keeps the message about no files from
  // being sent.
  RetrDocInfo doc;
  doc.FileName.assign(answer);
  doc.Title.assign(answer);
  doc.ShortName.assign(answer);
  writeFound(doc);
}

int16_t Searcher::doSearch(lxhSearchJob& job, const SearchSettings& settings) {
  debugLog("Searcher::doSearch...");
  settings_ = settings;
  // Has to come before the parse in beginSearch(), which splits the request by these connector
  // words.
  ConnectorTable::useUserConnectors(settings_.connectors.c_str());
  checker_ = std::make_unique<JobAbortChecker>(&job, pollJob, job.errorHandler, job.timeoutSeconds);
  job_ = &job;
  treeUnused_ = false;
  faulted_ = false;
  // Watches the whole job, while searchIndex() has a watch of its own for each index. The job's
  // watch also spans those, so it is only consulted at the end if no index has reported a fault
  // already.
  const lx::FaultWatch faults;
  // From here on request2 is the text in use. This writes into the caller's record.
  if (!job.request2) job.request2 = job.request;
  label_.assign("Searcher::doSearch ");
  label_.append(job.request2, strnlen(job.request2, 256));
  // The label is a member so that its text outlives the push, and each return below has to pop it
  // again.
  theStateStack().push(label_.c_str());
  if (beginSearch() != 0) {
    theStateStack().pop();
    return -1;
  }
  checkDiagnosticRequest();
  if (job.action.searchIndexes) searchIndexes(job.indexesToSearch);
  if (job.action.searchFiles && checkAbort() == 0) searchFiles();
  sendStatus(lxhReportSearchEnd, 0, 0, 0);
  // The message is for a search that ran to its end without finding anything; a job that was
  // stopped does not get it.
  if (job.fileCount == 0 && checker_->checkAbort() == 0) {
    ErrorMessage message(kErrNoFilesRetrieved);
    message.report(job.errorHandler, true);
  }
  const int finished = writer_->finish();
  // A kept searcher's result set reads its records through the searcher's
  // index while the searcher is between jobs.
  if (CSearchResults* set = writer_->resultSet(); set && !oneJob_ && index_) set->readRecordsThrough(index_);
  // Sent after finish(), so the writer is done when the caller hears that the job has ended.
  sendStatus(lxhReportJobEnd, 0, 0, 0);
  theStateStack().pop();
  // What went wrong outside an index search is reported here.
  if (!faulted_ && reportJobFaults(faults, job.errorHandler, "") != 0) faulted_ = true;
  // Success takes three things: a document was found, the writer finished without error, and no
  // fault was seen. A job that found documents in one index still gives -1 if another was damaged.
  return job.fileCount > 0 && finished == 0 && !faulted_ ? 0 : -1;
}

bool Searcher::callbackSeesHits() const {
  return job_ && job_->pReportCallBack && !(job_->searchFlags & lxhSearchJob::lxhSearchDelayDocInfo);
}

bool Searcher::keepsHits() const { return (writer_ && writer_->isActive()) || callbackSeesHits(); }

// A callback that is handed items gets every found document, whatever its score, so the filter of
// the writer can save work only when there is no such callback.
bool Searcher::keepsOnlyKeptHits() const {
  return !callbackSeesHits() && writer_ && writer_->isActive() && writer_->filter() != nullptr;
}

bool Searcher::keepsHitsOf(int32_t score) const {
  return !keepsOnlyKeptHits() ? keepsHits() : writer_->wouldStore(score);
}

const BestNFilter* Searcher::keptHitsFilter() const { return keepsOnlyKeptHits() ? writer_->filter() : nullptr; }

void Searcher::searchIndexes(const char* indexes) {
  debugLog("Searcher::searchIndexes...");
  int16_t n = 0;
  // The list is a run of strings that ends with an empty one: for "A\0B\0\0" the step of length
  // plus one goes from A to B and then to the empty string. A null list searches nothing.
  for (const char* folder = indexes; folder && *folder; folder += std::strlen(folder) + 1, ++n) {
    if (checkAbort()) break;
    indexNumber_ = n;
    searchIndex(folder);
  }
  debugLog("Searcher::searchIndexes... Done");
}

void Searcher::searchIndex(const char* folder) {
  debugLog("Searcher::searchIndex");
  // Started for this index alone, so that a fault can be reported with the folder it came from.
  const lx::FaultWatch faults;
  // A searcher of one job leaves the index parked for the next one.
  std::unique_ptr<TextDB> parked = oneJob_ ? ParkedIndexes::take(folder) : nullptr;
  {
    // The kept index is the searcher's alone while it searches.
    std::optional<SearcherIndex::Use> use;
    // Also taken by a searcher of one job when no index was parked for the folder. The guard is
    // declared before the search and so is released after it.
    if (!parked) use.emplace(*sharedIndex());
    IndexSearch search(this, parked ? parked.get() : &index(), folder);
    if (search.prepare() == 0 && search.ready()) search.doSearch();
  }
  // The block above has ended, so the IndexSearch that pointed to this index is gone before the
  // index is handed on.
  if (parked) ParkedIndexes::give(std::move(parked));
  // Only ever set, never cleared here, so the remaining indexes are still searched but the job
  // fails in the end.
  if (reportJobFaults(faults, job_->errorHandler, folder) != 0) faulted_ = true;
  debugLogString("Searcher::searchIndex Done searching index", folder);
}

int Searcher::searchFiles() {
  debugLog("Searcher::searchFiles...");
  indexNumber_ = -1;
  // If no index has taken the first tree, this gets it without a second parse. The alphabet is the
  // one given to the scanner below, so that request and files are split into words alike.
  if (parseForIndex(lx::defaultAlphabet()) != 0 || !tree_) return -1;
  FileScanner::Settings settings;
  settings.alphabet = &lx::defaultAlphabet();
  settings.fields = settings_.textFields;
  settings.caseSensitive = settings_.caseSensitive;
  settings.accentSensitive = settings_.accentSensitive;
  settings.stemmingRules = settings_.stemmingRules.get();
  settings.indexedWordLength = settings_.indexedWordLength;
  settings.import = settings_.import;
  FileScanner scanner(this, *tree_, job_, settings);
  const int result = scanner.ready() ? scanner.run() : -1;
  debugLog("Searcher::searchFiles... Done");
  return result;
}

int32_t Searcher::writeFound(RetrDocInfo& doc) {
  debugLogString("Searcher::writeFound, filename =", doc.FileName.text());
  // The -1 of a file scan becomes 4294967295 in this unsigned field.
  doc.FoundBy = static_cast<uint32_t>(indexNumber_);
  writer_->add(doc);
  job_->hitCount += static_cast<int32_t>(doc.HitCount);
  // Counted before the document is reported, since sendFound() compares this number with the
  // search limit.
  job_->fileCount += 1;
  if (job_->searchFlags & lxhSearchJob::lxhSearchDelayDocInfo) {
    ReportMessage found(lxhReportFound);
    found.word1 = static_cast<intptr_t>(doc.HitCount);
    found.word3 = reinterpret_cast<intptr_t>(doc.FileName.text());
    found.word4 = reinterpret_cast<intptr_t>(doc.DisplayName.length() ? doc.DisplayName.text() : doc.FileName.text());
    sendMessage(found);
    return checkAbort() ? -1 : 0;
  }
  return sendFound(doc);
}

int32_t Searcher::sendFound(RetrDocInfo& doc) {
  if (job_->pReportCallBack) {
    // The found-document item, valid during the callback only.
    const bool withWords = (job_->searchFlags & lxhSearchJob::lxhSearchHitWords) != 0;
    const bool withDetails = (job_->searchFlags & lxhSearchJob::lxhSearchHitDetails) != 0;
    std::optional<StringList> words;
    // The list is made only on request, and it is declared outside this block because the handler
    // keeps using it until the callback has returned.
    if (withWords) {
      words.emplace(512);
      if (tree_) tree_->hitWords(*words);
    }
    SearchNotificationHandler handler(doc, indexNumber_, words ? &*words : nullptr, withDetails);
    lxhSearchNotificationItem& item = handler.item();
    if (debugLogIsActive()) {
      char address[32];
      std::snprintf(address, sizeof address, "%p", static_cast<void*>(&item));
      debugLogString("Search notification item handle:", address);
    }
    ReportMessage found(lxhReportFound);
    found.word1 = static_cast<intptr_t>(doc.HitCount);
    found.word2 = reinterpret_cast<intptr_t>(&item);
    found.word3 = reinterpret_cast<intptr_t>(doc.FileName.text());
    found.word4 = reinterpret_cast<intptr_t>(item.displayName);
    sendMessage(found);
  } else {
    // No callback to hand an item to (the search runs into a result set
    // or a file): the message is only logged.
    ReportMessage found(lxhReportFound);
    found.word1 = static_cast<intptr_t>(doc.HitCount);
    found.word3 = reinterpret_cast<intptr_t>(doc.FileName.text());
    sendMessage(found);
  }

  // The user is asked when the count reaches the limit, and choosing to go on doubles it: a limit
  // of 100 asks at 100, 200 and 400 documents. The count runs over all indexes and files of the
  // job.
  if (searchLimit_ > 0 && job_->fileCount >= searchLimit_) {
    ErrorMessage question(kQuestionSearchLimit, searchLimit_);
    if (question.askAndRecord(job_->errorHandler) != 0)
      checker_->answer = 1;
    else
      searchLimit_ *= 2;
  }
  // A stop chosen above was stored as the checker's answer, which takes this call off its quick
  // path, so the search ends with this document.
  return checkAbort() ? -1 : 0;
}
