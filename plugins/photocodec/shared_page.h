// SharedPage: a decoded page in memory shared with the child process that
// decodes it. The codec can still fault on a damaged bit stream behind
// sound headers; decoding in a forked child keeps such a fault, or a decode
// that never ends, away from the host, which only sees an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace lx {

class SharedPage {
 public:
  // A zeroed page of bytes; null when the memory cannot be had.
  static std::unique_ptr<SharedPage> create(size_t bytes);
  ~SharedPage();
  SharedPage(const SharedPage&) = delete;
  SharedPage& operator=(const SharedPage&) = delete;

  uint8_t* pixels() const { return m_pixels; }
  size_t size() const { return m_size; }

  // Runs decode(pixels()) in a forked child and waits for it, killing it
  // after timeLimitMs. 0 when decode returned true and the child ended by
  // itself; -1 when decode failed, the child died or was killed, or no
  // child could be started. sharedFd (or -1) is a descriptor whose file
  // position the child may move: it is put back as it was. The child gives
  // back nothing but the pixels.
  int32_t decodeInChild(const std::function<bool(uint8_t*)>& decode, int32_t timeLimitMs, int sharedFd);

 private:
  SharedPage(void* mapping, size_t mappingBytes, size_t bytes);

  void* m_mapping;  // owned: the status word, then the pixels
  size_t m_mappingBytes;
  uint8_t* m_pixels;  // inside m_mapping
  size_t m_size;      // bytes of pixels
};

// The time a child may take to decode a page of bytes: ample for a sound
// file at the codec's slowest, so that only a decode that never ends is cut.
int32_t pageTimeLimitMs(size_t bytes);

}  // namespace lx
