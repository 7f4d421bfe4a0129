// IndexFileSwap: replaces a set of files of an index folder by new ones, all
// or none, so that an index is never opened with some files new and some
// old. For each target name <t> of the folder:
//
//   <t>.NEW   the new file, brought into the folder first (moved, or copied
//             when it lies on another file system)
//   <t>.OLD   the old file, set aside while the new one is renamed to <t>
//
// A commit sets aside and renames file after file; when one step fails,
// every file already swapped is put back. After a successful commit the
// set-aside files are dropped. When the process ends in the middle, the
// update record of the swap (index_fixer.h) has the next writer put the
// set-aside files back with restore.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IndexFileSwap {
 public:
  static constexpr const char* kNewSuffix = ".NEW";
  static constexpr const char* kOldSuffix = ".OLD";

  IndexFileSwap() = default;
  IndexFileSwap(const IndexFileSwap&) = delete;
  IndexFileSwap& operator=(const IndexFileSwap&) = delete;

  // Adds one file: source (anywhere; it is moved) is to replace target.
  void add(const std::string& source, const std::string& target);
  // Adds a target whose new file is already at <target>.NEW.
  void addStaged(const std::string& target);

  // Brings every source to <target>.NEW. 0, or -1 with the reason (the
  // staged files are removed again).
  int32_t stage();
  // Swaps the staged files in, in the order added. 0; -1 when a step failed
  // and every old file was put back (the staged files are removed); -2 when
  // a file could not be put back either (reason tells which).
  int32_t commit();
  // After a commit: removes the set-aside files.
  void dropOld();
  // Removes the staged files that were not swapped in.
  void dropStaged();

  const std::string& reason() const { return reason_; }

  // Puts back every <t>.OLD found for the targets over <t> and removes every
  // <t>.NEW: the repair of a swap that was interrupted. 0, or -1 when a file
  // could not be put back.
  static int32_t restore(const std::vector<std::string>& targets);
  // The component files of the index in folder that a compression replaces,
  // in the order it swaps them: references, documents, their record index,
  // the key file, and the header last.
  static std::vector<std::string> componentTargets(const char* folder);

 private:
  struct Entry {
    std::string source;    // the new file where it was made ("" once staged)
    std::string target;    // its name in the index folder
    bool hadOld = false;   // the target existed and was set aside
    bool swapped = false;  // the new file is in place
  };
  // Puts back what entries 0..count-1 did; false when one could not be.
  bool putBack(size_t count);
  void fail(const char* what, const std::string& name);

  std::vector<Entry> entries_;
  std::string reason_;  // what failed, for the report
};
