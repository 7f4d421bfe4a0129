/*
 * Presents a container, such as an archive, as lines of text, one an item, and turns single items
 * into input sources of their own. ImportFromContainer steps a ContainerViewer through the items:
 * readNextBlock() fetches one, then getBlock() writes it as a visible label with a hidden link.
 * ContainerViewer wraps a viewer's callbacks and its handle; extractItem() puts a small item in
 * memory if the viewer allows it, and otherwise in a temporary file. The ExtractedFile it returns
 * belongs to the caller and removes that file on closing. The name counter and the size limit are
 * shared by the whole process.
 */
#include "IMPORT/container.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

#include "IMPORT/generic_viewer.h"
#include "IMPORT/text_format.h"
#include "IMPORT/text_link.h"
#include "IMPORT/viewer_table.h"
#include "IO/file.h"
#include "IO/open_mode.h"
#include "OBJECTS/container_path.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"

namespace {

constexpr uint32_t kCounterWrap = 0xF000;
constexpr int kMaxNameTries = 1000;

std::atomic<uint32_t> gTempCounter{1};
std::atomic<int64_t> gExtractionLimit{int64_t{1} << 30};

// The counter's value for a new name; the counter moves on and wraps to 0
// past 0xF000.
uint32_t takeCounter() {
  uint32_t n = gTempCounter.load();
  uint32_t next;
  // A failed exchange reloads n, so next is worked out anew and two threads cannot take the same
  // step of the counter.
  do {
    next = n + 1 > kCounterWrap ? 0 : n + 1;
  } while (!gTempCounter.compare_exchange_weak(n, next));
  return n;
}

// "*~LX*.TMP" without regard to case: a name the engine gives its own
// temporary files.
bool isEngineTempName(const char* name) {
  const size_t n = std::strlen(name);
  // Seven characters are the least that hold "~LX" and ".TMP" without overlap, and i + 7 <= n
  // below keeps the first before the second. A folder may stand in front of the name.
  if (n < 7 || strncasecmp(name + n - 4, ".TMP", 4) != 0) return false;
  for (size_t i = 0; i + 7 <= n; ++i)
    if (name[i] == '~' && strncasecmp(name + i + 1, "LX", 2) == 0) return true;
  return false;
}

void initTempDir(const char* folder) {
  debugLogString("InitTempDir ", folder);
  createDirectoryPath(folder);
}

}  // namespace

namespace lx {

int64_t extractionLimit() { return gExtractionLimit; }
void setExtractionLimit(int64_t bytes) { gExtractionLimit = bytes; }
void setTempNameCounter(uint32_t n) { gTempCounter = n; }

int makeExtractionTempFile(PathName& out, int* readHandle) {
  PrivateDirPath folder("XTMP");
  bool folderMade = false;
  for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
    const uint32_t n = takeCounter();
    // The counter starts at 1, so the first name taken makes the folder, and so does 1 again after
    // each wrap. From any other start, the folder is made once the create reports it missing.
    if (n == 1) {
      initTempDir(folder.text());
      folderMade = true;
    }
    out = folder;
    // "~LXX%4.4X.TMP" without the formatting machinery: one name an item.
    char name[24] = "~LXX";
    // Four digits, more only for a counter set higher: 0x1A gives ~LXX001A.TMP and 0x12345 gives
    // ~LXX12345.TMP. Testing digits < 8 first keeps the shift below 32 bits.
    int digits = 4;
    while (digits < 8 && (n >> (4 * digits)) != 0) ++digits;
    writeHexDigits(name + 4, n, digits, true);
    std::memcpy(name + 4 + digits, ".TMP", 5);
    out.appendComponent(name);
    // The exclusive create is the test: a name already taken is made unique
    // once, a missing folder is made once.
    bool unique = false;
    for (;;) {
      const int fd = ::open(out.text(), O_CREAT | O_EXCL | O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        if (readHandle)
          *readHandle = fd;
        else
          ::close(fd);
        return 0;
      }
      if (errno == ENOENT && !folderMade) {
        initTempDir(folder.text());
        folderMade = true;
      } else if (errno == EEXIST && !unique) {
        if (out.makeUnique() != 0) return -1;
        unique = true;
      } else if (errno == EEXIST) {
        // The unique variant is taken too, so the next counter value is tried. Another error, or a
        // folder still missing after it was made, ends the search at once.
        break;
      } else {
        return -1;
      }
    }
  }
  return -1;
}

int writeExtractedItem(const char* fileName, const char* data, int32_t size) {
  File out;
  if (!fileName || out.open(fileName, kOpenWrite | kOpenCreate) != 0) return -1;
  // The empty temporary file is not emptied again: emptying a file makes
  // the file system write it out as soon as it is closed.
  bool written = out.getSize() == 0 || out.truncate(0) == 0;
  // A short write counts as failure. A size of 0 or less succeeds with an empty file, and data is
  // not looked at.
  if (written && size > 0) written = out.write(data, size) == size;
  out.close();
  return written ? 0 : -1;
}

int32_t FreeSpaceGauge::freeFor(const char* folder, uint32_t size) {
  const int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  // The disk is asked again when no answer is known, the answer is old, the folder differs, or the
  // sizes since then pass a sixteenth of it. With 1,600,000 bytes free, items of 60,000 and 30,000
  // share one answer; 20,000 more makes 110,000, above 100,000, and asks anew.
  if (free_ < 0 || now - askedAtMs_ >= kFreshMs || taken_ + size > free_ / 16 ||
      std::strcmp(folder_.text(), folder) != 0) {
    free_ = freeDiskSpaceBytes(folder);
    folder_ = folder;
    taken_ = 0;
    askedAtMs_ = now;
  }
  taken_ += size;
  return free_;
}

int copyExtractedItem(void* buffer, uint32_t size, const char* text, int32_t length) {
  // The terminating NUL is counted in, so text[length] must be readable. With a length of 10, a
  // size of 20 copies 11 bytes, and a size of 10 copies 10 without the NUL.
  const uint32_t whole = static_cast<uint32_t>(length) + 1;
  std::memcpy(buffer, text, size < whole ? size : whole);
  return 0;
}

}  // namespace lx

// ---- ExtractedFile

ExtractedFile::ExtractedFile(uint32_t memorySize, const ContainerItemInfo& item) {
  setContainerItemMark(1);
  setMemoryText(memorySize);
  setItem(item);
}

ExtractedFile::ExtractedFile(const char* tempFileName, const ContainerItemInfo& item, int readHandle) {
  setContainerItemMark(1);
  // The name is kept only once the file is open: open closes first, and
  // closing deletes a kept temporary file.
  PathName name(tempFileName ? tempFileName : "");
  // A handle that sees nothing may be of a file the viewer replaced under
  // the name: the name is opened again.
  if (readHandle < 0 || openOwnFile(name.text(), readHandle) != 0 || size() == 0) openOwnFile(name.text());
  tempName_ = name;
  setItem(item);
}

// The temporary file has to go here, while tempName_ still exists; the base destructor runs after
// it is gone.
ExtractedFile::~ExtractedFile() { ExtractedFile::close(); }

void ExtractedFile::setItem(const ContainerItemInfo& item) {
  item_.copy(item);
  if (isBlank(item_.info.displayName))
    copyString(item_.info.displayName, item_.itemName, sizeof item_.info.displayName);
  copyString(item_.info.name, item_.itemName, sizeof item_.info.name);
  setName(item_.itemName);
}

void ExtractedFile::getFileInfo(FileInfo& info) { info.copy(item_.info); }

void ExtractedFile::close() {
  InputSourceEx::close();
  if (tempName_.isEmpty()) return;
  // The engine's own temporary file, its handle closed above: no share
  // test is needed before it goes.
  if (isEngineTempName(tempName_.text())) ::unlink(tempName_.text());
  // Cleared so that a second close, such as the destructor's, deletes nothing. A file without an
  // engine name is left on the disk.
  tempName_.clear();
}

// ---- ContainerViewer

ContainerViewer::ContainerViewer(const ViewerRecord* record, void* handle) : handle_(handle) {
  info_.copy(record->info());
  if (info_.getFileInfo) info_.getFileInfo(handle_, &fileInfo_.fileInfo);
  fileInfo_.viewer = record;
  fileInfo_.viewerFlagsMark = 1;
  fileInfo_.isContainer = 1;
  // Set after the callback, so the type is the viewer's own whatever the callback filled in.
  fileInfo_.fileInfo.typeId = info_.typeId;
  copyString(fileInfo_.fileInfo.typeName, info_.name, sizeof fileInfo_.fileInfo.typeName);
  getCount();
}

ContainerViewer::~ContainerViewer() { destroy(); }

int32_t ContainerViewer::getCount() {
  // A count of 0 or more is kept; while it is negative, the viewer is asked again at each call.
  if (count_ < 0 && info_.getCount) count_ = info_.getCount(handle_);
  return count_;
}

int32_t ContainerViewer::getFirst(ContainerItemInfo* info) {
  ordinal_ = 0;
  return info_.getFirst(handle_, info);
}

int32_t ContainerViewer::getNext(ContainerItemInfo* info) {
  ++ordinal_;
  return info_.getNext(handle_, info);
}

int32_t ContainerViewer::getInfoByName(const char* name, ContainerItemInfo* info) {
  return info_.getInfoByName(handle_, name, info);
}

int32_t ContainerViewer::getInfoByIndex(uint32_t index, ContainerItemInfo* info) {
  return info_.getInfoByIndex(handle_, index, info);
}

void ContainerViewer::destroy() {
  if (handle_ && info_.destroyViewer) info_.destroyViewer(handle_);
  // Cleared so that the destructor, which runs after an explicit destroy(), does not destroy the
  // viewer twice.
  handle_ = nullptr;
}

ExtractedFile* ContainerViewer::extractItem(ContainerItemInfo* info) {
  if (info->info.itemFlags & FileInfo::kItemEncrypted) {
    debugLogString("Extraction failed because item is encrypted", info->itemName);
    return nullptr;
  }
  if (info->info.itemFlags & FileInfo::kItemEmpty) {
    debugLogString("Extraction failed because item is empty", info->itemName);
    return nullptr;
  }
  const uint32_t size = info->info.size;
  if (info_.extractToMemAllowed && size < ExtractedFile::kMemoryLimit) {
    std::unique_ptr<ExtractedFile> file(new ExtractedFile(size, *info));
    // This callback reports failure by -1, extractToFile below by anything but 0.
    if (!file->getBuffer() || info_.extractToMem(handle_, info, file->getBuffer(), size) == -1) return nullptr;
    return file.release();
  }
  PathName temp;
  int readHandle = -1;  // the create's own, to read the item through
  if (lx::makeExtractionTempFile(temp, &readHandle) != 0) {
    debugLogString("Extraction failed: no temporary file for ", info->itemName);
    return nullptr;
  }
  // Closes the handle on each early return and on a throw. It holds a reference, so the -1 that
  // std::exchange stores below disarms it when ExtractedFile takes the handle over.
  struct HandleGuard {
    int& fd;
    ~HandleGuard() {
      if (fd >= 0) ::close(fd);
    }
  } guard{readHandle};
  const int64_t limit = lx::extractionLimit();
  PathName folder(temp);
  folder.removeLastComponent();
  const int32_t free = space_.freeFor(folder.text(), size);
  // The claimed size is tested before anything is extracted. A negative free means unknown and
  // does not stop the item. An item of exactly the limit passes; one as large as the free space
  // does not.
  if (static_cast<int64_t>(size) > limit || (free >= 0 && static_cast<int64_t>(size) >= free)) {
    debugLogString("Extraction failed: Disk full -- ", info->itemName);
    removeFile(temp.text());
    return nullptr;
  }
  int32_t extracted = -1;
  try {
    extracted = info_.extractToFile(handle_, info, temp.text());
  } catch (...) {
    removeFile(temp.text());  // a damaged archive throws; its temporary file goes
    throw;
  }
  if (extracted != 0) {
    removeFile(temp.text());
    return nullptr;
  }
  // The viewer may have written more than the item claimed: the size the
  // open found tells (closing the file removes it).
  std::unique_ptr<ExtractedFile> file(new ExtractedFile(temp.text(), *info, std::exchange(readHandle, -1)));
  if (!file->isOpen() || file->size() > limit) {
    debugLogString("Extraction failed: Disk full -- ", info->itemName);
    return nullptr;
  }
  return file.release();
}

// ---- ImportFromContainer

ImportFromContainer::ImportFromContainer(const ViewerRecord* record, void* handle)
    : viewer_(new ContainerViewer(record, handle)) {
  info_.copy(viewer_->fileInfo());
  rewind();
}

ImportFromContainer::~ImportFromContainer() { ImportFromContainer::close(); }

ImportFromContainer* ImportFromContainer::safeCast(ImportBase* importer) {
  auto* c = dynamic_cast<ImportFromContainer*>(importer);
  // A derived class with another tag is refused; a null importer gives null.
  if (!c || std::strcmp(c->classTag_, "ImportFromContainer") != 0) return nullptr;
  return c;
}

int32_t ImportFromContainer::getProgress() {
  if (!viewer_) return 0;
  const int32_t count = viewer_->getCount();
  // In thousandths: index 5 of 20 gives 250. The last index, 19, gives 950, as current_ does not
  // move on at the end.
  if (count > 0) return mulDiv(current_ < 0 ? 0 : current_, 1000, count);
  // Without a count, the engine's own containers tell how far into their
  // file the items read so far reach.
  const int32_t reached = GenericContainer::progressOf(viewer_->handle());
  return reached < 0 ? 0 : reached > 1000 ? 1000 : reached;
}

int ImportFromContainer::readNextBlock() {
  if (atEnd_ || !viewer_) return -1;
  if (current_ < 0) {
    atEnd_ = viewer_->getFirst(&item_) == -1;
    current_ = 0;
  } else {
    atEnd_ = viewer_->getNext(&item_) == -1;
    // At the end current_ stays on the last item, and atEnd_ turns further calls away until
    // rewind().
    if (!atEnd_) ++current_;
  }
  return atEnd_ ? -1 : 0;
}

int32_t ImportFromContainer::getBlock(TextLine* line) {
  if (!line) return 0;
  // Past this point the line describes item_ as readNextBlock() left it, so that call has to come
  // first.
  line->clear();
  if (atEnd_ || !viewer_) {
    line->lineType = TextLine::kTextEnd;
    return 0;
  }
  // The hidden link is built first: an overlong label is cut, the link never.
  ContainerPath path(viewer_->fileInfo().fileInfo.name);
  path.appendItem(item_.index, item_.itemName);
  TextLink target;
  target.fileName = path;
  XString link(TextLine::kTextSize);
  target.encode(link);
  XString label(TextLine::kTextSize);
  label << (isBlank(item_.info.displayName) ? item_.info.name : item_.info.displayName);
  if (label.isBlank()) label = item_.itemName;
  label.appendChar('\t');
  DateTime when;
  when.setFromFileDate(item_.info.modified);
  appendDateTime(label, when);
  label.appendChar('\t');
  XString size(32);
  size.setGrouping(true);
  size.appendULong(item_.info.size);
  label << size.text();
  // The line is 2, label, 2, 3, link, 3 and a NUL, so the label gets what the link, four marks and
  // the NUL leave. A label of 30 and a link of 50 characters make firstHidden 32, displayLength 30
  // and length 84.
  const int room = TextLine::kTextSize - 1 - link.length() - 4;
  if (label.length() > room) label.truncate(room > 0 ? room : 0);
  int n = 0;
  line->text[n++] = 2;
  std::memcpy(line->text + n, label.text(), static_cast<size_t>(label.length()));
  n += label.length();
  line->text[n++] = 2;
  const int firstHidden = n;
  line->text[n++] = 3;
  std::memcpy(line->text + n, link.text(), static_cast<size_t>(link.length()));
  n += link.length();
  line->text[n++] = 3;
  line->text[n] = 0;
  line->length = static_cast<int16_t>(n);
  line->displayLength = static_cast<int16_t>(firstHidden - 2);
  line->lineType = TextLine::kParagraphEnd;
  line->flags |= TextLine::kLabel;
  line->paragraph = static_cast<uint32_t>(current_ + 1);
  line->page = 0;
  line->firstWord = 0;
  line->wordCount = 0;
  return 0;
}

void ImportFromContainer::rewind() {
  atEnd_ = false;
  // -1 makes the next readNextBlock() call getFirst() and not getNext().
  current_ = -1;
}

void ImportFromContainer::close() {
  if (!viewer_) return;
  viewer_->destroy();
  delete viewer_;
  // Without a viewer, readNextBlock() returns -1, getBlock() gives the text end and getProgress()
  // 0; a second close returns early.
  viewer_ = nullptr;
}

void ImportFromContainer::getTitle(XString* out) {
  if (out) out->clear();
}
