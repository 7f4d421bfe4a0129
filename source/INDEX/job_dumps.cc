/*
 * Turns job records into labelled text that is appended to the caller's DString, which is not
 * cleared first. The index and search dumps write their own fields and pass the file part to
 * dumpFileSpec when the job's add or searchFiles action is set. Record fields are read up to their
 * size, and string sets and the second request are probed before they are read.
 */
#include "INDEX/job_dumps.h"

#include <cstdio>
#include <cstring>

#include "API/lxh_file_spec.h"
#include "API/lxh_job_records.h"
#include "IO/io_file.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/text_utils.h"
#include "platform/memory_probe.h"

namespace {

constexpr const char* kIndent = "        ";

// The texts of a readable string set, each followed by a blank.
void appendSet(DString& out, const char* set) {
  // The loop below stops at an empty string and nowhere else, so an unreadable set has to be
  // turned away first.
  if (!set || isBadStringSet(set)) return;
  // Each step passes a text and its zero byte: for "*.txt\0*.doc\0" p stands at 0, 6 and 12, where
  // the empty string ends the loop.
  for (const char* p = set; *p; p += std::strlen(p) + 1) out << p << " ";
}

// A text field of a record, never read past its size.
void appendField(DString& out, const char* field, size_t size) {
  // strnlen stops at size, so a field filled to its last byte with no zero is written whole.
  out.appendBytes(field, static_cast<int>(strnlen(field, size)));
}

// Lower-case digits without a prefix: 0x30 gives "30". The longest value has 16 digits and fits
// the buffer.
void appendHex(DString& out, const char* label, unsigned long long v) {
  char hex[24];
  std::snprintf(hex, sizeof hex, "%llx", v);
  out << label << hex << "\n";
}

}  // namespace

void dumpFileSpec(DString& out, const lxhFileSpec& spec) {
  // An unreadable or null set drops the whole line here, whereas the include and exclude labels
  // below are written even with nothing after them.
  if (spec.dirs && !isBadStringSet(spec.dirs)) {
    out << kIndent << "Directories: ";
    appendSet(out, spec.dirs);
    out << "\n";
  }
  if (spec.dir[0]) {
    out << kIndent << "Directory:  \"";
    appendField(out, spec.dir, sizeof spec.dir);
    out << "\"\n";
  }
  if (spec.dirListName[0]) {
    char name[sizeof spec.dirListName];
    copyString(name, spec.dirListName, sizeof name);
    out << kIndent << "Directories in " << name << " =";
    IOFile list;
    // A list that cannot be opened leaves its name and "=" in the output, and the dump goes on.
    if (list.open(name, kOpenRead) == 0) {
      XString line(1024);
      while (list.getline(line) >= 0) out << " \"" << line.text() << "\"";
      list.close();
    }
    out << "\n";
  }
  if (spec.fileListName[0]) {
    out << kIndent << "FileListName: ";
    appendField(out, spec.fileListName, sizeof spec.fileListName);
    out << "\n";
  }
  out << kIndent << "Include:    ";
  appendSet(out, spec.includeFilters);
  out << "\n" << kIndent << "Exclude:    ";
  appendSet(out, spec.excludeFilters);
  out << "\n";
}

void dumpIndexJob(DString& out, const lxhIndexJob& job) {
  out << "Actions:           ";
  // The four options are shown inside Create(...), so they do not appear when create is 0 even if
  // they are set.
  if (job.create) {
    out << "Create(";
    if (job.addToLibrary) out << "addToLibrary ";
    if (job.accentSensitive) out << "accentSensitive ";
    if (job.caseSensitive) out << "caseSensitive ";
    if (job.relativePaths) out << "relativePaths ";
    out << ") ";
  }
  if (job.add) out << "Add ";
  if (job.removeDeleted) out << "RemoveDeleted ";
  if (job.removeListed) out << "Remove ";
  if (job.compress) out << "Compress ";
  out << "\nIndexPath:         ";
  appendField(out, job.indexPath, sizeof job.indexPath);
  out << "\nIndexName:         ";
  appendField(out, job.indexName, sizeof job.indexName);
  out << "\n";
  if (job.toRemoveListName[0]) {
    out << "ToRemoveList:     ";
    appendField(out, job.toRemoveListName, sizeof job.toRemoveListName);
    out << "\n";
  }
  // The pointer is written as a decimal number and not followed.
  if (job.dataSource) {
    char number[32];
    std::snprintf(number, sizeof number, "%llu",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(job.dataSource)));
    out << "dataSource:       " << number << "\n";
  }
  out << "Options:           "
      << (job.allowConcurrentAccess ? "allowConcurrentAccess=yes " : "allowConcurrentAccess=no ");
  if (job.flags & lxhIndexJob::lxhAlwaysAdd) out << "lxhAlwaysAdd ";
  out << "\n";
  // A filled toAdd is left out when add is 0, since the job would not use it for adding.
  if (job.add) {
    out << "Files to Index:   \n";
    dumpFileSpec(out, job.toAdd);
  }
}

void dumpSearchJob(DString& d, const lxhSearchJob& job) {
  d << "SearchJob:\n";
  d << "    request:              ";
  appendField(d, job.request, sizeof job.request);
  d << "\n";
  // request2 is a pointer, not a field of the record, so its memory is probed first; 8192 is also
  // the most that is read from it.
  if (job.request2 && !isBadStringPtr(job.request2, 8192)) {
    d << "    request2: ";
    appendField(d, job.request2, 8192);
    d << "\n";
  }
  d << "    output.listingName:   ";
  appendField(d, job.output.listingName, sizeof job.output.listingName);
  d << "\n    output.resultsName:   ";
  appendField(d, job.output.resultsName, sizeof job.output.resultsName);
  d << "\n";
  // The unsigned 32-bit cast keeps a negative value at eight digits: -1 prints as ffffffff, not as
  // sixteen f's.
  appendHex(d, "    output.listingFlags:  ", static_cast<uint32_t>(job.output.listingFlags));
  if (job.resultsBuffer) {
    // maxCount lies in the caller's memory, so the table is probed before it is read.
    if (lx::canReadMemory(job.resultsBuffer, sizeof(lxhRetrievedFileTable)))
      d << "    job.resultsBuffer:    Present, size = " << job.resultsBuffer->maxCount << "\n";
    else
      d << "    job.resultsBuffer:    Present but invalid\n";
  }
  if (job.resultsHandle) d << "    job.resultsHandle:    Present \n";
  // Cast to 16 bits before widening, so -1 prints as ffff.
  appendHex(d, "    maxFilesToRetrieve:   ", static_cast<uint16_t>(job.maxFilesToRetrieve));
  appendHex(d, "    searchFlags:          ", static_cast<uint16_t>(job.searchFlags));
  appendHex(d, "    fuzziness:            ", static_cast<uint16_t>(job.fuzziness));
  d << "    fileConditions:       ";
  appendField(d, job.fileConditions, sizeof job.fileConditions);
  d << "\n";
  // Callbacks, their data and the handle are shown as addresses; a null one usually prints as 0.
  appendHex(d, "    getSortType:          ", reinterpret_cast<uintptr_t>(job.getSortType));
  appendHex(d, "    pReportCallBack:      ", reinterpret_cast<uintptr_t>(job.pReportCallBack));
  appendHex(d, "    pReportData:          ", reinterpret_cast<uintptr_t>(job.pReportData));
  appendHex(d, "    searchHandle:         ", reinterpret_cast<uintptr_t>(job.searchHandle));
  d << "    action.searchFiles:   " << (job.action.searchFiles ? "Yes" : "No") << "\n";
  d << "    action.searchIndexes: " << (job.action.searchIndexes ? "Yes" : "No") << "\n";
  if (job.action.searchFiles) {
    d << "Files to Search\n";
    dumpFileSpec(d, job.filesToSearch);
  }
  d << "    indexesToSearch:      ";
  appendSet(d, job.indexesToSearch);
  d << "\nEnd\n";
}
