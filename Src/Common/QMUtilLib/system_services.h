// Services of the system that the host's components share: error texts and
// message boxes, the wallpaper settings, the browser, simple registry reads,
// class-server lookup and palettes of device-independent bitmaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com_base.h"
#include "platform/win_registry.h"

// Errors and boxes.

// Our text for a Win32 code (empty for a code without one).
std::u16string GetSystemErrorText(uint32_t code);

// A warning box: the text, a line break and the system's text of the code
// (its inserts filled from the arguments) in parentheses; the system text
// alone when the text is empty. The box's caption is the program's name.
// Answers the button.
int32_t ShowSystemErrorBox(const std::u16string& text, uint32_t code,
                           const std::vector<std::u16string>& arguments = {});

// A message box; windows have no focus to keep here, so owner and restore
// change nothing. Answers the button.
int32_t MessageBoxKeepFocus(void* owner, const std::u16string& text, const std::u16string& caption, uint32_t type,
                            bool restore);
// The same with texts from the program's resource library
// (platform/resource_strings.h); a missing text is empty.
int32_t MessageBoxFromIds(void* owner, uint32_t textId, uint32_t captionId, uint32_t type, bool restore);
int32_t MessageBoxTextId(void* owner, uint32_t textId, const std::u16string& caption, uint32_t type, bool restore);
int32_t MessageBoxCaptionId(void* owner, const std::u16string& text, uint32_t captionId, uint32_t type, bool restore);

// Desktop and shell.

// Width, height and resolution of a ".bmp" file: a 12-byte core header gives
// 16-bit sizes, a 40-byte header 32-bit ones (the height without sign) and
// dpi from its horizontal pixels per metre (96 when 0). 1, or 0 for another
// header, a file that cannot be read, or sizes the file does not hold.
int32_t ReadBitmapFileInfo(const std::u16string& path, int32_t* width, int32_t* height, int32_t* dpi);

struct ScreenSize {
  int32_t width = 0;
  int32_t height = 0;
};

// Records the wallpaper and whether it is tiled in WIN.INI [Desktop] and in
// HKEY_CURRENT_USER "Control Panel\Desktop". automatic: tiled unless the
// screen is less than twice the picture both ways (not tiled when the
// picture cannot be read).
void SetWallpaperStyle(const std::u16string& picture, int32_t tile, bool automatic, ScreenSize screen = {});

// Opens the parameters (an address or a file) with the desktop's opener,
// xdg-open, as one argument. 1 when it started, 0 for empty parameters or
// when it could not be started.
int32_t OpenInBrowser(const std::u16string& parameters);

// Registry and objects.

// The value's four bytes as a number, or def when the key or the value
// cannot be read.
int32_t ReadRegDword(lx::HKEY root, const std::u16string& keyPath, const std::u16string& name, int32_t def);
// The value as text, read through the ANSI query into 260 bytes, or def.
std::u16string ReadRegString(lx::HKEY root, const std::u16string& keyPath, const std::u16string& name,
                             const std::u16string& def);
// The texts of every value of a machine key (root kind 3), each ending in
// ";"; extra is appended when the list is empty or when alwaysAdd is set.
std::u16string ReadRegistryList(const std::u16string& keyPath, const std::u16string& extra, bool alwaysAdd);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::u16string GuidToString(const lx::GUID& id);
// True when HKEY_CLASSES_ROOT "CLSID\{id}\LocalServer32", else
// "...\InprocServer32", names a file that is there.
bool IsClsidServerPresent(const lx::GUID& id);

// Bitmaps.

struct PaletteEntry {
  uint8_t red, green, blue, flags;
};
struct LogPalette {
  uint16_t version = 0x300;
  std::vector<PaletteEntry> entries;
};

// The palette of the colour table that follows a DIB header of 8 bits per
// pixel or fewer (2 to the bit count entries, or the header's used-colour
// count when set), from the table's triples (12-byte header) or quads. Null
// for more bits, or when the table does not fit in length bytes.
std::unique_ptr<LogPalette> CreateDibPalette(const uint8_t* dib, size_t length, uint32_t* count);
