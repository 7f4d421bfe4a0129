// Hit mapping: the word numbers of a document's hits turned into byte
// offsets in its file, with the form feeds (pages) and line feeds
// (paragraphs) before each word. Words are counted over the raw bytes as
// the indexer numbers them: a letter after a non-letter starts a word, a
// space ends it, ignored characters do neither, and hyphens are what the
// alphabet's hyphen mode makes them (spaces by default; neither in mode 1,
// where a compound is one word; letters in mode 2). A found document's
// word map lets the count start at the nearest point before a hit.
#pragma once

#include <cstdint>

#include "API/lxh_job_records.h"

class lxhAlphabet;
struct WordMapEntry;

class HitMapper {
 public:
  static constexpr int32_t kNotOpened = 65535;  // the file could not be opened
  static constexpr int32_t kPollBytes = 10000;  // bytes read between abort questions

  // map: the document's word-map points, ascending (may be null).
  HitMapper(MapHitsJob& job, const lxhAlphabet& alphabet, const WordMapEntry* map, int32_t mapCount);

  // Fills the job's table, met in ascending order whichever way it is
  // sorted. 0 when the file was read (also after a stop), kNotOpened when
  // it could not be opened; entries never reached stay as they were.
  int32_t run();

 private:
  MapHitsJob& job_;
  const lxhAlphabet& alphabet_;
  const WordMapEntry* map_;
  int32_t mapCount_;
};

// The job on the engine's default alphabet, with the found document's word
// map when item is given; logs its trail.
int32_t mapHitsInFile(MapHitsJob& job, const lxhSearchNotificationItem* item);
