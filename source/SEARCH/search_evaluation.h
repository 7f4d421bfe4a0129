// Evaluation of a search tree against one document whose terms' hit lists
// (descending word positions, 1 for the document's first word) are loaded.
//
// documentTest decides from which terms occur at all whether the Boolean
// structure can hold. evaluatePositions runs every node as a stream of
// ascending positions inside a window and collects the positions of every
// word that takes part in a match: phrases, W/N, NOT, NOTWITHIN and
// CONTAINS over TO regions included.
#pragma once

#include <cstdint>

class CiteTable;
class SearchNode;

// True when the node can hold for document d; with a table, the hits of
// the words tested are ORed into it.
bool documentTest(SearchNode* node, int32_t d, CiteTable* table);

// Fills table with the document's hit positions (descending) and count
// with their number. True when a position was produced or the root matched.
bool evaluatePositions(SearchNode* root, CiteTable& table, int32_t d, int32_t& count);
// The same without the positions: only their number.
bool countPositions(SearchNode* root, int32_t d, int32_t& count);
