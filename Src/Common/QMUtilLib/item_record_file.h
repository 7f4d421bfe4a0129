// Three numbers kept for each named item of a folder, either as entries of
// an INI file's [Files] section or in a small record file of their own (the
// given path with "2" appended). The numbers mean what their callers make of
// them: a pair (first, second) and a third.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// [Files] name = "first,second,third". The pair is (-1, -1) and the third 0
// when the entry is missing or the path is 260 units or longer; the value is
// read as up to three numbers separated by commas or blanks.
void ReadIniFileEntry(const std::u16string& iniPath, const std::u16string& name, int32_t* first, int32_t* second,
                      int32_t* third);
// guarded: only for a path that is given and shorter than 260 units.
void WriteIniFileEntry(const std::u16string& iniPath, const std::u16string& name, int32_t first, int32_t second,
                       int32_t third, bool guarded);

class ItemRecordFile {
 public:
  // Reads the whole record file of path; true when every byte was read.
  bool Load(const std::u16string& path);
  // The record of name (compared without regard to case): its numbers into
  // the outputs that are given, and the answer the third number when asked
  // for, else the second, else the record's count byte. Without a record the
  // pair is (-1, -1), the third 0, the answer 0 and *found false.
  int32_t Find(const std::u16string& name, int32_t* first, int32_t* second, int32_t* third,
               bool* found = nullptr) const;
  // Load, then Find; 0 when the file cannot be loaded.
  int32_t LoadAndFind(const std::u16string& path, const std::u16string& name, int32_t* first, int32_t* second,
                      int32_t* third, bool* found = nullptr);
  // Writes the loaded records to the record file of path. True when written.
  bool Save(const std::u16string& path) const;
  // Overwrites the record of name in place, or adds one after the last
  // readable record (a damaged tail is cut off); then loads the file again
  // and answers whether that worked. False for a name of more than 254 units.
  bool Put(const std::u16string& path, const std::u16string& name, int32_t first, int32_t second, int32_t third);
  // Adds delta to every second number that is 0 or more and saves; 0.
  int32_t ShiftSecond(const std::u16string& path, int32_t delta);

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  // Calls fn(offset, count) for each whole record; answers where the walk
  // stopped (the end of the readable records).
  template <typename Fn>
  size_t Walk(Fn fn) const;

  std::vector<uint8_t> bytes_;  // the file's bytes as loaded
};

// Records made in a buffer reserved for a number of them.
class ItemRecordBuilder {
 public:
  // A new buffer for n records of the longest name (n x 525 + 1 bytes).
  void Reserve(size_t n);
  // Writes one record and moves past it; false, writing nothing, when it
  // does not fit the buffer or the name has more than 254 units.
  bool Add(const std::u16string& name, int32_t first, int32_t second, int32_t third);

  const uint8_t* Data() const { return buffer_.data(); }
  size_t Size() const { return position_; }  // bytes written

 private:
  std::vector<uint8_t> buffer_;  // the reserved buffer
  size_t position_ = 0;          // where the next record goes
};
