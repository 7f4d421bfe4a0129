/*
 * Gathers system helpers that keep no state of their own in memory; what they record goes to
 * WIN.INI and the registry. The message-box variants load their texts and all end in
 * MessageBoxKeepFocus, while ShowSystemErrorBox builds its own text and calls the box directly.
 * SetWallpaperStyle relies on ReadBitmapFileInfo to choose tiling, and IsClsidServerPresent builds
 * its key from GuidToString. The two bitmap readers work on raw bytes and check the sizes they
 * find before they use them.
 */
#include "system_services.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/message_box.h"
#include "platform/process_spawn.h"
#include "platform/profile_ini.h"
#include "platform/resource_strings.h"
#include "platform/text_format.h"
#include "platform/unicode_text.h"
#include "platform/win32_error.h"
#include "reg_key_str.h"
#include "source/OBJECTS/le_coding.h"

namespace {

// The two header sizes serve twice: as the values of a header's own size field, which tell the
// layouts apart, and as the byte counts that must be present.
constexpr size_t kFileHeader = 14;
constexpr uint32_t kCoreHeader = 12;
constexpr uint32_t kInfoHeader = 40;

std::u16string resourceText(uint32_t id) {
  std::u16string text;
  lx::loadResourceString(id, &text);
  return text;
}

// glibc sets this name from the program's first argument, without the directories.
std::u16string programName() {
  return lx::utf8ToUtf16(program_invocation_short_name ? program_invocation_short_name : "");
}

std::string utf8(const std::u16string& text) { return lx::utf16ToUtf8(text); }

using lx::OpenKey;

}  // namespace

std::u16string GetSystemErrorText(uint32_t code) { return lx::utf8ToUtf16(lx::win32ErrorText(code)); }

int32_t ShowSystemErrorBox(const std::u16string& text, uint32_t code, const std::vector<std::u16string>& arguments) {
  std::vector<lx::TextArg> args(arguments.begin(), arguments.end());
  // The arguments fill only the system's text, not the caller's. Line ends at its tail are cut,
  // since the closing parenthesis has to follow directly.
  std::u16string system = lx::formatText(GetSystemErrorText(code), args);
  while (!system.empty() && (system.back() == u'\n' || system.back() == u'\r')) system.pop_back();
  std::u16string shown = text.empty() ? system : text + u"\n(" + system + u")";
  return lx::MessageBoxW(nullptr, shown.c_str(), programName().c_str(),
                         lx::MB_OK | lx::MB_ICONWARNING | lx::MB_TASKMODAL);
}

int32_t MessageBoxKeepFocus(void* owner, const std::u16string& text, const std::u16string& caption, uint32_t type,
                            bool) {
  return lx::MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

int32_t MessageBoxFromIds(void* owner, uint32_t textId, uint32_t captionId, uint32_t type, bool restore) {
  return MessageBoxKeepFocus(owner, resourceText(textId), resourceText(captionId), type, restore);
}

int32_t MessageBoxTextId(void* owner, uint32_t textId, const std::u16string& caption, uint32_t type, bool restore) {
  return MessageBoxKeepFocus(owner, resourceText(textId), caption, type, restore);
}

int32_t MessageBoxCaptionId(void* owner, const std::u16string& text, uint32_t captionId, uint32_t type, bool restore) {
  return MessageBoxKeepFocus(owner, text, resourceText(captionId), type, restore);
}

// A ".bmp" file:
//
//   offset 0   "BM", file size (u32), reserved (u32), offset of the pixels (u32)
//   offset 14  header size (u32): 12 for a core header, 40 for an info header
//              core: width (u16) at 18, height (u16) at 20
//              info: width (i32) at 18, height (i32) at 22, horizontal pixels
//                    per metre (i32) at 38
int32_t ReadBitmapFileInfo(const std::u16string& path, int32_t* width, int32_t* height, int32_t* dpi) {
  std::ifstream in(utf8(path), std::ios::binary);
  if (!in) return 0;
  in.seekg(0, std::ios::end);
  std::streamoff fileSize = in.tellg();
  in.seekg(0);
  uint8_t head[kFileHeader + kInfoHeader] = {};
  // 18 bytes are the file header and the size field after it, enough to tell which layout follows.
  // A failed tellg gives -1 and ends here as well.
  if (fileSize < static_cast<std::streamoff>(kFileHeader + 4)) return 0;
  in.read(reinterpret_cast<char*>(head), kFileHeader + 4);
  if (!in) return 0;
  uint32_t declared = lx::getU32(head + 2);
  uint32_t pixels = lx::getU32(head + 10);
  uint32_t headerSize = lx::getU32(head + kFileHeader);
  if (headerSize != kCoreHeader && headerSize != kInfoHeader) return 0;
  // Every size the file gives must lie within it (0 leaves the file size unsaid).
  if (fileSize < static_cast<std::streamoff>(kFileHeader + headerSize) ||
      static_cast<std::streamoff>(declared) > fileSize || static_cast<std::streamoff>(pixels) > fileSize)
    return 0;
  // Reading goes on after the size field: 8 more bytes for a core header, 36 for an info header.
  in.read(reinterpret_cast<char*>(head + kFileHeader + 4), headerSize - 4);
  if (!in) return 0;
  const uint8_t* info = head + kFileHeader;
  int32_t w, h, d = 96;
  if (headerSize == kCoreHeader) {
    w = lx::getU16(info + 4);
    h = lx::getU16(info + 6);
  } else {
    w = lx::getI32(info + 4);
    int32_t signedHeight = lx::getI32(info + 8);
    // INT32_MIN has no positive counterpart in 32 bits, so std::abs could not represent it; the
    // largest value stands in.
    h = signedHeight == INT32_MIN ? INT32_MAX : std::abs(signedHeight);  // top-down pictures
    // An inch is 0.0254 metre, so dpi is perMetre * 254 / 10000, and the 3000 lifts fractions of
    // 0.7 or more to the next number. 3779 gives 959866 + 3000 = 962866, so 96. The product needs
    // 64 bits for large values.
    int64_t perMetre = lx::getI32(info + 24);
    if (perMetre != 0) d = static_cast<int32_t>((perMetre * 254 + 3000) / 10000);
  }
  if (width) *width = w;
  if (height) *height = h;
  if (dpi) *dpi = d;
  return 1;
}

// On a 1920 by 1080 screen a 1000 by 600 picture is not tiled, as 1920 < 2000 and 1080 < 1200; a
// 900 by 600 one is, as 1920 is not below 1800. The default screen of 0 by 0 leaves any picture
// with positive sizes untiled. Doubling in 64 bits keeps large widths from overflowing.
void SetWallpaperStyle(const std::u16string& picture, int32_t tile, bool automatic, ScreenSize screen) {
  if (automatic) {
    int32_t w = 0, h = 0, dpi = 0;
    if (!ReadBitmapFileInfo(picture, &w, &h, &dpi))
      tile = 0;
    else
      tile = screen.width < 2 * static_cast<int64_t>(w) && screen.height < 2 * static_cast<int64_t>(h) ? 0 : 1;
  }
  std::string tileText = std::to_string(tile);
  // WIN.INI is written first, so it holds the new tiling even when the registry key cannot be
  // opened.
  lx::writeProfileString(lx::winIniPath(), "Desktop", "TileWallPaper", tileText.c_str());
  OpenKey desktop;
  if (lx::RegCreateKeyExW(lx::HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, nullptr, lx::REG_OPTION_NON_VOLATILE,
                          lx::KEY_ALL_ACCESS, nullptr, &desktop.h, nullptr) != 0)
    return;
  lx::writeRegText(desktop.h, u"TileWallPaper", lx::utf8ToUtf16(tileText));
  lx::writeRegText(desktop.h, u"WallPaper", picture);
}

int32_t OpenInBrowser(const std::u16string& parameters) {
  if (parameters.empty()) return 0;
  return lx::spawnDetached({"xdg-open", utf8(parameters)}) ? 1 : 0;
}

int32_t ReadRegDword(lx::HKEY root, const std::u16string& keyPath, const std::u16string& name, int32_t def) {
  OpenKey key;
  if (lx::RegOpenKeyExW(root, keyPath.c_str(), 0, lx::KEY_READ, &key.h) != 0) return def;
  // The value's type is not asked for. Bytes that a shorter value does not fill stay zero.
  uint8_t bytes[4] = {0, 0, 0, 0};
  uint32_t size = sizeof bytes;
  if (lx::RegQueryValueExW(key.h, name.c_str(), nullptr, nullptr, bytes, &size) != 0) return def;
  return lx::getI32(bytes);
}

std::u16string ReadRegString(lx::HKEY root, const std::u16string& keyPath, const std::u16string& name,
                             const std::u16string& def) {
  OpenKey key;
  if (lx::RegOpenKeyExA(root, utf8(keyPath).c_str(), 0, lx::KEY_READ, &key.h) != 0) return def;
  char text[260] = {};
  uint32_t size = sizeof text;
  if (lx::RegQueryValueExA(key.h, utf8(name).c_str(), nullptr, nullptr, reinterpret_cast<uint8_t*>(text), &size) != 0)
    return def;
  // Stored text may lack its closing zero, so the length is bounded by the size the query
  // reported.
  return lx::utf8ToUtf16(std::string(text, strnlen(text, size)));
}

// Values "a" and "b;" give "a;b;", since a separator is added only where one is missing. An empty
// first value gives ";", which counts as a non-empty list, so extra then depends on alwaysAdd.
std::u16string ReadRegistryList(const std::u16string& keyPath, const std::u16string& extra, bool alwaysAdd) {
  RegSection section(RegRoot(RegRoot::RegRootMachineLegacy), keyPath);
  std::u16string list;
  char16_t name[kRegNameUnits];
  for (uint32_t i = 0; section.EnumValue(i, name); ++i) {
    RegKeySTR value(section, name, u"");
    if (!value.Exists()) continue;
    list += value.Get();
    if (list.empty() || list.back() != u';') list += u';';
  }
  if (list.empty() || alwaysAdd) list += extra;
  return list;
}

std::u16string GuidToString(const lx::GUID& id) {
  // The text is 38 characters long: 32 digits, 4 hyphens and 2 braces. With its closing zero it
  // fits in 40.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1, id.Data2, id.Data3,
                id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return lx::utf8ToUtf16(text);
}

// The first of the two keys with a non-empty default value decides. If LocalServer32 names a file
// that is gone, the answer is false and InprocServer32 is not tried.
bool IsClsidServerPresent(const lx::GUID& id) {
  std::u16string base = u"CLSID\\" + GuidToString(id);
  for (const char16_t* server : {u"\\LocalServer32", u"\\InprocServer32"}) {
    OpenKey key;
    if (lx::RegOpenKeyExW(lx::HKEY_CLASSES_ROOT, (base + server).c_str(), 0, lx::KEY_READ, &key.h) != 0) continue;
    // The first query asks only for the size in bytes, the second fills a string of half as many
    // units.
    uint32_t size = 0;
    if (lx::RegQueryValueExW(key.h, u"", nullptr, nullptr, nullptr, &size) != 0 || size < 2) continue;
    std::u16string path(size / 2, u'\0');
    if (lx::RegQueryValueExW(key.h, u"", nullptr, nullptr, reinterpret_cast<uint8_t*>(path.data()), &size) != 0)
      continue;
    // The stored size can include the closing zero, so the string is cut at the first one;
    // otherwise a value holding just that zero would not count as empty.
    path.resize(std::char_traits<char16_t>::length(path.c_str()));
    if (path.empty()) continue;
    struct stat st;
    return stat(utf8(path).c_str(), &st) == 0;
  }
  return false;
}

// count is set to 0 first, so it matches a null result.
std::unique_ptr<LogPalette> CreateDibPalette(const uint8_t* dib, size_t length, uint32_t* count) {
  if (count) *count = 0;
  if (!dib || length < 4) return nullptr;
  uint32_t headerSize = lx::getU32(dib);
  bool core = headerSize == kCoreHeader;
  // Info headers longer than 40 bytes are accepted, because the fields read here lie within the
  // first 40 and the table is found by the header's own size.
  if (!core && (headerSize < kInfoHeader || length < kInfoHeader)) return nullptr;
  if (core && length < kCoreHeader) return nullptr;
  uint16_t bits = core ? lx::getU16(dib + 10) : lx::getU16(dib + 14);
  if (bits == 0 || bits > 8) return nullptr;
  uint32_t entries = 1u << bits;
  if (!core) {
    // A used count of 0 means the full table, and one above the full size is ignored: with 8 bits,
    // 16 gives 16 entries, while 0 or 300 gives 256.
    uint32_t used = lx::getU32(dib + 32);
    if (used != 0 && used < entries) entries = used;
  }
  size_t entrySize = core ? 3 : 4;
  // The first test keeps the unsigned subtraction from wrapping, and dividing avoids a product
  // that could overflow. A 40-byte header with 4 bits needs 40 + 16 * 4 = 104 bytes.
  if (length < headerSize || (length - headerSize) / entrySize < entries) return nullptr;
  auto palette = std::make_unique<LogPalette>();
  const uint8_t* table = dib + headerSize;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* e = table + i * entrySize;
    // The table stores blue, green, red, so the order is turned round. The fourth byte of a quad
    // is skipped and flags stay 0.
    palette->entries.push_back(PaletteEntry{e[2], e[1], e[0], 0});
  }
  if (count) *count = entries;
  return palette;
}
