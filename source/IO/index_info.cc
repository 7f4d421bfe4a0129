/*
 * Loads and stores the header of an index and its separate options text. transfer() holds the byte
 * layout once for both directions; read() and write() add the opening, the checks and the
 * field-name table that follows the fixed part. readOptions() and writeOptions() go through
 * SettingsFile and touch only the name, the root and the flags. The pause before write() tries a
 * failed open again runs through a replaceable function pointer.
 */
#include "IO/index_info.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include "IO/io_file.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/le_coding.h"
#include "OBJECTS/settings_file.h"
#include "OBJECTS/text_utils.h"

namespace {

constexpr const char* kOptionsTitle = "Lexhound Index Options";

void realSleep(int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
lx::IndexSleep sSleep = &realSleep;

// Field by field in file order; `put` true writes into bytes, else reads.
template <bool put>
void transfer(IndexInfo& h, uint8_t* b) {
  // Offsets are spelled out, so padding inside IndexInfo has no effect on the file. Each is the
  // one before plus its size, as 22 + 24 = 46 for WordCount.
  auto u32 = [b](int at, uint32_t& v) {
    if (put)
      lx::putU32(b + at, v);
    else
      v = lx::getU32(b + at);
  };
  auto raw = [b](int at, void* p, int n) {
    if (put)
      memcpy(b + at, p, static_cast<size_t>(n));
    else
      memcpy(p, b + at, static_cast<size_t>(n));
  };
  if (put)
    lx::putI16(b, h.Version);
  else
    h.Version = lx::getI16(b);
  u32(2, h.Signature);
  u32(6, h.DocCount);
  u32(10, h.DirCount);
  u32(14, h.ObsoleteCount);
  u32(18, h.Fragmentation);
  raw(22, h.reserved1, 24);
  u32(46, h.WordCount);
  raw(50, h.DocRoot, 512);
  raw(562, h.Name, 40);
  u32(602, h.Created);
  u32(606, h.Modified);
  u32(610, h.Compressed);
  raw(614, &h.reserved2, 1);
  raw(615, h.CreatedBy, 31);
  raw(646, h.EngineTag, 32);
  raw(678, &h.Archive, 1);
  raw(679, &h.AccentInsensitive, 1);
  raw(680, &h.CaseInsensitive, 1);
  raw(681, &h.RelativePaths, 1);
  raw(682, &h.FlagsValid, 1);
  raw(683, &h.ExactNames, 1);
  raw(684, h.reserved3, 9);
  u32(693, h.Updates);
  u32(697, h.KeyFileVersion);
  raw(701, h.reserved4, 161);
  raw(862, &h.SignatureOverridden, 1);
}

}  // namespace

void lx::setIndexSleep(IndexSleep sleep) { sSleep = sleep ? sleep : &realSleep; }
void lx::indexSleep(int32_t milliseconds) { sSleep(milliseconds); }

// Counts, times and the four flags keep the values they had. A caller that sets the flags must
// also set FlagsValid to 1, or read() will replace them with its defaults.
void IndexInfo::initNew(const char* name, const char* createdBy) {
  Version = kVersion;
  Signature = kSignature;
  Updates = 1;
  ExactNames = 1;
  copyString(Name, name ? name : "", sizeof Name);
  copyString(CreatedBy, createdBy ? createdBy : "", sizeof CreatedBy);
  copyString(EngineTag, "Lexhound_5", sizeof EngineTag);
}

int IndexInfo::read(const char* path) {
  debugLog("IndexInfo::read...");
  IOFile f;
  if (f.open(path, kOpenRead | kOpenEngineFile) != 0) {
    debugLogNumber("IndexInfo::read failed -- error = ", f.lastError());
    return -1;
  }
  uint8_t bytes[kFixedSize] = {};
  // A short file leaves zeros behind its end, so an empty one fails the signature check below.
  // After a full read the stream stands at 863, where fields.read() goes on.
  f.read(bytes, kFixedSize);
  transfer<false>(*this, bytes);
  // Stored text may fill its array to the last byte, so the end is forced here.
  Name[sizeof Name - 1] = 0;
  CreatedBy[sizeof CreatedBy - 1] = 0;
  EngineTag[sizeof EngineTag - 1] = 0;
  DocRoot[0] = 0;
  if (FlagsValid == 0) {
    AccentInsensitive = 1;
    CaseInsensitive = 1;
    Archive = 0;
    RelativePaths = 1;
    FlagsValid = 1;
  }
  // By now this object already holds the values of the rejected header.
  if (!isValid()) {
    f.close();
    return -1;
  }
  const int table = fields.read(f);
  f.close();
  debugLog("IndexInfo::read Done");
  return table;
}

int IndexInfo::write(const char* path) {
  debugLog("IndexInfo::write...");
  IOFile f(4096);
  const uint32_t mode = kOpenRead | kOpenWrite | kOpenCreate | kOpenShared | kOpenEngineFile;
  if (f.open(path, mode) != 0) {
    XString line("   IndexInfo::write, unable to open output \"");
    line << path << "\" error = ";
    line.appendLong(f.lastError());
    debugLog(line.text());
    debugLogNumber("GetLastError() = ", errno);
    lx::indexSleep(500);
    if (f.open(path, mode) != 0) {
      debugLog("    IndexInfo::write -- open failed again, returning");
      return -1;
    }
  }
  uint8_t bytes[kFixedSize] = {};
  transfer<true>(*this, bytes);
  f.seek(0);
  int result = f.write(bytes, kFixedSize);
  if (fields.write(f) != 0) result = -1;
  // The data may still sit in the 4096-byte buffer, so a disk error can first show when close()
  // flushes it.
  if (f.close() != 0) result = -1;
  debugLog("IndexInfo::write... Done");
  return result;
}

int IndexInfo::readOptions(const char* path) {
  SettingsFile s(kOptionsTitle);
  if (s.readPath(path) != 0) return -1;
  s.getString("Name", Name, sizeof Name);
  s.getString("DocRoot", DocRoot, sizeof DocRoot);
  // Used only after a getter returned 0, so a missing key leaves its field alone.
  bool flag = false;
  if (s.getBool("RelativePaths", flag) == 0) RelativePaths = flag ? 1 : 0;
  // The text states sensitivity, the header the opposite: "CaseSensitive = Yes" gives flag false
  // and CaseInsensitive 0.
  if (s.getNotBool("CaseSensitive", flag) == 0) CaseInsensitive = flag ? 1 : 0;
  if (s.getNotBool("AccentSensitive", flag) == 0) AccentInsensitive = flag ? 1 : 0;
  return 0;
}

int IndexInfo::writeOptions(const char* path) const {
  SettingsFile s(kOptionsTitle);
  s.putString("Name", Name);
  s.putBool("RelativePaths", RelativePaths != 0);
  s.putNotBool("CaseSensitive", CaseInsensitive != 0);
  s.putNotBool("AccentSensitive", AccentInsensitive != 0);
  return s.writePath(path);
}
