// The hit-mapping self-test: indexes a folder, searches it for a word and
// checks that every hit the mapping places reads that word back from the
// file. It asks for the folder and the word on its input stream.
#pragma once

#include <cstdint>
#include <iosfwd>

// 0 when every hit matched ("Map Hits Test PASSED"), else -1.
int32_t runMapHitsTest(std::istream& in, std::ostream& out);
