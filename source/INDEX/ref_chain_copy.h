// Copying one word's reference chain into another reference file with its
// document ids renumbered (compression, merging of indexes). The chain is
// read newest list first, its continuations followed (reference_list.h),
// and written into the list the writer is making: ids of dropped documents
// are left out with their positions, every other id is converted and its
// positions are written as they were. No end-of-list byte follows.
#pragma once

#include <cstdint>
#include <vector>

class IdConversionTable;
class RefReader;
class RefWriter;

// Old ids to new ones: idBase + the table's new id, 0 for a dropped id.
struct IdMapping {
  const IdConversionTable* table = nullptr;
  uint32_t idBase = 0;   // ids the target already had
  int32_t maxId = 0;     // the largest new id there can be
  const char* job = "";  // for reports: "Compress", "Merge"
  uint32_t newId(uint32_t oldId) const;
};

// The running figures of one list being written.
struct ChainCopy {
  int32_t prevId = 0;  // the last id written, 0 before the first
  uint32_t hits = 0;   // positions written
  uint32_t docs = 0;   // documents written
};

// A new id of a chain must lie in 1..maxId and below the id written before
// it (prevId 0: none). 0, or -1 after reporting the damage, "ERROR <job>:
// <step> <word>" with " ids out of order " or " bad id.".
int32_t idCheck(const IdMapping& mapping, const char* step, const char* word, int32_t newId, int32_t prevId,
                int32_t origId);

// Copies the chain reader was seeked to into writer, through mapping;
// copy gathers what was written. positions is scratch space. 0, or -1
// when an id fails idCheck or the writer refuses it: the copy stops there
// and the writer's list is not finished.
int32_t CopyRefs(const char* word, RefWriter& writer, RefReader& reader, std::vector<int32_t>& positions,
                 const IdMapping& mapping, ChainCopy& copy);
