/*
 * Loads a bitmap file into a movable memory block and turns such a block into a device bitmap.
 * Loading drops the 14-byte file header and hands the block over only when the sizes the DIB
 * states fit in what was read. The header helpers work on the raw bytes and pick field offsets by
 * whether the first word is the core header size; loading and outside callers share them.
 * Conversion takes over the caller's block and frees it unless another lock is still held.
 */
#include "dib_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "link_services.h"
#include "platform/dib_image.h"
#include "platform/unicode_text.h"
#include "source/OBJECTS/le_coding.h"

namespace {

constexpr size_t kReadPiece = 32768;
constexpr uint32_t kPaletteVersion = 0x300;

// Closes the descriptor on whichever return LoadDibFile takes; -1, which a failed open also gives,
// is left alone.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// A read may give fewer bytes than asked, so the loop moves on by what came: 40000 bytes take at
// least two reads, 32768 and 7232. An interrupted read is tried again; end of file before the last
// byte fails.
bool readFully(int fd, uint8_t* into, size_t bytes) {
  while (bytes > 0) {
    ssize_t n = read(fd, into, bytes < kReadPiece ? bytes : kReadPiece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    into += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

bool coreHeader(const uint8_t* dib) { return lx::getU32(dib) == lx::kDibCoreHeader; }
// The core header's width and height have 16 bits each, so its bit count lies at byte 10 instead
// of 14.
uint16_t bitCount(const uint8_t* dib) { return lx::getU16(dib + (coreHeader(dib) ? 10 : 14)); }

// Whether the sizes the DIB's header gives fit in the bytes after the file
// header.
bool dibFits(const uint8_t* dib, size_t length, size_t rowsAt) {
  uint32_t headerSize = DibHeaderSize(dib);
  if (headerSize != lx::kDibCoreHeader && headerSize < 16) return false;
  if (headerSize > length || rowsAt < headerSize || rowsAt > length) return false;
  uint64_t height;
  if (coreHeader(dib)) {
    height = lx::getU16(dib + 6);
  } else {
    // A negative height marks rows stored top down and counts by its magnitude; 64 bits let -2^31
    // be negated.
    int64_t h = lx::getI32(dib + 8);
    height = static_cast<uint64_t>(h < 0 ? -h : h);
    // A header too short to hold this field counts as uncompressed.
    uint32_t compression = headerSize >= 20 ? lx::getU32(dib + 16) : 0;
    if (compression != 0) {
      // Compressed rows: the header's image size is what must be there.
      uint32_t imageBytes = headerSize >= 24 ? lx::getU32(dib + 20) : 0;
      return imageBytes <= length - rowsAt;
    }
  }
  uint64_t rows = static_cast<uint64_t>(DibRowBytes(dib)) * height;
  return rows <= length - rowsAt;
}

}  // namespace

uint32_t DibHeaderSize(const uint8_t* dib) { return lx::getU32(dib); }

uint32_t DibColorCount(const uint8_t* dib) {
  // The count at byte 32 exists only when the header has at least 36 bytes.
  if (!coreHeader(dib) && DibHeaderSize(dib) >= 36) {
    uint32_t used = lx::getU32(dib + 32);
    if (used) return used;
  }
  switch (bitCount(dib)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

size_t DibColorTableBytes(const uint8_t* dib) {
  return static_cast<size_t>(DibColorCount(dib)) * (coreHeader(dib) ? 3 : 4);
}

size_t DibRowBytes(const uint8_t* dib) {
  uint64_t width, planes;
  if (coreHeader(dib)) {
    width = lx::getU16(dib + 4);
    planes = lx::getU16(dib + 8);
  } else {
    int64_t w = lx::getI32(dib + 4);
    width = static_cast<uint64_t>(w < 0 ? 0 : w);
    planes = lx::getU16(dib + 12);
  }
  // Rows are padded to 4 bytes: 9 pixels of 4 bits give 36 + 31 = 67, 67 / 32 = 2, so 8 bytes.
  return static_cast<size_t>((bitCount(dib) * width * planes + 31) / 32 * 4);
}

const uint8_t* DibBitsOf(const uint8_t* dib) { return dib + DibHeaderSize(dib) + DibColorTableBytes(dib); }

lx::HGLOBAL LoadDibFile(const char16_t* path) {
  if (!path || !*path) return nullptr;
  Fd file;
  file.fd = open(lx::utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  size_t fileSize = static_cast<size_t>(st.st_size);
  uint8_t header[kBitmapFileHeader];
  // The 4 bytes past the file header let dibFits read the info header's size word.
  if (fileSize < kBitmapFileHeader + 4 || !readFully(file.fd, header, sizeof header)) return nullptr;
  if (header[0] != 'B' || header[1] != 'M') return nullptr;
  uint32_t declared = lx::getU32(header + 2);
  uint32_t rowsAt = lx::getU32(header + 10);
  // A row offset below 14 would wrap in the subtraction passed to dibFits.
  if (declared > fileSize || rowsAt < kBitmapFileHeader) return nullptr;

  size_t length = fileSize - kBitmapFileHeader;
  lx::HGLOBAL block = lx::GlobalAlloc(lx::GMEM_MOVEABLE, length);
  if (!block) return nullptr;
  auto* dib = static_cast<uint8_t*>(lx::GlobalLock(block));
  // The order matters: dibFits may look at the bytes only once they have been read.
  bool ok = dib && readFully(file.fd, dib, length) && dibFits(dib, length, rowsAt - kBitmapFileHeader);
  lx::GlobalUnlock(block);
  if (ok) return block;
  lx::GlobalFree(block);
  return nullptr;
}

lx::HBITMAP DibToBitmap(lx::HGLOBAL block) {
  auto* dib = static_cast<const uint8_t*>(lx::GlobalLock(block));
  if (!dib) return nullptr;
  size_t length = lx::GlobalSize(block);
  lx::HBITMAP bitmap = nullptr;
  lx::DibLayout layout;
  if (lx::readDibLayout(dib, length, false, &layout)) {
    // The desktop shows every colour, so the realised palette leaves the
    // table's colours as they are; it is still made the host's way.
    void* palette = layout.colourCount ? HostMemAlloc(4 + 4 * layout.colourCount) : nullptr;
    // Version and count take 4 bytes and each colour 4 more, so 3 colours need 16. Without this
    // memory the bitmap is still made.
    if (palette) {
      auto* p = static_cast<uint8_t*>(palette);
      lx::putU16(p, kPaletteVersion);
      lx::putU16(p + 2, static_cast<uint16_t>(layout.colourCount));
      for (uint32_t i = 0; i < layout.colourCount; ++i) {
        const uint8_t* c = dib + layout.headerSize + static_cast<size_t>(i) * layout.colourBytes;
        uint8_t* e = p + 4 + 4 * static_cast<size_t>(i);
        // The DIB stores blue, green, red; a palette entry starts with red.
        e[0] = c[2];
        e[1] = c[1];
        e[2] = c[0];
        e[3] = 0;
      }
    }
    lx::RgbaImage image;
    if (lx::dibToRgba(dib, length, &image)) bitmap = lx::createBitmap(std::move(image));
    if (palette) HostMemFree(palette);
  }
  // GlobalUnlock gives zero once no lock remains. This also runs when the DIB could not be read,
  // so the caller must not free the block again after its last lock is gone.
  if (!lx::GlobalUnlock(block)) lx::GlobalFree(block);
  return bitmap;
}
