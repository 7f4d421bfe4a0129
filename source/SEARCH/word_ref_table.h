// WordRefTable: the document lists of every index word that a request's
// terms matched, read together through one heap of readers. Reference
// lists hold their documents in descending id order, so the heap keeps the
// largest current id on top and the documents of all words are visited in
// one descending pass: a document that two words share is reached by both
// readers at once. Up to four readers are simply compared instead.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IO/cite_table.h"
#include "IO/generic_cache.h"
#include "IO/io_file.h"
#include "IO/reference_list.h"
#include "SEARCH/search_tree.h"

class DStringList;
class File;
class SearchNode;
struct lxhSearchJob;

class WordRefTable {
 public:
  static constexpr int32_t kDefaultCapacity = 500;
  static constexpr int32_t kMinCapacity = 100;

  // references: the index's open reference file, shared by every reader.
  // terms: the tree's term array (term numbers index it). capacity below
  // 100 becomes 100.
  WordRefTable(lxhSearchJob* job, File* references, SearchNode* const* terms, int32_t capacity, const char* indexName);
  ~WordRefTable();
  WordRefTable(const WordRefTable&) = delete;
  WordRefTable& operator=(const WordRefTable&) = delete;

  // One more word of term termNumber whose list starts at reference. 0;
  // -1 when the table is full (message 137 posted and recorded) or no
  // reader could be made. listBytes: about how long the list is (0 not
  // known); a short list gets a small buffer, so that the many words of a
  // wildcard read no more than they need.
  int32_t addWord(int32_t termNumber, int32_t reference, const char* word, int64_t listBytes = 0);
  // The reading buffer for a list of about listBytes bytes.
  static int32_t bufferSizeFor(int64_t listBytes);
  // Every entry reads its first document id; those with one join the heap.
  void initHeap();
  // The largest document id any entry stands at (0 when none is left); the
  // term nodes of the entries standing there get it as their document id.
  int32_t top();
  // Moves every entry standing at the top document on: with skip its
  // positions are passed over, else ORed into its term node's hit list
  // (and, with hitDetails, the line "<word>, <hits>" added).
  void advance(bool skip, DStringList* hitDetails);
  // True when the one entry there is is of term a.
  bool holdsOneWordOf(int32_t a) const { return entries_.size() == 1 && entries_[0]->termNumber == a; }
  // True when there are two entries, one of term a and one of term b
  // (a != b).
  bool holdsOneWordOf(int32_t a, int32_t b) const {
    if (a == b || entries_.size() != 2) return false;
    const int32_t t0 = entries_[0]->termNumber, t1 = entries_[1]->termNumber;
    return (t0 == a && t1 == b) || (t0 == b && t1 == a);
  }
  // True when every entry holds a word of term a or of term b (a != b),
  // each term one: then topOfBoth walks those two. With more entries
  // (up to kPairEntries), each term's longest list is walked and the
  // others must be short (a term's few rare variants).
  bool pairsWordsOf(int32_t a, int32_t b);
  // The two entries of an AND whose terms a document needs both of (the
  // two there are, or those pairsWordsOf chose): top, with each document
  // only one entry stands at passed over as advance(true) passes it, and
  // stop asked before each next document (a true answer ends it); visited
  // counts the documents. The first document both stand at, or 0 at the
  // end of all lists or at a stop; -1 when the next document lies at or
  // below one of the other entries' (top takes that one, the heap whole).
  template <typename Stop>
  int32_t topOfBoth(Stop&& stop, int32_t& visited) {
    atTop_.clear();
    if (!ready_) return 0;
    if (pair_[1] < 0 && entries_.size() == 2) pair_[1] = 1;
    if (pair_[1] < 0) return 0;
    Entry& a = *entries_[static_cast<size_t>(pair_[0])];
    Entry& b = *entries_[static_cast<size_t>(pair_[1])];
    // No other entry stands above floor: there the two alone decide.
    int32_t floor = 0;
    if (entries_.size() > 2) {
      for (size_t n = 0; n < entries_.size(); ++n)
        if (static_cast<int32_t>(n) != pair_[0] && static_cast<int32_t>(n) != pair_[1])
          floor = std::max(floor, entries_[n]->currentDoc);
    }
    for (;;) {
      const int32_t x = a.currentDoc, y = b.currentDoc;
      if (x == y && x > floor) {
        ++visited;
        atTop_.push_back(pair_[0]);
        atTop_.push_back(pair_[1]);
        if (terms_ && terms_[a.termNumber]) terms_[a.termNumber]->documentId = x;
        if (terms_ && terms_[b.termNumber]) terms_[b.termNumber]->documentId = x;
        return x;
      }
      if (x <= floor && y <= floor) {
        if (floor == 0) return 0;
        if (entries_.size() > kFewEntries) rebuildHeap();  // the two moved outside it
        return -1;
      }
      ++visited;
      Entry& high = x > y ? a : b;
      if (terms_ && terms_[high.termNumber]) terms_[high.termNumber]->documentId = high.currentDoc;
      passAbove(high, std::max(x > y ? y : x, floor));
      if (stop()) return 0;
    }
  }
  // True when there are at most four entries, one of each of terms, all
  // of them different.
  bool holdsOneWordOfEach(const std::vector<int32_t>& terms) const;
  // Those entries, as a phrase of their terms takes them: topOfBoth for
  // all of them. The first document every entry stands at (the term
  // nodes get it as their document id), or 0 at the end of the lists or
  // at a stop.
  template <typename Stop>
  int32_t topOfAll(Stop&& stop, int32_t& visited) {
    atTop_.clear();
    if (!ready_ || entries_.empty() || entries_.size() > kFewEntries) return 0;
    for (;;) {
      int32_t high = 0, low = entries_[0]->currentDoc;
      for (const auto& e : entries_) {
        if (e->currentDoc > high) high = e->currentDoc;
        if (e->currentDoc < low) low = e->currentDoc;
      }
      if (high == 0) return 0;
      ++visited;
      for (size_t n = 0; n < entries_.size(); ++n) {
        Entry& e = *entries_[n];
        if (e.currentDoc != high) continue;
        if (terms_ && terms_[e.termNumber]) terms_[e.termNumber]->documentId = high;
        if (low == high) {
          atTop_.push_back(static_cast<int32_t>(n));
        } else {
          passAbove(e, low);
        }
      }
      if (low == high) return high;
      if (stop()) return 0;
    }
  }
  // Moves every entry standing at the top document on, as advance does
  // without hit lists, and answers how many distinct positions they hold
  // there. One entry's count comes from its list without decoding it; two
  // lists are compared where they lie; more are decoded and merged.
  int32_t advanceCounting();
  // The count advanceCounting gives for the entries at the top document
  // when their lists can be viewed where they lie (whole or in pieces),
  // with nothing moved yet: then either passCounted moves them on as
  // advanceCounting would, or advance reads them. False when they cannot.
  bool countInPlace(int32_t& count);
  // countInPlace for one or two entries, their lists viewed and counted as
  // advanceCounting views and counts them; false when it would read them.
  bool countViewed(int32_t& count);
  void passCounted();
  // The two entries there are, as an OR of their terms takes them: the
  // next document either stands at (0 at the end), its count in count and
  // both moved on, as top and advanceCounting give them.
  int32_t topOfEither(int32_t& count);
  // The one entry there is: the documents it stands at from here on, up to
  // most of them (most > 0), with their position counts, as top and
  // advanceCounting give them one by one; how many, 0 at the end.
  int32_t countRunOfOne(int32_t* ids, int32_t* counts, int32_t most);
  // A phrase whose words are the terms chain[0..n) (its last word first),
  // one entry each standing at the top document, its lists read where they
  // lie: the hits the evaluation of the phrase gives, each occurrence h of
  // the last word whose preceding words stand right before it giving the n
  // positions from max(1, h - n + 1) to h, each position counted once
  // where occurrences overlap. Then every entry moves on as advanceCounting
  // moves it. False, with nothing moved, when the entries or the lists do
  // not allow it.
  // With move false the entries stay where they are: then passPhrase
  // moves them on, or advance reads them.
  bool countPhrase(const std::vector<int32_t>& chain, int32_t& count, bool move = true);
  void passPhrase();

  // The entry that stands above every other (with more than a few, the
  // heap's top): the documents it alone stands at from here on, as far as
  // its block holds them, with their position
  // counts (runIds, runCounts); nothing moves, and its term node gets the
  // first one as its document id. How many (up to most, 1..kRun); 0 when
  // no entry stands so. Between two documents only, not while top's are
  // pending.
  static constexpr int32_t kRun = 64;
  int32_t viewLeaderRun(int32_t most);
  const int32_t* runIds() const { return runIds_; }
  const int32_t* runCounts() const { return runCounts_; }
  // Moves that entry past the first k (1..n) documents of the run viewed,
  // as top and advance(true) would one by one; its term node gets the id
  // of the last one passed.
  void passLeaderRun(int32_t k);
  // Moves that entry past every document it alone stands at (not only the
  // run's), as passLeaderRun would a run at a time, when its list's marks
  // give a place to start from near the next other entry's document; false
  // with nothing moved when they do not (see skipsIn). For documents the
  // tree does not hold in.
  bool skipLeader() {
    // A run that ends at or below floor_ leaves nothing to skip.
    if (leader_ < 0 || runLength_ < 1 || runMarks_[runLength_ - 1].nextId <= floor_) return false;
    return skipLeaderFar();
  }
  // Lists are skipped within (by marks derived on a first read of each and
  // kept beside the file's kept blocks) only when their ids are at most
  // most, the index's document count: others are walked document by
  // document. 0, as made: none is skipped within. Also not a list that is
  // not sound, or of a file that keeps no blocks.
  void skipsIn(int32_t most) {
    skipLimit_ = most;
    for (auto& e : entries_) e->markBound = INT32_MAX;
  }

  // The entries standing at a document and their places there, to read
  // that document again once the walk is past it: saveTop for the top
  // document (before advance), saveRun for document i of the run viewed.
  struct Saved {
    int32_t entry;
    RefReader::Place place;
  };
  void saveTop(std::vector<Saved>& out) const;
  void saveRun(int32_t i, std::vector<Saved>& out) const;
  // Reads document d again from the n entries saved there, as advance
  // (without hit details) reads the top document: their term nodes get d
  // as their document id, the other entries' term nodes none (0). The walk
  // does not go on from there.
  void readSaved(const Saved* saved, size_t n, int32_t d);
  // The same for an AND of the word terms first and second, whose hits are
  // all their words' positions: those positions put into out as the
  // evaluation would give them (each term's words merged in the order
  // added, then first's and second's as a union of hit lists), the term
  // nodes left as they are.
  void readSavedUnion(const Saved* saved, size_t n, int32_t first, int32_t second, CiteTable& out);

  bool ready() const { return ready_; }
  int32_t count() const { return static_cast<int32_t>(entries_.size()); }
  int32_t capacity() const { return capacity_; }

 private:
  static constexpr size_t kFewEntries = 4;  // up to this many, no heap
  static constexpr size_t kPairEntries = 8;  // most entries pairsWordsOf pairs
  static constexpr int32_t kSmallBuffer = 512;
  static constexpr int32_t kLargeBuffer = 4096;
  // A list known to be shorter is walked rather than marked.
  static constexpr int64_t kMarkedBytes = 2 * kLargeBuffer;
  // Blocks of the reference file, read once for all the entries: the many
  // words of a wildcard have their lists close together. Not made for a
  // file that keeps its blocks.
  class BlockCache : public GenericCache {
   public:
    static constexpr int32_t kBlock = 4096;
    static constexpr int32_t kBlocks = 64;
    explicit BlockCache(File* file) : GenericCache(kBlock, kBlocks), file_(file) {}
    void readPage(uint32_t id, uint8_t* item) override;     // id: block number + 1
    bool readsWholeItems() const override { return true; }  // zero past the file's end
    void writePage(uint32_t, const uint8_t*) override {}

   private:
    File* file_;  // not owned
  };
  // An entry's buffer; blocks no larger than the cache's come from it when
  // there is one.
  class EntryFile : public IOFile {
   public:
    explicit EntryFile(int32_t size) : IOFile(size) {}
    int readBlock(int32_t position) override;
    // attach without reading the file's first block: nothing is buffered
    // until the first seek.
    int attachUnread(File* file) {
      unread_ = true;
      const int r = attach(file);
      unread_ = false;
      base_ = -1;
      cursor_ = 0;
      remaining_ = 0;
      return r;
    }
    BlockCache* cache = nullptr;  // not owned

   private:
    bool unread_ = false;  // attachUnread: a block is not read
  };
  struct Entry {
    explicit Entry(int32_t bufferSize) : buffer(bufferSize) {}
    int32_t termNumber = 0;  // the term it belongs to
    int32_t reference = 0;   // start of the word's document list
    int32_t currentDoc = 0;  // document the reader stands at; 0 at the end
    int32_t hits = 0;        // positions in the current document
    int64_t bytes = 0;       // about how long its list is (0 not known)
    std::string word;        // 31 characters at most
    EntryFile buffer;        // the entry's own buffer over the shared file
    RefReader reader;
    std::shared_ptr<const RefMarks> marks;  // of its list, once asked for
    bool marksAsked = false;                // or a list too short for them
    size_t markAhead = 0;                   // the first mark below currentDoc, as far as looked
    // No mark the entry can skip to lies at or above it: the id of the
    // mark at markAhead when skipAbove looked last (lowest when none can).
    int32_t markBound = INT32_MAX;
  };
  // The marks of the entry's list, null when there are none.
  const RefMarks* marksOf(Entry& e);
  // skipLeader for a leader whose documents go on above floor_ past the run.
  bool skipLeaderFar();
  // Moves e to its first document at target or below (below its own) when
  // its list's marks hold one between, else past its document: as
  // advance(true) calls would move it there.
  void passAbove(Entry& e, int32_t target) {
    if (skipLimit_ <= 0 || e.markBound < target || !skipAbove(e, target)) e.currentDoc = e.reader.skipList();
  }
  // The skip alone: false with nothing moved when the marks do not allow.
  bool skipAbove(Entry& e, int32_t target);
  void reportFull();
  // The heap holds an entry as its current document id above its number
  // taken from all ones: the largest id on top, and of one id the entry
  // added first.
  static uint64_t heapKey(int32_t doc, int32_t n) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(doc)) << 32) | (0xFFFFFFFFu - static_cast<uint32_t>(n));
  }
  // The entry number a key holds.
  static int32_t entryOf(uint64_t key) { return static_cast<int32_t>(0xFFFFFFFFu - static_cast<uint32_t>(key)); }
  void push(int32_t n);
  // After the entries at the top document moved on: the heap made whole.
  void settle() {
    if (topCount_ > 0) settleHeap();
  }
  void settleHeap();
  // The heap made again from each entry's document.
  void rebuildHeap();
  // advance's reading of the entries at the top document, without moving
  // the heap.
  void readAtTop(DStringList* hitDetails);
  // advanceCounting for more than two entries at the top document: their
  // lists viewed where they lie (or read), each position marked in a map
  // of bits. The count, and the entries moved on.
  int32_t countManyInPlace();
  // advanceCounting's steps: one entry passed over (its count); two
  // counted where their lists lie and moved on, false with nothing moved
  // when they do not lie so; the entries at the top read whole and merged.
  int32_t passOne(Entry& e);
  bool countTwoInPlace(Entry& e0, Entry& e1, int32_t& count);
  // countTwoInPlace's count with nothing moved, the two views in
  // inPlace_[0..1]; passViewed then moves an entry past its view.
  struct InPlace;
  bool viewTwo(Entry& e0, Entry& e1, int32_t& count);
  static void passViewed(Entry& e, const InPlace& p);
  int32_t countRead();
  // The distinct positions of the descending runs of counted_ (ending at
  // runEnds_), one run or more.
  int32_t countDistinct();
  // The positions two lists viewed in place have in common.
  static int32_t commonPositions(const RefReader::ListView& a, const RefReader::ListView& b);

  lxhSearchJob* job_;                            // not owned
  File* references_;                             // not owned
  SearchNode* const* terms_;                     // not owned
  int32_t capacity_;                             // most entries
  std::string indexName_;                        // for messages
  std::unique_ptr<BlockCache> blocks_;           // made when there are more than a few entries
  std::vector<std::unique_ptr<Entry>> entries_;  // in the order added
  std::vector<int32_t> atTop_;                   // entries standing at the document top gave
  std::vector<uint64_t> heap_;                   // heapKey of each entry that had a first document
  std::vector<uint32_t> topSlots_;               // heap nodes of the entries in atTop_, rising
  size_t topCount_ = 0;                          // of them
  int32_t pair_[2] = {0, -1};                    // topOfBoth's entries, in the order added
  CiteTable positions_;                          // advance: a word's positions in the document
  struct Further {                               // advance: a term's words after its first one there
    SearchNode* node = nullptr;
    std::vector<int32_t> positions;  // the words' lists one after another
    std::vector<size_t> ends;        // where each ends
  };
  std::vector<Further> further_;
  std::vector<int32_t> unionRuns_[2];           // advance: a term's lists merged so far
  std::vector<int32_t> termRuns_[3];            // readSavedUnion: each term's positions, and a word's
  std::vector<int32_t> counted_;                // advanceCounting: the entries' positions
  std::vector<size_t> runEnds_;                 // where each entry's positions end there
  std::vector<int32_t> mergedRuns_[2];          // countDistinct: runs merged so far
  std::vector<size_t> mergedEnds_[2];           // and where each ends
  std::vector<RefReader::ListView> pieces_[2];  // advanceCounting: two entries' lists in pieces
  struct InPlace {                              // countInPlace: an entry's list at the top document
    bool whole = false;                         // in view, else in pieces
    RefReader::ListView view;
    std::vector<RefReader::ListView> pieces;
    uint32_t count = 0;
  };
  std::vector<InPlace> inPlace_;
  // countPhrase: a word's positions in the document, where they lie when
  // in one piece, else taken out of the pieces.
  struct PhraseList {
    const RefReader::ListView* view = nullptr;
    const int32_t* values = nullptr;
    uint32_t count = 0;
    int32_t at(uint32_t i) const { return values ? values[i] : view->at(i); }
  };
  std::vector<std::vector<RefReader::ListView>> phrasePieces_;  // countPhrase: each word's pieces, the last word first
  std::vector<std::vector<int32_t>> phraseValues_;              // and the positions of those in more than one
  std::vector<PhraseList> phraseLists_;                         // and each word's positions
  // An entry's positions at the top document: viewed in its block (one
  // piece), in pieces views_[first, first + pieces), or, with no pieces,
  // read into readValues_[first, first + count).
  struct Source {
    RefReader::ListView view;
    size_t first = 0;
    size_t pieces = 0;
    uint32_t count = 0;
  };
  static constexpr uint32_t kSeenBits = uint32_t{1} << 18;  // the map of positions seen
  std::vector<Source> sources_;                             // countManyInPlace: each entry's positions
  std::vector<RefReader::ListView> views_;                  // the pieces viewed
  std::vector<int32_t> readValues_;                         // the positions read
  std::vector<uint64_t> seenBits_;                          // the map, all 0 between calls
  std::vector<Entry*> phraseEntries_;                       // and its entry
  std::vector<uint32_t> phraseBound_;                       // and how many of its values can still be wanted
  bool ready_ = false;                                      // there is a reference file
  // viewLeaderRun's run: its entry, documents, counts and where each ends;
  // the next document another entry stands at.
  int32_t leader_ = -1;
  int32_t runLength_ = 0;
  int32_t floor_ = 0;
  int32_t skipLimit_ = 0;  // see skipsIn
  int32_t runIds_[kRun] = {};
  int32_t runCounts_[kRun] = {};
  RefReader::RunMark runMarks_[kRun];
};
