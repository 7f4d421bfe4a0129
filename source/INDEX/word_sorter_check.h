// The word sorter's self-test: random words fill a tree sorter until it is
// full, the tree is written as a merge track, and every word of the track
// must carry the documents and positions it was given.
#pragma once

#include <cstdint>
#include <iosfwd>

// Reads the number of iterations from in; mergeFile is the work file the
// tracks are written to (it is deleted afterwards). 0 when every iteration
// passed, else -1.
int32_t rbtSorterTest(std::istream& in, std::ostream& out, const char* mergeFile);
