#include "IMPORT/win_word_parser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "IMPORT/import_file_exception.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/le_coding.h"
#include "platform/char_maps.h"

namespace {

constexpr int32_t kInputBuffer = 2048;

struct AreaField {
  uint32_t offsetAt, lengthAt;
  bool shortLength;
};

AreaField areaOf(WinWordFile::Version v) {
  switch (v) {
    case WinWordFile::kWord1: return {274, 278, true};
    case WinWordFile::kWord2: return {286, 290, true};
    case WinWordFile::kWord97: return {418, 422, false};
    default: return {352, 356, false};
  }
}

void logPieces(const std::vector<WordPiece>& pieces) {
  if (!debugLogIsActive()) return;
  debugLog("Piece\tcp\tfc\tlen\tUnicode\n");
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    const WordPiece& p = pieces[i];
    char line[96];
    std::snprintf(line, sizeof line, "%zu\t%u\t%u\t%u\t%d\n", i, p.position, p.offset, p.length, p.wide ? 1 : 0);
    debugLog(line);
  }
}

}  // namespace

// ---- WinWordFile

WinWordFile::WinWordFile(const lxhInputSource* source)
    : input_(source, kInputBuffer), name_(source && source->name ? source->name : "") {
  input_.seek(0);
  input_.read(header_, sizeof header_);
  const uint16_t id = lx::getU16(header_);
  version_ = id == 0xA59B ? kWord1 : id == 0xA5DB ? kWord2 : id == 0xA5EC ? kWord97 : kWord6;
  const uint16_t flags = lx::getU16(header_ + 10);
  const AreaField area = areaOf(version_);
  const uint32_t areaOffset = lx::getU32(header_ + area.offsetAt);
  const int64_t areaLength = area.shortLength ? static_cast<int16_t>(lx::getU16(header_ + area.lengthAt))
                                              : static_cast<int64_t>(lx::getU32(header_ + area.lengthAt));
  storedLength_ = lx::getU32(header_ + (version_ == kWord97 ? 76 : 52));
  complex_ = ((flags & 0x0004) && areaLength > 0) || (version_ == kWord97 && areaLength >= 1);
  if (complex_) {
    int read = -1;
    if (version_ == kWord97) {
      char table[16];
      std::snprintf(table, sizeof table, "%dTable", (flags & 0x0200) ? 1 : 0);
      lxhInputSource stream;
      if (source && source->openByName && source->openByName(source->data, table, &stream) == 0) {
        {
          BufferedISource in(&stream, kInputBuffer);
          read = readPieceTable(in, areaOffset, static_cast<uint32_t>(areaLength));
        }
        if (stream.release) stream.release(stream.data);
      }
    } else {
      read = readPieceTable(input_, areaOffset, static_cast<uint32_t>(areaLength));
    }
    if (read != 0) {
      status_ |= kBadPieceTable;
      pieces_.clear();
      debugLogString("WinWordFile: bad piece table in ", name_.c_str());
    } else {
      for (size_t i = 0; i + 1 < pieces_.size(); ++i) textLength_ += pieces_[i].length;
      valid_ = pieces_.size() > 1;
    }
  } else {
    first_ = lx::getU32(header_ + 24);
    end_ = lx::getU32(header_ + 28);
    textLength_ = end_ - first_;
    if (first_ < 128 || end_ > input_.size() || first_ > end_) {
      status_ |= kBadHeader;
      textLength_ = 0;
      debugLogString("WinWordFile: bad header in", name_.c_str());
    }
  }
  if (flags & 0x0001) {
    status_ |= kTemplate;
    debugLogString("WinWordFile: file is template: ", name_.c_str());
  }
  if (flags & 0x0100) {
    status_ |= kEncrypted;
    debugLogString("WinWordFile: file is encrypted: ", name_.c_str());
  }
  restart();
}

int WinWordFile::readPieceTable(BufferedISource& in, uint32_t offset, uint32_t length) {
  const int64_t end = static_cast<int64_t>(offset) + length;
  in.seek(offset);
  for (;;) {
    if (in.getPosition() >= end) return -1;
    const int32_t kind = in.getc();
    if (kind == 1) {
      const uint16_t size = static_cast<uint16_t>(in.readShort());
      in.seek(in.getPosition() + size);
    } else if (kind == 2) {
      break;
    } else {
      return -1;
    }
  }
  const int64_t size = version_ == kWord1 || version_ == kWord2
                           ? static_cast<int64_t>(in.readShort())
                           : static_cast<int64_t>(static_cast<uint32_t>(in.readLong()));
  if (size < 4) return -1;
  const int64_t n = (size - 4) / 12;
  if (n > kMaxPieces) return -1;
  pieces_.assign(static_cast<size_t>(n + 1), WordPiece());
  for (int64_t i = 0; i <= n; ++i) {
    const uint32_t position = static_cast<uint32_t>(in.readLong());
    if (i > 0 && position <= pieces_[static_cast<size_t>(i - 1)].position) return -1;
    pieces_[static_cast<size_t>(i)].position = position;
  }
  // The main stream's size: every piece's text must lie inside it.
  const int64_t streamSize = input_.size();
  for (int64_t i = 0; i < n; ++i) {
    uint8_t entry[8];
    if (in.read(entry, 8) != 8) return -1;
    const uint32_t stored = lx::getU32(entry + 2);
    if (stored < 128) return -1;
    WordPiece& p = pieces_[static_cast<size_t>(i)];
    p.offset = stored & ~0x70000000u;
    p.length = pieces_[static_cast<size_t>(i + 1)].position - p.position;
    p.wide = version_ == kWord97;
    if (p.wide && (stored & 0x40000000u)) {
      p.wide = false;
      p.offset /= 2;
    }
    if (static_cast<int64_t>(p.offset) + static_cast<int64_t>(p.length) * (p.wide ? 2 : 1) > streamSize) return -1;
  }
  logPieces(pieces_);
  return 0;
}

int32_t WinWordFile::findPiece(uint32_t position) {
  if (position == 0) searchFrom_ = 0;
  const size_t n = pieces_.size() - 1;
  auto holds = [&](size_t i) { return position >= pieces_[i].position && position < pieces_[i + 1].position; };
  for (size_t i = searchFrom_; i < n; ++i)
    if (holds(i)) return static_cast<int32_t>(searchFrom_ = i);
  for (size_t i = 0; i < searchFrom_ && i < n; ++i)
    if (holds(i)) return static_cast<int32_t>(searchFrom_ = i);
  return -1;
}

int32_t WinWordFile::readText(uint32_t position, int32_t n, char* out, uint32_t* used) {
  *used = 0;
  if (!complex_) {
    if (status_ & kBadHeader) return 0;
    const int64_t at = static_cast<int64_t>(first_) + position;
    const int32_t k = static_cast<int32_t>(std::min<int64_t>(n, static_cast<int64_t>(end_) - at));
    if (k <= 0) return 0;
    input_.seek(at);
    const int32_t got = input_.read(out, k);
    *used = static_cast<uint32_t>(std::max(got, 0));
    return std::max(got, 0);
  }
  if (!valid_) return 0;
  const int32_t found = findPiece(position);
  if (found < 0) return 0;
  int32_t written = 0;
  for (size_t i = static_cast<size_t>(found); i + 1 < pieces_.size() && written < n; ++i) {
    const WordPiece& p = pieces_[i];
    const uint32_t inside = position + *used - p.position;
    const int32_t k = static_cast<int32_t>(std::min<int64_t>(p.length - inside, n - written));
    if (k <= 0) continue;
    input_.seek(static_cast<int64_t>(p.offset) + static_cast<int64_t>(inside) * (p.wide ? 2 : 1));
    if (p.wide) {
      wide_.resize(static_cast<size_t>(2 * k));
      const int32_t got = input_.read(wide_.data(), 2 * k) / 2;
      written += static_cast<int32_t>(lx::utf16leToWindows1252(wide_.data(), static_cast<size_t>(got), out + written));
      *used += static_cast<uint32_t>(got);
      if (got < k) break;
    } else {
      const int32_t got = input_.read(out + written, k);
      written += std::max(got, 0);
      *used += static_cast<uint32_t>(std::max(got, 0));
      if (got < k) break;
    }
  }
  return written;
}

int WinWordFile::nextChunk() {
  for (;;) {
    if (atEnd_) return 0;
    uint32_t used = 0;
    count_ = readText(position_, kChunk, chunk_, &used);
    cursor_ = 0;
    position_ += used;
    if (used == 0) {
      atEnd_ = true;
      count_ = 0;
      return 0;
    }
    // A chunk of surrogate halves only may convert to nothing.
    if (count_ > 0) return static_cast<uint8_t>(chunk_[cursor_++]);
  }
}

void WinWordFile::restart() {
  atEnd_ = false;
  position_ = 0;
  cursor_ = count_ = 0;
  searchFrom_ = 0;
}

uint32_t WinWordFile::progress() const {
  if (storedLength_ == 0) return 1000;
  return static_cast<uint32_t>(std::min<uint64_t>(1000, static_cast<uint64_t>(position_) * 1000 / storedLength_));
}

// ---- WinWordParser

namespace {

// What a text character gives: -1 nothing, else the byte.
int mapped(int c) {
  switch (c) {
    case 0:
    case 10:
    case 31: return -1;
    case 7: return ' ';
    case 11:
    case 13:
    case 14: return '\n';
    case 30: return '-';
    default: return c;
  }
}

// Field results keep letters, digits and punctuation at their ends.
bool keptAtEnd(unsigned char c) {
  if (c >= 0x80) return c != 0xA0;
  return std::isalnum(c) || std::ispunct(c);
}

}  // namespace

WinWordParser::WinWordParser(lxhInputSource* source) : GenericViewer(source, kTypeName, kTypeId), file_(source) {}

void WinWordParser::putField(std::string& out) {
  std::string collected;
  int level = 1;
  while (level > 0) {
    const int c = file_.next();
    if (c == 0 && file_.atEnd()) break;
    if (c == 19) ++level;
    if (c == 21) --level;
    collected.push_back(static_cast<char>(c));
    if (collected.size() > static_cast<size_t>(kMaxField)) {
      out += collected;
      return;
    }
  }
  const size_t separator = collected.find('\x14');
  if (separator == std::string::npos) return;
  const size_t close = collected.find('\x15', separator + 1);
  if (close == std::string::npos) return;
  size_t b = separator + 1, e = close;
  while (b < e && !keptAtEnd(static_cast<unsigned char>(collected[b]))) ++b;
  while (e > b && !keptAtEnd(static_cast<unsigned char>(collected[e - 1]))) --e;
  for (size_t i = b; i < e; ++i) {
    const int m = mapped(static_cast<unsigned char>(collected[i]));
    if (m >= 0) out.push_back(static_cast<char>(m));
  }
  out.push_back(' ');
}

void WinWordParser::readBlock(TextBlock* block) {
  block->length = 0;
  block->position.clear();
  if (block->bufferSize < 2) return;
  const uint32_t room = block->bufferSize - 1;
  // A field's text may follow the last character taken: keep that room.
  const uint32_t limit = room > 2 * 512 ? room - 512 : room / 2;
  std::string out;
  out.reserve(room);
  while (out.size() < limit) {
    const int c = file_.next();
    if (c == 0) {
      if (file_.atEnd()) break;
      continue;
    }
    if (c == 19) {
      putField(out);
      continue;
    }
    const int m = mapped(c);
    if (m >= 0) out.push_back(static_cast<char>(m));
  }
  const size_t n = std::min<size_t>(out.size(), room);
  std::memcpy(block->buffer, out.data(), n);
  block->length = static_cast<uint32_t>(n);
  block->progress = file_.atEnd() ? 1000 : file_.progress();
}

void WinWordParser::restart(TextPosition*) { file_.restart(); }

void* makeWinWordViewer(lxhInputSource* source) {
  auto* parser = new (std::nothrow) WinWordParser(source);
  if (!parser) return nullptr;
  const uint32_t status = parser->file().status();
  if (status == 0) return parser;
  delete parser;
  const char* name = source && source->name ? source->name : "";
  if (status & (WinWordFile::kBadPieceTable | WinWordFile::kBadHeader))
    throw ImportFileException(name, "WinWord file is damaged");
  if (status & WinWordFile::kEncrypted) throw ImportFileException(name, "WinWord file is encrypted");
  return nullptr;
}
