// The headers of an HD Photo file, as they are checked here (integers
// little-endian):
//
//   offset  size  field
//        0     2  "II"
//        2     1  0xBC
//        3     1  version: 0 or 1
//        4     4  offset of the directory
//
//   directory  u16 count (1..0xFFFE), count entries of 12 bytes, u32 next
//   entry      u16 tag, u16 type (1..12), u32 count, u32 value: the value
//              holds the data itself when count x the type's size is at
//              most 4 bytes, else the offset of the data. Every tag once.
//
//   tag              shape                     rule
//   0xBC01           BYTE x 16                 a pixel format the codec knows; required
//   0xBC02           one integer               orientation 0..7
//   0xBC80, 0xBC81   one integer               width, height: not 0
//   0xBC82, 0xBC83   FLOAT x 1                 resolutions
//   0xBCC0, 0xBCC1   one integer each          image offset and bytes; required
//   0xBCC2, 0xBCC3   one integer each          alpha offset and bytes; both or neither;
//                                              the bytes may run past the file's end
//   0xBC03, 0xBC04, 0xBCC4, 0xBCC5  one integer
//   0x8769, 0x8825   LONG x 1                  EXIF, GPS: a directory of the same shape
//                                              whose 0x8769, 0x8825, 0xA005 lead further
//   texts (kTextTags) ASCII, ending in NUL;    caption 0x9C9B BYTE or UNDEFINED,
//                                              ending in a NUL UTF-16 unit;
//   ratings 0x4746, 0x4749 SHORT x 1;          page number 0x0129 SHORT x 2
//
//   image header, at the image offset; bit fields from the most significant:
//     "WMPHOTO\0"
//     version 4 (1), sub-version 4 (0, 1 or 9)
//     tiling 1, frequency order 1, orientation 3, index table 1, overlap 2 (0..2)
//     short header 1, long words 1, window 1, trim flexbits 1, reserved 1,
//       red-blue 1, premultiplied 1, alpha plane 1
//     output colour 4 (0..8), output depth 4 (0..4, 6..10 or 15 for 1 bit)
//     width - 1, height - 1: 16 bits each in a short header, else 32
//     tiling: columns - 1 12, rows - 1 12; then the width of every column but
//       the last and the height of every row but the last, in macroblocks of
//       16 pixels: 8 bits each in a short header, else 16
//     window: top 6, left 6, bottom 6, right 6
//     to a byte, then the image plane header, and one more for the alpha
//     plane when its flag is set
//   image plane header:
//     internal colour 3 (0..4, 6), scaled 1, bands 4 (0..3)
//     colour fields: 8 bits for 4:2:0, 4:2:2 and 4:4:4; n channels - 1 4, 4
//     depth fields: 8 bits for 16, 16S, 32, 32S; 16 bits for 32F
//     quantisers of DC, low and high pass (readPlaneHeader), to a byte
//   A separate alpha plane is a whole image header of its own, one grey
//   plane of the image's size.
#include "plugins/photocodec/hd_photo_header.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <vector>

#include "OBJECTS/le_coding.h"
#include "plugins/photocodec/if_types.h"
#include "plugins/photocodec/jxr_glue.h"
#include "plugins/photocodec/wmp_file_stream.h"

namespace lx {

namespace {

constexpr uint8_t kHdPhotoMark = 0xBC;
constexpr uint32_t kDirectoryEntryBytes = 12;
// Directories the EXIF and GPS links may chain, the main one not counted.
constexpr int kMaxSubDirectoryDepth = 4;
// The longest image header: a long one with 4096 x 4096 tiles and two
// plane headers of 16 channels fits well within this.
constexpr uint32_t kMaxImageHeaderBytes = 20 * 1024;
constexpr uint32_t kOrientations = 8;

constexpr uint8_t kTypeSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
constexpr uint16_t kTypeByte = 1, kTypeAscii = 2, kTypeShort = 3, kTypeLong = 4, kTypeUndefined = 7, kTypeFloat = 11;

constexpr uint16_t kTextTags[] = {WMP_tagDocumentName, WMP_tagImageDescription, WMP_tagCameraMake, WMP_tagCameraModel,
                                  WMP_tagPageName,     WMP_tagSoftware,         WMP_tagDateTime,   WMP_tagArtist,
                                  WMP_tagHostComputer, WMP_tagCopyright};

// Codec values of the image header.
constexpr uint32_t kCodecVersion = 1;
constexpr uint32_t kSubVersions[] = {0, 1, 9};
constexpr uint32_t kOverlapReserved = 3;
constexpr uint32_t kDepth1BlackIsForeground = 15;
constexpr uint32_t kMacroblock = 16;
constexpr uint32_t kInternalReserved = 5;
constexpr uint32_t kBandsDcOnly = 3, kBandsNoHighpass = 2;

// One entry of a directory, with the size of its data.
struct Entry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t value = 0;
  uint64_t bytes = 0;  // count x the type's size
};

// Reads from the stream at given offsets, never past the file's end.
class FileBytes {
 public:
  explicit FileBytes(WMPStream* stream) : m_stream(stream) {
    size_t size = 0;
    if (getFileStreamSize(stream, &size) == IF_OK) m_size = size;
  }
  uint64_t size() const { return m_size; }
  bool within(uint64_t offset, uint64_t n) const { return offset <= m_size && n <= m_size - offset; }
  bool read(uint64_t offset, void* out, size_t n) {
    return within(offset, n) && m_stream->SetPos(m_stream, static_cast<size_t>(offset)) == IF_OK &&
           m_stream->Read(m_stream, out, n) == IF_OK;
  }
  bool read(uint64_t offset, size_t n, std::vector<uint8_t>* out) {
    if (!within(offset, n)) return false;
    out->resize(n);
    return read(offset, out->data(), n);
  }

 private:
  WMPStream* m_stream;  // borrowed
  uint64_t m_size = 0;  // of the file; 0 when it cannot be told
};

// Bits of a buffer, the most significant of each byte first. Reading past
// the end marks the reader failed and gives 0.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : m_data(data), m_bits(static_cast<uint64_t>(size) * 8) {}
  uint32_t read(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (m_at >= m_bits) {
        m_failed = true;
        return 0;
      }
      v = (v << 1) | ((m_data[m_at / 8] >> (7 - m_at % 8)) & 1u);
      ++m_at;
    }
    return v;
  }
  void toByte() { m_at = (m_at + 7) / 8 * 8; }
  bool failed() const { return m_failed || m_at > m_bits; }

 private:
  const uint8_t* m_data;  // borrowed
  uint64_t m_bits;        // bits in the buffer
  uint64_t m_at = 0;      // next bit
  bool m_failed = false;
};

// The fields of one image header the checks compare.
struct ImageFields {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t outputColour = 0;
  uint32_t outputDepth = 0;  // 15 (1 bit) given as 0
  bool alphaPlane = false;
};

bool isIntegerType(uint16_t type) { return type == kTypeByte || type == kTypeShort || type == kTypeLong; }

bool oneInteger(const Entry& e) { return e.count == 1 && isIntegerType(e.type); }

// The value of an entry of one integer, into *field, noting it was there.
bool takeInteger(const Entry& e, uint32_t* field, bool* present) {
  if (!oneInteger(e)) return false;
  *field = e.value;
  *present = true;
  return true;
}

// The entry's data bytes: inline in the value, else read from the file.
bool entryData(const Entry& e, FileBytes& file, std::vector<uint8_t>* out) {
  if (e.bytes <= 4) {
    uint8_t inline_[4];
    putU32(inline_, e.value);
    out->assign(inline_, inline_ + e.bytes);
    return true;
  }
  return file.read(e.value, static_cast<size_t>(e.bytes), out);
}

// Reads count entries at offset; the data of each must lie in the file.
bool readEntries(FileBytes& file, uint64_t offset, std::vector<Entry>* entries) {
  uint8_t countBytes[2];
  if (!file.read(offset, countBytes, 2)) return false;
  uint16_t count = getU16(countBytes);
  std::vector<uint8_t> raw;
  if (!file.read(offset + 2, static_cast<size_t>(count) * kDirectoryEntryBytes + 4, &raw)) return false;
  entries->clear();
  std::set<uint16_t> seen;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* p = raw.data() + static_cast<size_t>(i) * kDirectoryEntryBytes;
    Entry e{getU16(p), getU16(p + 2), getU32(p + 4), getU32(p + 8), 0};
    if (e.type == 0 || e.type >= sizeof kTypeSize) return false;
    e.bytes = static_cast<uint64_t>(e.count) * kTypeSize[e.type];
    // The codec allocates count + 1 in 32 bits for texts.
    if (e.bytes >= UINT32_MAX) return false;
    if (e.bytes > 4 && !file.within(e.value, e.bytes)) return false;
    if (!seen.insert(e.tag).second) return false;
    entries->push_back(e);
  }
  return true;
}

bool isPointerTag(uint16_t tag) {
  return tag == WMP_tagEXIFMetadata || tag == WMP_tagGPSInfoMetadata || tag == WMP_tagInteroperabilityIFD;
}

// A directory an EXIF or GPS link leads to, and those it leads to: each
// within the file, none twice, none deeper than the codec's walk can take.
bool checkSubDirectory(FileBytes& file, uint32_t offset, int depth, std::set<uint32_t>* visited) {
  if (depth > kMaxSubDirectoryDepth || !visited->insert(offset).second) return false;
  std::vector<Entry> entries;
  if (!readEntries(file, offset, &entries)) return false;
  for (const Entry& e : entries) {
    if (isPointerTag(e.tag) && !checkSubDirectory(file, e.value, depth + 1, visited)) return false;
  }
  return true;
}

// The descriptive tags the codec reads into values of one fixed kind.
bool checkDescriptive(const Entry& e, FileBytes& file, bool* known) {
  *known = true;
  std::vector<uint8_t> data;
  for (uint16_t tag : kTextTags) {
    if (e.tag != tag) continue;
    return e.type == kTypeAscii && e.count >= 1 && entryData(e, file, &data) && data.back() == 0;
  }
  switch (e.tag) {
    case WMP_tagCaption:
      return (e.type == kTypeByte || e.type == kTypeUndefined) && e.count >= 2 && e.count % 2 == 0 &&
             entryData(e, file, &data) && data[data.size() - 1] == 0 && data[data.size() - 2] == 0;
    case WMP_tagRatingStars:
    case WMP_tagRatingValue: return e.type == kTypeShort && e.count == 1;
    case WMP_tagPageNumber: return e.type == kTypeShort && e.count == 2;
    default: *known = false; return true;
  }
}

// Reads the quantiser of one band: a channel mode for two channels or
// more, then one, two or one per channel 8-bit indexes.
void readQuantiser(BitReader& bits, uint32_t channels) {
  uint32_t mode = channels >= 2 ? bits.read(2) : 0;
  bits.read(8);
  if (mode == 1) {
    bits.read(8);
  } else if (mode > 1) {
    for (uint32_t c = 1; c < channels; ++c) bits.read(8);
  }
}

// One image plane header; alpha when it describes the alpha plane.
bool readPlaneHeader(BitReader& bits, uint32_t outputDepth, bool alpha) {
  uint32_t internal = bits.read(3);
  bits.read(1);  // scaled arithmetic
  uint32_t bands = bits.read(4);
  if (internal == kInternalReserved || internal > NCOMPONENT || bands > kBandsDcOnly) return false;
  if (alpha && internal != Y_ONLY) return false;
  uint32_t channels = 1;
  switch (internal) {
    case YUV_420:
    case YUV_422:
    case YUV_444:
      channels = 3;
      bits.read(8);  // chroma centring
      break;
    case CMYK: channels = 4; break;
    case NCOMPONENT:
      channels = bits.read(4) + 1;
      bits.read(4);
      break;
    default: break;
  }
  switch (outputDepth) {
    case BD_16:
    case BD_16S:
    case BD_32:
    case BD_32S:
      bits.read(8);  // shift
      break;
    case BD_32F:
      bits.read(16);  // mantissa length and exponent bias
      break;
    default: break;
  }
  // Each band has its own quantiser or takes the one before; the low pass
  // band at least must be set on its own, as the codec requires.
  bool ownLowpass = false, ownHighpass = false;
  if (bits.read(1) == 1) readQuantiser(bits, channels);
  if (bands != kBandsDcOnly) {
    if (bits.read(1) == 0) {
      ownLowpass = true;
      if (bits.read(1) == 1) readQuantiser(bits, channels);
    }
    if (bands != kBandsNoHighpass && bits.read(1) == 0) {
      ownHighpass = true;
      if (bits.read(1) == 1) readQuantiser(bits, channels);
    }
  }
  if (bands == kBandsDcOnly) ownLowpass = true;
  if (bands == kBandsNoHighpass) ownHighpass = true;
  bits.toByte();
  return (ownLowpass || ownHighpass) && !bits.failed();
}

// The image header and its plane headers at offset, bytes long; alphaImage
// for a separate alpha plane, which is one grey plane.
bool readImageHeader(FileBytes& file, uint32_t offset, uint32_t bytes, bool alphaImage, ImageFields* out) {
  std::vector<uint8_t> buf;
  if (!file.read(offset, bytes < kMaxImageHeaderBytes ? bytes : kMaxImageHeaderBytes, &buf)) return false;
  static const char kSignature[8] = {'W', 'M', 'P', 'H', 'O', 'T', 'O', '\0'};
  if (buf.size() < sizeof kSignature || std::memcmp(buf.data(), kSignature, sizeof kSignature) != 0) return false;
  BitReader bits(buf.data() + sizeof kSignature, buf.size() - sizeof kSignature);

  if (bits.read(4) != kCodecVersion) return false;
  uint32_t subVersion = bits.read(4);
  if (std::find(std::begin(kSubVersions), std::end(kSubVersions), subVersion) == std::end(kSubVersions)) return false;
  bool tiling = bits.read(1);
  bool frequencyOrder = bits.read(1);
  bits.read(3);  // orientation, overridden by the container's
  bool indexTable = bits.read(1);
  if (bits.read(2) == kOverlapReserved) return false;
  bool shortHeader = bits.read(1);
  bits.read(1);  // long words
  bool window = bits.read(1);
  bits.read(4);  // trim flexbits, reserved, red-blue, premultiplied
  out->alphaPlane = bits.read(1);
  out->outputColour = bits.read(4);
  out->outputDepth = bits.read(4);
  if (out->outputColour >= CFT_MAX) return false;
  if (out->outputDepth == kDepth1BlackIsForeground) out->outputDepth = BD_1;
  if (out->outputDepth == BD_32 || out->outputDepth >= BDB_MAX) return false;

  int sizeBits = shortHeader ? 16 : 32;
  uint64_t width = static_cast<uint64_t>(bits.read(sizeBits)) + 1;
  uint64_t height = static_cast<uint64_t>(bits.read(sizeBits)) + 1;
  uint32_t columns = 1, rows = 1;
  if (tiling) {
    columns = bits.read(12) + 1;
    rows = bits.read(12) + 1;
  }
  // Several tiles or frequency order need the index table to be found.
  if (!indexTable && (frequencyOrder || columns > 1 || rows > 1)) return false;
  int tileBits = shortHeader ? 8 : 16;
  uint64_t tileColumnsUsed = 0, tileRowsUsed = 0;
  for (uint32_t i = 1; i < columns; ++i) {
    uint32_t w = bits.read(tileBits);
    if (w == 0) return false;
    tileColumnsUsed += w;
  }
  for (uint32_t i = 1; i < rows; ++i) {
    uint32_t h = bits.read(tileBits);
    if (h == 0) return false;
    tileRowsUsed += h;
  }
  uint64_t top = 0, left = 0, bottom = 0, right = 0;
  if (window) {
    top = bits.read(6);
    left = bits.read(6);
    bottom = bits.read(6);
    right = bits.read(6);
  } else {
    right = (kMacroblock - width % kMacroblock) % kMacroblock;
    bottom = (kMacroblock - height % kMacroblock) % kMacroblock;
  }
  // The last tile keeps at least one macroblock.
  uint64_t mbColumns = (width + left + right + kMacroblock - 1) / kMacroblock;
  uint64_t mbRows = (height + top + bottom + kMacroblock - 1) / kMacroblock;
  if (tileColumnsUsed >= mbColumns || tileRowsUsed >= mbRows) return false;
  // A window that leaves the coded area unaligned is read the codec's way:
  // only as margins cut from the right and bottom of an aligned image.
  if ((width + left + right) % kMacroblock != 0 || (height + top + bottom) % kMacroblock != 0) {
    if (width % kMacroblock != 0 || height % kMacroblock != 0 || left != 0 || top != 0) return false;
    if (width <= right || height <= bottom) return false;
    width -= right;
    height -= bottom;
  }
  out->width = static_cast<uint32_t>(width);
  out->height = static_cast<uint32_t>(height);
  if (alphaImage && (out->alphaPlane || out->outputColour != Y_ONLY)) return false;
  bits.toByte();
  if (!readPlaneHeader(bits, out->outputDepth, alphaImage)) return false;
  if (out->alphaPlane && !readPlaneHeader(bits, out->outputDepth, true)) return false;
  return !bits.failed();
}

bool checkFile(FileBytes& file, HdPhotoHeader* header) {
  uint8_t head[8];
  if (file.size() >= (uint64_t{1} << 32) || !file.read(0, head, sizeof head)) return false;
  if (head[0] != 'I' || head[1] != 'I' || head[2] != kHdPhotoMark || head[3] > 1) return false;
  uint32_t directory = getU32(head + 4);
  if (directory < sizeof head) return false;
  std::vector<Entry> entries;
  if (!readEntries(file, directory, &entries) || entries.empty() || entries.size() == 0xFFFF) return false;

  bool hasFormat = false, hasImageOffset = false, hasImageBytes = false;
  bool hasAlphaOffset = false, hasAlphaBytes = false;
  std::set<uint32_t> visited;
  for (const Entry& e : entries) {
    bool known = false;
    if (!checkDescriptive(e, file, &known)) return false;
    if (known) continue;
    switch (e.tag) {
      case WMP_tagPixelFormat: {
        std::vector<uint8_t> guid;
        if (e.type != kTypeByte || e.count != sizeof header->pixelFormat || !entryData(e, file, &guid)) return false;
        std::memcpy(header->pixelFormat, guid.data(), guid.size());
        hasFormat = true;
        break;
      }
      case WMP_tagTransformation:
        if (!oneInteger(e) || e.value >= kOrientations) return false;
        break;
      case WMP_tagImageWidth:
      case WMP_tagImageHeight:
        if (!oneInteger(e) || e.value == 0) return false;
        break;
      case WMP_tagWidthResolution:
      case WMP_tagHeightResolution:
        if (e.type != kTypeFloat || e.count != 1) return false;
        break;
      case WMP_tagImageOffset:
        if (!takeInteger(e, &header->imageOffset, &hasImageOffset)) return false;
        break;
      case WMP_tagImageByteCount:
        if (!takeInteger(e, &header->imageBytes, &hasImageBytes)) return false;
        break;
      case WMP_tagAlphaOffset:
        if (!takeInteger(e, &header->alphaOffset, &hasAlphaOffset)) return false;
        break;
      case WMP_tagAlphaByteCount:
        if (!takeInteger(e, &header->alphaBytes, &hasAlphaBytes)) return false;
        break;
      case WMP_tagCompression:
      case WMP_tagImageType:
      case WMP_tagImageDataDiscard:
      case WMP_tagAlphaDataDiscard:
        if (!oneInteger(e)) return false;
        break;
      case WMP_tagEXIFMetadata:
      case WMP_tagGPSInfoMetadata:
        if (e.type != kTypeLong || e.count != 1 || !checkSubDirectory(file, e.value, 1, &visited)) return false;
        break;
      default: break;  // read by no one, or kept as bytes of its own size
    }
  }
  if (!hasFormat || !hasImageOffset || !hasImageBytes || hasAlphaOffset != hasAlphaBytes) return false;
  if (header->imageBytes == 0 || header->imageOffset < sizeof head ||
      !file.within(header->imageOffset, header->imageBytes))
    return false;

  PKPixelFormatGUID format;
  std::memcpy(&format, header->pixelFormat, sizeof format);
  PKPixelInfo pixel{};
  pixel.pGUIDPixFmt = &format;
  if (Failed(PixelFormatLookup(&pixel, LOOKUP_FORWARD))) return false;

  ImageFields image;
  if (!readImageHeader(file, header->imageOffset, header->imageBytes, false, &image)) return false;
  // The codec lays out the pixels by the container's format and decodes by
  // the image header's: the two must agree, or it writes past the lines.
  if (image.outputColour != static_cast<uint32_t>(pixel.cfColorFormat) ||
      image.outputDepth != static_cast<uint32_t>(pixel.bdBitDepth))
    return false;
  bool formatHasAlpha = (pixel.grBit & PK_pixfmtHasAlpha) != 0;
  bool separateAlpha = hasAlphaOffset && header->alphaOffset != 0 && header->alphaBytes != 0;
  if (image.alphaPlane && (!formatHasAlpha || separateAlpha)) return false;
  if (formatHasAlpha && !image.alphaPlane && !separateAlpha) return false;
  // The codec's own encoder stores the file's length as the byte count of
  // a separate alpha plane: the plane may run to the end of the file.
  if (separateAlpha && (header->alphaOffset < sizeof head || header->alphaOffset >= file.size())) return false;
  if (separateAlpha && formatHasAlpha) {
    ImageFields alpha;
    uint64_t inFile = file.size() - header->alphaOffset;
    uint32_t alphaBytes = header->alphaBytes < inFile ? header->alphaBytes : static_cast<uint32_t>(inFile);
    if (!readImageHeader(file, header->alphaOffset, alphaBytes, true, &alpha)) return false;
    if (alpha.width != image.width || alpha.height != image.height) return false;
  }
  header->width = image.width;
  header->height = image.height;
  header->interleavedAlpha = image.alphaPlane;
  return true;
}

}  // namespace

int32_t readHdPhotoHeader(WMPStream* stream, HdPhotoHeader* header) {
  if (stream == nullptr) return IF_ERROR;
  HdPhotoHeader local;
  FileBytes file(stream);
  bool sound = checkFile(file, &local);
  if (stream->SetPos(stream, 0) != IF_OK) sound = false;
  if (sound && header) *header = local;
  return sound ? IF_OK : IF_ERROR;
}

}  // namespace lx
