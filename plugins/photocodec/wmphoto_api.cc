#include "plugins/photocodec/wmphoto_api.h"

#include <cmath>
#include <cstring>
#include <new>

#include "plugins/photocodec/hd_photo_header.h"
#include "plugins/photocodec/jxr_glue.h"
#include "plugins/photocodec/wmp_file_stream.h"

namespace lx {

int32_t lineBytes(int32_t width, uint32_t bitsPerUnit, bool halved, uint32_t realBits) {
  if (width <= 0 || bitsPerUnit == 0) return 0;
  int64_t bytes =
      bitsPerUnit == 1 ? (static_cast<int64_t>(width) + 7) / 8 : ((static_cast<int64_t>(bitsPerUnit) + 7) / 8) * width;
  if (halved) {
    bytes /= 2;
    int64_t least = packedLineBytes(width, realBits);
    if (realBits != 0 && least == 0) return 0;
    if (bytes < least) bytes = least;
  }
  return bytes > 0 && bytes <= INT32_MAX ? static_cast<int32_t>(bytes) : 0;
}

int32_t packedLineBytes(int32_t width, uint32_t bits) {
  if (width <= 0 || bits == 0) return 0;
  int64_t bytes = (static_cast<int64_t>(width) * bits + 7) / 8;
  return bytes <= INT32_MAX ? static_cast<int32_t>(bytes) : 0;
}

int64_t imageBytes(int32_t bytesPerLine, int32_t height) {
  if (bytesPerLine <= 0 || height <= 0) return -1;
  int64_t bytes = static_cast<int64_t>(bytesPerLine) * height;
  return bytes <= kMaxImageBytes ? bytes : -1;
}

}  // namespace lx

namespace {

uint32_t g_nextId = 1;  // ids of filter objects, process-wide

constexpr char kFileTypeDesc[] = "Windows Media Photo";
static_assert(sizeof(kFileTypeDesc) == 20);

// The decoder's alpha mode that decodes the picture and its alpha plane.
constexpr U8 kImageAndAlpha = 2;

// The encoder's quantisation for every depth: lossy, visually close.
constexpr uint8_t kQuantisationIndex = 20;

bool sameFormat(const PKPixelFormatGUID& a, const PKPixelFormatGUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The two formats whose lines the filter hands out at half the unit's
// bytes, with the bits a pixel really has, below which a line never goes.
uint32_t halvedFormatBits(const PKPixelFormatGUID& f) {
  if (sameFormat(f, GUID_PKPixelFormat80bppCMYKDIRECTAlpha)) return 80;
  if (sameFormat(f, GUID_PKPixelFormat12bppYCC420)) return 12;
  return 0;
}

// The extension by which the codec picks its decoder or encoder: from the
// last '.' of the file name, or none.
const char* extensionOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(slash ? slash + 1 : path, '.');
  return dot;
}

int32_t toDotsPerInch(Float resolution) {
  if (!(resolution > 0)) return 0;  // also NaN
  if (resolution >= static_cast<Float>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(resolution);
}

}  // namespace

CWMPhotoAPI::CWMPhotoAPI() : m_id(static_cast<int32_t>(g_nextId++ & INT32_MAX)) {}

CWMPhotoAPI::~CWMPhotoAPI() {
  CloseFile();
  CloseSave();
}

void CWMPhotoAPI::releaseFactoryIfIdle() {
  if (m_factory && !m_decoder && !m_encoder) m_factory->Release(&m_factory);
  if (!m_decoder && !m_encoder) m_factory = nullptr;
}

int32_t CWMPhotoAPI::GetFileTypeDesc(char* buffer) {
  if (buffer == nullptr) return IF_ERROR;
  std::memcpy(buffer, kFileTypeDesc, sizeof kFileTypeDesc);
  return IF_OK;
}

int32_t CWMPhotoAPI::SetFile(const char* path) {
  m_read = true;
  CloseFile();
  m_currentLine = 0;
  m_currentPage = 0;
  if (path == nullptr) return IF_ERROR;
  m_path = path;
  return openDecoder();
}

int32_t CWMPhotoAPI::openDecoder() {
  if (m_decoder) m_decoder->Release(&m_decoder);
  m_decoder = nullptr;
  if (!m_factory && Failed(PKCreateCodecFactory(&m_factory, WMP_SDK_VERSION))) {
    m_factory = nullptr;
    return IF_ERROR;
  }
  const PKIID* iid = nullptr;
  const char* ext = extensionOf(m_path.c_str());
  if (ext == nullptr || Failed(GetImageDecodeIID(ext, &iid))) {
    releaseFactoryIfIdle();
    return IF_ERROR;
  }
  WMPStream* stream = nullptr;
  int32_t rc = lx::openFileStream(m_path.c_str(), PKStreamOpenRead, &stream);
  if (rc != IF_OK) {
    releaseFactoryIfIdle();
    return rc;
  }
  // The codec trusts the headers, damaged or not: it sees only files whose
  // headers are sound, and none cut short of the picture they announce.
  PKImageDecode* decoder = nullptr;
  if (lx::readHdPhotoHeader(stream, nullptr) != IF_OK ||
      Failed(m_factory->CreateCodec(iid, reinterpret_cast<void**>(&decoder)))) {
    lx::closeFileStream(&stream);
    releaseFactoryIfIdle();
    return IF_ERROR;
  }
  ERR err = decoder->Initialize(decoder, stream);
  // The decoder owns the stream from here on: its release closes it.
  decoder->pStream = stream;
  decoder->fStreamOwner = 1;
  if (Failed(err)) {
    decoder->Release(&decoder);
    releaseFactoryIfIdle();
    return IF_ERROR;
  }
  m_decoder = decoder;
  return IF_OK;
}

int32_t CWMPhotoAPI::CloseFile() {
  if (m_decoder) m_decoder->Release(&m_decoder);
  m_decoder = nullptr;
  m_page.reset();
  m_height = 0;
  releaseFactoryIfIdle();
  return IF_OK;
}

int32_t CWMPhotoAPI::GetPageCount(int32_t* count) {
  if (count == nullptr || m_decoder == nullptr) return IF_ERROR;
  U32 frames = 0;
  if (Failed(m_decoder->GetFrameCount(m_decoder, &frames))) return IF_ERROR;
  *count = frames > static_cast<U32>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(frames);
  return IF_OK;
}

int32_t CWMPhotoAPI::GetPageInfo(int32_t page, IF_PageInfo* info) {
  if (info == nullptr || m_decoder == nullptr) return IF_ERROR;
  int32_t count = 0;
  if (GetPageCount(&count) != IF_OK || page < 0 || page >= count) return IF_ERROR;

  if (Failed(m_decoder->SelectFrame(m_decoder, static_cast<U32>(page)))) return IF_ERROR;
  m_currentPage = page;
  I32 width = 0, height = 0;
  Float resX = 0, resY = 0;
  if (Failed(m_decoder->GetSize(m_decoder, &width, &height)) || width <= 0 || height <= 0) return IF_ERROR;
  if (Failed(m_decoder->GetResolution(m_decoder, &resX, &resY))) return IF_ERROR;

  PKPixelFormatGUID format = GUID_PKPixelFormatDontCare;
  if (Failed(m_decoder->GetPixelFormat(m_decoder, &format))) return IF_ERROR;
  if (sameFormat(format, GUID_PKPixelFormat24bppBGR)) {
    // The host takes colour lines in red, green, blue order; the decoder
    // swaps the channels itself when told so before the copy.
    format = GUID_PKPixelFormat24bppRGB;
    m_decoder->guidPixFormat = format;
    m_decoder->WMP.wmiI.bRGB = 1;
  }

  PKPixelInfo pixel{};
  pixel.pGUIDPixFmt = &format;
  if (Failed(PixelFormatLookup(&pixel, LOOKUP_FORWARD))) return IF_ERROR;
  if (pixel.cbitUnit == 0 || pixel.cbitUnit > UINT16_MAX) return IF_ERROR;
  // The lines of a format with alpha carry it: the decoder decodes the
  // alpha plane with the picture only when told so.
  if (pixel.grBit & PK_pixfmtHasAlpha) m_decoder->WMP.wmiSCP.uAlphaMode = kImageAndAlpha;
  uint32_t realBits = halvedFormatBits(format);
  int32_t bytesPerLine = lx::lineBytes(width, pixel.cbitUnit, realBits != 0, realBits);
  if (bytesPerLine == 0) return IF_ERROR;

  info->width = width;
  info->height = height;
  info->xResolution = toDotsPerInch(resX);
  info->yResolution = toDotsPerInch(resY);
  info->bytesPerLine = bytesPerLine;
  info->reserved = 0;
  info->bitsPerPixel = static_cast<uint16_t>(pixel.cbitUnit);
  m_bytesPerLine = bytesPerLine;
  return IF_OK;
}

int32_t CWMPhotoAPI::LoadHeader(int32_t page, IF_PageInfo* info) { return GetPageInfo(page, info); }

int32_t CWMPhotoAPI::LoadPage(int32_t page, IF_PageInfo* info, uint8_t** buffer, int32_t* size) {
  IF_PageInfo local{};
  if (info == nullptr) info = &local;
  int32_t rc = LoadHeader(page, info);
  if (rc != IF_OK) return rc;

  m_page.reset();
  m_height = 0;
  int64_t bytes = lx::imageBytes(info->bytesPerLine, info->height);
  if (bytes < 0) return IF_ERROR;
  if (size) *size = static_cast<int32_t>(bytes);
  std::unique_ptr<lx::SharedPage> pixels = lx::SharedPage::create(static_cast<size_t>(bytes));
  if (!pixels) return IF_ERROR;

  // The child decodes with its own copy of the decoder, so the host's stays
  // unused and can decode the page again; the stream's position is the
  // host's once the child has ended.
  PKImageDecode* decoder = m_decoder;
  PKRect rect{0, 0, info->width, info->height};
  U32 stride = static_cast<U32>(info->bytesPerLine);
  rc = pixels->decodeInChild(
      [decoder, rect, stride](uint8_t* out) { return !Failed(decoder->Copy(decoder, &rect, out, stride)); },
      lx::pageTimeLimitMs(static_cast<size_t>(bytes)), lx::fileStreamDescriptor(decoder->pStream));
  if (rc != IF_OK) return IF_ERROR;

  m_page = std::move(pixels);
  m_width = info->width;
  m_height = info->height;
  if (buffer) *buffer = m_page->pixels();
  return IF_OK;
}

int32_t CWMPhotoAPI::LoadLine(uint8_t* line) {
  if (line == nullptr) return IF_ERROR;
  if (!m_page) {
    IF_PageInfo info{};
    int32_t rc = LoadPage(m_currentPage, &info, nullptr, nullptr);
    if (rc != IF_OK) return rc;
  }
  if (m_currentLine >= m_height) return IF_LINE_PAST_END;
  std::memcpy(line, m_page->pixels() + static_cast<int64_t>(m_currentLine) * m_bytesPerLine,
              static_cast<size_t>(m_bytesPerLine));
  ++m_currentLine;
  return IF_OK;
}

int32_t CWMPhotoAPI::GetPalette(void*) { return IF_NO_PALETTE; }

int32_t CWMPhotoAPI::StartSave(const char* path) {
  m_write = true;
  CloseSave();
  m_currentLine = 0;
  m_currentPage = 0;
  if (path == nullptr) return IF_ERROR;
  if (!m_factory && Failed(PKCreateCodecFactory(&m_factory, WMP_SDK_VERSION))) {
    m_factory = nullptr;
    return IF_ERROR;
  }
  const PKIID* iid = nullptr;
  const char* ext = extensionOf(path);
  if (ext == nullptr || Failed(GetImageEncodeIID(ext, &iid))) {
    releaseFactoryIfIdle();
    return IF_ERROR;
  }
  // The extension table names the family; the HD Photo encoder is the one
  // encoder the codec's factory makes.
  iid = &IID_PKImageWmpEncode;
  WMPStream* stream = nullptr;
  int32_t rc = lx::openFileStream(path, PKStreamOpenWrite, &stream);
  if (rc != IF_OK) {
    releaseFactoryIfIdle();
    return rc;
  }
  PKImageEncode* encoder = nullptr;
  if (Failed(m_factory->CreateCodec(iid, reinterpret_cast<void**>(&encoder)))) {
    lx::closeFileStream(&stream);
    releaseFactoryIfIdle();
    return IF_ERROR;
  }
  // Settings common to every depth; SaveHeader sets those of the page.
  CWMIStrCodecParam params{};
  params.cfColorFormat = YUV_444;
  params.bdBitDepth = BD_LONG;
  params.bfBitstreamFormat = SPATIAL;
  params.olOverlap = OL_ONE;
  params.cChannel = 3;
  params.sbSubband = SB_ALL;
  params.uiDefaultQPIndex = kQuantisationIndex;
  params.uiDefaultQPIndexAlpha = kQuantisationIndex;
  ERR err = encoder->Initialize(encoder, stream, &params, sizeof params);
  // The encoder owns the stream from here on: its release closes it.
  encoder->pStream = stream;
  if (Failed(err)) {
    encoder->Release(&encoder);
    releaseFactoryIfIdle();
    return IF_ERROR;
  }
  m_encoder = encoder;
  return IF_OK;
}

int32_t CWMPhotoAPI::CloseSave() {
  int32_t rc = IF_OK;
  if (m_encoder) {
    // The file's last bytes leave the stream's buffer here: a failure is a
    // lost page, not a success.
    if (m_encoder->pStream && lx::flushFileStream(m_encoder->pStream) != IF_OK) rc = IF_FILE_IO;
    m_encoder->Release(&m_encoder);
  }
  m_encoder = nullptr;
  m_written = false;
  if (m_write) {
    m_image.reset();
    m_height = 0;
  }
  releaseFactoryIfIdle();
  return rc;
}

int32_t CWMPhotoAPI::SaveHeader(const IF_PageInfo* info) {
  // The encoder writes one page, once; a save closed after a failed write
  // has no encoder left.
  if (info == nullptr || m_encoder == nullptr || m_written) return IF_ERROR;
  if (info->width <= 0 || info->height <= 0) return IF_ERROR;
  m_height = 0;  // no page to take lines for until the header is good
  if (Failed(m_encoder->SetSize(m_encoder, info->width, info->height))) return IF_ERROR;
  if (Failed(m_encoder->SetResolution(m_encoder, static_cast<Float>(info->xResolution),
                                      static_cast<Float>(info->yResolution))))
    return IF_ERROR;
  m_bytesPerLine = info->bytesPerLine;
  if (info->reserved != 0) return IF_ERROR;

  CWMIStrCodecParam& params = m_encoder->WMP.wmiSCP;
  PKPixelFormatGUID format = GUID_PKPixelFormatDontCare;
  params.uiDefaultQPIndex = kQuantisationIndex;
  if (info->bitsPerPixel == 24) {
    format = GUID_PKPixelFormat24bppRGB;
    params.cfColorFormat = YUV_444;
    params.cChannel = 3;
  } else if (info->bitsPerPixel == 1) {
    format = GUID_PKPixelFormatBlackWhite;
    params.cfColorFormat = Y_ONLY;
    params.cChannel = 1;
  } else {
    params.cfColorFormat = YUV_444;
  }

  PKPixelInfo pixel{};
  pixel.pGUIDPixFmt = &format;
  if (Failed(PixelFormatLookup(&pixel, LOOKUP_FORWARD))) return IF_ERROR;
  // The lines must be what the format says, or the encoder would read past
  // them or take them for something else.
  if (info->bitsPerPixel != pixel.cbitUnit) return IF_ERROR;
  int32_t least = lx::packedLineBytes(info->width, pixel.cbitUnit);
  if (least == 0 || info->bytesPerLine < least) return IF_ERROR;
  if (lx::imageBytes(info->bytesPerLine, info->height) < 0) return IF_ERROR;
  if (sameFormat(format, GUID_PKPixelFormatDontCare)) params.cChannel = pixel.cChannel;
  if (Failed(m_encoder->SetPixelFormat(m_encoder, format))) return IF_ERROR;

  m_width = info->width;
  m_height = info->height;
  return IF_OK;
}

int32_t CWMPhotoAPI::Save(const IF_PageInfo* info, const uint8_t* pixels) {
  int32_t rc = SaveHeader(info);
  if (rc != IF_OK) return rc;
  if (pixels == nullptr) return IF_ERROR;
  size_t pitch = static_cast<size_t>(m_bytesPerLine);
  int64_t bytes = lx::imageBytes(m_bytesPerLine, m_height);
  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
  if (!image) return IF_ERROR;
  for (int32_t n = 0; n < m_height; ++n)
    std::memcpy(image.get() + (m_height - 1 - n) * pitch, pixels + n * pitch, pitch);
  m_written = true;
  ERR err =
      m_encoder->WritePixels(m_encoder, static_cast<U32>(m_height), image.get(), static_cast<U32>(m_bytesPerLine));
  return Failed(err) ? IF_ERROR : IF_OK;
}

int32_t CWMPhotoAPI::SaveLine(const uint8_t* line) {
  if (line == nullptr || m_encoder == nullptr || m_height == 0) return IF_ERROR;
  if (m_currentLine >= m_height) return IF_LINE_PAST_END;
  if (m_written) return IF_ERROR;
  size_t pitch = static_cast<size_t>(m_bytesPerLine);
  if (m_currentLine == 0) {
    int64_t bytes = lx::imageBytes(m_bytesPerLine, m_height);
    m_image.reset(bytes < 0 ? nullptr : new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
  }
  if (!m_image) return IF_ERROR;
  std::memcpy(m_image.get() + (m_height - 1 - m_currentLine) * pitch, line, pitch);
  if (m_currentLine == m_height - 1) {
    m_written = true;
    ERR err =
        m_encoder->WritePixels(m_encoder, static_cast<U32>(m_height), m_image.get(), static_cast<U32>(m_bytesPerLine));
    if (Failed(err)) {
      CloseSave();
      return IF_ERROR;
    }
  }
  ++m_currentLine;
  return IF_OK;
}
