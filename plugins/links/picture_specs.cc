/*
 * Works out what kind of picture a text names and loads it. The Read functions fetch a text from
 * the INI file or the registry into the caller's buffer and hand that buffer to a Check function,
 * whose code says how the text was understood. LoadIconBySpec needs that code along with the same
 * text, while LoadBitmapSpec works the kind out again by itself. File texts go through pictureFile
 * in checking and in loading, so both look in the same folder.
 */
#include "picture_specs.h"

#include <string>
#include <vector>

#include "dib_file.h"
#include "link_file_helpers.h"
#include "link_framework.h"
#include "link_resource_kit.h"
#include "link_services.h"
#include "platform/icon_file.h"
#include "platform/profile_ini.h"
#include "platform/unicode_text.h"
#include "platform/win_registry.h"

namespace {

constexpr size_t kPathUnits = 260;

bool isNumber(const char16_t* text) { return text && *text && IsAllDigits(text); }

// The file a picture text names; empty when a bare name has no utilities
// folder to lie in.
std::u16string pictureFile(const char16_t* text) {
  std::u16string name(text);
  // A '/' anywhere marks a path, relative or absolute, and it is used as it stands.
  if (name.find(u'/') != std::u16string::npos) return name;
  std::vector<char16_t> buffer(name.begin(), name.end());
  // Room for a folder of 260 units, a '/', the name and the end: for "pic.bmp" that is 260 + 7 + 2
  // = 269. The zeros also end the name, which PrependHostUtilitiesDir reads as a C string.
  buffer.resize(kPathUnits + name.size() + 2, 0);
  if (!PrependHostUtilitiesDir(buffer.data(), buffer.size())) return std::u16string();
  return std::u16string(buffer.data());
}

bool pictureFileExists(const char16_t* text) {
  std::u16string file = pictureFile(text);
  return !file.empty() && FileExists(file.c_str());
}

// The INI value into buffer: false when nothing was read.
bool readIni(const char16_t* section, const char16_t* key, char16_t* buffer, int32_t size) {
  if (!buffer || size <= 0) return false;
  // Emptied before the other checks, so the caller finds an ended text after those failures too.
  buffer[0] = 0;
  std::u16string folder = HostUtilitiesFolder();
  if (folder.empty() || !section || !key) return false;
  std::string path = lx::utf16ToUtf8(folder);
  if (path.back() != '/') path += '/';
  std::u16string value = lx::utf8ToUtf16(
      lx::profileString(path + "VEXLINK.INI", lx::utf16ToUtf8(section).c_str(), lx::utf16ToUtf8(key).c_str(), ""));
  // One unit is kept for the end: "310" with a size of 3 is cut to "31" and still counts as read.
  if (value.size() > static_cast<size_t>(size - 1)) value.resize(static_cast<size_t>(size - 1));
  value.copy(buffer, value.size());
  buffer[value.size()] = 0;
  return !value.empty();
}

bool readHost(lx::HKEY root, const char16_t* keyPath, const char16_t* valueName, char16_t* buffer, int32_t size) {
  if (!buffer || size <= 0) return false;
  buffer[0] = 0;
  return HostReadRegString(root, keyPath, valueName, buffer, size) != 0;
}

}  // namespace

bool PrependHostUtilitiesDir(char16_t* fileName, size_t units) {
  if (!fileName) return false;
  std::u16string folder = HostUtilitiesFolder();
  if (folder.empty()) return false;
  if (folder.back() != u'/') folder += u'/';
  // Joined outside fileName, because the name must stay as it was when the result is too long.
  // units counts the closing zero: "/u" and "x.ico" give 8 units and need 9.
  std::u16string path = folder + fileName;
  if (path.size() + 1 > units) return false;
  path.copy(fileName, path.size());
  fileName[path.size()] = 0;
  return true;
}

int32_t CheckBitmapSpec(const char16_t* text) {
  if (!text) return 0;
  if (isNumber(text)) {
    // Loaded just to see whether it exists, so it is deleted at once.
    lx::HBITMAP bitmap = lx::loadBitmapResource(ResourceInstance(), ParseDecimal(text));
    if (bitmap) {
      lx::DeleteObject(bitmap);
      return 1;
    }
  }
  // The contents are not looked at, so 2 does not promise that LoadBitmapSpec can read the file.
  return HasExtension(text, u".bmp") && pictureFileExists(text) ? 2 : 0;
}

int32_t ReadBitmapSpecFromIni(const char16_t* section, const char16_t* key, char16_t* buffer, int32_t size) {
  return readIni(section, key, buffer, size) ? CheckBitmapSpec(buffer) : 0;
}

int32_t ReadBitmapSpecFromMachine(const char16_t* keyPath, const char16_t* valueName, char16_t* buffer, int32_t size) {
  return readHost(lx::HKEY_LOCAL_MACHINE, keyPath, valueName, buffer, size) ? CheckBitmapSpec(buffer) : 0;
}

int32_t ReadBitmapSpecFromUser(const char16_t* keyPath, const char16_t* valueName, char16_t* buffer, int32_t size) {
  return readHost(lx::HKEY_CURRENT_USER, keyPath, valueName, buffer, size) ? CheckBitmapSpec(buffer) : 0;
}

int32_t CheckIconSpec(const char16_t*, const char16_t* text) {
  if (!text) return 0;
  if (isNumber(text)) {
    lx::HICON icon = lx::loadIconResource(ResourceInstance(), ParseDecimal(text), 32);
    if (!icon) return 0;
    lx::DestroyIcon(icon);
    return 3;
  }
  // The prefix is refused before the ending is looked at, so "APP#1.ico" answers 0 even when such
  // a file exists. A bare ".ico" has 4 characters and fails the length test.
  if (lx::startsWithNoCase(text, u"APP#") || std::u16string_view(text).size() < 5) return 0;
  if (HasExtension(text, u".ico")) return pictureFileExists(text) ? 6 : 0;
  return 0;
}

int32_t ReadIconSpecFromIni(const char16_t* section, const char16_t* key, const char16_t* programFile, char16_t* buffer,
                            int32_t size) {
  return readIni(section, key, buffer, size) ? CheckIconSpec(programFile, buffer) : 0;
}

int32_t ReadIconSpecFromMachine(const char16_t* keyPath, const char16_t* valueName, const char16_t* programFile,
                                char16_t* buffer, int32_t size) {
  return readHost(lx::HKEY_LOCAL_MACHINE, keyPath, valueName, buffer, size) ? CheckIconSpec(programFile, buffer) : 0;
}

int32_t ReadIconSpecFromUser(const char16_t* keyPath, const char16_t* valueName, const char16_t* programFile,
                             char16_t* buffer, int32_t size) {
  return readHost(lx::HKEY_CURRENT_USER, keyPath, valueName, buffer, size) ? CheckIconSpec(programFile, buffer) : 0;
}

lx::HICON LoadIconBySpec(int32_t query, int32_t code, const char16_t* text, const char16_t*) {
  int32_t size = IconSizeOfQuery(query);
  if (!size || !text) return nullptr;
  lx::HICON icon = nullptr;
  // The code decides how text is read and is not checked against it, so both must come from the
  // same CheckIconSpec answer.
  if (code == 3) {
    icon = lx::loadIconResource(ResourceInstance(), ParseDecimal(text), size);
  } else if (code == 6) {
    std::u16string file = pictureFile(text);
    if (!file.empty()) icon = lx::loadIconFile(lx::utf16ToUtf8(file), size);
  }
  return FitIconToSize(icon, size);
}

lx::HBITMAP LoadBitmapSpec(const char16_t* text, lx::HBITMAP* out, uint32_t defaultId) {
  lx::HBITMAP bitmap = nullptr;
  if (isNumber(text)) {
    bitmap = lx::loadBitmapResource(ResourceInstance(), ParseDecimal(text));
  } else if (text && *text) {
    // No ".bmp" ending is asked for here, unlike in CheckBitmapSpec. An empty file name or a
    // failed load leaves bitmap null for the default below.
    std::u16string file = pictureFile(text);
    lx::HGLOBAL dib = file.empty() ? nullptr : LoadDibFile(file.c_str());
    if (dib) bitmap = DibToBitmap(dib);
  }
  if (!bitmap) bitmap = lx::loadBitmapResource(ResourceInstance(), defaultId);
  if (out) *out = bitmap;
  return bitmap;
}
