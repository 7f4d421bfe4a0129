/*
 * Turns a searched tree and one document's hits into a score, and answers questions that need the
 * tree alone. The SearchTree overloads unpack the root and its summary flags and pass them to the
 * node versions. A score is summed in 64 bits down the tree, held to 32 bits, then divided by the
 * root of the document's length. pruneTree asks isAllNoise at each node it enters, so the two must
 * agree on what counts as noise.
 */
#include "SEARCH/search_scoring.h"

#include <cmath>
#include <string>

#include "IO/cite_table.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/search_lexer.h"
#include "SEARCH/search_tree.h"

namespace {

// Summed in 64 bits: weights times hit counts pass 32 bits.
int64_t scoreNode(SearchNode* n, bool needsPositions, bool userWeights, CiteTable& hits) {
  if (!n || n->kind == xnkNOT || n->kind == xnkXFILTER) return 0;
  int64_t total =
      scoreNode(n->left, needsPositions, userWeights, hits) + scoreNode(n->right, needsPositions, userWeights, hits);
  // SearchTree::collectTerms can give an OR node a list of its own; its operands are already in
  // total, so counting that list too would add to their score.
  if (!n->ownHitList || !n->hitList || n->kind == xnkOR) return total;
  int32_t count = n->hitList->getCount();
  if (count > 0 && needsPositions) count = n->hitList->countCommon(hits);
  const int32_t weight = userWeights ? n->userWeight : n->weight;
  // Widened before multiplying: 70,000 hits at weight 32,767 make 2,293,690,000, past INT32_MAX.
  const int64_t score = int64_t{count} * weight;
  if (debugLogIsActive()) {
    XString line(1024), list(512);
    n->hitList->toString(list);
    line.appendText("calcScore: \"").appendText(n->termText.text()).appendText("\" weight: ");
    line.appendLong(n->weight).appendText(" userWeight: ").appendLong(n->userWeight).appendText(" ");
    line.appendText(list.text()).appendText(" intersection = ").appendLong(count);
    line.appendText(" score = ").appendFormatted("%lld", static_cast<long long>(score));
    debugLog(line.text());
  }
  return total + score;
}

}  // namespace

int32_t calcScore(SearchNode* root, bool needsPositions, bool hasUserWeights, CiteTable& hits) {
  const int64_t sum = scoreNode(root, needsPositions, hasUserWeights, hits);
  const int32_t total = sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
  debugLogNumber("calcScore returns", total);
  return total;
}

int32_t calcScore(SearchTree& tree, CiteTable& hits) {
  return calcScore(tree.root(), tree.needsPositions != 0, tree.hasUserWeights != 0, hits);
}

int32_t normalizedScore(SearchNode* root, bool needsPositions, bool hasUserWeights, CiteTable& hits,
                        int32_t wordCount) {
  const double score = calcScore(root, needsPositions, hasUserWeights, hits);
  // A length below 1 counts as 1, which keeps zero out of the division. Score 10 in 400 words
  // gives 10 / 20 x 100 = 50.
  return static_cast<int32_t>(score / std::sqrt(static_cast<double>(wordCount > 1 ? wordCount : 1)) * 100.0);
}

int32_t normalizedScore(SearchTree& tree, CiteTable& hits, int32_t wordCount) {
  return normalizedScore(tree.root(), tree.needsPositions != 0, tree.hasUserWeights != 0, hits, wordCount);
}

int32_t termWeight(int32_t a, int32_t b) {
  if (b == 0) return 0;
  const double l = std::log(static_cast<double>(a) / static_cast<double>(b));
  return static_cast<int32_t>(10.0 * l * l);
}

bool isAllNoise(const SearchNode* n) {
  if (!n) return true;
  switch (n->kind) {
    case xnkWORD: return n->noise != 0;
    case xnkPHRASE: return n->noise && (!n->left || isAllNoise(n->left));
    // The left operand alone decides: with noise there the node is noise, even beside a real word
    // on the right.
    case xnkNOTWITHIN: return !n->left || isAllNoise(n->left);
    case xnkXFILTER: return false;
    default: return (!n->left || isAllNoise(n->left)) && (!n->right || isAllNoise(n->right));
  }
}

// Callers must use the returned node, since a lone surviving operand takes its operator's place.
// Nothing is freed and parent links are not updated.
SearchNode* pruneTree(SearchNode* n) {
  if (!n) return nullptr;
  if (isAllNoise(n)) return nullptr;
  switch (n->kind) {
    case xnkAND:
    case xnkWITHIN:
    case xnkNOTWITHIN:
    case xnkOR: {
      SearchNode* a = pruneTree(n->left);
      SearchNode* b = pruneTree(n->right);
      if (!a && !b) return nullptr;
      if (!a) return b;
      if (!b) return a;
      n->left = a;
      n->right = b;
      return n;
    }
    // Other kinds, such as NOT and phrases, are kept whole, with any noise words inside them.
    default: return n;
  }
}

bool evaluateConditionsOnly(const SearchNode* n) {
  if (!n) return false;
  switch (n->kind) {
    case xnkXFILTER: return true;
    case xnkAND:
    case xnkCONTAINS:
    case xnkWITHIN:
    case xnkTO: return evaluateConditionsOnly(n->left) && evaluateConditionsOnly(n->right);
    case xnkOR: return evaluateConditionsOnly(n->left) || evaluateConditionsOnly(n->right);
    // A word is false here, so NOT of a word is true: XFILTER and NOT word can be met by
    // conditions alone.
    case xnkNOT: return !evaluateConditionsOnly(n->left ? n->left : n->right);
    default: return false;
  }
}
