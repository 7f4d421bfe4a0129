// The unzip module over libzip, inflating with libdeflate. Everything it
// keeps lives in the command block's state: one open archive per block,
// nothing shared between blocks.
#include "dunzip_api.h"
#include "dunzip_inflater.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

namespace {

constexpr size_t kCopyBuffer = 65536;
// Members up to this size (listed and stored) are read and inflated whole;
// larger ones stream through libzip.
constexpr uint64_t kWholeLimit = uint64_t{16} << 20;
// Buffers up to this size are kept for the block's next item.
constexpr size_t kKeptBuffer = size_t{2} << 20;
// How long an answer of the free space stands.
constexpr int64_t kSpaceFreshMs = 1000;

// A buffer that grows as asked and is reused between items.
struct Buffer {
  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { std::free(data); }
  bool reserve(uint64_t n) {
    if (data && n <= capacity) return true;
    if (n > SIZE_MAX) return false;
    char* more = static_cast<char*>(std::malloc(n > 0 ? n : 1));
    if (!more) return false;
    std::free(data);
    data = more;
    capacity = n;
    return true;
  }
  // Lets a large buffer go once its item is done.
  void trim() {
    if (capacity <= kKeptBuffer) return;
    std::free(data);
    data = nullptr;
    capacity = 0;
  }
  char* data = nullptr;
  size_t capacity = 0;
};

struct BlockState {
  ~BlockState() {
    if (inflater) libdeflate_free_decompressor(inflater);
  }
  zip_t* archive = nullptr;
  std::string path;                             // the archive's path as opened
  zip_int64_t count = 0;                        // its items
  zip_int64_t cursor = 0;                       // the next item a search looks at
  bool busy = false;                            // an operation runs on the block
  libdeflate_decompressor* inflater = nullptr;  // made at the first deflated item
  Buffer raw;                                   // an item's data as stored
  Buffer item;                                  // an item inflated
  // The free space of the last output folder, asked again for another
  // folder, after a second, or once the items written since reach a
  // sixteenth of it.
  std::string spaceFolder;
  int64_t space = -1;       // free bytes, -1 unknown
  uint64_t spaceTaken = 0;  // bytes of items held against it since
  int64_t spaceAtMs = 0;    // when it was asked, on the steady clock
};

char foldChar(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c == '\\' ? '/' : c;
}

// Wildcards * and ?, case and the two slashes alike.
bool wildcardMatch(const char* text, const char* pattern) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*text) {
    if (*pattern == '*') {
      star = pattern++;
      resume = text;
    } else if (*pattern == '?' || (*pattern && foldChar(*pattern) == foldChar(*text))) {
      ++pattern;
      ++text;
    } else if (star) {
      pattern = star + 1;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

bool nameMatches(const char* name, const char* pattern) {
  const size_t n = std::strlen(pattern);
  if (n >= 2 && pattern[0] == '"' && pattern[n - 1] == '"') {
    const std::string literal(pattern + 1, n - 2);
    if (std::strlen(name) != literal.size()) return false;
    for (size_t i = 0; i < literal.size(); ++i)
      if (foldChar(name[i]) != foldChar(literal[i])) return false;
    return true;
  }
  return wildcardMatch(name, pattern);
}

int32_t codeOfZipError(int error) {
  switch (error) {
    case ZIP_ER_OK: return DUNZIP_OK;
    case ZIP_ER_NOZIP:
    case ZIP_ER_EOF: return DUNZIP_UNEXPECTED_END;
    case ZIP_ER_MEMORY: return DUNZIP_OUT_OF_MEMORY;
    case ZIP_ER_NOENT: return DUNZIP_ZIP_NOT_FOUND;
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL: return DUNZIP_OPEN_ARCHIVE;
    case ZIP_ER_CRC: return DUNZIP_BAD_CRC;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return DUNZIP_ENCRYPTED;
    case ZIP_ER_COMPNOTSUPP: return DUNZIP_UNKNOWN_METHOD;
    case ZIP_ER_WRITE: return DUNZIP_DISK_FULL;
    default: return DUNZIP_STRUCTURE_INVALID;  // inconsistent, multi-disk, damaged data ...
  }
}

int32_t report(DunzipCommand* c, int32_t code, int32_t index, const char* text) {
  if (code != DUNZIP_OK && c->message) c->message(code, index, text ? text : "");
  return code;
}

int32_t reportZipError(DunzipCommand* c, zip_error_t* error, int32_t index) {
  return report(c, codeOfZipError(zip_error_code_zip(error)), index, zip_error_strerror(error));
}

void closeArchive(BlockState* s) {
  if (s->archive) zip_discard(s->archive);
  s->archive = nullptr;
  s->path.clear();
  s->count = 0;
  s->cursor = 0;
}

// The block's archive, opened when the block names another one (or none yet).
int32_t openArchive(DunzipCommand* c, BlockState* s) {
  if (s->archive && s->path == c->zipFile) return DUNZIP_OK;
  closeArchive(s);
  int error = 0;
  zip_t* archive = zip_open(c->zipFile, ZIP_RDONLY, &error);
  if (!archive) {
    zip_error_t e;
    zip_error_init_with_code(&e, error);
    const int32_t code = reportZipError(c, &e, -1);
    zip_error_fini(&e);
    return code;
  }
  s->archive = archive;
  s->path = c->zipFile;
  s->count = zip_get_num_entries(archive, 0);
  return DUNZIP_OK;
}

bool isFolder(zip_t* archive, zip_uint64_t index, const char* name, uint32_t* attributes) {
  const size_t n = std::strlen(name);
  zip_uint8_t system = 0;
  zip_uint32_t external = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &external) == 0) {
    if (system == ZIP_OPSYS_UNIX && S_ISDIR(external >> 16)) return true;
    if (system == ZIP_OPSYS_DOS || system == ZIP_OPSYS_WINDOWS_NTFS || system == ZIP_OPSYS_VFAT) {
      if (external & DUNZIP_VOLUME_LABEL) *attributes |= DUNZIP_VOLUME_LABEL;
      if (external & DUNZIP_FOLDER) return true;
    }
  }
  return n > 0 && name[n - 1] == '/';
}

// "mm/dd/yyyy hh:mm" into the record's field, cut at 16 characters. Listed
// for every item: the usual fields are written digit by digit.
void formatDate(const struct tm& t, char (&out)[18]) {
  const int year = t.tm_year + 1900;
  const bool usual = t.tm_mon >= 0 && t.tm_mon < 12 && t.tm_mday >= 0 && t.tm_mday < 100 && year >= 0 && year < 10000 &&
                     t.tm_hour >= 0 && t.tm_hour < 100 && t.tm_min >= 0 && t.tm_min < 100;
  if (!usual) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", t.tm_mon + 1, t.tm_mday, year, t.tm_hour, t.tm_min);
    std::snprintf(out, sizeof out, "%.16s", text);
    return;
  }
  const auto two = [](char* at, int n) {
    at[0] = static_cast<char>('0' + n / 10);
    at[1] = static_cast<char>('0' + n % 10);
  };
  two(out, t.tm_mon + 1);
  out[2] = '/';
  two(out + 3, t.tm_mday);
  out[5] = '/';
  two(out + 6, year / 100);
  two(out + 8, year % 100);
  out[10] = ' ';
  two(out + 11, t.tm_hour);
  out[13] = ':';
  two(out + 14, t.tm_min);
  out[16] = 0;
}

int32_t fillItem(DunzipCommand* c, BlockState* s, zip_int64_t index) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(s->archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW, &st) != 0)
    return reportZipError(c, zip_get_error(s->archive), static_cast<int32_t>(index));
  if (!c->item) return DUNZIP_OK;
  DunzipItem* item = c->item;
  std::memset(item, 0, sizeof *item);
  item->index = static_cast<uint16_t>(index);
  if (st.valid & ZIP_STAT_SIZE) item->size = st.size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(st.size);
  if (st.valid & ZIP_STAT_MTIME) {
    struct tm local;
    const time_t when = st.mtime;
    if (localtime_r(&when, &local)) formatDate(local, item->dateTime);
  }
  const char* name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
  const size_t length = strnlen(name, sizeof item->name - 1);
  std::memcpy(item->name, name, length);
  item->name[length] = 0;
  uint32_t attributes = 0;
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    attributes |= DUNZIP_ENCRYPTED_ITEM;
  if (isFolder(s->archive, static_cast<zip_uint64_t>(index), name, &attributes)) attributes |= DUNZIP_FOLDER;
  item->attributes = attributes;
  return DUNZIP_OK;
}

int32_t findNext(DunzipCommand* c, BlockState* s) {
  if (!c->pattern) return report(c, DUNZIP_BAD_COMMAND, -1, "No pattern to search for");
  for (; s->cursor < s->count; ++s->cursor) {
    const char* name = zip_get_name(s->archive, static_cast<zip_uint64_t>(s->cursor), ZIP_FL_ENC_RAW);
    if (name && nameMatches(name, c->pattern)) {
      const zip_int64_t found = s->cursor++;
      return fillItem(c, s, found);
    }
  }
  return DUNZIP_NOTHING_TO_DO;
}

bool writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Free bytes of the file system holding path's folder for an item of size,
// -1 when unknown; the item counts as taken.
int64_t freeSpaceFor(BlockState* s, const char* path, uint64_t size) {
  std::string folder(path);
  const size_t slash = folder.rfind('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t nowMs = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  if (s->space < 0 || nowMs - s->spaceAtMs >= kSpaceFreshMs ||
      s->spaceTaken + size > static_cast<uint64_t>(s->space) / 16 || folder != s->spaceFolder) {
    struct statvfs vfs;
    s->space = statvfs(folder.c_str(), &vfs) != 0
                   ? -1
                   : static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
    s->spaceFolder = folder;
    s->spaceTaken = 0;
    s->spaceAtMs = nowMs;
  }
  s->spaceTaken += size;
  return s->space;
}

// Reads all of the member's data as the archive stores it into raw.
bool readRaw(zip_file_t* in, uint64_t stored, Buffer& raw) {
  if (!raw.reserve(stored)) return false;
  uint64_t got = 0;
  while (got < stored) {
    const zip_int64_t n = zip_fread(in, raw.data + got, stored - got);
    if (n <= 0) return false;
    got += static_cast<uint64_t>(n);
  }
  return true;
}

// A stored or deflated member read and inflated whole: true when it holds
// exactly its listed size and its CRC agrees. Anything else (damage, no
// memory) is left to the streamed read, whose codes stand for every damage.
bool inflateWhole(BlockState* s, zip_uint64_t index, const zip_stat_t& st, const char** data, uint64_t* n) {
  zip_file_t* in = zip_fopen_index(s->archive, index, ZIP_FL_COMPRESSED);
  if (!in) return false;
  const bool read = readRaw(in, st.comp_size, s->raw);
  zip_fclose(in);
  if (!read) return false;
  if (st.comp_method == ZIP_CM_STORE) {
    if (st.comp_size != st.size) return false;
    *data = s->raw.data;
  } else {
    if (!s->inflater) s->inflater = libdeflate_alloc_decompressor();
    if (!s->inflater || !s->item.reserve(st.size)) return false;
    // No room past the listed size, and nothing short of it.
    if (libdeflate_deflate_decompress(s->inflater, s->raw.data, st.comp_size, s->item.data, st.size, nullptr) !=
        LIBDEFLATE_SUCCESS)
      return false;
    *data = s->item.data;
  }
  *n = st.size;
  return !(st.valid & ZIP_STAT_CRC) || libdeflate_crc32(0, *data, *n) == st.crc;
}

// Streams the member through libzip into fd, never past its listed size.
int32_t inflateStreamed(DunzipCommand* c, BlockState* s, zip_file_t* in, int32_t index, uint64_t size, int fd) {
  if (!s->raw.reserve(kCopyBuffer)) return report(c, DUNZIP_OUT_OF_MEMORY, index, "No copy buffer");
  uint64_t written = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(in, s->raw.data, kCopyBuffer);
    if (n < 0) return reportZipError(c, zip_file_get_error(in), index);
    if (n == 0) return DUNZIP_OK;
    // Never more than the directory promised: such data is damaged.
    if (written + static_cast<uint64_t>(n) > size)
      return report(c, DUNZIP_STRUCTURE_INVALID, index, "The item holds more than its listed size");
    if (!writeAll(fd, s->raw.data, static_cast<size_t>(n)))
      return report(c, DUNZIP_DISK_FULL, index, std::strerror(errno));
    written += static_cast<uint64_t>(n);
  }
}

bool readsWhole(const zip_stat_t& st, DunzipInflater inflater) {
  constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
  if (inflater == DunzipInflater::kStreamed || (st.valid & kNeeded) != kNeeded) return false;
  if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) return false;
  if (inflater == DunzipInflater::kWhole) return true;
  return st.size <= kWholeLimit && st.comp_size <= kWholeLimit;
}

int32_t extract(DunzipCommand* c, BlockState* s, DunzipInflater inflater, bool* readWhole) {
  const int32_t index = c->index;
  if (index < 0 || index >= s->count) return report(c, DUNZIP_INDEX_OUT_OF_BOUNDS, index, "Index out of bounds");
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(s->archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW, &st) != 0)
    return reportZipError(c, zip_get_error(s->archive), index);
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    return report(c, DUNZIP_ENCRYPTED, index, "File skipped, encrypted");
  if (!c->rename) return report(c, DUNZIP_CREATE_OUTPUT, index, "No rename callback names the output");

  char output[DUNZIP_OUTPUT_NAME_SIZE];
  std::snprintf(output, sizeof output, "%s/%s", c->destination ? c->destination : ".", st.name ? st.name : "");
  if (c->rename(output, c->renameData) != 0 || output[0] == 0 || std::memchr(output, 0, sizeof output) == nullptr)
    return report(c, DUNZIP_CREATE_OUTPUT, index, "The rename callback named no output");

  const uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  const int64_t space = freeSpaceFor(s, output, size);
  if ((c->outputLimit > 0 && size > static_cast<uint64_t>(c->outputLimit)) ||
      (space >= 0 && size > static_cast<uint64_t>(space)))
    return report(c, DUNZIP_DISK_FULL, index, "The item is larger than the room for it");

  const char* data = nullptr;
  uint64_t n = 0;
  const bool whole = readsWhole(st, inflater) && inflateWhole(s, static_cast<zip_uint64_t>(index), st, &data, &n);
  if (readWhole) *readWhole = whole;
  zip_file_t* in = nullptr;
  if (!whole) {
    in = zip_fopen_index(s->archive, static_cast<zip_uint64_t>(index), 0);
    if (!in) return reportZipError(c, zip_get_error(s->archive), index);
  }
  // An existing file is emptied only when it holds something: emptying a
  // file makes the file system write it out at its close.
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (c->overwrite ? 0 : O_EXCL);
  const int fd = ::open(output, flags, 0644);
  struct stat existing;
  if (fd < 0 || fstat(fd, &existing) != 0 || (existing.st_size > 0 && ftruncate(fd, 0) != 0)) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (in) zip_fclose(in);
    return report(c, DUNZIP_CREATE_OUTPUT, index, std::strerror(error));
  }
  int32_t code = DUNZIP_OK;
  if (in) {
    code = inflateStreamed(c, s, in, index, size, fd);
    zip_fclose(in);
  } else if (!writeAll(fd, data, n)) {  // the whole item in one write
    code = report(c, DUNZIP_DISK_FULL, index, std::strerror(errno));
  }
  s->raw.trim();
  s->item.trim();
  if (code != DUNZIP_OK && ftruncate(fd, 0) != 0) {
    // The caller discards the file all the same.
  }
  if (::close(fd) != 0 && code == DUNZIP_OK) code = report(c, DUNZIP_DISK_FULL, index, std::strerror(errno));
  return code;
}

int32_t run(DunzipCommand* c, BlockState* s, DunzipInflater inflater, bool* readWhole) {
  if (!c->zipFile) return report(c, DUNZIP_BAD_COMMAND, -1, "No archive named");
  const int32_t opened = openArchive(c, s);
  if (opened != DUNZIP_OK) return opened;
  switch (c->function) {
    case DUNZIP_COUNT:
      c->itemCount = s->count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(s->count);
      s->cursor = 0;
      return DUNZIP_OK;
    case DUNZIP_FIRST:
      s->cursor = 0;
      if (s->count < 1) return DUNZIP_NOTHING_TO_DO;
      return fillItem(c, s, 0);
    case DUNZIP_FIND_NEXT: return findNext(c, s);
    case DUNZIP_ITEM:
      if (c->index < 0 || c->index >= s->count)
        return report(c, DUNZIP_INDEX_OUT_OF_BOUNDS, c->index, "Index out of bounds");
      return fillItem(c, s, c->index);
    case DUNZIP_EXTRACT: return extract(c, s, inflater, readWhole);
    default: return report(c, DUNZIP_BAD_COMMAND, -1, "Unknown function");
  }
}

}  // namespace

int32_t dunzipWith(DunzipCommand* c, DunzipInflater inflater, bool* readWhole) {
  if (!c || c->structSize != static_cast<int32_t>(sizeof(DunzipCommand))) return DUNZIP_BAD_COMMAND;
  auto* s = static_cast<BlockState*>(c->state);
  if (c->function == DUNZIP_RELEASE) {
    if (s && s->busy) return DUNZIP_BUSY;
    if (s) closeArchive(s);
    delete s;
    c->state = nullptr;
    return DUNZIP_OK;
  }
  if (!s) {
    s = new (std::nothrow) BlockState;
    if (!s) return DUNZIP_OUT_OF_MEMORY;
    c->state = s;
  }
  if (s->busy) return report(c, DUNZIP_BUSY, -1, "Unzip DLL busy");
  s->busy = true;
  const int32_t code = run(c, s, inflater, readWhole);
  s->busy = false;
  return code;
}

extern "C" int32_t dunzip(DunzipCommand* c) { return dunzipWith(c, DunzipInflater::kBySize, nullptr); }
