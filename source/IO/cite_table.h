// CiteTable: a list of positive 32-bit values kept largest first (document
// ids, or word positions inside one document), with the set operations a
// search needs. 0 ends every walk and is never stored.
//
// Stored cite list (a document record's hits, and the positions inside a
// reference list): one packed integer list of bit_io.h, from the first
// value to the last.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "OBJECTS/d_list.h"
#include "OBJECTS/xstring.h"

class IOBuffer;
class RefReader;

class CiteTableBase : public DList {
 public:
  CiteTableBase() = default;
  virtual ~CiteTableBase() = default;
};

class CiteTable : public CiteTableBase {
 public:
  CiteTable();  // empty (one empty block)
  ~CiteTable() override;

  // Replaces the values by a copy of other's (nothing when other is this).
  void copy(const CiteTable& other);
  // Starts a walk in stored order: the first value, 0 when empty; later
  // values from nextForward.
  int32_t getFirst();
  // Starts a walk in reverse order: the last value, 0 when empty; later
  // values from next.
  int32_t getLast();
  void rewindReverse() { toLast(); }

  // REQUIRES: a and b are descending and neither is this table.
  void mergeUnion(CiteTable& a, CiteTable& b);      // this = a OR b
  void mergeIntersect(CiteTable& a, CiteTable& b);  // this = a AND b
  int32_t countCommon(CiteTable& other);            // values in both
  void unionWith(CiteTable& other);                 // through a pooled table
  void intersectWith(CiteTable& other);
  void reverse();
  // Adds k to every value; a value that would pass the largest 32-bit
  // value becomes it.
  void addOffset(int32_t k);
  // Bytes the stored cite list takes.
  int32_t estimatedSize();

  int writeTo(IOBuffer* buffer);   // the stored cite list at the position
  int readFrom(IOBuffer* buffer);  // emptied, then filled from one
  // Adds the positions of the reader's current document.
  void unionWithRefs(RefReader& reader);

  void dump(std::ostream& out);
  void toString(XString& out);

  // Live tables in the process.
  static int32_t liveCount();
  // Scratch tables: taken and given back under the engine lock.
  static CiteTable* takeScratch();
  static void giveBackScratch(CiteTable* table);

  CiteTable* nextInPool = nullptr;  // link in the scratch pool
};

// Empties table and appends count values; read from the end when the second
// value is greater than the first, so that an ascending or a descending
// array both give a table that holds them largest first.
void fillCiteTableFromArray(const int32_t* values, int32_t count, CiteTable& table);
