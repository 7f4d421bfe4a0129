// IndexSearch: one index searched for the request. Each term's index words
// are looked up in the key file, their document lists merged through the
// word reference table, and every document that passes the tree's tests
// goes with its hits and score to Searcher::writeFound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "INDEX/doc_info.h"
#include "IO/cite_table.h"
#include "OBJECTS/bit_set.h"

class BestNFilter;
class SearchNode;
class SearchTree;
class Searcher;
class TextDB;
class WordRefTable;
class AbortChecker;

class IndexSearch {
 public:
  IndexSearch(Searcher* searcher, TextDB* index, const char* folder);
  ~IndexSearch();
  IndexSearch(const IndexSearch&) = delete;
  IndexSearch& operator=(const IndexSearch&) = delete;

  // Opens the index (message 2003), parses the request with its alphabet
  // and makes the word table. 0 or -1.
  int prepare();
  // 0, or -1 when a term lookup failed.
  int doSearch();
  bool ready() const { return ready_ != 0; }

 private:
  int open();
  // Looks the term's words up in the key file; their count, or -1.
  int32_t lookupTerm(SearchNode* node, int32_t termNumber, AbortChecker* checker);
  int32_t score(int32_t wordCount);
  // Each XFILTER node's set of documents that pass its conditions.
  void buildConditionSets(SearchNode* node);
  // Every document id of the lists of the keys that match pattern, into set.
  void collectKeyDocuments(const char* pattern, BitSet& set);
  bool documentSatisfiesConditions(const SearchNode* node, int32_t d) const;
  void reportConditionDocuments();
  // The document loop: every document with its hits, or (nobody seeing
  // them) with its hit count alone, or with keptHits the count alone of
  // every document the results do not keep. All answer the documents
  // visited.
  int32_t searchWithHits(bool readRecords, bool withDetails);
  int32_t searchCounting(bool readRecords, bool keptHits = false);
  // searchCounting with filter deciding which documents keep their hits
  // and no records read, in two passes: every document found is counted
  // and tried on a copy of the filter, the places of those it would keep
  // at the time saved; then each is handed on in turn (take), read again
  // with its hits (takeHits) only when the filter keeps it at the end.
  // pair and either as searchCounting has them. The documents visited.
  template <typename Take, typename TakeHits>
  int32_t searchBest(const BestNFilter& filter, bool pair, bool either, Take&& take, TakeHits&& takeHits);
  // searchWithHits for a request that is one phrase of words (the terms of
  // phrase, the last word first; all: one entry each), filter deciding
  // which documents keep their hits and no records read: in two passes as
  // searchBest. The documents visited.
  int32_t searchBestPhrase(const BestNFilter& filter, const std::vector<int32_t>& phrase, bool all);
  // A run of documents one entry alone stands at (viewLeaderRun, up to
  // most): each(i, id, count, holds) for each in turn, holds telling
  // whether the tree holds in them (either: it does), polled as the loop
  // polls (stopped when asked to stop), until each answers false (that
  // document not passed over). How many were passed over, -1 when there
  // is no such run; whole when all were. most grows while runs are passed
  // whole, and starts again else. A run the tree does not hold in may be
  // passed together with the entry's further documents above the next
  // other entry's (WordRefTable::skipLeader); those are not handed to
  // each.
  template <typename Each>
  int32_t eachOfLeaderRun(int32_t& most, bool either, bool& stopped, bool& whole, Each&& each);
  // A run of documents one entry alone stands at (viewLeaderRun, up to
  // most) that the tree does not hold in, passed over as a whole, polled
  // as the loop polls (stopped when asked to stop), the good ids among
  // them counted as visited: how many were passed. 0 when there is no
  // such run, -1 when the tree holds in them (nothing moved). most grows
  // while runs are passed, and starts again when the tree holds.
  int32_t passRunNotHeld(int32_t& most, int32_t& visited, bool& stopped);
  // Documents viewed at first in a run of one entry: a run that ends at
  // once (a document whose hits are read) costs little more than one.
  static constexpr int32_t kFirstRun = 4;
  // A walk of searchWithHits over the documents the tree may hold in.
  struct Walk {
    bool runs = false;   // runs of one entry are passed over where the tree does not hold
    bool alone = false;  // the next document is taken alone
    bool stopped = false;
    int32_t most = kFirstRun;  // documents of the next run viewed
    int32_t visited = 0;
  };
  // One step of it, polled by the caller: the next document the tree
  // holds in, -1 when a document or a run was passed over, 0 at the end
  // (walk.stopped when asked to stop). all: topOfAll finds the documents.
  template <typename Stop>
  int32_t stepToHeld(bool all, Walk& walk, Stop&& stop);
  // The job was asked to stop (or ran out of time), without a new poll.
  bool stopSeen() const;
  // The term nodes' hit lists and the hit table emptied for a document.
  void clearHits();
  // Clears the found document and fills what every document reported
  // needs: its record when readRecord (false for a cancelled one), else
  // only what the search knows, and the index's name and folder.
  bool prepareFound(int32_t d, bool readRecord);
  // Whether d can be a document of the index: an id of a damaged reference
  // list beyond the document count is reported (once) and passed over.
  bool isDocumentId(int32_t d);

  int32_t ready_ = 0;
  Searcher* searcher_;          // not owned
  SearchTree* tree_ = nullptr;  // the searcher's tree
  SearchNode* root_ = nullptr;  // after pruning
  TextDB* index_;               // the searcher's
  BitSet documentSet_;          // documents of a conditions-only request
  int32_t conditionsOnly_ = 0;  // file conditions alone decide
  bool reportedBadId_ = false;  // a document id beyond the count was reported
  CiteTable& hits_;             // the current document's hit positions (the searcher's)
  // The record handed to writeFound: the searcher's, cleared before each use.
  RetrDocInfo& found() { return found_; }
  RetrDocInfo& found_;
  std::unique_ptr<WordRefTable> words_;  // the matched words
  std::string indexName_ = "?????";      // the index's own name once open
  std::string folder_;                   // from the job's list
};
