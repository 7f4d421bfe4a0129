// Writes a reference list bit by bit in runs, for tests of lists whose
// documents go on from one run to the next (as a document whose words
// filled more than one track).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "IO/bit_io.h"
#include "IO/io_file.h"

namespace lxtest {

using ListDoc = std::pair<int32_t, std::vector<int32_t>>;  // id and its positions as stored, descending

// Appends the runs at the end of file, each run's ids descending, and
// ends the list without a continuation; the list's position.
inline int32_t writeListRuns(IOFile& file, const std::vector<std::vector<ListDoc>>& runs) {
  const int32_t at = file.getLength();
  BitIO bits;
  bits.attach(&file);
  bits.seekForWrite(at);
  for (const std::vector<ListDoc>& run : runs) {
    const int32_t width = 32 - __builtin_clz(static_cast<uint32_t>(run.front().first));
    bits.writeBits(static_cast<uint32_t>(width), 5);
    for (const ListDoc& d : run) {
      bits.writeBits(static_cast<uint32_t>(d.first), width);
      bits.writeList(d.second.data(), static_cast<int32_t>(d.second.size()));
    }
    bits.writeBits(0, width);
    bits.flush();
  }
  bits.writeBits(0, 5);  // no further run
  bits.writeBit(0);      // no continuation
  bits.flush();
  file.flush();
  return at;
}

// The file written to at path as a searcher opens it: read only (the
// writer sharing reads), its blocks kept; opened into reader at the first
// call, when writer's blocks are flushed. Its File.
inline File* keptReferenceFile(IOFile& writer, IOFile& reader, const std::string& path) {
  writer.flush();
  if (!reader.file() && reader.open(path.c_str(), kOpenRead | kOpenShareRead | kOpenShareWrite) == 0)
    reader.file()->keepBlocks(64);
  return reader.file();
}

}  // namespace lxtest
