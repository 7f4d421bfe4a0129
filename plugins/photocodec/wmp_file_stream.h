// The filter's own file stream: the codec's stream object over a stdio file.
// Every stream the filter gives the codec is made here, so that every read,
// write and seek of the codec goes through these functions and their codes.
#pragma once

#include <cstddef>
#include <cstdint>

struct WMPStream;

namespace lx {

// Fills *stream with a new stream over path; the codec's Close (or
// closeFileStream) closes the file and frees the object.
//   mode: the codec's read mode (0, also "none") gives "rb"; its write mode
//   (1) or 257 gives "wb"; any other number is refused.
// Returns 0, or -4 when the file cannot be opened (then *stream is null).
int32_t openFileStream(const char* path, uint32_t mode, WMPStream** stream);

// The same with a stdio mode text; nullptr means "rb", any other text is
// used unchanged.
int32_t openFileStream(const char* path, const char* fopenMode, WMPStream** stream);

// Closes the file, frees the stream and clears *stream; -102 when closing
// failed (the stream is freed all the same). A null *stream is a no-op.
int32_t closeFileStream(WMPStream** stream);

// The stream's transfer functions, as the codec calls them.
int32_t readFileStream(WMPStream* stream, void* buffer, size_t n);       // exactly n, or -102
int32_t writeFileStream(WMPStream* stream, const void* data, size_t n);  // exactly n, or -102
int32_t getFileStreamPos(WMPStream* stream, size_t* position);           // 0, or -102
int32_t setFileStreamPos(WMPStream* stream, size_t offset);              // from the start; -102

// Hands what the stream buffers to the file; 0, or -102.
int32_t flushFileStream(WMPStream* stream);

// The length of the file under the stream; 0, or -102.
int32_t getFileStreamSize(WMPStream* stream, size_t* size);

// The descriptor of the file under the stream, or -1.
int fileStreamDescriptor(WMPStream* stream);

}  // namespace lx
