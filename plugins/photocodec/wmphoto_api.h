// CWMPhotoAPI: the HD Photo filter object behind every handle. A read object
// checks the file's headers before the codec opens it, decodes a whole page
// into memory, in a child process so that a fault of the codec on damaged
// data never ends the host, and hands it out line by line, top line first;
// a write object gathers lines, bottom line first, and encodes them at once
// when the last one arrives. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plugins/photocodec/image_api.h"
#include "plugins/photocodec/shared_page.h"

struct tagPKCodecFactory;
struct tagPKImageDecode;
struct tagPKImageEncode;

namespace lx {

// The largest page the filter holds in memory: the host receives its size
// as an int32.
constexpr int64_t kMaxImageBytes = INT32_MAX;

// Bytes of one line of width pixels of bitsPerUnit bits as the filter moves
// it: whole bytes per pixel, bits packed for a 1-bit depth. halved halves
// that, but never below realBits bits per pixel. 0 when width or bits are
// not positive or the result does not fit an int32.
int32_t lineBytes(int32_t width, uint32_t bitsPerUnit, bool halved = false, uint32_t realBits = 0);

// The same packed: (width x bits + 7) / 8, the least a line can hold.
int32_t packedLineBytes(int32_t width, uint32_t bits);

// bytesPerLine x height without overflow; -1 when either is not positive or
// the product passes kMaxImageBytes.
int64_t imageBytes(int32_t bytesPerLine, int32_t height);

}  // namespace lx

class CWMPhotoAPI : public CImageAPI {
 public:
  CWMPhotoAPI();
  ~CWMPhotoAPI() override;  // releases whatever is still open

  int32_t GetFileTypeDesc(char* buffer) override;  // "Windows Media Photo", 20 bytes
  int32_t SetFile(const char* path) override;      // 0, -4 (cannot open) or -1
  int32_t CloseFile() override;
  int32_t GetPageCount(int32_t* count) override;
  int32_t GetPageInfo(int32_t page, IF_PageInfo* info) override;
  int32_t LoadPage(int32_t page, IF_PageInfo* info, uint8_t** buffer, int32_t* size) override;
  int32_t LoadHeader(int32_t page, IF_PageInfo* info) override;
  int32_t LoadLine(uint8_t* line) override;      // -8 after the last line
  int32_t GetPalette(void* palette) override;    // -9: no palettes
  int32_t StartSave(const char* path) override;  // 0, -4 (cannot create) or -1
  int32_t CloseSave() override;                  // 0, or -102 when the file was not written out
  int32_t Save(const IF_PageInfo* info, const uint8_t* pixels) override;
  int32_t SaveHeader(const IF_PageInfo* info) override;
  int32_t SaveLine(const uint8_t* line) override;  // -8 after the last line

  bool writing() const { return m_write; }
  bool reading() const { return m_read; }
  int32_t id() const { return m_id; }

 private:
  int32_t openDecoder();  // a fresh decoder over m_path
  void releaseFactoryIfIdle();

  bool m_write = false;                    // StartSave was called
  bool m_read = false;                     // SetFile was called
  int32_t m_id;                            // from a process-wide counter, 1 first
  int32_t m_currentLine = 0;               // next line to hand out or take in
  tagPKCodecFactory* m_factory = nullptr;  // the codec's factory
  tagPKImageDecode* m_decoder = nullptr;   // owns the read stream
  tagPKImageEncode* m_encoder = nullptr;   // owns the write stream
  int32_t m_bytesPerLine = 0;              // of the page described last
  std::unique_ptr<uint8_t[]> m_image;      // lines gathered to save
  int32_t m_currentPage = 0;               // page selected last
  int32_t m_width = 0;                     // of the decoded page or the page to save
  int32_t m_height = 0;                    // of m_page, or of the page to save; 0: none
  std::string m_path;                      // of the file being read
  std::unique_ptr<lx::SharedPage> m_page;  // the decoded page
  bool m_written = false;                  // the encoder has written its page
};
