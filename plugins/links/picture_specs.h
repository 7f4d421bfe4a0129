// Pictures a link module is told to show, named in the link manager's
// "VEXLINK.INI" or in the registry. A picture text is a number (a resource
// of the module) or a file; a file name without a folder lies in the host's
// utilities folder.
//
//   code  bitmap text               icon text
//   1     a bitmap resource         -
//   2     a ".bmp" file             -
//   3     -                         an icon resource
//   6     -                         a ".ico" file
//
// Codes 4, 5 and 7 name icon groups inside program files and libraries,
// whose format has no form here: such texts answer 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi_objects.h"

// Puts the host's utilities folder (and a '/' when it does not end in one)
// before the name in the buffer of units units. False, with the name
// unchanged, when the folder is not set or the result does not fit.
bool PrependHostUtilitiesDir(char16_t* fileName, size_t units);

// 1 for a number whose bitmap resource loads; else 2 for an existing ".bmp"
// file; else 0.
int32_t CheckBitmapSpec(const char16_t* text);
// Reads the picture text into buffer (size units) from "VEXLINK.INI" in the
// utilities folder, or through HostReadRegString under the machine's or the
// user's root: 0 when nothing was read, else CheckBitmapSpec.
int32_t ReadBitmapSpecFromIni(const char16_t* section, const char16_t* key, char16_t* buffer, int32_t size);
int32_t ReadBitmapSpecFromMachine(const char16_t* keyPath, const char16_t* valueName, char16_t* buffer, int32_t size);
int32_t ReadBitmapSpecFromUser(const char16_t* keyPath, const char16_t* valueName, char16_t* buffer, int32_t size);

// 3 for a number whose icon resource loads; 6 for a text of 5 characters or
// more ending in ".ico" that names an existing file; else 0.
int32_t CheckIconSpec(const char16_t* programFile, const char16_t* text);
int32_t ReadIconSpecFromIni(const char16_t* section, const char16_t* key, const char16_t* programFile, char16_t* buffer,
                            int32_t size);
int32_t ReadIconSpecFromMachine(const char16_t* keyPath, const char16_t* valueName, const char16_t* programFile,
                                char16_t* buffer, int32_t size);
int32_t ReadIconSpecFromUser(const char16_t* keyPath, const char16_t* valueName, const char16_t* programFile,
                             char16_t* buffer, int32_t size);

// The icon that CheckIconSpec accepted with code, at the query's size (16 or
// 32), copied down when larger; null for other queries and codes.
lx::HICON LoadIconBySpec(int32_t query, int32_t code, const char16_t* text, const char16_t* programFile);

// A number: that bitmap resource; another text: the bitmap of that file;
// when nothing loads, bitmap resource defaultId. The answer also goes to
// *out.
lx::HBITMAP LoadBitmapSpec(const char16_t* text, lx::HBITMAP* out, uint32_t defaultId);
