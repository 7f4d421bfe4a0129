/*
 * Parses a search request into a tree of nodes and prepares that tree for searching. parse joins
 * the request with the file conditions, lists the tokens as linked nodes, folds the list into a
 * tree, then expands, marks and checks it; later steps rely on what earlier ones left in the
 * nodes. Nodes belong to the tree's node list and not to their parents, so a step can drop or move
 * a node without freeing it. clear returns storage to spare lists for the next request. After a
 * successful parse, terms gives the nodes that own hit lists, and hitWords reports those that were
 * found.
 */
#include "SEARCH/search_tree.h"

#include <strings.h>

#include <cstring>
#include <new>
#include <vector>

#include "API/lxh_job_records.h"
#include "IO/cite_table.h"
#include "OBJECTS/ansi_text_decoder.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/expansion_word_set.h"
#include "SEARCH/file_constraint.h"
#include "SEARCH/macro_table.h"
#include "SEARCH/search_chars.h"
#include "SEARCH/search_term.h"
#include "SEARCH/thesaurus_interface.h"

namespace {

// Separate bits, so that one check can collect several errors and reportErrors can name them all.
constexpr int kErrorParentheses = 1;
constexpr int kErrorMissingWord = 2;
constexpr int kErrorWithin = 4;
constexpr int kErrorTo = 16;
constexpr int kErrorContainsWithoutTo = 32;
constexpr int kErrorToWithoutContains = 128;
constexpr int kErrorNumberTooLarge = 256;

bool isTerm(const SearchNode* n) { return n->kind == xnkWORD || n->kind == xnkPHRASE; }

bool isBinary(int32_t kind) {
  return kind == xnkCONTAINS || kind == xnkAND || kind == xnkWITHIN || kind == xnkNOTWITHIN || kind == xnkOR ||
         kind == xnkTO;
}

int height(const SearchNode* n) {
  if (n == nullptr) return 0;
  int l = height(n->left);
  int r = height(n->right);
  return 1 + (l > r ? l : r);
}

// Child and parent links are set together. The child replaced here keeps its old parent link, so a
// node taken out as a new root needs its own reset.
void setLeft(SearchNode* n, SearchNode* child) {
  n->left = child;
  if (child) child->parent = n;
}

void setRight(SearchNode* n, SearchNode* child) {
  n->right = child;
  if (child) child->parent = n;
}

// The bare word of a term text, without marks and quotes.
void bareWord(const char* text, XString& out) {
  // Parsing removes the marks first, so a closing quote that stood before a mark is at the end
  // when it is looked for.
  SearchTerm term(text);
  out.assign(term.word);
  if (out.text()[0] == '"') out.remove(0, 1);
  // The length is tested again because the opening quote may have been the whole word.
  if (out.length() > 0 && out.text()[out.length() - 1] == '"') out.truncate(-1);
}

// The words of a phrase chain ending in n, blank-separated, marks stripped.
void phraseWords(const SearchNode* n, XString& out) {
  // The last word is the top of the chain and earlier words hang to its left, so going left first
  // writes them in reading order.
  if (n == nullptr) return;
  if (n->kind == xnkPHRASE && n->left != nullptr) {
    phraseWords(n->left, out);
    out.appendChar(' ');
  }
  XString word(n->termText.length() + 1);
  bareWord(n->termText.text(), word);
  out.appendString(word);
}

// The same with n's own marks kept (stemming, fuzzy, phonic, weight), so
// that a thesaurus matches its words as the search matches index words.
void markedPhraseWords(const SearchNode* n, XString& out) {
  // The words before n lose their marks; only n's own text keeps them.
  if (n->kind == xnkPHRASE && n->left != nullptr) {
    phraseWords(n->left, out);
    out.appendChar(' ');
  }
  XString own(n->termText);
  if (own.text()[0] == '"') own.remove(0, 1);
  if (own.length() > 0 && own.text()[own.length() - 1] == '"') own.truncate(-1);
  out.appendString(own);
}

// Two alphabets whose tables, flags and map are alike.
bool sameAlphabet(const Alphabet& a, const Alphabet& b) {
  // File names are not compared here; both users of this test compare them separately.
  return a.flags() == b.flags() && a.hyphenMode() == b.hyphenMode() &&
         std::memcmp(static_cast<const lxhAlphabet*>(&a), static_cast<const lxhAlphabet*>(&b), sizeof(lxhAlphabet)) ==
             0 &&
         std::memcmp(a.characterMap(), b.characterMap(), 256) == 0;
}

// The alphabet the tokenizer reads for a tree of alphabet: without upper
// case and accent folding. A search parses with the default alphabet, then
// with its index's: the thread keeps the last two such alphabets with the
// ones they came from. The answer lasts until two more alphabets are made.
const Alphabet& lexerAlphabetOf(const Alphabet& alphabet) {
  struct LexerAlphabet {
    Alphabet from, made;
    bool set = false;
  };
  // Per thread, so no lock is needed.
  thread_local LexerAlphabet kept[2];
  thread_local int32_t next = 0;
  for (LexerAlphabet& k : kept)
    if (k.set && sameAlphabet(alphabet, k.from) &&
        std::strcmp(alphabet.fileName().text(), k.from.fileName().text()) == 0)
      return k.made;
  LexerAlphabet& k = kept[next];
  // The slots are filled in turn, so a reference handed out earlier changes its content when its
  // slot comes round again.
  next = 1 - next;
  k.from = alphabet;
  k.made = alphabet;
  // Keeps the lower-case flag if it was set and drops the other map flags.
  k.made.setMapFlags(alphabet.flags() & Alphabet::kLowerCase);
  k.set = true;
  return k.made;
}

}  // namespace

// ---------------------------------------------------------------------------
// SearchNode

SearchNode::SearchNode() = default;

SearchNode::SearchNode(const char* text) { termText.assign(text == nullptr ? "" : text); }

// The text lives in a buffer that the caller owns and that must outlast the node; newNode passes
// one from nodeTexts_.
SearchNode::SearchNode(const char* text, char* textBuffer) : termText(textBuffer, kTextCapacity) {
  termText.assign(text == nullptr ? "" : text);
}

// The children are not deleted: the tree's node list holds them too, and they would be destroyed
// twice.
SearchNode::~SearchNode() {
  delete hitList;
  delete fileConstraints;
}

// Null for operators, whose termText is not a search word.
const char* SearchNode::text() const { return isTerm(this) ? termText.text() : nullptr; }

void SearchNode::print(XString& out) const {
  switch (kind) {
    case xnkWORD: out.appendString(termText); return;
    case xnkPHRASE:
      if (left) {
        left->print(out);
        out.appendChar(' ');
      }
      out.appendString(termText);
      return;
    case xnkNOT:
      out.appendText("(not ");
      if (left) left->print(out);
      out.appendChar(')');
      return;
    case xnkXFILTER:
      if (fileConstraints) fileConstraints->describe(out);
      return;
    default: break;
  }
  if (!isBinary(kind)) {
    // Reached, for example, by an NLQ node that was not turned into words.
    out.appendText(" ????? ");
    return;
  }
  out.appendChar('(');
  if (left) left->print(out);
  if (kind == xnkWITHIN)
    out.appendFormatted(" w/%d ", distance());
  else if (kind == xnkNOTWITHIN)
    out.appendFormatted(" notw/%d ", distance());
  else
    out.appendChar(' ').appendString(termText).appendChar(' ');
  if (right) right->print(out);
  out.appendChar(')');
}

// ---------------------------------------------------------------------------
// SearchTree

SearchTree::SearchTree(lxhSearchJob* job, AbortChecker* checker, const Alphabet& alphabet)
    : job_(job), checker_(checker) {
  bind(job, checker, alphabet);
}

void SearchTree::bind(lxhSearchJob* job, AbortChecker* checker, const Alphabet& alphabet) {
  // Rebinding leaves the parsed tree in place, so parsesAlike can tell whether it still serves the
  // new job.
  job_ = job;
  checker_ = checker;
  // The tree keeps the tokenizer's alphabet, copied only when it changes.
  const Alphabet& lexer = lexerAlphabetOf(alphabet);
  // A copy is needed because the reference lasts only until two more alphabets are made on this
  // thread.
  if (!sameAlphabet(*this, lexer) || std::strcmp(fileName().text(), lexer.fileName().text()) != 0) assign(lexer);
}

SearchTree::~SearchTree() {
  clear();
  // clear has already run the destructors, so these are raw blocks and are released without a
  // second destructor call.
  for (void* p : spareNodes_) ::operator delete(p);
  delete[] termArray_;
}

void SearchTree::clear() {
  // The texts and hit lists of a few nodes stay for the next request.
  constexpr size_t kKept = 64;
  for (int32_t i = 0; i < nodes_.getCount(); ++i) {
    SearchNode* n = nodes_.at(i);
    // A list is kept only if clearing it returns 0. It must be detached from the node before the
    // destructor runs, or it would be deleted while still in the spare list.
    if (n->hitList && spareLists_.size() < kKept && n->hitList->clear() == 0) {
      spareLists_.emplace_back(n->hitList);
      n->hitList = nullptr;
    }
    // A node's storage stays for a new node built in it.
    n->~SearchNode();
    if (spareNodes_.size() < kKept)
      spareNodes_.push_back(n);
    else
      ::operator delete(n);
  }
  nodes_.setCount(0);
  // The buffers are trimmed after the nodes that used them are destroyed.
  if (nodeTexts_.size() > kKept) nodeTexts_.resize(kKept);
  terms_.setCount(0);
  nodeCount_ = 0;
  termCount_ = 0;
  root_ = nullptr;
  head_ = nullptr;
  hasExpansionWords = hasUserWeights = needsPositions = hasFileConditions = 0;
}

SearchNode* const* SearchTree::terms() {
  // At least one slot, so an empty tree still returns a valid pointer.
  const int32_t room = termCount_ > 0 ? termCount_ : 1;
  if (room > termArraySize_) {
    delete[] termArray_;
    termArray_ = new SearchNode*[room];
    termArraySize_ = room;
  }
  // Filled again on each call. The array belongs to the tree, and a later call with more terms
  // replaces it.
  for (int32_t i = 0; i < termCount_; ++i) termArray_[i] = terms_.at(i);
  return termArray_;
}

SearchNode* SearchTree::newNode(const char* text) {
  // Node number n uses text buffer n. This holds because nodes are only appended until clear
  // empties the list.
  const size_t at = static_cast<size_t>(nodes_.getCount());
  if (at >= nodeTexts_.size()) nodeTexts_.emplace_back(new char[SearchNode::kTextCapacity]);
  void* storage = nullptr;
  // Storage from an earlier request is taken first; the node is then constructed in place, so
  // nothing of its former content is relied on.
  if (!spareNodes_.empty()) {
    storage = spareNodes_.back();
    spareNodes_.pop_back();
  } else {
    storage = ::operator new(sizeof(SearchNode));
  }
  auto* node = new (storage) SearchNode(text, nodeTexts_[at].get());
  nodes_.put(nodes_.getCount(), node);
  ++nodeCount_;
  return node;
}

void SearchTree::print(XString& out) const {
  if (root_) root_->print(out);
}

// Returns 0 with a finished tree, or -1 when macro expansion fails, nothing remains to search, or
// the structure has errors. Only the last of these is reported from here.
int SearchTree::parse() {
  const int16_t flags = job_->searchFlags;
  // request2 takes precedence whenever it is set.
  const char* text = job_->request2 != nullptr ? job_->request2 : job_->request;
  clear();
  // Stays 0 on each early return, so a failed parse is never taken for a reusable one.
  parsed_ = 0;
  lexedOnly_ = 1;
  parsedFlags_ = flags;
  parsedFuzziness_ = job_->fuzziness;
  // The request and conditions are kept as given, before macros and wrapping, since parsesAlike
  // compares them with the job's own texts.
  parsedRequest_.assign(text);
  parsedConditions_.assign(job_->fileConditions);
  requestText_.assign(text);

  // Macros are expanded before the text is wrapped or joined, so their content is tokenized like
  // typed text.
  if (MacroTable* macros = MacroTable::current()) {
    if (macros->expand(requestText_) != 0) return -1;
  }
  if (!requestText_.isBlank() && (flags & lxhSearchJob::lxhSearchNaturalLanguage)) {
    XString wrapped(kMaxRequest + 1);
    wrapped.appendText("NLQ (\"").appendString(requestText_).appendText("\")");
    requestText_.assign(wrapped);
  }
  const char* conditions = job_->fileConditions;
  if (requestText_.isBlank() || isBlank(conditions)) {
    requestText_.appendText(conditions);
  } else {
    // The brackets keep the request together: "a or b" with conditions becomes "(a or b) and ..."
    // and the conditions apply to both words.
    XString joined(kMaxRequest + 1);
    joined.appendChar('(').appendString(requestText_).appendText(") and ").appendText(conditions);
    requestText_.assign(joined);
  }

  buildNodeList();
  buildTree();
  if (root_ == nullptr) return -1;
  root_ = foldNotWithin(root_);
  root_->parent = nullptr;
  expandNaturalLanguage();

  const bool fuzzy = (flags & lxhSearchJob::lxhSearchFuzzy) != 0;
  // Without the fuzzy flag the level is 0, which still leaves marks typed in the request in force.
  addMarks(root_, fuzzy ? job_->fuzziness : 0, (flags & lxhSearchJob::lxhSearchPhonic) != 0,
           (flags & lxhSearchJob::lxhSearchStemming) != 0, (flags & lxhSearchJob::lxhSearchSynonyms) != 0);
  debugLog("SearchTree::parse 1 ");
  ThesaurusInterface* wordNet = nullptr;
  if (flags & (lxhSearchJob::lxhSearchWordNetSynonyms | lxhSearchJob::lxhSearchWordNetRelated)) {
    debugLog("WordNet synonym expansion requested -- accessing WordNet thesaurus...");
    wordNet = lx::engineWordNet();
  } else {
    debugLog("WordNet synonym expansion not requested");
  }
  debugLog("SearchTree::parse 2 ");
  // Runs after addMarks, which writes the synonym character that marks the terms to expand.
  expandSynonyms(lx::engineUserThesaurus(), wordNet, flags);
  debugLog("SearchTree::parse 3 ");

  // Follows synonym expansion, so that added words get the field as well and thesaurus lookups see
  // no field suffix. The root itself may be replaced.
  root_ = fixFields(root_, nullptr);
  root_->parent = nullptr;
  // Decides which nodes own lists, so it must come before allocateHitLists.
  collectTerms(root_);
  buildFileConditions(root_);
  allocateHitLists();
  // Comes after buildFileConditions, which detaches the condition words; a phrase of them would
  // otherwise turn needsPositions on.
  setSummaryFlags(root_);

  int32_t bits = checkErrors();
  if (bits != 0) {
    reportErrors(bits);
    return -1;
  }
  if (debugLogIsActive()) {
    XString printed(kMaxRequest + 1);
    print(printed);
    debugLogString("Parsed request: ", printed.text());
  }
  parsed_ = 1;
  return 0;
}

// Tells whether the present tree can serve for another alphabet without parsing again.
// Natural-language text and synonym expansion rule it out, as they clear lexedOnly_.
bool SearchTree::parsesAlike(const Alphabet& alphabet) const {
  if (!parsed_ || !lexedOnly_) return false;
  const char* text = job_->request2 != nullptr ? job_->request2 : job_->request;
  // The job may have been changed or exchanged since the parse, so everything taken from it is
  // compared first.
  if (job_->searchFlags != parsedFlags_ || job_->fuzziness != parsedFuzziness_ || parsedRequest_.compare(text) != 0 ||
      parsedConditions_.compare(job_->fileConditions) != 0)
    return false;
  // The tree's own alphabet is the tokenizer's, and the tokenizer's last
  // text the request (only natural-language text is tokenized later).
  const Alphabet& other = lexerAlphabetOf(alphabet);
  return mapsRequestAlike(other, lexer_.preparedText().text(), lx::searchChars().weight);
}

int SearchTree::buildNodeList() {
  SearchLexer& lexer = lexer_;
  lexer.tokenize(requestText_.text(), 0);
  // Copied now, because the lexer's flags are cleared at the end of this method.
  numberTooLarge_ = lexer.hasNumberTooLarge();
  SearchNode* last = nullptr;
  auto append = [&](const SearchToken& token, const char* text) {
    SearchNode* node = newNode(text);
    node->kind = token.kind;
    // The field is unsigned; a negative depth is taken as 0 instead of wrapping to a very deep
    // one.
    node->depth = static_cast<uint8_t>(token.depth < 0 ? 0 : token.depth);
    node->within[0] = token.distance;
    node->quoted = token.quoted;
    if (node->kind == xnkWORD) node->phraseLength = 1;
    // Nodes are chained in request order. buildTree uses these links up as it hangs nodes under
    // each other.
    node->previous = last;
    if (last)
      last->next = node;
    else
      head_ = node;
    last = node;
  };
  bool conditions = false;  // past xfilter: quoted values stay whole
  for (int32_t i = 0; i < lexer.tokenCount(); ++i) {
    const SearchToken& token = lexer.token(i);
    if (token.kind == xnkXFILTER) conditions = true;
    const char* text = token.text.text();
    // Quoted words are a phrase of quoted words: each is searched as
    // written, one after the other; the first keeps the opening quote, so
    // the phrase prints as the request wrote it. The operand of nlq stays
    // one text.
    const bool split = token.quoted && !conditions && std::strpbrk(text, " \t") != nullptr &&
                       (i == 0 || lexer.token(i - 1).kind != xnkNLQ);
    if (!split) {
      append(token, text);
      continue;
    }
    // The opening quote is skipped for splitting and put back on the first word: "red car becomes
    // "red and car, which buildTree then joins as a phrase.
    StringList words(text + 1, " \t");
    for (int32_t w = 0; w < words.count(); ++w) {
      const std::string word = (w == 0 ? std::string("\"") : std::string()) + words.at(w);
      append(token, word.c_str());
    }
  }
  lexer.clearFlags();
  return 0;
}

void SearchTree::buildTree() {
  // The loops below unlink a neighbour and never the node they stand on, so their step to n->next
  // stays valid.
  auto unlink = [this](SearchNode* n) {
    if (n->previous) n->previous->next = n->next;
    if (n->next) n->next->previous = n->previous;
    if (head_ == n) head_ = n->next;
    n->previous = n->next = nullptr;
  };
  if (head_ == nullptr) return;
  // NOT in front of W/N makes NOTWITHIN.
  for (SearchNode* n = head_->next; n; n = n->next) {
    if (n->kind == xnkWITHIN && n->previous && n->previous->kind == xnkNOT) {
      n->kind = xnkNOTWITHIN;
      unlink(n->previous);
    }
  }
  // Neighbouring words make phrases.
  for (SearchNode* n = head_->next; n; n = n->next) {
    SearchNode* p = n->previous;
    if (n->kind == xnkWORD && p && (p->kind == xnkWORD || p->kind == xnkPHRASE)) {
      // The phrase grows to the left: for a b c, c holds b and b holds a. All three become PHRASE,
      // and c has phraseLength 3.
      unlink(p);
      setLeft(n, p);
      p->kind = xnkPHRASE;
      n->kind = xnkPHRASE;
      n->phraseLength = static_cast<int8_t>(p->phraseLength + 1);
    }
  }
  int maxDepth = 0;
  for (SearchNode* n = head_; n; n = n->next) {
    if (n->depth > maxDepth) maxDepth = n->depth;
  }
  // Deeper brackets are folded first. Within one depth a higher kind code binds tighter, and equal
  // operators group from left to right.
  for (int depth = maxDepth; depth >= 0; --depth) {
    for (int code = xnkXFILTER; code >= xnkCONTAINS; --code) {
      for (SearchNode* n = head_; n; n = n->next) {
        // A node that already has an operand was folded before and is now a finished operand
        // itself.
        if (n->depth != depth || n->kind != code || n->left || n->right) continue;
        if (code == xnkXFILTER || code == xnkNLQ || code == xnkNOT) {
          // These operators stand before their operand and take just the following node, on the
          // left link.
          if (SearchNode* operand = n->next) {
            unlink(operand);
            setLeft(n, operand);
          }
        } else {
          // The neighbour may be a whole folded subtree. If there is none the side stays null, and
          // checkStructure reports it later.
          if (SearchNode* operand = n->previous) {
            unlink(operand);
            setLeft(n, operand);
          }
          if (SearchNode* operand = n->next) {
            unlink(operand);
            setRight(n, operand);
          }
        }
      }
      while (head_ && head_->parent) head_ = head_->parent;
    }
  }
  root_ = head_;
}

// Turns a W/N with a NOT operand into NOTWITHIN. The operands are folded first, so a change below
// is finished before this node is looked at.
SearchNode* SearchTree::foldNotWithin(SearchNode* node) {
  if (node == nullptr) return nullptr;
  setLeft(node, foldNotWithin(node->left));
  setRight(node, foldNotWithin(node->right));
  if (node->kind == xnkWITHIN) {
    // x W/5 (not y) becomes x NOTWITHIN y with the distance unchanged. The NOT node drops out of
    // the tree but stays in the node list until clear.
    if (node->right && node->right->kind == xnkNOT && node->right->left) {
      node->kind = xnkNOTWITHIN;
      setRight(node, node->right->left);
    } else if (node->left && node->left->kind == xnkNOT && node->left->left) {
      node->kind = xnkNOTWITHIN;
      setLeft(node, node->left->left);
    }
  }
  return node;
}

// Finds the first one, looking at a node, then its left side, then its right; the loop takes the
// place of recursion to the right.
SearchNode* SearchTree::findNaturalLanguage(SearchNode* node) {
  for (SearchNode* n = node; n; n = n->right) {
    if (n->kind == xnkNLQ) return n;
    if (SearchNode* found = findNaturalLanguage(n->left)) return found;
  }
  return nullptr;
}

void SearchTree::expandNaturalLanguage() {
  SearchNode* nlq = findNaturalLanguage(root_);
  if (nlq == nullptr || nlq->left == nullptr) return;
  // The words are tokenized again below, so the lexer no longer holds the request's own text for
  // parsesAlike.
  lexedOnly_ = 0;
  SearchNode* operand = nlq->left;
  nlq->left = nullptr;
  operand->parent = nullptr;
  XString text(kMaxRequest + 1);
  if (operand->kind == xnkPHRASE)
    phraseWords(operand, text);
  else
    text.assign(operand->termText);
  // Quotes and opening brackets become blanks, so the text yields plain words and no phrases or
  // groups.
  text.translateChars("\"(", "  ");
  XString mapped(kMaxRequest + 1);
  mapRequestText(mapped, text.text(), lx::searchChars().weight);
  SearchLexer& lexer = lexer_;
  lexer.tokenize(mapped.text(), 0);
  // The node stays NLQ without an operand, which checkStructure reports as a missing word.
  if (lexer.tokenCount() == 0) return;
  // The node itself becomes the first word, so the link from its parent stays right. The other
  // words are joined to it with OR.
  nlq->kind = xnkWORD;
  nlq->termText.assign(lexer.token(0).text);
  nlq->expansionWord = 1;
  nlq->phraseLength = 1;
  for (int32_t i = 1; i < lexer.tokenCount(); ++i) {
    SearchNode* word = newNode(lexer.token(i).text.text());
    word->phraseLength = 1;
    word->expansionWord = 1;
    insertOr(nlq, newNode(), word);
  }
}

// Adds operand as an alternative to node without moving node: the target's content goes into
// newOr, and the target becomes the OR above both. Pointers to node, from its parent or a caller,
// stay good for further calls.
void SearchTree::insertOr(SearchNode* node, SearchNode* newOr, SearchNode* operand) {
  SearchNode* target = node;
  while (target->kind == xnkOR) {
    // Going down the lower side keeps the tree shallow. Adding a, b and c to w gives (b or a) or
    // (c or w), not a chain of three levels.
    SearchNode* smaller = height(target->right) < height(target->left) ? target->right : target->left;
    if (smaller == nullptr) break;
    target = smaller;
  }
  SearchNode* copy = newOr;
  copy->termText.assign(target->termText);
  // hitList is not carried over, so this must run before allocateHitLists.
  copy->ownHitList = target->ownHitList;
  copy->wordLike = target->wordLike;
  copy->quoted = target->quoted;
  copy->expansionWord = target->expansionWord;
  copy->noise = target->noise;
  copy->fieldQualified = target->fieldQualified;
  copy->documentId = target->documentId;
  copy->phraseLength = target->phraseLength;
  copy->weight = target->weight;
  copy->userWeight = target->userWeight;
  copy->kind = target->kind;
  std::memcpy(copy->fieldName, target->fieldName, sizeof copy->fieldName);
  std::memcpy(copy->within, target->within, sizeof copy->within);
  // The copy takes over the old operands before the target's links are overwritten below.
  setLeft(copy, target->left);
  setRight(copy, target->right);
  target->kind = xnkOR;
  target->termText.assign("or");
  target->quoted = 0;
  target->phraseLength = 0;
  setLeft(target, operand);
  setRight(target, copy);
  if (target->expansionWord) {
    operand->expansionWord = 1;
    copy->expansionWord = 1;
  }
}

void SearchTree::addMarks(SearchNode* node, int32_t fuzziness, bool phonic, bool stemming, bool synonyms) {
  // Stops at file conditions, whose words must stay as written.
  for (SearchNode* n = node; n && n->kind != xnkXFILTER; n = n->right) {
    n->userWeight = 1;
    // Quoted terms are searched as written. They and the two position words get no marks and keep
    // user weight 1.
    if (isTerm(n) && !n->quoted && strcasecmp(n->termText.text(), "XLASTWORD") != 0 &&
        strcasecmp(n->termText.text(), "XFIRSTWORD") != 0) {
      SearchTerm term(n->termText.text());
      if (phonic) term.phonic = 1;
      if (stemming) term.stemming = 1;
      if (synonyms) term.synonyms = 1;
      // The job's level applies only to a word without fuzzy marks of its own.
      if (term.errors == 0) term.fuzzinessLevel = fuzziness;
      term.format(n->termText);
      // Fits 16 bits, as parse holds the weight within kMaxWeight.
      n->userWeight = static_cast<int16_t>(term.weight);
      debugLogString("AddMarks: result = ", n->termText.text());
    }
    // The left side of CONTAINS is a field name and gets no marks, unless it is a TO range, whose
    // ends are search words.
    if (n->left && (n->kind != xnkCONTAINS || n->left->kind == xnkTO)) {
      addMarks(n->left, fuzziness, phonic, stemming, synonyms);
    }
  }
}

void SearchTree::expandSynonyms(ThesaurusInterface* userThesaurus, ThesaurusInterface* wordNet, int32_t flags) {
  const char synonym = lx::searchChars().synonym;
  // A character of 0 means the synonym mark is switched off, so no term could carry it.
  if (synonym == 0 || root_ == nullptr) return;
  const bool useUser = userThesaurus != nullptr && (flags & lxhSearchJob::lxhSearchUserSynonyms);
  const bool useWordNet =
      wordNet != nullptr && (flags & (lxhSearchJob::lxhSearchWordNetSynonyms | lxhSearchJob::lxhSearchWordNetRelated));
  const int related = (flags & lxhSearchJob::lxhSearchWordNetRelated) ? 1 : 0;
  // The terms to expand are gathered first, left to right: expansion
  // rewrites the tree.
  std::vector<SearchNode*> found;
  // Takes itself as a parameter, since a lambda cannot name itself to recurse.
  auto gather = [&found, synonym](auto& self, SearchNode* n) -> void {
    if (n == nullptr || n->kind == xnkXFILTER) return;
    if (isTerm(n)) {
      if (n->termText.findChar(synonym) >= 0) found.push_back(n);
      return;  // the words of a phrase go with it
    }
    self(self, n->left);
    self(self, n->right);
  };
  gather(gather, root_);
  const bool jobFuzzy = (flags & lxhSearchJob::lxhSearchFuzzy) != 0;
  if (!found.empty() && (useUser || useWordNet)) lexedOnly_ = 0;
  for (SearchNode* node : found) {
    int at = node->termText.findChar(synonym);
    // The mark has done its work once the term is gathered and must not be searched as part of the
    // word.
    if (at > 0) node->termText.remove(at, 1);
    XString phrase(kMaxRequest + 1);
    // This text, the marked one and own are read before insertOr turns node into an OR and
    // overwrites its text.
    phraseWords(node, phrase);
    XString asked(kMaxRequest + 1);
    markedPhraseWords(node, asked);
    ExpansionWordSet set(checker_, stemmingRules_);
    if (useUser) set.add(*userThesaurus, asked.text(), 0);
    if (useWordNet) set.add(*wordNet, asked.text(), related);
    SearchTerm own(node->termText.text());
    const int32_t fuzziness = jobFuzzy ? job_->fuzziness : 0;
    const bool phonic = (flags & lxhSearchJob::lxhSearchPhonic) || own.phonic;
    const bool stemming = (flags & lxhSearchJob::lxhSearchStemming) || own.stemming;
    for (const char* word = set.next(); word != nullptr; word = set.next()) {
      // The term itself is already in the tree; its own word among the synonyms would count twice.
      if (strcasecmp(word, phrase.text()) == 0) continue;
      SearchNode* chain = nullptr;
      char piece[1024];
      // A synonym of several words becomes a phrase chain: for "motor car", car is the top with
      // motor on its left.
      for (int pos = 0;;) {
        int end = pos + nextToken(piece, sizeof piece, word + pos, " ");
        if (piece[0] == 0) break;
        pos = end;
        SearchNode* n = newNode(piece);
        n->expansionWord = node->expansionWord;
        if (chain == nullptr) {
          n->kind = xnkWORD;
          n->phraseLength = 1;
        } else {
          n->kind = xnkPHRASE;
          chain->kind = chain->kind == xnkWORD ? xnkPHRASE : chain->kind;
          setLeft(n, chain);
          n->phraseLength = static_cast<int8_t>(chain->phraseLength + 1);
        }
        // The synonym mark is not passed on, so added words are not expanded in turn.
        addMarks(n, fuzziness, phonic, stemming, false);
        chain = n;
      }
      // node stays the top of the group, so each further synonym is placed in the same, balanced
      // OR tree.
      if (chain) insertOr(node, newNode(), chain);
    }
  }
}

// Replaces "field contains words" by the words alone, with the field written into each term. The
// caller must take the returned node, as the CONTAINS node itself is dropped.
SearchNode* SearchTree::fixFields(SearchNode* node, const char* field) {
  if (node == nullptr) return nullptr;
  while (node->kind == xnkCONTAINS && node->left && node->right && node->left->kind != xnkTO) {
    // With nested fields the innermost one wins. The pointer stays good after the name leaves the
    // tree, because its node is still in the node list.
    field = node->left->termText.text();
    node = node->right;
  }
  if (isTerm(node) && field != nullptr && field[0] != 0) {
    copyString(node->fieldName, field, sizeof node->fieldName);
    // For author contains smith the term text becomes smith, the separator, then author.
    node->termText.appendChar(lx::kFieldSeparator).appendText(node->fieldName);
    node->fieldQualified = 1;
    debugLogString("After fixfields, term = ", node->termText.text());
  }
  // Phrase words lie on the left link, so the whole phrase gets the field.
  setLeft(node, fixFields(node->left, field));
  setRight(node, fixFields(node->right, field));
  return node;
}

// Operands are collected before the node that uses them, so a phrase stands after its earlier
// words in the term list.
void SearchTree::collectTerms(SearchNode* node) {
  if (node == nullptr || node->kind == xnkXFILTER) return;
  collectTerms(node->left);
  collectTerms(node->right);
  if (isTerm(node)) {
    node->ownHitList = 1;
  } else if (node->kind == xnkOR && node->left && node->right && node->left->ownHitList && node->right->ownHitList &&
             node->left->kind != xnkPHRASE && node->right->kind != xnkPHRASE) {
    node->ownHitList = 1;
  }
  if (node->ownHitList) terms_.put(termCount_++, node);
}

void SearchTree::buildFileConditions(SearchNode* node) {
  if (node == nullptr) return;
  if (node->kind != xnkXFILTER) {
    buildFileConditions(node->left);
    buildFileConditions(node->right);
    return;
  }
  SearchNode* operand = node->left;
  // Detached so that later walks do not take the condition words for search terms. The nodes
  // themselves remain in the node list.
  node->left = nullptr;
  delete node->fileConstraints;
  node->fileConstraints = new FileConstraintList();
  // The phrase chain holds the words last first.
  ArrayV<SearchNode*> words(32);
  for (SearchNode* n = operand; n; n = n->kind == xnkPHRASE ? n->left : nullptr) {
    words.insertAt(n, 0);
  }
  // Words come in pairs of keyword and value; a last keyword without a value gets an empty one.
  for (int32_t i = 0; i < words.getCount(); i += 2) {
    XString value(kMaxRequest + 1);
    if (i + 1 < words.getCount()) {
      value.assign(words.at(i + 1)->termText);
      if (value.text()[0] == '"') value.remove(0, 1);
      if (value.length() > 0 && value.text()[value.length() - 1] == '"') value.truncate(-1);
    }
    const char* keyword = words.at(i)->termText.text();
    // Applies to each keyword that begins with "size". The flag makes checkErrors refuse the
    // request.
    if (strncasecmp(keyword, "size", 4) == 0 && !NumericConstraint::fitsWords(value.text())) numberTooLarge_ = true;
    node->fileConstraints->addCondition(keyword, value.text());
  }
}

void SearchTree::allocateHitLists() {
  // Goes through the node list and not the tree; nodes outside the tree have no ownHitList and are
  // passed over.
  for (int32_t i = 0; i < nodes_.getCount(); ++i) {
    SearchNode* n = nodes_.at(i);
    if (!n->ownHitList || n->hitList != nullptr) continue;
    if (!spareLists_.empty()) {
      // Ownership passes from the spare list to the node, which deletes the list unless clear
      // takes it back.
      n->hitList = spareLists_.back().release();
      spareLists_.pop_back();
      continue;
    }
    n->hitList = new (std::nothrow) CiteTable();
    if (n->hitList == nullptr) {
      lx::userChannel().postNumbered(112);
      // Nodes after this one are left without a list, so code that reads hitList must allow for
      // null.
      return;
    }
  }
}

// Only sets flags; clear has reset them. needsPositions makes calcScore count just the hits also
// in the document's hit table.
void SearchTree::setSummaryFlags(SearchNode* node) {
  if (node == nullptr) return;
  switch (node->kind) {
    case xnkPHRASE:
    case xnkCONTAINS:
    case xnkWITHIN:
    case xnkNOTWITHIN:
    case xnkNOT: needsPositions = 1; break;
    case xnkXFILTER: hasFileConditions = 1; break;
    default: break;
  }
  if (node->userWeight != 1) hasUserWeights = 1;
  if (node->expansionWord) hasExpansionWords = 1;
  setSummaryFlags(node->left);
  setSummaryFlags(node->right);
}

void SearchTree::markWordLike(SearchNode* node) {
  if (node == nullptr) return;
  // Operands come first, since an OR is word-like only when both of its sides are.
  markWordLike(node->left);
  markWordLike(node->right);
  if (isTerm(node)) {
    node->wordLike = 1;
  } else if (node->kind == xnkOR) {
    node->wordLike = node->left && node->right && node->left->wordLike && node->right->wordLike;
  }
  if (node->kind == xnkWITHIN || node->kind == xnkNOTWITHIN) {
    // The left side drives when it is word-like; otherwise the right one does, whether word-like
    // or not, and checkStructure reports the case where neither is.
    const bool leftDrives = node->left && node->left->wordLike;
    node->drivingChild = leftDrives ? node->left : node->right;
    node->otherChild = leftDrives ? node->right : node->left;
  }
}

int32_t SearchTree::checkStructure(SearchNode* node) {
  if (node == nullptr) return 0;
  int32_t bits = checkStructure(node->left) | checkStructure(node->right);
  auto missing = [this]() {
    SearchNode* n = newNode("???");
    n->phraseLength = 1;
    // Set by hand because markWordLike has already run. Without it a missing word beside a TO
    // would be reported as illegal use of TO as well.
    n->wordLike = 1;
    return n;
  };
  if (isBinary(node->kind)) {
    if (!node->left) {
      setLeft(node, missing());
      bits |= kErrorMissingWord;
    }
    if (!node->right) {
      setRight(node, missing());
      bits |= kErrorMissingWord;
    }
  } else if ((node->kind == xnkNOT || node->kind == xnkNLQ) && !node->left) {
    setLeft(node, missing());
    bits |= kErrorMissingWord;
  }
  switch (node->kind) {
    case xnkWITHIN:
    case xnkNOTWITHIN:
      // Both operands exist here, as gaps were filled above. One word-like side is enough for W/N,
      // while TO needs two.
      if (!node->left->wordLike && !node->right->wordLike) bits |= kErrorWithin;
      if (node->drivingChild == nullptr || node->otherChild == nullptr) markWordLike(node);
      break;
    case xnkTO:
      if (!node->left->wordLike || !node->right->wordLike)
        bits |= kErrorTo;
      else if (node->parent == nullptr || node->parent->kind != xnkCONTAINS) {
        bits |= kErrorToWithoutContains;
      }
      break;
    case xnkCONTAINS:
      // fixFields removed the complete "field contains words" forms, so a CONTAINS still in the
      // tree should have a range on its left.
      if (node->left->kind != xnkTO) bits |= kErrorContainsWithoutTo;
      break;
    default: break;
  }
  return bits;
}

int32_t SearchTree::checkErrors() {
  int32_t bits = 0;
  // Counted in the text after macros and conditions were added, not in the request as typed.
  if (bracketBalance(requestText_.text(), '(') != 0) bits |= kErrorParentheses;
  if (numberTooLarge_) bits |= kErrorNumberTooLarge;
  // Must come before checkStructure, which reads wordLike and the driving child.
  markWordLike(root_);
  bits |= checkStructure(root_);
  return bits;
}

void SearchTree::reportErrors(int32_t bits) {
  XString text(10240);
  if (bits & kErrorParentheses) text.appendText("  *  Parentheses do not balance\n");
  if (bits & kErrorMissingWord) text.appendText("  *  One or more words are missing\n");
  if (bits & kErrorWithin) text.appendText("  *  Illegal use of the W/N connector\n");
  if (bits & kErrorTo) text.appendText("  *  Illegal use of the TO connector\n");
  if (bits & kErrorContainsWithoutTo) text.appendText("  *  CONTAINS without a TO\n");
  if (bits & kErrorToWithoutContains) text.appendText("  *  TO connector used without CONTAINS\n");
  if (bits & kErrorNumberTooLarge) text.appendText("  *  A number is too large (the largest is 4294967295)\n");
  text.appendText("\n\nThis is how Lexhound interpreted your request:\n");
  XString printed(kMaxRequest);
  print(printed);
  text.appendText(lx::engineTextToUtf8(printed.text()).c_str());  // the message is read by a person
  if (bits & kErrorMissingWord) {
    text.appendText("\n(\"???\" means Lexhound thinks a word is missing.)\n\n");
  }
  ErrorMessage(116, text.text()).report(job_->errorHandler, true);
}

void SearchTree::hitWordsFrom(const SearchNode* node, StringList& out) const {
  // Left operands are listed before right ones. The alternatives under an OR appear as separate
  // lines.
  for (const SearchNode* n = node; n; n = n->right) {
    if (isTerm(n)) {
      // Terms without hits are left out. A line holds the bare words, the count and, if set, the
      // field, as in "red car, 3, title".
      if (n->hitList && n->hitList->getCount() > 0) {
        XString line(kMaxRequest + 1);
        phraseWords(n, line);
        line.appendText(", ").appendLong(n->hitList->getCount());
        if (n->fieldName[0]) line.appendText(", ").appendText(n->fieldName);
        out.add(line.text());
      }
      // Ends at the term, so the single words of a phrase are not listed beside it.
      return;
    }
    hitWordsFrom(n->left, out);
  }
}

void SearchTree::hitWords(StringList& out) const { hitWordsFrom(root_, out); }
