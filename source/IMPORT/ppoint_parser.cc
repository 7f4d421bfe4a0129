/*
 * Extracts the text of a PowerPoint 97 stream by following its edits. PptDocument::read finds the
 * last user edit, walks the chain back to build a table from persist id to stream offset, and
 * collects the slide ids below the document container. writeText then goes back to those offsets
 * for the text, so it may run only after read has returned 0. All steps share one reader and move
 * its position, so each walk starts with a seek or right behind a header just read. PPointParser
 * does all this in its constructor and afterwards only hands out pieces of the finished string.
 */
#include "IMPORT/ppoint_parser.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "OBJECTS/debug_log.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/text_utils.h"
#include "platform/char_maps.h"

namespace {

enum : uint16_t {
  kDocument = 1000,
  kSlidePersistAtom = 1011,
  kTextCharsAtom = 4000,
  kTextBytesAtom = 4008,
  kUserEditAtom = 4085,
  kPersistDirectory = 6002,
};

constexpr size_t kMaxText = 2048;  // bytes of one text atom's text
constexpr size_t kMaxLog = 2048;
// Bounds the recursion of collectSlides, so that a stream of nested headers cannot use up the
// stack.
constexpr int kMaxDepth = 32;  // containers within containers
constexpr const char* kPageBreak = "\n\f\n";

const char* kindOf(uint16_t type) {
  switch (type) {
    case 1000: return "Document";
    case 1001: return "DocumentAtom";
    case 1002: return "EndDocument";
    case 1003: return "SlidePersist";
    case 1005: return "SlideBaseAtom";
    case 1006: return "Slide";
    case 1007: return "SlideAtom";
    case 1008: return "Notes";
    case 1010: return "Environment";
    case 1011: return "SlidePersistAtom";
    case 2000: return "List";
    case 2030: return "ArrayElementAtom";
    case 2031: return "Int4ArrayAtom";
    case 3999: return "TextHeaderAtom";
    case 4000: return "TextCharsAtom";
    case 4008: return "TextBytesAtom";
    case 4026: return "CString";
    case 4041: return "HandoutMaster";
    case 4057: return "HeadersFooters";
    case 4058: return "HeadersFootersAtom";
    case 4066: return "CharFormatAtom";
    case 4067: return "ParaFormatAtom";
    case 4080: return "SlideListWithText";
    case 4085: return "UserEditAtom";
    case 4086: return "CurrentUserAtom";
    case 6002: return "PersistPtrIncrementalBlock";
    default: return "";
  }
}

}  // namespace

// A field that is not wholly inside the data reads as 0, so callers for whom 0 is a real value
// check the size first.
uint32_t PptRecord::u32(size_t at) const { return at + 4 <= data.size() ? lx::getU32(&data[at]) : 0; }

// ---- PptDocument

PptDocument::PptDocument(BufferedISource& reader, const char* name)
    : reader_(reader), name_(name ? name : ""), size_(reader.size()) {}

// Entries are joined by " \n" and the log is cut at its tail, so the earliest errors survive.
// Setting error_ is also how findUserEditAtom reports failure to read().
void PptDocument::error(const char* text, int64_t number, const char* more) {
  std::string entry;
  if (!log_.empty()) entry = " \n";
  entry += text;
  entry += " " + std::to_string(number);
  if (more) {
    entry += " ";
    entry += more;
  }
  log_ += entry;
  if (log_.size() > kMaxLog) log_.resize(kMaxLog);
  error_ = true;
  debugLogStrings("Error parsing PPT file ", name_.c_str(), "");
  debugLogString("Error log = ", log_.c_str());
}

// Leaves the reader at the first child of a container, or behind the data of an atom. -1 means
// only that no whole header was left; an atom with less data than it declares is still returned,
// so callers check data.size().
int PptDocument::readRecord(PptRecord& r, uint32_t maxData) {
  r.position = reader_.getPosition();
  uint8_t head[8];
  if (r.position + 8 > size_ || reader_.read(head, 8) != 8) return -1;
  r.versionInstance = lx::getU16(head);
  r.type = lx::getU16(head + 2);
  r.length = lx::getU32(head + 4);
  r.kind = kindOf(r.type);
  // Built from the declared length, which can lie beyond the stream; each caller compares it with
  // its own limit. In 64 bits the sum cannot wrap.
  r.end = r.position + 8 + r.length;
  r.data.clear();
  r.text.clear();
  if (r.isContainer()) return 0;
  const int64_t left = std::max<int64_t>(0, size_ - (r.position + 8));
  // The declared length alone must not size the buffer: 0xFFFFFFFF in the first header of a
  // 1000-byte stream gives at most 992 bytes here.
  const size_t n = static_cast<size_t>(std::min<int64_t>({static_cast<int64_t>(r.length), maxData, left}));
  r.data.resize(n);
  if (n) r.data.resize(static_cast<size_t>(reader_.read(r.data.data(), static_cast<int32_t>(n))));
  // Steps over the part that was not read, so that the next call starts at a header.
  if (r.length > n) reader_.seek(r.end);
  if (r.type == kTextCharsAtom) {
    // An odd last byte is dropped. With the default cap of 4094 bytes this comes to at most 2047
    // characters.
    const size_t units = std::min(r.data.size() / 2, kMaxText);
    r.text.resize(units);
    r.text.resize(lx::utf16leToWindows1252(r.data.data(), units, r.text.data()));
    // A NUL character would end the text.
    for (size_t i = 0; i < units; ++i)
      if (r.data[2 * i] == 0 && r.data[2 * i + 1] == 0) r.text[i] = ' ';
  } else if (r.type == kTextBytesAtom) {
    const size_t n8 = std::min(r.data.size(), kMaxText);
    r.text.assign(reinterpret_cast<const char*>(r.data.data()), n8);
    // An 8-bit text ends at its first NUL, while a NUL in a UTF-16 text becomes a blank.
    r.text.resize(std::strlen(r.text.c_str()));
  }
  return 0;
}

// Walks the top level only, stepping over containers whole. A later match replaces an earlier one,
// which leaves the newest edit, or -1 when there is none.
int64_t PptDocument::findUserEditAtom() {
  reader_.seek(0);
  int64_t found = -1;
  PptRecord r;
  while (readRecord(r) == 0) {
    if (r.type == kUserEditAtom) found = r.position;
    if (r.isContainer()) {
      if (r.end > size_) {
        error("findUserEditAtom -- bad endOfRecord ", r.end);
        // found may be a usable offset even here, which is why read() tests error_ before it looks
        // at the result.
        return found;
      }
      reader_.seek(r.end);
    }
    if (r.end >= size_) break;
  }
  return found;
}

int PptDocument::readPersistDirectory(int64_t offset) {
  static const char* kPrefix = "Invalid Persist Directory Entry at ";
  if (offset < 0 || offset >= size_) {
    error(kPrefix, offset, " Invalid offset ");
    return -1;
  }
  reader_.seek(offset);
  PptRecord r;
  // The whole directory: a large presentation's runs go past one atom's cap.
  if (readRecord(r, UINT32_MAX) != 0 || r.type != kPersistDirectory) {
    error(kPrefix, offset, " Wrong record type");
    return -1;
  }
  const size_t words = r.data.size() / 4;
  for (size_t i = 0; i < words;) {
    // A header of 0x00300002 starts a run of 3 offsets for the ids 2, 3 and 4.
    const uint32_t head = r.u32(4 * i++);
    const uint32_t first = head & 0xFFFFF, count = head >> 20;
    // With this limit the highest id is 65535 + 4094 = 69629, which bounds the size of the tables.
    if (first > 65535) {
      error(kPrefix, offset, "Invalid IRef");
      return -1;
    }
    // The second condition ends a run whose count promises more offsets than the data holds.
    for (uint32_t j = 0; j < count && i < words; ++j) {
      // Offsets of 0x80000000 and above turn negative and are refused by the next test.
      const int32_t at = static_cast<int32_t>(r.u32(4 * i++));
      if (at < 0 || at >= size_) {
        error(kPrefix, offset, " Invalid offset ");
        return -1;
      }
      const size_t id = first + j;
      if (id >= persist_.size()) {
        // Both tables grow together. The flag is needed because 0 is a valid offset and cannot
        // stand for "not set".
        persist_.resize(id + 1, 0);
        persistSet_.resize(id + 1, false);
      }
      // The newest edit is read first and wins.
      if (!persistSet_[id]) {
        persist_[id] = static_cast<uint32_t>(at);
        persistSet_[id] = true;
      }
    }
  }
  return 0;
}

// Starts at the reader's position, so the container's header must have just been read. Going into
// each child before its next sibling gives the ids in stream order.
void PptDocument::collectSlides(int64_t end, int depth) {
  PptRecord r;
  while (reader_.getPosition() + 8 <= end && readRecord(r) == 0) {
    // Gives up this container only; the caller seeks to the end it knows and goes on from there.
    if (r.end > end) return;  // a record larger than its container
    if (r.isContainer()) {
      if (depth < kMaxDepth) collectSlides(r.end, depth + 1);
      // Needed after a child walk that stopped early, and to step over a container nested too
      // deep, which is no error.
      reader_.seek(r.end);
    } else if (r.type == kSlidePersistAtom && r.data.size() >= 4) {
      slides_.push_back(r.u32(0));
    }
  }
}

int PptDocument::read() {
  log_.clear();
  error_ = false;
  slides_.clear();
  persist_.clear();
  persistSet_.clear();
  userEdit_.clear();
  reader_.seek(0);
  uint8_t head[6] = {};
  // This start marks the older format. No log entry is made, and PPointParser leaves its text
  // empty instead of filling it with a message.
  if (reader_.read(head, 6) == 6 && std::memcmp(head, "\x03\x00\x00\x00\xFF\xFF", 6) == 0) {
    unsupported_ = true;
    return -1;
  }
  int64_t at = findUserEditAtom();
  if (error_) return -1;
  if (at <= 0) {
    error("Invalid fcUserEditAtom offset ", at);
    return -1;
  }
  // The chain of edits, newest first; an edit met again is a loop.
  std::set<int64_t> visited;
  for (;;) {
    visited.insert(at);
    reader_.seek(at);
    PptRecord r;
    // 20 bytes reach just past the document's persist id, at 16 to 19, which is read later without
    // a check.
    if (readRecord(r) != 0 || r.type != kUserEditAtom || r.data.size() < 20) {
      error("Invalid fcUserEditAtom", at);
      return -1;
    }
    // Only the newest edit says which persist id is the document; the older ones add offsets.
    if (userEdit_.empty()) userEdit_ = r.data;
    if (readPersistDirectory(r.u32(12)) != 0) return -1;
    // Read as signed, so 0 and anything negative end the chain.
    const int64_t previous = static_cast<int32_t>(r.u32(8));
    if (previous <= 0) break;
    if (previous >= size_ || visited.count(previous)) {
      error("Invalid fcUserEditAtom", previous);
      return -1;
    }
    at = previous;
  }
  const uint32_t documentId = lx::getU32(&userEdit_[16]);
  // The bound is tested before the flag is indexed. An id without an offset becomes -1, while
  // offset 0 stays valid.
  const int64_t documentAt = documentId < persist_.size() && persistSet_[documentId] ? persist_[documentId] : -1;
  if (documentAt < 0 || documentAt >= size_) {
    error("Invalid document container offset (1) ", documentAt);
    return -1;
  }
  reader_.seek(documentAt);
  PptRecord doc;
  if (readRecord(doc) != 0 || doc.type != kDocument || !doc.isContainer()) {
    error("Invalid document container offset (2)", documentAt);
    return -1;
  }
  collectSlides(std::min(doc.end, size_), 1);
  return 0;
}

bool PptDocument::writeContainer(int64_t offset, std::string& out) {
  reader_.seek(offset);
  PptRecord top;
  if (readRecord(top) != 0 || !top.isContainer()) return false;
  const int64_t end = std::min(top.end, size_);
  const size_t before = out.size();
  PptRecord r;
  // Every record below the container in stream order: a container's
  // header is read, then its first child.
  while (reader_.getPosition() + 8 <= end && readRecord(r) == 0) {
    if (r.end > end) break;
    // Going on without a seek is what enters the container. There is no recursion, so depth needs
    // no limit here.
    if (r.isContainer()) continue;
    if (r.type == kTextCharsAtom || r.type == kTextBytesAtom) {
      out += r.text;
      out += '\n';
    } else if (r.type == kSlidePersistAtom && out.size() > before) {
      // Separates slides within one container's text. The first slide's atom finds nothing written
      // yet and adds no break: "Outline one", a break, "Outline two".
      out += kPageBreak;
    }
  }
  return true;
}

void PptDocument::writeText(std::string& out) {
  out.clear();
  const uint32_t documentId = lx::getU32(&userEdit_[16]);
  writeContainer(persist_[documentId], out);
  // Written even when the document container has no text of its own.
  out += kPageBreak;
  for (uint32_t id : slides_) {
    // A persist id the directories never named has no slide to write.
    if (id >= persist_.size() || !persistSet_[id]) continue;
    const int64_t at = persist_[id];
    if (at >= size_) {
      error("Invalid slide offset ", at);
      return;
    }
    const size_t before = out.size();
    writeContainer(at, out);
    // A slide without text, or an offset where no container stands, leaves no empty page.
    if (out.size() > before) out += kPageBreak;
  }
}

// ---- PPointParser

PPointParser::PPointParser(lxhInputSource* source)
    : GenericViewer(source, "Microsoft PowerPoint", 230), reader_(source, 2048) {
  // The document lives only in the constructor; its text or its log is copied out. On failure
  // text_ carries the message, so only valid_ tells it from a presentation's text.
  PptDocument document(reader_, fileInfo_.name);
  if (document.read() != 0) {
    errorLog_ = document.errorLog();
    if (!document.unsupported()) text_ = "Unable to read PowerPoint document: " + errorLog_;
    return;
  }
  document.writeText(text_);
  valid_ = true;
}

void PPointParser::readBlock(TextBlock* block) {
  block->length = 0;
  block->position.clear();
  // An empty buffer has to be caught here, because bufferSize - 1 would wrap to 4294967295.
  if (done_ || block->bufferSize == 0) {
    block->progress = 1000;
    return;
  }
  const size_t n = std::min<size_t>(block->bufferSize - 1, text_.size() - cursor_);
  std::memcpy(block->buffer, text_.data() + cursor_, n);
  cursor_ += n;
  block->length = static_cast<uint32_t>(n);
  // Set together with the last piece, so the call after it returns length 0 with progress 1000.
  if (cursor_ >= text_.size()) done_ = true;
  const int32_t total = static_cast<int32_t>(text_.size());
  const int32_t p = total > 0 ? scaledRatio(static_cast<int32_t>(cursor_), total, 1000) : 1000;
  block->progress = static_cast<uint32_t>(std::min(p, 1000));
}

// Whatever position is passed, reading starts again from the top; the text is kept and not parsed
// again.
void PPointParser::restart(TextPosition*) {
  cursor_ = 0;
  done_ = false;
}
