/*
 * Replaces a group of files together, using a new and an old suffix beside each target. Files are
 * listed first, stage brings the sources to their new-suffix names, and commit renames each old
 * file aside and the new one into place. When a step of commit fails, the entries done so far are
 * put back. After success the old files stay until dropOld. In contrast, restore needs no entries
 * and works from the suffixed files found on disk.
 */
#include "INDEX/index_file_swap.h"

#include <cerrno>
#include <cstring>

#include "INDEX/text_db.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/file_copy.h"
#include "OBJECTS/os_util.h"

namespace {

std::string staged(const std::string& target) { return target + IndexFileSwap::kNewSuffix; }
std::string setAside(const std::string& target) { return target + IndexFileSwap::kOldSuffix; }
bool exists(const std::string& path) { return fileSize(path.c_str()) >= 0; }

}  // namespace

void IndexFileSwap::add(const std::string& source, const std::string& target) {
  entries_.push_back(Entry{source, target});
}

void IndexFileSwap::addStaged(const std::string& target) { entries_.push_back(Entry{"", target}); }

void IndexFileSwap::fail(const char* what, const std::string& name) {
  reason_ = std::string(what) + " " + name;
  // Callers zero errno before their file operation, so a value left from earlier work is not
  // reported as the cause.
  if (errno != 0) reason_ += std::string(": ") + std::strerror(errno);
  debugLogString("IndexFileSwap: ", reason_.c_str());
}

int32_t IndexFileSwap::stage() {
  for (Entry& e : entries_) {
    // An empty source means the new file is already in place beside its target; clearing it after
    // a move also lets dropStaged remove that file.
    if (e.source.empty()) continue;
    errno = 0;
    // moveFile takes the destination first, while renameFile below takes the existing name first.
    if (moveFile(staged(e.target).c_str(), e.source.c_str(), false) != 0) {
      fail("unable to bring in", staged(e.target));
      dropStaged();
      return -1;
    }
    e.source.clear();
  }
  return 0;
}

int32_t IndexFileSwap::commit() {
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    errno = 0;
    e.hadOld = exists(e.target);
    if (e.hadOld && renameFile(e.target.c_str(), setAside(e.target).c_str()) != 0) {
      // The old file is still under its own name, so putBack must not look for a set-aside copy.
      e.hadOld = false;
      fail("unable to set aside", e.target);
    } else if (renameFile(staged(e.target).c_str(), e.target.c_str()) != 0) {
      fail("unable to replace", e.target);
    } else {
      e.swapped = true;
      continue;
    }
    // Entry i set aside its old file (when it did) but is not swapped.
    const bool back = putBack(i + 1);
    dropStaged();
    if (!back) {
      reason_ += "; the old files could not all be put back";
      return -2;
    }
    // -1 means the old files are back in place, -2 that at least one is not.
    return -1;
  }
  return 0;
}

bool IndexFileSwap::putBack(size_t count) {
  bool all = true;
  for (size_t i = count; i-- > 0;) {
    Entry& e = entries_[i];
    if (e.hadOld) {
      if (renameFile(setAside(e.target).c_str(), e.target.c_str()) != 0) {
        debugLogString("IndexFileSwap: unable to put back ", e.target.c_str());
        all = false;
        continue;
      }
    } else if (e.swapped) {
      removeFile(e.target.c_str());  // it had no old file
    }
    e.hadOld = e.swapped = false;
  }
  return all;
}

// Call this after a successful commit, when going back is no longer wanted, since it deletes the
// set-aside files that putBack needs.
void IndexFileSwap::dropOld() {
  for (Entry& e : entries_)
    if (e.hadOld) removeFile(setAside(e.target).c_str());
}

void IndexFileSwap::dropStaged() {
  for (const Entry& e : entries_)
    if (!e.swapped && e.source.empty()) removeFile(staged(e.target).c_str());
}

int32_t IndexFileSwap::restore(const std::vector<std::string>& targets) {
  int32_t result = 0;
  for (const std::string& t : targets) {
    // A set-aside file means the swap was not finished with dropOld, so the old content wins even
    // if the new file had already taken its place.
    if (exists(setAside(t))) {
      debugLogString("Putting back ", t.c_str());
      if (renameFile(setAside(t).c_str(), t.c_str()) != 0) result = -1;
    }
    if (exists(staged(t))) removeFile(staged(t).c_str());
  }
  return result;
}

std::vector<std::string> IndexFileSwap::componentTargets(const char* folder) {
  std::vector<std::string> out;
  XString name(520);
  for (uint32_t type : {ixfRefs, ixfDocFile, ixfDocIndex}) {
    TextDB::makeFileName(folder, type, name);
    out.emplace_back(name.text());
  }
  TextDB::makeKeyFileName(folder, 0, name);
  out.emplace_back(name.text());
  // The info file is listed last, so a swap filled in this order replaces it after the files
  // before it.
  TextDB::makeFileName(folder, ixfInfo, name);
  out.emplace_back(name.text());
  return out;
}
