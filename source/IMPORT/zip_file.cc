/*
 * Reads ZIP archives by filling a command block, having DynaZip run it and turning the result code
 * into 0, -1 or an exception. Opening a ZipFile makes a ZipCommand that lives until close;
 * listing, lookup and extraction set fields in its block and go through runChecked, which joins
 * ZipCommand::run and check. An item record travels from the command's area into record_, and
 * convert makes a ContainerItemInfo of it. For an extraction the module calls back for the output
 * name. ZipRegistration puts the format into the viewer table once the module is ready.
 */
#include "IMPORT/zip_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "IMPORT/container.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/viewer_table.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/message_texts.h"
#include "OBJECTS/text_utils.h"
#include "platform/os_file.h"

namespace {

struct CodeText {
  int32_t code;
  const char* text;
  bool throws;
};

// The last column decides between an exception and a plain -1. A code that is not listed, such as
// 77, gets the numbered text and does not throw.
constexpr CodeText kCodes[] = {
    {DUNZIP_OK, "OK", false},
    {DUNZIP_UNEXPECTED_END, "Unexpected end of zip file", true},
    {DUNZIP_STRUCTURE_INVALID, "Zip file structure invalid", true},
    {DUNZIP_OUT_OF_MEMORY, "Out of memory", true},
    {5, "Out of memory", true},
    {DUNZIP_ZIP_NOT_FOUND, "Zip file not found", true},
    {DUNZIP_NOTHING_TO_DO, "Nothing to do", false},
    {DUNZIP_INDEX_OUT_OF_BOUNDS, "Index out of bounds", false},
    {DUNZIP_CREATE_OUTPUT, "Error creating output file", true},
    {DUNZIP_OPEN_ARCHIVE, "Error opening archive", true},
    {DUNZIP_BAD_CRC, "Bad CRC", true},
    {DUNZIP_ENCRYPTED, "File skipped, encrypted", false},
    {DUNZIP_UNKNOWN_METHOD, "File skipped, unknown compression method", true},
    {DUNZIP_BUSY, "Unzip DLL busy", false},
    {DUNZIP_BAD_COMMAND, "Bad command structure", true},
    {48, "Operation cancelled", false},
    {49, "Operation skipped", false},
    {DUNZIP_DISK_FULL, "Disk full", true},
    {ZipCommand::kItemNotFound, "Item not found", false},
};

const CodeText* findCode(int32_t code) {
  for (const CodeText& c : kCodes)
    if (c.code == code) return &c;
  return nullptr;
}

// The folder part of a path ("/" for a file at the root).
void folderOf(const char* path, PathName& out) {
  // "/tmp/x.txt" has its last slash at 4 and leaves "/tmp". "/x.txt" has it at 0, where cutting
  // would leave nothing, so the root is set by hand.
  out = path;
  const int slash = out.findLastChar('/');
  if (slash > 0)
    out.truncate(slash);
  else if (slash == 0)
    out = "/";
}

}  // namespace

namespace lx {

void zipErrorText(int32_t code, XString& out) {
  out.clear();
  if (const CodeText* c = findCode(code))
    out << c->text;
  else
    out.appendFormatted("Zip error code %d", code);
}

bool zipErrorThrows(int32_t code) {
  const CodeText* c = findCode(code);
  return c && c->throws;
}

}  // namespace lx

// ---- ZipCommand

ZipCommand::ZipCommand(const DynaZip& zip, const char* archive) : archive_(archive), zip_(zip) {
  std::memset(&block, 0, sizeof block);
  std::memset(&area, 0, sizeof area);
  block.structSize = sizeof block;
  // The block holds bare pointers into this object, here and in item and renameData, so the
  // command must stay at one address while it is in use.
  block.zipFile = archive_.text();
  block.item = &area;
  block.flags40 = 1;
  block.overwrite = 1;
  block.message = &ZipCommand::messageProc;
  block.rename = &ZipCommand::renameProc;
  block.renameData = this;
}

ZipCommand::~ZipCommand() {
  // Goes to the module directly and drops the result: ZipFile::check could throw, which a
  // destructor must not do.
  block.function = DUNZIP_RELEASE;
  zip_.run(&block);
  tag_ = 0;
}

// Sets up again the fields that are the same for all operations; index, pattern and the flags are
// the caller's to set beforehand. The area is cleared first so that nothing of an earlier item
// shows through, and record is written only on success, so a failed run leaves the caller's last
// item as it was.
int32_t ZipCommand::run(int32_t function, DunzipItem* record) {
  block.function = function;
  block.structSize = sizeof block;
  block.item = &area;
  block.rename = &ZipCommand::renameProc;
  block.renameData = this;
  // Read at each run, so a changed limit also holds for an archive that is already open.
  block.outputLimit = lx::extractionLimit();
  std::memset(&area, 0, sizeof area);
  block.destination = nullptr;
  if (!destination.isEmpty()) {
    folderOf(destination.text(), folder_);
    block.destination = folder_.text();
  }
  const int32_t result = zip_.run(&block);
  if (result == DUNZIP_OK && record) std::memcpy(record, &area, sizeof area);
  return result;
}

int32_t ZipCommand::messageProc(int32_t code, int32_t, const char* text) {
  if (debugLogIsActive()) {
    XString line(1024);
    line << "DynaZip error: ";
    line.appendLong(code);
    line << " Text = " << (text ? text : "");
    debugLog(line.text());
  }
  return 1;
}

// Replaces the module's output name with the full destination path, so an item "sub/small.txt" can
// be written as "dest-small". data is the renameData of the block, and the tag must match before
// the destination is read from it.
int32_t ZipCommand::renameProc(char* name, void* data) {
  auto* command = static_cast<ZipCommand*>(data);
  if (!name || !command || command->tag_ != kTag) {
    lx::internalChannel().post("DynaZip lRenameProc error");
    return 0;
  }
  static_assert(PathName::kCapacity <= DUNZIP_OUTPUT_NAME_SIZE, "every destination fits the module's buffer");
  copyString(name, command->destination.text(), DUNZIP_OUTPUT_NAME_SIZE);
  return 0;
}

// ---- ZipFile

ZipFile::ZipFile(lxhInputSource* source, const DynaZip& zip) : GenericContainer(source), zip_(zip) {
  std::memset(&record_, 0, sizeof record_);
}

ZipFile::~ZipFile() { close(); }

// If the count fails, by -1 or by a throw, command_ stays set and count_ stays 0. Listing and
// lookup by index then answer -1, and close or the destructor frees the command.
int ZipFile::open(const char* archive) {
  close();
  archive_ = archive ? archive : "";
  command_ = new ZipCommand(zip_, archive_.text());
  count_ = 0;
  next_ = 0;
  if (runChecked(DUNZIP_COUNT, false) != 0) return -1;
  command_->count = command_->block.itemCount;
  count_ = command_->count;
  return 0;
}

void ZipFile::close() {
  delete command_;
  command_ = nullptr;
  count_ = -1;
}

// Sets the error without going through check, so a call on a closed archive is neither logged as a
// module error nor thrown.
bool ZipFile::isOpen() {
  if (command_) return true;
  error_ = -1;
  errorText_ = "Zip file not open";
  return false;
}

int32_t ZipFile::check(int32_t code) {
  // Code and text are stored before any throw, so lastError holds in both cases; a success
  // overwrites an earlier error with 0 and "OK".
  error_ = code;
  lx::zipErrorText(code, errorText_);
  if (code == DUNZIP_OK) return 0;
  XString line(1024);
  line << "DynaZip error ";
  line.appendLong(code);
  line << " accessing file: " << archive_.text() << " \"" << errorText_.text() << "\"";
  debugLog(line.text());
  if (lx::zipErrorThrows(code)) throw ImportFileException(archive_.text(), line.text());
  return -1;
}

// Uses command_ without a test: callers go through isOpen first, or have just made the command as
// open does.
int32_t ZipFile::runChecked(int32_t function, bool wantRecord) {
  return check(command_->run(function, wantRecord ? &record_ : nullptr));
}

void ZipFile::convert(ContainerItemInfo* info) const {
  info->clear();
  info->index = record_.index;
  info->info.size = record_.size;
  // The record's name and date are fixed-size fields that may be filled to the last byte, so each
  // is copied into a buffer one byte longer and closed with a zero.
  char name[DUNZIP_ITEM_NAME_SIZE + 1];
  std::memcpy(name, record_.name, DUNZIP_ITEM_NAME_SIZE);
  name[DUNZIP_ITEM_NAME_SIZE] = 0;
  copyString(info->itemName, name, sizeof info->itemName);
  XString shown(name);
  shown.oemToAnsi();
  copyString(info->info.name, shown.text(), sizeof info->info.name);
  copyString(info->info.displayName, shown.text(), sizeof info->info.displayName);
  char date[sizeof record_.dateTime + 1];
  std::memcpy(date, record_.dateTime, sizeof record_.dateTime);
  date[sizeof record_.dateTime] = 0;
  DateTime(date).toFileDate(&info->info.modified);
  if (debugLogIsActive()) {
    XString line(1024);
    line << "Dynazip ZipInfo: # ";
    line.appendFormatted("%x", record_.index);
    line << " name=" << shown.text() << " attr=";
    line.appendFormatted("%x", record_.attributes);
    debugLog(line.text());
  }
  if (record_.attributes & DUNZIP_ENCRYPTED_ITEM) info->info.itemFlags |= FileInfo::kItemEncrypted;
  // Folders and volume labels are never extracted.
  if (record_.size == 0 || (record_.attributes & (DUNZIP_FOLDER | DUNZIP_VOLUME_LABEL)))
    info->info.itemFlags |= FileInfo::kItemEmpty;
}

int32_t ZipFile::getFirst(ContainerItemInfo* info) {
  next_ = 0;
  if (!isOpen() || count_ < 1) return -1;
  if (runChecked(DUNZIP_COUNT, false) != 0 || runChecked(DUNZIP_FIRST, true) != 0) return -1;
  if (info) convert(info);
  next_ = 1;
  return 0;
}

// An item that answers -1 is still passed over, so the next call goes on to the one after it; a
// throw leaves next_ where it was. The end of the list is also -1, but sets no error.
int32_t ZipFile::getNext(ContainerItemInfo* info) {
  if (!isOpen() || next_ >= count_) return -1;
  const int32_t r = getInfoByIndex(static_cast<uint32_t>(next_), info);
  ++next_;
  return r;
}

int32_t ZipFile::getInfoByIndex(uint32_t index, ContainerItemInfo* info) {
  // A negative count is ruled out before the cast, since -1 would become 4294967295 and let nearly
  // any index through.
  if (!isOpen() || count_ < 0 || index >= static_cast<uint32_t>(count_)) return -1;
  command_->block.index = static_cast<int32_t>(index);
  if (runChecked(DUNZIP_ITEM, true) != 0) return -1;
  if (info) convert(info);
  return 0;
}

int32_t ZipFile::getInfoByName(const char* name, ContainerItemInfo* info) {
  if (!isOpen() || !name) return -1;
  if (runChecked(DUNZIP_COUNT, false) != 0) return -1;
  XString pattern(1024);
  pattern << "\"" << name << "\"";
  // Both slashes stand for a folder step in a name looked for.
  XString wanted(name), stored(1024);
  wanted.translateChars("\\", "/");
  command_->block.pattern = pattern.text();
  command_->block.searching = 1;
  int32_t found = -1;
  // Goes from match to match until a stored name equals the wanted one without regard to case or
  // slash direction: "FOLDER\Inner.TXT" finds "folder/inner.txt". The loop also ends when the
  // module has no further match.
  while (found != 0 && runChecked(DUNZIP_FIND_NEXT, true) == 0) {
    stored.clear();
    stored.appendBytes(record_.name, static_cast<int>(strnlen(record_.name, sizeof record_.name)));
    stored.translateChars("\\", "/");
    if (stored.compareNoCase(wanted.text()) == 0) found = 0;
  }
  command_->block.pattern = nullptr;
  command_->block.searching = 0;
  // Replaces the code that ended the search with 101, which does not throw, so check answers -1.
  if (found != 0) return check(ZipCommand::kItemNotFound);
  if (info) convert(info);
  return 0;
}

int32_t ZipFile::extract(ContainerItemInfo* info, const char* destination) {
  if (!info || !destination) return -1;
  debugLogString("ZipFile::extract to", destination);
  if (!isOpen()) return -1;
  command_->destination = destination;
  DunzipCommand& b = command_->block;
  b.index = static_cast<int32_t>(info->index);
  b.pattern = nullptr;
  b.flags28 = 0;
  b.flags32 = 0;
  b.extracting = 1;
  b.flags52 = 0;
  int32_t r = runChecked(DUNZIP_EXTRACT, false);
  // Reached only with codes that do not throw, such as 49. An info without a name cannot be
  // compared and is tried again on its index alone; item 0 gets no second try.
  if (r != 0 && info->index != 0) {
    // Once more when the item at that index is still the one expected.
    ContainerItemInfo atIndex;
    if (getInfoByIndex(info->index, &atIndex) == 0 &&
        (isBlank(info->itemName) || XString(atIndex.itemName).compareNoCase(info->itemName) == 0)) {
      command_->destination = destination;
      b.index = static_cast<int32_t>(info->index);
      r = runChecked(DUNZIP_EXTRACT, false);
    }
  }
  b.extracting = 0;
  command_->destination.clear();
  if (r != 0) return -1;
  // The module has closed the file it wrote: the date is set by its name,
  // with no open of the engine's and none of its share locks.
  DateTime when;
  when.setFromFileDate(info->info.modified);
  // The date comes from the caller's info, not from the archive. If it cannot be set the answer is
  // -1, although the file is already written.
  return lx::osFileCalls().setModifiedTimeOfName(destination, when.toFileTime()) == 0 ? 0 : -1;
}

void ZipFile::fillViewerInfo(ViewerInfo* info) {
  GenericContainer::fillViewerInfo(info);
  info->extractToMem = nullptr;
  info->extractToMemAllowed = 0;
  info->makeViewer = [](lxhInputSource* source) -> void* {
    debugLog("ZipViewer::makeViewerCB");
    if (!source) return nullptr;
    auto* zip = new ZipFile(source, DynaZip::instance());
    // An extracted archive is read from its temporary file.
    const char* path = !isBlank(source->path) ? source->path : source->name;
    // The handle is freed on both ways out, and the exception goes on so that the import's open
    // can report the damaged archive.
    try {
      if (zip->open(path) != 0) {
        delete zip;
        return nullptr;
      }
    } catch (...) {
      delete zip;
      throw;
    }
    return zip;
  };
}

// ---- ZipRegistration

ZipRegistration& ZipRegistration::instance() {
  static ZipRegistration registration(DynaZip::instance(), ViewerTable::instance());
  return registration;
}

void ZipRegistration::registerZip(const char* homeFolder, const char* libraryFolder) {
  // Set only after a successful registration, so a call after a failed load tries the folders
  // again.
  if (registered_) {
    debugLog("RegisterZip... already registered");
    return;
  }
  zip_.load(homeFolder, libraryFolder);
  if (!zip_.isReady()) {
    debugLog("RegisterZip: No ZIP library found");
    return;
  }
  debugLog("Registering ZIP library...");
  // Static because info.signature takes only the address of these bytes.
  static const uint8_t kSignature[] = {'P', 'K', 3, 4};
  ViewerInfo info;
  copyString(info.name, "ZIP Archive", sizeof info.name);
  copyString(info.buildDate, __DATE__ " " __TIME__, sizeof info.buildDate);
  info.signatureOffset = 0;
  info.signature = kSignature;
  info.signatureLength = sizeof kSignature;
  info.signatureScore = 100;
  info.flags = ViewerInfo::kContainer;
  info.pageUnitName = "-";
  info.paragraphUnitName = lx::engineMessageText(252);
  ZipFile::fillViewerInfo(&info);
  table_.registerViewer(info);
  registered_ = true;
}
