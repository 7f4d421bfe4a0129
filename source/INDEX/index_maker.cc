/*
 * Makes an empty index on disk, deletes existing ones, and holds the part of TextDB that creates
 * component files. make() settles name and folder, checks the lock and the library, deletes the
 * old index, then creates the components and adds the alphabet, noise words, filters and library
 * entry. The questions and name refusals come before the deletion, so a refusal there leaves the
 * old index as it was. The TextDB in index_ carries the header, and from the creation of the
 * reference file its write lock, until the final close. The index library and the default alphabet
 * belong to the engine as a whole, so changes to them outlast the maker.
 */
#include "INDEX/index_maker.h"

#include <cctype>
#include <cstring>
#include <ctime>

#include "IMPORT/alphabet.h"
#include "INDEX/doc_info.h"
#include "INDEX/index_library.h"
#include "INDEX/text_db.h"
#include "IO/index_info.h"
#include "IO/io_file.h"
#include "IO/key_file.h"
#include "IO/open_mode.h"
#include "IO/vlr_file.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/dir_listing.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/option_globals.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/system_info.h"
#include "platform/os_file.h"

namespace {

constexpr int32_t kMaxKeyLength = 512;
constexpr int32_t kMinFreeKB = 200;
constexpr const char* kRefsTitle = "Lexhound Index File (R)";
constexpr const char* kDefaultNoiseList = "LEXHOUND.NOI";

// Existence checks, deletions and the reading of the master noise list all resolve names by this
// one rule, so a check and the call after it mean the same file.
std::string engineFile(const char* path) { return lx::resolveFileName(path, lx::FileNameRule::kEngineFile); }

bool fileExists(const char* path) {
  const std::string name = engineFile(path);
  return PathName(name.c_str()).exists();
}

// A component that does not exist is passed over, so callers can go through the full list of types
// whatever the index holds.
void deleteComponent(const char* dir, uint32_t type) {
  XString name(520);
  TextDB::makeFileName(dir, type, name);
  const std::string found = engineFile(name.text());
  if (PathName(found.c_str()).exists()) removeFile(found.c_str());
}

// For files whose names are not derived from a component type.
void deleteNamed(const char* dir, const char* fileName) {
  PathName name(dir);
  name.appendComponent(fileName);
  const std::string found = engineFile(name.text());
  if (PathName(found.c_str()).exists()) removeFile(found.c_str());
}

// The component and work files of an index folder; the folder list and
// filters too unless keepFolder, and then the folder when it is empty.
void deleteFiles(const char* dir, bool keepFolder) {
  static const uint32_t kFirst[] = {ixfInfo,         ixfKeyFile,  ixfRefs,    ixfDocFile, ixfDocIndex,
                                    ixfUpdateRecord, ixfNoise,    ixfLock,    ixfCancel,  ixfMergeTemp,
                                    ixfToIndex,      ixfFileList, ixfOptions, ixfAlphabet};
  for (uint32_t type : kFirst) deleteComponent(dir, type);
  deleteNamed(dir, "INDEXLOG.DAT");
  deleteNamed(dir, "HISTORY.IX");
  if (!keepFolder) {
    deleteComponent(dir, ixfFolderSpec);
    deleteComponent(dir, ixfFilters);
  }
  static const uint32_t kReserved[] = {ixfReservedF, ixfReservedP, ixfReservedT, ixfReservedM};
  for (uint32_t type : kReserved) deleteComponent(dir, type);
  if (!keepFolder) removeDirectory(dir);  // only an empty folder goes
}

// Patterns of a double-NUL text joined with blanks.
void joinPatterns(XString& out, const char* patterns) {
  // An empty string ends the list, so "*.txt\0*.doc\0" gives "*.txt *.doc". A null pointer or an
  // empty list adds nothing.
  for (const char* p = patterns; p && *p; p += std::strlen(p) + 1) {
    if (!out.isEmpty()) out.appendChar(' ');
    out << p;
  }
}

}  // namespace

IndexMaker::IndexMaker(lxhErrorHandler* errorHandler) : errorHandler_(errorHandler) {}

IndexMaker::~IndexMaker() { delete index_; }

// Arguments fill the message in order and null ones are left out. The value is the message's own
// result, which make() hands on for a locked folder or a folder listed under another name.
int32_t IndexMaker::report(int32_t code, const char* arg1, const char* arg2) {
  ErrorMessage message(code);
  if (arg1) message.addText(arg1);
  if (arg2) message.addText(arg2);
  return message.report(errorHandler_, true);
}

// Settles name and path before make() touches any file. A non-zero result stops the run, and
// make() then returns -1 whatever the value was.
int32_t IndexMaker::setupPath() {
  name.trimLeft();
  name.trimRight();
  path.trimLeft();
  path.trimRight();
  // A library entry is looked up by its name, so a library index needs one; an index outside the
  // library can do with a default.
  if (name.isBlank()) {
    if (addToLibrary && !outsideLibrary) {
      debugLog("IndexMaker::setupPath -- index name is blank && addToLibrary flag set");
      return report(203);
    }
    name = "Index";
  }
  if (path.isBlank()) {
    XString base;
    // The folder name is the first eight letters and digits of the index name: "Project 2000
    // files" gives "Project2", the blank being skipped without counting.
    for (int32_t i = 0; i < name.length() && base.length() < 8; ++i) {
      // isalnum() is undefined for negative values, which a plain char can hold for bytes above
      // 127.
      const unsigned char c = static_cast<unsigned char>(name.text()[i]);
      if (std::isalnum(c)) base.appendChar(static_cast<char>(c));
    }
    if (base.isEmpty()) base = "INDEX";
    path = PrivateDirPath(base);
    // A derived folder must not fall on an existing one, since the user never chose it; a path
    // given by the caller skips this.
    if (path.makeUnique() != 0) return report(140, path, "no free name");
  }
  path.makeFullPath();
  // The index folder need not exist yet, so space is measured at its nearest existing parent: with
  // only /data present, /data/a/b is measured at /data. The length test ends the walk at the root.
  PathName probe(path);
  while (!probe.exists() && probe.length() > 1) probe.removeLastComponent();
  const int32_t freeKB = freeDiskSpaceKB(probe);
  // A negative figure passes without a question, and so does exactly 200. Below that the user
  // decides, and only the answer no stops the run.
  if (freeKB >= 0 && freeKB < kMinFreeKB) {
    ErrorMessage question(2, path.text());
    question.addNumber(512000);
    question.addNumber(freeKB);
    if (question.ask() == 0) {
      debugLog("IndexMaker::setupPath -- not enough disk space available");
      return -1;
    }
  }
  return 0;
}

// Null arguments count as blank and then follow the rules in setupPath(). The other fields keep
// what the caller set.
int32_t IndexMaker::make(const char* folder, const char* indexName, bool replaceExisting) {
  path = folder ? folder : "";
  name = indexName ? indexName : "";
  replace = replaceExisting ? 1 : 0;
  return make();
}

int32_t IndexMaker::make() {
  debugLogString("IndexMaker::make()... creating index in ", path);
  // The marker byte must go before setupPath() uses the name. The flag stays set on this object,
  // so a later make() with it is outside the library too unless the caller clears it.
  if (name.text()[0] == '\x01') {
    outsideLibrary = 1;
    name.remove(0, 1);
  }
  if (setupPath() != 0) {
    debugLog("IndexMaker::make() -- failed in setupPath");
    return -1;
  }
  static const char kBadChars[] = "\"\\<>|?*";
  // "My*Index?" becomes "MyIndex". The name is trimmed again afterwards because a removed
  // character can leave a blank at the end, as in "Docs ?".
  XString clean;
  for (int32_t i = 0; i < name.length(); ++i)
    if (!std::strchr(kBadChars, name.text()[i])) clean.appendChar(name.text()[i]);
  clean.trimLeft();
  clean.trimRight();
  name = clean;
  // Worked out only now, because the marker byte may have set outsideLibrary above.
  const bool toLibrary = addToLibrary && !outsideLibrary;

  if (!outsideLibrary && TextDB::isLocked(path)) {
    debugLogString("IndexMaker::make -- access denied to index in ", path);
    return report(177, path);
  }
  // A maker can be used more than once, so the TextDB of an earlier run goes first.
  delete index_;
  index_ = new TextDB;
  index_->setOutsideLibrary(outsideLibrary != 0);

  IndexLibrary& library = lx::indexLibrary();
  // The name known at another folder: the entry moves to this one, and the
  // index there is left whole (it still opens by its path).
  bool nameMoves = false;
  if (toLibrary) {
    // Both are positions in the library, or -1. With Docs at position 0 for /first, making Docs in
    // /second gives byName 0 and byPath -1, so the name moves. Making Other in /first gives byPath
    // 0 and byName -1, which is refused even with replace set.
    const int32_t byPath = library.findByPath(path);
    const int32_t byName = library.findByName(name);
    if (byPath >= 0 && byPath != byName) {
      debugLog("IndexMaker::make -- directory name does not match index name");
      return report(115, path, library.getName(byPath));
    }
    if (byName >= 0 && !replace && ErrorMessage(178, name.text()).ask() == 0) {
      debugLog("IndexMaker::make -- overwrite confirmation not given, aborting");
      return -1;
    }
    // A path listed under another name has already returned, so when this is true the new folder
    // has no entry of its own.
    nameMoves = byName >= 0 && byName != byPath;
  }
  // Takes the library entry of this folder along with the files. The result is not used, since a
  // folder without an index gives -1 and is still a fit place for a new one.
  deleteIndex(path, true);
  if (debugLogIsActive()) {
    debugLog("Index Directory after erasePath");
    logDirectoryListing(path);
  }

  // A failed call does not matter when the folder is there all the same.
  if (createDirectoryPath(path) != 0 && !isDirectory(path)) {
    XString why;
    systemErrorText(why, lx::win32ErrorFromErrno(errno));
    report(140, path, why);
    debugLogString("IndexMaker::make -- Unable to create directory ", path);
    return -1;
  }

  // The TextDB takes the folder before the header is made: createFile names
  // its files from it.
  index_->setDirectory(path);
  IndexInfo& header = index_->info();
  header.initNew(name, lx::optionGlobals().userName);
  header.Created = static_cast<uint32_t>(std::time(nullptr));
  header.Modified = header.Compressed = 0;
  // The header stores the opposite of the maker's fields. These must be set before the header is
  // written below and before alphabetMapFlags() reads them.
  header.CaseInsensitive = caseSensitive ? 0 : 1;
  header.AccentInsensitive = accentSensitive ? 0 : 1;
  header.RelativePaths = relativePaths ? 1 : 0;
  header.FlagsValid = 1;
  // Taking the write lock adds one more, so a finished new index shows 2.
  header.Updates = 1;
  // The header comes first because creating the reference file opens it again. The reference file
  // comes last because it leaves the header open and locked for the steps after this loop.
  static const uint32_t kCreateOrder[] = {ixfInfo, ixfDocFile, ixfKeyFile, ixfRefs};
  for (uint32_t type : kCreateOrder) {
    if (index_->createFile(type) != 0) {
      debugLogNumber("IndexMaker::make -- unable to create component file ", static_cast<int32_t>(type));
      // Closes whatever the earlier components left open. The library entry is made further down,
      // so a failed creation adds none.
      index_->close(ixfAllFiles);
      XString file(520);
      TextDB::makeFileName(path, type, file);
      report(140, file, "");
      return -1;
    }
  }

  // This is the engine's own alphabet, not a copy, so the hyphen option set here stays in force
  // after the index is made. The map flags further down are set only on the index's alphabet.
  Alphabet& alphabet = lx::defaultAlphabet();
  alphabet.setHyphenOption(lx::optionGlobals().hyphens);
  XString alphabetFile(520);
  TextDB::makeFileName(path, ixfAlphabet, alphabetFile);
  alphabet.writeFile(alphabetFile);
  index_->alphabet().assign(alphabet);
  // Noise words are mapped as the index maps words once it is open, which
  // the engine's own alphabet (upper-cased for requests) need not do.
  index_->alphabet().setMapFlags(TextDB::alphabetMapFlags(header));

  setupNoiseWords();

  if (toLibrary) {
    writeFilterFiles(path, fileSpec);
    // The old entry must go first, because add() refuses a name the library already has.
    if (nameMoves) library.remove(name);
    library.add(name, path);
    library.setCurrentByName(name);
  }
  // Writes the header, now with the noise words counted, and lets the write lock go.
  index_->close(ixfAllFiles);
  if (!quiet) ErrorMessage(179).report(errorHandler_, true);
  debugLog("IndexMaker::make() Done -- OK");
  return 0;
}

// Nothing here fails the creation: without a master list the index simply has no noise words. The
// key file must exist and index_ must have its alphabet and map flags by now.
void IndexMaker::setupNoiseWords() {
  const char* noiseFile = !noiseListName.empty() ? noiseListName.c_str() : kDefaultNoiseList;
  PathName master = PrivateDirPath(noiseFile);
  if (!fileExists(master)) master = HomeDirPath(noiseFile);
  debugLogString("IndexMaker::setupNoiseWords: noiseFile = ", noiseFile);
  debugLogString("    reading from ", master);

  IOFile_Static in;
  if (in.open(engineFile(master).c_str(), kOpenRead | kOpenShared) != 0) {
    debugLog("Master noise word list not found");
    return;
  }
  XString listName(520);
  TextDB::makeFileName(path, ixfNoise, listName);
  IOFile_Static out;
  if (out.open(listName, kOpenWrite | kOpenCreate | kOpenTruncate | kOpenEngineFile) != 0) {
    debugLogString("Unable to create index noise word list in ", listName);
    return;
  }
  // Unlike the open calls above, openFile() gives 0 when the file was not opened.
  if (index_->openFile(TextDB::kRead | TextDB::kWrite, ixfKeyFile) == 0) {
    debugLog("IndexMaker::setupNoiseWords -- key file not opened");
    return;
  }
  XString line, mapped;
  while (in.getline(line) >= 0) {
    // In a case-insensitive index both "The" and "THE" become "the". The list file then gets two
    // lines while the key file keeps one key, and lines that map to nothing are skipped.
    index_->alphabet().mapRequestText(mapped, line);
    mapped.trimLeft();
    mapped.trimRight();
    if (mapped.isBlank()) continue;
    out.writeLine(mapped);
    index_->keyFile().add(kkWord, mapped, 0);
  }
  out.close();
  in.close();
  // Only the key file is closed; the header and its lock stay with make().
  index_->close(ixfKeyFile);
}

int32_t IndexMaker::writeFilterFiles(const char* dir, const lxhFileSpec& spec) {
  XString name(520);
  TextDB::makeFileName(dir, ixfFilters, name);
  IOFile_Static filters;
  if (filters.open(name, kOpenWrite | kOpenCreate | kOpenTruncate | kOpenEngineFile) != 0) return -1;
  XString include("I "), exclude("E ");
  XString patterns;
  // Patterns "*.txt" and "*.doc" give the line "I *.txt *.doc". Both lines are written even when a
  // list is empty.
  joinPatterns(patterns, spec.includeFilters);
  include << patterns.text();
  patterns.clear();
  joinPatterns(patterns, spec.excludeFilters);
  exclude << patterns.text();
  int result = filters.writeString(include) | filters.writeString("\n");
  result |= filters.writeString(exclude) | filters.writeString("\n");
  // An error that shows only on closing also makes the result -1.
  if (filters.close() != 0) result = -1;

  XString folder(spec.dir);
  if (!folder.isBlank()) {
    TextDB::makeFileName(dir, ixfFolderSpec, name);
    IOFile_Static list;
    if (list.open(name, kOpenWrite | kOpenCreate | kOpenTruncate | kOpenEngineFile) != 0) return -1;
    result |= list.writeString(folder) | list.writeString("\n");
    if (list.close() != 0) result = -1;
  }
  return result == 0 ? 0 : -1;
}

int32_t IndexMaker::deleteIndex(const char* path, bool keepFolder) {
  if (!path || !*path) return -1;
  // Only a folder that holds an index loses files: the header marks one.
  XString header(520);
  TextDB::makeFileName(path, ixfInfo, header);
  const bool holdsIndex = isDirectory(path) && fileExists(header);
  if (holdsIndex && TextDB::isLocked(path)) return ErrorMessage(177, path).post();
  IndexLibrary& library = lx::indexLibrary();
  // The entry goes before the folder is looked at, so an entry whose folder has vanished is
  // cleared as well, and that counts as success.
  const int32_t entry = library.findByPath(path);
  if (entry >= 0) library.remove(library.getName(entry));
  if (!isDirectory(path)) return 0;
  if (!holdsIndex) {
    debugLogString("IndexMaker::deleteIndex -- no index in ", path);
    return -1;
  }
  PathName tmp(path);
  tmp.appendComponent("TMP");
  // The work folder is emptied and removed first, since the index folder can go only when nothing
  // is left in it.
  if (isDirectory(tmp)) deleteFiles(tmp, false);
  deleteFiles(path, keepFolder);
  return 0;
}

int32_t IndexMaker::deleteIndexByName(const char* name, bool keepFolder) {
  const char* found = lx::indexLibrary().getPathByName(name);
  if (!found) return -1;
  const PathName path(found);  // the entry goes while the index is deleted
  return deleteIndex(path, keepFolder);
}

// ---------------------------------------------------------------------------
// TextDB creation

void TextDB::setDirectory(const char* dir) {
  XString(dir ? dir : "").copyTo(dir_, sizeof dir_);
  XString(dir ? dir : "").copyTo(docRoot_, sizeof docRoot_);
}

// Expects setDirectory() to have been called and, for ixfInfo, the header to be filled. Types
// other than these four give -1.
int TextDB::createFile(uint32_t type) {
  XString name(520);
  getFileName(type, name);
  switch (type) {
    case ixfInfo: {
      XString options(520);
      // One type stands for two files here: the header and the index options.
      getFileName(ixfOptions, options);
      if (header_.write(name) != 0) return -1;
      return header_.writeOptions(options) == 0 ? 0 : -1;
    }
    case ixfDocFile: {
      vlrFile file;
      if (file.openFile(name, kOpenRead | kOpenWrite | kOpenCreate | kOpenTruncate, true) != 0) return -1;
      DocInfo empty;
      empty.defineFields(file);
      // Writing this empty record makes the record count 1, so number 0 is taken before any
      // document is added.
      empty.DocId = 0;
      const int32_t r = empty.write(file);
      file.close();
      return r;
    }
    case ixfKeyFile: {
      KeyFile keys;
      if (keys.create(name, kMaxKeyLength) != 0) return -1;
      keys.close();
      return 0;
    }
    case ixfRefs: {
      // The lock is taken with the header, so that closing everything
      // writes the header and lets the lock go.
      if (open(kRead | kWrite | kCreate, ixfRefs | ixfInfo) != 0) return -1;
      // Clears what the file may have held, so that it contains only the title and line end, 25
      // bytes in all.
      refs_.setLength(0);
      refs_.seek(0);
      int r = refs_.writeString(kRefsTitle);
      r |= refs_.writeString("\r\n");
      // Only the reference file is closed; the header opened with it stays open and locked for the
      // caller.
      close(ixfRefs);
      return r == 0 ? 0 : -1;
    }
    default: return -1;
  }
}
