/*
 * Keeps the list of known indexes in memory and mirrors its own entries in a text file. At
 * start-up loadAll() reads the user's library first and the shared ones after it; read() merges
 * their lines into one sorted list, dropping known paths and renaming repeated names. add() and
 * remove() change the list and save at once through write(), which leaves shared entries out.
 * Saves go to the file named by fileName_, or to the default library when that is empty.
 */
#include "INDEX/index_library.h"

#include <cstring>
#include <string>

#include "IO/file.h"
#include "IO/io_file.h"
#include "IO/open_mode.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/string_tokenizer.h"
#include "platform/os_file.h"

namespace {

// write() puts this first and read() refuses a file without it, so a changed title would make
// existing libraries unreadable.
constexpr const char* kTitle = "Lexhound Index Library";
constexpr const char* kDefaultLibrary = "ixlib.ilb";

// The text upper-cased, cut to the name size and trimmed at both ends.
void nameKey(XString& out, const char* name) {
  out = name ? name : "";
  out.truncate(IndexLibrary::kNameSize);
  out.toUpper();
  out.trimLeft();
  out.trimRight();
}

// Trims before cutting, so leading blanks take none of the 39 characters that fit beside the
// terminator.
void trimmedName(char* out, const char* name) {
  XString n(name ? name : "");
  n.trimLeft();
  n.trimRight();
  n.truncate(IndexLibrary::kNameSize - 1);
  n.copyTo(out, IndexLibrary::kNameSize);
}

// Library files are the engine's own: their names match without case.
bool sameNoCase(const char* a, const char* b) {
  XString x(a), y(b);
  x.toUpper();
  y.toUpper();
  return x.compare(y) == 0;
}

// An engine file: a name in other letter case in the same folder counts.
std::string engineFileName(const char* path) { return lx::resolveFileName(path, lx::FileNameRule::kEngineFile); }

bool fileExists(const char* path) {
  const std::string name = engineFileName(path);
  return PathName(name.c_str()).exists() && !isDirectory(name.c_str());
}

}  // namespace

IndexLibrary::IndexLibrary() = default;

// Leaves relativePaths_ alone, since it is an option and not part of the loaded list. fileName_
// ends up empty, so read() and loadAll() set it afterwards.
void IndexLibrary::clear() {
  entries_.setCount(0);
  changed_ = 0;
  current_ = 0;
  fileName_.clear();
}

void IndexLibrary::libraryFileName(PathName& out, const char* fileName) {
  out = PrivateDirPath(fileName && *fileName ? fileName : kDefaultLibrary);
  out.setExtension("ILB");
}

bool IndexLibrary::libraryFileExists(const char* fileName) {
  PathName target;
  libraryFileName(target, fileName);
  return fileExists(target);
}

// Must count the same entries that write() puts out, because the result becomes the file's count
// line.
int32_t IndexLibrary::ownCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < entries_.getCount(); ++i)
    if (!entries_[i].shared) ++n;
  return n;
}

// Stored names were trimmed on entry, so just the query needs trimming; case is levelled on both
// sides.
int32_t IndexLibrary::findByName(const char* name) const {
  XString query;
  nameKey(query, name);
  for (int32_t i = 0; i < entries_.getCount(); ++i) {
    XString entryName(entries_[i].name);
    entryName.toUpper();
    if (entryName.compare(query) == 0) return i;
  }
  return -1;
}

int32_t IndexLibrary::findByPath(const char* path) const {
  if (!path) return -1;
  for (int32_t i = 0; i < entries_.getCount(); ++i)
    if (std::strcmp(entries_[i].path, path) == 0) return i;
  return -1;
}

// The result points into the entry itself, so a later add, remove or read can change what it
// shows; copy it to keep it.
const char* IndexLibrary::getName(int32_t i) const {
  return i >= 0 && i < entries_.getCount() ? entries_[i].name : nullptr;
}

const char* IndexLibrary::getPath(int32_t i) const {
  return i >= 0 && i < entries_.getCount() ? entries_[i].path : nullptr;
}

bool IndexLibrary::isShared(int32_t i) const { return i >= 0 && i < entries_.getCount() && entries_[i].shared != 0; }

// An unknown path gives -1, which getName() turns into null; getPathByName() works the same way.
const char* IndexLibrary::getNameByPath(const char* path) const { return getName(findByPath(path)); }

const char* IndexLibrary::getPathByName(const char* name) const { return getPath(findByName(name)); }

void IndexLibrary::setCurrent(int32_t i) { current_ = i >= 0 && i < entries_.getCount() ? i : 0; }

// An unknown name gives -1 and so selects entry 0.
void IndexLibrary::setCurrentByName(const char* name) { setCurrent(findByName(name)); }

// Stops at the first entry that compares greater: "beta" goes between "alpha" and "Gamma", at
// index 1. An equal name would go behind the existing one.
void IndexLibrary::insertSorted(const Entry& entry) {
  const int32_t n = entries_.getCount();
  int32_t at = n;
  for (int32_t i = 0; i < n; ++i) {
    XString a(entries_[i].name), b(entry.name);
    a.toUpper();
    b.toUpper();
    if (a.compare(b) > 0) {
      at = i;
      break;
    }
  }
  if (at == n)
    entries_.append(entry);
  else
    entries_.insertAt(entry, at);
}

void IndexLibrary::copyFrom(const IndexLibrary& other) {
  entries_.setCount(0);
  for (int32_t i = 0; i < other.entries_.getCount(); ++i) entries_.append(other.entries_[i]);
  changed_ = other.changed_;
  current_ = other.current_;
  fileName_ = other.fileName_;
  relativePaths_ = other.relativePaths_;
}

int32_t IndexLibrary::read(const char* fileName, bool shared) {
  if (!fileName || !*fileName) return -1;
  PathName path(fileName);
  // A relative name is looked for in the private folder first and then in the home folder.
  if (path.text()[0] != '/') {
    path = PrivateDirPath(fileName);
    if (!fileExists(path)) path = HomeDirPath(fileName);
  }
  if (path.text()[0] != '/' || !fileExists(path)) return -1;

  XString line("IndexLibrary::read -- ");
  line << path.text();
  if (shared) line << " (shared library)";
  debugLog(line);

  IOFile_Static file;
  XString text;
  // The title is checked before clear() runs, so a wrong or empty file cannot cost the library its
  // entries.
  if (file.open(path, kOpenRead | kOpenShared | kOpenEngineFile) != 0 || file.getline(text) < 0 ||
      text.compareNoCase(kTitle) != 0) {
    debugLogString("IndexLibrary::read failed -- ", path);
    return -1;  // the entries stay as they were
  }
  if (!shared) {
    clear();
    fileName_ = path;
  }
  file.getline(text);  // the count line is not needed

  XString folder;
  path.getDirectory(folder);
  while (file.getline(text) >= 0) {
    // Comma and blank both separate, and quotes keep a name with blanks together. A line with
    // fewer than two tokens is skipped.
    StringTokenizer tokens(text, ", ", '"');
    const char* name = tokens.next();
    const char* entryPath = name ? tokens.next() : nullptr;
    if (!entryPath) continue;
    PathName resolved;
    resolved.setResolved(folder, entryPath);
    // The first file to list a path wins. loadAll() reads the own library first, so a shared entry
    // for the same folder is dropped.
    if (findByPath(resolved) >= 0) continue;
    Entry entry{};
    entry.shared = shared ? 1 : 0;
    trimmedName(entry.name, name);
    // A taken name gets the first free number from 2 up. The base is shortened to make room: " #2"
    // has 3 characters, so at most 39 - 3 = 36 of the base remain.
    if (findByName(entry.name) >= 0) {
      XString base(entry.name);
      for (int32_t k = 2;; ++k) {
        XString candidate(base);
        XString suffix;
        suffix.appendFormatted(" #%d", k);
        candidate.truncate(kNameSize - 1 - suffix.length());
        candidate << suffix.text();
        if (findByName(candidate) < 0) {
          candidate.copyTo(entry.name, kNameSize);
          break;
        }
      }
    }
    resolved.copyTo(entry.path, kPathSize);
    insertSorted(entry);
  }
  file.close();
  debugLogString("IndexLibrary::read ok -- ", path);
  return 0;
}

int32_t IndexLibrary::write() {
  PathName target;
  libraryFileName(target, fileName_);
  // Takes the spelling of a file already there in other letter case, so that the rename replaces
  // it and does not put a second library beside it.
  target = engineFileName(target).c_str();
  XString folder;
  target.getDirectory(folder);

  // Written whole beside the library first: the old file stays until the new
  // one is complete.
  PathName temporary(target);
  temporary << ".~tmp";
  if (temporary.exists()) removeFile(temporary);
  IOFile_Static file;
  if (file.open(temporary, kOpenWrite | kOpenCreate | kOpenTemporary) != 0) {
    debugLogString("IndexLibrary::write -- unable to create ", temporary);
    return -1;
  }
  // Failures are gathered over the writes and the close and judged once, before the rename, so an
  // incomplete file never replaces the library.
  int failed = file.writeLine(kTitle);
  XString count;
  count.appendLong(ownCount());
  failed |= file.writeLine(count);
  for (int32_t i = 0; i < entries_.getCount(); ++i) {
    const Entry& e = entries_[i];
    if (e.shared) continue;
    PathName stored(e.path);
    if (relativePaths_) stored.setRelative(folder, e.path);
    XString line;
    line << "\"" << e.name << "\", \"" << stored.text() << "\"";
    failed |= file.writeLine(line);
  }
  if (file.close() != 0) failed = -1;
  if (failed != 0 || renameFile(temporary, target) != 0) {
    removeFile(temporary);
    debugLogString("IndexLibrary::write failed -- ", target);
    return -1;
  }
  // Reached just after a successful rename; a failed save leaves the mark set, and create() then
  // tries again before it switches files.
  changed_ = 0;
  return 0;
}

int32_t IndexLibrary::saveOrReport() {
  if (write() == 0) return 0;
  PathName target;
  libraryFileName(target, fileName_);
  return ErrorMessage(152, target.text()).post();
}

int32_t IndexLibrary::create(const char* fileName, bool quiet) {
  debugLogString("IndexLibrary::create ", fileName ? fileName : "");
  // Pending changes are saved first, because copyFrom() below replaces the entries. A failed save
  // does not stop the creation.
  if (changed_ && write() != 0 && !quiet) ErrorMessage(152, fileName_.text()).post();
  PathName target;
  libraryFileName(target, fileName);
  {
    IndexLibrary probe;
    // An existing readable library is put to the user, whatever quiet says; the answer 0 leaves
    // this library as it is.
    if (probe.read(target, false) == 0 && ErrorMessage(174, fileName).ask() == 0) return -1;
  }
  // The new file is written from a separate object, so a failure leaves this library's entries and
  // file name untouched. relativePaths_ is carried over because copyFrom() would otherwise reset
  // it to off.
  IndexLibrary fresh;
  fresh.fileName_ = target;
  fresh.relativePaths_ = relativePaths_;
  if (fresh.write() != 0) {
    if (!quiet) ErrorMessage(153, target.text()).post();
    return -1;
  }
  copyFrom(fresh);
  if (!quiet) ErrorMessage(214, target.text()).post();
  return 0;
}

// Names of shared entries count as taken too. When the save fails, the entry stays in the list and
// changed_ stays 1.
int32_t IndexLibrary::add(const char* name, const char* path) {
  if (findByName(name) >= 0) return -1;
  Entry entry{};
  trimmedName(entry.name, name);
  XString(path ? path : "").copyTo(entry.path, kPathSize);
  insertSorted(entry);
  changed_ = 1;
  return saveOrReport();
}

int32_t IndexLibrary::remove(const char* name) {
  const int32_t at = findByName(name);
  if (at < 0) return -1;
  const int32_t n = entries_.getCount();
  for (int32_t i = at; i + 1 < n; ++i) entries_[i] = entries_[i + 1];
  entries_.setCount(n - 1);
  // n - 1 is the new count: with three entries and current 2, a removal leaves indexes 0 and 1, so
  // current goes back to 0.
  if (current_ >= n - 1) current_ = 0;
  changed_ = 1;
  return saveOrReport();
}

void IndexLibrary::loadAll(const char* indexLibraryOption, DString& sharedLibraries, bool* sharedChanged) {
  if (sharedChanged) *sharedChanged = false;
  XString option(indexLibraryOption ? indexLibraryOption : "");
  option.trimLeft();
  option.trimRight();
  PrivateDirPath ownPath(option.isBlank() ? kDefaultLibrary : option.text());
  HomeDirPath homePath(kDefaultLibrary);

  clear();
  if (read(ownPath, false) != 0) read(homePath, false);
  // Set again because read() may have taken the home library's name. Entries read from there count
  // as own, and the next save writes them to the user's file.
  fileName_ = ownPath;

  // The shared list, split at commas with double quotes grouping.
  StringList items;
  {
    StringTokenizer tokens(sharedLibraries, ",", '"');
    for (const char* t = tokens.next(); t; t = tokens.next()) {
      XString item(t);
      item.trimLeft();
      item.trimRight();
      if (!item.isBlank()) items.add(item);
    }
  }
  bool homeListed = false;
  for (int32_t i = 0; i < items.count(); ++i)
    if (sameNoCase(items.at(i), homePath)) homeListed = true;
  // The home library joins the shared list just when the user has a separate library file; without
  // one, its entries were already read as own.
  if (!sameNoCase(ownPath, homePath) && fileExists(ownPath) && fileExists(homePath) && !homeListed) {
    items.add(homePath);
    sharedLibraries.clear();
    for (int32_t i = 0; i < items.count(); ++i) {
      if (i > 0) sharedLibraries << ",";
      const char* item = items.at(i);
      // Quotes keep an item such as /a,b/x.ilb in one piece when the list is split again at the
      // next start.
      if (std::strchr(item, ','))
        sharedLibraries << "\"" << item << "\"";
      else
        sharedLibraries << item;
    }
    if (sharedChanged) *sharedChanged = true;
  }
  // Comes after the own library, so own entries keep their names and a clashing shared name gets
  // the number. A shared file that cannot be read is passed over.
  for (int32_t i = 0; i < items.count(); ++i) read(items.at(i), true);
}

namespace lx {

// Built on the first call; later calls return the same object.
IndexLibrary& indexLibrary() {
  static IndexLibrary library;
  return library;
}

}  // namespace lx
