/*
 * Carries out the statements of a script: doSetting handles the settings and doCommand the
 * commands, each picking its case by keyword id. Settings are mostly kept for later, in
 * ScriptSettings or directly in the search job, and the commands combine them with the index
 * library and the user options. Commands that change an index call prepareIndexJob, set one action
 * flag and go through runIndexJob, which clears the flags again. Listings and text go to the
 * script log unless findRedirection finds a > or >> target in the statement.
 */
#include "API/script_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "API/job_settings.h"
#include "API/lxh_api.h"
#include "API/lxh_report_codes.h"
#include "API/script_runner.h"
#include "API/test_menu.h"
#include "API/user_options.h"
#include "IMPORT/alphabet.h"
#include "IMPORT/import_file.h"
#include "IMPORT/text_format.h"
#include "INDEX/index_library.h"
#include "INDEX/index_verify_task.h"
#include "INDEX/text_db.h"
#include "IO/cb_stream_buf.h"
#include "IO/index_info.h"
#include "IO/lock_file.h"
#include "IO/open_mode.h"
#include "OBJECTS/ansi_text_decoder.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/dir_search.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/message_texts.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/shell_command.h"
#include "OBJECTS/system_info.h"
#include "OBJECTS/text_utils.h"
#include "SEARCH/index_dumper.h"
#include "SEARCH/search_report_maker.h"
#include "SEARCH/search_results_file.h"

namespace {

constexpr int32_t kDefaultReportContext = 30;  // words of a REPORT without an amount

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// Only text is folded to capitals, so word must be given in capitals. A blank or the end of the
// text must follow: ECHO matches "echo hi" but not "echoes".
bool startsWithWordNoCase(const std::string& text, const char* word) {
  const size_t n = std::strlen(word);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return text.size() == n || isSpace(text[n]);
}

// The value of a setting: the text after the first two tokens, trimmed,
// with one pair of enclosing double quotes and then every double quote
// removed.
std::string settingValue(const ScriptStatement& st) {
  XString v(ScriptStatement::kTextCapacity);
  v.assign(st.rest(2));
  v.trimAndUnquote();
  std::string out;
  for (const char* p = v.text(); *p; ++p)
    if (*p != '"') out += *p;
  return out;
}

std::vector<std::string> tokensFrom(const ScriptStatement& st, int32_t first) {
  std::vector<std::string> out;
  for (int32_t i = first; i < st.count(); ++i) out.emplace_back(st.token(i));
  return out;
}

bool isOn(const ScriptStatement& st) { return st.id(2) == kKwYes; }

// The names are compared first so that equal names match even when no such file exists yet.
// Otherwise device and inode decide, which also catches links and different spellings of one path;
// if either file is missing, the two count as different.
bool sameFile(const char* a, const char* b) {
  if (std::strcmp(a, b) == 0) return true;
  struct stat sa, sb;
  return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The filters joined by blanks; one that holds a separator is quoted, so
// that it reads back as one filter.
std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& s : list) {
    if (!out.empty()) out += ' ';
    // splitFilterText divides at these same characters. The filters *.txt and my docs are written
    // as *.txt "my docs" and come back as two; without the quotes they would come back as three.
    const bool quote = s.find_first_of(" ,;\t") != std::string::npos;
    if (quote) out += '"';
    out += s;
    if (quote) out += '"';
  }
  return out;
}

// The statement's output target; false, after logging why, when it is the
// running script.
bool outputTarget(Script& script, ScriptRedirection& out) {
  // Callers ask for the target before they open anything for writing, because opening the running
  // script with "wb" would empty it.
  out = findRedirection(script.statement(), script.logPath(), script.path());
  if (!out.refused) return true;
  script.logf("*** Output refused: \"%s\" is the script being run", out.target.text());
  return false;
}

// SET LIB: reads the named library, or creates it when no such file
// exists. A blank name, or a file that is there but cannot be read as a
// library, is refused with message 153 and the library stays as it was:
// creating would write an empty library over it.
int setLibrary(const std::string& name) {
  IndexLibrary& library = lx::indexLibrary();
  if (!isBlank(name.c_str())) {
    if (library.read(name.c_str(), false) == 0) return 0;
    if (!IndexLibrary::libraryFileExists(name.c_str())) {
      if (library.create(name.c_str(), true) == 0) return 0;
    } else {
      // The file is there, but the name as given did not read. The second try uses the file name
      // that libraryFileName builds from it.
      PathName target;
      IndexLibrary::libraryFileName(target, name.c_str());
      if (library.read(target.text(), false) == 0) return 0;
    }
  }
  lx::userChannel().postNumbered(153, name.c_str());
  return -1;
}

// The index error of a command that needs an index path.
void postIndexError(const ScriptSettings& settings) {
  // Callers come here with a blank index path. If a name is set, the library had no path for it,
  // and the message can say which name; otherwise neither was given.
  if (!settings.indexName.isBlank())
    lx::userChannel().postNumbered(284, settings.indexName.text());
  else
    lx::userChannel().postNumbered(157);
}

// Fills the script's index job from the settings, the library and the files kept with the index.
// It does not report a missing path itself: each command has to test job.indexPath afterwards and
// stop if it is blank. The action flags are left alone, so the command sets its own after this
// call.
void prepareIndexJob(Script& script) {
  ScriptSettings& settings = script.settings();
  ScriptIndexJob& ij = script.indexJob();
  lxhIndexJob& job = ij.job;
  IndexLibrary& library = lx::indexLibrary();

  copyString(job.indexName, settings.indexName.text(), sizeof job.indexName);
  // A path that was set wins; the library is asked for the name's path only when there is none.
  PathName path = settings.indexPath;
  if (path.isBlank() && !settings.indexName.isBlank()) {
    if (const char* p = library.getPathByName(settings.indexName.text())) path = p;
  }
  copyString(job.indexPath, path.text(), sizeof job.indexPath);
  job.allowConcurrentAccess = 1;
  ij.filterFile.clear();
  job.toAdd.dirListName[0] = 0;
  if (!path.isBlank()) {
    XString name(600);
    TextDB::makeFileName(path.text(), ixfFilters, name);
    ij.filterFile = name.text();
    name.clear();
    // The job's folder list is the index's own kept file, not a copy, so addCommand changes the
    // folders of an ADD by rewriting that file.
    TextDB::makeFileName(path.text(), ixfFolderSpec, name);
    copyString(job.toAdd.dirListName, name.text(), sizeof job.toAdd.dirListName);
    std::ifstream in(ij.filterFile.text(), std::ios::binary);
    std::string line;
    // Each line is a letter and its filters: "I *.doc *.txt" gives two filters to include, and a
    // line starting with E those to exclude. Either case of the letter works; blank lines and
    // lines with another first letter are passed over.
    while (std::getline(in, line)) {
      XString l(static_cast<int>(line.size()) + 2);
      l.assign(line.c_str());
      l.trimRight().trimLeft();
      if (l.isEmpty()) continue;
      const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(l.text()[0])));
      if (kind == 'I')
        ij.include = splitFilterText(l.text() + 1);
      else if (kind == 'E')
        ij.exclude = splitFilterText(l.text() + 1);
    }
    // The reverse lookup: a script that set only the path still gets the index's library name into
    // the job and the log.
    if (isBlank(job.indexName)) {
      if (const char* n = library.getNameByPath(path.text())) copyString(job.indexName, n, sizeof job.indexName);
    }
  }
  // The job holds bare pointers into these sets, so the sets live beside it in ScriptIndexJob.
  // After every assign the pointers have to be taken again, because the buffer may have moved.
  ij.includeSet.assign(ij.include);
  ij.excludeSet.assign(ij.exclude);
  job.toAdd.includeFilters = ij.includeSet.data();
  job.toAdd.excludeFilters = ij.excludeSet.data();
  ij.info = lxhIndexInfo();
  // Counts as failed until lxhsGetIndexInfo answers 0, so a blank path, for which the call is not
  // made, also leaves it true.
  ij.infoFailed = true;
  if (!path.isBlank()) {
    int16_t result = -1;
    lxhsGetIndexInfo(job.indexPath, &ij.info, &result);
    ij.infoFailed = result != 0;
  }
}

// The index job's messages: a file that could not be read or was refused
// (3010) is logged with its name, as INDEXLOG.DAT has it.
int32_t onIndexMessage(void* data, ReportMessage* message) {
  // word4 carries a pointer to the progress info as an integer, which is read only for this one
  // code and only when it is not 0. Each way out answers kAbortGoOn, so a file that fails never
  // stops the job from here.
  if (message->code != lxhReportFileFailed || message->word4 == 0) return kAbortGoOn;
  const auto* info = reinterpret_cast<const IndexProgressInfo*>(message->word4);
  Script& script = *static_cast<Script*>(data);
  const char* name = info->fileName;
  const char* location = info->fileLocation;
  const char* more = info->additionalInfo;
  script.logf("%s%s in %s", lx::engineMessageText(299), name ? name : "", location ? location : "");
  if (more && *more) script.logf("    Additional information: %s", more);
  return kAbortGoOn;
}

// Runs the prepared job between a "Begin" and a "Done" line in the log, with words completing
// both. The caller must have set exactly the action flag it wants. The answer comes from the job's
// result, while an abort is also recorded on the script.
int runIndexJob(Script& script, const char* words) {
  ScriptIndexJob& ij = script.indexJob();
  lxhIndexJob& job = ij.job;
  XString line(128);
  line.appendText("Begin ").appendText(words);
  script.logTimed(line.text());
  job.pReportCallBack = &onIndexMessage;
  job.pReportData = &script;
  job.errorHandler = &ij.errors;
  job.abortState = 0;
  // Starts as a failure, so a call that leaves it untouched is not taken for success.
  int16_t result = -1;
  script.beginJob();
  lxhsDoIndexJob(&job, &result);
  script.logJobErrors(&ij.errors);
  line.clear();
  line.appendText("Done ").appendText(words);
  script.logTimed(line.text());
  // The job object belongs to the script and serves later statements too. A flag left set here
  // would make the next index command repeat this action along with its own.
  job.create = job.add = job.compress = job.removeListed = job.removeDeleted = 0;
  if (job.abortState != 0) {
    script.log("Script aborted by user request");
    script.setAborted();
  }
  return result == 0 ? 0 : -1;
}

int createCommand(Script& script) {
  prepareIndexJob(script);
  lxhIndexJob& job = script.indexJob().job;
  const ScriptStatement& st = script.statement();
  if (isBlank(job.indexPath)) {
    postIndexError(script.settings());
    return -1;
  }
  // Both flags are written for every CREATE, set or not, since the job may still hold the values
  // of an earlier one.
  job.caseSensitive = st.holds(kKwCase) ? 1 : 0;
  job.accentSensitive = st.holds(kKwAccent) ? 1 : 0;
  job.relativePaths = userOptions().relativePaths ? 1 : 0;
  job.addToLibrary = 1;
  script.logf("Creating index:    %s", job.indexName);
  script.logf("                   %s", job.indexPath);
  job.create = 1;
  return runIndexJob(script, "creating index");
}

// Posts message 7 for every folder (or file) of the list that is not there;
// true when all are.
bool foldersExist(const std::vector<std::string>& specs) {
  // The loop goes on after a missing folder, so that one run reports all of them and not just the
  // first.
  bool all = true;
  for (const std::string& spec : specs) {
    XString folder(PathName::kCapacity);
    DirSearch::splitFolderSpec(spec.c_str(), folder);
    struct stat st;
    // errno must still be the one stat left when the message below is built, so no other call
    // belongs between the two.
    if (folder.isBlank() || ::stat(folder.text(), &st) == 0) continue;
    lx::userChannel().postNumbered(7, folder.text(), std::strerror(errno));
    all = false;
  }
  return all;
}

// Blank lines are dropped and a missing file gives an empty list. The file is read in binary mode,
// so the carriage return of the "\r\n" endings that addCommand writes is taken off here.
std::vector<std::string> readLines(const char* path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!isBlank(line.c_str())) lines.push_back(line);
  }
  return lines;
}

// Writes text to path whole; false when it could not.
bool writeFile(const char* path, const std::string& text) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  // The result is kept rather than returned at once, so that the file gets closed after a short
  // write too. The result of fclose counts as well, because buffered bytes may fail only then.
  // Opening with "wb" has already emptied the old file, so a failure does not bring its contents
  // back.
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written;
}

// Checks the folders, works out the filters, stores both with the index and then runs the job. The
// folder check comes before the first write, so a mistyped folder leaves the kept lists as they
// were.
int addCommand(Script& script) {
  prepareIndexJob(script);
  ScriptIndexJob& ij = script.indexJob();
  lxhIndexJob& job = ij.job;
  ScriptSettings& settings = script.settings();
  if (isBlank(job.indexPath)) {
    postIndexError(settings);
    return -1;
  }
  script.log("Adding documents to index");
  script.logf("  Index:           %s\r\n                   %s\r\n", job.indexName, job.indexPath);
  // A script that names no folders or filters adds with the ones the index
  // kept from the last ADD.
  if (!foldersExist(settings.docPaths.empty() ? readLines(job.toAdd.dirListName) : settings.docPaths)) return -1;
  // The two lists are replaced together. A script that sets only filters to include therefore also
  // drops the exclusions kept from the last ADD.
  if (!settings.include.empty() || !settings.exclude.empty()) {
    ij.include = settings.include;
    ij.exclude = settings.exclude;
  }
  // prepareIndexJob built these sets from the kept filters; they are built again, and the job's
  // pointers renewed, because the lists may just have changed.
  ij.includeSet.assign(ij.include);
  ij.excludeSet.assign(ij.exclude);
  job.toAdd.includeFilters = ij.includeSet.data();
  job.toAdd.excludeFilters = ij.excludeSet.data();
  // The kept folders and filters change only under the writer's lock: while
  // another update runs, this one is refused by the job below and leaves
  // them as that update wrote them.
  LockFile lock;
  if (TextDB::lockForUpdate(job.indexPath, lock) == 0) {
    std::string folders;
    for (const std::string& folder : settings.docPaths) folders += folder + "\r\n";
    const std::string filters = "I " + joined(ij.include) + "\r\nE " + joined(ij.exclude) + "\r\n";
    // The folder file is rewritten only when the script named folders, since writing the empty
    // list would erase the kept ones. The filter line pair is written each time, as ij.include and
    // ij.exclude already hold the kept values when the script gave none.
    if ((!settings.docPaths.empty() && !writeFile(job.toAdd.dirListName, folders)) ||
        !writeFile(ij.filterFile.text(), filters)) {
      lx::userChannel().postNumbered(1, job.indexPath);
      return -1;
    }
    // Released before the job starts, because the job refuses to run while another update holds
    // the index.
    lock.close();
  }
  job.add = 1;
  return runIndexJob(script, "adding documents");
}

int removeListedCommand(Script& script) {
  prepareIndexJob(script);
  lxhIndexJob& job = script.indexJob().job;
  const ScriptStatement& st = script.statement();
  if (isBlank(job.indexPath)) {
    postIndexError(script.settings());
    return -1;
  }
  // The statement's second word names a file that lists the documents to remove, not a document
  // itself.
  copyString(job.toRemoveListName, st.token(1), sizeof job.toRemoveListName);
  script.logf("Remove listed:     %s", job.indexName);
  script.logf("                   %s", job.indexPath);
  script.logf("  Files to remove: %s", job.toRemoveListName);
  job.removeListed = 1;
  return runIndexJob(script, "removing listed files");
}

int removeDeletedCommand(Script& script) {
  prepareIndexJob(script);
  lxhIndexJob& job = script.indexJob().job;
  if (isBlank(job.indexPath)) {
    postIndexError(script.settings());
    return -1;
  }
  script.logf("Removing deleted files in: %s", job.indexName);
  script.logf("                           %s", job.indexPath);
  job.removeDeleted = 1;
  return runIndexJob(script, "removing deleted files");
}

int compressCommand(Script& script) {
  prepareIndexJob(script);
  lxhIndexJob& job = script.indexJob().job;
  if (isBlank(job.indexPath)) {
    postIndexError(script.settings());
    return -1;
  }
  script.logf("Compressing index: %s", job.indexName);
  script.logf("                   %s", job.indexPath);
  job.compress = 1;
  return runIndexJob(script, "compressing index");
}

// Logs the verdict of a check on the statement; 0 when it passed.
int logVerdict(Script& script, bool passed) {
  // The statement is passed as an argument and not as the format, so a % in it is logged as it
  // stands.
  script.logf(passed ? "]]]  Test PASSED: %s" : "]]]  Test >>> FAILED <<<: %s", script.statement().text());
  return passed ? 0 : -1;
}

// The verdict of a check, and on failure the checker's explanation.
int logCheck(Script& script, bool passed, const char* why) {
  if (logVerdict(script, passed) == 0) return 0;
  script.logf("]]]       %s", why);
  return -1;
}

int verifyCommand(Script& script) {
  prepareIndexJob(script);
  const lxhIndexJob& job = script.indexJob().job;
  script.logf("Verifying index:   %s", job.indexName);
  script.logf("                   %s", job.indexPath);
  script.logTimed("Begin verifying index");
  IndexVerifyTask task;
  // An index known only by its path has an empty name here; the task then gets a null name and not
  // an empty one.
  const int32_t result = task.verify(isBlank(job.indexName) ? nullptr : job.indexName, job.indexPath);
  // The verdict is logged first and its value kept, so that the "Done" line still closes the
  // entry.
  const int verdict = logVerdict(script, result == 0);
  script.logTimed("Done verifying index");
  return verdict;
}

// SEARCH searches the indexes; UNINDEXEDSEARCH (files) the document
// folders' files themselves, through a folder-list file of its own.
int searchCommand(Script& script, bool files) {
  lxhSearchJob& job = script.searchJob();
  const ScriptStatement& st = script.statement();
  ScriptSettings& settings = script.settings();
  // request2 is set only when the request is too long for the fixed request buffer, which then
  // holds a cut copy; the log therefore prefers request2.
  script.logf("Searching for: %s", lx::engineTextToUtf8(job.request2 ? job.request2 : job.request).c_str());
  script.logTimed("Begin search");
  const UserOptions& options = userOptions();
  job.fuzziness = options.searchOptions.fuzziness;
  // Built from zero for each search, so an OPTION statement takes effect at the next search and a
  // switch turned off since the last one does not linger in the job.
  int16_t flags = 0;
  if (options.searchOptions.fuzzySearching) flags |= lxhSearchJob::lxhSearchFuzzy;
  if (options.searchOptions.phonicSearching) flags |= lxhSearchJob::lxhSearchPhonic;
  if (options.searchOptions.autoStemming) flags |= lxhSearchJob::lxhSearchStemming;
  if (options.searchOptions.synonymSearching) flags |= lxhSearchJob::lxhSearchSynonyms;
  if (options.searchOptions.userSynonyms) flags |= lxhSearchJob::lxhSearchUserSynonyms;
  if (options.searchOptions.wordNetSynonyms) flags |= lxhSearchJob::lxhSearchWordNetSynonyms;
  if (options.searchOptions.wordNetRelated) flags |= lxhSearchJob::lxhSearchWordNetRelated;
  job.searchFlags = flags;
  ScriptRedirection out;
  if (!outputTarget(script, out)) return -1;
  // Without a redirection the target is the log's own path, so the listing lands there.
  copyString(job.output.listingName, out.target.text(), sizeof job.output.listingName);
  // The bits add up: an appended listing with hits and count is 0x800 + 2 + 1 = 0x803.
  int32_t listing = 0;
  if (out.append) listing |= 0x800;
  if (st.holds(kKwHeader)) listing |= 0x400;
  if (st.holds(kKwHits)) listing |= 2;
  if (st.holds(kKwDetail)) listing |= 32;
  if (st.holds(kKwCount)) listing |= 1;
  job.output.listingFlags = listing;
  job.action.searchIndexes = files ? 0 : 1;
  job.action.searchFiles = files ? 1 : 0;
  job.indexesToSearch = settings.indexes.data();
  // The job gets pointers into include and exclude, so both must outlive lxhsDoSearchJob. Every
  // way out after they are handed over clears filesToSearch, as the job object itself lives on.
  ScriptStringSet include, exclude;
  PathName folderList;
  if (files) {
    include.assign(settings.include);
    exclude.assign(settings.exclude);
    job.filesToSearch.includeFilters = include.data();
    job.filesToSearch.excludeFilters = exclude.data();
    XString name(64);
    fileNameForType(name, kFileSearchDirs);
    PathName unique(PrivateDirPath(name.text()));
    unique.setExtension("TMP");
    // The folder list gets a file name of its own for this search; the file is removed once the
    // search is done.
    unique.makeUnique();
    std::string folders;
    for (const std::string& folder : settings.docPaths) folders += folder + "\r\n";
    if (!writeFile(unique.text(), folders)) {
      job.filesToSearch.clear();  // its lists live here
      lx::userChannel().postNumbered(9, unique.text());
      return -1;
    }
    folderList = unique;
    copyString(job.filesToSearch.dirListName, folderList.text(), sizeof job.filesToSearch.dirListName);
  }
  lxhErrorHandler errors(64, 8192);
  // errors is local, so the pointer is taken back right after the job; the kept search job must
  // not hold it past this function.
  job.errorHandler = &errors;
  job.abortState = 0;
  // Zeroed beforehand because the "Retrieved" line is logged even after a failed search and would
  // otherwise repeat the last search's numbers.
  job.fileCount = job.hitCount = 0;
  int16_t result = -1;
  script.beginJob();
  lxhsDoSearchJob(&job, &result);
  job.errorHandler = nullptr;
  script.logJobErrors(&errors);
  script.logf("Retrieved: %d hits in %d files", static_cast<int>(job.hitCount), static_cast<int>(job.fileCount));
  script.logTimed("Done search");
  if (files) {
    std::remove(folderList.text());
    job.filesToSearch.clear();
  }
  if (job.abortState != 0) {
    script.log("Script aborted by user request");
    script.setAborted();
  }
  return result == 0 ? 0 : -1;
}

// LIST TEXT document: the document's lines as import reads them, written to
// the redirection file or, line by line, to the log.
int listText(Script& script) {
  const ScriptStatement& st = script.statement();
  // A redirection in the third place, as in LIST TEXT > out.txt, means that the document name was
  // left out.
  if (st.count() < 3 || st.token(2)[0] == '>') {
    script.log("*** LIST TEXT needs a document name");
    return -1;
  }
  const char* documentName = st.token(2);
  ScriptRedirection out;
  if (!outputTarget(script, out)) return -1;
  ImportFile document(&lx::defaultAlphabet(), lx::importSettings());
  if (document.open(documentName) != 0) {
    script.logf("*** LIST TEXT: unable to open document %s -- %s", documentName, document.errorText().text());
    return -1;
  }
  // Stays null when the output goes to the log; flush below decides by this where the text goes.
  std::FILE* file = nullptr;
  if (!out.toLog) {
    file = std::fopen(out.target.text(), out.append ? "ab" : "wb");
    if (!file) {
      document.close();
      lx::userChannel().postNumbered(9, out.target.text());
      return -1;
    }
  }
  std::string pending;  // text not yet written
  // The log takes whole lines; a file takes the text as it comes.
  auto flush = [&](bool all) {
    if (file) {
      std::fwrite(pending.data(), 1, pending.size(), file);
      pending.clear();
      return;
    }
    // Logs each complete line and keeps the rest: with "a\nb" pending, "a" is logged and "b" waits
    // for its line end. Only the last call, with all set, logs a remainder without one.
    size_t start = 0;
    for (size_t nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n', start)) {
      script.log(pending.substr(start, nl - start).c_str());
      start = nl + 1;
    }
    pending.erase(0, start);
    if (all && !pending.empty()) {
      script.log(pending.c_str());
      pending.clear();
    }
  };
  TextLine line;
  XString text(2 * TextLine::kTextSize);
  while (document.readBlock(&line) != -1) {
    switch (line.lineType) {
      case TextLine::kWrapped:
      case TextLine::kParagraphEnd:
        text.clear();
        line.getText(text);
        pending.append(lx::engineTextToUtf8(text.text())).append("\n");
        break;
      case TextLine::kPageBreak: {
        // The page text replaces as many dashes as it is long, so the rule stays 65 wide: "Page 7"
        // takes columns 30 to 35.
        std::string rule(65, '-');
        const std::string page = "Page " + std::to_string(line.page);
        rule.replace(29, page.size(), page);
        pending.append(rule).append("\n");
        break;
      }
      case TextLine::kSectionEnd: pending.append("[File may be corrupted]\n"); break;
      default: pending.append("[Line type ").append(std::to_string(line.lineType)).append("]"); break;
    }
    flush(false);
  }
  flush(true);
  document.close();
  // Buffered text may fail to reach the disk only at the close, so its result decides whether the
  // listing succeeded.
  if (file && std::fclose(file) != 0) {
    lx::userChannel().postNumbered(9, out.target.text());
    return -1;
  }
  return 0;
}

// LIST INFO, FILES, WORD(S): the index dumper's listing of the current
// index, written to the redirection file or the log.
int listIndex(Script& script) {
  const ScriptStatement& st = script.statement();
  const ScriptSettings& settings = script.settings();
  prepareIndexJob(script);
  const lxhIndexJob& job = script.indexJob().job;
  if (isBlank(job.indexPath)) {
    postIndexError(settings);
    return -1;
  }
  ScriptRedirection out;
  if (!outputTarget(script, out)) return -1;
  IndexDumper dumper;
  dumper.flags = 0;
  if (settings.header) dumper.flags |= IndexDumper::kFieldVariants;
  if (settings.append) dumper.flags |= IndexDumper::kAppend;
  if (settings.detail || st.holds(kKwDetail)) dumper.flags |= IndexDumper::kDetail;
  if (st.holds(kKwCancelled)) dumper.flags |= IndexDumper::kObsolete;
  if (st.holds(kKwCount)) dumper.flags |= IndexDumper::kCounts;
  if (st.holds(kKwDate)) dumper.flags |= IndexDumper::kDates;
  // The pattern is the word after the match keyword. When the keyword is absent, or is the last
  // word, "*" stands in for it.
  const int32_t match = st.find(kKwMatch);
  const char* pattern = match >= 0 && match + 1 < st.count() ? st.token(match + 1) : "*";
  if (dumper.open(job.indexPath) != 0) {
    lx::userChannel().postNumbered(1, job.indexPath);
    return -1;
  }
  // The listing is collected in memory first, so the dumper needs only a stream and the same text
  // can go to the log line by line or to a file as one block.
  std::ostringstream text;
  // listCommand sends only three kinds here, so the default case is the word listing.
  switch (st.id(1)) {
    case kKwInfo: dumper.showIndexInfo(text); break;
    case kKwFiles: dumper.listFiles(pattern, text); break;
    default: dumper.listWords(pattern, text); break;
  }
  if (out.toLog) {
    std::istringstream lines(text.str());
    std::string line;
    while (std::getline(lines, line)) script.log(line.c_str());
    return 0;
  }
  std::FILE* file = std::fopen(out.target.text(), out.append ? "ab" : "wb");
  const std::string bytes = text.str();
  const bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands before the test of written so that a short write still closes the file; the null
  // test has to come first of all.
  if (file == nullptr || std::fclose(file) != 0 || !written) {
    lx::userChannel().postNumbered(9, out.target.text());
    return -1;
  }
  return 0;
}

int listCommand(Script& script) {
  const ScriptStatement& st = script.statement();
  switch (st.id(1)) {
    case kKwInfo:
    case kKwFiles:
    case kKwWord: return listIndex(script);
    case kKwText: return listText(script);
    case kKwMem: {
      // Empties only a file that the statement names; never the log.
      ScriptRedirection out;
      if (!outputTarget(script, out)) return -1;
      // With no file named there is nothing to empty, and the statement succeeds without touching
      // the log.
      if (out.toLog) return 0;
      removeFile(out.target.text());
      std::FILE* f = std::fopen(out.target.text(), "wb");
      if (!f) {
        lx::userChannel().postNumbered(9, out.target.text());
        return -1;
      }
      std::fclose(f);
      return 0;
    }
    case kKwEnv: {
      std::istringstream lines(lx::systemDescriptionText());
      std::string line;
      while (std::getline(lines, line)) script.log(line.c_str());
      return 0;
    }
    default: script.log("Unknown LIST command"); return 0;
  }
}

// REPORT results report [amount]: a search report of every item of the
// results file, with amount words of context (30 when absent or 0).
int reportCommand(Script& script) {
  const ScriptStatement& st = script.statement();
  PrivateDirPath results(st.token(1));
  PrivateDirPath report(st.token(2));
  // strtol gives 0 for a word that is no number, so "x", "0" and "-5" all end up as 30 words,
  // while "50" stays 50.
  int32_t amount = st.count() > 3 ? static_cast<int32_t>(std::strtol(st.token(3), nullptr, 10)) : 0;
  if (amount <= 0) amount = kDefaultReportContext;
  SearchResultsFile file;
  // The word count is tested first, so an incomplete statement opens nothing and is answered with
  // the same message as an unreadable results file.
  if (st.count() < 3 || file.open(results.text(), kOpenRead) != 0) {
    lx::userChannel().postNumbered(9, results.text());
    return -1;
  }
  const int32_t r = file.makeReport(report.text(), amount, nullptr, 0);
  file.close();
  return r;
}

int testCommand(Script& script) {
  const ScriptStatement& st = script.statement();
  switch (st.id(1)) {
    case kKwMem:
      memCheck(__FILE__, __LINE__, "Script");
      script.logf("]]]  Test PASSED: %s", st.text());
      return 0;
    case kKwResults: {
      // TEST RESULTS listing name hits...: the listing shows the document
      // with exactly those hits ("~name": not listed at all).
      std::vector<int32_t> hits;
      for (int32_t i = 4; i < st.count(); ++i)
        hits.push_back(static_cast<int32_t>(std::strtol(st.token(i), nullptr, 10)));
      // verifySearchListing gets no count, so a 0 closes the list: the hits 3 and 9 are passed as
      // 3, 9, 0, and a statement without hits passes just the 0.
      hits.push_back(0);
      PrivateDirPath listing(st.token(2));
      XString why(1024);
      const bool complete = st.count() >= 4;
      // An incomplete statement fails without calling the checker, and the log then gets the usage
      // text, since why is still empty.
      const bool passed = complete && verifySearchListing(listing.text(), st.token(3), hits.data(), why) == 0;
      return logCheck(script, passed, complete ? why.text() : "TEST RESULTS needs a listing file and a document name");
    }
    case kKwVerify: {
      IndexVerifyTask task;
      return logVerdict(script, task.verify(nullptr, st.count() > 2 ? st.token(2) : "") != -1);
    }
    case kKwReport: {
      // TEST REPORT report item text: the report lists the item with a line
      // holding the text ("~": must not; "*text": on a hit line).
      PrivateDirPath report(st.token(2));
      XString why(1024);
      const std::string text = st.count() == 5 ? st.token(4) : st.rest(4);  // one word, or the rest
      const bool complete = st.count() >= 5;
      const bool passed = complete && verifySearchReport(report.text(), st.token(3), text.c_str(), why) == 0;
      return logCheck(script, passed, complete ? why.text() : "TEST REPORT needs a report file, an item and a text");
    }
    default:
      script.logf("]]]  Test >>> FAILED <<<: %s", st.text());
      script.log("*** Unknown test type ***");
      return -1;
  }
}

// Called by cbstreambuf with the descriptor as its context. write may take only part of the bytes,
// so the loop goes on from where it stopped and repeats a call that a signal interrupted. An
// answer smaller than count tells the caller that the write failed.
int32_t writeToFile(void* context, const char* bytes, int32_t count) {
  const int fd = *static_cast<int*>(context);
  int32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, bytes + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

// SELFTEST [folder word]: the automatic self-tests, writing into
// "~~test~~.tmp" in the private folder (never through a link), whose text
// then goes to the debug log and the script log. The hit-mapping test
// indexes the folder and searches the word, as typed at its prompts.
int selfTestCommand(Script& script) {
  const ScriptStatement& st = script.statement();
  PrivateDirPath file("~~test~~.tmp");
  // Opened for reading as well, because the text is read back through this same descriptor.
  // O_NOFOLLOW makes the open fail when the name is a symbolic link, and 0600 keeps a newly made
  // file to its owner.
  const int fd = ::open(file.text(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    script.logf("*** Unable to write the self-test file %s", file.text());
    return logVerdict(script, false);
  }
  int32_t result;
  {
    // Two lines that answer the tests' prompts, the folder and then the word. A missing one
    // becomes an empty line, so the prompts still find something to read.
    std::istringstream context(std::string(st.count() > 1 ? st.token(1) : "") + "\n" +
                               (st.count() > 2 ? st.token(2) : "") + "\n");
    int descriptor = fd;
    CbStreamCallback callback;
    callback.function = writeToFile;
    callback.context = &descriptor;
    cbstreambuf buffer(callback);
    std::ostream out(&buffer);
    TestMenu menu(context, out);
    result = menu.runAutoTests();
    // The text has to reach the descriptor before the read below, so the stream is flushed while
    // its buffer still exists.
    out.flush();
  }
  std::string text;
  char chunk[4096];
  ssize_t n;
  // Reading starts at the file position, which the writes left at the end; if it cannot be moved
  // back, the logs get no text but the verdict still follows.
  if (::lseek(fd, 0, SEEK_SET) == 0)
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
  ::close(fd);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    debugLog(line.c_str());
    script.log(line.c_str());
  }
  return logVerdict(script, result == 0);
}

// True when a value filled into the command from the environment holds
// what the command runner reads as syntax: a redirection, or a blank that
// would split one word into several (echo takes its text whole).
bool filledValuesAreSafe(const char* raw, bool isEcho) {
  // Walks the statement as it was written, before values were filled in, because the finished
  // command no longer shows which characters came from a variable. A > typed in the script itself
  // is therefore not refused here.
  for (const char* p = raw; *p; ++p) {
    if (!isEnvironmentReference(p)) continue;
    const char* end = std::strchr(p + 1, '%');
    // Counts on isEnvironmentReference accepting only a % that has its closing partner; end would
    // be null otherwise.
    std::string name(p + 1, static_cast<size_t>(end - p - 1));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (const char* value = std::getenv(name.c_str())) {
      XString v(value);
      // Blanks at the ends of a value are left out of the test, only those inside it count: the
      // value "a b" is refused for a copy command but passes for ECHO.
      v.trimRight().trimLeft();
      for (const char* q = v.text(); *q; ++q) {
        if (*q == '>' || *q == '<' || *q == '|' || *q == '\n' || *q == '\r') return false;
        if (!isEcho && isSpace(*q)) return false;
      }
      p = end;
    }
  }
  return true;
}

int systemCommand(Script& script) {
  const ScriptStatement& st = script.statement();
  if (const char* refusal = script.systemRefusal()) {
    script.logf("*** SYSTEM refused: %s", refusal);
    return -1;
  }
  std::string command = st.rest(1);
  while (!command.empty() && isSpace(command.back())) command.pop_back();
  // Takes two forms of the statement: the raw text to find the references, and the filled-in
  // command to see whether it is an ECHO.
  if (!filledValuesAreSafe(st.rawText(), startsWithWordNoCase(command, "ECHO"))) {
    script.log("*** SYSTEM refused: an environment value filled into the command holds command syntax");
    return -1;
  }
  if (startsWithWordNoCase(command, "SET")) {
    const char* kept = lx::takeEnvironmentText(command.c_str());
    if (!kept) {
      script.log("No more memory for environment variables.");
      command.clear();
    }
  }
  script.logf("Executing command: \"%s\"", command.c_str());
  // Cleared first so that the number logged with an error is not left over from an earlier call.
  errno = 0;
  if (const char* error = runShellCommand(command.c_str())) {
    script.logf("Execution error: %s (%d)\n", error, errno);
    return -1;
  }
  return 0;
}

int windowCommand(Script& script) {
  switch (script.statement().id(1)) {
    case kKwMax: maximizeMainWindow(); break;
    case kKwMin: minimizeMainWindow(); break;
    case kKwHide: hideMainWindow(); break;
    default: showMainWindow(); break;
  }
  return 0;
}

}  // namespace

// Packs the texts as zero-terminated strings one after the other, with two more zeros to close the
// list; an empty list is just those two. An empty text in the middle would look like the end to a
// reader that stops at an empty string. The pointer from data() is good only until the next
// assign.
void ScriptStringSet::assign(const std::vector<std::string>& texts) {
  bytes_.clear();
  for (const std::string& t : texts) {
    bytes_ += t;
    bytes_ += '\0';
  }
  bytes_ += '\0';
  bytes_ += '\0';
}

ScriptIndexJob::ScriptIndexJob() = default;

// Splits at blanks, commas, semicolons, tabs and line breaks outside quotes, and removes the
// quotes. They may stand inside a word: a"b c"d, e gives "ab cd" and "e". any records that a
// filter has begun, so runs of separators add nothing while a quoted empty text does count. A null
// text gives an empty list, and an unclosed quote reaches to the end.
std::vector<std::string> splitFilterText(const char* text) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, any = false;
  for (const char* p = text ? text : ""; *p; ++p) {
    const char c = *p;
    if (c == '"') {
      quoted = !quoted;
      any = true;
      continue;
    }
    if (!quoted && (c == ' ' || c == ',' || c == ';' || c == '\r' || c == '\n' || c == '\t')) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
      continue;
    }
    cur += c;
    any = true;
  }
  if (any) out.push_back(cur);
  return out;
}

// Looks for the first token that starts with >; a later one is ignored. The name may be attached
// or stand as the next token, so ">>out.txt" and ">> out.txt" mean the same. Nothing is opened
// here, and a caller must check refused, as outputTarget does, before using the target.
ScriptRedirection findRedirection(const ScriptStatement& st, const char* logPath, const char* scriptPath) {
  ScriptRedirection r;
  r.target = logPath;
  for (int32_t i = 0; i < st.count(); ++i) {
    const char* t = st.token(i);
    if (t[0] != '>') continue;
    const bool append = t[1] == '>';
    const char* name = t + (append ? 2 : 1);
    if (*name == 0) {
      // A > with nothing after it names no file, so the output stays with the log.
      if (i + 1 >= st.count()) break;
      name = st.token(i + 1);
    }
    PrivateDirPath path(name);
    // A redirection to the log's own file counts as none; otherwise a command would open it a
    // second time, and a single > would empty it.
    if (sameFile(path.text(), logPath)) break;
    r.target = path;
    r.append = append;
    r.toLog = false;
    r.refused = scriptPath != nullptr && sameFile(path.text(), scriptPath);
    break;
  }
  return r;
}

// The first of date, name and hits that the statement holds decides the field, in that order. Bit
// 2 means ascending, which a name sort gets by itself: a name sort is 4 + 2 = 6, with descending
// 4, and a hits sort is 16, with ascending 18.
int16_t scriptSortType(const ScriptStatement& st) {
  int16_t type = 0;
  if (st.holds(kKwDate))
    type = 8;
  else if (st.holds(kKwName))
    type = 4;
  else if (st.holds(kKwHits))
    type = 16;
  if ((st.holds(kKwName) || st.holds(kKwAscending)) && !st.holds(kKwDescending)) type |= 2;
  return type;
}

// ---------------------------------------------------------------------------
// Settings and commands of Script

int Script::doSetting() {
  const ScriptStatement& st = statement();
  ScriptSettings& s = settings();
  lxhSearchJob& job = searchJob();
  switch (st.id(1)) {
    case kKwIndexName: s.indexName.assign(settingValue(st).c_str()); return 0;
    case kKwIndexPath:
      s.indexPath = settingValue(st).c_str();
      // A blank path has to stay blank, as prepareIndexJob takes that as the sign to look up the
      // index name.
      if (!s.indexPath.isBlank()) s.indexPath.makeFullPath();
      return 0;
    // This list and the two below replace the earlier one instead of adding to it, so a statement
    // without values empties it.
    case kKwDocPath: s.docPaths = tokensFrom(st, 2); return 0;
    case kKwFilter: s.include = tokensFrom(st, 2); return 0;
    case kKwExclude: s.exclude = tokensFrom(st, 2); return 0;
    // A library that could not be set answers kSettingFailed, apart from the -1 of an unknown
    // setting.
    case kKwLib: return setLibrary(settingValue(st)) == 0 ? 0 : kSettingFailed;
    case kKwRequest: {
      XString v(ScriptStatement::kTextCapacity);
      v.assign(st.engineText(st.rest(2)).c_str());
      v.trimRight();
      v.trimLeft();
      // Quotes come off only as the pair around the whole value: those of
      // "apple pear" and storm belong to the request.
      if (v.length() >= 2 && v.text()[0] == '"' && v.text()[v.length() - 1] == '"') v.truncate(-1).remove(0, 1);
      s.request = v.text();
      // The copy in the job is cut when the request does not fit, and request2 then points at the
      // whole text in s.request. That string must stay unchanged while the job refers to it, which
      // is why both are renewed together here. A request exactly as long as the buffer counts as
      // too long, because its closing zero needs a place.
      copyString(job.request, v.text(), sizeof job.request);
      job.request2 = s.request.size() < sizeof job.request ? nullptr : s.request.c_str();
      return 0;
    }
    case kKwResults: {
      PrivateDirPath path(settingValue(st).c_str());
      copyString(job.output.resultsName, path.text(), sizeof job.output.resultsName);
      return 0;
    }
    case kKwListing: {
      PrivateDirPath path(settingValue(st).c_str());
      copyString(job.output.listingName, path.text(), sizeof job.output.listingName);
      return 0;
    }
    case kKwDetail: s.detail = isOn(st); return 0;
    case kKwHeader: s.header = isOn(st); return 0;
    case kKwAppend: s.append = isOn(st); return 0;
    case kKwTime: s.time = isOn(st); return 0;
    case kKwSort: job.sortType = scriptSortType(st); return 0;
    case kKwIndexes: {
      std::vector<std::string> paths;
      IndexLibrary& library = lx::indexLibrary();
      for (int32_t i = 2; i < st.count(); ++i) {
        const char* found = library.getPathByName(st.token(i));
        // A word the library does not know as an index name is taken as a path, so names and paths
        // can be mixed in one statement.
        paths.emplace_back(found ? found : st.token(i));
      }
      s.indexes.assign(paths);
      job.indexesToSearch = s.indexes.data();
      job.action.searchIndexes = 1;
      return 0;
    }
    default: return -1;
  }
}

// Picks the command by the statement's first word and hands the script to its handler, whose
// answer is passed on unchanged.
int Script::doCommand() {
  const ScriptStatement& st = statement();
  switch (st.id(0)) {
    case kKwCreate: return createCommand(*this);
    case kKwAdd: return addCommand(*this);
    case kKwRemoveListed: return removeListedCommand(*this);
    case kKwRemoveDeleted: return removeDeletedCommand(*this);
    case kKwSearch: return searchCommand(*this, false);
    case kKwUnindexedSearch: return searchCommand(*this, true);
    case kKwList: return listCommand(*this);
    case kKwTest: return testCommand(*this);
    // Changes the shared user options, which later statements read when they run: SEARCH for its
    // search switches, CREATE for relative paths.
    case kKwOption: userOptions().applyText(st.rest(1)); return 0;
    case kKwSystem: return systemCommand(*this);
    case kKwWindow: return windowCommand(*this);
    case kKwCompress: return compressCommand(*this);
    case kKwVerify: return verifyCommand(*this);
    case kKwReport: return reportCommand(*this);
    case kKwSelfTest: return selfTestCommand(*this);
    default: logf("*** Unknown command: %s", st.token(0)); return -1;
  }
}
