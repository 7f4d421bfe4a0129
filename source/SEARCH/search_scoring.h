// Scores of found documents and the tree steps of an index search that do
// not touch the index: pruning noise, and deciding whether file conditions
// alone can satisfy the request.
#pragma once

#include <cstdint>

class CiteTable;
class SearchNode;
class SearchTree;

// Sum over the tree (NOT and XFILTER subtrees skipped) of each own-list,
// non-OR node's hits (with needsPositions: those also in the document's
// hit table) times its weight, or its user weight with hasUserWeights.
int32_t calcScore(SearchNode* root, bool needsPositions, bool hasUserWeights, CiteTable& hits);
int32_t calcScore(SearchTree& tree, CiteTable& hits);
// calcScore / sqrt(max(word count, 1)) x 100, truncated.
int32_t normalizedScore(SearchTree& tree, CiteTable& hits, int32_t wordCount);
int32_t normalizedScore(SearchNode* root, bool needsPositions, bool hasUserWeights, CiteTable& hits, int32_t wordCount);
// 10 x ln(a / b)^2, truncated; 0 when b is 0.
int32_t termWeight(int32_t a, int32_t b);

// True when every word of the subtree is noise.
bool isAllNoise(const SearchNode* node);
// The subtree without its all-noise branches; null when nothing is left.
SearchNode* pruneTree(SearchNode* node);
// The tree with every leaf false and every XFILTER true.
bool evaluateConditionsOnly(const SearchNode* node);
