// The settings and commands of the script language (run by Script, see
// script_runner.h). SET statements fill the current index, document folders,
// filters, request and output switches; commands create, add to and clean
// the current index, search, list and set options, each logging what it
// does.
//
// Index folder files kept for the script (beside the index's own files):
//   INDEX_L.IX  the document folders of the last ADD, one a line
//   INDEX_S.IX  "I " and the include filters joined by blanks, then
//               "E " and the exclude filters; read back by every later
//               index command, so a script that names only the index adds
//               with the same filters
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "API/lxh_error_handler.h"
#include "API/lxh_index_info.h"
#include "API/lxh_job_records.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/xstring.h"

// A list of texts as a double-NUL string set that a job record points to.
class ScriptStringSet {
 public:
  void assign(const std::vector<std::string>& texts);
  // The set, or null when it holds nothing.
  const char* data() const { return bytes_.size() > 1 ? bytes_.data() : nullptr; }

 private:
  std::string bytes_;  // each text and a NUL, then one more NUL
};

struct ScriptSettings {
  PathName unusedPath;                // read by no command
  int16_t header = 1;                 // HEADER: listings carry a header
  int16_t detail = 0;                 // DETAIL
  int16_t append = 0;                 // APPEND
  int16_t time = 0;                   // TIME: timed log lines
  XString indexName{40};              // INDEXNAME
  PathName indexPath;                 // INDEXPATH, a full path
  std::vector<std::string> docPaths;  // DOCPATH
  std::vector<std::string> include;   // FILTER, FILTERS, INCLUDE
  std::vector<std::string> exclude;   // EXCLUDE
  std::string request;                // REQUEST, kept whole for the search job
  ScriptStringSet indexes;            // INDEXES as folder paths
};

struct ScriptIndexJob {
  ScriptIndexJob();

  lxhIndexJob job;                   // handed to lxhsDoIndexJob
  lxhIndexInfo info;                 // of the current index
  bool infoFailed = false;           // lxhsGetIndexInfo answered -1
  PathName filterFile;               // INDEX_S.IX of the current index
  std::vector<std::string> include;  // read from the filter file or set by ADD
  std::vector<std::string> exclude;
  ScriptStringSet includeSet;  // what job.toAdd points to
  ScriptStringSet excludeSet;
  lxhErrorHandler errors{64, 8192};  // the job's error list
};

// Splits a filter line's rest at blanks, commas, semicolons and line ends;
// double quotes group a filter.
std::vector<std::string> splitFilterText(const char* text);

// Where a LIST or search statement sends its output: the name after ">"
// (replace) or ">>" (append), resolved in the private folder. Blank, or
// the log itself, means the log (appended). The running script itself is
// never written: that target comes back refused.
struct ScriptRedirection {
  PathName target;       // the file written
  bool append = true;    // add to its end
  bool toLog = true;     // the target is the script's log
  bool refused = false;  // the target is the script (scriptPath)
};
ScriptRedirection findRedirection(const class ScriptStatement& statement, const char* logPath,
                                  const char* scriptPath = nullptr);

// The sort type of a SET SORT statement's words.
int16_t scriptSortType(const class ScriptStatement& statement);
