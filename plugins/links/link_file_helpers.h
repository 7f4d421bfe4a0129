// Small text and file chores of the link modules. Texts are UTF-16; paths
// become UTF-8 file names at the file system.
#pragma once

#include <cstddef>
#include <cstdint>

// True when every character is a decimal digit (an empty or null text too).
bool IsAllDigits(const char16_t* text);
// The value of a text of digits; 0 when another character occurs or the
// value passes 2^31 - 1.
int32_t ParseDecimal(const char16_t* text);
// True when the file's attributes can be read (a symbolic link's own too).
bool FileExists(const char16_t* path);
// The size of a file; 0 when it cannot be examined.
uint64_t FileSizeOf(const char16_t* path);
// Cuts a path after its last '/'; a path without one becomes empty.
void CutToFolder(char16_t* path);

// A path that names no file is left as it is (1). Otherwise the path becomes
// folder + base name + a number 000..999 + extension for the first number
// that names no file (1). 0, with the path unchanged, when all are taken,
// when the extension (from the last '.', with it) has 5 characters or more,
// the base name 9 or more, or the folder 260 or more, or when the new path
// does not fit in units (with its null).
int32_t MakeUniqueFileName(char16_t* path, size_t units);

// True when text ends in the extension (compared without regard to case)
// with at least one character before it.
bool HasExtension(const char16_t* text, const char16_t* extension);
