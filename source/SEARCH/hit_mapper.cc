#include "SEARCH/hit_mapper.h"

#include <cstddef>

#include "IMPORT/alphabet.h"
#include "IMPORT/buffered_isource.h"
#include "IMPORT/html_highlighter.h"
#include "IO/word_map_entry.h"
#include "OBJECTS/debug_log.h"
#include "SEARCH/job_abort_checker.h"

namespace {

// Where the count stands: words counted, the offset of the next byte and
// the line and form feeds passed.
struct ScanState {
  int64_t offset = 0;
  int32_t words = 0;
  int32_t paragraph = 0;
  int32_t page = 0;
};

}  // namespace

HitMapper::HitMapper(MapHitsJob& job, const lxhAlphabet& alphabet, const WordMapEntry* map, int32_t mapCount)
    : job_(job), alphabet_(alphabet), map_(map), mapCount_(map ? mapCount : 0) {}

int32_t HitMapper::run() {
  // The poll is asked at every check; reading checks every kPollBytes.
  JobAbortChecker abort(&job_, lx::pollJobHeader, job_.errorHandler, job_.timeoutSeconds);
  abort.pollInterval = 0;
  IsInputFile input;
  if (input.open(job_.filename) != 0) {
    lx::logJoined("  Unable to access input file ", job_.filename ? job_.filename : "");
    return kNotOpened;
  }
  const int32_t n = job_.nTableEntries;
  const bool descending = n >= 2 && job_.table[0].wordNumber > job_.table[1].wordNumber;
  HtmlWordCounter counter(alphabet_);
  ScanState at;
  int32_t cursor = 0;  // the first map point not below the current target
  int32_t sinceCheck = 0;
  bool atEnd = false;

  for (int32_t k = 0; k < n; ++k) {
    MapHitsEntry& entry = job_.table[descending ? n - 1 - k : k];
    const int32_t target = entry.wordNumber;
    if (target < 1) continue;
    if (at.words >= target) cursor = 0;
    while (cursor < mapCount_ && static_cast<int32_t>(map_[cursor].wordNumber) < target) ++cursor;
    // Restart at the nearest map point when it lies ahead, or when the count
    // has already passed the target (a table out of order).
    const WordMapEntry* point = cursor > 0 ? &map_[cursor - 1] : nullptr;
    const bool passed = at.words >= target;
    if ((point && static_cast<int32_t>(point->wordNumber) > at.words) || passed) {
      at = ScanState();
      counter.endWord();
      if (point) {
        at.offset = point->inputOffset;
        at.words = static_cast<int32_t>(point->wordNumber);
        at.paragraph = static_cast<int32_t>(point->paragraph);
        at.page = static_cast<int32_t>(point->page);
      }
      counter.setWordCount(at.words);
      input.seek(at.offset);
      atEnd = false;
    }
    if (atEnd) break;  // later hits lie beyond the end too
    while (at.words < target) {
      if (input.atEnd()) {
        atEnd = true;
        break;
      }
      const int32_t c = input.getc();
      if (counter.countChar(static_cast<char>(c)) && (at.words = counter.wordCount()) == target) {
        entry.wordNumber = target;
        entry.byteOffset = static_cast<int32_t>(at.offset);
        entry.page = at.page;
        entry.paragraph = at.paragraph;
      }
      if (c == '\n') ++at.paragraph;
      if (c == '\f') ++at.page;
      ++at.offset;
      if (++sinceCheck >= kPollBytes) {
        sinceCheck = 0;
        if (abort.checkAbort()) {
          debugLog("lxhsMapHitsInFile -- aborted (2)");
          return 0;
        }
      }
    }
    if (at.words == target && !atEnd && abort.checkAbort()) {
      debugLog("lxhsMapHitsInFile -- aborted (1)");
      return 0;
    }
    if (atEnd && at.words != target) break;
  }
  return 0;
}

int32_t mapHitsInFile(MapHitsJob& job, const lxhSearchNotificationItem* item) {
  const WordMapEntry* map = nullptr;
  int32_t mapCount = 0;
  constexpr int32_t kMapEnd =
      static_cast<int32_t>(offsetof(lxhSearchNotificationItem, wordMap) + sizeof(item->wordMap));
  if (item && item->structSize >= kMapEnd && item->wordMap && item->wordMapCount > 0) {
    map = item->wordMap;
    mapCount = item->wordMapCount;
  }
  HitMapper mapper(job, lx::defaultAlphabet(), map, mapCount);
  const int32_t result = mapper.run();
  if (result == 0) debugLog("lxhsMapHitsInFile done, OK");
  return result;
}
