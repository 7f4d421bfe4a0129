/*
 * Puts a stdio file behind the codec's stream object. Opening allocates the object, stores the
 * FILE in it and fills its function members with local hooks; apart from the end-of-file hook,
 * these forward to the public functions below, so the codec and direct callers get the same checks
 * and codes. The functions reach the file through fileOf, which lets a null stream end in an error
 * or a no-op instead of a crash. Closing ends both the file and the object.
 */
#include "plugins/photocodec/wmp_file_stream.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>

#include "plugins/photocodec/if_types.h"
#include "plugins/photocodec/jxr_glue.h"

namespace lx {

namespace {

constexpr uint32_t kOpenRead = PKStreamOpenRead;
constexpr uint32_t kOpenWrite = PKStreamOpenWrite;
constexpr uint32_t kOpenWriteAlt = 257;  // the host's own word for write

FILE* fileOf(WMPStream* stream) { return stream ? stream->state.file.pFile : nullptr; }

ERR closeHook(WMPStream** stream) { return closeFileStream(stream); }

// True only once a read has run into the end: after reading exactly 10 of 10 bytes it is still 0.
// A stream without a file counts as ended, so a loop that reads until the end stops.
Bool eosHook(WMPStream* stream) {
  FILE* f = fileOf(stream);
  return f == nullptr || std::feof(f) ? 1 : 0;
}

ERR readHook(WMPStream* stream, void* buffer, size_t n) { return readFileStream(stream, buffer, n); }

ERR writeHook(WMPStream* stream, const void* data, size_t n) { return writeFileStream(stream, data, n); }

ERR setPosHook(WMPStream* stream, size_t offset) { return setFileStreamPos(stream, offset); }

ERR getPosHook(WMPStream* stream, size_t* position) { return getFileStreamPos(stream, position); }

}  // namespace

int32_t openFileStream(const char* path, uint32_t mode, WMPStream** stream) {
  if (stream) *stream = nullptr;
  if (mode == kOpenRead) return openFileStream(path, "rb", stream);
  if (mode == kOpenWrite || mode == kOpenWriteAlt) return openFileStream(path, "wb", stream);
  return IF_CANNOT_OPEN;
}

int32_t openFileStream(const char* path, const char* fopenMode, WMPStream** stream) {
  if (stream == nullptr) return IF_CANNOT_OPEN;
  *stream = nullptr;
  if (path == nullptr) return IF_CANNOT_OPEN;
  // Allocated before fopen, so running out of memory cannot leave a file already emptied by "wb".
  WMPStream* s = new (std::nothrow) WMPStream{};
  if (s == nullptr) return IF_CANNOT_OPEN;
  FILE* f = std::fopen(path, fopenMode ? fopenMode : "rb");
  if (f == nullptr) {
    delete s;
    return IF_CANNOT_OPEN;
  }
  s->state.file.pFile = f;
  s->fMem = 0;
  s->Close = closeHook;
  s->EOS = eosHook;
  s->Read = readHook;
  s->Write = writeHook;
  s->SetPos = setPosHook;
  s->GetPos = getPosHook;
  *stream = s;
  return IF_OK;
}

int32_t closeFileStream(WMPStream** stream) {
  if (stream == nullptr || *stream == nullptr) return IF_OK;
  FILE* f = fileOf(*stream);
  // fclose writes out what is still buffered, so an earlier write that returned IF_OK can fail
  // here.
  int rc = f ? std::fclose(f) : 0;
  delete *stream;
  *stream = nullptr;
  return rc == 0 ? IF_OK : IF_FILE_IO;
}

int32_t readFileStream(WMPStream* stream, void* buffer, size_t n) {
  FILE* f = fileOf(stream);
  if (f == nullptr || (buffer == nullptr && n != 0)) return IF_FILE_IO;
  // With an element size of 1 the result counts bytes; a short read is an error although its bytes
  // are already in buffer and the position has moved.
  return std::fread(buffer, 1, n, f) == n ? IF_OK : IF_FILE_IO;
}

int32_t writeFileStream(WMPStream* stream, const void* data, size_t n) {
  FILE* f = fileOf(stream);
  if (f == nullptr || (data == nullptr && n != 0)) return IF_FILE_IO;
  return std::fwrite(data, 1, n, f) == n ? IF_OK : IF_FILE_IO;
}

int32_t getFileStreamPos(WMPStream* stream, size_t* position) {
  FILE* f = fileOf(stream);
  if (f == nullptr || position == nullptr) return IF_FILE_IO;
  off_t at = ftello(f);
  if (at < 0) return IF_FILE_IO;
  *position = static_cast<size_t>(at);
  return IF_OK;
}

int32_t setFileStreamPos(WMPStream* stream, size_t offset) {
  FILE* f = fileOf(stream);
  // A larger offset would turn negative as off_t: SIZE_MAX would become -1.
  if (f == nullptr || offset > static_cast<size_t>(INT64_MAX)) return IF_FILE_IO;
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 ? IF_OK : IF_FILE_IO;
}

int32_t flushFileStream(WMPStream* stream) {
  FILE* f = fileOf(stream);
  return f != nullptr && std::fflush(f) == 0 ? IF_OK : IF_FILE_IO;
}

int32_t getFileStreamSize(WMPStream* stream, size_t* size) {
  FILE* f = fileOf(stream);
  struct stat st {};
  // fstat does not count bytes still in the stdio buffer; flush first when writing.
  if (f == nullptr || size == nullptr || fstat(fileno(f), &st) != 0 || st.st_size < 0) return IF_FILE_IO;
  *size = static_cast<size_t>(st.st_size);
  return IF_OK;
}

int fileStreamDescriptor(WMPStream* stream) {
  // The FILE keeps ownership of the descriptor, so callers must not close it.
  FILE* f = fileOf(stream);
  return f ? fileno(f) : -1;
}

}  // namespace lx
