/*
 * Splits one text into segments at lines that match the marker of a splitting rule, and offers the
 * segments as items of a container. The constructor picks the rule by the source's name and scans
 * ahead for a marker to decide whether the splitter is valid. After that readSegment does the work
 * for getFirst, getNext and getInfoByName: it gathers lines until the next marker and keeps that
 * line for the following call. One segment is held at a time, so extraction first makes sure the
 * held one is the one asked for.
 */
#include "IMPORT/text_splitter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "IMPORT/container.h"
#include "OBJECTS/case_tables.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/text_utils.h"

namespace {

constexpr int32_t kBufferSize = 2048;

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

TextSplitter::TextSplitter(lxhInputSource* source, const FileSplittingRules* rules)
    : GenericContainer(source), reader_(source, kBufferSize) {
  size_ = reader_.size();
  const int32_t found = rules && source ? rules->findRule(source->name) : -1;
  const SplittingRule* rule = rules ? rules->getRule(found) : nullptr;
  if (!rule) return;
  marker_ = rule->marker;
  mode_ = rule->mode;
  upperMarker_ = marker_;
  for (char& c : upperMarker_) c = lx::toUpperChar(c);
  if ((mode_ & ~SplittingRule::kIgnoreCase) == SplittingRule::kRegularExpression)
    pattern_ = std::make_unique<RegExp>((mode_ & SplittingRule::kIgnoreCase) ? upperMarker_.c_str() : marker_.c_str());

  // Valid once a marker line stands in the first 4 MB of line text.
  goTo(0);
  int64_t read = 0;
  DString line(1024);
  // The limit is tested before a line is read, so the line that crosses it is still checked. Line
  // ends are not counted.
  while (!reader_.atEnd() && read <= kScanLimit) {
    reader_.readLine(line);
    if (isMarkerLine(line.text(), line.length())) {
      valid_ = true;
      break;
    }
    read += line.length();
  }
  // The scan has moved the reader, and text ahead of the first marker is a segment too.
  goTo(0);
}

bool TextSplitter::isMarkerLine(const char* line, int32_t length) const {
  int32_t first = 0, last = length;
  while (first < last && isBlankChar(line[first])) ++first;
  while (last > first && isBlankChar(line[last - 1])) --last;
  const bool ignoreCase = (mode_ & SplittingRule::kIgnoreCase) != 0;
  const std::string& marker = ignoreCase ? upperMarker_ : marker_;
  const char* text = line + first;
  const auto n = static_cast<size_t>(last - first);
  switch (mode_ & ~SplittingRule::kIgnoreCase) {
    case SplittingRule::kWholeLine:
    case SplittingRule::kLineStart: {
      // The marker against the line's start, in place.
      const bool whole = (mode_ & ~SplittingRule::kIgnoreCase) == SplittingRule::kWholeLine;
      // This length test must come before the comparison, which reads marker.size() characters of
      // the line. With marker "PAGE" and case ignored, "  page 2" matches as a line start but not
      // as a whole line.
      if (whole ? n != marker.size() : n < marker.size()) return false;
      if (!ignoreCase) return std::memcmp(text, marker.data(), marker.size()) == 0;
      for (size_t i = 0; i < marker.size(); ++i)
        if (lx::toUpperChar(text[i]) != marker[i]) return false;
      return true;
    }
    case SplittingRule::kRegularExpression: {
      // The pattern search takes a zero-terminated string, which a stretch of the line is not, and
      // the upper-casing must not alter the segment's own text.
      work_.assign(text, n);
      if (ignoreCase)
        for (char& c : work_) c = lx::toUpperChar(c);
      int32_t matched = 0;
      return pattern_ && pattern_->find(work_.c_str(), matched) >= 0;
    }
    default: return false;
  }
}

// Also drops a waiting marker line, which belongs to the old position. With segmentStart_ at -1 no
// item position matches the segment text still in memory. Numbering restarts at 0, so a caller
// that jumps into the middle has to set number_ afterwards.
void TextSplitter::goTo(int64_t position) {
  reader_.seek(position);
  pendingAt_ = -1;
  atEnd_ = false;
  number_ = 0;
  segmentStart_ = -1;
}

int32_t TextSplitter::readSegment(ContainerItemInfo* info) {
  if (atEnd_) return -1;
  int64_t start = -1;
  // The marker line that ended the previous segment is the first line of this one; the reader
  // already stands behind it.
  if (pendingAt_ >= 0) {
    segment_ = pending_;
    start = pendingAt_;
    pendingAt_ = -1;
  } else {
    if (reader_.atEnd()) {
      atEnd_ = true;
      return -1;
    }
    start = reader_.getPosition();
    reader_.readLine(segment_);
  }
  // The segment's first line is not tested as a marker, so each call takes at least one line. A
  // segment longer than kScanLimit ends without a marker, and the next one starts at the line
  // after it.
  while (segment_.length() <= kScanLimit && !reader_.atEnd()) {
    // Each line goes on the segment, and comes off again when it is the
    // next segment's marker.
    const int64_t at = reader_.getPosition();
    const int32_t before = segment_.length();
    segment_.appendChar('\n');
    reader_.appendLine(segment_);
    // Taken only after the append, which may move the buffer as it grows. If the segment was 3
    // bytes long, the '\n' is at 3 and the new line starts at 4.
    const char* line = segment_.text() + before + 1;
    const int32_t length = segment_.length() - before - 1;
    if (isMarkerLine(line, length)) {
      // Copied before the truncate, as line points into segment_. Cutting back to before removes
      // the joining '\n' along with the marker.
      pending_.clear().appendBytes(line, length);
      pendingAt_ = at;
      segment_.truncate(before);
      break;
    }
  }
  ++number_;
  segmentStart_ = start;
  if (info) {
    info->clear();
    char name[64];
    // The name holds all that is needed to find the segment again: "#2 @1500" is the second
    // segment, starting at position 1500.
    std::snprintf(name, sizeof name, "#%d @%lld", number_, static_cast<long long>(start));
    copyString(info->info.name, name, sizeof info->info.name);
    copyString(info->info.displayName, name, sizeof info->info.displayName);
    copyString(info->itemName, name, sizeof info->itemName);
    info->index = static_cast<uint32_t>(number_);
    info->info.size = static_cast<uint32_t>(segment_.length());
    info->info.modified.copy(fileInfo_.modified);
    info->info.created.copy(fileInfo_.created);
  }
  return 0;
}

// Reads back the names made by readSegment: "#2 @1500" gives 2 and 1500. A part that is missing
// stays -1, which getInfoByName refuses.
void TextSplitter::parseItemName(const char* name, int32_t& number, int64_t& position) {
  number = -1;
  position = -1;
  if (!name) return;
  if (const char* hash = std::strchr(name, '#'))
    if (hash[1] >= '0' && hash[1] <= '9') number = static_cast<int32_t>(std::strtol(hash + 1, nullptr, 10));
  const char* blank = std::strchr(name, ' ');
  // Skips the blank and the one character after it; testing blank[1] first keeps blank[2] inside
  // the string.
  if (blank && blank[1] && blank[2] >= '0' && blank[2] <= '9') position = std::strtoll(blank + 2, nullptr, 10);
}

int32_t TextSplitter::getFirst(ContainerItemInfo* info) {
  goTo(0);
  return readSegment(info);
}

int32_t TextSplitter::getNext(ContainerItemInfo* info) { return readSegment(info); }

int32_t TextSplitter::getInfoByName(const char* name, ContainerItemInfo* info) {
  int32_t number;
  int64_t position;
  parseItemName(name, number, position);
  if (number < 1 || position < 0) return -1;
  goTo(position);
  // Set after goTo, which zeroes it, and one too low because readSegment counts up.
  number_ = number - 1;
  return readSegment(info);
}

int32_t TextSplitter::holdNamed(ContainerItemInfo* info) {
  if (!info) return -1;
  int32_t number;
  int64_t position;
  parseItemName(info->itemName, number, position);
  if (number == number_ && position == segmentStart_) return 0;
  // Another segment is held: this one is read again, or nothing is given.
  ContainerItemInfo again;
  // The scratch item leaves the caller's info untouched. Reading again also moves the reader, so a
  // later getNext goes on behind this segment.
  return getInfoByName(info->itemName, &again);
}

int32_t TextSplitter::extractToFile(ContainerItemInfo* info, const char* fileName) {
  if (!fileName || holdNamed(info) != 0) return -1;
  return lx::writeExtractedItem(fileName, segment_.text(), segment_.length());
}

int32_t TextSplitter::extractToMem(ContainerItemInfo* info, void* buffer, uint32_t size) {
  if (!buffer || holdNamed(info) != 0) return -1;
  return lx::copyExtractedItem(buffer, size, segment_.text(), segment_.length());
}

int32_t TextSplitter::getProgress() {
  if (size_ <= 0) return 0;
  // A waiting marker line has been read but not delivered, so progress counts from its start. The
  // result is in thousandths: position 500 of 2000 gives 250.
  const int64_t at = pendingAt_ >= 0 ? pendingAt_ : reader_.getPosition();
  return static_cast<int32_t>(at * 1000 / size_);
}

void TextSplitter::fillViewerInfo(ViewerInfo* info, const char* patterns) {
  copyString(info->name, "Segmented Text", sizeof info->name);
  copyString(info->buildDate, __DATE__ " " __TIME__, sizeof info->buildDate);
  info->typeId = kTypeId;
  info->namePatterns = patterns && *patterns ? patterns : nullptr;
  info->namePatternScore = 100;
  info->flags = ViewerInfo::kContainer;
  info->pageUnitName = "-";
  info->paragraphUnitName = "Item";
  info->extractToMemAllowed = 1;
  GenericContainer::fillViewerInfo(info);
  info->setEngineServices = [](EngineServices*) {};
  info->makeViewer = [](lxhInputSource* source) -> void* {
    auto* splitter = new TextSplitter(source, lx::splittingRules());
    // Ownership passes to the caller; a source without a marker line in the scanned part yields
    // null.
    if (splitter->isValid()) return splitter;
    delete splitter;
    return nullptr;
  };
}
