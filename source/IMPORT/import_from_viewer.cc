/*
 * Turns the output of a text-stream viewer into laid-out lines. While a viewer input is open, its
 * block observer calls onBlock, and newBlock stores the layout state and the viewer position
 * together in a word-map entry. gotoBookmark takes such an entry apart again, restores the layout
 * and seeks the viewer. readNextBlock feeds format_ until a line ends, in whole runs where the
 * bytes need no mapping and otherwise one at a time. The RTF class leaves line reading to rtf_,
 * which has to start over whenever the input is rewound.
 */
#include "IMPORT/import_from_viewer.h"

#include "API/text_block.h"
#include "API/viewer_info.h"
#include "IMPORT/input_from_viewer.h"
#include "IMPORT/viewer_table.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/xstring.h"

namespace {
constexpr uint16_t kForcedMapType = 227;  // every positioned block becomes an entry
}  // namespace

// With both flags set, mode 0 wins because it is tested first; with neither, the output is taken
// as OEM text.
int ImportFromViewer::charModeFor(uint32_t viewerFlags) {
  if (viewerFlags & ViewerInfo::kCharMode0) return 0;
  if (viewerFlags & ViewerInfo::kCharMode2) return 2;
  return 1;
}

ImportFromViewer::ImportFromViewer(const ViewerRecord* record, InputFromViewer* input, int charMode)
    : ImportText(input, record ? record->info().name : "", record ? record->info().typeId : 0, 512),
      viewerInput_(input),
      charMode_(charMode) {
  if (viewerInput_) viewerInput_->setBlockObserver(&ImportFromViewer::onBlock, this);
}

ImportFromViewer::~ImportFromViewer() {
  // The observer holds a bare pointer to this object, so it is taken back before the object goes.
  // viewerInput_ is the same object as input_, hence the test of both.
  if (input_ && viewerInput_) viewerInput_->setBlockObserver(nullptr, nullptr);
}

void ImportFromViewer::onBlock(void* data, TextBlock* block) {
  if (data && block) static_cast<ImportFromViewer*>(data)->newBlock(*block);
}

void ImportFromViewer::newBlock(const TextBlock& block) {
  // A position whose byte is 0 is unset, and an entry made from it could not lead back to the
  // block.
  if (block.position.byte == 0) return;
  WordMapEntry entry;
  ImportText::getBookmark(&entry);
  entry.inputOffset = block.position.words[0];
  lx::putU32(entry.reserved, block.position.words[1]);
  lx::putU32(entry.reserved + 4, block.position.words[2]);
  addWordMapEntry(entry, getTypeId() == kForcedMapType);
  current_ = entry;
}

int32_t ImportFromViewer::getProgress() { return (input_ && viewerInput_) ? viewerInput_->getProgress() : 1000; }

int ImportFromViewer::getBookmark(WordMapEntry* entry) {
  ImportText::getBookmark(entry);
  return -1;
}

// The entry is read after rewind(), which starts a new word map, so pass a copy and not a pointer
// into this importer's map. A null entry amounts to a plain rewind; an entry with offset 0 leaves
// the viewer at its start and restores the counters.
void ImportFromViewer::gotoBookmark(WordMapEntry* entry) {
  rewind();
  if (!entry) return;
  if (entry->inputOffset != 0 && input_ && viewerInput_) {
    pushed_.clear();
    format_.reset();
    format_.setLayoutState(entry->layoutState);
    format_.setCounters(entry->wordNumber, entry->paragraph, entry->page);
    TextPosition position;
    position.words[0] = entry->inputOffset;
    position.words[1] = lx::getU32(entry->reserved);
    position.words[2] = lx::getU32(entry->reserved + 4);
    // Marks the position as set, the same mark that newBlock tests.
    position.byte = 1;
    viewerInput_->seekTo(&position);
  } else {
    format_.setCounters(entry->wordNumber, entry->paragraph, entry->page);
  }
}

void ImportFromViewer::rewind() {
  ImportText::rewind();
  if (input_ && viewerInput_) viewerInput_->rewind();
  format_.reset();
}

int ImportFromViewer::readNextBlock() {
  if (!input_ || format_.isTextEnded()) return -1;
  if (input_->isAtEnd() && pushed_.empty()) return -1;
  format_.startLine();
  // This path bypasses nextByte, so pushed-back bytes must be used up first, and mode 1 is kept
  // out because its bytes need mapping.
  if (charMode_ != 1 && pushed_.empty() && input_->remaining() > 0) {
    // Most lines: plain text and a line feed, laid out at once.
    if (const int taken = format_.putPlainLine(input_->peek(), input_->remaining())) {
      input_->advance(taken);
      return format_.isTextEnded() ? -1 : 0;
    }
  }
  while (!format_.isLineEnded()) {
    if (charMode_ != 1 && pushed_.empty() && input_->remaining() > 0) {
      // A run of plain text straight from the block.
      const int taken = format_.putPlain(input_->peek(), input_->remaining());
      input_->advance(taken);
      // The line feed that ends most runs, straight from the block too.
      if (!format_.isLineEnded() && input_->remaining() > 0 && *input_->peek() == '\n') {
        input_->advance(1);
        format_.putChar('\n');
        continue;
      }
      // With nothing taken, the front byte is one that putPlain refuses; it falls through to be
      // read singly, or the loop would not advance.
      if (taken > 0) continue;
    }
    int c = nextByte();
    if (c < 0) c = 0;  // the stream ended
    if (charMode_ == 1) c = static_cast<uint8_t>(oemToAnsiChar(static_cast<char>(c)));
    if (c >= 27) {
      format_.putChar(c);
    } else if (c == 0) {
      // A NUL inside the output is a blank; only the stream's end ends the text.
      format_.putChar(input_->isAtEnd() ? 0 : ' ');
    } else if (c == 9 || c == 10 || c == 12 || c == 13) {
      format_.putChar(c);
    } else {
      format_.putEscaped(c);
    }
  }
  return format_.isTextEnded() ? -1 : 0;
}

// ---- ImportRtfFromViewer

ImportRtfFromViewer::ImportRtfFromViewer(const ViewerRecord* record, InputFromViewer* input)
    : ImportFromViewer(record, input, 0), rtf_(*this, kViewerRtfDialect) {
  setType("RTF", getTypeId());
  rtf_.readTypeAlias();
}

ImportRtfFromViewer::~ImportRtfFromViewer() = default;

void ImportRtfFromViewer::gotoBookmark(WordMapEntry* entry) {
  // The base method calls the virtual rewind() once more, so rtf_ has restarted before the viewer
  // is sent to the entry's position.
  rewind();
  ImportFromViewer::gotoBookmark(entry);
}

int ImportRtfFromViewer::readNextBlock() { return input_ ? rtf_.readNextBlock(fields_) : -1; }

void ImportRtfFromViewer::rewind() {
  ImportFromViewer::rewind();
  rtf_.restart();
}

void ImportRtfFromViewer::getTypeAlias(XString& out) {
  if (!rtf_.typeAlias().isEmpty()) out = rtf_.typeAlias();
}
