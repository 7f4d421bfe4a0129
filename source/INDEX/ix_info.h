// IxInfo: the header figures of one index gathered into a fixed record and
// given out as up to seven text lines (type, folder, dates and counts,
// version, size) for listings, the index dump, the verifier and scripts.
#pragma once

#include <cstdint>

class XString;

struct IxInfo {
  // From the index-library entry name (null: none) and/or an index folder
  // (replaces the entry's path). -1 when the name is unknown or the index
  // cannot be read (the type line then says why).
  int fill(const char* indexName, const char* indexFolder);
  // Line n (1-7) into out; returns its length. Other numbers give "???????".
  int getLine(XString& out, int n) const;

  char name[26] = {};
  char folder[81] = {};
  char typeLine[79] = {};
  uint8_t valid = 0;
  uint8_t locked = 0;
  int32_t versionMajor = 0;
  int32_t versionMinor = 0;
  int32_t liveDocs = 0;
  int32_t obsoleteDocs = 0;
  int32_t totalDocs = 0;
  int32_t totalWords = 0;
  char created[45] = {};
  char modified[45] = {};
  char compressed[45] = {};
};
