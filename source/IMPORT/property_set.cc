/*
 * Turns the bytes of a property-set stream into name and value pairs, and those into an RTF
 * document handed out block by block. The PropertySet constructor checks the header and passes
 * each section to readSection, which appends to fields_; one bad section empties the whole list.
 * PropertiesViewer builds its RTF once, at the first call of rtf(), and readTextBlock then moves
 * offset_ through it. Handles that come in through the ViewerInfo functions are looked up in a
 * process-wide set of live viewers before they are used as objects.
 */
#include "IMPORT/property_set.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "API/text_block.h"
#include "IMPORT/rtf_maker.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/live_set.h"
#include "OBJECTS/text_utils.h"

namespace {

constexpr uint8_t kSummaryFormatId[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                          0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};

const char* summaryName(uint32_t id) {
  static const char* const names[] = {
      "Title",     "Subject",       "Author",          "Keywords",           "Comments",
      "Template",  "Last saved by", "Revision number", "Total editing time", "Last printed",
      "Created",   "Last saved",    "Number of pages", "Number of words",    "Number of characters",
      "Thumbnail", "Application",   "Security"};
  // Id 2 takes names[0] and id 19 takes names[17], the last entry; for other ids the null makes
  // readSection drop the property.
  return id >= 2 && id <= 19 ? names[id - 2] : nullptr;
}

lx::LiveSet& liveViewers() {
  // The set is not deleted, so it still exists for viewers destroyed during program exit.
  static lx::LiveSet* s = new lx::LiveSet();
  return *s;
}

}  // namespace

// ---- PropertySet

PropertySet::PropertySet(const std::string& bytes) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  if (size < 28 || lx::getU16(b) != 0xFFFE || lx::getU16(b + 2) != 0) return;
  const uint32_t sections = lx::getU32(b + 24);
  // The header and the whole section table must fit before the loop reads them: two sections need
  // 28 + 40 = 68 bytes.
  if (sections < 1 || sections > 1023 || 28 + 20 * static_cast<size_t>(sections) > size) return;
  for (uint32_t s = 0; s < sections; ++s) {
    const uint8_t* entry = b + 28 + 20 * s;
    if (!readSection(bytes, lx::getU32(entry + 16), entry)) {
      fields_.clear();
      return;
    }
  }
  valid_ = true;
}

bool PropertySet::readSection(const std::string& bytes, size_t offset, const uint8_t* formatId) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t streamSize = bytes.size();
  if (offset + 8 >= streamSize) return false;
  const size_t size = lx::getU32(b + offset);
  const size_t count = lx::getU32(b + offset + 4);
  // The size includes the section's own 8-byte head, so three properties need a size of at least 8
  // + 24 = 32.
  if (size + offset > streamSize || count < 1 || count * 8 >= size || 8 + count * 8 > size) return false;
  std::vector<std::pair<uint32_t, size_t>> props;
  size_t last = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* pair = b + offset + 8 + 8 * i;
    const size_t at = lx::getU32(pair + 4);
    // The four bytes of the type must lie inside the section. Equal offsets pass; a smaller one
    // than the last fails the section and with it the whole set.
    if (at < 1 || at + 4 >= size || at < last) return false;
    last = at;
    props.push_back({lx::getU32(pair), at});
  }
  const uint8_t* section = b + offset;
  // A text value's characters, checked against the section: false when
  // the value is no text or runs past it.
  auto textOf = [&](size_t at, std::string& out) {
    const uint32_t type = lx::getU32(section + at);
    if (type != 8 && type != 30) return false;
    if (at + 8 > size) return false;
    const size_t length = lx::getU32(section + at + 4);
    // The check above makes the subtraction non-negative, and comparing this way keeps a huge
    // length from wrapping in an addition.
    if (length > size - at - 8) return false;
    out.assign(reinterpret_cast<const char*>(section + at + 8), length);
    // Cuts the value at its first NUL, so the stored terminator and anything after it are dropped.
    out.resize(std::strlen(out.c_str()));
    return true;
  };
  const bool summary = std::memcmp(formatId, kSummaryFormatId, 16) == 0;
  std::map<uint32_t, std::string> names;
  if (!summary) {
    for (const auto& [id, at] : props) {
      if (id != 0) continue;
      // The dictionary: entries up to the first whose length is not its name's.
      size_t p = at + 4;
      const size_t entries = p <= size ? lx::getU32(section + at) : 0;
      for (size_t e = 0; e < entries && p + 8 <= size; ++e) {
        const uint32_t nameId = lx::getU32(section + p);
        const size_t length = lx::getU32(section + p + 4);
        if (length > size - p - 8) break;
        std::string name(reinterpret_cast<const char*>(section + p + 8), length);
        // The length counts the NUL, so "Season" must be stored with 7. A length of 0 or an early
        // NUL ends the dictionary, and the names read before it stay in use.
        if (std::strlen(name.c_str()) + 1 != length) break;
        name.resize(length - 1);
        names[nameId] = name;
        p += 8 + length;
      }
    }
    // A section without names gives no fields but is no error: the sections after it are still
    // read.
    if (names.empty()) return true;
  }
  for (const auto& [id, at] : props) {
    if (id == 0 || id == 1) continue;
    const char* name = summary ? summaryName(id) : (names.count(id) ? names[id].c_str() : nullptr);
    std::string value;
    // Unlike a bad offset, an unnamed, blank, non-text or overlong value costs only this one
    // property.
    if (!name || !textOf(at, value) || isBlank(value.c_str())) continue;
    fields_.push_back({name, value});
  }
  return true;
}

// ---- PropertiesViewer

PropertiesViewer::PropertiesViewer(const lxhInputSource& source) : reader_(source) { liveViewers().add(this); }

PropertiesViewer::~PropertiesViewer() { liveViewers().remove(this); }

// The cast is made only while the address is registered, so the callbacks do nothing for a viewer
// already destroyed.
PropertiesViewer* PropertiesViewer::fromHandle(void* handle) {
  return liveViewers().contains(handle) ? static_cast<PropertiesViewer*>(handle) : nullptr;
}

const std::string& PropertiesViewer::rtf() {
  if (built_) return rtf_;
  // Set before the stream is read, so a failure is not tried again: rtf_ then stays empty for the
  // life of this viewer.
  built_ = true;
  const int64_t size = reader_.size();
  if (size <= 0 || size >= kMaxStream) return rtf_;
  std::string bytes(static_cast<size_t>(size), '\0');
  reader_.seek(0);
  if (reader_.read(bytes.data(), static_cast<int32_t>(size)) != size) return rtf_;
  PropertySet set(bytes);
  if (!set.isValid()) return rtf_;
  RtfMaker maker;
  maker.beginDocument();
  maker.newLine();
  maker.newLine();
  maker.putRaw("\\b Document Properties\\b0 \\par ");
  for (const auto& [name, value] : set.fields()) maker.putField(name.c_str(), value.c_str());
  // Closes the brace that beginDocument opened.
  maker.putRaw("}");
  rtf_.assign(maker.text(), static_cast<size_t>(maker.length()));
  return rtf_;
}

void PropertiesViewer::readTextBlock(TextBlock* block) {
  block->length = 0;
  block->position.clear();
  // Without room for the terminating zero nothing may be written, and bufferSize - 1 below would
  // be no usable length.
  if (block->bufferSize == 0) return;
  block->buffer[0] = 0;
  const std::string& text = rtf();
  // As many blocks as the text needs, each with its terminating zero.
  const size_t n = std::min<size_t>(block->bufferSize - 1, text.size() - offset_);
  std::memcpy(block->buffer, text.data() + offset_, n);
  block->buffer[n] = 0;
  offset_ += n;
  block->length = static_cast<uint32_t>(n);
  // Thousandths of the text handed out so far: 2047 of 5300 bytes give 386. An empty text counts
  // as finished, which also avoids a division by zero.
  block->progress = text.empty() ? 1000 : static_cast<uint32_t>(offset_ * 1000 / text.size());
}

void PropertiesViewer::fillViewerInfo(ViewerInfo* info) {
  // The caller owns the viewer made here and gives it up through destroyViewer.
  info->makeViewerEx = [](MakeViewerParams* params) -> void* {
    return params && params->source ? new PropertiesViewer(*params->source) : nullptr;
  };
  info->destroyViewer = [](void* h) {
    if (PropertiesViewer* v = fromHandle(h)) delete v;
  };
  info->readTextBlock = [](void* h, TextBlock* block) {
    PropertiesViewer* v = fromHandle(h);
    if (v && block) v->readTextBlock(block);
  };
  // The position asked for is not used: each seek goes back to the start of the RTF already built.
  info->seekTextBlock = [](void* h, TextPosition*) {
    if (PropertiesViewer* v = fromHandle(h)) v->restart();
  };
  info->getFileInfo = [](void* h, FileInfo* fileInfo) {
    PropertiesViewer* v = fromHandle(h);
    if (v && fileInfo) v->getFileInfo(fileInfo);
  };
}
