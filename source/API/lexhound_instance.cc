/*
 * Builds and tears down the engine's one instance and hands out the services that hang on it. The
 * instance makes itself current, then LexhoundSetup fixes the home and private folders first,
 * because the options, alphabet and tables that follow are found through them. Locking the private
 * folder is a separate step, lockWorkDir, which also clears old temporary files. The text fields,
 * splitting rules, user thesaurus and WordNet are loaded at the first request for each.
 */
#include "API/lexhound_instance.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "API/user_options.h"
#include "IMPORT/builtin_viewers.h"
#include "IMPORT/import_search_report.h"
#include "IMPORT/viewer_table.h"
#include "IMPORT/wp_char_map.h"
#include "INDEX/index_library.h"
#include "IO/open_mode.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/dir_iterator.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/system_info.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/search_report_file.h"

namespace {

LexhoundInstance* gInstance = nullptr;

// Looks the instance up at each call, so the provider gives null instead of a stale pointer when
// there is none. The first call on an instance reads the thesaurus file.
ThesaurusInterface* currentUserThesaurus() {
  LexhoundInstance* instance = LexhoundInstance::current();
  return instance ? instance->getUserThesaurus() : nullptr;
}

ThesaurusInterface* currentWordNet() {
  LexhoundInstance* instance = LexhoundInstance::current();
  return instance ? instance->getWordNet() : nullptr;
}

void logFailure(const char* label, const char* dir, int err) {
  lx::logJoined("   Home directory: ", lx::homeDirectory());
  lx::logJoined("   Work directory: ", lx::privateDirectory());
  lx::logJoined(label, dir);
  lx::logJoinedNumber("Errno = ", err);
  lx::logJoined("Message = ", std::strerror(err));
}

bool isRealDirectory(const char* path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link to a folder gives false and deleteTemps leaves
  // its target alone.
  return lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

namespace lx {

namespace {

// Handed to the viewers as a function because they outlive the instance: each call finds the rules
// of the instance that exists then, or null.
const FileSplittingRules* instanceSplittingRules() {
  LexhoundInstance* engine = LexhoundInstance::current();
  return engine ? &engine->getFileSplittingRules() : nullptr;
}

// The viewer table outlives the instance, so the built-in formats are
// registered once per process: registering them again at a later set-up
// would put them ahead of external formats registered in between.
void registerBuiltInViewersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    setReportFileMaker(&makeSearchReportFile);  // search reports are read back through the results layer
    std::string library = lx::modulePathText();
    const size_t slash = library.rfind('/');
    // Keeps the folder part: "/opt/lx/a.so" has its last slash at 7 and gives "/opt/lx". For
    // "/a.so" the slash is at 0, and one character is kept so that the root stays "/". Without a
    // slash the folder is empty.
    library = slash == std::string::npos ? std::string() : library.substr(0, slash == 0 ? 1 : slash);
    BuiltInViewerSettings settings;
    settings.homeFolder = lx::homeDirectory();
    // Points into the local string, so it is valid only while this lambda runs.
    settings.libraryFolder = library.c_str();
    settings.splittingRules = &instanceSplittingRules;
    ::registerBuiltInViewers(settings);
  });
}

// "WPCHARS.DAT" from the private folder, then from the home folder.
void loadCharacterMap() {
  PrivateDirPath privateMap(kFileCharMap, 0);
  HomeDirPath homeMap(kFileCharMap);
  loadWPCharMap(privateMap.text(), homeMap.text());
}

// A user's file-type entry gives the format of that name its file-name
// patterns, ranked 50.
void applyFileTypePatterns(const char* typeName, const StringList& patterns) {
  if (ViewerRecord* record = ViewerTable::instance().findViewer(typeName)) record->setNamePatterns(patterns, 50);
}

}  // namespace

// Gives out the one shared set by reference, so a hook replaced here is used by the next set-up or
// release. The defaults are filled in on the first call. A null hook for loading the map,
// registering viewers or releasing is skipped.
SetupHooks& setupHooks() {
  static SetupHooks hooks = [] {
    SetupHooks h;
    h.loadCharacterMap = &loadCharacterMap;
    h.registerBuiltInViewers = &registerBuiltInViewersOnce;
    h.releaseSetup = &releaseWPCharMap;
    h.applyFileTypePatterns = &applyFileTypePatterns;
    return h;
  }();
  return hooks;
}

void deleteTemps(const char* folder) {
  // A blank name, a missing folder or a link is no error, so checkWorkDir can pass XTMP without
  // knowing whether it exists.
  if (isBlank(folder) || !isRealDirectory(folder)) return;
  debugLog("DeleteTemps...");
  PathName lock;
  // The lock file is already open when checkWorkDir calls this; its name is worked out so that the
  // loop can pass it over.
  fileNameForType(lock, kFileWorkDirLock, 0);
  for (const char* spec : {"~LX*.TMP", "TMP*.TIF", "RFLT*.DAT"}) {
    lx::logJoined("deleteTempSpec ", folder, " ", spec);
    PathName pattern(folder);
    pattern.appendComponent(spec);
    DirIterator it;
    for (int rc = it.firstFile(pattern); rc == 0; rc = it.next()) {
      const PathName& name = it.getName();
      PathName shortName(name);
      shortName.keepFileName();
      if (shortName.compareNoCase(lock.text()) == 0) continue;  // our own lock
      if (isDirectory(name)) continue;
      removeFile(name);
    }
  }
  debugLog("DeleteTemps... Done");
}

}  // namespace lx

// ---------------------------------------------------------------------------
// LexhoundSetup

LexhoundSetup::LexhoundSetup(const lxhInitInfo& info) {
  // 1. Folders: WorkDir, else LXHDIR, else the home folder.
  const char* work = info.WorkDir;
  // Declared outside the block because work may point into its text until the private folder is
  // set below.
  XString fromEnvironment(512);
  if (isBlank(work)) {
    const char* env = std::getenv("LXHDIR");
    if (!isBlank(env)) {
      fromEnvironment.assign(env);
      fromEnvironment.trimLeft().trimRight();
      work = fromEnvironment.text();
    }
  }
  // Must be settled before the home folder is filled in for work, or a borrowed home folder would
  // count as a private one.
  privateDirGiven_ = !isBlank(work);
  if (!privateDirGiven_) work = info.HomeDir;
  homeDir_ = info.HomeDir;
  homeDir_.makeFullPath();
  privateDir_ = work;
  privateDir_.makeFullPath();
  // The folders are kept whole: names in them never depend on the current
  // folder, which the host may change.
  lx::setHomeDirectory(isBlank(info.HomeDir) ? "" : homeDir_.text());
  lx::setPrivateDirectory(isBlank(work) ? "" : privateDir_.text());

  // 2. The engine's message file.
  messageFile_ = PrivateDirPath("LEXHOUND.ERR");

  // 3. Options: defaults, OPTIONS.DAT (private, else home), limits.
  UserOptions& options = userOptions();
  // The options are shared by the process and may still hold an earlier instance's values, so they
  // go back to the defaults before the file is read.
  options.setDefaults();
  if (options.load() != 0) options.applyLimits();

  // 4. Alphabet.
  PrivateDirPath privateAlphabet(options.alphabetName.text());
  if (setAlphabet(privateAlphabet, true) != 0) {
    debugLog("LexhoundSetup::LexhoundSetup 2a");
    HomeDirPath homeAlphabet(options.alphabetName.text());
    setAlphabet(homeAlphabet, true);
  }

  // 5. Index library.
  if (privateDirGiven_) initIndexLibrary();

  // 6. - 9. Character map, parsers, file types, macros.
  lx::SetupHooks& hooks = lx::setupHooks();
  if (hooks.loadCharacterMap) hooks.loadCharacterMap();
  // Has to come before the file types are applied: applyFileTypePatterns looks each format up by
  // name and silently passes over one that is not registered.
  if (hooks.registerBuiltInViewers) hooks.registerBuiltInViewers();
  // The table belongs to the process, so entries from an earlier set-up are dropped first.
  fileTypeTable().clear();
  fileTypeTable().load();
  fileTypeTable().apply(hooks.applyFileTypePatterns);
  macros_ = std::make_unique<MacroTable>();
  MacroTable::setCurrent(macros_.get());
  macros_->load();
}

LexhoundSetup::~LexhoundSetup() {
  if (lock_.isOpen()) lock_.remove();
  // The current pointer does not own the table. It is cleared before the table is freed, and only
  // if it still points to this one, so a table set by someone else stays current.
  if (MacroTable::current() == macros_.get()) MacroTable::setCurrent(nullptr);
  macros_.reset();
  if (lx::setupHooks().releaseSetup) lx::setupHooks().releaseSetup();
}

void LexhoundSetup::initIndexLibrary() {
  debugLog("LexhoundSetup::initIndexLibrary...");
  UserOptions& options = userOptions();
  IndexLibrary& library = lx::indexLibrary();
  // The library outlives the set-up, so it is emptied before loading. The shared list goes in as a
  // copy, and the option is rewritten only when loadAll says it changed.
  library.clear();
  library.setRelativePaths(options.relativePaths);
  DString shared(options.sharedLibraries.text());
  bool sharedChanged = false;
  library.loadAll(options.indexLibrary.text(), shared, &sharedChanged);
  if (sharedChanged) options.sharedLibraries.assign(shared.text());
}

// A failed read posts message 198 and returns -1 only when quiet is false, leaving the alphabet in
// force untouched. With quiet true the code goes on and installs fresh as the read left it, so
// alphabet_ is set after any quiet call; the nonzero result tells the constructor to try the home
// folder's file.
int LexhoundSetup::setAlphabet(const char* path, bool quiet) {
  debugLog("LexhoundInstance::setAlphabet...");
  Alphabet fresh;
  const int result = fresh.readFile(path, userOptions().hyphens);
  if (result != 0) {
    lx::logJoined("Unable to read alphabet file from ", path);
    if (!quiet) {
      lx::userChannel().postNumbered(198, path);
      return -1;
    }
  }
  Alphabet& engine = lx::defaultAlphabet();
  // Copied into the existing object, so pointers to the default alphabet, such as the one in the
  // services record, stay valid.
  engine.assign(fresh);
  engine.setAccentFolding(true);
  engine.setUpperCase(true);
  alphabet_ = &engine;
  if (!quiet) lx::userChannel().postNumbered(212, path);
  if (result == 0) lx::logJoined("Alphabet file read from ", path);
  debugLog("LexhoundInstance::setAlphabet... Done");
  return result;
}

// Makes the private folder if needed, locks it, then clears it. Failing to make it posts message 7
// and leaves errorCode_ as it was; failing to lock it posts message 8 and sets errorCode_ to 2, so
// the two cases can be told apart.
int LexhoundSetup::checkWorkDir() {
  lx::logJoined("LexhoundSetup::checkWorkDir ", privateDir_);
  if (!isDirectory(privateDir_) && createDirectoryPath(privateDir_) != 0) {
    // Taken at once, because the logging calls that follow may change errno.
    const int err = errno;
    logFailure("Initialization failed -- bad private dir (1): ", privateDir_, err);
    return lx::userChannel().postNumbered(7, privateDir_.text(), std::strerror(err));
  }
  PrivateDirPath lockPath(kFileWorkDirLock, 0);
  if (lock_.open("Default", lockPath, kOpenRead | kOpenWrite | kOpenCreate) == 0) {
    // Only after the lock is held: before that, the temporary files could belong to another engine
    // working in the same folder.
    lx::deleteTemps(privateDir_);
    PathName xtmp(privateDir_);
    xtmp.appendComponent("XTMP");
    lx::deleteTemps(xtmp);
    return 0;
  }
  errorCode_ = 2;
  logFailure("Initialization failed -- bad private dir (2): ", privateDir_, static_cast<int>(lock_.lastError()));
  return lx::userChannel().postNumbered(8, privateDir_.text());
}

// ---------------------------------------------------------------------------
// LexhoundInstance

LexhoundInstance::LexhoundInstance(const lxhInitInfo& info) : stemmingRules_(std::make_unique<StemmingRules>()) {
  debugLog("Constructing LexhoundInstance...");
  // Set before the set-up is built, so code called from it can find the instance through
  // current(). setup_ is still null during that time, so such code must not call setup().
  gInstance = this;
  setup_ = std::make_unique<LexhoundSetup>(info);
  services_.debugLog = debugLog;
  services_.alphabet = setup_->alphabet();
  services_.flags = userOptions().PdfUseTitleAsName ? EngineServices::kPdfUseTitleAsName : 0;
  services_.build = EngineServices::kBuild;
  services_.apiFunctions = &apiFunctionTable();
  lx::setThesaurusProviders(currentUserThesaurus, currentWordNet);
  debugLog("LexhoundInstance constructed.");
  // Needs the folders and options that the set-up has fixed. The result is not used: an engine
  // without a stemming file still starts.
  readStemmingRules(userOptions().stemmerName.text());
}

LexhoundInstance::~LexhoundInstance() {
  debugLog("~LexhoundInstance...");
  scriptOutputFn_ = nullptr;
  scriptOutputData_ = nullptr;
  // Released while gInstance is still set, so the release hook can still reach the instance.
  setup_.reset();
  gInstance = nullptr;
  // The providers are detached before the thesauri are freed, so a lookup cannot be led to a freed
  // one.
  lx::setThesaurusProviders(nullptr, nullptr);
  userThesaurus_.reset();
  wordNet_.reset();
  stemmingRules_.reset();
  fieldTable_.reset();
  debugLog("~LexhoundInstance... Done");
  alphabet_.clear();
}

LexhoundInstance* LexhoundInstance::current() { return gInstance; }

int LexhoundInstance::readStemmingRules(const char* fileName) {
  lx::logJoined("ReadStemmingRules from ", fileName);
  PrivateDirPath privatePath(fileName);
  auto rules = std::make_unique<StemmingRules>();
  int result;
  // Existence decides, not success: a private file that is there but cannot be read is not
  // replaced by the home folder's.
  if (privatePath.exists()) {
    lx::logJoined(" reading from ", privatePath);
    result = rules->read(privatePath);
  } else {
    HomeDirPath homePath(fileName);
    lx::logJoined(" reading from", homePath);
    result = rules->read(homePath);
  }
  debugLog(result != 0 ? " Stemming rules not found" : " Stemming rules read OK");
  // The file was read without the lock, so searches wait only for this exchange. It happens after
  // a failed read too. Earlier rules are freed when their last holder lets go.
  std::lock_guard<std::mutex> guard(stemmingLock_);
  stemmingRules_ = std::move(rules);
  return result;
}

std::shared_ptr<const StemmingRules> LexhoundInstance::getStemmingRules() {
  std::lock_guard<std::mutex> guard(stemmingLock_);
  return stemmingRules_;
}

FileSplittingRules& LexhoundInstance::getFileSplittingRules() {
  // The function returns an object whatever load finds, so the dereference does not meet null.
  return *splittingRules_.get([] {
    auto* rules = new FileSplittingRules;
    rules->load(PrivateDirPath(FileSplittingRules::kFileName), HomeDirPath(FileSplittingRules::kFileName));
    return rules;
  });
}

TextFieldTable* LexhoundInstance::getTextFieldTable() {
  return fieldTable_.get([] {
    auto* table = new TextFieldTable;
    PrivateDirPath privatePath("FIELDS.DAT");
    // Chosen by existence, as for the stemming rules; the table is returned even when neither file
    // can be read.
    if (privatePath.exists())
      table->read(privatePath);
    else
      table->read(HomeDirPath("FIELDS.DAT"));
    return table;
  });
}

UserThesaurus* LexhoundInstance::getUserThesaurus() {
  return userThesaurus_.get([] {
    auto* thesaurus = new UserThesaurus;
    // Here a failed read, not just a missing file, leads to the home folder's thesaurus.
    if (thesaurus->readFile(PrivateDirPath("THESAUR.DAT")) != 0) thesaurus->readFile(HomeDirPath("THESAUR.DAT"));
    return thesaurus;
  });
}

WordNet* LexhoundInstance::getWordNet() {
  debugLog("LexhoundInstance::getWordNet...");
  bool made = false;
  // Unlike the other services, this looks in the home folder first. made becomes true only in the
  // call that runs the function, which has then logged the outcome; later calls log their own line
  // below.
  WordNet* wordNet = wordNet_.get([&made] {
    made = true;
    auto* w = new WordNet;
    HomeDirPath home("WordNet");
    lx::logJoined("Opening WordNet Thesaurus... ", home);
    if (w->open(home) != 0 || !w->isOpen()) {
      PrivateDirPath own("WordNet");
      lx::logJoined("Opening WordNet Thesaurus... ", own);
      w->open(own);
    }
    // The result of the second open is not looked at; isOpen decides for both folders.
    if (w->isOpen()) {
      debugLog("WordNet Thesaurus opened OK");
      return w;
    }
    debugLog("WordNet Thesaurus could not be opened");
    delete w;
    // The cast gives both return statements the same type, without which the lambda's return type
    // could not be deduced.
    return static_cast<WordNet*>(nullptr);
  });
  if (made) return wordNet;
  if (wordNet != nullptr) {
    debugLog("   Returning previously opened WordNet");
    return wordNet;
  }
  debugLog("   Returning 0 -- already tried to find WordNet and failed");
  return nullptr;
}

int LexhoundInstance::setAlphabet(const char* fileName, bool quiet) {
  const int result = setup_->setAlphabet(fileName, quiet);
  // -1 is what a failed read returns when quiet is false; the alphabet is then unchanged and the
  // parsers need no refresh.
  if (result != -1) {
    services_.alphabet = setup_->alphabet();
    refreshEngineServices();
  }
  return result;
}

void LexhoundInstance::refreshEngineServices() {
  // The flag is a copy of the option, so a change to PdfUseTitleAsName reaches the services record
  // only through this call. The viewer table is given the address of the instance's own record.
  services_.flags = userOptions().PdfUseTitleAsName ? EngineServices::kPdfUseTitleAsName : 0;
  ViewerTable::instance().setEngineServices(&services_);
}
