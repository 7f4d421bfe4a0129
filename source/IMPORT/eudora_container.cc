/*
 * Reads a mailbox through its table of contents, a companion file with the same name and a toc
 * extension, and turns each message into an HTML document. The constructor loads the table into
 * records_, and an ordinal is an index into that list. Listing, lookup by name and extraction all
 * end in render, which finds the record, reads its bytes from the mailbox and builds html_ and
 * itemName_. Those two describe the message numbered by lastRendered_, so a repeated request
 * reuses them, and extraction copies html_ out.
 */
#include "IMPORT/eudora_container.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "IMPORT/container.h"
#include "IO/file.h"
#include "IO/open_mode.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/text_utils.h"

namespace {

constexpr int32_t kBufferSize = 2048;

// A field's text: its bytes up to the first zero, never past the field.
void copyField(char* out, size_t outSize, const uint8_t* field, size_t fieldSize) {
  const size_t n = strnlen(reinterpret_cast<const char*>(field), fieldSize);
  const size_t kept = n < outSize ? n : outSize - 1;
  std::memcpy(out, field, kept);
  out[kept] = 0;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool hasTocExtension(const char* name) {
  PathName p(name);
  XString ext(64);
  p.getExtension(ext);
  return ext.compareNoCase("toc") == 0 && p.findLastChar('.') >= 0;
}

// Finds tag (compared without case) in text from start; npos when absent.
size_t findTag(const std::string& text, const char* tag, size_t start) {
  const size_t n = std::strlen(tag);
  for (size_t i = start; i + n <= text.size(); ++i)
    if (strncasecmp(text.data() + i, tag, n) == 0) return i;
  return std::string::npos;
}

}  // namespace

EudoraContainer::EudoraContainer(lxhInputSource* source) : GenericContainer(source), reader_(source, kBufferSize) {
  // Must be set before the table is read, which drops messages reaching past this size.
  mailboxSize_ = reader_.size();
  const char* name = source && source->name ? source->name : "";
  if (!isBlank(name)) valid_ = readTableOfContents(tocPathFor(name).c_str()) == 0;
}

std::string EudoraContainer::tocPathFor(const char* mailbox) {
  PathName path(mailbox);
  XString ext(64);
  path.getExtension(ext);
  bool lower = false;
  // The companion's case follows the mailbox's: In.mbx looks for In.toc first, IN.MBX for IN.TOC.
  // The other spelling is taken only when it exists and the first does not.
  for (const char* c = ext.text(); *c; ++c)
    if (*c >= 'a' && *c <= 'z') lower = true;
  PathName first(path), second(path);
  first.setExtension(lower ? "toc" : "TOC");
  second.setExtension(lower ? "TOC" : "toc");
  return fileExists(first.text()) || !fileExists(second.text()) ? first.text() : second.text();
}

int EudoraContainer::readTableOfContents(const char* tocPath) {
  File toc;
  if (toc.open(tocPath, kOpenRead) != 0) return -1;
  const int64_t size = toc.getSize();
  if (size < kHeaderSize) return -1;
  uint8_t header[kHeaderSize];
  if (toc.read(header, kHeaderSize) != static_cast<int32_t>(kHeaderSize)) return -1;
  entryCount_ = lx::getI16(header + 102);
  if (header[0] != '0' || header[1] != 0 || entryCount_ <= 0) return -1;
  // No more entries than the file holds.
  const int64_t held = (size - kHeaderSize) / kEntrySize;
  // A header that claims 50 entries in a file with room for 20 reads 20; a partial entry at the
  // end is not counted.
  const int32_t count = entryCount_ < held ? entryCount_ : static_cast<int32_t>(held);
  std::vector<uint8_t> entry(kEntrySize);
  for (int32_t i = 0; i < count; ++i) {
    if (toc.read(entry.data(), kEntrySize) != static_cast<int32_t>(kEntrySize)) break;
    MailMessageRecord r;
    r.position = lx::getI32(entry.data());
    // Both numbers are signed, so values from 2^31 up read as negative and are dropped by the test
    // below, whose sum is widened to 64 bits so that it cannot overflow.
    r.length = lx::getI32(entry.data() + 4);
    // Only a message that lies wholly inside the mailbox.
    if (r.length <= 0 || r.position < 0 || static_cast<int64_t>(r.position) + r.length > mailboxSize_) continue;
    copyField(r.dateText, sizeof r.dateText, entry.data() + 18, 32);
    copyField(r.sender, sizeof r.sender, entry.data() + 50, 65);
    copyField(r.subject, sizeof r.subject, entry.data() + 114, 65);
    DateTime when;
    when.setFromTimeT(lx::getU32(entry.data() + 8));
    when.zone = 0;
    when.daylight = 0;
    when.toFileDate(&r.modified);
    if (debugLogIsActive()) {
      XString line(512);
      line << "Subject: " << r.subject << " Sender: " << r.sender << " pos ";
      line.appendFormatted("%x", static_cast<uint32_t>(r.position));
      debugLog(line.text());
    }
    // Skipped entries leave no gap, so an ordinal can be lower than the message's row in the
    // table.
    records_.append(r);
  }
  return records_.getCount() > 0 ? 0 : -1;
}

void EudoraContainer::parseItemName(const char* name, int32_t& ordinal, int32_t& position) {
  ordinal = -1;
  position = -1;
  if (!name) return;
  // The last brace is used because a subject may hold braces of its own. "Lunch (Ann) {3@1f40}"
  // gives ordinal 3 and position 0x1f40, that is 8000.
  if (const char* open = std::strrchr(name, '{')) {
    const char* close = std::strchr(open, '}');
    const std::string inside(open + 1, close ? static_cast<size_t>(close - open - 1) : std::strlen(open + 1));
    if (!inside.empty() && inside[0] >= '0' && inside[0] <= '9')
      ordinal = static_cast<int32_t>(std::strtol(inside.c_str(), nullptr, 10));
    const size_t at = inside.find('@');
    if (at != std::string::npos) position = static_cast<int32_t>(std::strtoul(inside.c_str() + at + 1, nullptr, 16));
    return;
  }
  if (const char* hash = std::strchr(name, '#')) {
    if (hash[1] >= '0' && hash[1] <= '9') ordinal = static_cast<int32_t>(std::strtol(hash + 1, nullptr, 10));
  }
}

int32_t EudoraContainer::findMessage(int32_t ordinal, int32_t position) const {
  const int32_t n = records_.getCount();
  if (position >= 0) {
    // The position identifies the message and the ordinal is only a quick first guess: {3@1f40}
    // still finds the message at 0x1f40 when that is now number 2.
    if (ordinal >= 0 && ordinal < n && records_.at(ordinal).position == position) return ordinal;
    for (int32_t i = 0; i < n; ++i)
      if (records_.at(i).position == position) return i;
    XString line(256);
    line << "EudoraContainer::findMessage failed because pos could not be found: ";
    line.appendFormatted("%x", static_cast<uint32_t>(position));
    debugLog(line.text());
    return -1;
  }
  if (ordinal >= 0 && ordinal < n) return ordinal;
  debugLogNumbers(" EudoraContainer::findMessage failed because ordinal > messageCount", ordinal, n);
  return -1;
}

void EudoraContainer::makeItemName(int32_t ordinal, const MailMessageRecord& r, XString& out) const {
  out.clear();
  out << r.subject << " (" << r.sender << ") {";
  // This suffix is what parseItemName reads back, so the two must change together.
  out.appendFormatted("%d@%x}", ordinal, static_cast<uint32_t>(r.position));
  out.translateChars("<>\\", "  /");
  out.collapseSpaces();
}

void EudoraContainer::fillItem(ContainerItemInfo* info) const {
  if (!info || lastRendered_ < 0) return;
  const MailMessageRecord& r = records_.at(lastRendered_);
  info->clear();
  // The size is that of the rendered HTML, which is what extraction delivers, not of the message
  // in the mailbox.
  info->info.size = static_cast<uint32_t>(html_.length());
  copyString(info->info.name, itemName_.text(), sizeof info->info.name);
  copyString(info->info.displayName, itemName_.text(), sizeof info->info.displayName);
  copyString(info->itemName, itemName_.text(), sizeof info->itemName);
  info->info.modified.copy(r.modified);
  // Here index carries the mailbox position, not the ordinal.
  info->index = static_cast<uint32_t>(r.position);
}

int32_t EudoraContainer::render(int32_t ordinal, int32_t position, ContainerItemInfo* info) {
  const int32_t found = findMessage(ordinal, position);
  if (found < 0) return -1;
  // The message rendered last is not rendered again; its item is given all
  // the same, so that every caller's record is filled.
  if (found == lastRendered_) {
    fillItem(info);
    return 0;
  }
  const MailMessageRecord& r = records_.at(found);
  makeItemName(found, r, itemName_);
  raw_.assign(static_cast<size_t>(r.length), '\0');
  reader_.seek(r.position);
  const int32_t got = reader_.read(raw_.data(), r.length);
  // A short read shortens the text and a failed one leaves it empty; the message is still
  // rendered.
  raw_.resize(static_cast<size_t>(got < 0 ? 0 : got));
  // A zero byte would end the text early: it reads as a blank.
  for (char& c : raw_)
    if (c == 0) c = ' ';

  html_.beginDocument("", "Eudora Message", kMessageTypeId);
  html_.putMeta("MsgSender", r.sender);
  html_.putMeta("MsgSubject", r.subject);
  html_.putMeta("MsgDate", r.dateText);

  const size_t first = raw_.find_first_not_of(" \t\r\n");
  const size_t last = raw_.find_last_not_of(" \t\r\n");
  const std::string body = first == std::string::npos ? std::string() : raw_.substr(first, last - first + 1);
  size_t open = findTag(body, "<html>", 0);
  const char* closing = "</html>";
  if (open == std::string::npos) {
    open = findTag(body, "<x-html>", 0);
    closing = "</x-html>";
  }
  // Markup counts only when its closing tag follows the opening one; otherwise the whole body goes
  // in as text. With both present, what stands before the opening tag is text, and everything from
  // that tag to the end of the body goes in raw.
  if (open == std::string::npos || findTag(body, closing, open) == std::string::npos) {
    html_.putText(body.c_str());
  } else {
    html_.putText(body.substr(0, open).c_str());
    html_.putRaw(body.c_str() + open);
  }
  // Set only now that html_ and itemName_ belong to this message; fillItem relies on all three
  // agreeing.
  lastRendered_ = found;
  fillItem(info);
  return 0;
}

int32_t EudoraContainer::getFirst(ContainerItemInfo* info) {
  atEnd_ = false;
  lastRendered_ = -1;
  nextOrdinal_ = 0;
  const int32_t r = render(0, -1, info);
  nextOrdinal_ = 1;
  if (r != 0) atEnd_ = true;
  return r;
}

int32_t EudoraContainer::getNext(ContainerItemInfo* info) {
  if (atEnd_) return -1;
  // nextOrdinal_ is separate from lastRendered_, so a lookup by name between two calls does not
  // move the listing. Once the end or a failure is met, further calls return -1 until getFirst.
  if (nextOrdinal_ >= records_.getCount() || render(nextOrdinal_, -1, info) != 0) {
    atEnd_ = true;
    return -1;
  }
  ++nextOrdinal_;
  return 0;
}

int32_t EudoraContainer::getInfoByName(const char* name, ContainerItemInfo* info) {
  int32_t ordinal, position;
  parseItemName(name, ordinal, position);
  return render(ordinal, position, info);
}

int32_t EudoraContainer::renderNamed(ContainerItemInfo* info) {
  if (!info) return -1;
  int32_t ordinal, position;
  parseItemName(info->itemName, ordinal, position);
  // fillItem clears the record it fills, so a scratch one takes the result and the caller's info
  // stays as it was.
  ContainerItemInfo scratch;
  return render(ordinal, position, &scratch);
}

int32_t EudoraContainer::extractToFile(ContainerItemInfo* info, const char* fileName) {
  if (!fileName || renderNamed(info) != 0) return -1;
  return lx::writeExtractedItem(fileName, html_.text(), html_.length());
}

int32_t EudoraContainer::extractToMem(ContainerItemInfo* info, void* buffer, uint32_t size) {
  if (!buffer || renderNamed(info) != 0) return -1;
  return lx::copyExtractedItem(buffer, size, html_.text(), html_.length());
}

int32_t EudoraContainer::getProgress() {
  if (mailboxSize_ <= 0 || lastRendered_ < 0) return 0;
  const MailMessageRecord& r = records_.at(lastRendered_);
  // Counts in thousandths, up to the end of the last rendered message: one at 3000 of length 1000
  // in a mailbox of 8000 gives 4000 * 1000 / 8000 = 500. In 32 bits the product would overflow a
  // little past 2 MB.
  return static_cast<int32_t>((static_cast<int64_t>(r.position) + r.length) * 1000 / mailboxSize_);
}

void EudoraContainer::fillViewerInfo(ViewerInfo* info) {
  copyString(info->name, "Eudora Message Store", sizeof info->name);
  copyString(info->buildDate, __DATE__ " " __TIME__, sizeof info->buildDate);
  info->typeId = 0;
  info->namePatterns = "*.TOC\0*.MBX\0";
  info->namePatternScore = 100;
  info->flags = ViewerInfo::kContainer | ViewerInfo::kSuspendFile;
  info->pageUnitName = "-";
  info->paragraphUnitName = "Item";
  info->extractToMemAllowed = 1;
  GenericContainer::fillViewerInfo(info);
  info->setEngineServices = [](EngineServices*) {};
  info->makeViewer = [](lxhInputSource* source) -> void* {
    // A table of contents is declined although *.TOC is among the patterns; only the mailbox
    // beside it opens.
    if (!source || !source->name || hasTocExtension(source->name)) return nullptr;
    if (!fileExists(tocPathFor(source->name))) return nullptr;
    auto* box = new EudoraContainer(source);
    // An unreadable table, or one without a single usable message, makes the box invalid, and it
    // is deleted instead of being handed out.
    if (box->isValid()) return box;
    delete box;
    return nullptr;
  };
}
