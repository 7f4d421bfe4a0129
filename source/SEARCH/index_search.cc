#include "SEARCH/index_search.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "API/lxh_error_handler.h"
#include "API/lxh_job_records.h"
#include "API/lxh_report_codes.h"
#include "IMPORT/alphabet.h"
#include "INDEX/text_db.h"
#include "IO/index_info.h"
#include "IO/io_file.h"
#include "IO/key_file.h"
#include "IO/key_search.h"
#include "IO/reference_list.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/best_n_filter.h"
#include "SEARCH/file_constraint.h"
#include "SEARCH/job_abort_checker.h"
#include "SEARCH/search_evaluation.h"
#include "SEARCH/search_lexer.h"
#include "SEARCH/search_scoring.h"
#include "SEARCH/search_term.h"
#include "SEARCH/search_tree.h"
#include "SEARCH/searcher.h"
#include "SEARCH/word_matcher.h"
#include "SEARCH/word_ref_table.h"

namespace {

constexpr int32_t kErrNoIndex = 1;
constexpr int32_t kErrMemory = 112;
constexpr int32_t kErrMaxWords = 137;

// Each XFILTER node's document id: d when its set holds d, else 0.
void setConditionIds(SearchNode* n, int32_t d) {
  if (!n) return;
  if (n->kind == xnkXFILTER) {
    n->documentId = (d < n->documentSet.bitCount() && n->documentSet.test(d)) ? d : 0;
    return;
  }
  setConditionIds(n->left, d);
  setConditionIds(n->right, d);
}

// True when every word of the request that a found document holds takes
// part in its hits, so that counting its positions counts the hits: no AND
// below an OR, whose branch may fail while some of its words are there.
bool everyWordCounts(const SearchNode* n, bool belowOr = false) {
  if (!n) return true;
  if (n->kind == xnkAND && belowOr) return false;
  belowOr = belowOr || n->kind == xnkOR;
  return everyWordCounts(n->left, belowOr) && everyWordCounts(n->right, belowOr);
}

// The number of node n among the tree's terms, else -1.
int32_t termOf(const SearchTree& tree, const SearchNode* n) {
  for (int32_t i = 0; i < tree.termCount(); ++i)
    if (tree.term(i) == n) return i;
  return -1;
}

// The term number of a word node that is no noise word, else -1.
int32_t wordTermOf(const SearchTree& tree, const SearchNode* n) {
  if (!n || n->kind != xnkWORD || n->noise) return -1;
  return termOf(tree, n);
}

}  // namespace

IndexSearch::IndexSearch(Searcher* searcher, TextDB* index, const char* folder)
    : searcher_(searcher),
      index_(index),
      hits_(searcher->hitTable()),
      found_(searcher->foundRecord()),
      folder_(folder ? folder : "") {}

IndexSearch::~IndexSearch() = default;

int IndexSearch::open() {
  lxhSearchJob* job = searcher_->job();
  if (index_->openAt(folder_.c_str(), TextDB::kRead, ixfRefs | ixfInfo | ixfDocFile) != 0) {
    index_->reportOpenError(job->errorHandler, true);
    return -1;
  }
  indexName_ = index_->info().Name;
  if (index_->open(TextDB::kRead, ixfKeyFile) != 0) {
    ErrorMessage message(kErrNoIndex, folder_.c_str());
    message.report(job->errorHandler, true);
    return -1;
  }
  debugLog("IndexSearch::doSearch() 2");
  index_->open(TextDB::kRead, ixfNoise);
  searcher_->sendStatus(lxhReportSearching, 0, 0, reinterpret_cast<intptr_t>(indexName_.c_str()));
  return 0;
}

int IndexSearch::prepare() {
  if (open() != 0) return -1;
  if (searcher_->parseForIndex(index_->alphabet()) != 0) return -1;
  tree_ = searcher_->tree();
  root_ = tree_->root();
  const int32_t capacity = searcher_->settings().maxWordsToRetrieve;
  words_ = std::make_unique<WordRefTable>(searcher_->job(), index_->refs().file(), tree_->terms(),
                                          capacity > 0 ? capacity : WordRefTable::kDefaultCapacity, indexName_.c_str());
  if (!words_->ready()) {
    ErrorMessage message(kErrMemory);
    message.report(searcher_->job()->errorHandler, true);
    return -1;
  }
  ready_ = 1;
  return 0;
}

int32_t IndexSearch::lookupTerm(SearchNode* node, int32_t termNumber, AbortChecker* checker) {
  node->weight = 0;
  node->noise = 0;
  const char* text = node->text();
  if (!text || !*text) return 0;
  XString fieldWord(1024);
  if (std::strchr(text, lx::kFieldSeparator)) {
    XString word(1024), fieldName(256);
    splitFieldWord(text, word, fieldName);
    const int32_t id = index_->info().fields.getId(fieldName.text());
    debugLogNumber("Field search: id =", id);
    if (id < 0) return 0;  // a field the index does not know matches nothing
    makeFieldWord(fieldWord, word.text(), id);
    debugLogString("Encoded field search for:", fieldWord.text());
    text = fieldWord.text();
  }
  XString pattern(1024);
  index_->alphabet().mapRequestText(pattern, text);
  std::string p = pattern.text();
  // A quoted word keeps its opening quote (the tokenizer used up the
  // closing one): each quote is dropped where it stands.
  if (!p.empty() && p.front() == '"') p.erase(0, 1);
  if (!p.empty() && p.back() == '"') p.pop_back();
  bool noise = index_->noiseList().isNoise(p.c_str());
  debugLogString("Indexed Search -- looking up word", p.c_str());
  const SearchSettings& settings = searcher_->settings();
  WordMatcher matcher(settings.stemmingRules.get(), settings.indexedWordLength);
  KeySearch keys(&index_->keyFile(), checker, kkWord, matcher);
  int32_t found = 0;
  int64_t documents = 0;
  for (int32_t v = keys.findFirst(p.c_str()); v != -1; v = keys.findNext()) {
    if (checker && checker->checkAbort()) break;
    if (v == 0) {
      noise = true;
      continue;
    }
    ++found;
    documents += keys.wordInfo().docIdCount;
    debugLogString("    found:", keys.keyText().text());
    // A list holds each document's id and each position, a few bytes each.
    const int64_t listBytes =
        4 * static_cast<int64_t>(keys.wordInfo().docIdCount) + 2 * static_cast<int64_t>(keys.wordInfo().citeCount) + 16;
    if (words_->addWord(termNumber, v, keys.keyText().text(), listBytes) == -1) return -1;
  }
  if (found > 0 && node->expansionWord)
    node->weight = static_cast<int16_t>(
        termWeight(static_cast<int32_t>(index_->info().DocCount), static_cast<int32_t>(documents / found)));
  else if (found > 0)
    node->weight = 1;
  if (noise && found == 0) node->noise = 1;
  if (words_->count() >= words_->capacity()) {
    ErrorMessage message(kErrMaxWords, indexName_.c_str());
    message.report(searcher_->job()->errorHandler, true);
    return -1;
  }
  return words_->count();
}

int32_t IndexSearch::score(int32_t wordCount) {
  if (tree_->hasExpansionWords)
    return normalizedScore(root_, tree_->needsPositions, tree_->hasUserWeights, hits_, wordCount);
  if (tree_->hasUserWeights) return calcScore(root_, tree_->needsPositions, true, hits_);
  return hits_.getCount();
}

void IndexSearch::collectKeyDocuments(const char* pattern, BitSet& set) {
  const SearchSettings& settings = searcher_->settings();
  WordMatcher matcher(settings.stemmingRules.get(), settings.indexedWordLength);
  KeySearch keys(&index_->keyFile(), searcher_->abortChecker(), kkWord, matcher);
  IOFile buffer(512);
  if (buffer.attach(index_->refs().file()) != 0) return;
  RefReader reader;
  reader.attach(&buffer);
  for (int32_t v = keys.findFirst(pattern); v != -1; v = keys.findNext()) {
    if (v == 0) continue;
    reader.seek(v);
    for (int32_t id = reader.getId(); id != 0; id = reader.skipList())
      if (id < set.bitCount()) set.set(id);
  }
  buffer.close();
}

void IndexSearch::buildConditionSets(SearchNode* node) {
  if (!node) return;
  if (node->kind != xnkXFILTER) {
    buildConditionSets(node->left);
    buildConditionSets(node->right);
    return;
  }
  const int32_t docs = static_cast<int32_t>(index_->info().DocCount);
  node->documentSet.resize(docs + 20);
  node->documentSet.clearAll();
  if (!node->fileConstraints) return;
  BitSet scratch(docs + 1);
  if (!node->documentSet.valid() || !scratch.valid()) {
    debugLog("Out of memory allocating constraint set");
    ErrorMessage message(kErrMemory);
    message.report(searcher_->job()->errorHandler, true);
    return;
  }
  XString word(512), pattern(512);
  char op = '&';
  for (int32_t i = 0; node->fileConstraints->getEntry(i, &op, word); ++i) {
    constraintKeyPattern(pattern, word.text());
    scratch.clearAll();
    collectKeyDocuments(pattern.text(), scratch);
    BitSet part(docs + 20);
    for (int32_t id = 1; id <= docs; ++id)
      if (scratch.test(id)) part.set(id);
    if (op == '~') {
      part.invert();
      part.clear(0);
    }
    if (i == 0)
      node->documentSet.assign(part);
    else if (op == '|')
      node->documentSet.orWith(part);
    else
      node->documentSet.andWith(part);
  }
}

bool IndexSearch::documentSatisfiesConditions(const SearchNode* n, int32_t d) const {
  if (!n) return false;
  switch (n->kind) {
    case xnkXFILTER: return d < n->documentSet.bitCount() && n->documentSet.test(d);
    case xnkAND:
    case xnkCONTAINS:
    case xnkWITHIN:
    case xnkTO: return documentSatisfiesConditions(n->left, d) && documentSatisfiesConditions(n->right, d);
    case xnkOR: return documentSatisfiesConditions(n->left, d) || documentSatisfiesConditions(n->right, d);
    case xnkNOT: return !documentSatisfiesConditions(n->left ? n->left : n->right, d);
    default: return false;
  }
}

void IndexSearch::reportConditionDocuments() {
  const int32_t docs = static_cast<int32_t>(index_->info().DocCount);
  DocInfo record;
  for (int32_t d = 1; d <= docs; ++d) {
    if (searcher_->checkAbort()) break;
    if (!documentSet_.test(d)) continue;
    if (index_->getDocInfo(static_cast<uint32_t>(d), record, true) != 0 || record.isCancelled()) continue;
    found().clear();
    found().DocInfo::copy(record);
    found().DocId = static_cast<uint32_t>(d);
    found().FromIndexName.assign(indexName_.c_str());
    found().FromIndexPath.assign(folder_.c_str());
    if (searcher_->writeFound(found()) != 0) break;
  }
}

int IndexSearch::doSearch() {
  debugLog("IndexSearch::doSearch() 1");
  lxhSearchJob* job = searcher_->job();
  for (int32_t i = 0; i < tree_->termCount(); ++i)
    if (lookupTerm(tree_->term(i), i, searcher_->abortChecker()) == -1) return -1;
  root_ = pruneTree(root_);
  if (!root_) return 0;
  words_->initHeap();
  words_->skipsIn(static_cast<int32_t>(index_->info().DocCount));
  if (tree_->hasFileConditions) buildConditionSets(root_);
  debugLog("IndexSearch::doSearch() 3");
  conditionsOnly_ = evaluateConditionsOnly(root_) ? 1 : 0;
  if (conditionsOnly_) {
    const int32_t docs = static_cast<int32_t>(index_->info().DocCount);
    documentSet_.resize(docs + 20);
    documentSet_.clearAll();
    if (root_->kind == xnkXFILTER) {
      documentSet_.assign(root_->documentSet);
    } else {
      for (int32_t d = 1; d <= docs; ++d)
        if (documentSatisfiesConditions(root_, d)) documentSet_.set(d);
    }
  }
  debugLogNumber("NPO =", tree_->needsPositions);
  const bool readRecords =
      !(job->searchFlags & lxhSearchJob::lxhSearchNoDocInfo) &&
      (!(job->searchFlags & lxhSearchJob::lxhSearchDelayDocInfo) || index_->info().ObsoleteCount > 0);
  int32_t visited = 0;
  const bool hitDetails = (job->searchFlags & lxhSearchJob::lxhSearchHitDetails) != 0;
  // Nobody sees the hits, a document's score is its hit count, and its
  // hits are the positions of the words it holds: only the counts are
  // found.
  const bool counted = !tree_->needsPositions && !tree_->hasExpansionWords && !tree_->hasUserWeights && !hitDetails &&
                       everyWordCounts(root_);
  if (counted && !searcher_->keepsHits()) {
    visited = searchCounting(readRecords);
  } else if (counted && searcher_->keepsOnlyKeptHits()) {
    // A best-N filter decides by the score, which is the hit count: only
    // the documents it keeps need their hits.
    visited = searchCounting(readRecords, true);
  } else {
    visited = searchWithHits(readRecords, hitDetails);
  }
  debugLogNumber("IndexSearch::doSearch() 5, ec =", visited);
  if (conditionsOnly_) reportConditionDocuments();
  debugLog("IndexSearch::doSearch() 6");
  return 0;
}

bool IndexSearch::isDocumentId(int32_t d) {
  if (d >= 1 && static_cast<uint32_t>(d) <= index_->info().DocCount) return true;
  if (reportedBadId_) return false;
  reportedBadId_ = true;
  XString text(1024);
  text << "ERROR Reference file damaged -- document ";
  text.appendLong(d);
  text << " of " << folder_.c_str() << " lies beyond its ";
  text.appendULong(index_->info().DocCount);
  text << " documents";
  reportDamage(text.text());
  return false;
}

bool IndexSearch::prepareFound(int32_t d, bool readRecord) {
  found().clear();
  // The record is read straight into the found document (an index's
  // document file has none of the results-file fields).
  if (readRecord && index_->getDocInfo(static_cast<uint32_t>(d), found(), true) == 0) {
    if (found().isCancelled()) {
      debugLogString("Retrieved but cancelled --", found().FileName.text());
      return false;
    }
  } else {
    // Not read: only what the search knows, never another document's record.
    found().WordCount = 100000;
  }
  found().FromIndexName.assign(indexName_.c_str());
  found().FromIndexPath.assign(folder_.c_str());
  return true;
}

void IndexSearch::clearHits() {
  for (int32_t i = 0; i < tree_->termCount(); ++i) {
    CiteTable* list = tree_->term(i)->hitList;
    if (list && list->getCount() > 0) list->clear();
  }
  hits_.clear();
}

int32_t IndexSearch::searchCounting(bool readRecords, bool keptHits) {
  // Term nodes get their document id from the word table, and a node whose
  // id is not the current document's is not in it: ids only go down, so
  // nothing is reset per document. No hit list is filled.
  int32_t visited = 0;
  bool prepared = false;
  // One word or two, one index word each (of an AND, also with a few rare
  // words of either term beside them). Of an AND of two, the documents of
  // one word alone are passed over inside the word table, polled as the
  // loop polls; one word, or an OR of two, holds every document the table
  // stands at.
  bool pair = false, either = false;
  if (!conditionsOnly_ && !tree_->hasFileConditions && (root_->kind == xnkAND || root_->kind == xnkOR)) {
    const int32_t left = wordTermOf(*tree_, root_->left), right = wordTermOf(*tree_, root_->right);
    const bool words = left >= 0 && right >= 0;
    pair = words && root_->kind == xnkAND && words_->pairsWordsOf(left, right);
    either = words && root_->kind == xnkOR && words_->holdsOneWordOf(left, right);
  } else if (!conditionsOnly_ && !tree_->hasFileConditions) {
    const int32_t term = wordTermOf(*tree_, root_);
    either = term >= 0 && words_->holdsOneWordOf(term);
  }
  const auto stop = [this] { return searcher_->checkAbort() != 0; };
  // A found document handed on; false when the job stops there.
  const auto take = [&](int32_t d, int32_t hitCount) {
    if (!isDocumentId(d)) return true;
    if (readRecords || !prepared) {
      if (!prepareFound(d, readRecords)) return true;
      prepared = !readRecords;  // the same for every document not read
    }
    found().DocId = static_cast<uint32_t>(d);
    found().HitCount = static_cast<uint32_t>(hitCount);
    found().Score = static_cast<uint32_t>(hitCount);
    return searcher_->writeFound(found()) == 0;
  };
  // A document whose hits the word table has read into the term nodes,
  // with them (test), or into the hit table.
  const auto takeHits = [&](int32_t d, bool test) {
    if (test) documentTest(root_, d, &hits_);
    prepared = false;  // the next document's record starts without these hits
    if (!prepareFound(d, readRecords)) return true;
    found().DocId = static_cast<uint32_t>(d);
    found().hits.copy(hits_);
    found().HitCount = found().Score = static_cast<uint32_t>(hits_.getCount());
    return searcher_->writeFound(found()) == 0;
  };
  // The document the word table stands at, counted; with keptHits read
  // with its hits when the results would keep it, as searchWithHits reads
  // it.
  const auto takeCounted = [&](int32_t d) {
    int32_t count = 0;
    if (!keptHits) return take(d, words_->advanceCounting());
    if (!isDocumentId(d)) {  // its positions are not used either
      words_->advance(true, nullptr);
      return true;
    }
    if (words_->countInPlace(count) && !searcher_->keepsHitsOf(count)) {
      words_->passCounted();
      return take(d, count);
    }
    clearHits();  // of the document read before, or of an earlier search
    words_->advance(false, nullptr);
    return takeHits(d, true);
  };
  // With a best-N filter and no records to read: see searchBest.
  const BestNFilter* filter = keptHits && !readRecords && !conditionsOnly_ && !tree_->hasFileConditions
                                  ? searcher_->keptHitsFilter()
                                  : nullptr;
  if (filter) return searchBest(*filter, pair, either, take, takeHits);
  if (either && words_->count() == 1 && !keptHits) {
    // One word: its documents and their counts taken a run at a time.
    constexpr int32_t kRun = 64;
    int32_t ids[kRun], counts[kRun];
    int32_t n = 0, at = 0;
    while (searcher_->checkAbort() == 0) {
      if (at == n) {
        n = words_->countRunOfOne(ids, counts, kRun);
        at = 0;
        if (n == 0) break;
      }
      ++visited;
      if (!take(ids[at], counts[at])) break;
      ++at;
    }
    return visited;
  }
  if (either && words_->count() == 2 && !keptHits) {
    // An OR of two words: each document either stands at, counted there.
    while (searcher_->checkAbort() == 0) {
      int32_t hitCount = 0;
      const int32_t d = words_->topOfEither(hitCount);
      if (d == 0) break;
      ++visited;
      if (!take(d, hitCount)) break;
    }
    return visited;
  }
  // Documents that one entry alone stands at show the tree the same terms:
  // a run of them is found or passed over as a whole (where the entry's
  // block holds it), polled as the loop polls. A document whose hits are
  // kept is then taken alone.
  const bool runs = !pair && !conditionsOnly_ && !tree_->hasFileConditions;
  bool alone = false;
  int32_t most = kFirstRun;  // grows while runs are taken whole
  while (searcher_->checkAbort() == 0) {
    if (runs && !alone) {
      bool stopped = false, whole = false;
      const int32_t k =
          eachOfLeaderRun(most, either, stopped, whole, [&](int32_t, int32_t id, int32_t count, bool holds) {
            if (holds && keptHits && searcher_->keepsHitsOf(count) && isDocumentId(id)) return false;
            ++visited;
            if (holds && !take(id, count)) stopped = true;
            return !stopped;
          });
      if (stopped) break;
      if (k >= 0) {
        alone = !whole;
        continue;
      }
    }
    alone = false;
    int32_t d = -1;
    if (pair) {
      d = words_->topOfBoth(stop, visited);
      if (d == 0) break;
    }
    if (d < 0) {
      d = words_->top();
      if (d == 0) break;
      ++visited;
      if (conditionsOnly_ && d < documentSet_.bitCount()) documentSet_.clear(d);
      if (tree_->hasFileConditions) setConditionIds(root_, d);
      if (!either && !documentTest(root_, d, nullptr)) {
        words_->advance(true, nullptr);
        continue;
      }
    }
    if (!takeCounted(d)) break;
  }
  return visited;
}

namespace {

// A best-N search in two passes: every document found is counted and
// tried on a copy of the filter, the places of those the filter would keep
// at the time saved (note); then each is handed on in turn, read again
// with its hits only when the filter keeps it at the end (replay). The
// filter meets the same scores in the same order, so it keeps the same
// ones.
class TwoPasses {
 public:
  explicit TwoPasses(const BestNFilter& filter) : trial_(filter) {}
  std::vector<WordRefTable::Saved>& places() { return places_; }
  // The document just counted; its places are those saved from first on.
  void note(int32_t d, int32_t count, size_t first) {
    counted_.push_back(Counted{d, count, first, places_.size() - first});
    if (!trial_.add(count, static_cast<int32_t>(counted_.size() - 1))) {
      places_.resize(first);
      counted_.back().places = 0;
    }
  }
  // Whether a document of this score, counted next, would be kept now.
  bool wouldKeep(int32_t count) const { return trial_.wouldKeep(count); }
  // take(d, count) for a document counted only, readKept(saved, n, d) for
  // one the filter keeps: each false when the job stops there. After a
  // first pass that was stopped, every document it counted is handed on,
  // as a single pass would have handed them on before it stopped.
  template <typename Take, typename ReadKept>
  void replay(bool stopped, Take&& take, ReadKept&& readKept) {
    std::vector<int32_t> held;
    trial_.heldIds(held);
    std::vector<uint8_t> kept(counted_.size(), 0);
    for (int32_t i : held) kept[static_cast<size_t>(i)] = 1;
    for (size_t i = 0; i < counted_.size(); ++i) {
      const Counted& c = counted_[i];
      const bool on = !kept[i] || c.places == 0 ? take(c.id, c.count) : readKept(&places_[c.first], c.places, c.id);
      if (!on && !stopped) return;
    }
  }

 private:
  struct Counted {
    int32_t id;
    int32_t count;
    size_t first;   // its places, while it may be kept
    size_t places;  // how many
  };
  std::vector<Counted> counted_;
  std::vector<WordRefTable::Saved> places_;
  BestNFilter::Trial trial_;
};

}  // namespace

template <typename Take, typename TakeHits>
int32_t IndexSearch::searchBest(const BestNFilter& filter, bool pair, bool either, Take&& take, TakeHits&& takeHits) {
  TwoPasses passes(filter);
  std::vector<WordRefTable::Saved>& places = passes.places();
  const auto stop = [this] { return searcher_->checkAbort() != 0; };
  int32_t visited = 0;
  int32_t most = kFirstRun;
  bool stopped = false;
  while (!(stopped = searcher_->checkAbort() != 0)) {
    if (!pair) {
      bool whole = false;
      const int32_t k =
          eachOfLeaderRun(most, either, stopped, whole, [&](int32_t i, int32_t id, int32_t count, bool holds) {
            ++visited;
            if (!holds || !isDocumentId(id)) return true;
            const size_t first = places.size();
            if (passes.wouldKeep(count)) words_->saveRun(i, places);
            passes.note(id, count, first);
            return true;
          });
      if (stopped) break;
      if (k >= 0) continue;
    }
    int32_t d = -1;
    if (pair) {
      d = words_->topOfBoth(stop, visited);
      if (d == 0) {
        stopped = stopSeen();
        break;
      }
    }
    if (d < 0) {
      d = words_->top();
      if (d == 0) break;
      ++visited;
      if (!either && !documentTest(root_, d, nullptr)) {
        words_->advance(true, nullptr);
        continue;
      }
    }
    if (!isDocumentId(d)) {  // its positions are not used either
      words_->advance(true, nullptr);
      continue;
    }
    // Its places are saved only when the filter may keep it.
    const size_t first = places.size();
    int32_t count = 0;
    if (words_->countViewed(count)) {
      if (passes.wouldKeep(count)) words_->saveTop(places);
      words_->passCounted();
    } else {
      words_->saveTop(places);
      count = words_->advanceCounting();
    }
    passes.note(d, count, first);
  }
  // An AND of two words' hits are all their positions there.
  const int32_t left = pair ? termOf(*tree_, root_->left) : -1;
  const int32_t right = pair ? termOf(*tree_, root_->right) : -1;
  passes.replay(stopped, take, [&](const WordRefTable::Saved* saved, size_t n, int32_t d) {
    clearHits();
    if (pair) {
      words_->readSavedUnion(saved, n, left, right, hits_);
      return takeHits(d, false);
    }
    words_->readSaved(saved, n, d);
    return takeHits(d, true);
  });
  return visited;
}

bool IndexSearch::stopSeen() const {
  const JobAbortChecker* checker = searcher_->abortChecker();
  return checker != nullptr && (checker->answer != 0 || checker->timedOut != 0);
}

template <typename Each>
int32_t IndexSearch::eachOfLeaderRun(int32_t& most, bool either, bool& stopped, bool& whole, Each&& each) {
  const int32_t n = words_->viewLeaderRun(most);
  if (n == 0) return -1;
  const int32_t* ids = words_->runIds();
  const int32_t* counts = words_->runCounts();
  const bool holds = either || documentTest(root_, ids[0], nullptr);
  // Every document the entry alone stands at shows the tree the same terms:
  // where it does not hold and the entry's list has a mark near the next
  // other entry's document, the entry starts again from there.
  if (!holds && words_->skipLeader()) {
    whole = true;
    most = std::min(2 * most, WordRefTable::kRun);
    return n;
  }
  int32_t k = 0;
  for (; k < n; ++k) {
    if (k > 0 && searcher_->checkAbort() != 0) {
      stopped = true;
      break;
    }
    if (!each(k, ids[k], counts[k], holds)) break;
  }
  if (k > 0) words_->passLeaderRun(k);
  whole = k == n;
  most = whole ? std::min(2 * most, WordRefTable::kRun) : kFirstRun;
  return k;
}

int32_t IndexSearch::passRunNotHeld(int32_t& most, int32_t& visited, bool& stopped) {
  bool held = false, whole = false;
  const int32_t k = eachOfLeaderRun(most, false, stopped, whole, [&](int32_t, int32_t id, int32_t, bool holds) {
    if (holds) {
      held = true;
      return false;
    }
    if (isDocumentId(id)) ++visited;
    return true;
  });
  if (k < 0) return 0;
  return held ? -1 : k;
}

int32_t IndexSearch::searchBestPhrase(const BestNFilter& filter, const std::vector<int32_t>& phrase, bool all) {
  TwoPasses passes(filter);
  std::vector<WordRefTable::Saved>& places = passes.places();
  const auto stop = [this] { return searcher_->checkAbort() != 0; };
  Walk walk;
  walk.runs = !all;
  bool stopped = false;
  while (!(stopped = searcher_->checkAbort() != 0)) {
    const int32_t d = stepToHeld(all, walk, stop);
    if (d < 0) continue;
    if (d == 0) {
      stopped = stopSeen();
      break;
    }
    int32_t hitCount = 0;
    const size_t first = places.size();
    words_->saveTop(places);
    bool match;
    if (words_->countPhrase(phrase, hitCount, false)) {
      words_->passPhrase();
      match = hitCount > 0;
    } else {
      clearHits();
      words_->advance(false, nullptr);
      match = evaluatePositions(root_, hits_, d, hitCount);
    }
    if (match) {
      passes.note(d, hitCount, first);
    } else {
      places.resize(first);
    }
  }
  bool prepared = false;
  passes.replay(
      stopped,
      [&](int32_t d, int32_t count) {
        if (!prepared) {
          if (!prepareFound(d, false)) return true;
          prepared = true;
        }
        found().DocId = static_cast<uint32_t>(d);
        found().HitCount = found().Score = static_cast<uint32_t>(count);
        return searcher_->writeFound(found()) == 0;
      },
      [&](const WordRefTable::Saved* saved, size_t n, int32_t d) {
        clearHits();
        words_->readSaved(saved, n, d);
        int32_t hitCount = 0;
        if (!evaluatePositions(root_, hits_, d, hitCount)) return true;
        prepared = false;
        if (!prepareFound(d, false)) return true;
        found().DocId = static_cast<uint32_t>(d);
        found().hits.copy(hits_);
        found().HitCount = static_cast<uint32_t>(hitCount);
        found().Score = static_cast<uint32_t>(score(static_cast<int32_t>(found().WordCount)));
        return searcher_->writeFound(found()) == 0;
      });
  return walk.visited;
}

template <typename Stop>
int32_t IndexSearch::stepToHeld(bool all, Walk& walk, Stop&& stop) {
  if (walk.runs && !walk.alone) {
    const int32_t n = passRunNotHeld(walk.most, walk.visited, walk.stopped);
    if (walk.stopped) return 0;
    if (n > 0) return -1;
    // The first of them is taken alone.
    walk.alone = n < 0;
  } else {
    walk.alone = false;
  }
  const int32_t d = all ? words_->topOfAll(stop, walk.visited) : words_->top();
  if (d == 0) return 0;
  // Its positions are not used either.
  if (!isDocumentId(d)) {
    words_->advance(true, nullptr);
    return -1;
  }
  if (!all) {
    ++walk.visited;
    if (conditionsOnly_ && d < documentSet_.bitCount()) documentSet_.clear(d);
    if (tree_->hasFileConditions) setConditionIds(root_, d);
    if (!documentTest(root_, d, nullptr)) {
      words_->advance(true, nullptr);
      return -1;
    }
  }
  return d;
}

int32_t IndexSearch::searchWithHits(bool readRecords, bool withDetails) {
  DStringList details;
  DStringList* hitDetails = withDetails ? &details : nullptr;
  // Hits go to the results: each document's are copied. Else nobody sees
  // them and only the count and score are handed on.
  const bool keepHits = searcher_->keepsHits();
  // Nor are the positions needed for the score when it is the hit count.
  const bool positionsWanted = keepHits || tree_->hasExpansionWords || tree_->hasUserWeights;
  // Only the documents a best-N filter keeps need their hits, and the score
  // is the hit count: the others are only counted.
  const bool keptOnly =
      keepHits && searcher_->keepsOnlyKeptHits() && !tree_->hasExpansionWords && !tree_->hasUserWeights && !withDetails;
  bool prepared = false;
  // A request that is one phrase of words, only counted: its words' lists
  // are compared where they lie (the terms of its words, the last first).
  std::vector<int32_t> phrase;
  if ((!positionsWanted || keptOnly) && !withDetails && root_->kind == xnkPHRASE) {
    for (SearchNode* n = root_; n; n = n->left) {
      const int32_t term = termOf(*tree_, n);
      if (n->kind != xnkPHRASE || n->noise || !n->hitList || term < 0) {
        phrase.clear();
        break;
      }
      phrase.push_back(term);
    }
    if (static_cast<int32_t>(phrase.size()) != root_->phraseLength) phrase.clear();
  }
  // Such a phrase with an index word for each of its words, one each: the
  // documents without all of them are passed over in the word table, each
  // polled as the loop polls.
  const bool all =
      !phrase.empty() && !conditionsOnly_ && !tree_->hasFileConditions && words_->holdsOneWordOfEach(phrase);
  // Such a phrase kept by a best-N filter, no records read: see
  // searchBestPhrase.
  const BestNFilter* filter = keptOnly && !phrase.empty() && !readRecords && !conditionsOnly_ &&
                                      !tree_->hasFileConditions
                                  ? searcher_->keptHitsFilter()
                                  : nullptr;
  if (filter) return searchBestPhrase(*filter, phrase, all);
  const auto stop = [this] { return searcher_->checkAbort() != 0; };
  // Only the term nodes' hit lists carry over from one document to the
  // next: the evaluation sets every state it reads, and a term node's id,
  // set by the word table, is above every later document's. The lists
  // change only once a document's lists are read.
  bool filled = true;
  // A run of documents that one entry alone stands at and the tree does
  // not hold in is passed over as a whole.
  Walk walk;
  walk.runs = !all && !conditionsOnly_ && !tree_->hasFileConditions;
  while (searcher_->checkAbort() == 0) {
    if (filled) {
      details.clear();
      clearHits();
      filled = false;
    }
    const int32_t d = stepToHeld(all, walk, stop);
    if (d < 0) continue;
    if (d == 0) break;
    int32_t hitCount = 0;
    bool match;
    bool withHits = keepHits;  // this document's hits are kept
    if (!phrase.empty() && words_->countPhrase(phrase, hitCount, !keptOnly)) {
      match = hitCount > 0;
      if (keptOnly) {
        withHits = match && searcher_->keepsHitsOf(hitCount);
        if (withHits) {
          filled = true;
          words_->advance(false, hitDetails);
          match = evaluatePositions(root_, hits_, d, hitCount);
        } else {
          words_->passPhrase();
        }
      }
    } else {
      filled = true;
      words_->advance(false, hitDetails);
      if (tree_->needsPositions && !positionsWanted) {
        match = countPositions(root_, d, hitCount);
      } else if (tree_->needsPositions) {
        match = evaluatePositions(root_, hits_, d, hitCount);
      } else {
        match = documentTest(root_, d, &hits_);
        hitCount = hits_.getCount();
      }
    }
    if (!match) continue;
    if (readRecords || withHits || !prepared) {
      if (!prepareFound(d, readRecords)) continue;
      // Without records or hits to keep, the next document needs nothing
      // of this one cleared.
      prepared = !readRecords && !withHits;
    }
    found().DocId = static_cast<uint32_t>(d);
    if (withHits) found().hits.copy(hits_);
    found().HitCount = static_cast<uint32_t>(hitCount);
    // A document only counted has its hit count as its score.
    const bool onlyCounted = keptOnly && !withHits;
    found().Score = static_cast<uint32_t>(
        positionsWanted && !onlyCounted ? score(static_cast<int32_t>(found().WordCount)) : hitCount);
    if (hitDetails) found().HitDetails = details;
    if (searcher_->writeFound(found()) != 0) break;
  }
  return walk.visited;
}
