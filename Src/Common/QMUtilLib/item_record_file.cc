// The record file is records one after the other, with no header:
//
//   offset 0   count     u8    units of the name with its null (1 to 255)
//   offset 1   first     i32
//   offset 5   second    i32
//   offset 9   third     i32
//   offset 13  name      2 x count bytes, UTF-16LE, ending in a null unit
//
// A record takes 13 + 2 x count bytes. A count of 0, or a record that runs
// past the end of the file, ends the records.
#include "item_record_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/profile_ini.h"
#include "platform/unicode_text.h"
#include "source/OBJECTS/le_coding.h"

namespace {

constexpr size_t kHeader = 13;
constexpr size_t kMaxCount = 255;
// 13 + 512 = 525 bytes, two more than the longest record that record() builds (13 + 2 x 255 =
// 523).
constexpr size_t kLongestRecord = kHeader + 2 * 256;  // what Reserve sets aside per record
constexpr size_t kPathUnits = 260;

// The record file stands beside the ini file: "/a/files.ini" becomes "/a/files.ini2".
std::string recordFile(const std::u16string& path) { return lx::utf16ToUtf8(path) + "2"; }

// A record's bytes; empty for a name of more than 254 units.
std::vector<uint8_t> record(const std::u16string& name, int32_t first, int32_t second, int32_t third) {
  // The null is counted too. A name of 254 units gives 255, the most the one-byte count can hold.
  size_t count = name.size() + 1;
  if (count > kMaxCount) return {};
  std::vector<uint8_t> out(kHeader + 2 * count, 0);
  out[0] = static_cast<uint8_t>(count);
  lx::putI32(&out[1], first);
  lx::putI32(&out[5], second);
  lx::putI32(&out[9], third);
  // The closing null unit is already there, since the buffer starts out zeroed.
  for (size_t i = 0; i < name.size(); ++i) lx::putU16(&out[kHeader + 2 * i], name[i]);
  return out;
}

std::u16string nameAt(const uint8_t* rec) {
  std::u16string name;
  // Written as i + 1 < count so that a count of 0 cannot wrap around, as count - 1 would in
  // unsigned arithmetic.
  for (size_t i = 0; i + 1 < rec[0]; ++i) {
    char16_t unit = lx::getU16(rec + kHeader + 2 * i);
    if (unit == 0) break;
    name.push_back(unit);
  }
  return name;
}

// pwrite may take only part of the bytes, so the rest is sent again from where it stopped. A
// result of 0 counts as failure, or the loop might never end.
bool writeAt(int fd, const std::vector<uint8_t>& bytes, off_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void ReadIniFileEntry(const std::u16string& iniPath, const std::u16string& name, int32_t* first, int32_t* second,
                      int32_t* third) {
  // Stays the answer for whatever the entry lacks: "3,7" gives 3, 7 and 0, and an ini path of 260
  // units or more gives all three defaults.
  int32_t numbers[3] = {-1, -1, 0};
  if (iniPath.size() < kPathUnits) {
    char value[kPathUnits];
    lx::profileStringToBuffer(lx::utf16ToUtf8(iniPath), "Files", lx::utf16ToUtf8(name).c_str(), "", value,
                              sizeof value);
    char* save = nullptr;
    int i = 0;
    // strtok_r treats a run of commas and spaces as one separator, so "3,,7" fills the first two
    // numbers and leaves no gap.
    for (char* token = strtok_r(value, ", ", &save); token && i < 3; token = strtok_r(nullptr, ", ", &save))
      numbers[i++] = static_cast<int32_t>(std::strtol(token, nullptr, 10));
  }
  if (first) *first = numbers[0];
  if (second) *second = numbers[1];
  if (third) *third = numbers[2];
}

void WriteIniFileEntry(const std::u16string& iniPath, const std::u16string& name, int32_t first, int32_t second,
                       int32_t third, bool guarded) {
  // With guarded set, an empty or overlong path is dropped without a word to the caller.
  if (guarded && (iniPath.empty() || iniPath.size() >= kPathUnits)) return;
  std::string value = std::to_string(first) + "," + std::to_string(second) + "," + std::to_string(third);
  lx::writeProfileString(lx::utf16ToUtf8(iniPath), "Files", lx::utf16ToUtf8(name).c_str(), value.c_str());
}

// Calls fn for each readable record until it answers false. Returns the offset of the record it
// stopped at, or the end of the readable records. Names "a" and "bc" take 17 and 19 bytes, so fn
// sees offsets 0 and 17 and the end is 36.
template <typename Fn>
size_t ItemRecordFile::Walk(Fn fn) const {
  size_t pos = 0;
  while (pos < bytes_.size()) {
    size_t count = bytes_[pos];
    if (count == 0 || bytes_.size() - pos < kHeader + 2 * count) break;
    if (!fn(pos, count)) break;
    pos += kHeader + 2 * count;
  }
  return pos;
}

bool ItemRecordFile::Load(const std::u16string& path) {
  std::string data;
  bool ok = lx::readWholeFile(recordFile(path), &data, true);
  // The former records are replaced even when reading fails.
  bytes_.assign(data.begin(), data.end());
  return ok;
}

int32_t ItemRecordFile::Find(const std::u16string& name, int32_t* first, int32_t* second, int32_t* third,
                             bool* found) const {
  if (first) *first = -1;
  if (second) *second = -1;
  if (third) *third = 0;
  if (found) *found = false;
  int32_t answer = 0;
  Walk([&](size_t pos, size_t count) {
    const uint8_t* rec = &bytes_[pos];
    if (!lx::equalNoCase(nameAt(rec), name)) return true;
    int32_t a = lx::getI32(rec + 1), b = lx::getI32(rec + 5), c = lx::getI32(rec + 9);
    if (first) *first = a;
    if (second) *second = b;
    if (third) *third = c;
    if (found) *found = true;
    // The answer depends on what was asked for: third if wanted, else second if first or second is
    // wanted, else the count, which is never 0. A stored 0 looks like a missing name, so use found
    // to tell them apart.
    answer = third ? c : (first || second) ? b : static_cast<int32_t>(count);
    return false;
  });
  return answer;
}

int32_t ItemRecordFile::LoadAndFind(const std::u16string& path, const std::u16string& name, int32_t* first,
                                    int32_t* second, int32_t* third, bool* found) {
  // Without a file the three numbers are left as the caller had them, whereas Find resets them
  // first.
  if (!Load(path)) {
    if (found) *found = false;
    return 0;
  }
  return Find(name, first, second, third, found);
}

bool ItemRecordFile::Save(const std::u16string& path) const {
  int fd = ::open(recordFile(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = writeAt(fd, bytes_, 0);
  // close comes first so that it runs even after a failed write; its own failure counts too.
  return ::close(fd) == 0 && ok;
}

bool ItemRecordFile::Put(const std::u16string& path, const std::u16string& name, int32_t first, int32_t second,
                         int32_t third) {
  // Built before the file is opened, so a name that is too long changes nothing on disk.
  std::vector<uint8_t> rec = record(name, first, second, third);
  if (rec.empty()) return false;
  Load(path);  // a file not there yet holds no records
  int fd = ::open(recordFile(path).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t at = std::string::npos;
  // Walks on after a match, because the end of the readable records is wanted as well; the first
  // match is the one kept.
  size_t end = Walk([&](size_t pos, size_t) {
    if (at == std::string::npos && lx::equalNoCase(nameAt(&bytes_[pos]), name)) at = pos;
    return true;
  });
  bool ok;
  // Names equal without regard to case have the same length here, so the
  // record found is overwritten in place.
  if (at != std::string::npos && bytes_[at] == rec[0]) {
    ok = writeAt(fd, rec, static_cast<off_t>(at));
  } else {
    // Whatever follows the readable records cannot be read: the new record
    // takes its place.
    ok = ftruncate(fd, static_cast<off_t>(end)) == 0 && writeAt(fd, rec, static_cast<off_t>(end));
  }
  if (::close(fd) != 0) ok = false;
  // Read again so that the records in memory match the file, even after a failed write.
  return Load(path) && ok;
}

int32_t ItemRecordFile::ShiftSecond(const std::u16string& path, int32_t delta) {
  if (!Load(path)) return 0;
  Walk([&](size_t pos, size_t) {
    uint8_t* rec = &bytes_[pos];
    int32_t second = lx::getI32(rec + 5);
    // A negative second, such as the -1 that Find gives for a missing name, is not shifted. The
    // sum is unsigned because signed overflow would be undefined.
    if (second >= 0)
      lx::putI32(rec + 5, static_cast<int32_t>(static_cast<uint32_t>(second) + static_cast<uint32_t>(delta)));
    return true;
  });
  Save(path);
  return 0;
}

void ItemRecordBuilder::Reserve(size_t n) {
  // The extra byte stays 0 and, read as a count, ends the records.
  buffer_.assign(n * kLongestRecord + 1, 0);
  position_ = 0;
}

bool ItemRecordBuilder::Add(const std::u16string& name, int32_t first, int32_t second, int32_t third) {
  std::vector<uint8_t> rec = record(name, first, second, third);
  // Room is measured in bytes, not records: Reserve(1) sets aside 526 bytes, enough for 30 records
  // named "a" at 17 bytes each. The + 1 keeps the closing zero byte free.
  if (rec.empty() || buffer_.size() - position_ < rec.size() + 1) return false;
  std::memcpy(&buffer_[position_], rec.data(), rec.size());
  position_ += rec.size();
  return true;
}
