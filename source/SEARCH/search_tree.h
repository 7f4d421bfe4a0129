// The search tree of one request: SearchTree::parse expands macros, wraps a
// natural-language request, joins the job's file conditions, builds the tree
// by parenthesis depth and connector precedence, folds the job's flags into
// the terms, expands synonyms, moves field searches into the terms, collects
// the terms that carry their own hit lists and checks the result. A faulty
// request is reported once, as message 116 with the tree as it was read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IMPORT/alphabet.h"
#include "OBJECTS/array_v.h"
#include "OBJECTS/bit_set.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/search_lexer.h"

class AbortChecker;
class CiteTable;
class FileConstraintList;
class StemmingRules;
class StringList;
class ThesaurusInterface;
struct lxhSearchJob;

// Where a word, a phrase or a word of an OR stands: its first and last
// word positions.
struct PositionSpan {
  int32_t start;
  int32_t end;
};

class SearchNode {
 public:
  SearchNode();
  static constexpr int kTextCapacity = 8193;

  explicit SearchNode(const char* text);  // a word node
  // A word node whose text lives in the caller's kTextCapacity bytes.
  SearchNode(const char* text, char* textBuffer);
  ~SearchNode();  // frees the hit list and file constraints
  SearchNode(const SearchNode&) = delete;
  SearchNode& operator=(const SearchNode&) = delete;

  // The text of a word or phrase node, null for other kinds.
  const char* text() const;
  // Appends the node in request form ("(a w/5 b)", "(not a)", ...).
  void print(XString& out) const;
  int32_t distance() const { return within[0]; }

  int32_t kind = xnkWORD;
  SearchNode* previous = nullptr;  // token-list neighbours while the tree is built
  SearchNode* next = nullptr;
  SearchNode* parent = nullptr;
  SearchNode* left = nullptr;   // first operand; a phrase word's preceding word; NOT's operand
  SearchNode* right = nullptr;  // second operand
  uint8_t depth = 0;            // parenthesis depth of the token
  int32_t position = 0;         // evaluation: current hit position
  uint8_t ownHitList = 0;       // carries its own hit list
  uint8_t wordLike = 0;         // a word, phrase or OR of word-like nodes
  uint8_t matched = 0, notInDocument = 0, exhausted = 0, held = 0;  // evaluation state
  uint8_t quoted = 0;                                               // the token was a quoted string
  uint8_t expansionWord = 0;                                        // came from natural-language text or a thesaurus
  uint8_t noise = 0;                                                // no index entry, but a noise word
  uint8_t fieldQualified = 0;                                       // carries a field name
  int32_t documentId = 0;                                           // document whose hits the list holds
  CiteTable* hitList = nullptr;                                     // owned
  XString termText{kTextCapacity};                                  // the term with its marks, or the connector word
  int32_t within[9] = {};                                           // W/N and NOTWITHIN: [0] is N
  SearchNode* drivingChild = nullptr;                               // W/N and NOTWITHIN
  SearchNode* otherChild = nullptr;
  int8_t phraseLength = 0;  // words a hit of this node covers
  int8_t pendingPhrasePositions = 0;
  int32_t window[2] = {};  // lowest and highest admissible position
  // Evaluation of one document: a node with its own list holds that list
  // here ascending (read once per document, when positionsRead is set);
  // W/N and NOTWITHIN hold their hits in the current window.
  std::vector<int32_t> positions;
  int32_t cursor = 0;  // next entry of positions to hand out; -1: W/N not worked out yet
  uint8_t positionsRead = 0;
  std::vector<PositionSpan> spans;  // a word-like operand of W/N or NOTWITHIN: where it stands in the window
  int32_t fieldRegion[2] = {};      // CONTAINS: the current field region
  BitSet documentSet;               // XFILTER: documents that pass the conditions
  FileConstraintList* fileConstraints = nullptr;  // XFILTER, owned
  int16_t weight = 1;                             // set by the index search
  int16_t userWeight = 1;                         // from the request
  char fieldName[64] = {};                        // field-qualified terms
};

class SearchTree : public Alphabet {
 public:
  static constexpr int kMaxRequest = 8192;

  // REQUIRES: job outlives the tree. checker may be null.
  SearchTree(lxhSearchJob* job, AbortChecker* checker, const Alphabet& alphabet);
  // The job, checker and alphabet of the next parse, as the constructor
  // takes them: a tree parses one request after another.
  void bind(lxhSearchJob* job, AbortChecker* checker, const Alphabet& alphabet);
  // The stemming rules the thesauri match stemmed terms with (not owned;
  // none: no stemming). Kept until set again.
  void setStemmingRules(const StemmingRules* rules) { stemmingRules_ = rules; }
  ~SearchTree() override;
  SearchTree(const SearchTree&) = delete;
  SearchTree& operator=(const SearchTree&) = delete;

  // 0, or -1 on any error (already reported; no message when the request
  // gives no node at all).
  int parse();
  void clear();  // frees every node

  // True when parse would now make this very tree again with alphabet in
  // place of the one it was made with: the last parse succeeded, the job's
  // request, conditions, flags and fuzziness are as it read them, no
  // thesaurus was consulted and nothing but the tokenizer read the
  // alphabet, and alphabet maps the request to the same text with the same
  // character classes.
  bool parsesAlike(const Alphabet& alphabet) const;

  SearchNode* root() const { return root_; }
  int32_t termCount() const { return termCount_; }
  SearchNode* term(int32_t i) const { return terms_.at(i); }  // 0 <= i < termCount
  // The term list as one array of termCount pointers (valid until the next
  // parse or clear).
  SearchNode* const* terms();
  // One line per term that holds hits: its words, ", ", its hit count and,
  // for a field term, ", " and the field name.
  void hitWords(StringList& out) const;
  const XString& requestText() const { return requestText_; }
  // The tree in request form.
  void print(XString& out) const;

  int32_t hasExpansionWords = 0;
  int32_t hasUserWeights = 0;
  int32_t needsPositions = 0;
  int32_t hasFileConditions = 0;

  // Steps of parse, open for the searches that reuse them.
  SearchNode* newNode(const char* text = "");
  void insertOr(SearchNode* node, SearchNode* newOr, SearchNode* operand);
  void addMarks(SearchNode* node, int32_t fuzziness, bool phonic, bool stemming, bool synonyms);
  SearchNode* fixFields(SearchNode* node, const char* field);
  int32_t checkErrors();
  void reportErrors(int32_t bits);

 private:
  int buildNodeList();
  void buildTree();
  SearchNode* foldNotWithin(SearchNode* node);
  SearchNode* findNaturalLanguage(SearchNode* node);  // walks right, descends left
  void expandNaturalLanguage();
  void hitWordsFrom(const SearchNode* node, StringList& out) const;
  void expandSynonyms(ThesaurusInterface* userThesaurus, ThesaurusInterface* wordNet, int32_t flags);
  void collectTerms(SearchNode* node);
  void buildFileConditions(SearchNode* node);
  void allocateHitLists();
  void setSummaryFlags(SearchNode* node);
  void markWordLike(SearchNode* node);
  int32_t checkStructure(SearchNode* node);

  ArrayV<SearchNode*> terms_{32};     // nodes with their own hit list, in term order
  ArrayV<SearchNode*> nodes_{32};     // every node of this request (owned)
  SearchNode** termArray_ = nullptr;  // contiguous copy of terms_, made by terms()
  int32_t termArraySize_ = 0;         // its room
  // The nodes' texts, one buffer per node of nodes_, kept from parse to parse.
  std::vector<std::unique_ptr<char[]>> nodeTexts_;
  // Emptied hit lists of earlier nodes, handed to the next ones that need one.
  std::vector<std::unique_ptr<CiteTable>> spareLists_;
  std::vector<void*> spareNodes_;  // storage of cleared nodes
  int32_t termCount_ = 0;
  SearchNode* root_ = nullptr;
  SearchNode* head_ = nullptr;  // head of the token list while building
  int32_t nodeCount_ = 0;
  XString requestText_{kMaxRequest + 1};
  lxhSearchJob* job_;            // not owned
  AbortChecker* checker_;        // not owned; may be null
  const StemmingRules* stemmingRules_ = nullptr;  // not owned; may be null
  SearchLexer lexer_{*this};     // reads the tree's alphabet
  bool numberTooLarge_ = false;  // a range or size of the request no condition word holds
  // What the last parse read, for parsesAlike.
  int32_t parsed_ = 0;     // it succeeded
  int32_t lexedOnly_ = 0;  // only the tokenizer read the alphabet, no thesaurus was asked
  int32_t parsedFlags_ = 0;
  int32_t parsedFuzziness_ = 0;
  std::string parsedRequest_;
  std::string parsedConditions_;
};
